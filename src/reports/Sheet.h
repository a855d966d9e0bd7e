#pragma once
// The spreadsheet sheets of the report screens ("Exportar a XLS"): a merged
// title block, a coloured header row, the rows (grouped with group totals,
// or one row per group), total rows, fixed column widths and number
// formats, written as a workbook file with libxlsxwriter. Every total is
// summed here in exact decimals; no formula is written.

#include "ReportRules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace reports {

struct SheetColumn {
    // Text: as stored; Amount: two decimals (or the field's, when fewer);
    // Index: an exchange rate or UFV with the decimals it is stored with;
    // Date: a date cell, read from the date field behind a "C..." text
    // column (CFE_HIS shows FE_HIS) or from the field itself.
    enum Form { Text, Amount, Index, Date };
    QString field;
    QString header;
    Form form = Text;
    double width = 10;
    QString numberFormat;
    int cut = 0;          // texts: cut to this many characters (0: as stored)
};

struct SheetTitle {
    QString text;
    int size = 11;
};

struct SheetSpec {
    QString sheetName;
    std::vector<SheetTitle> titles;   // rows 1.. in order
    int mergeFirst = 2, mergeLast = 8;  // title columns (0-based: C to I)
    std::vector<SheetColumn> columns;  // written columns, A on
    bool detail = true;
    // Detail sheets: the group key, the group's name field (cut to `groupCut`)
    // and the word of the group row.
    QString groupKey, groupName, groupWord;
    int groupCut = 50;
    // Detail sheets: the overall row's text in column B (none when empty).
    QString overallText;
    // Summary sheets: the totals row's text in column B.
    QString totalsText = QStringLiteral("TOTALES ");
    // Detail sheets: what closes a group ("Nº Items: " count in column A,
    // "TOTAL  " name with the group sums from column B, or both) and the
    // fields summed there (empty: the eight amounts of the valuation sheets).
    enum class GroupClose { ItemsAndTotal, Total, Items };
    GroupClose groupClose = GroupClose::ItemsAndTotal;
    QStringList groupSums;
    // Titles written plain in column `mergeFirst`, without merge or style.
    bool plainTitles = false;
};

// The sheet of a report's sheet run.
SheetSpec sheetSpecFor(ReportId id, const Prepared& p, const Selection& s);

// Number formats of the sheets' columns.
inline const char* const kAmountFormat = "#,##0.00";
inline const char* const kRateFormat = "#0.000";      // exchange rates, N6.3
inline const char* const kUfvFormat = "#0.000000";    // UFV, N9.6
inline const char* const kDateFormat = "dd/mm/yyyy";

// The account the program runs under, from the process's user id: its
// name in the system's user database, else the number. Never taken from
// the environment.
QString accountName();

// Where the workbooks of this user are written: "volminar-xls-<account>"
// in the user's own cache folder (XDG_CACHE_HOME, else ~/.cache of the
// account's home) when that folder is the user's and no one else may
// write into it; otherwise a folder made fresh, with a random name, in the
// temporary space, for this process.
QString userWorkbookFolder();
// Creates the folder when missing, for its owner only; false (and `error`)
// when it cannot be made, is a link or belongs to someone else.
bool prepareWorkbookFolder(const QString& folder, QString* error = nullptr);
// Removes the workbooks the program wrote earlier into `folder` that are no
// longer open. A spreadsheet program's lock file beside one keeps it while
// that program may still have it: the lock names this machine and a
// spreadsheet program of this account runs, or a process has the workbook
// open. A lock file left behind by a program that is gone goes with its
// workbook. Returns how many workbooks went.
int removeOldWorkbooks(const QString& folder);
// Whether some process of this account has `path` open, or a spreadsheet
// program of this account runs (the test of a lock file's owner).
struct OfficeProbe {
    std::function<bool(const QString& path)> holdsOpen;
    std::function<bool()> officeRunning;
};
OfficeProbe systemOfficeProbe();
int removeOldWorkbooks(const QString& folder, const OfficeProbe& probe);
// The workbook folders made fresh by earlier runs in the temporary space
// (the account's own, not links): their finished workbooks go, and an
// emptied folder with them.
void removeOldFreshFolders();

// The number a cell stores for a decimal: the double nearest to its value,
// as Decimal::toDouble gives it, without going through its text.
double cellNumber(const data::Decimal& d);

// The sheet name: "Dep._y_Act._<month>_<year>".
QString sheetName(const MonthHeader& h);
// The start of a valuation report's workbook file name, named for the
// report: "Rubros_Contables_Enero_2026" and the like.
QString workbookStem(ReportId id, const MonthHeader& h);

// Writes the workbook file. False and `error` set when it cannot be written
// (no file is left then). The rows are written one by one as they come.
bool writeWorkbook(const SheetSpec& setup, const Rows& rows, const QString& path, QString* error = nullptr);
// The same from the rows of a work table in storage order, read one at a
// time. Throws Cancelled when `progress` says so, leaving no file.
bool writeWorkbook(const SheetSpec& setup, data::Table& rows, const QString& path, QString* error = nullptr,
                   const RowProgress& progress = {});

// The same from a walk over a report's rows (prepareEach): each row goes to
// the file as it comes. A Cancelled thrown by the walk leaves no file.
bool writeWorkbook(const SheetSpec& setup, const RowWalk& rows, const QString& path, QString* error = nullptr);

// The sheet export of one report screen: the sheet of its sheet run,
// written into a new workbook file.
class ReportSheetWriter {
public:
    ReportSheetWriter(ReportId id, const Prepared& prepared, const Selection& selection)
        : spec_(sheetSpecFor(id, prepared, selection)), rows_(prepared.rows) {}
    const SheetSpec& setup() const { return spec_; }
    bool write(const QString& path, QString* error = nullptr) const { return writeWorkbook(spec_, rows_, path, error); }

private:
    SheetSpec spec_;
    const Rows& rows_;
};

// Messages of the export; the closing one names the workbook's path.
QString sheetClosingText(const QString& path = {});
inline const char* const kSheetClosingTitle = "EXPORTACION EN FORMATO EXCEL";
QString noSpreadsheetText();
inline const char* const kNoSpreadsheetTitle = "Exportar a EXCEL";

}  // namespace reports
