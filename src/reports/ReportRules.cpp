#include "ReportRules.h"

#include <algorithm>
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

bool isSummary(ReportId id) {
    return id == ReportId::DivisionSummary || id == ReportId::CategorySummary || id == ReportId::SpendingGroup;
}

}  // namespace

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
        break;
    }
    return notice(msg::kNoRows, "Reporte por rubros contables", focus::kUnit);
}

std::optional<shell::Notice> checkSelection(ReportId id, const Selection& s) {
    if (s.month < 1 || s.month > 12) return noMonthNotice();
    const bool projectFirst = id == ReportId::CategorySummary || id == ReportId::Project;
    // With "all" ticked in a summary no single unit or project is needed.
    const bool allProjects = id == ReportId::CategorySummary && s.allProjects;
    const bool allUnits = isSummary(id) && s.allUnits;
    if (projectFirst && !s.project.chosen && !allProjects)
        return notice(id == ReportId::Project ? msg::kSelectProject : msg::kSelectFinancer, msg::kSelectionTitle,
                      focus::kProject);
    if (!s.unit.chosen && !allUnits) return notice(msg::kSelectUnit, msg::kSelectionTitle, focus::kUnit);
    if ((id == ReportId::Category || id == ReportId::Project) && !s.second.chosen)
        return notice(msg::kSelectCategory, msg::kSelectionTitle, focus::kCategory);
    if (id == ReportId::Division && !s.second.chosen)
        return notice(msg::kSelectDivision, msg::kSelectionTitle, focus::kDivision);
    return std::nullopt;
}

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
        [[fallthrough]];
    case ReportId::DivisionSummary:
    case ReportId::SpendingGroup:
        if (!s.allUnits) f.unit = s.unit.code;
        break;
    }
    return f;
}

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
        if (r.at(mes).toInt() != f.month) return true;
        if (!match(r, "NO_DISTR", f.unit) || !match(r, "NO_RUBRO", f.category) ||
            !match(r, "NO_DIVI", f.division) || !match(r, "NO_FINAN", f.project))
            return true;
        Record w = blankRow();
        for (int i = 0; i < r.size(); ++i)
            if (target[i] >= 0) w.setAt(target[i], r.at(i));
        out.push_back(std::move(w));
        return true;
    });
    return out;
}

std::optional<MonthHeader> monthHeader(const QString& folder, int month) {
    auto ctrlm = data::Table::open(folder, QStringLiteral("AF_CTRLM"));
    std::optional<MonthHeader> h;
    ctrlm->forEach([&](int, const Record& r) {
        if (r.num(QStringLiteral("NO_MES")).toLongLong() != month) return true;
        h = MonthHeader{r.date(QStringLiteral("FE_INI")), r.date(QStringLiteral("FE_FIN")),
                        r.str(QStringLiteral("NOM_MES")).trimmed(), r.get(QStringLiteral("TC_UFV")).toInt()};
        return false;
    });
    return h;
}

int monthIndexKind(const QString& folder, int month) {
    const auto h = monthHeader(folder, month);
    return h ? h->kind : 0;
}

void fillNames(const QString& folder, Names which, Rows& rows) {
    using Key = std::pair<long long, long long>;
    QString table, nameField, extraField;
    const char* k1 = "NO_RUBRO";
    const char* k2 = nullptr;
    switch (which) {
    case Names::Category: table = "AF_RUBRO"; nameField = "NOM_RUBRO"; break;
    case Names::AssetType: table = "AF_SRUBRO"; nameField = "NOM_SRUBRO"; k2 = "NO_SRUBRO"; break;
    case Names::Division: table = "AF_DIVI"; nameField = "NOM_DIVI"; k1 = "NO_DIVI"; break;
    case Names::SpendingGroup: table = "AF_PARTIDA"; nameField = "NOM_PARTID"; extraField = "CNO_PARTID"; break;
    }
    std::map<Key, std::pair<Value, Value>> names;
    auto cat = data::Table::open(folder, table);
    cat->forEach([&](int, const Record& r) {
        Key key{code(r, k1), k2 ? code(r, k2) : 0};
        names[key] = {r.get(nameField), extraField.isEmpty() ? Value() : r.get(extraField)};
        return true;
    });
    for (Record& w : rows) {
        auto it = names.find(Key{code(w, k1), k2 ? code(w, k2) : 0});
        if (it == names.end()) continue;
        w.set(nameField, it->second.first);
        if (!extraField.isEmpty()) w.set(extraField, it->second.second);
    }
}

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
            const QDate da = a.date(third), db = b.date(third);
            // The empty date sorts first, as its blank index key does.
            if (da.isNull() || db.isNull()) return da.isNull() && !db.isNull();
            return da < db;
        }
        return a.str(third).compare(b.str(third)) < 0;
    });
    for (Record& r : rows) r.set(QStringLiteral("NO_ITEMS"), 1);
}

const QStringList& printSums() {
    static const QStringList s{"VALORINI", "AVALORINI", "VALORINIA", "DEPACUM", "ADEPACUM",
                               "DEPACUMA", "DEPGEST",   "TDEPACUM",  "RESIDUAL"};
    return s;
}
const QStringList& sheetSums() {
    static const QStringList s{"VALORINI", "AVALORINI", "VALORINIA", "DEPACUM",
                               "ADEPACUM", "DEPGEST",   "TDEPACUM",  "RESIDUAL"};
    return s;
}

Rows totalsBy(const Rows& rows, const QString& key, const QStringList& sums) {
    std::map<Decimal, std::size_t> index;
    Rows out;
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
        for (const QString& f : sums) t.set(f, data::round2(t.num(f) + r.num(f)));
    }
    return out;
}

void sortBySpendingGroup(Rows& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
        const QString pa = a.str(QStringLiteral("CNO_PARTID")).leftJustified(5, ' ', true);
        const QString pb = b.str(QStringLiteral("CNO_PARTID")).leftJustified(5, ' ', true);
        if (pa != pb) return pa < pb;
        return code(a, "NO_RUBRO") < code(b, "NO_RUBRO");
    });
}

void store(data::Table& work, const Rows& rows) {
    work.zap();
    for (const Record& r : rows) work.append(r);
}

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
        v["NO_DIVIE"] = Value(Decimal(s.second.all ? kAll : s.second.code));
        break;
    case ReportId::DivisionSummary:
        v["NOM_DISTRER"] = s.allUnits ? QStringLiteral("TODAS LAS UNIDADES") : unitName;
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

// Fill, month header and the selection texts shared by both runs.
Prepared begin(ReportId id, const QString& folder, const Selection& s, bool print) {
    Prepared p;
    p.rows = fillMonth(folder, filterFor(id, s));
    if (isSummary(id))
        for (Record& r : p.rows) r.set(QStringLiteral("NO_UBICA"), 0);
    if (p.rows.empty()) {
        p.refusal = noRowsNotice(id);
        return p;
    }
    auto h = monthHeader(folder, s.month);
    if (!h) {
        p.refusal = noMonthNotice();
        return p;
    }
    p.header = *h;
    p.vars = selectionVars(id, s, *h, print);
    p.layout = layoutFor(id, s);
    return p;
}

}  // namespace

Prepared preparePrint(ReportId id, const QString& folder, const Selection& s, const shell::MemoryValues& diario) {
    Prepared p = begin(id, folder, s, true);
    if (p.refusal) return p;
    switch (id) {
    case ReportId::Division:
        fillNames(folder, Names::Division, p.rows);
        fillNames(folder, Names::Category, p.rows);
        fillNames(folder, Names::AssetType, p.rows);
        break;
    case ReportId::DivisionSummary:
        fillNames(folder, Names::Category, p.rows);
        fillNames(folder, Names::Division, p.rows);
        break;
    case ReportId::Category:
    case ReportId::Project:
        fillNames(folder, Names::Category, p.rows);
        fillNames(folder, Names::AssetType, p.rows);
        break;
    case ReportId::CategorySummary:
        fillNames(folder, Names::Category, p.rows);
        break;
    case ReportId::SpendingGroup:
        fillNames(folder, Names::Category, p.rows);
        fillNames(folder, Names::SpendingGroup, p.rows);
        break;
    }
    for (const auto& [k, v] : diario) p.vars[k] = v;
    switch (id) {
    case ReportId::Division:
        sortDetail(p.rows, QStringLiteral("NO_DIVI"), s.order);
        break;
    case ReportId::Project:
        for (Record& r : p.rows) r.set(QStringLiteral("NOM_DISTR"), s.unit.name.trimmed());
        [[fallthrough]];
    case ReportId::Category:
        sortDetail(p.rows, QStringLiteral("NO_RUBRO"), s.order);
        break;
    case ReportId::DivisionSummary:
        p.rows = totalsBy(p.rows, QStringLiteral("NO_DIVI"), printSums());
        break;
    case ReportId::CategorySummary:
        p.rows = totalsBy(p.rows, QStringLiteral("NO_RUBRO"), printSums());
        break;
    case ReportId::SpendingGroup:
        p.rows = totalsBy(p.rows, QStringLiteral("NO_RUBRO"), {QStringLiteral("VAL_BS")});
        sortBySpendingGroup(p.rows);
        break;
    }
    return p;
}

Prepared prepareSheet(ReportId id, const QString& folder, const Selection& s) {
    Prepared p = begin(id, folder, s, false);
    if (p.refusal) return p;
    switch (id) {
    case ReportId::Division:
        fillNames(folder, Names::Division, p.rows);
        fillNames(folder, Names::Category, p.rows);
        sortDetail(p.rows, QStringLiteral("NO_DIVI"), s.order);
        break;
    case ReportId::Category:
        fillNames(folder, Names::Category, p.rows);
        sortDetail(p.rows, QStringLiteral("NO_RUBRO"), s.order, QStringLiteral("CNO_CODIGO"), false);
        break;
    case ReportId::Project:
        fillNames(folder, Names::Category, p.rows);
        sortDetail(p.rows, QStringLiteral("NO_RUBRO"), s.order);
        break;
    case ReportId::DivisionSummary:
        fillNames(folder, Names::Division, p.rows);
        p.rows = totalsBy(p.rows, QStringLiteral("NO_DIVI"), sheetSums());
        break;
    case ReportId::CategorySummary:
        fillNames(folder, Names::Category, p.rows);
        p.rows = totalsBy(p.rows, QStringLiteral("NO_RUBRO"), sheetSums());
        break;
    case ReportId::SpendingGroup:
        p.refusal = noRowsNotice(id);  // this report has no sheet
        break;
    }
    return p;
}

}  // namespace reports
