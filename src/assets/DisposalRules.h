#pragma once
// The rules of the disposal: the reasons list AF_BAJA, the disposal number,
// the checks of the disposal action and of the date-and-reason dialog, the
// write (AF_BAJAS appended; AF_ITEMS, the open month's AF_ITEMM rows and
// AF_RECEP rows deleted) and the inputs of the disposal document af_docbaja,
// right after a disposal and at a reprint.

#include "AdditionRules.h"
#include "data/Table.h"
#include "print/Print.h"
#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace assets {

inline const QString kBaja = QStringLiteral("AF_BAJA");
inline const QString kItemm = QStringLiteral("AF_ITEMM");
inline const QString kDocBajaLayout = QStringLiteral("af_docbaja");

namespace text {
inline const QString kDisposalTitle = QStringLiteral("Baja de Activo");
inline const QString kNoAssets = QStringLiteral("Error!!! No existen Bienes (Activo) ");
inline const QString kChooseAsset = QStringLiteral("Seleccione activo para dar de baja");
inline const QString kNoneSelected = QStringLiteral(" No existe ningún activo seleccionado ");
inline const QString kDialogTitle = QStringLiteral("Baja de Activos Fijos");
}  // namespace text

// --- the reasons ------------------------------------------------------------

struct Reason {
    QString name;          // NOM_BAJA, trimmed
    long long number = 0;  // NO_BAJA
};
// Every AF_BAJA row in table order.
std::vector<Reason> disposalReasons(data::Table& baja);

// --- the register -------------------------------------------------------------

// The highest NO_BAJA of the whole register plus 1 (1 when empty).
long long nextDisposalNumber(data::Table& bajas);
// The first row in table order whose code equals `code` (both trimmed); 0
// when there is none.
int findDisposal(data::Table& bajas, const QString& code);

// --- the month control ----------------------------------------------------------

struct MonthState {
    std::optional<OpenMonth> open;
    bool closed = false;   // a row with "S" exists
};
MonthState monthState(data::Table& ctrlm);
// "BAJA DE ACTIVOS FIJOS" + 20 blanks + " MES APERTURADO ---> 3 - MARZO", or
// the closed / never opened status.
QString disposalTitle(const MonthState& m);

// --- the checks --------------------------------------------------------------------

// The checks of "Baja" before the re-read, in order: open month, an asset
// shown (addition number, type and date), a unit, a code.
std::optional<shell::Notice> disposalRefusal(const MonthState& m, const AssetEntry& shown);

// The date check of the dialog: in the open month, in the fiscal year's
// calendar years, not before the addition date, inside the fiscal year.
std::optional<shell::Notice> disposalDateRefusal(const QDate& date, const QDate& additionDate,
                                                 const QDate& first, const QDate& last, const MonthState& m);
// No reason chosen, or a blank one.
std::optional<shell::Notice> disposalReasonRefusal(const std::optional<Reason>& r);

// --- the write ---------------------------------------------------------------------

// What the dialog hands back.
struct DisposalChoice {
    QDate date;            // FECHA_BAJA_
    QString reason;        // motivo_, trimmed
    long long reasonNumber = 0;   // no_motivo_
};

struct DisposalTables {
    data::Table& bajas;
    data::Table& itemm;
    data::Table& items;
    data::Table& recep;
};

struct RecordedDisposal {
    long long number = 0;
    int bajasRecno = 0;
    int itemsDeleted = 0, itemmDeleted = 0, recepDeleted = 0;
};

// Under the locks of AF_BAJAS, AF_ITEMM, AF_ITEMS and AF_RECEP held
// together: the asset's AF_ITEMS row (unit, trimmed code) is read again,
// appended to AF_BAJAS by field name with the disposal's number, date,
// reason and the shown names and values; then the unit's rows of that code
// are deleted from AF_ITEMS and AF_RECEP, and its rows of `openMonth` with
// status "P" from AF_ITEMM. When the asset has left AF_ITEMS meanwhile
// nothing is written and the refusal says so.
std::variant<RecordedDisposal, shell::Notice> recordDisposal(const DisposalTables& t, const AssetEntry& shown,
                                                             const DisposalChoice& choice, int openMonth,
                                                             data::LockWait& wait);

// --- the document --------------------------------------------------------------------

// The named inputs of af_docbaja.
struct DisposalDocument {
    long long number = 0;
    QDate date;
    QString reason;
    long long receipt = 0;
    QDate additionDate;
    int unit = 0;
    QString unitName, city, building, office, rubro, srubro, finan, divi;
    QString respo, cargo, respoA, cargoA;
    QString estado, code, placa, description;
    int quantity = 1;
    data::Decimal value, depreciation;
    int remaining = 0;
};

// Right after a disposal: the shown values, the dialog's choice and the new
// number; the four value inputs from the register row.
DisposalDocument documentAfterDisposal(const AssetEntry& shown, const DisposalChoice& choice, long long number,
                                       const data::Record& registerRow);

// The catalogs a reprint looks blank names up in.
struct CatalogTables {
    data::Table* distr = nullptr;
    data::Table* nucleo = nullptr;
    data::Table* ugral = nullptr;
    data::Table* ubica = nullptr;
    data::Table* rubro = nullptr;
    data::Table* srubro = nullptr;
    data::Table* finan = nullptr;
    data::Table* divi = nullptr;
    data::Table* respo = nullptr;
};
// At a reprint: the register row's stored values; a name stored blank is
// looked up by the row's own codes (a person's position with it).
DisposalDocument documentFromRegister(const data::Record& row, const CatalogTables& c);

// The layout's variables: the document's inputs and the footer lines of
// AF_CODIG (empty texts when `codig` is null).
print::Variables disposalVariables(const DisposalDocument& d, data::Table* codig);

// --- the reprint list ---------------------------------------------------------------------

// The reprint screen's list table: code, description (150), value,
// accumulated depreciation, book value, remaining life, category and type
// names and numbers, and the register row it comes from; its eight orders by column (texts by their first 20
// characters in upper case).
data::TableDef reprintListDef();
// The tags of the list's columns, in column order.
const QStringList& reprintListTags();
// Every register row into `list`, with the book value and the present
// category and type names (blank when the catalog row is gone).
void fillReprintList(data::Table& bajas, data::Table* rubro, data::Table* srubro, data::Table& list);
// The document of register row `registerRow` (the list row's REG_ROW) when
// it still holds `code`, else of the first register row with `code`
// (trailing blanks aside), or "No Existe el Codigo   :" + the trimmed code.
std::variant<DisposalDocument, shell::Notice> reprintDocument(data::Table& bajas, const QString& code,
                                                               const CatalogTables& c, int registerRow = 0);

}  // namespace assets
