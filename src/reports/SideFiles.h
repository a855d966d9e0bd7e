#pragma once
// The worksheet files the reports leave behind: ACT_DEPREC, ACT_ALTAS and
// RESUMEN_ACT_DEPREC in the installation's xls folder, and the inventory
// file of tax form 605 in a folder the user picks. All are written in the
// Excel 2.0 worksheet format; the side files replace an earlier file
// without asking, the form 605 file only when the user agrees.

#include "Excel2.h"
#include "ReportRules.h"

#include <QString>
#include <optional>

namespace reports {

// File names (with the format's extension).
inline const char* const kDeprecFile = "ACT_DEPREC.xls";
inline const char* const kRegisterFile = "ACT_ALTAS.xls";
inline const char* const kSummaryFile = "RESUMEN_ACT_DEPREC.xls";
inline const char* const kForm605Name = "INVENTARIO_ACTIVOS_FIJOS_Y_O_BIENES_DE_USO";

// The side files' folder: the folder "xls" of the installation root (the
// folder that holds the company register, whatever it is named), its name
// matched without regard to case; where it does not exist yet, the path it
// is created at.
QString sideFolder(const QString& rootFolder);

// One row of ACT_DEPREC and what it is.
struct DeprecRow {
    enum Kind { Label, Asset, Subtotal, Blank, Total };
    Kind kind = Asset;
    data::Record row;   // a work row (structure of AF_REPOR)
};
// The listing regrouped by category: per category (ascending) a label row,
// its asset rows in print order, a subtotal row and a blank row; then the
// grand-total row. VIDCONS is set on the asset rows.
std::vector<DeprecRow> deprecListing(const Rows& printed);
// The 17-column sheet of the listing; columns 6 and 7 are the exchange-rate
// pair when `indexKind` is 1, the UFV pair otherwise.
Excel2Sheet deprecSheet(const std::vector<DeprecRow>& rows, int indexKind);
// The 30-column sheet of the whole asset register of `yearFolder` with its
// catalog names.
Excel2Sheet registerSheet(const QString& yearFolder);
// The name column and the eight sums of each totals row.
Excel2Sheet summarySheet(const Rows& totals, const QString& nameField);

// What the write of one side file came to.
struct SideFileResult {
    bool ok = false;
    QString path;    // the file written, or the one that could not be
    QString error;   // why it could not be written
    // The message of a failed write (warning), naming the file and the reason.
    shell::Notice notice() const;
};

// The one writer of the installation's side files, used by the valuation
// reports and by the building report: writes `sheet` as `fileName` into the
// xls folder of `rootFolder`, creating the folder when it is missing, and
// replacing an earlier file in one step. A sheet with more rows than the
// format holds is refused before anything is written.
SideFileResult writeSideFile(const Excel2Sheet& sheet, const QString& rootFolder, const QString& fileName);

// The three side files as the report screens write them.
// ACT_DEPREC from the report's asset rows in print order, with the
// exchange-rate pair when `indexKind` is 1 (the TC_UFV of the reported
// month's AF_CTRLM row, MonthHeader::kind), else the UFV pair; the
// listing's rows go to `listing` (the work table holds them afterwards).
SideFileResult ExportDeprecListing(const Rows& printed, int indexKind, const QString& rootFolder,
                                   std::vector<DeprecRow>* listing = nullptr);
// The same from the rows of a work table in print order. A listing past the
// format's rows is refused before it is built (the table is only counted).
SideFileResult ExportDeprecListing(data::Table& printed, int indexKind, const QString& rootFolder,
                                   std::vector<DeprecRow>* listing = nullptr);
// ACT_ALTAS from the whole asset register of `yearFolder`; a register past
// the format's rows is refused before its sheet is built.
SideFileResult ExportAssetRegister(const QString& yearFolder, const QString& rootFolder);
// RESUMEN_ACT_DEPREC from a summary's totals rows, `nameField` NOM_DIVI or NOM_RUBRO.
SideFileResult ExportSummaryTotals(const Rows& totals, const QString& nameField, const QString& rootFolder);

// The five columns of form 605 from the report's rows, in their order.
Excel2Sheet form605Sheet(const Rows& rows);
// The refusal for a destination folder that is empty or missing, or nullopt.
std::optional<shell::Notice> checkForm605Folder(const QString& folderText);
// Writes the form 605 file into the folder; the closing message, or the
// failure to show (a selection with more rows than the format holds is
// refused, nothing written).
shell::Notice writeForm605(const Rows& rows, const QString& folderText);
// The question to ask before an existing form 605 file of the folder is
// replaced; nullopt when there is none.
std::optional<QString> form605ReplaceQuestion(const QString& folderText);
inline const char* const kForm605Title = "EXPORTACION EN FORMATO EXCEL";
// Path of the form 605 file in a folder.
QString form605Path(const QString& folderText);

}  // namespace reports
