#pragma once
// The valuation reports' rules apart from their screens: the selection
// checks, the month fill of the work rows from AF_ITEMM, the month header
// from AF_CTRLM, the catalog names, the order of the detail reports and the
// totals of the summaries. Work rows have the structure of AF_REPOR.

#include "data/Record.h"
#include "data/Table.h"
#include "shell/Diario.h"
#include "shell/Messages.h"

#include <QDate>
#include <map>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace reports {

using Rows = std::vector<data::Record>;

// The six valuation reports.
enum class ReportId { Division, DivisionSummary, Category, CategorySummary, SpendingGroup, Project };

// The code the layouts and their selection texts are given for the "all"
// choice of the category or division list (">>TODOS<<"). The choice itself
// is told by Choice::all, so that a real category or division 99 can be
// reported alone.
constexpr long long kAll = 99;

// One drop-down choice: its hidden code and its shown name.
struct Choice {
    bool chosen = false;
    long long code = 0;
    QString name;
    bool all = false;       // the list's ">>TODOS<<"
};

// What a report screen gathered from its controls.
struct Selection {
    int month = 0;          // 1..12; 0 = none chosen
    Choice unit;
    Choice second;          // category or division (or all of them)
    Choice project;
    bool allUnits = false;  // "Todas las Unidades"
    bool allProjects = false;  // "Todos los Financiadores"
    int order = 1;          // 1 "Fecha de Alta", 2 "Código", 3 "Alfabético"
    QString currency = QStringLiteral("Bs.");
};

// The month's AF_CTRLM row as the reports read it.
struct MonthHeader {
    QDate feIni, feFin;
    QString nomMes;         // trimmed
    int kind = 0;           // TC_UFV: the month's index, 1 exchange rate, else UFV
};

// The structure of AF_REPOR, shared by every work row.
const std::shared_ptr<const data::TableDef>& reportDef();
// An empty work row.
data::Record blankRow();

// Messages of the report screens.
namespace msg {
inline const char* const kSelectMonth = "SELECCIONE EL MES  ";
inline const char* const kMonthTitle = "MES";
inline const char* const kSelectUnit = "Seleccione unidad ";
inline const char* const kSelectCategory = "Seleccione rubro contable ";
inline const char* const kSelectDivision = "Seleccione Division (o Departamento) ";
inline const char* const kSelectFinancer = "Seleccione Financiador ";
inline const char* const kSelectProject = "Seleccione Proyecto(Financiador) ";
inline const char* const kSelectionTitle = "Selección de datos";
inline const char* const kNoRows = "No existen bienes en el distrito ó mes seleccionado ";
inline const char* const kNoRowsProject = "No existen bienes en las opciones seleccionadas ";
inline const char* const kSelectCurrency = "Seleccione Moneda";
}  // namespace msg

// Object names of the lists that take the focus after a refusal.
namespace focus {
inline const char* const kMonth = "cmbnom_mes";
inline const char* const kUnit = "cmbnom_distr";
inline const char* const kCategory = "cmbnom_rubro";
inline const char* const kDivision = "cmbnom_Divi";
inline const char* const kProject = "CmbNom_Finan";
}  // namespace focus

// The processing wait message of every report.
QString processingText();

// The checks of a report's buttons, in its order (month, then project,
// unit, category or division). nullopt when the selection may run.
std::optional<shell::Notice> checkSelection(ReportId id, const Selection& s);
// The no-rows refusal of a report.
shell::Notice noRowsNotice(ReportId id);
shell::Notice noMonthNotice();

// --- building blocks ----------------------------------------------------

// Conditions of the month fill: a field left unset is not filtered.
struct Filter {
    int month = 0;
    std::optional<long long> unit, category, division, project;
    std::optional<long long> city, building;   // NO_NUCLEO, NO_UGRAL
};
// The filter of a report for a selection.
Filter filterFor(ReportId id, const Selection& s);

// Every live AF_ITEMM row of `folder` that passes the filter, in stored
// order, copied by field name into work rows. AF_ITEMM is opened for the
// fill only and released at once.
Rows fillMonth(const QString& folder, const Filter& f);
// How many live AF_ITEMM rows of `folder` pass the filter, counted without
// building them (a refusal that depends on the count comes at once).
int countMonth(const QString& folder, const Filter& f);
// The first AF_CTRLM row of the month; nullopt when there is none.
std::optional<MonthHeader> monthHeader(const QString& folder, int month);
// TC_UFV of the month's first AF_CTRLM row: 1 exchange rate, 2 UFV (0 when
// the month has no row).
int monthIndexKind(const QString& folder, int month);

enum class Names { Category, AssetType, Division, SpendingGroup };
// The names of one catalog, read once: the catalog walked in table order,
// the later row of a key winning; unknown keys keep a blank.
class NameTable {
public:
    NameTable(const QString& folder, Names which);
    void apply(data::Record& row) const;
    // The fields apply() writes.
    QStringList fields() const;

private:
    using Key = std::pair<long long, long long>;
    QString nameField_, extraField_;
    const char* k1_ = "NO_RUBRO";
    const char* k2_ = nullptr;
    std::map<Key, std::pair<data::Value, data::Value>> names_;
    mutable const data::TableDef* def_ = nullptr;
    mutable int f1_ = -1, f2_ = -1, fName_ = -1, fExtra_ = -1;
};
// Writes the names of one catalog into the rows.
void fillNames(const QString& folder, Names which, Rows& rows);

// Ascending on NO_DISTR, `groupKey`, then the option's key: 1 FE_HIS,
// 2 CORRE (or `codeField`), else DESCRIP; stable. NO_ITEMS := 1 on every row.
void sortDetail(Rows& rows, const QString& groupKey, int order,
                const QString& codeField = QStringLiteral("CORRE"), bool byUnit = true);

// One row per distinct value of `key` (ascending, numeric), holding the
// first row's fields with `sums` summed over the group.
Rows totalsBy(const Rows& rows, const QString& key, const QStringList& sums);
// The nine sums of the printed summaries, the eight of the sheets and side file.
const QStringList& printSums();
const QStringList& sheetSums();
// Ascending on CNO_PARTID (as stored, 5 wide) then NO_RUBRO.
void sortBySpendingGroup(Rows& rows);

// Empties a work table and appends the rows in order.
void store(data::Table& work, const Rows& rows);

// The DIARIO values of the year folder; the session's own values when the
// file cannot be read.
shell::MemoryValues diarioFor(const QString& folder, const shell::MemoryValues& fallback);

// --- whole reports ----------------------------------------------------------

// A report ready for its layout (print) or its sheet.
struct Prepared {
    std::optional<shell::Notice> refusal;
    Rows rows;                    // detail rows in order, or the totals rows
    int count = 0;                // how many (prepareInto: the rows of the work table)
    shell::MemoryValues vars;     // selection texts and month header
    MonthHeader header;
    QString layout;               // the layout to print
};

// Told while a report's rows are read and written: rows done and rows in
// all; false cancels the run (it then throws Cancelled).
using RowProgress = std::function<bool(int done, int total)>;
struct Cancelled {};

// The print run (`print`) or the sheet run of a report straight into a work
// table: `work` is emptied and given the report's rows in report order (the
// detail rows, or one totals row per group), read from AF_ITEMM one at a
// time and never all held in memory (what is kept is the order's keys, or
// the running totals of the groups; a detail row is read again from
// AF_ITEMM, kept open meanwhile, when it is written). Prepared::rows stays
// empty; count is
// the number of rows written. A refusal leaves `work` as it was. Throws
// Cancelled when `progress` says so; the work table is then left empty.
Prepared prepareInto(ReportId id, const QString& folder, const Selection& s, bool print, data::Table& work,
                     const shell::MemoryValues& diario = {}, const RowProgress& progress = {});
// The rows of a report in its order, each handed to `each` in turn.
using RowWalk = std::function<void(const std::function<void(const data::Record&)>& each)>;
// The same run without a work table: the rows are read as prepareInto
// reads them; unless the run is refused, `use` is then given the Prepared
// (its count, header and texts) and the walk over the report's rows, which
// may be taken once, while `use` runs. The walk tells `progress` as well.
// Throws Cancelled when `progress` says so.
Prepared prepareEach(ReportId id, const QString& folder, const Selection& s, bool print,
                     const std::function<void(const Prepared&, const RowWalk&)>& use,
                     const shell::MemoryValues& diario = {}, const RowProgress& progress = {});
// The rows of a table in storage order (small tables and tests).
Rows readRows(data::Table& table);

// The print run of a report, from the fill to the ordered or totalled rows
// (the checks come first: checkSelection). `diario` is merged into vars.
Prepared preparePrint(ReportId id, const QString& folder, const Selection& s,
                      const shell::MemoryValues& diario = {});
// The rows of the sheet run ("Exportar a XLS").
Prepared prepareSheet(ReportId id, const QString& folder, const Selection& s);

}  // namespace reports
