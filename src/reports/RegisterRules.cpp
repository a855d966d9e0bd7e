/*
 * Prepares the register reports and their worksheets: additions and disposals over a date range,
 * one building in a month, one office, one responsible person, one asset type. A check function
 * returns the first refusal of a selection; the matching prepare function then selects rows, fills
 * names, sorts, and sets variables and layout. The range, office and person reports also have a
 * staging copy with fixed field widths and a SheetSpec describing the sheet. Callers run the check
 * first, since the prepare functions take the choices as complete, and must test the refusal
 * before using the rows. Between calls only the staging definitions persist.
 */
#include "RegisterRules.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace reports::reg {

using data::Decimal;
using data::FieldDef;
using data::Record;
using data::TableDef;
using data::Value;

namespace {

const char* const kSelectionTitle = "Selección de datos";
const char* const kEntryTitle = "Ingreso de datos";

// The message and title are read as UTF-8 because they carry accented letters; the name of the
// control to focus is plain Latin-1.
shell::Notice plain(const char* text, const char* title, const char* focusOn) {
    return {QString::fromUtf8(text), QString::fromUtf8(title), shell::Icon::None, QString::fromLatin1(focusOn)};
}

// Codes are compared as whole numbers, so the width or decimals of the numeric field they come
// from play no part in a match.
long long code(const Record& r, const char* field) { return r.num(QString::fromLatin1(field)).toLongLong(); }

// An empty date becomes an empty text, so staged date columns and titles stay blank.
QString dmy(const QDate& d) { return d.isNull() ? QString() : d.toString(QStringLiteral("dd/MM/yyyy")); }

FieldDef C(const char* n, int w) { return {QString::fromLatin1(n), 'C', w, 0}; }
FieldDef N(const char* n, int w, int d = 0) { return {QString::fromLatin1(n), 'N', w, d}; }
FieldDef D(const char* n) { return {QString::fromLatin1(n), 'D', 8, 0}; }

// The definition is returned as shared and const because the records built on it by copyByName are
// handed the same pointer; it must not change once rows exist.
std::shared_ptr<const TableDef> staging(const char* name, std::vector<FieldDef> fields) {
    auto def = std::make_shared<TableDef>();
    def->name = QString::fromLatin1(name);
    def->fields = std::move(fields);
    return def;
}

// Every live row of `table` that `keep` accepts, copied into work rows.
template <class Keep>
Rows select(const QString& folder, const char* table, Keep keep) {
    // The test sees the table's own record, not the copy, so `keep` may use fields that
    // reportDef() lacks. The copy is made only for accepted rows, and their order is the table's
    // order, which the stable sorts later preserve among equal keys.
    Rows out;
    auto t = data::Table::open(folder, QString::fromLatin1(table));
    t->forEach([&](int, const Record& r) {
        if (keep(r)) out.push_back(copyByName(reportDef(), r));
        return true;
    });
    return out;
}

// The category and type names of today's catalogs; `blankFirst` clears the
// names the rows came with, so that a missing catalog row gives a blank.
void categoryAndTypeNames(const QString& folder, Rows& rows, bool blankFirst = true) {
    // With blankFirst false the rows keep the names they were read with wherever fillNames finds
    // no catalog row; prepareRange uses that for disposals. Blanking has to come before the two
    // fills, or it would wipe their result.
    if (blankFirst)
        for (Record& r : rows) {
            r.set(QStringLiteral("NOM_RUBRO"), QString());
            r.set(QStringLiteral("NOM_SRUBRO"), QString());
        }
    fillNames(folder, Names::Category, rows);
    fillNames(folder, Names::AssetType, rows);
}

// The name of the catalog row whose key fields equal those of `row`; the
// later row of a key wins; blank when none.
QString lookupName(const QString& folder, const char* table, const QStringList& keys, const Record& row,
                   const char* nameField) {
    QString name;
    auto t = data::Table::open(folder, QString::fromLatin1(table));
    // The scan does not stop at the first match: each further match overwrites the name, which is
    // how the later row wins. Keys are compared as numbers, and one differing key is enough to
    // skip the row.
    t->forEach([&](int, const Record& r) {
        for (const QString& k : keys)
            if (r.num(k) != row.num(k)) return true;
        name = r.str(QString::fromLatin1(nameField)).trimmed();
        return true;
    });
    return name;
}

// Gives each row a count of 1, so that adding up NO_ITEMS over a group yields its number of
// assets.
void setItems(Rows& rows) {
    for (Record& r : rows) r.set(QStringLiteral("NO_ITEMS"), 1);
}

// On a name present in both maps the value of `from` replaces the one in `into`. Callers therefore
// merge the diario values first and set the report's own values afterwards.
void merge(shell::MemoryValues& into, const shell::MemoryValues& from) {
    for (const auto& [k, v] : from) into[k] = v;
}

// The staged rows are new records in the same order as the work rows, which stay untouched. Fields
// that `def` does not name are dropped here.
Rows stage(const std::shared_ptr<const TableDef>& def, const Rows& work) {
    Rows out;
    for (const Record& r : work) out.push_back(copyByName(def, r));
    return out;
}

}  // namespace

// Fields are matched by name, not by position, so the two definitions may differ in order and
// number of fields. A target field that the source lacks keeps the state a new Record gives it, as
// do all fields when the source has no definition.
Record copyByName(const std::shared_ptr<const TableDef>& def, const Record& source) {
    Record out(def);
    const TableDef* from = source.def();
    for (int i = 0; i < static_cast<int>(def->fields.size()); ++i) {
        const FieldDef& f = def->fields[i];
        const int at = from ? from->fieldIndex(f.name) : -1;
        if (at < 0) continue;
        const Value& v = source.at(at);
        // Texts are cut to the target field's width: a DESCRIP of 300 characters staged into the
        // 254 of the office sheet keeps its first 254. Other values are passed on as they are,
        // without rounding to the field's decimals here.
        if (f.type == 'C' && v.isString() && v.stringIf()->size() > f.width) out.setAt(i, v.stringIf()->left(f.width));
        else out.setAt(i, v);
    }
    return out;
}

// Sorts in place on several fields, the first being the strongest. Field positions are taken from
// the first row's definition and used on every row, so the rows must share one definition. A field
// name unknown to it is left out of the key without notice.
void sortOn(Rows& rows, const QStringList& fields) {
    if (rows.empty()) return;
    const TableDef* def = rows.front().def();
    std::vector<std::pair<int, char>> keys;
    for (const QString& f : fields) {
        const int at = def->fieldIndex(f);
        if (at >= 0) keys.emplace_back(at, def->fields[at].type);
    }
    // The sort is stable: rows equal on every key keep their earlier order. A `continue` moves on
    // to the next key, and the final false marks the rows as equal, which the strict ordering of
    // std::stable_sort requires.
    std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
        for (const auto& [at, type] : keys) {
            const Value &va = a.at(at), &vb = b.at(at);
            if (type == 'D') {
                const QDate da = va.toDate(), db = vb.toDate();
                if (da == db) continue;
                // Empty dates come before real ones. Two empty dates were already found equal
                // above, so exactly one of them is empty here.
                if (da.isNull() || db.isNull()) return da.isNull();
                return da < db;
            }
            // Numeric fields are compared as decimals rather than as text, so 9 comes before 10;
            // as text, 10 would come first.
            if (type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B') {
                const Decimal na = va.toDecimal(), nb = vb.toDecimal();
                if (na != nb) return na < nb;
                continue;
            }
            const int c = va.toString().compare(vb.toString());
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// --- additions and disposals ---------------------------------------------------

std::optional<shell::Notice> checkFromDate(const QDate& from, const QDate& yearStart, const QDate& yearEnd) {
    // Both ends of the fiscal year are accepted. An empty date is refused with the same message as
    // one outside the year.
    if (!from.isNull() && from >= yearStart && from <= yearEnd) return std::nullopt;
    return shell::Notice{QStringLiteral("La fecha no corresponde al periodo   ") + dmy(yearStart) +
                             QStringLiteral("  -  ") + dmy(yearEnd),
                         QStringLiteral("Fecha del Comprobante"), shell::Icon::Stop,
                         QString::fromLatin1(focus::kFromDate)};
}

// An end equal to the start passes, as do two empty dates and an empty start with a filled end. An
// empty end after a filled start is refused, as though it lay before it.
std::optional<shell::Notice> checkToDate(const QDate& from, const QDate& to) {
    const bool before = to.isNull() ? !from.isNull() : (!from.isNull() && to < from);
    if (!before) return std::nullopt;
    return shell::Notice{QStringLiteral("La fecha inicial del rango, no debe ser mayor a la fecha final  "),
                         QStringLiteral("Fecha "), shell::Icon::Stop, QString::fromLatin1(focus::kToDate)};
}

// The tests run in the order of the choices and the first failure is returned with the control to
// focus. Because checkFromDate has already refused an empty start, checkToDate here also
// guarantees a filled end, which the date filter of prepareRange depends on.
std::optional<shell::Notice> checkRange(const RangeSelection& s, const QDate& yearStart, const QDate& yearEnd) {
    if (auto n = checkFromDate(s.from, yearStart, yearEnd)) return n;
    if (auto n = checkToDate(s.from, s.to)) return n;
    if (!s.unit.chosen) return plain("Seleccione unidad ", kSelectionTitle, focus::kRangeUnit);
    if (!s.category.chosen) return plain("Seleccione rubro contable ", kSelectionTitle, focus::kRangeCategory);
    return std::nullopt;
}

// Expects a selection that checkRange accepted. Additions are read from AF_ALTAS and dated by
// FE_HIS, disposals from AF_BAJAS and dated by FE_BAJA; the rest of the path is shared. On a
// refusal the variables and the layout are left empty.
RegPrepared prepareRange(Journal j, const QString& folder, const RangeSelection& s,
                         const shell::MemoryValues& diario) {
    RegPrepared p;
    const bool additions = j == Journal::Additions;
    const QString dateField = additions ? QStringLiteral("FE_HIS") : QStringLiteral("FE_BAJA");
    const bool all = s.category.code == kAll;
    p.rows = select(folder, additions ? "AF_ALTAS" : "AF_BAJAS", [&](const Record& r) {
        // A row must belong to the unit and be dated within the range, both end days included; a
        // row without a date is never taken. The category is compared only when one was picked,
        // since kAll is a marker and not a category code.
        if (code(r, "NO_DISTR") != s.unit.code) return false;
        const QDate d = r.date(dateField);
        if (d.isNull() || d < s.from || d > s.to) return false;
        return all || code(r, "NO_RUBRO") == s.category.code;
    });
    if (p.rows.empty()) {
        p.refusal = plain("No existen bienes en el distrito ó mes seleccionado ",
                          additions ? "Reporte de Altas por rubros contables" : "Reporte de Bajas por rubros contables",
                          focus::kRangeUnit);
        return p;
    }
    // Additions take today's names (blank when gone from the catalog); a
    // disposal keeps the name frozen at the disposal when its row is gone.
    categoryAndTypeNames(folder, p.rows, additions);
    // The diario values go in first so that the assignments below win wherever a name occurs in
    // both.
    merge(p.vars, diario);
    p.vars["NOM_DISTRER"] = s.unit.name;
    p.vars["NO_DISTRE"] = Value(Decimal(s.unit.code));
    p.vars["NOM_RUBROER"] = all ? QStringLiteral("TODOS LOS RUBROS CONTABLES ")
                                : QStringLiteral("RUBRO :") + s.category.name.trimmed();
    p.vars["de_a_fecha"] = QStringLiteral(" DEL ") + dmy(s.from) + QStringLiteral(" AL ") + dmy(s.to);
    p.vars["fecha1e"] = s.from;
    p.vars["fecha2e"] = s.to;
    if (!additions) {
        // Recomputes the disposal totals from their parts, once for the plain fields and once for
        // those with the suffix S. With VALORINI 1000, AVALORINI 50, DEPACUM 200, ADEPACUM 10 and
        // DEPGEST 90, VALORINIA is 1050, TDEPACUM 300 and RESIDUAL 750.
        auto recompute = [](Record& r, const char* suffix) {
            const QString x = QString::fromLatin1(suffix);
            const Decimal valor = data::round2(r.num("VALORINI" + x) + r.num("AVALORINI" + x));
            const Decimal dep = data::round2(r.num("DEPACUM" + x) + r.num("ADEPACUM" + x) + r.num("DEPGEST" + x));
            r.set("VALORINIA" + x, valor);
            r.set("TDEPACUM" + x, dep);
            // The residual is taken from the two rounded totals, so the three amounts agree to the
            // cent when printed side by side.
            r.set("RESIDUAL" + x, data::round2(valor - dep));
        };
        // This has to happen before rangeStaging, which copies VALORINIA, TDEPACUM and RESIDUAL
        // from these rows into the sheet.
        for (Record& r : p.rows) {
            recompute(r, "");
            recompute(r, "S");
        }
    }
    static const char* const second[4] = {"FE_HIS", "FE_BAJA", "CORRE", "DESCRIP"};
    // An order outside 1 to 4 is drawn to the nearest end instead of reading past the array: 0
    // sorts on FE_HIS, 7 on DESCRIP.
    const int option = std::clamp(s.order, 1, 4);
    // The category is always the first key, so its rows stand together for the group totals; the
    // chosen field orders them only within the category.
    sortOn(p.rows, {QStringLiteral("NO_RUBRO"), QString::fromLatin1(second[option - 1])});
    p.layout = additions ? QStringLiteral("AF_RALTB") : QStringLiteral("AF_RBAJB");
    return p;
}

namespace {

// The definition is built on the first call and shared by later ones. Field names must match both
// reportDef(), from which copyByName fills them, and the column names in rangeSheet. The CFE_ text
// fields are filled by rangeStaging.
const std::shared_ptr<const TableDef>& additionsStaging() {
    // The grouping key keeps the category's full number.
    static const auto def = staging("_EXPORTAXLS", {
        C("CNO_CODIGO", 20), C("DESCRIP", 250), C("CFE_HIS", 10), N("VAL_BS", 15, 2), N("TASA_HIS", 6, 3),
        N("VAL_SUS", 15, 2), N("COEFICIENT", 5, 2), N("VIDUTILM", 3), N("VIDUTILIZM", 3), N("VIDRESTM", 3),
        N("NO_DISTR", 2), N("NO_RUBRO", 10), C("NOM_DISTR", 30), C("NOM_RUBRO", 50), D("FE_HIS")});
    return def;
}

// Beside the fields of additions, this one holds the disposal date, its reason and the three
// recomputed amounts. FE_BAJA and FE_HIS are staged as dates too, because rangeStaging derives the
// text columns CFE_BAJA and CFE_HIS from them.
const std::shared_ptr<const TableDef>& disposalsStaging() {
    static const auto def = staging("_EXPORTAXLS", {
        C("CNO_CODIGO", 20), C("DESCRIP", 250), C("CFE_BAJA", 10), C("MOTIVO", 70), C("CFE_HIS", 10),
        N("VALORINIA", 15, 2), N("TDEPACUM", 15, 2), N("RESIDUAL", 15, 2), N("COEFICIENT", 5, 2),
        N("VIDUTILM", 3), N("VIDUTILIZM", 3), N("VIDRESTM", 3), N("NO_DISTR", 2), N("NO_RUBRO", 10),
        C("NOM_DISTR", 30), C("NOM_RUBRO", 50), D("FE_BAJA"), D("FE_HIS")});
    return def;
}

// The office and responsible-person sheets: the eight register columns.
const std::shared_ptr<const TableDef>& registerStaging(bool person) {
    // Both definitions are built on the first call, whichever is asked for. They differ in
    // NO_RESPO and NOM_RESPO, which only the person's sheet has. NOM_RUBRO is 100 wide here,
    // against 50 in the range sheets, which leaves room for the text that extendCategory composes.
    static const auto office = staging("_EXPORTAXLS", {
        C("CNO_CODIGO", 20), C("DESCRIP", 254), C("CFE_HIS", 10), N("VAL_BS", 15, 2), N("TASA", 6, 3),
        N("VAL_SUS", 12, 2), N("VIDUTILM", 3), N("VIDRESTM", 3), N("NO_DISTR", 2), C("NOM_DISTR", 30),
        N("NO_NUCLEO", 4), C("NOM_NUCLEO", 50), N("NO_UGRAL", 4), C("NOM_UGRAL", 50), N("NO_UBICA", 4),
        C("NOM_UBICA", 70), N("NO_RUBRO", 10), C("NOM_RUBRO", 100), D("FE_HIS"), N("NO_ITEMS", 10)});
    static const auto resp = staging("_EXPORTAXLS", {
        C("CNO_CODIGO", 20), C("DESCRIP", 254), C("CFE_HIS", 10), N("VAL_BS", 15, 2), N("TASA", 6, 3),
        N("VAL_SUS", 12, 2), N("VIDUTILM", 3), N("VIDRESTM", 3), N("NO_DISTR", 2), C("NOM_DISTR", 30),
        N("NO_NUCLEO", 4), C("NOM_NUCLEO", 50), N("NO_UGRAL", 4), C("NOM_UGRAL", 50), N("NO_UBICA", 4),
        C("NOM_UBICA", 70), N("NO_RUBRO", 10), C("NOM_RUBRO", 100), N("NO_RESPO", 10), C("NOM_RESPO", 30),
        D("FE_HIS"), N("NO_ITEMS", 10)});
    return person ? resp : office;
}

// Months consumed are total life less remaining life: VIDUTILM 60 and VIDRESTM 24 give 36. Both
// source fields must already be in the record, so this runs after staging.
void setConsumed(Record& r) {
    r.set(QStringLiteral("VIDUTILIZM"),
          r.get(QStringLiteral("VIDUTILM")).toInt() - r.get(QStringLiteral("VIDRESTM")).toInt());
}

// A variable that was never set reads as an empty text, so a title built from it is merely
// shorter. The lookup does not add the name to the map.
QString var(const RegPrepared& p, const char* name) {
    auto it = p.vars.find(QString::fromLatin1(name));
    return it == p.vars.end() ? QString() : it->second.toString();
}

}  // namespace

// Takes the rows as prepareRange left them and keeps their order. The derived columns are written
// to the staged copies, so the work rows can still serve the printed report.
Rows rangeStaging(Journal j, const Rows& work) {
    const bool additions = j == Journal::Additions;
    Rows out = stage(additions ? additionsStaging() : disposalsStaging(), work);
    for (Record& r : out) {
        // The date is read from the staged row itself, which is why the D fields belong to the
        // staging definition although the sheet shows the text.
        r.set(QStringLiteral("CFE_HIS"), dmy(r.date(QStringLiteral("FE_HIS"))));
        if (!additions) r.set(QStringLiteral("CFE_BAJA"), dmy(r.date(QStringLiteral("FE_BAJA"))));
        setConsumed(r);
    }
    return out;
}

// Describes the sheet for the rows of rangeStaging with the same journal. The titles come partly
// from the variables set by prepareRange and partly from the selection, so `p` and `s` must belong
// to the same run.
SheetSpec rangeSheet(Journal j, const RegPrepared& p, const RangeSelection& s) {
    using Col = SheetColumn;
    const bool additions = j == Journal::Additions;
    SheetSpec setup;
    setup.sheetName = additions ? QStringLiteral("ALTAS") : QStringLiteral("BAJAS");
    setup.mergeFirst = 1;
    setup.mergeLast = additions ? 5 : 6;
    setup.titles = {{additions ? QStringLiteral("ALTA DE ACTIVOS FIJOS POR RUBROS CONTABLES")
                              : QStringLiteral("BAJA DE  ACTIVOS FIJOS POR RUBROS CONTABLES"),
                    11},
                   {var(p, "NOM_RUBROER").trimmed(), 11},
                   {var(p, "de_a_fecha").trimmed(), 11},
                   {s.unit.name.trimmed(), 12},
                   {QStringLiteral("(Expresado en Bolivianos)"), 12}};
    const QString money = QStringLiteral("#,##0.00");
    if (additions) {
        // Each entry names a staged field, its heading, kind, column width and number format; text
        // columns end with a length equal to the field's staged width. Renaming a field in
        // additionsStaging calls for the same change here.
        setup.columns = {
            {"CNO_CODIGO", "CODIGO", Col::Text, 16.14, "@", 20},
            {"DESCRIP", "DESCRIPCION", Col::Text, 97.86, "@", 250},
            {"CFE_HIS", "FECHA COMPRA Ó REVALUO", Col::Date, 8.57, kDateFormat},
            {"VAL_BS", "VALOR (Bs)", Col::Amount, 13.71, money},
            {"TASA_HIS", "TIPO DE CAMBIO", Col::Index, 8.57, kRateFormat},
            {"VAL_SUS", "VALOR ($US)", Col::Amount, 13.71, money},
            {"COEFICIENT", "PORCENTAJE DE DEPRECIACIÓN", Col::Amount, 12.43, "##0.00"},
            {"VIDUTILM", "TOTAL VIDA UTIL (MES)", Col::Amount, 8.57, "###"},
            {"VIDUTILIZM", "MESES DE VIDA CONSUMIDA", Col::Amount, 10.14, "###"},
            {"VIDRESTM", "VIDA UTIL RESTANTE(MES)", Col::Amount, 8.57, "###"},
        };
        // Amounts are summed per category; rates, percentages and months are left out, as their
        // sum would mean nothing.
        setup.groupSums = {QStringLiteral("VAL_BS"), QStringLiteral("VAL_SUS")};
    } else {
        setup.columns = {
            {"CNO_CODIGO", "CODIGO", Col::Text, 16.14, "@", 20},
            {"DESCRIP", "DESCRIPCION", Col::Text, 79.14, "@", 250},
            {"CFE_BAJA", "FECHA DE BAJA", Col::Date, 8.57, kDateFormat},
            {"MOTIVO", "MOTIVO DE BAJA", Col::Text, 19, "@", 70},
            {"CFE_HIS", "FECHA COMPRA Ó REVALUO", Col::Date, 8.57, kDateFormat},
            {"VALORINIA", "VALOR INICIAL", Col::Amount, 13.71, money},
            {"TDEPACUM", "DEPRECIACION ACUMULADA", Col::Amount, 13.71, money},
            {"RESIDUAL", "VALOR RESIDUAL", Col::Amount, 13.71, money},
            {"COEFICIENT", "PORCENTAJE DE DEPRECIACIÓN", Col::Amount, 12.43, "##0.00"},
            {"VIDUTILM", "TOTAL VIDA UTIL (MES)", Col::Amount, 8.57, "###"},
            {"VIDUTILIZM", "MESES DE VIDA CONSUMIDA", Col::Amount, 10.14, "###"},
            {"VIDRESTM", "VIDA UTIL RESTANTE(MES)", Col::Amount, 8.57, "###"},
        };
        setup.groupSums = {QStringLiteral("VALORINIA"), QStringLiteral("TDEPACUM"), QStringLiteral("RESIDUAL")};
    }
    // Grouping on the number rather than the name keeps two categories with the same name apart.
    // prepareRange sorts on NO_RUBRO first, so each category forms a single run of rows.
    setup.groupKey = QStringLiteral("NO_RUBRO");
    setup.groupName = QStringLiteral("NOM_RUBRO");
    setup.groupWord = QStringLiteral("RUBRO ");
    // Matches the width of NOM_RUBRO in the two range staging definitions.
    setup.groupCut = 50;
    setup.groupClose = SheetSpec::GroupClose::Total;
    return setup;
}

// --- building report ---------------------------------------------------------

std::optional<shell::Notice> checkBuilding(const BuildingSelection& s) {
    // The month is tested before the other choices because it selects the data that
    // prepareBuilding reads. The rest follow from the unit inwards to the building, then the
    // category.
    if (s.month < 1 || s.month > 12) return noMonthNotice();
    if (!s.unit.chosen) return plain("Seleccione unidad ", kSelectionTitle, focus::kUnit);
    if (!s.city.chosen) return plain("Seleccione Nucleo ", kSelectionTitle, focus::kCity);
    if (!s.building.chosen) return plain("Seleccione Ubicación General ", kSelectionTitle, focus::kBuilding);
    if (!s.category.chosen) return plain("Seleccione rubro contable ", kSelectionTitle, focus::kCategory);
    return std::nullopt;
}

// Works on a month's rows from fillMonth rather than on AF_ITEMS. The refusal can come at two
// points, and at the second the rows are already filled, so the caller has to test `refusal` and
// not whether the rows are empty.
RegPrepared prepareBuilding(const QString& folder, const BuildingSelection& s, const shell::MemoryValues& diario) {
    RegPrepared p;
    const bool all = s.category.code == kAll;
    Filter f;
    f.month = s.month;
    f.unit = s.unit.code;
    // The filter's category stays unset for kAll, so that the marker is not searched for as a real
    // category code.
    if (!all) f.category = s.category.code;
    // Only the building's rows are taken from the month's.
    f.city = s.city.code;
    f.building = s.building.code;
    Rows rows = fillMonth(folder, f);
    // City and building are tested together, since a building number is looked up within its city.
    // Matching records are moved out, which leaves `rows` unfit for use after this loop.
    for (Record& r : rows)
        if (code(r, "NO_NUCLEO") == s.city.code && code(r, "NO_UGRAL") == s.building.code)
            p.rows.push_back(std::move(r));
    if (p.rows.empty()) {
        p.refusal = plain("No existen bienes en la unidad  ó mes seleccionado ", "Reporte por Ubicación General",
                          focus::kUnit);
        return p;
    }
    // The header supplies the month's first and last dates for the variables below. Without one
    // the report is refused even though rows were found.
    auto h = monthHeader(folder, s.month);
    if (!h) {
        p.refusal = noMonthNotice();
        return p;
    }
    categoryAndTypeNames(folder, p.rows);
    // One lookup serves for every row, because the loop above kept a single city and building. A
    // building gone from the catalog gives a blank name, not the one stored in the rows.
    const QString buildingName = lookupName(folder, "AF_UGRAL", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL"},
                                            p.rows.front(), "NOM_UGRAL");
    for (Record& r : p.rows) r.set(QStringLiteral("NOM_UGRAL"), buildingName);
    merge(p.vars, diario);
    p.vars["NOM_DISTRER"] = QStringLiteral("UNIDAD :") + s.unit.name.trimmed();
    p.vars["NOM_NUCLEOER"] = QStringLiteral("CIUDAD :") + s.city.name.trimmed();
    p.vars["NOM_UGRALER"] = QStringLiteral("EDIFICIO :") + s.building.name.trimmed();
    p.vars["NOM_RUBROER"] = all ? QStringLiteral("TODOS LOS RUBROS CONTABLES ")
                                : QStringLiteral("RUBRO :") + s.category.name.trimmed();
    p.vars["NO_RUBROER"] = Value(Decimal(s.category.code));
    p.vars["NO_DISTRE"] = Value(Decimal(s.unit.code));
    p.vars["NOM_DISTRE"] = s.unit.name;
    p.vars["NO_NUCLEOE"] = Value(Decimal(s.city.code));
    p.vars["NOM_NUCLEOE"] = s.city.name;
    p.vars["no_mese"] = Value(Decimal(s.month));
    p.vars["FECHAA"] = h->feIni;
    p.vars["FECHAB"] = h->feFin;
    // FECHAB and FECHAX both carry the last day of the month.
    p.vars["FECHAX"] = h->feFin;
    // The order is held within 1 to 3 before it reaches sortDetail; 0 counts as 1 and 9 as 3.
    sortDetail(p.rows, QStringLiteral("NO_RUBRO"), std::clamp(s.order, 1, 3));
    // The layout depends on whether the report covers the whole range of categories or a single
    // one.
    p.layout = all ? QStringLiteral("AF_RUGRALN") : QStringLiteral("AF_RUGRAL1");
    return p;
}

// --- office report -------------------------------------------------------------

std::optional<shell::Notice> checkOffice(const OfficeSelection& s) {
    // Tested from the outermost place inwards, so the focus lands on the first level still to be
    // picked. No month is asked for, as the rows come from AF_ITEMS.
    if (!s.unit.chosen) return plain("Seleccione unidad ", kSelectionTitle, focus::kOfficeUnit);
    if (!s.city.chosen) return plain("Seleccione Ciudad ", kSelectionTitle, focus::kCity);
    if (!s.building.chosen) return plain("Seleccione Edificio ", kSelectionTitle, focus::kBuilding);
    if (!s.office.chosen) return plain("Seleccione Oficina ", kSelectionTitle, focus::kOffice);
    return std::nullopt;
}

// Selects the office's assets without sorting them or setting variables, so prepareOffice and a
// caller that needs just the rows can share it. The four codes must match together: the same
// office number may occur in another building, city or unit.
RegPrepared officeRows(const QString& folder, const OfficeSelection& s) {
    RegPrepared p;
    p.rows = select(folder, "AF_ITEMS", [&](const Record& r) {
        return code(r, "NO_DISTR") == s.unit.code && code(r, "NO_NUCLEO") == s.city.code &&
               code(r, "NO_UGRAL") == s.building.code && code(r, "NO_UBICA") == s.office.code;
    });
    if (p.rows.empty()) {
        p.refusal = plain("No existe Activos en los parametros seleccionados ", "Reporte por Oficina",
                          focus::kOfficeUnit);
        return p;
    }
    categoryAndTypeNames(folder, p.rows);
    return p;
}

// Rows of the same category and type keep the order they had in the table, because sortOn is
// stable.
void orderByCategoryType(Rows& rows) { sortOn(rows, {QStringLiteral("NO_RUBRO"), QStringLiteral("NO_SRUBRO")}); }

RegPrepared prepareOffice(const QString& folder, const OfficeSelection& s, const QDate& today,
                          const shell::MemoryValues& diario) {
    RegPrepared p = officeRows(folder, s);
    // The refusal must be passed on before anything below runs, since front() needs at least one
    // row.
    if (p.refusal) return p;
    merge(p.vars, diario);
    orderByCategoryType(p.rows);
    // The person is that of the first row after sorting, so this line depends on the sort above.
    // If the table lists category 5 under person 10 and then category 2 under person 7, the name
    // shown is that of person 7.
    p.vars["NOM_RESPE"] = lookupName(folder, "AF_RESPO", {"NO_RESPO"}, p.rows.front(), "NOM_RESPO");
    p.vars["FE_REPE"] = today;
    p.vars["No_Distr_u"] = Value(Decimal(s.unit.code));
    p.vars["No_Nucleo_u"] = Value(Decimal(s.city.code));
    p.vars["No_Ugral_u"] = Value(Decimal(s.building.code));
    p.vars["No_Ubica_u"] = Value(Decimal(s.office.code));
    p.vars["Nom_Distr_u"] = s.unit.name.trimmed();
    p.vars["Nom_Nucleo_u"] = s.city.name.trimmed();
    p.vars["Nom_Ugral_u"] = s.building.name.trimmed();
    p.vars["Nom_Ubica_u"] = s.office.name.trimmed();
    p.layout = QStringLiteral("af_OFIC_RESP");
    return p;
}

// Returns labels in the order of the rows and also writes today's project name into each row's
// NOM_FINAN, so the caller's rows change. The AF_FINAN names are read once into a map instead of
// being searched again for every asset; the later row of a project number wins.
std::vector<Label> officeLabels(const QString& folder, Rows& rows) {
    std::map<long long, QString> projects;
    auto t = data::Table::open(folder, QStringLiteral("AF_FINAN"));
    t->forEach([&](int, const Record& r) {
        projects[code(r, "NO_FINAN")] = r.str(QStringLiteral("NOM_FINAN"));
        return true;
    });
    std::vector<Label> out;
    for (Record& r : rows) {
        auto it = projects.find(code(r, "NO_FINAN"));
        // A project missing from the catalog blanks the name the row came with.
        r.set(QStringLiteral("NOM_FINAN"), it == projects.end() ? QString() : it->second);
        Label l{r.str(QStringLiteral("CNO_CODIGO")).trimmed(), r.str(QStringLiteral("NOM_RUBRO")).trimmed(),
                r.str(QStringLiteral("NOM_SRUBRO")).trimmed(), r.str(QStringLiteral("NOM_FINAN")).trimmed()};
        // An asset without a code gets no label, so there may be fewer labels than rows. Its
        // project name has been set all the same.
        if (!l.code.isEmpty()) out.push_back(l);
    }
    return out;
}

// Sorts and counts the caller's own rows before copying them. The count must come first, because
// the staged NO_ITEMS is copied from the work rows.
Rows officeStaging(Rows& work) {
    sortOn(work, {QStringLiteral("NO_RUBRO"), QStringLiteral("NO_SRUBRO"), QStringLiteral("CNO_CODIGO")});
    setItems(work);
    Rows out = stage(registerStaging(false), work);
    // The place names are blanked in the staged copy only; officeSheet shows them in its titles
    // instead. The work rows keep theirs.
    for (Record& r : out) {
        for (const char* name : {"NOM_DISTR", "NOM_NUCLEO", "NOM_UGRAL", "NOM_UBICA"})
            r.set(QString::fromLatin1(name), QString());
        r.set(QStringLiteral("CFE_HIS"), dmy(r.date(QStringLiteral("FE_HIS"))));
    }
    return out;
}

namespace {

// The columns shared by the office and person sheets, which differ in the width of the description
// alone. Their names must exist in both definitions of registerStaging.
std::vector<SheetColumn> registerColumns(double descripWidth) {
    using Col = SheetColumn;
    const QString money = QStringLiteral("###,###,###,##0.00");
    // The remaining life uses ##0 so that an asset with 0 months left shows a 0; with ###, as in
    // the total life, a zero would show as nothing.
    return {
        {"CNO_CODIGO", "CODIGO", Col::Text, 16.14, "@", 20},
        {"DESCRIP", "DESCRIPCION", Col::Text, descripWidth, "@", 254},
        {"CFE_HIS", "FECHA COMPRA Ó REVALUO", Col::Date, 8.57, kDateFormat},
        {"VAL_BS", "VALOR COMPRA Ó REVALUO (Bs)", Col::Amount, 10.86, money},
        {"TASA", "TIPO DE CAMBIO", Col::Index, 7.29, kRateFormat},
        {"VAL_SUS", "VALOR COMPRA Ó REVALUO ($US)", Col::Amount, 9.29, money},
        {"VIDUTILM", "TOTAL VIDA UTIL (MES)", Col::Amount, 8.57, "###"},
        {"VIDRESTM", "VIDA UTIL RESTANTE (MES)", Col::Amount, 8.57, "##0"},
    };
}

// Sets what the office and person sheets have in common: groups by category that close with a
// number of items, not with sums of amounts. The name is cut at 100, the width of NOM_RUBRO in
// registerStaging. Both sheets must list their rows by category first.
void countGroups(SheetSpec& setup) {
    setup.groupKey = QStringLiteral("NO_RUBRO");
    setup.groupName = QStringLiteral("NOM_RUBRO");
    setup.groupWord = QStringLiteral("RUBRO ");
    setup.groupCut = 100;
    setup.groupClose = SheetSpec::GroupClose::Items;
    setup.plainTitles = true;
    setup.mergeFirst = 1;
    setup.mergeLast = 1;
}

}  // namespace

// The titles run from the office outwards to the unit and end with the date passed in. They take
// the names of the selection, so no prepared rows are needed here.
SheetSpec officeSheet(const OfficeSelection& s, const QDate& today) {
    SheetSpec setup;
    setup.sheetName = QStringLiteral("Reporte_por_Oficina");
    setup.titles = {{QStringLiteral("OFICINA : ") + s.office.name.trimmed()},
                   {QStringLiteral("EDIFICIO : ") + s.building.name.trimmed()},
                   {QStringLiteral("CIUDAD : ") + s.city.name.trimmed()},
                   {QStringLiteral("UNIDAD : ") + s.unit.name.trimmed()},
                   {QStringLiteral("AL  ") + dmy(today)}};
    setup.columns = registerColumns(52.29);
    countGroups(setup);
    return setup;
}

// --- responsible-person report -------------------------------------------------

namespace {

// A type is required only once a single category is picked; with kAll it is not looked at. A type
// number whose name is blank counts as missing too.
bool typeMissing(const RespSelection& s) {
    return s.category.code != kAll && (s.type == 0 || s.typeName.trimmed().isEmpty());
}

}  // namespace

// The tests needed before a person can be searched for, hence the same as in checkResp but without
// the person.
std::optional<shell::Notice> checkRespSearch(const RespSelection& s) {
    if (!s.unit.chosen) return plain("Seleccione unidad ", kEntryTitle, focus::kRespUnit);
    if (!s.category.chosen) return plain("Seleccione rubro contable ", kSelectionTitle, focus::kCategory);
    if (typeMissing(s)) return plain("Seleccione sub-rubro contable ", kEntryTitle, focus::kTypeButton);
    return std::nullopt;
}

// The person is tested last, and needs both a number and a name that is not blank, because
// respRows filters on the one and puts the other in the variables.
std::optional<shell::Notice> checkResp(const RespSelection& s) {
    if (!s.unit.chosen) return plain("Seleccione unidad ", kSelectionTitle, focus::kRespUnit);
    if (!s.category.chosen) return plain("Seleccione rubro contable ", kSelectionTitle, focus::kCategory);
    if (typeMissing(s)) return plain("Seleccione sub-rubro contable ", kEntryTitle, focus::kTypeButton);
    if (s.person == 0 || s.personName.trimmed().isEmpty())
        return plain("Seleccione Responsable ", kEntryTitle, focus::kRespButton);
    return std::nullopt;
}

// Shared by the printed report and the sheet: it selects the person's assets in one unit and sets
// the variables that both need. Sorting is left to the callers, so the first row here is the first
// match in the table.
RegPrepared respRows(const QString& folder, const RespSelection& s) {
    RegPrepared p;
    const bool all = s.category.code == kAll;
    p.rows = select(folder, "AF_ITEMS", [&](const Record& r) {
        if (code(r, "NO_DISTR") != s.unit.code || code(r, "NO_RESPO") != s.person) return false;
        // With kAll the type is ignored along with the category; otherwise both must match.
        return all || (code(r, "NO_RUBRO") == s.category.code && code(r, "NO_SRUBRO") == s.type);
    });
    if (p.rows.empty()) {
        p.refusal = plain("El responsable seleccionado no cuenta con activos a su cargo", "Reporte por responsable",
                          focus::kRespUnit);
        return p;
    }
    categoryAndTypeNames(folder, p.rows);
    // City, building and office are those of this first row, even when the person has assets in
    // several places. The reference points into p.rows, so no row may be added, removed or sorted
    // while it is in use.
    const Record& first = p.rows.front();
    p.vars["Nom_UnidadE"] = lookupName(folder, "AF_DISTR", {"NO_DISTR"}, first, "NOM_DISTR");
    p.vars["Nom_CiudadE"] = lookupName(folder, "AF_NUCLEO", {"NO_DISTR", "NO_NUCLEO"}, first, "NOM_NUCLEO");
    p.vars["Nom_EdificioE"] =
        lookupName(folder, "AF_UGRAL", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL"}, first, "NOM_UGRAL");
    // An office needs all four keys, as its number is looked up within its unit, city and
    // building.
    p.vars["Nom_OficinaE"] =
        lookupName(folder, "AF_UBICA", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA"}, first, "NOM_UBICA");
    p.vars["NO_DISTRE"] = first.get(QStringLiteral("NO_DISTR"));
    p.vars["No_NucleoE"] = first.get(QStringLiteral("NO_NUCLEO"));
    p.vars["No_UgralE"] = first.get(QStringLiteral("NO_UGRAL"));
    p.vars["NO_UBICAE"] = first.get(QStringLiteral("NO_UBICA"));
    p.vars["NOM_DISTER"] = s.unit.name.trimmed();
    p.vars["NOM_DISTEY"] = s.unit.name.trimmed();
    p.vars["NO_DISTEY"] = Value(Decimal(s.unit.code));
    p.vars["NOM_RESPER"] = s.personName.trimmed();
    p.vars["NOM_RESPEY"] = s.personName.trimmed();
    p.vars["NO_RESPEY"] = Value(Decimal(s.person));
    p.vars["NO_RUBROE_"] = Value(Decimal(s.category.code));
    return p;
}

namespace {

// Replaces the category name by category and type together: MUEBLES and SILLAS become "MUEBLES,
// TIPO DE BIEN - SILLAS", cut to 100 characters. One text suits every row because respRows has
// kept a single category and type. It must follow the name fill in respRows, which would overwrite
// it.
void extendCategory(Rows& rows, const RespSelection& s) {
    if (s.category.code == kAll) return;
    const QString text =
        (s.category.name.trimmed() + QStringLiteral(",  TIPO DE BIEN - ") + s.typeName.trimmed()).left(100);
    for (Record& r : rows) r.set(QStringLiteral("NOM_RUBRO"), text);
}

}  // namespace

RegPrepared prepareResp(const QString& folder, const RespSelection& s, const QDate& today,
                        const shell::MemoryValues& diario) {
    RegPrepared p = respRows(folder, s);
    if (p.refusal) return p;
    // respRows has already set variables, and merging diario straight over them would let it win
    // on a shared name. They are put aside, diario goes in first, and the report's own values are
    // laid on top.
    shell::MemoryValues own = p.vars;
    p.vars.clear();
    merge(p.vars, diario);
    merge(p.vars, own);
    extendCategory(p.rows, s);
    orderByCategoryType(p.rows);
    p.vars["FE_REPE"] = today;
    p.layout = QStringLiteral("af_resp2");
    return p;
}

// The sheet's counterpart of prepareResp: it takes no diario values and sets no layout, but adds
// the asset code to the sort and the item counts that respStaging copies.
RegPrepared prepareRespSheet(const QString& folder, const RespSelection& s) {
    RegPrepared p = respRows(folder, s);
    if (p.refusal) return p;
    sortOn(p.rows, {QStringLiteral("NO_RUBRO"), QStringLiteral("NO_SRUBRO"), QStringLiteral("CNO_CODIGO")});
    setItems(p.rows);
    extendCategory(p.rows, s);
    return p;
}

// Unlike officeStaging, this neither sorts nor counts, so the rows must come from
// prepareRespSheet. The person and place names are blanked in the copies because respSheet puts
// them in the titles.
Rows respStaging(const Rows& work) {
    Rows out = stage(registerStaging(true), work);
    for (Record& r : out) {
        for (const char* name : {"NOM_DISTR", "NOM_NUCLEO", "NOM_UGRAL", "NOM_UBICA", "NOM_RESPO"})
            r.set(QString::fromLatin1(name), QString());
        r.set(QStringLiteral("CFE_HIS"), dmy(r.date(QStringLiteral("FE_HIS"))));
    }
    return out;
}

// The place names are read from the variables that respRows set, so `p` must be a result without
// refusal; otherwise those titles end after their label.
SheetSpec respSheet(const RegPrepared& p, const RespSelection& s, const QDate& today) {
    SheetSpec setup;
    setup.sheetName = QStringLiteral("Reporte_por_Responsable");
    setup.titles = {{QStringLiteral("RESPONSABLE :") + s.personName.trimmed()},
                   {QStringLiteral("OFICINA  : ") + var(p, "Nom_OficinaE")},
                   {QStringLiteral("EDIFICIO : ") + var(p, "Nom_EdificioE")},
                   {QStringLiteral("CIUDAD   : ") + var(p, "Nom_CiudadE")},
                   {QStringLiteral("UNIDAD   : ") + var(p, "Nom_UnidadE")},
                   {QStringLiteral("AL  ") + dmy(today)}};
    setup.columns = registerColumns(70.71);
    // Index 5 is VAL_SUS in the list of registerColumns; a column inserted before it there has to
    // be followed here.
    setup.columns[5].numberFormat = QStringLiteral("###,###,###,##0.00");
    countGroups(setup);
    return setup;
}

// --- asset-type report ---------------------------------------------------------

namespace {

// A "<<TODO>>" city, building or office stands for every place at that
// level: the selection falls back to the enclosing scope.
TypeSelection normalised(TypeSelection s) {
    // The levels are handled from the outside in, and clearing one also clears those inside it. A
    // city of kAllPlaces with building 12 becomes 0 for city, building and office, after which the
    // two tests below no longer apply. With city 3 and a building of kAllPlaces, the city stays.
    if (s.city == kAllPlaces) {
        s.city = s.building = s.office = 0;
        s.cityName = QStringLiteral("<<TODO>>");
    }
    if (s.building == kAllPlaces) {
        s.building = s.office = 0;
        s.buildingName = QStringLiteral("<<TODO>>");
    }
    if (s.office == kAllPlaces) {
        s.office = 0;
        s.officeName = QStringLiteral("<<TODO>>");
    }
    return s;
}

// What depends on the scope alone: the title of the refusal when no asset is found, and the report
// layout.
struct Scope {
    const char* title;
    const char* layout;
};
// Indexed by the result of typeScope, so the order of the entries must follow its numbers. Entry 0
// has no layout, as it stands for a selection that cannot be reported; 1 and 2 share theirs.
const Scope kScopes[9] = {
    {"Reporte por tipo de bien", ""},
    {"Reporte por Unidad-Departamenmto", "AF_TIPO_BIEN_N1"},
    {"Reporte por Unidad-Departamenmto", "AF_TIPO_BIEN_N1"},
    {"Reporte por Ciudad", "AF_TIPO_BIEN_N3"},
    {"Reporte por Edificio", "AF_TIPO_BIEN_N4"},
    {"Reporte por Oficina", "AF_TIPO_BIEN_N5"},
    {"Reporte por Division", "AF_TIPO_BIEN_N6"},
    {"Reporte por Proyecto", "AF_TIPO_BIEN_N7"},
    {"Reporte por Responsable", "AF_TIPO_BIEN_N8"},
};

}  // namespace

// Turns the picks into one number from 1 to 8, or 0 when no unit is chosen or the picks clash.
// City 3 alone gives 3; city 3 with project 7 gives 0, and so does a building without a city.
int typeScope(const TypeSelection& sel) {
    if (!sel.unitChosen) return 0;
    // All units end the decision here, so any other pick is disregarded.
    if (sel.unit == kAll) return 1;
    // Places set to kAllPlaces must become 0 first, or they would count as picks. A city of
    // kAllPlaces with division 4 then gives scope 6 instead of a clash.
    const TypeSelection s = normalised(sel);
    auto inside = [](long long x) { return x > 0 && x < kAllPlaces; };
    const long long N = s.city, U = s.building, O = s.office, Dv = s.division, P = s.project, R = s.person;
    // Each test names the picks it needs and demands that the others be 0, so at most one of them
    // can hold and their order does not matter.
    if (!N && !U && !O && !Dv && !P && !R) return 2;
    if (inside(N) && !U && !O && !Dv && !P && !R) return 3;
    if (inside(N) && inside(U) && !O && !Dv && !P && !R) return 4;
    if (inside(N) && inside(U) && inside(O) && !Dv && !P && !R) return 5;
    if (Dv > 0 && !N && !U && !O && !P && !R) return 6;
    if (P > 0 && !N && !U && !O && !Dv && !R) return 7;
    if (R > 0 && !N && !U && !O && !Dv && !P) return 8;
    return 0;
}

std::optional<shell::Notice> checkType(const TypeSelection& s) {
    if (!s.unitChosen) return plain("Seleccione unidad (Departamento) ", kSelectionTitle, focus::kTypeUnit);
    if (s.category == 0 || s.categoryName.trimmed().isEmpty())
        return plain("Seleccione rubro contable ", kEntryTitle, focus::kCategoryButton);
    if (s.type == 0 || s.typeName.trimmed().isEmpty())
        return plain("Seleccione sub-rubro contable ", kEntryTitle, focus::kTypeButton);
    // With the unit already tested above, a scope of 0 can only mean that the picks do not go
    // together.
    if (typeScope(s) == 0)
        // Which choices clash, and how to undo them (a new unit clears
        // every pick).
        return plain("ERROR!!! En los parametros seleccionados \n\n"
                     "El reporte se hace por una sola de estas opciones: ciudad (con su edificio y "
                     "oficina), división, proyecto o responsable. Para cambiar la selección, elija "
                     "de nuevo la unidad.",
                     "Reporte por tipo de bien", focus::kTypeUnit);
    return std::nullopt;
}

// Expects a selection that checkType accepted. With scope 0 the filter would take the whole unit
// and the layout would be empty.
RegPrepared prepareType(const QString& folder, const TypeSelection& sel, const QDate& today,
                        const shell::MemoryValues& diario) {
    RegPrepared p;
    // typeScope is given the raw selection and normalises it itself; the filter and the variables
    // below use the normalised copy, so both see the same places.
    const int scope = typeScope(sel);
    const TypeSelection s = normalised(sel);
    p.rows = select(folder, "AF_ITEMS", [&](const Record& r) {
        if (code(r, "NO_RUBRO") != s.category || code(r, "NO_SRUBRO") != s.type) return false;
        // Scope 1 has to leave before the unit is compared, because the unit then holds the kAll
        // marker, which is no unit's code.
        if (scope == 1) return true;
        if (code(r, "NO_DISTR") != s.unit) return false;
        switch (scope) {
        case 3: return code(r, "NO_NUCLEO") == s.city;
        case 4: return code(r, "NO_NUCLEO") == s.city && code(r, "NO_UGRAL") == s.building;
        case 5:
            return code(r, "NO_NUCLEO") == s.city && code(r, "NO_UGRAL") == s.building &&
                   code(r, "NO_UBICA") == s.office;
        case 6: return code(r, "NO_DIVI") == s.division;
        case 7: return code(r, "NO_FINAN") == s.project;
        case 8: return code(r, "NO_RESPO") == s.person;
        // Reached by scope 2, where the unit already tested is the whole condition.
        default: return true;
        }
    });
    if (p.rows.empty()) {
        p.refusal = plain("No existe Activos en los parametros seleccionados ", kScopes[scope].title,
                          focus::kTypeUnit);
        return p;
    }
    categoryAndTypeNames(folder, p.rows);
    merge(p.vars, diario);
    orderByCategoryType(p.rows);
    setItems(p.rows);
    p.vars["FE_REPE"] = today;
    p.vars["Tipo_reporteN"] = Value(Decimal(scope));
    // The codes come from the normalised selection, so a level set to every place is passed as 0.
    // The category goes out under two names, No_Rubro_U and No_rubrox_, with the same value.
    const std::pair<const char*, long long> context[] = {
        {"No_Distr_U", s.unit},     {"No_Nucleo_U", s.city},    {"No_Ugral_U", s.building},
        {"No_Ubica_U", s.office},   {"No_Divi_U", s.division},  {"No_Finan_U", s.project},
        {"No_Respo_U", s.person},   {"No_Rubro_U", s.category}, {"No_SRubro_U", s.type},
        {"No_rubrox_", s.category},
    };
    for (const auto& [name, value] : context) p.vars[QString::fromLatin1(name)] = Value(Decimal(value));
    const std::pair<const char*, QString> names[] = {
        {"Nom_Distr_U", s.unitName},     {"Nom_Nucleo_U", s.cityName},   {"Nom_Ugral_U", s.buildingName},
        {"Nom_Ubica_U", s.officeName},   {"Nom_Divi_U", s.divisionName}, {"Nom_Finan_U", s.projectName},
        {"Nom_Respo_U", s.personName},   {"Nom_Rubro_U", s.categoryName}, {"Nom_SRubro_U", s.typeName},
    };
    for (const auto& [name, value] : names) p.vars[QString::fromLatin1(name)] = value.trimmed();
    p.layout = QString::fromLatin1(kScopes[scope].layout);
    return p;
}

}  // namespace reports::reg
