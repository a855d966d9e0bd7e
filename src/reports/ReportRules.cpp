/*
 * Turns a user's report choices into finished rows for the fixed-asset reports. A selection is
 * first checked, then made into a filter for AF_ITEMM, the month's asset rows. prepareEach scans
 * that table once, keeping small sort keys for detail reports or running totals for summaries, and
 * hands the finished rows one by one to its caller. prepareInto writes them to a work table with
 * the AF_REPOR structure, and preparePrint and prepareSheet read them back into memory. A run that
 * cannot go on returns a refusal notice instead of rows, while a cancel leaves as an exception.
 */
#include "ReportRules.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

namespace reports {

using data::Decimal;
using data::Record;
using data::Value;

namespace {

long long code(const Record& r, const char* field) { return r.num(QString::fromLatin1(field)).toLongLong(); }

shell::Notice notice(const char* text, const char* title, const char* focusOn) {
    return {QString::fromUtf8(text), QString::fromUtf8(title), shell::Icon::None, QString::fromLatin1(focusOn)};
}

// Splits the reports in two: a summary yields one row per group and accepts "all units", the
// others yield one row per asset and need a single unit. checkSelection and prepareEach both rely
// on this split.
bool isSummary(ReportId id) {
    return id == ReportId::DivisionSummary || id == ReportId::CategorySummary || id == ReportId::SpendingGroup;
}

}  // namespace

// One shared copy, made on the first call. Rows built from it share the same definition pointer,
// which lets NameTable::apply and detailRow tell by a pointer comparison whether their field
// positions still hold.
const std::shared_ptr<const data::TableDef>& reportDef() {
    static const std::shared_ptr<const data::TableDef> def =
        std::make_shared<const data::TableDef>(*data::findTableDef(QStringLiteral("AF_REPOR")));
    return def;
}

Record blankRow() { return Record(reportDef()); }

QString processingText() {
    return QStringLiteral("P R O C E S A N D O\n\n           Espere...");
}

shell::Notice noMonthNotice() { return notice(msg::kSelectMonth, msg::kMonthTitle, focus::kMonth); }

// The focus name takes the user back to the choice to change: the project for the reports that
// start from it, the unit for the rest.
shell::Notice noRowsNotice(ReportId id) {
    switch (id) {
    case ReportId::Division:
        return notice(msg::kNoRows, "Reporte por Division (o Departamento)", focus::kUnit);
    case ReportId::DivisionSummary:
        return notice(msg::kNoRows, "Reporte por Divisiones (o Departamentos)", focus::kUnit);
    case ReportId::CategorySummary:
        return notice(msg::kNoRows, "Reporte por rubros contables", focus::kProject);
    case ReportId::Project:
        return notice(msg::kNoRowsProject, "Reporte por Financiador", focus::kProject);
    case ReportId::Category:
    case ReportId::SpendingGroup:
        // These two leave the switch for the shared notice below it.
        break;
    }
    return notice(msg::kNoRows, "Reporte por rubros contables", focus::kUnit);
}

// Gives the first thing missing, in the order month, project, unit, then category or division;
// nullopt means the selection is complete. For example, a CategorySummary with all units ticked
// but no project chosen is refused for the project, and the unit is not asked for.
std::optional<shell::Notice> checkSelection(ReportId id, const Selection& s) {
    if (s.month < 1 || s.month > 12) return noMonthNotice();
    const bool projectFirst = id == ReportId::CategorySummary || id == ReportId::Project;
    // With "all" ticked in a summary no single unit or project is needed.
    const bool allProjects = id == ReportId::CategorySummary && s.allProjects;
    // The tick counts only for summaries. A detail report with allUnits set still needs a chosen
    // unit, because filterFor copies its code without looking at the flag.
    const bool allUnits = isSummary(id) && s.allUnits;
    if (projectFirst && !s.project.chosen && !allProjects)
        return notice(id == ReportId::Project ? msg::kSelectProject : msg::kSelectFinancer, msg::kSelectionTitle,
                      focus::kProject);
    if (!s.unit.chosen && !allUnits) return notice(msg::kSelectUnit, msg::kSelectionTitle, focus::kUnit);
    // `second` holds a category for the Category and Project reports and a division for the
    // Division report. Summaries do not ask for it.
    if ((id == ReportId::Category || id == ReportId::Project) && !s.second.chosen)
        return notice(msg::kSelectCategory, msg::kSelectionTitle, focus::kCategory);
    if (id == ReportId::Division && !s.second.chosen)
        return notice(msg::kSelectDivision, msg::kSelectionTitle, focus::kDivision);
    return std::nullopt;
}

// A field left unset in the filter sets no condition. The codes are copied unchecked, so the
// selection has to pass checkSelection first. Example: a Category report for unit 3 with all
// categories gives unit = 3 and no category condition.
Filter filterFor(ReportId id, const Selection& s) {
    Filter f;
    f.month = s.month;
    switch (id) {
    case ReportId::Division:
        f.unit = s.unit.code;
        if (!s.second.all) f.division = s.second.code;
        break;
    case ReportId::Category:
        f.unit = s.unit.code;
        if (!s.second.all) f.category = s.second.code;
        break;
    case ReportId::Project:
        f.unit = s.unit.code;
        f.project = s.project.code;
        if (!s.second.all) f.category = s.second.code;
        break;
    case ReportId::CategorySummary:
        if (!s.allProjects) f.project = s.project.code;
        // The category summary adds its project condition and then shares the unit condition with
        // the other two summaries.
        [[fallthrough]];
    case ReportId::DivisionSummary:
    case ReportId::SpendingGroup:
        if (!s.allUnits) f.unit = s.unit.code;
        break;
    }
    return f;
}

// Copies the month's matching AF_ITEMM rows into work rows, in table order, with neither catalog
// names nor sorting; fillNames and sortDetail do those steps. It also honours the city and
// building conditions, which filterFor leaves unset.
Rows fillMonth(const QString& folder, const Filter& f) {
    Rows out;
    auto itemm = data::Table::open(folder, QStringLiteral("AF_ITEMM"));
    const auto& def = itemm->def();
    // Field positions of the work row for each AF_ITEMM field (-1: not carried).
    std::vector<int> target;
    for (const auto& fd : def.fields) target.push_back(reportDef()->fieldIndex(fd.name));
    const int mes = def.fieldIndex(QStringLiteral("NO_MES"));
    auto match = [&](const Record& r, const char* field, const std::optional<long long>& want) {
        return !want || code(r, field) == *want;
    };
    itemm->forEach([&](int, const Record& r) {
        // Returning true goes on to the next record, so a row that does not match is skipped
        // without ending the scan.
        if (r.at(mes).toInt() != f.month) return true;
        if (!match(r, "NO_DISTR", f.unit) || !match(r, "NO_RUBRO", f.category) ||
            !match(r, "NO_DIVI", f.division) || !match(r, "NO_FINAN", f.project) ||
            !match(r, "NO_NUCLEO", f.city) || !match(r, "NO_UGRAL", f.building))
            return true;
        // Starting from a blank row keeps the work fields that AF_ITEMM does not have at their
        // blank values.
        Record w = blankRow();
        for (int i = 0; i < r.size(); ++i)
            if (target[i] >= 0) w.setAt(target[i], r.at(i));
        out.push_back(std::move(w));
        return true;
    });
    return out;
}

// Applies the same conditions as fillMonth but builds no rows. The field positions are looked up
// once, and only the conditions that are set are tested on each record.
int countMonth(const QString& folder, const Filter& f) {
    auto itemm = data::Table::open(folder, QStringLiteral("AF_ITEMM"));
    const auto& def = itemm->def();
    const int mes = def.fieldIndex(QStringLiteral("NO_MES"));
    struct Want {
        int field;
        long long value;
    };
    std::vector<Want> wants;
    auto want = [&](const char* field, const std::optional<long long>& v) {
        if (v) wants.push_back({def.fieldIndex(QString::fromLatin1(field)), *v});
    };
    want("NO_DISTR", f.unit);
    want("NO_RUBRO", f.category);
    want("NO_DIVI", f.division);
    want("NO_FINAN", f.project);
    want("NO_NUCLEO", f.city);
    want("NO_UGRAL", f.building);
    int n = 0;
    itemm->forEach([&](int, const Record& r) {
        if (r.at(mes).toInt() != f.month) return true;
        // A condition on a field the table does not have (position below 0) matches no record, so
        // the count is then 0.
        for (const Want& w : wants)
            if (w.field < 0 || r.at(w.field).toDecimal().toLongLong() != w.value) return true;
        ++n;
        return true;
    });
    return n;
}

// Gives the dates, name and index kind of a month from its AF_CTRLM record, or nullopt when the
// month has none. prepareEach turns that nullopt into the "select a month" refusal.
std::optional<MonthHeader> monthHeader(const QString& folder, int month) {
    auto ctrlm = data::Table::open(folder, QStringLiteral("AF_CTRLM"));
    std::optional<MonthHeader> h;
    ctrlm->forEach([&](int, const Record& r) {
        if (r.num(QStringLiteral("NO_MES")).toLongLong() != month) return true;
        h = MonthHeader{r.date(QStringLiteral("FE_INI")), r.date(QStringLiteral("FE_FIN")),
                        r.str(QStringLiteral("NOM_MES")).trimmed(), r.get(QStringLiteral("TC_UFV")).toInt()};
        // The first record of the month is enough; returning false ends the scan.
        return false;
    });
    return h;
}

// A month without a record gives 0, the same answer as a record whose TC_UFV is 0. Callers that
// must tell the two apart should use monthHeader.
int monthIndexKind(const QString& folder, int month) {
    const auto h = monthHeader(folder, month);
    return h ? h->kind : 0;
}

// Loads a whole catalog into a map, so that each row later costs one look-up and no reading. Asset
// types are keyed by two codes, the other catalogs by one. Spending groups carry a second field,
// CNO_PARTID, besides the name.
NameTable::NameTable(const QString& folder, Names which) {
    QString table;
    switch (which) {
    case Names::Category: table = "AF_RUBRO"; nameField_ = "NOM_RUBRO"; break;
    case Names::AssetType: table = "AF_SRUBRO"; nameField_ = "NOM_SRUBRO"; k2_ = "NO_SRUBRO"; break;
    case Names::Division: table = "AF_DIVI"; nameField_ = "NOM_DIVI"; k1_ = "NO_DIVI"; break;
    case Names::SpendingGroup: table = "AF_PARTIDA"; nameField_ = "NOM_PARTID"; extraField_ = "CNO_PARTID"; break;
    }
    auto cat = data::Table::open(folder, table);
    cat->forEach([&](int, const Record& r) {
        // Catalogs with a single key put 0 in the second part. apply builds its key the same way,
        // and the two must stay alike for a look-up to match. When a key occurs twice in the
        // catalog, the later record replaces the earlier one.
        Key key{code(r, k1_), k2_ ? code(r, k2_) : 0};
        names_[key] = {r.get(nameField_), extraField_.isEmpty() ? Value() : r.get(extraField_)};
        return true;
    });
}

// Writes the catalog's name, and its extra field if there is one, into a row by the codes the row
// already holds. The code fields must therefore be filled before this is called.
void NameTable::apply(Record& w) const {
    // The fields' positions, found once for the rows' structure.
    if (w.def() != def_) {
        def_ = w.def();
        auto at = [&](const QString& name) {
            const int i = def_ ? def_->fieldIndex(name) : -1;
            if (i < 0) w.get(name);  // the store's message for a field that is not there
            return i;
        };
        f1_ = at(QString::fromLatin1(k1_));
        f2_ = k2_ ? at(QString::fromLatin1(k2_)) : -1;
        fName_ = at(nameField_);
        fExtra_ = extraField_.isEmpty() ? -1 : at(extraField_);
    }
    auto it = names_.find(Key{w.at(f1_).toDecimal().toLongLong(), f2_ >= 0 ? w.at(f2_).toDecimal().toLongLong() : 0});
    // An unknown code leaves the name fields as they were. A caller that reuses a row must blank
    // them first, as detailRow does.
    if (it == names_.end()) return;
    w.setAt(fName_, it->second.first);
    if (fExtra_ >= 0) w.setAt(fExtra_, it->second.second);
}

// The fields apply may write, so that prepareEach can tell which ones to blank between rows.
QStringList NameTable::fields() const {
    QStringList out{nameField_};
    if (!extraField_.isEmpty()) out << extraField_;
    return out;
}

void fillNames(const QString& folder, Names which, Rows& rows) {
    const NameTable names(folder, which);
    for (Record& w : rows) names.apply(w);
}

// Sorts by unit (when byUnit is set), then by group, then by a third key: the date FE_HIS for
// order 1, codeField for order 2 and DESCRIP for any other value. Rows equal in these keys keep
// their order. prepareEach sorts by the same rules on its compact keys, so a change here belongs
// there too.
void sortDetail(Rows& rows, const QString& groupKey, int order, const QString& codeField, bool byUnit) {
    const QString third = order == 1 ? QStringLiteral("FE_HIS") : order == 2 ? codeField : QStringLiteral("DESCRIP");
    std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
        if (byUnit) {
            const auto ua = code(a, "NO_DISTR"), ub = code(b, "NO_DISTR");
            if (ua != ub) return ua < ub;
        }
        const Decimal ga = a.num(groupKey), gb = b.num(groupKey);
        if (ga != gb) return ga < gb;
        if (order == 1) {
            // Two empty dates give false both ways and so count as equal. Giving true there would
            // break the strict ordering that std::stable_sort requires.
            const QDate da = a.date(third), db = b.date(third);
            // The empty date sorts first, as its blank index key does.
            if (da.isNull() || db.isNull()) return da.isNull() && !db.isNull();
            return da < db;
        }
        return a.str(third).compare(b.str(third)) < 0;
    });
    // Each detail row counts as one item, so adding up NO_ITEMS gives the number of assets.
    for (Record& r : rows) r.set(QStringLiteral("NO_ITEMS"), 1);
}

const QStringList& printSums() {
    static const QStringList s{"VALORINI", "AVALORINI", "VALORINIA", "DEPACUM", "ADEPACUM",
                               "DEPACUMA", "DEPGEST",   "TDEPACUM",  "RESIDUAL"};
    return s;
}
// The fields of printSums without DEPACUMA. In a summary made with this list, that field keeps the
// value of the group's first row.
const QStringList& sheetSums() {
    static const QStringList s{"VALORINI", "AVALORINI", "VALORINIA", "DEPACUM",
                               "ADEPACUM", "DEPGEST",   "TDEPACUM",  "RESIDUAL"};
    return s;
}

Rows totalsBy(const Rows& rows, const QString& key, const QStringList& sums) {
    std::map<Decimal, std::size_t> index;
    Rows out;
    // The sort works on a copy, so the caller's rows keep their order. Being stable, it makes the
    // first row of a group the first one in the caller's order.
    Rows ordered = rows;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Record& a, const Record& b) { return a.num(key) < b.num(key); });
    for (const Record& r : ordered) {
        auto it = index.find(r.num(key));
        if (it == index.end()) {
            index.emplace(r.num(key), out.size());
            out.push_back(r);
            continue;
        }
        Record& t = out[it->second];
        // The sum is rounded after each addition, not once at the end. prepareEach does the same,
        // which keeps both ways of totalling in step.
        for (const QString& f : sums) t.set(f, data::round2(t.num(f) + r.num(f)));
    }
    return out;
}

void sortBySpendingGroup(Rows& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
        // The text is compared as a key of exactly five characters: "12" is padded with three
        // blanks and "123456" is cut to "12345". Texts alike in their first five characters
        // therefore tie and are ordered by NO_RUBRO.
        const QString pa = a.str(QStringLiteral("CNO_PARTID")).leftJustified(5, ' ', true);
        const QString pb = b.str(QStringLiteral("CNO_PARTID")).leftJustified(5, ' ', true);
        if (pa != pb) return pa < pb;
        return code(a, "NO_RUBRO") < code(b, "NO_RUBRO");
    });
}

// Replaces the table's contents: the old rows are removed first, so an empty `rows` leaves an
// empty table.
void store(data::Table& work, const Rows& rows) {
    work.zap();
    for (const Record& r : rows) work.append(r);
}

// Starts from the fallback values and lets the folder's own values replace them. A table error is
// not passed on, so a value that was not loaded stays as the fallback gave it; other exceptions
// still reach the caller.
shell::MemoryValues diarioFor(const QString& folder, const shell::MemoryValues& fallback) {
    shell::MemoryValues v = fallback;
    try {
        shell::loadDiarioInto(folder, v);
    } catch (const data::TableError&) {
    }
    return v;
}

namespace {

// The selection texts and header values of a report's run.
shell::MemoryValues selectionVars(ReportId id, const Selection& s, const MonthHeader& h, bool print) {
    shell::MemoryValues v;
    v["FECHAA"] = h.feIni;
    v["FECHAB"] = h.feFin;
    v["FECHAX"] = h.feFin;
    v["no_mese"] = s.month;
    v["NO_DISTRE"] = Value(Decimal(s.unit.code));
    v["NOM_DISTRE"] = s.unit.name;
    const QString unitName = s.unit.name;
    const QString allCategories = QStringLiteral("TODOS LOS RUBROS CONTABLES ");
    const QString categoryText = s.second.all ? allCategories
                                                       : QStringLiteral("RUBRO :") + s.second.name.trimmed();
    switch (id) {
    case ReportId::Division:
        v["NOM_DISTRER"] = unitName;
        v["NOM_DIVIER"] = s.second.all
                              ? QStringLiteral("TODAS LAS DIVISIONES ")
                              : QStringLiteral("DIVISION (o Departamento) :") + s.second.name.trimmed();
        // kAll stands in for the code when all divisions are wanted, as second.code is not used in
        // that case; filterFor ignores it too.
        v["NO_DIVIE"] = Value(Decimal(s.second.all ? kAll : s.second.code));
        break;
    case ReportId::DivisionSummary:
        v["NOM_DISTRER"] = s.allUnits ? QStringLiteral("TODAS LAS UNIDADES") : unitName;
        // Set for a print run only; a sheet run leaves this variable out.
        if (print) v["NOM_RUBROER"] = QStringLiteral("TODAS LAS DIVISIONES (o Departamentos) ");
        break;
    case ReportId::Category:
        v["NOM_DISTRER"] = unitName;
        v["NOM_RUBROER"] = categoryText;
        v["NO_RUBROE_"] = Value(Decimal(s.second.all ? kAll : s.second.code));
        break;
    case ReportId::CategorySummary:
        v["NOM_DISTRER"] = s.allUnits ? QStringLiteral("TODOS LOS DEPARTAMENTOS")
                                      : QStringLiteral("DEPARTAMENTO - ") + unitName;
        v["NOM_RUBROER"] = allCategories;
        v["NO_FINANE"] = Value(Decimal(s.project.code));
        v["NOM_FINANE"] = s.project.name.trimmed();
        v["NOM_FINANER"] = s.allProjects ? QStringLiteral("TODOS LOS FINANCIADORES")
                                         : QStringLiteral("FINANCIADOR - ") + s.project.name.trimmed();
        break;
    case ReportId::SpendingGroup:
        v["NOM_DISTRER"] = s.allUnits ? QStringLiteral("TODAS LAS UNIDADES") : unitName;
        v["NOM_RUBROER"] = allCategories;
        break;
    case ReportId::Project:
        v["NOM_DISTRER"] = unitName;
        v["NOM_RUBROER"] = categoryText;
        v["NO_RUBROE_"] = Value(Decimal(s.second.all ? kAll : s.second.code));
        v["NO_FINANE"] = Value(Decimal(s.project.code));
        v["NOM_FINANE"] = s.project.name;
        v["NOM_FINANER"] = QStringLiteral("FINANCIADOR :") + s.project.name.trimmed();
        break;
    }
    return v;
}

// The detail reports have two layouts each, one for all groups and one for a single group:
// af_rdiviNbs prints all divisions, af_rdivi1bs just one. A summary has a single layout, whatever
// the selection.
QString layoutFor(ReportId id, const Selection& s) {
    const bool all = s.second.all;
    switch (id) {
    case ReportId::Division: return all ? "af_rdiviNbs" : "af_rdivi1bs";
    case ReportId::DivisionSummary: return "af_resum_Div";
    case ReportId::Category: return all ? "af_rrubNbs" : "af_rrub1bs";
    case ReportId::CategorySummary: return "af_resum";
    case ReportId::SpendingGroup: return "AF_PARTIDA";
    case ReportId::Project: return all ? "AF_RPROYFINAN_NBS" : "AF_RPROYFINAN_1BS";
    }
    return {};
}

// The catalogs whose names a run writes, in their order.
std::vector<Names> namesFor(ReportId id, bool print) {
    // A sheet of a detail report goes without the asset type names, so that catalog is not even
    // loaded for it.
    switch (id) {
    case ReportId::Division:
        return print ? std::vector<Names>{Names::Division, Names::Category, Names::AssetType}
                     : std::vector<Names>{Names::Division, Names::Category};
    case ReportId::DivisionSummary:
        return print ? std::vector<Names>{Names::Category, Names::Division} : std::vector<Names>{Names::Division};
    case ReportId::Category:
    case ReportId::Project:
        return print ? std::vector<Names>{Names::Category, Names::AssetType} : std::vector<Names>{Names::Category};
    case ReportId::CategorySummary: return {Names::Category};
    case ReportId::SpendingGroup: return {Names::Category, Names::SpendingGroup};
    }
    return {};
}

// The place of one detail row in the report's order (sortDetail's keys),
// kept small: a register's worth of them is held.
struct OrderKey {
    long long unit = 0;
    int group = 0;   // the group value's number (its rank once all are known)
    int day = 0;     // Julian day of the date (INT_MIN: the empty date); order 1
    int text = 0;    // the text's place in the texts kept aside; orders 2 and 3
    int recno = 0;   // the row in AF_ITEMM; ascending, so it keeps the fill order
};

// How the fields of AF_ITEMM reach a work row: by position, found once.
struct FieldMap {
    std::vector<int> target;   // by AF_ITEMM field: the work row's field, or -1
    std::vector<int> source;   // by work row field: the AF_ITEMM field, or -1

    FieldMap(const data::TableDef& from, const data::TableDef& to)
        : target(from.fields.size(), -1), source(to.fields.size(), -1) {
        // Matches the two structures by field name in both directions: `target` serves the copying
        // of a whole row, `source` the reading of a single work field straight from an AF_ITEMM
        // record without building the row.
        for (std::size_t i = 0; i < from.fields.size(); ++i) {
            const int t = to.fieldIndex(from.fields[i].name);
            target[i] = t;
            if (t >= 0 && source[t] < 0) source[t] = int(i);
        }
    }
    // The work row's field `field` of a row: its AF_ITEMM value, or the
    // blank the work row starts with.
    const Value& value(const Record& r, const Record& blank, int field) const {
        return source[field] >= 0 ? r.at(source[field]) : blank.at(field);
    }
    // A work row from a row: its fields copied over a blank row.
    void copy(const Record& r, Record& w) const {
        for (int i = 0; i < r.size(); ++i)
            if (target[i] >= 0) w.setAt(target[i], r.at(i));
    }
};

}  // namespace

Prepared prepareEach(ReportId id, const QString& folder, const Selection& s, bool print,
                     const std::function<void(const Prepared&, const RowWalk&)>& use,
                     const shell::MemoryValues& diario, const RowProgress& progress) {
    // `use` is called once, and only when there is no refusal; on a refusal the returned Prepared
    // carries the notice. Count, header, variables and layout are already set when `use` runs,
    // before the first row is walked. When `progress` returns false, Cancelled is thrown, during
    // the scan or the walk.
    Prepared p;
    if (!print && id == ReportId::SpendingGroup) {
        p.refusal = noRowsNotice(id);  // this report has no sheet
        return p;
    }
    const auto header = monthHeader(folder, s.month);
    const Filter f = filterFor(id, s);
    std::vector<NameTable> names;
    for (Names n : namesFor(id, print)) names.emplace_back(folder, n);

    // What the run keeps: the order's keys of the detail rows (the rows
    // themselves are read again from AF_ITEMM when they are written), or
    // the running totals.
    const bool detail = !isSummary(id);
    QString groupKey, codeField = QStringLiteral("CORRE");
    bool byUnit = true;
    QStringList sums;
    switch (id) {
    case ReportId::Division: groupKey = "NO_DIVI"; break;
    case ReportId::Category:
        groupKey = "NO_RUBRO";
        if (!print) {
            // The sheet by category differs from the print: it orders by CNO_CODIGO instead of
            // CORRE, and does not put the unit ahead of the category.
            codeField = "CNO_CODIGO";
            byUnit = false;
        }
        break;
    case ReportId::Project: groupKey = "NO_RUBRO"; break;
    case ReportId::DivisionSummary: groupKey = "NO_DIVI"; sums = print ? printSums() : sheetSums(); break;
    case ReportId::CategorySummary: groupKey = "NO_RUBRO"; sums = print ? printSums() : sheetSums(); break;
    // Only VAL_BS is totalled here, by category. The order by spending group comes later, in the
    // walk.
    case ReportId::SpendingGroup: groupKey = "NO_RUBRO"; sums = QStringList{QStringLiteral("VAL_BS")}; break;
    }
    const int order = s.order;
    const QString third = order == 1 ? QStringLiteral("FE_HIS") : order == 2 ? codeField : QStringLiteral("DESCRIP");
    const QString unitName = s.unit.name.trimmed();

    std::vector<OrderKey> keys;
    std::vector<QString> texts;           // the third keys of orders 2 and 3
    std::map<Decimal, int> groupIds;      // the group values met, numbered
    std::map<Decimal, Record> totals;   // one row per group key, its sums running
    std::vector<int> sumFields;
    const auto& def = reportDef();
    for (const QString& name : sums) sumFields.push_back(def->fieldIndex(name));
    const int groupField = def->fieldIndex(groupKey);
    const int ubica = def->fieldIndex(QStringLiteral("NO_UBICA"));
    const int items = def->fieldIndex(QStringLiteral("NO_ITEMS"));
    const int distrName = def->fieldIndex(QStringLiteral("NOM_DISTR"));
    const int unitField = def->fieldIndex(QStringLiteral("NO_DISTR"));
    const int thirdField = def->fieldIndex(third);
    const Record blank = blankRow();

    // A detail row as the report holds it: the AF_ITEMM row's fields, the
    // catalog names, the item count. `w` is the previous row: the fields
    // that are not copied and that the names may leave as they are start
    // blank again.
    std::vector<int> renamed;
    for (const NameTable& n : names)
        for (const QString& name : n.fields())
            if (const int i = def->fieldIndex(name); i >= 0) renamed.push_back(i);
    auto detailRow = [&](const Record& r, const FieldMap& fields, Record& w) {
        // The first call gets an empty record without this structure and starts it from the blank
        // row. Later calls reuse the row, which saves building one per asset.
        if (w.def() != blank.def()) w = blank;
        // Name fields that AF_ITEMM also has are overwritten by the copy and need no blanking. For
        // the others, a code missing from the catalog would otherwise show the name of the
        // previous row.
        for (int i : renamed)
            if (fields.source[i] < 0) w.setAt(i, blank.at(i));
        fields.copy(r, w);
        for (const NameTable& n : names) n.apply(w);
        if (print && id == ReportId::Project) w.setAt(distrName, unitName);
        w.setAt(items, Value(Decimal(1)));
    };

    // AF_ITEMM stays open (shared) from the scan until the last detail row
    // is written; the rows are read a chunk at a time and never all held.
    // A cancel releases it on the way out.
    std::unique_ptr<data::Table> itemm = data::Table::open(folder, QStringLiteral("AF_ITEMM"));
    const FieldMap map(itemm->def(), *def);
    {
        const auto& idef = itemm->def();
        const int mes = idef.fieldIndex(QStringLiteral("NO_MES"));
        const int total = itemm->recordCount();
        // Fields by position: a look-up by name costs more than the row.
        auto at = [&](const char* field) { return idef.fieldIndex(QString::fromLatin1(field)); };
        const int fDistr = at("NO_DISTR"), fRubro = at("NO_RUBRO"), fDivi = at("NO_DIVI"), fFinan = at("NO_FINAN");
        auto match = [&](const Record& r, int field, const std::optional<long long>& want) {
            return !want || r.at(field).toDecimal().toLongLong() == *want;
        };
        int seen = 0;
        itemm->forEach([&](int recno, const Record& r) {
            // Progress is reported every 256 records (at 256, 512 and so on), since a call per
            // record would slow the scan. The exception leaves straight through forEach.
            if (progress && (++seen & 255) == 0 && !progress(seen, total)) throw Cancelled{};
            if (r.at(mes).toInt() != f.month) return true;
            if (!match(r, fDistr, f.unit) || !match(r, fRubro, f.category) || !match(r, fDivi, f.division) ||
                !match(r, fFinan, f.project))
                return true;
            ++p.count;
            // Only what the order needs is read of a detail row now.
            const Decimal groupValue = map.value(r, blank, groupField).toDecimal();
            if (detail) {
                OrderKey k;
                k.unit = byUnit ? map.value(r, blank, unitField).toDecimal().toLongLong() : 0;
                // A new group value gets the next free number and a known one keeps its own: the
                // values 40, 10, 40 become 0, 1, 0. These numbers follow the scan and not the
                // values, so the walk replaces them by ranks before sorting.
                k.group = groupIds.emplace(groupValue, int(groupIds.size())).first->second;
                const Value& key3 = map.value(r, blank, thirdField);
                if (order == 1) {
                    const QDate d = key3.toDate();
                    // INT_MIN lies below any Julian day, which puts empty dates first.
                    k.day = d.isNull() ? INT_MIN : int(d.toJulianDay());
                } else {
                    // The key holds just an index into `texts`, so it stays small and sorting
                    // moves no strings.
                    k.text = int(texts.size());
                    texts.push_back(key3.toString());
                }
                k.recno = recno;
                keys.push_back(k);
                return true;
            }
            // A summary: the first row of a group whole, then its sums.
            auto it = totals.find(groupValue);
            if (it == totals.end()) {
                // The first row of the group supplies the fields that are not summed, and its own
                // amounts start the sums. NO_UBICA is set to 0 instead of keeping that row's
                // value.
                Record w = blank;
                map.copy(r, w);
                w.setAt(ubica, Value(Decimal(0)));
                for (const NameTable& n : names) n.apply(w);
                totals.emplace(groupValue, std::move(w));
                return true;
            }
            Record& t = it->second;
            for (int fi : sumFields)
                t.setAt(fi, Value(data::round2(t.at(fi).toDecimal() + map.value(r, blank, fi).toDecimal())));
            return true;
        });
    }
    // A summary has what it needs in `totals` and can release the table now. A detail report still
    // has to read its rows again by record number.
    if (!detail) itemm.reset();
    // Tested before the month header, so a month with neither rows nor a header is reported as
    // having no rows.
    if (p.count == 0) {
        p.refusal = noRowsNotice(id);
        return p;
    }
    if (!header) {
        p.refusal = noMonthNotice();
        return p;
    }
    p.header = *header;
    p.vars = selectionVars(id, s, *header, print);
    p.layout = layoutFor(id, s);
    // Merged last, so a diario value replaces a selection variable of the same name.
    if (print)
        for (const auto& [k, v] : diario) p.vars[k] = v;

    // For a summary the count becomes the number of groups, which is the number of rows the walk
    // will give.
    if (!detail) p.count = int(totals.size());

    // The walk works once. It uses up the keys and totals as it goes, so a second call returns
    // without giving any row.
    bool walked = false;
    const RowWalk walk = [&](const std::function<void(const Record&)>& each) {
        if (walked) return;   // the keys and totals go as the rows do
        walked = true;
        if (detail) {
            // The group values in ascending order.
            std::vector<int> rank(groupIds.size());
            // The map runs in ascending order of value, so the position in it is the rank. With 40
            // numbered 0 and 10 numbered 1, rank[1] becomes 0 and rank[0] becomes 1, which puts
            // group 10 first.
            int next = 0;
            for (const auto& [value, gid] : groupIds) rank[gid] = next++;
            for (OrderKey& k : keys) k.group = rank[k.group];
            // Equal keys keep the fill order (AF_ITEMM's): an in-place sort
            // on the keys and then the row does what a stable sort does,
            // without its buffer. The empty date sorts first, as its blank
            // index key does.
            std::sort(keys.begin(), keys.end(), [&](const OrderKey& a, const OrderKey& b) {
                if (a.unit != b.unit) return a.unit < b.unit;
                if (a.group != b.group) return a.group < b.group;
                if (order == 1) {
                    if (a.day != b.day) return a.day < b.day;
                } else if (const int c = texts[a.text].compare(texts[b.text]); c != 0) {
                    return c < 0;
                }
                return a.recno < b.recno;
            });
            std::vector<int> recnos;
            recnos.reserve(keys.size());
            for (const OrderKey& k : keys) recnos.push_back(k.recno);
            // After the sort only the record numbers matter. Swapping with an empty vector gives
            // the memory back before the rows are read, which clear() would not do.
            std::vector<OrderKey>().swap(keys);
            std::vector<QString>().swap(texts);
            // The rows in report order, each read again and handed on as it
            // comes; the progress goes on and a cancel is heard.
            const int n = int(recnos.size());
            Record r, w;
            for (int i = 0; i < n; ++i) {
                // The progress starts again from 0, now against the number of report rows instead
                // of the table's records.
                if (progress && (i & 255) == 0 && !progress(i, n)) throw Cancelled{};
                itemm->readInto(recnos[i], r);
                detailRow(r, map, w);
                // The same record is handed out for each row and then overwritten, so `each` must
                // copy whatever it wants to keep.
                each(w);
            }
            return;
        }
        Rows rows;
        // The map gives the groups in ascending order of their key, which is already the final
        // order for the division and category summaries.
        for (auto& [k, r] : totals) rows.push_back(std::move(r));
        totals.clear();
        if (id == ReportId::SpendingGroup) sortBySpendingGroup(rows);
        for (const Record& r : rows) each(r);
    };
    // The walk refers to local variables of this function. `use` must call it before returning and
    // must not store it.
    use(p, walk);
    return p;
}

Prepared prepareInto(ReportId id, const QString& folder, const Selection& s, bool print, data::Table& work,
                     const shell::MemoryValues& diario, const RowProgress& progress) {
    // Tells the error path whether the work table has been touched. A refused run does not call
    // the writer, so the table then keeps its former rows.
    bool writing = false;
    try {
        return prepareEach(
            id, folder, s, print,
            [&](const Prepared&, const RowWalk& rows) {
                writing = true;
                work.zap();
                // Held while the rows are written: they go to the file a
                // window at a time rather than each with its own write-back.
                data::TableLock lock(work, data::sleepingWait());
                rows([&](const Record& r) { work.append(r); });
                lock.release();
            },
            diario, progress);
    } catch (const Cancelled&) {
        // A cancel empties the table even when it comes during the scan, so neither part of a
        // report nor the rows of an earlier one remain.
        work.zap();
        throw;
    } catch (...) {
        if (writing) work.zap();   // a failed read before leaves it as it was
        throw;
    }
}

// Copies the whole table into memory in table order. For large reports prepareEach avoids this by
// handing on one row at a time.
Rows readRows(data::Table& table) {
    Rows out;
    table.forEach([&](int, const Record& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

namespace {

Prepared prepareInMemory(ReportId id, const QString& folder, const Selection& s, bool print,
                         const shell::MemoryValues& diario) {
    // The temporary table belongs to this call, so its rows are copied into p.rows before
    // returning. On a refusal p.rows is not filled.
    data::TempTable work(folder, *reportDef());
    Prepared p = prepareInto(id, folder, s, print, work.table(), diario);
    if (!p.refusal) p.rows = readRows(work.table());
    return p;
}

}  // namespace

Prepared preparePrint(ReportId id, const QString& folder, const Selection& s, const shell::MemoryValues& diario) {
    return prepareInMemory(id, folder, s, true, diario);
}

Prepared prepareSheet(ReportId id, const QString& folder, const Selection& s) {
    // No diario values are passed, because prepareEach merges them for print runs only. A
    // SpendingGroup request comes back as a refusal.
    return prepareInMemory(id, folder, s, false, {});
}

}  // namespace reports
