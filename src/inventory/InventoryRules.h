#pragma once
// The physical inventory apart from its screen: the inventory register
// AF_IFISICO and the screen's working list, number list and print table;
// the proposed number, the checks of "Conteo de Activos", "Guardar" and the
// reload, the list built from an office's assets, the reading of asset
// codes, the store of an inventory under the register's lock, the reload of
// a stored one and the print table of the count sheet.

#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/MonthTitle.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace inventory {

inline const QString kRegister = QStringLiteral("AF_IFISICO");
inline const QString kItems = QStringLiteral("AF_ITEMS");
inline const QString kCtrlm = QStringLiteral("AF_CTRLM");
inline const QString kCountSheet = QStringLiteral("AF_OFIC_INVENTARIACION");
// Tag of the print table: category, then type within it.
inline const QString kPrintOrder = QStringLiteral("RUB_SRUB");

namespace text {
inline const QString kScreenTitle = QStringLiteral("Inventariación de Activos Fijos");
inline const QString kDateTitle = QStringLiteral("Fecha de Inventariación");
inline const QString kEntryTitle = QStringLiteral("Ingreso de datos");
inline const QString kAllClosed = QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados");
inline const QString kNoAssets = QStringLiteral("No existen bienes en la ubicación seleccionada ");
inline const QString kNotFound = QStringLiteral("Activo no fué encontrado");
inline const QString kNotFoundTitle = QStringLiteral("Busca Activo");
inline const QString kAskSave = QStringLiteral("Está seguro de guardar la Inventariación de Activos Fijos ?");
inline const QString kSaved = QStringLiteral("Activos inventariados ");
inline const QString kProcessing = QStringLiteral("P R O C E S A N D O\n\n           Espere...");
inline const QString kInventoryMissing = QStringLiteral("Inventaración no fué encontrado");
inline const QString kInventoryMissingTitle = QStringLiteral("Inventaración");
inline const QString kDiscardReads = QStringLiteral(
    "La lista tiene activos ya leídos (contados o sobrantes).\n"
    "Un nuevo conteo los descarta.\n\n¿Desea descartar los activos leídos?");
inline const QString kDiscardPlace = QStringLiteral(
    "El conteo de esta ubicación ya comenzó: cambiar la ubicación descarta la lista.\n\n"
    "¿Desea descartar la lista y elegir otra ubicación?");
}  // namespace text

// Object names of the controls a refusal puts the focus on.
namespace focus {
inline const QString kDate = QStringLiteral("TxtFe_IFisico");
inline const QString kUnit = QStringLiteral("Cmd_BDistr");
inline const QString kCity = QStringLiteral("Cmd_BNucleo");
inline const QString kBuilding = QStringLiteral("Cmd_BUgral");
inline const QString kOffice = QStringLiteral("Cmd_Bubica");
inline const QString kCounter = QStringLiteral("Cmd_Brespo");
inline const QString kAuthoriser = QStringLiteral("Cmd_BrespoA");
inline const QString kSearch = QStringLiteral("Cmd_BInventariacion");
}  // namespace focus

// A catalog row chosen in the header: its code and its name as shown.
struct Choice {
    long long code = 0;
    QString name;
    // Chosen: code not 0 and (unless `codeOnly`) a name that is not blank.
    bool chosen(bool codeOnly = false) const {
        return code != 0 && (codeOnly || !name.trimmed().isEmpty());
    }
};

// The header of an inventory as the screen holds it.
struct Header {
    long long number = 0;   // TxtNo_IFisico
    QDate date;             // TxtFe_IFisico (null: empty)
    Choice counter;         // "Responsable Inventariación"
    Choice authoriser;      // "Autorizado por"
    Choice unit, city, building, office;
};

// The fiscal year's bounds.
struct Period {
    QDate start, end;
    bool contains(const QDate& d) const { return d.isValid() && d >= start && d <= end; }
};

// The open month of AF_CTRLM: its calendar month and its name (trimmed).
// The first row of AF_CTRLM whose status (trimmed, upper-cased) is "P".
using shell::OpenMonth;
using shell::openMonth;
// The screen's title: the fixed text, 20 blanks and the month status.
QString screenTitle(data::Table& ctrlm);

// "La fecha no corresponde al periodo   dd/mm/yyyy  -  dd/mm/yyyy" (stop box).
shell::Notice outsidePeriod(const Period& p);
// The date box left: nullopt to accept, or the message. `blocks` tells
// whether the focus must stay in the box.
struct DateCheck {
    std::optional<shell::Notice> notice;
    bool blocks = false;
};
DateCheck checkDateBox(const QDate& d, const std::optional<OpenMonth>& open, const Period& p);

// --- layouts ---------------------------------------------------------------------

// The register's layout without its tag: the working list.
data::TableDef workingListDef();
// The register's layout ordered by category and type: the print table.
data::TableDef printTableDef();
// The number list: NO_IFISICO, FE_IFISICO, NM_IFRESPO, NM_IFRESPA,
// NO_IFRESPO, NO_IFRESPA.
data::TableDef numberListDef();

// --- the register ----------------------------------------------------------------

// One more than the highest NO_IFISICO among the live rows; 1 when none.
long long proposedNumber(data::Table& reg);
// Empties `numberList` and fills it with one row per stored number, in
// ascending order, from the first live row of that number in stored order,
// with the counter's and authoriser's names from AF_RESPO (blank when the
// person is not there).
void buildNumberList(data::Table& reg, data::Table& respo, data::Table& numberList);

// --- the working list --------------------------------------------------------------

// The checks of "Conteo de Activos", in order: the fiscal year, the open
// month (`open`, when there is one; the add save would refuse another
// month), then the header.
std::optional<shell::Notice> countRefusal(const Header& h, const Period& p, const std::optional<OpenMonth>& open);
// Empties the working list and takes every live asset of the header's
// office, all missing, with its category name. Returns the rows taken.
int buildWorkingList(data::Table& items, data::Table& rubro, data::Table& working, const Header& h);
// Sets NOM_RUBRO of every row to the trimmed category name (blank when the
// category is not in the catalog).
void fillCategoryNames(data::Table& working, data::Table& rubro);

enum class ReadOutcome {
    Counted,    // a missing row became counted
    Unchanged,  // the row was counted or surplus already
    Surplus,    // the asset was not listed: added as surplus
    NotFound,   // neither listed nor in the register
};
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::NotFound;
    int recno = 0;   // the working-list row that becomes current (0: none)
};
// True when a code has been read into the list: a counted or a surplus row,
// which a new count would drop.
bool hasReads(data::Table& working);

// Reads one asset code (compared trimmed, letter case counting); a surplus
// row is made as the count makes its rows, with its category's name.
ReadResult readCode(data::Table& working, data::Table& items, data::Table& rubro, const QString& code);
shell::Notice notFound();

// --- storing -------------------------------------------------------------------------

// The checks of "Guardar" in `mode` (0 none chosen, 1 add, 2 edit), in order.
std::optional<shell::Notice> saveRefusal(int mode, const Header& h, const std::optional<OpenMonth>& open,
                                         const Period& p, const QDate& today);

struct Stored {
    long long number = 0;  // the number stored under
    int rows = 0;
    // Set when nothing was stored: the inventory being replaced was saved
    // again by another workstation after this one reloaded it.
    std::optional<shell::Notice> refused;
};

// The inventory an edit save replaces: its number and the register rows
// the working list was reloaded from (none: a save of a new inventory).
struct Replaced {
    long long number = 0;
    std::vector<int> rows;
};
// "La inventariación Nº n fue guardada por otra estación ..." (nothing stored).
shell::Notice changedMeanwhileNotice(long long number);
// "Activos inventariados ", and, when another workstation took the number
// shown meanwhile, the number the inventory was stored under.
shell::Notice savedNotice(const Header& h, const Stored& s);

// Called after every row written by a store (test hook: throwing from it
// stands for an interruption).
using WriteProbe = std::function<void()>;
// Stamps the header on every row of the working list and stores it under
// the register's lock. `replaces` is the inventory the list was reloaded
// from (number 0: none): when the header keeps its number, its rows are
// replaced; when another workstation has saved that inventory since the
// reload (its rows are no longer the ones reloaded), nothing is written and
// `refused` says so. Any other save takes the header's number, or, when
// another workstation has stored that number meanwhile, the next free one.
//
// The rows of one save are marked in PROCESADO ("I" first, "S" between,
// "F" last; "U" a save of one row). The new rows are written first and the
// old ones marked deleted afterwards; readers take the rows of an
// inventory's last finished save (inventoryRows), so a save interrupted at
// any row leaves either the old or the new inventory.
Stored storeInventory(data::Table& reg, data::Table& working, const Header& h, const Replaced& replaces,
                      data::LockWait& wait, const WriteProbe& probe = {});
// The live rows of inventory `number`, in stored order: those of its last
// finished save; every live row of the number when none is marked (rows
// stored before the marks).
std::vector<int> inventoryRows(data::Table& reg, long long number);

// --- reopening -----------------------------------------------------------------------

// The catalogs the header's names come from.
struct Catalogs {
    data::Table* distr = nullptr;
    data::Table* nucleo = nullptr;
    data::Table* ugral = nullptr;
    data::Table* ubica = nullptr;
    data::Table* respo = nullptr;
};
// The trimmed name of a catalog row by its full key; blank when missing.
QString unitName(data::Table& distr, long long unit);
QString cityName(data::Table& nucleo, long long unit, long long city);
QString buildingName(data::Table& ugral, long long unit, long long city, long long building);
QString officeName(data::Table& ubica, long long unit, long long city, long long building, long long office);
QString personName(data::Table& respo, long long person);

// Empties the working list and loads the stored rows of inventory `number`
// (whatever their year). The header comes from the first row, with the
// names of the catalogs. With no row nothing changes: the working list is
// left as it was and the header is empty (number 0).
struct Reloaded {
    Header header;
    int rows = 0;
    std::vector<int> source;   // the register rows loaded, in stored order
    Replaced replaced() const { return Replaced{header.number, source}; }
};
Reloaded reloadInventory(data::Table& reg, data::Table& working, long long number, const Catalogs& c);
// The checks after a reload, in order (the authoriser is not checked).
std::optional<shell::Notice> reloadRefusal(const Header& h, const Period& p);

// --- the count sheet ------------------------------------------------------------------

// The names of the header codes for the count sheet's variables, from the
// first row of the list: NOM_IFDISTR, NOM_IFNUCLE, NOM_IFUGRAL, NOM_IFUBICA
// (by the full key), NOM_IFRESPO and NOM_IFRESPA; blank when not found.
std::map<QString, data::Value> headerNames(data::Table& list, const Catalogs& c);

// Empties the print table, copies the working list into it and puts the
// category and type names of the catalogs on its rows.
void fillPrintTable(data::Table& working, data::Table& printTable, data::Table& rubro,
                    data::Table& srubro);

}  // namespace inventory
