#pragma once
// The rules of the asset transfer (af_trans) and of its reprint
// (af_reptrans), apart from the widgets: the transfer register's numbering,
// the title line, the date checks, the checks of "Mostrar Activos" and
// "Transferir" in their order, the listing of the origin's assets into the
// document table, the holder tables of the holder pickers, the write of a
// transfer (AF_ITEMS, AF_ITEMM and AF_TRANS under one hold of their locks),
// the list of recorded transfers and the reprint's number lookup.

#include "assets/AdditionRules.h"
#include "data/Table.h"
#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace transfers {

inline const QString kTrans = QStringLiteral("AF_TRANS");
inline const QString kTransTag = QStringLiteral("NO_TRAN");
inline const QString kLayout = QStringLiteral("af_trans");

// Object names of the screen's controls (the focus of a refusal).
namespace ctl {
inline const QString kUnit = QStringLiteral("cmbunidad");
inline const QString kNumber = QStringLiteral("txtno_trans");
inline const QString kDate = QStringLiteral("txtfe_trans");
inline const QString kCity = QStringLiteral("Cmd_Nucleo");
inline const QString kBuilding = QStringLiteral("Cmd_Ugral");
inline const QString kOffice = QStringLiteral("Cmd_ubica");
inline const QString kHolder = QStringLiteral("Cmd_respo");
inline const QString kCityD = QStringLiteral("Cmd_NucleoD");
inline const QString kBuildingD = QStringLiteral("Cmd_UgralD");
inline const QString kOfficeD = QStringLiteral("Cmd_ubicaD");
inline const QString kHolderD = QStringLiteral("Cmd_respoD");
inline const QString kAuthoriser = QStringLiteral("Cmd_respoA");
inline const QString kStaff = QStringLiteral("Image4");
inline const QString kGrid = QStringLiteral("Grid1");
inline const QString kShow = QStringLiteral("CMD_MUESTRA");
inline const QString kOk = QStringLiteral("Cmd_Ok");
inline const QString kCancel = QStringLiteral("Cmd_nOk");
inline const QString kReport = QStringLiteral("CMD_Reporte");
inline const QString kFind = QStringLiteral("CMD_BNo_Trans");
}  // namespace ctl

// A chosen catalog row as the screen shows it: code (0 while none) and name.
struct Place {
    long long code = 0;
    QString name;
    bool complete() const { return code != 0 && !name.trimmed().isEmpty(); }
};

// One side of a transfer: city, building, office and holder (with position).
struct Side {
    Place city, building, office, holder;
    QString cargo;
};

// What the screen holds when "Transferir" is pressed.
struct TransferInput {
    int unit = 0;
    QString unitName;
    long long number = 0;   // the number box
    QDate date;             // the date box
    Side origin, destination;
    Place authoriser;
    QString cargoA;
};

// The header of a transfer as the document prints it (the header values).
struct Header {
    Place unitOrigin, unitDestination;
    Side origin, destination;
    Place authoriser;
    QString cargoA;
};

// --- names wider than the register ----------------------------------------------

// The structure of the document table: the transfer register's, with every
// copied catalog name (category, places, persons and positions) as wide as
// the catalog field it comes from, so the document prints the whole value.
const data::TableDef& documentDef();

// The values of a transfer that the register's narrower fields keep only in
// part (the register's layout is fixed): what it is, the whole value and the
// characters kept.
struct CutValue {
    QString what, value;
    int kept = 0;
};
std::vector<CutValue> valuesTheRegisterCuts(const TransferInput& in, data::Table& doc);
// The notice that says so before the transfer is recorded.
shell::Notice cutValuesNotice(const std::vector<CutValue>& cut);

// The catalogs a reprint takes whole names from.
struct NameCatalogs {
    data::Table &nucleo, &ugral, &ubica, &respo, &rubro;
};
// A reprinted transfer of `unit`: where the register holds a catalog's name
// (or position) cut at the register's width, the header and the document
// rows take the catalog's whole value again.
void restoreCutNames(Header& h, data::Table& doc, int unit, const NameCatalogs& c);

// --- the register ------------------------------------------------------------

// One more than the highest NO_TRANS of the register (1 when it is empty).
// In a register whose years and numbers rise together this is the last row
// in NO_TRAN order plus one; it stays distinct when a folder holds rows of
// a later year with higher numbers.
long long nextTransferNumber(data::Table& trans);

// "TRANSFERENCIA DE ACTIVOS" + 20 blanks + the month status.
QString transferTitle(data::Table& ctrlm);

// --- the date box --------------------------------------------------------------

// The messages of leaving the date box, in order (none: the date is kept).
std::vector<shell::Notice> dateNotices(const QDate& date, const QDate& first, const QDate& last,
                                       const std::optional<assets::OpenMonth>& open);

// "La fecha no corresponde al periodo   dd/mm/yyyy  -  dd/mm/yyyy".
QString periodText(const QDate& first, const QDate& last);

// --- checks ----------------------------------------------------------------------

// "Mostrar Activos": the period, then the origin level by level. `passed`
// tells how many origin levels passed (0..4), for the picker context.
std::optional<shell::Notice> showRefusal(const QDate& date, const QDate& first, const QDate& last,
                                         const Side& origin, int* passed = nullptr);

// "Transferir", checks 1 to 15 in order. `passed` as above.
std::optional<shell::Notice> transferRefusal(const TransferInput& in, const QDate& first,
                                             const QDate& last,
                                             const std::optional<assets::OpenMonth>& open,
                                             int* passed = nullptr);

// The refusal of check 16 (no ticked asset left).
shell::Notice noAssetsNotice(const QString& focus);

// --- the document table ------------------------------------------------------------

// Empties the document table and lists into it, unticked, every asset of
// `unit` at the origin's city, building, office and holder, in the
// register's stored order, with its category name. Returns the rows listed.
int listAssets(data::Table& items, data::Table& rubro, data::Table& doc, int unit,
               const Side& origin);

// Marks deleted every row of the document table whose tick is not 1;
// returns the rows left.
int dropUnticked(data::Table& doc);

// Writes the transfer's values into every live row of the document table.
void stampRows(data::Table& doc, const TransferInput& in);

// The header values that the transfer action sets (names trimmed).
Header headerOf(const TransferInput& in);

// --- the write ---------------------------------------------------------------------

// A ticked asset that was not moved, and why.
struct LeftOut {
    QString code;
    QString reason;   // "ya no existe en el registro" or "ya no está en el origen"
};

struct Recorded {
    long long number = 0;   // the number recorded (may be above the box's)
    int moved = 0;          // assets rewritten and rows appended
    int skipped = 0;        // listed assets no longer at the origin
    std::vector<LeftOut> left;   // the skipped ones, in list order
    long long shown = 0;    // the number the screen showed
};

// The ticked assets of the document table that the register no longer
// holds at the origin (gone, or moved by another workstation); read
// without a lock, before the question.
std::vector<LeftOut> notAtOrigin(data::Table& items, data::Table& doc, const TransferInput& in);

// The refusals before the question, the document table kept as it is:
// the origin shown differs from the one the list was made for, or none of
// the ticked assets is at the origin any more.
std::optional<shell::Notice> originChangedRefusal(const Side& listed, const Side& shown);
shell::Notice noneLeftNotice(const std::vector<LeftOut>& left);
// The question before the transfer; the ticked assets no longer at the
// origin, when some are, are named in it (they will not be transferred).
QString transferQuestion(const std::vector<LeftOut>& left, int ticked);

// "Datos Trasferidos " when every ticked asset moved; otherwise how many
// moved, and which were left out and why. When another workstation took
// the number shown meanwhile, the number the transfer was recorded under.
shell::Notice transferredNotice(const Recorded& r);

// Records the transfer of the live rows of the document table, holding the
// locks of AF_ITEMM, AF_ITEMS and AF_TRANS together:
//  - the number is taken again under the lock: the number box, or the next
//    free one when another workstation has recorded that number meanwhile;
//  - each listed asset is found again by unit and trimmed code; one that is
//    gone or no longer at the origin's city, building, office and holder is
//    left out (its row is marked deleted in the document table);
//  - each asset left is moved: NO_NUCLEO, NO_UGRAL, NO_UBICA, NO_RESPO,
//    NO_TRANS, FE_TRANS of its AF_ITEMS row, and the same fields of its open
//    month's valuation rows (PROCESADO "P"), so that the closing keeps them;
//  - the rows are appended to AF_TRANS.
// With no asset left nothing is written, the document table keeps its rows
// and the refusal naming the assets comes back. `openMonth` is the NO_MES of the open month (0: no valuation row
// is touched).
std::variant<Recorded, shell::Notice> recordTransfer(data::Table& items, data::Table& itemm,
                                                     data::Table& trans, data::Table& doc,
                                                     const TransferInput& in, int openMonth,
                                                     data::LockWait& wait);

// --- holders ---------------------------------------------------------------------------

// Rebuilds a holder table (structure of AF_RESPO): one row per distinct
// holder of the assets at the office, in holder-code order, with name and
// position from AF_RESPO. Refusals: no asset at the office ("Seleccione
// ORIGEN.. " or, for the destination, "Seleccione DESTINO.. "), a holder
// missing from AF_RESPO ("Seleccione ORIGEN... ").
std::optional<shell::Notice> buildHolders(data::Table& items, data::Table& respo,
                                          data::Table& holders, int unit, long long city,
                                          long long building, long long office, bool destination);

// The refusal of a holder button before an office is chosen.
shell::Notice chooseOriginNotice();

// A person of AF_RESPO by code: code, trimmed name and position (0 and
// blanks when missing).
struct Person {
    long long code = 0;
    QString name, cargo;
};
Person findPerson(data::Table& respo, long long code);

// First row of a location catalog with these key values; 0 and blank when
// none. `keys` are (field, value) pairs; `codeField`/`nameField` the row's.
Place findPlace(data::Table& catalog, const std::vector<std::pair<QString, long long>>& keys,
                const QString& codeField, const QString& nameField);

// --- recorded transfers --------------------------------------------------------------

// Empties `list` and fills it with one row per year and transfer number
// (the first stored row of each), in year and number order.
void buildTransferList(data::Table& trans, data::Table& list);

// The picker's rows: number, date and year of every row of the list,
// ordered by number.
struct ListedTransfer {
    long long number = 0;
    QDate date;
    int year = 0;
};
std::vector<ListedTransfer> listedTransfers(data::Table& list);

// The reprint's number lookup.
struct Lookup {
    bool found = false;      // a row with the number exists
    long long number = 0;    // its NO_TRANS (0 when not found)
    QDate date;              // its FE_TRANS (empty when not found)
    int rows = 0;            // rows loaded into the document table
    Header header;           // from the first loaded row (as stored)
};
// Finds the transfer `number` of calendar year `year` (0: any year, the
// earliest first), in NO_TRAN order, the chosen unit's rows before another
// unit's; when found, empties the document table and loads every row of
// `unit` with that number, year and the found row's date, in stored order.
Lookup loadTransfer(data::Table& trans, data::Table& doc, int unit, long long number, int year = 0);

}  // namespace transfers
