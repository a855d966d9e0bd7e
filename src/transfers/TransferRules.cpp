/*
 * Checks a transfer of assets, lists the assets of an origin in a working document table and
 * writes the move to the registers. listAssets fills the document with unticked rows, dropUnticked
 * keeps those whose S_N is 1, and recordTransfer compares them with the asset table again, then
 * numbers, stamps and moves them in one transaction. Codes decide where an asset is; names are
 * copies that the register may hold cut, and restoreCutNames completes them for a recorded
 * transfer. Refusals and results go back to the caller as notices; nothing is displayed here.
 */
#include "TransferRules.h"
#include "data/Transaction.h"

#include "data/FieldLimits.h"
#include "shell/MonthTitle.h"

#include <algorithm>
#include <map>
#include <set>

namespace transfers {

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;
using shell::Icon;
using shell::Notice;

namespace {

const QString kInput = QStringLiteral("Ingreso de datos");
const QString kGoods = QStringLiteral("Transferencia de bienes");
const QString kTransfers = QStringLiteral("Transferencias");

using data::dmy;

long long num(const Record& r, const char* f) { return r.num(QString::fromLatin1(f)).toLongLong(); }

// Both end dates belong to the period; an invalid date counts as outside.
bool outside(const QDate& d, const QDate& first, const QDate& last) {
    return !d.isValid() || d < first || d > last;
}

// The origin level by level ("Mostrar Activos", checks 5 to 8).
std::optional<Notice> originLevels(const Side& o, int* passed) {
    const struct {
        const Place& p;
        const char* text;
        const QString& focus;
    } levels[] = {
        {o.city, "Seleccione Ciudad ", ctl::kCity},
        {o.building, "Seleccione Edificio ", ctl::kBuilding},
        {o.office, "Seleccione Ubicacion", ctl::kOffice},
        {o.holder, "Seleccione Responsable ", ctl::kHolder},
    };
    // Counts the complete levels before the first incomplete one: with city and building chosen
    // and no office, *passed becomes 2 and the notice points at the office. With all four complete
    // it is 4.
    int n = 0;
    for (const auto& l : levels) {
        if (!l.p.complete()) {
            if (passed) *passed = n;
            return Notice{QString::fromUtf8(l.text), kInput, Icon::None, l.focus};
        }
        ++n;
    }
    if (passed) *passed = n;
    return std::nullopt;
}

const char* const kGone = "ya no existe en el registro de activos";
const char* const kMoved = "ya no está en la ubicación de origen";

// Compares the five codes; names play no part, so a renamed office does not make its assets look
// moved.
bool atPlace(const Record& r, int unit, const Side& s) {
    return num(r, "NO_DISTR") == unit && num(r, "NO_NUCLEO") == s.city.code &&
           num(r, "NO_UGRAL") == s.building.code && num(r, "NO_UBICA") == s.office.code &&
           num(r, "NO_RESPO") == s.holder.code;
}

}  // namespace

// --- the register --------------------------------------------------------------

long long nextTransferNumber(Table& trans) { return data::nextNumber(trans, QStringLiteral("NO_TRANS")); }

QString transferTitle(Table& ctrlm) {
    return shell::monthTitle(QStringLiteral("TRANSFERENCIA DE ACTIVOS"), shell::monthStatus(ctrlm));
}

// --- the date box --------------------------------------------------------------

QString periodText(const QDate& first, const QDate& last) {
    return QStringLiteral("La fecha no corresponde al periodo   ") + dmy(first) + QStringLiteral("  -  ") +
           dmy(last);
}

// Gathers the notices instead of stopping at the first: a date in the wrong month and outside the
// period gives two, the month first. Without an open month the month is not compared, but the
// period still is. An invalid date counts as month 0 and as outside the period.
std::vector<Notice> dateNotices(const QDate& date, const QDate& first, const QDate& last,
                                const std::optional<assets::OpenMonth>& open) {
    const QString title = QStringLiteral("Fecha de transferencia");
    std::vector<Notice> out;
    if (!open)
        out.push_back({QStringLiteral("ERROR!!! El periodo ") + dmy(first) + QStringLiteral("  -  ") + dmy(last) +
                           QStringLiteral(" ya fue cerrado "),
                       title, Icon::Stop, ctl::kDate});
    else if ((date.isValid() ? date.month() : 0) != open->month)
        out.push_back({QStringLiteral("ERROR!!! la fecha no corresponde al mes aperturado"), title, Icon::Stop,
                       ctl::kDate});
    if (outside(date, first, last)) out.push_back({periodText(first, last), title, Icon::Stop, ctl::kDate});
    return out;
}

// --- checks ----------------------------------------------------------------------

std::optional<Notice> showRefusal(const QDate& date, const QDate& first, const QDate& last,
                                  const Side& origin, int* passed) {
    // Set before the date is tested, so that a refused date reports 0 levels passed.
    if (passed) *passed = 0;
    if (outside(date, first, last))
        return Notice{periodText(first, last), QStringLiteral("Fecha de Transferencia"), Icon::Stop, {}};
    return originLevels(origin, passed);
}

// Returns the first check that fails, in this order: open month, month of the date, period,
// authoriser, origin, destination, codes, same place. `passed` counts origin levels only: it stays
// 0 when an earlier check refuses and is 4 when a later one does.
std::optional<Notice> transferRefusal(const TransferInput& in, const QDate& first, const QDate& last,
                                      const std::optional<assets::OpenMonth>& open, int* passed) {
    if (passed) *passed = 0;
    const QString dateTitle = QStringLiteral("Fecha de transferencia");
    if (!open)
        return Notice{QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados"), dateTitle, Icon::None, {}};
    if ((in.date.isValid() ? in.date.month() : 0) != open->month)
        return Notice{QStringLiteral("!!!ERROR la fecha no corresponde al mes aperturado"), dateTitle, Icon::None, {}};
    if (outside(in.date, first, last))
        return Notice{periodText(first, last), QStringLiteral("Fecha de Transferencia"), Icon::Stop, {}};
    if (in.authoriser.name.trimmed().isEmpty())
        return Notice{QStringLiteral("No existe la autorización "), kGoods, Icon::None, {}};
    if (auto n = originLevels(in.origin, passed)) return n;
    const Side& d = in.destination;
    const struct {
        const Place& p;
        const char* text;
        const QString& focus;
    } dest[] = {
        {d.city, "Seleccione Ciudad Destino ", ctl::kCityD},
        {d.building, "Seleccione Edificio Destino ", ctl::kBuildingD},
        {d.office, "Seleccione Ubicacion Destino", ctl::kOfficeD},
        {d.holder, "Seleccione Responsable Destino ", ctl::kHolderD},
    };
    for (const auto& l : dest)
        if (!l.p.complete()) return Notice{QString::fromUtf8(l.text), kInput, Icon::None, l.focus};
    const Side& o = in.origin;
    // The codes are tested apart from complete(), because they, and not the names, are what gets
    // written to the registers.
    if (in.unit == 0 || o.city.code == 0 || o.building.code == 0 || o.office.code == 0 || o.holder.code == 0)
        return Notice{QStringLiteral("Error en los datos de origen  "), kGoods, Icon::None, ctl::kCity};
    if (in.unit == 0 || d.city.code == 0 || d.building.code == 0 || d.office.code == 0 || d.holder.code == 0)
        return Notice{QStringLiteral("Error en los datos destino  "), kGoods, Icon::None, ctl::kCityD};
    // The unit is not compared, since one unit serves both sides. A change of holder alone, in the
    // same office, is a valid transfer.
    if (o.city.code == d.city.code && o.building.code == d.building.code && o.office.code == d.office.code &&
        o.holder.code == d.holder.code)
        return Notice{QStringLiteral("ERROR!!! Origen y Destino no debe ser el mismo "), QStringLiteral("Transferencia"),
                      Icon::None, {}};
    return std::nullopt;
}

Notice noAssetsNotice(const QString& focus) {
    return Notice{QStringLiteral("No existen bienes en la ubicación seleccionada "), kGoods, Icon::None, focus};
}

// --- names wider than the register -------------------------------------------------

namespace {

// Register field -> the catalog field its value is copied from.
const std::vector<std::pair<const char*, std::pair<const char*, const char*>>>& nameSources() {
    static const std::vector<std::pair<const char*, std::pair<const char*, const char*>>> m = {
        {"NOM_RUBRO", {"AF_RUBRO", "NOM_RUBRO"}},   {"NOM_SRUBRO", {"AF_SRUBRO", "NOM_SRUBRO"}},
        {"NOM_DISTR", {"AF_DISTR", "NOM_DISTR"}},   {"NOM_DISTRD", {"AF_DISTR", "NOM_DISTR"}},
        {"NOM_FINAN", {"AF_FINAN", "NOM_FINAN"}},   {"NOM_FINAND", {"AF_FINAN", "NOM_FINAN"}},
        {"NOM_DIVI", {"AF_DIVI", "NOM_DIVI"}},      {"NOM_DIVID", {"AF_DIVI", "NOM_DIVI"}},
        {"NOM_NUCLEO", {"AF_NUCLEO", "NOM_NUCLEO"}}, {"NOM_NUCLED", {"AF_NUCLEO", "NOM_NUCLEO"}},
        {"NOM_UGRAL", {"AF_UGRAL", "NOM_UGRAL"}},   {"NOM_UGRALD", {"AF_UGRAL", "NOM_UGRAL"}},
        {"NOM_UBICA", {"AF_UBICA", "NOM_UBICA"}},   {"NOM_UBICAD", {"AF_UBICA", "NOM_UBICA"}},
        {"NOM_RESPO", {"AF_RESPO", "NOM_RESPO"}},   {"NOM_RESPOA", {"AF_RESPO", "NOM_RESPO"}},
        {"NOM_RESPOD", {"AF_RESPO", "NOM_RESPO"}},  {"CARGO", {"AF_RESPO", "CARGO"}},
        {"CARGOA", {"AF_RESPO", "CARGO"}},          {"CARGOD", {"AF_RESPO", "CARGO"}},
    };
    return m;
}

}  // namespace

// The register's definition with its name columns widened to the catalogs' widths and its order
// tags dropped, so that the document can hold names whole where the register cuts them. It is
// built on the first call and shared afterwards. Each field listed in nameSources must exist in
// the register's definition, because its index is used without a test.
const data::TableDef& documentDef() {
    static const data::TableDef def = [] {
        data::TableDef d = *data::findTableDef(kTrans);
        d.tags.clear();
        for (const auto& [field, source] : nameSources()) {
            data::FieldDef& f = d.fields[size_t(d.fieldIndex(QString::fromLatin1(field)))];
            // A register width of 30 against a catalog width of 40 becomes 40; the other way round
            // it stays 40, so a column never gets narrower.
            f.width = std::max(f.width, data::fieldWidth(QString::fromLatin1(source.first),
                                                         QString::fromLatin1(source.second)));
        }
        return d;
    }();
    return def;
}

// Measures the trimmed header values, and the category names of the ticked rows, against the
// register's widths. The result has one entry for each value that would be cut and is empty when
// all of them fit. It only reads, so it can run before the transfer is written.
std::vector<CutValue> valuesTheRegisterCuts(const TransferInput& in, Table& doc) {
    const Header h = headerOf(in);
    std::vector<CutValue> out;
    auto check = [&](const QString& what, const char* field, const QString& value) {
        // The width comes from the register and not from `doc`, whose columns may be wider. A name
        // of 34 characters in a field of 30 is reported with kept = 30.
        const int kept = data::fieldWidth(kTrans, QString::fromLatin1(field));
        if (value.trimmed().size() > kept) out.push_back({what, value.trimmed(), kept});
    };
    const std::pair<const char*, const Side*> sides[] = {{"origen", &h.origin}, {"destino", &h.destination}};
    for (const auto& [side, s] : sides) {
        // The address tells the two sides apart and so picks the destination's own register
        // fields.
        const bool d = s == &h.destination;
        const QString of = QStringLiteral(" ") + QString::fromLatin1(side);
        check(QStringLiteral("Ciudad") + of, d ? "NOM_NUCLED" : "NOM_NUCLEO", s->city.name);
        check(QStringLiteral("Edificio") + of, d ? "NOM_UGRALD" : "NOM_UGRAL", s->building.name);
        check(QStringLiteral("Oficina") + of, d ? "NOM_UBICAD" : "NOM_UBICA", s->office.name);
        check(QStringLiteral("Responsable") + of, d ? "NOM_RESPOD" : "NOM_RESPO", s->holder.name);
        check(QStringLiteral("Cargo") + of, d ? "CARGOD" : "CARGO", s->cargo);
    }
    check(QStringLiteral("Autorizado por"), "NOM_RESPOA", h.authoriser.name);
    check(QStringLiteral("Cargo de quien autoriza"), "CARGOA", h.cargoA);
    // A set, so that a category shared by many ticked assets is reported once.
    std::set<QString> categories;
    for (int rec : doc.scan())
        if (doc.value(rec, QStringLiteral("S_N")).toInt() == 1)
            categories.insert(doc.value(rec, QStringLiteral("NOM_RUBRO")).toString().trimmed());
    for (const QString& c : categories) check(QStringLiteral("Rubro contable"), "NOM_RUBRO", c);
    return out;
}

Notice cutValuesNotice(const std::vector<CutValue>& cut) {
    QString text = QStringLiteral("El registro de transferencias guarda estos nombres solo en parte; "
                                  "el documento los imprime completos:");
    for (const CutValue& c : cut)
        text += QStringLiteral("\n%1: %2 (se guardan %3 de %4 caracteres)")
                    .arg(c.what, c.value)
                    .arg(c.kept)
                    .arg(c.value.size());
    return Notice{text, kGoods, Icon::Information, {}};
}

namespace {

// The catalog's value when `stored` is that value cut at the register's
// field `field`; `stored` otherwise.
QString whole(const QString& stored, const QString& catalog, const char* field) {
    const int kept = data::fieldWidth(kTrans, QString::fromLatin1(field));
    const QString c = catalog.trimmed();
    // With a width of 10, a stored "Administra" and the catalog's "Administracion Central" give
    // the catalog's name. A stored "Almacen" is kept, because the catalog's name does not begin
    // that way and may have changed since the transfer. Both sides are trimmed because a cut can
    // fall on a blank: "Oficina de Compras" cut at 8 leaves "Oficina ".
    return c.size() > kept && c.left(kept).trimmed() == stored.trimmed() ? c : stored;
}

}  // namespace

// Completes in place the names of a loaded transfer that the register holds cut, in the header and
// in the category column of `doc`. A code that the catalogs do not have yields an empty name,
// which whole() passes over, so the stored text stays.
void restoreCutNames(Header& h, Table& doc, int unit, const NameCatalogs& c) {
    auto side = [&](Side& s, bool d) {
        // Each level is looked up by the full path of codes from the unit down, so building 3 of
        // one city is not mistaken for building 3 of another.
        const long long city = s.city.code, building = s.building.code, office = s.office.code;
        s.city.name = whole(s.city.name,
                            findPlace(c.nucleo, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}}, "NO_NUCLEO", "NOM_NUCLEO").name,
                            d ? "NOM_NUCLED" : "NOM_NUCLEO");
        s.building.name = whole(s.building.name,
                                findPlace(c.ugral, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}, {"NO_UGRAL", building}},
                                          "NO_UGRAL", "NOM_UGRAL").name,
                                d ? "NOM_UGRALD" : "NOM_UGRAL");
        s.office.name = whole(s.office.name,
                              findPlace(c.ubica, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}, {"NO_UGRAL", building},
                                                  {"NO_UBICA", office}},
                                        "NO_UBICA", "NOM_UBICA").name,
                              d ? "NOM_UBICAD" : "NOM_UBICA");
        const Person p = findPerson(c.respo, s.holder.code);
        s.holder.name = whole(s.holder.name, p.name, d ? "NOM_RESPOD" : "NOM_RESPO");
        s.cargo = whole(s.cargo, p.cargo, d ? "CARGOD" : "CARGO");
    };
    side(h.origin, false);
    side(h.destination, true);
    const Person a = findPerson(c.respo, h.authoriser.code);
    h.authoriser.name = whole(h.authoriser.name, a.name, "NOM_RESPOA");
    h.cargoA = whole(h.cargoA, a.cargo, "CARGOA");
    std::map<long long, QString> categories;
    c.rubro.forEach([&](int, const Record& r) {
        // The first row of a category number wins, as in findPlace and findPerson.
        categories.try_emplace(num(r, "NO_RUBRO"), r.str(QStringLiteral("NOM_RUBRO")).trimmed());
        return true;
    });
    for (int rec : doc.scan()) {
        const auto it = categories.find(doc.value(rec, QStringLiteral("NO_RUBRO")).toDecimal().toLongLong());
        if (it == categories.end()) continue;
        const QString stored = doc.value(rec, QStringLiteral("NOM_RUBRO")).toString();
        const QString w = whole(stored, it->second, "NOM_RUBRO");
        // Rows whose name was stored whole are not written again.
        if (w != stored) doc.replace(rec, {{QStringLiteral("NOM_RUBRO"), w}});
    }
}

// --- the document table ------------------------------------------------------------

int listAssets(Table& items, Table& rubro, Table& doc, int unit, const Side& origin) {
    // Clears the previous listing first, so listing twice does not double the rows.
    for (int rec : doc.scan()) doc.markDeleted(rec);
    std::map<long long, QString> names;
    rubro.forEach([&](int, const Record& r) {
        names.try_emplace(num(r, "NO_RUBRO"), r.str(QStringLiteral("NOM_RUBRO")).trimmed());
        return true;
    });
    int n = 0;
    items.forEach([&](int, const Record& r) {
        if (!atPlace(r, unit, origin)) return true;
        Record row = doc.blank();
        // Copies by field name, so the two tables may order their fields differently. A document
        // field that the asset table lacks keeps its blank value.
        for (int i = 0; i < row.size(); ++i) {
            const QString& f = row.def()->fields[i].name;
            if (r.has(f)) row.setAt(i, r.get(f));
        }
        // Set after the copy, so that a row starts unticked whatever the asset row held.
        row.set(QStringLiteral("S_N"), 0);
        const auto it = names.find(num(r, "NO_RUBRO"));
        // An asset whose category number is not in the catalog is still listed, with a blank
        // category name.
        row.set(QStringLiteral("NOM_RUBRO"), it == names.end() ? QString() : it->second);
        doc.append(row);
        ++n;
        return true;
    });
    return n;
}

// Must run before recordTransfer, which takes every live row of `doc` without looking at S_N. Any
// S_N other than 1 counts as unticked. A result of 0 means that nothing is left to transfer.
int dropUnticked(Table& doc) {
    int left = 0;
    for (int rec : doc.scan()) {
        if (doc.value(rec, QStringLiteral("S_N")).toInt() != 1) doc.markDeleted(rec);
        else ++left;
    }
    return left;
}

// The one place where the input is trimmed for storing; stampRows and valuesTheRegisterCuts both
// go through it, so the lengths that are checked are those of the values that are stamped. Both
// units of the header are the input's single unit.
Header headerOf(const TransferInput& in) {
    // Takes the side by value, so the caller's input is not altered.
    auto trim = [](Side s) {
        for (Place* p : {&s.city, &s.building, &s.office, &s.holder}) p->name = p->name.trimmed();
        s.cargo = s.cargo.trimmed();
        return s;
    };
    Header h;
    h.unitOrigin = h.unitDestination = Place{in.unit, in.unitName.trimmed()};
    h.origin = trim(in.origin);
    h.destination = trim(in.destination);
    h.authoriser = Place{in.authoriser.code, in.authoriser.name.trimmed()};
    h.cargoA = in.cargoA.trimmed();
    return h;
}

// Writes the same header into every live row of `doc`, replacing the place codes copied from the
// asset row. The asset's own columns are left alone. ANIO is derived from the date, 0 for an
// invalid one, and is later part of the key by which recorded transfers are listed and loaded.
void stampRows(Table& doc, const TransferInput& in) {
    const Header h = headerOf(in);
    const Side& o = h.origin;
    const Side& d = h.destination;
    const std::vector<std::pair<QString, Value>> fields = {
        {"NO_DISTR", in.unit},
        {"NO_DISTRD", in.unit},
        {"NOM_DISTR", h.unitOrigin.name},
        {"NOM_DISTRD", h.unitOrigin.name},
        {"NO_TRANS", Decimal(in.number)},
        {"FE_TRANS", in.date},
        {"ANIO", in.date.isValid() ? in.date.year() : 0},
        {"NO_NUCLEO", Decimal(o.city.code)},
        {"NOM_NUCLEO", o.city.name},
        {"NO_UGRAL", Decimal(o.building.code)},
        {"NOM_UGRAL", o.building.name},
        {"NO_UBICA", Decimal(o.office.code)},
        {"NOM_UBICA", o.office.name},
        {"NO_RESPO", Decimal(o.holder.code)},
        {"NOM_RESPO", o.holder.name},
        {"CARGO", o.cargo},
        {"NO_RESPOA", Decimal(h.authoriser.code)},
        {"NOM_RESPOA", h.authoriser.name},
        {"CARGOA", h.cargoA},
        {"NO_NUCLEOD", Decimal(d.city.code)},
        {"NOM_NUCLED", d.city.name},
        {"NO_UGRALD", Decimal(d.building.code)},
        {"NOM_UGRALD", d.building.name},
        {"NO_UBICAD", Decimal(d.office.code)},
        {"NOM_UBICAD", d.office.name},
        {"NO_RESPOD", Decimal(d.holder.code)},
        {"NOM_RESPOD", d.holder.name},
        {"CARGOD", d.cargo},
    };
    for (int rec : doc.scan()) doc.replace(rec, fields);
}

// --- the write ---------------------------------------------------------------------

std::variant<Recorded, Notice> recordTransfer(Table& items, Table& itemm, Table& trans, Table& doc,
                                              const TransferInput& in, int openMonth, data::LockWait& wait) {
    // The transaction is given the three registers to be written. `doc` is not among them, so the
    // marks and stamps made there are not part of its commit.
    data::Transaction tx({&itemm, &items, &trans}, wait);
    tx.describe(QStringLiteral("La transferencia de activos"), true);

    // The asset register's rows of the listed codes, found again now.
    struct Move {
        int docRow, itemRow;
        QString code;
    };
    std::vector<Move> moves;
    std::map<QString, int> itemRows;  // trimmed code -> first live row of the unit
    items.forEach([&](int rec, const Record& r) {
        if (num(r, "NO_DISTR") == in.unit) itemRows.try_emplace(r.str(QStringLiteral("CNO_CODIGO")).trimmed(), rec);
        return true;
    });
    Recorded out;
    // A code that is listed twice moves once; its second row is counted as skipped.
    std::set<QString> taken;
    // Collected here and marked deleted only after the loop, so that `doc` is left as it was when
    // nothing can be moved.
    std::vector<int> skippedRows;
    for (int rec : doc.scan()) {
        const QString code = doc.value(rec, QStringLiteral("CNO_CODIGO")).toString().trimmed();
        const auto it = itemRows.find(code);
        // The asset row is read from the register now, because another station may have moved the
        // asset since it was listed. The test for a missing code must come first, as the last test
        // uses the iterator.
        if (it == itemRows.end() || taken.count(code) || !atPlace(items.read(it->second), in.unit, in.origin)) {
            skippedRows.push_back(rec);
            out.left.push_back({code, it == itemRows.end() ? QString::fromUtf8(kGone) : QString::fromUtf8(kMoved)});
            ++out.skipped;
            continue;
        }
        taken.insert(code);
        moves.push_back({rec, it->second, code});
    }
    // Leaves before any of the tables has been changed.
    if (moves.empty()) return noneLeftNotice(out.left);
    for (int rec : skippedRows) doc.markDeleted(rec);

    out.shown = in.number;
    // The number shown on screen may have been used meanwhile. Shown 15 with 17 the next free one
    // records 17; shown 15 with 15 free keeps 15. Both values are returned, so that
    // transferredNotice can tell the user of the change.
    out.number = std::max(in.number, nextTransferNumber(trans));
    // stampRows takes the number from its input, so a copy carries the final one.
    TransferInput stamped = in;
    stamped.number = out.number;
    // Runs after the skipped rows are marked deleted, so only the rows that really move are
    // stamped.
    stampRows(doc, stamped);

    const Side& d = in.destination;
    // The asset tables receive codes, number and date but no names. The same list serves the asset
    // row and its monthly row, which keeps the two in step.
    const std::vector<std::pair<QString, Value>> moved = {
        {"NO_NUCLEO", Decimal(d.city.code)},   {"NO_UGRAL", Decimal(d.building.code)},
        {"NO_UBICA", Decimal(d.office.code)},  {"NO_RESPO", Decimal(d.holder.code)},
        {"NO_TRANS", Decimal(out.number)},     {"FE_TRANS", in.date},
    };
    for (const Move& m : moves) items.replace(m.itemRow, moved);
    // Without an open month, passed as 0 or less, the monthly table is left alone.
    if (openMonth > 0) {
        std::set<QString> codes;
        for (const Move& m : moves) codes.insert(m.code);
        // Only the processed rows ("P") of the open month and of this unit follow the asset; the
        // rows of other months keep the place they had.
        itemm.forEach([&](int rec, const Record& r) {
            if (num(r, "NO_MES") == openMonth && num(r, "NO_DISTR") == in.unit &&
                r.str(QStringLiteral("PROCESADO")).trimmed().toUpper() == QLatin1String("P") &&
                codes.count(r.str(QStringLiteral("CNO_CODIGO")).trimmed()))
                itemm.replace(rec, moved);
            return true;
        });
    }
    // Must come after stampRows: the register receives the document rows as they stand, with the
    // header, number and date already in them.
    for (const Move& m : moves) {
        trans.append(doc.read(m.docRow));
        ++out.moved;
    }
    // Reached once the asset rows, the monthly rows and the register rows are all written, so the
    // three are committed together.
    tx.commit();
    return out;
}

// Makes recordTransfer's comparison in advance and writes nothing, so the user can be asked before
// the move. It looks at S_N itself and can therefore run while unticked rows are still in `doc`.
// The answer can be out of date by the time of the write, which is why recordTransfer compares
// again.
std::vector<LeftOut> notAtOrigin(Table& items, Table& doc, const TransferInput& in) {
    std::map<QString, bool> atOrigin;   // trimmed code of the unit -> first live row at the origin
    items.forEach([&](int, const Record& r) {
        if (num(r, "NO_DISTR") == in.unit)
            atOrigin.try_emplace(r.str(QStringLiteral("CNO_CODIGO")).trimmed(), atPlace(r, in.unit, in.origin));
        return true;
    });
    std::vector<LeftOut> out;
    for (int rec : doc.scan()) {
        if (doc.value(rec, QStringLiteral("S_N")).toInt() != 1) continue;
        const QString code = doc.value(rec, QStringLiteral("CNO_CODIGO")).toString().trimmed();
        const auto it = atOrigin.find(code);
        if (it == atOrigin.end()) out.push_back({code, QString::fromUtf8(kGone)});
        else if (!it->second) out.push_back({code, QString::fromUtf8(kMoved)});
    }
    return out;
}

// Compares the origin the assets were listed from with the one now selected, by code alone, so a
// difference in the names is no change. No notice means that the list still belongs to the
// selected origin.
std::optional<Notice> originChangedRefusal(const Side& listed, const Side& shown) {
    if (listed.city.code == shown.city.code && listed.building.code == shown.building.code &&
        listed.office.code == shown.office.code && listed.holder.code == shown.holder.code)
        return std::nullopt;
    return Notice{QStringLiteral("El ORIGEN cambió después de mostrar los activos. Presione \"Mostrar Activos\" "
                                 "para listar los bienes del origen seleccionado "),
                  kGoods, Icon::Exclamation, ctl::kShow};
}

namespace {
// Each entry begins with its own line break, so the result can follow a heading directly; an empty
// list adds nothing.
QString leftLines(const std::vector<LeftOut>& left) {
    QString t;
    for (const LeftOut& l : left) t += QStringLiteral("\n   ") + l.code + QStringLiteral(" : ") + l.reason;
    return t;
}
}  // namespace

// With nothing in `left` this is the plain notice of an empty place. Otherwise the text and icon
// are replaced, while the title and the focus on the city stay.
Notice noneLeftNotice(const std::vector<LeftOut>& left) {
    Notice n = noAssetsNotice(ctl::kCity);
    if (!left.empty()) {
        n.text = QStringLiteral("Ninguno de los bienes marcados está en el ORIGEN; no se trasfirió nada:") +
                 leftLines(left);
        n.icon = Icon::Exclamation;
    }
    return n;
}

// Two assets left out of five ticked give "2 de los 5", their codes with the reasons, and then the
// question. With none left out, the question stands alone.
QString transferQuestion(const std::vector<LeftOut>& left, int ticked) {
    const QString ask = QStringLiteral("Está seguro de efectuar la trasferencia de ORIGEN y DESTINO Seleccionado ?");
    if (left.empty()) return ask;
    return QStringLiteral("%1 de los %2 bienes marcados no se trasferirán:").arg(left.size()).arg(ticked) +
           leftLines(left) + QStringLiteral("\n\n") + ask;
}

Notice transferredNotice(const Recorded& r) {
    const QString title = QStringLiteral("Transferencia");
    // Shown 15 and recorded 17 adds the line about the new number. A shown number of 0 adds
    // nothing, since there is none to compare.
    const QString renumbered =
        r.shown != 0 && r.number != r.shown
            ? QStringLiteral("\n\nEl Nº %1 fue tomado por otra estación de trabajo: la transferencia se registró "
                             "con el Nº %2")
                  .arg(r.shown)
                  .arg(r.number)
            : QString();
    if (r.left.empty()) return Notice{QStringLiteral("Datos Trasferidos ") + renumbered, title, Icon::None, {}};
    // Three moved and two left out read "3 de 5"; the total is worked out from the result and not
    // from the document, which has lost its skipped rows by then.
    const int total = r.moved + static_cast<int>(r.left.size());
    return Notice{QStringLiteral("Datos Trasferidos : %1 de %2 bienes marcados.\nNo se trasfirieron:").arg(r.moved).arg(total) +
                      leftLines(r.left) + renumbered,
                  title, Icon::Exclamation, {}};
}

// --- holders ---------------------------------------------------------------------------

Notice chooseOriginNotice() { return Notice{QStringLiteral("Seleccione ORIGEN. "), kTransfers, Icon::None, {}}; }

namespace {
// Keeps "no such person" apart from a person with a blank name. buildHolders needs that
// difference, while findPerson turns both into an empty name.
std::optional<Person> personRow(Table& respo, long long code) {
    std::optional<Person> p;
    respo.forEach([&](int, const Record& r) {
        if (num(r, "NO_RESPO") != code) return true;
        p = Person{code, r.str(QStringLiteral("NOM_RESPO")).trimmed(), r.str(QStringLiteral("CARGO")).trimmed()};
        return false;
    });
    return p;
}
}  // namespace

Person findPerson(Table& respo, long long code) { return personRow(respo, code).value_or(Person{}); }

// Returns the first row on which all the keys match, or an empty Place when there is none. The
// keys must name the whole path down to the level wanted, or a row of another city or building may
// match first.
Place findPlace(Table& catalog, const std::vector<std::pair<QString, long long>>& keys, const QString& codeField,
                const QString& nameField) {
    Place p;
    catalog.forEach([&](int, const Record& r) {
        // Inside the callback true means go on to the next row, so one key that differs passes the
        // row over; false ends the scan at the match.
        for (const auto& [f, v] : keys)
            if (r.num(f).toLongLong() != v) return true;
        p = {r.num(codeField).toLongLong(), r.str(nameField).trimmed()};
        return false;
    });
    return p;
}

std::optional<Notice> buildHolders(Table& items, Table& respo, Table& holders, int unit, long long city,
                                   long long building, long long office, bool destination) {
    // Cleared before anything is checked, so a refusal leaves the list empty and not filled with
    // the holders of the place chosen before.
    for (int rec : holders.scan()) holders.markDeleted(rec);
    // One holder may have many assets in the office; the set keeps each code once and in ascending
    // order, which is the order of the rows appended below.
    std::set<long long> codes;
    bool any = false;
    items.forEach([&](int, const Record& r) {
        if (num(r, "NO_DISTR") == unit && num(r, "NO_NUCLEO") == city && num(r, "NO_UGRAL") == building &&
            num(r, "NO_UBICA") == office) {
            any = true;
            codes.insert(num(r, "NO_RESPO"));
        }
        return true;
    });
    if (!any)
        return Notice{destination ? QStringLiteral("Seleccione DESTINO.. ") : QStringLiteral("Seleccione ORIGEN.. "),
                      kTransfers, Icon::None, {}};
    // Everybody is looked up before the first row is appended. One code without a person refuses
    // the whole list, so it is never left half filled.
    std::vector<Person> people;
    for (long long code : codes) {
        auto p = personRow(respo, code);
        if (!p) return Notice{QStringLiteral("Seleccione ORIGEN... "), kTransfers, Icon::None, {}};
        people.push_back(*p);
    }
    for (const Person& p : people) {
        Record row = holders.blank();
        row.set(QStringLiteral("NO_RESPO"), Decimal(p.code));
        row.set(QStringLiteral("NOM_RESPO"), p.name);
        row.set(QStringLiteral("CARGO"), p.cargo);
        row.set(QStringLiteral("NO_DISTR"), unit);
        row.set(QStringLiteral("NO_NUCLEO"), Decimal(city));
        row.set(QStringLiteral("NO_UGRAL"), Decimal(building));
        row.set(QStringLiteral("NO_UBICA"), Decimal(office));
        holders.append(row);
    }
    return std::nullopt;
}

// --- recorded transfers --------------------------------------------------------------

void buildTransferList(Table& trans, Table& list) {
    for (int rec : list.scan()) list.markDeleted(rec);
    // Rows stored under 2023/5, 2023/5 and 2024/5 give two entries. The map also sets the order in
    // which they are appended, by year and then by number.
    std::map<std::pair<long long, long long>, int> first;  // (year, number) -> first stored row
    trans.forEach([&](int rec, const Record& r) {
        first.try_emplace({num(r, "ANIO"), num(r, "NO_TRANS")}, rec);
        return true;
    });
    for (const auto& [key, rec] : first) list.append(trans.read(rec));
}

std::vector<ListedTransfer> listedTransfers(Table& list) {
    std::vector<ListedTransfer> out;
    list.forEach([&](int, const Record& r) {
        out.push_back({num(r, "NO_TRANS"), r.date(QStringLiteral("FE_TRANS")), static_cast<int>(num(r, "ANIO"))});
        return true;
    });
    // The stable sort leaves equal numbers in list order. After buildTransferList that order is by
    // year, so number 5 of 2023 comes before number 5 of 2024.
    std::stable_sort(out.begin(), out.end(),
                     [](const ListedTransfer& a, const ListedTransfer& b) { return a.number < b.number; });
    return out;
}

// Works in two passes: the first settles which year and date the number stands for, the second
// copies the matching rows into `doc`. A `year` of 0 accepts any year. When the number is not
// found, the function returns before `doc` is cleared, so its earlier rows remain.
Lookup loadTransfer(Table& trans, Table& doc, int unit, long long number, int year) {
    Lookup out;
    int hit = 0, other = 0;   // the first row of the unit, of another unit
    for (int rec : trans.ordered(kTransTag)) {
        const Record r = trans.read(rec);
        if (num(r, "NO_TRANS") != number || (year != 0 && num(r, "ANIO") != year)) continue;
        if (num(r, "NO_DISTR") == unit) {
            // A row of the wanted unit ends the search at once, even if a row of another unit came
            // first; that other row is only remembered as a fallback.
            hit = rec;
            break;
        }
        if (!other) other = rec;
    }
    // A number that exists only in another unit still counts as found and supplies the number and
    // date. The second pass takes rows of `unit` alone, so `rows` stays 0 and the header unfilled,
    // by which the caller can tell the case.
    if (!hit) hit = other;
    if (!hit) return out;
    // Fixes the year from the row found, so that a search with year 0 does not mix transfers of
    // different years that share a number.
    const int wantYear = static_cast<int>(num(trans.read(hit), "ANIO"));
    const Record firstRow = trans.read(hit);
    out.found = true;
    out.number = num(firstRow, "NO_TRANS");
    out.date = firstRow.date(QStringLiteral("FE_TRANS"));
    for (int rec : doc.scan()) doc.markDeleted(rec);
    bool headerSet = false;
    trans.forEach([&](int, const Record& r) {
        if (num(r, "NO_DISTR") != unit || num(r, "NO_TRANS") != number || num(r, "ANIO") != wantYear ||
            r.date(QStringLiteral("FE_TRANS")) != out.date)
            return true;
        doc.append(r);
        ++out.rows;
        // The first row copied supplies the header. stampRows gives all rows of a transfer the
        // same values, so one row is enough.
        if (!headerSet) {
            headerSet = true;
            Header& h = out.header;
            auto place = [&](const char* c, const char* n) {
                return Place{num(r, c), r.str(QString::fromLatin1(n))};
            };
            h.unitOrigin = place("NO_DISTR", "NOM_DISTR");
            h.origin = {place("NO_NUCLEO", "NOM_NUCLEO"), place("NO_UGRAL", "NOM_UGRAL"),
                        place("NO_UBICA", "NOM_UBICA"), place("NO_RESPO", "NOM_RESPO"),
                        r.str(QStringLiteral("CARGO"))};
            h.authoriser = place("NO_RESPOA", "NOM_RESPOA");
            h.cargoA = r.str(QStringLiteral("CARGOA"));
            h.destination = {place("NO_NUCLEOD", "NOM_NUCLED"), place("NO_UGRALD", "NOM_UGRALD"),
                             place("NO_UBICAD", "NOM_UBICAD"), place("NO_RESPOD", "NOM_RESPOD"),
                             r.str(QStringLiteral("CARGOD"))};
        }
        return true;
    });
    return out;
}

}  // namespace transfers
