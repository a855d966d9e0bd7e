#pragma once
// The worksheet files the reports leave behind: ACT_DEPREC, ACT_ALTAS and
// RESUMEN_ACT_DEPREC in the installation's xls folder, and the inventory
// file of tax form 605 in a folder the user picks. All are written in the
// Excel 2.0 worksheet format, replacing an existing file without asking.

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

// The side files' folder: \VOLMINAR\xls\, taken under the folder that holds
// the installation root (names matched without regard to case). Empty when
// it does not exist: nothing creates it.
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

// Writes a side file into `folder` (the side folder); false and `error` when
// the folder is missing or the file cannot be replaced.
bool writeSideFile(const Excel2Sheet& sheet, const QString& folder, const QString& fileName,
                   QString* error = nullptr);

// The three side files as the report screens write them into the side
// folder of the installation root. Each returns false when the file was not
// written: with `error` empty when the xls folder is missing (nothing is
// said then), else the reason.
// ACT_DEPREC from the report's asset rows in print order, the exchange-rate
// or UFV pair chosen by the first AF_CTRLM row of `yearFolder`; the listing's
// rows go to `listing` (the work table holds them afterwards).
bool ExportDeprecListing(const Rows& printed, const QString& yearFolder, const QString& rootFolder,
                         std::vector<DeprecRow>* listing = nullptr, QString* error = nullptr);
// ACT_ALTAS from the whole asset register of `yearFolder`.
bool ExportAssetRegister(const QString& yearFolder, const QString& rootFolder, QString* error = nullptr);
// RESUMEN_ACT_DEPREC from a summary's totals rows, `nameField` NOM_DIVI or NOM_RUBRO.
bool ExportSummaryTotals(const Rows& totals, const QString& nameField, const QString& rootFolder,
                         QString* error = nullptr);

// The five columns of form 605 from the report's rows, in their order.
Excel2Sheet form605Sheet(const Rows& rows);
// The refusal for a destination folder that is empty or missing, or nullopt.
std::optional<shell::Notice> checkForm605Folder(const QString& folderText);
// Writes the form 605 file into the folder; the closing message, or the
// failure to show.
shell::Notice writeForm605(const Rows& rows, const QString& folderText);
// Path of the form 605 file in a folder.
QString form605Path(const QString& folderText);

}  // namespace reports
