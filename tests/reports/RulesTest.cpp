// The selection checks, the month fill, names, orders and totals of the
// six valuation reports over the fixture's March.
#include "Fixture.h"

#include "reports/ReportRules.h"

using namespace reports;
using rt::choice;
using rt::codes;
using rt::dec;

namespace {

// Month 3 and one unit are set; the other members keep their defaults, so each test adds the
// second choice, project, order or "all" flags it is about.
Selection march(long long unit, const char* unitName) {
    Selection s;
    s.month = 3;
    s.unit = choice(unit, QString::fromUtf8(unitName));
    return s;
}

QString var(const Prepared& p, const char* name) { return p.vars.at(QString::fromLatin1(name)).toString(); }

}  // namespace

// Each case is complete up to the choice that must be asked for next. Category asks for month,
// unit and category in turn, while CategorySummary asks for the project before the unit: with just
// the month set it names the financer, and once all projects are ticked it moves on to the unit.
TEST(ReportChecks, FirstMissingChoiceInEachScreensOrder) {
    struct Case {
        ReportId id;
        Selection s;
        const char* text;
        const char* focus;
    };
    Selection none;
    Selection monthOnly;
    monthOnly.month = 1;
    Selection unitToo = monthOnly;
    unitToo.unit = choice(1, "CENTRAL");
    Selection allUnitsNoUnit = monthOnly;
    allUnitsNoUnit.allUnits = true;
    Selection projectAll = monthOnly;
    projectAll.allProjects = true;
    const Case cases[] = {
        {ReportId::Category, none, msg::kSelectMonth, focus::kMonth},
        {ReportId::Category, monthOnly, msg::kSelectUnit, focus::kUnit},
        {ReportId::Category, unitToo, msg::kSelectCategory, focus::kCategory},
        {ReportId::Division, unitToo, msg::kSelectDivision, focus::kDivision},
        {ReportId::Project, unitToo, msg::kSelectProject, focus::kProject},
        {ReportId::CategorySummary, monthOnly, msg::kSelectFinancer, focus::kProject},
        // "All" ticked needs no single choice of its own, only the others.
        {ReportId::CategorySummary, projectAll, msg::kSelectUnit, focus::kUnit},
        {ReportId::CategorySummary, allUnitsNoUnit, msg::kSelectFinancer, focus::kProject},
        // The detail reports have no "all" box: a flag left set changes nothing.
        {ReportId::Project, projectAll, msg::kSelectProject, focus::kProject},
        {ReportId::Category, allUnitsNoUnit, msg::kSelectUnit, focus::kUnit},
    };
    for (const auto& c : cases) {
        // checkSelection returns an empty result for a complete selection, so the assertion stops
        // the test before n is read through.
        auto n = checkSelection(c.id, c.s);
        ASSERT_TRUE(n.has_value()) << c.text;
        EXPECT_EQ(n->text, QString::fromUtf8(c.text));
        EXPECT_EQ(n->focus, QString::fromLatin1(c.focus));
        // The month is the one choice with a title of its own. Both names are plain char pointers,
        // so one becomes a std::string to compare the letters and not the addresses.
        EXPECT_EQ(n->title, c.focus == std::string(focus::kMonth) ? "MES" : "Selección de datos");
    }
    // The division and spending-group summaries have nothing further to ask for: a chosen unit or
    // the ticked "all units" flag completes them.
    EXPECT_FALSE(checkSelection(ReportId::DivisionSummary, unitToo));
    EXPECT_FALSE(checkSelection(ReportId::DivisionSummary, allUnitsNoUnit));
    EXPECT_FALSE(checkSelection(ReportId::SpendingGroup, allUnitsNoUnit));
    // CategorySummary has two single choices that a flag can replace, so both flags and a month
    // are enough.
    Selection bothAll = projectAll;
    bothAll.allUnits = true;
    EXPECT_FALSE(checkSelection(ReportId::CategorySummary, bothAll));
}

TEST(ReportFill, CategoryReportOrdersByCategoryThenTheChosenKey) {
    rt::Install y;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    // The last argument hands over further report variables; diario1 must come out in p.vars
    // beside those that preparePrint fills in itself.
    Prepared p = preparePrint(ReportId::Category, y.year, s, {{"diario1", QString("EMPRESA")}});
    ASSERT_FALSE(p.refusal);
    // Deleted rows, February's row and the other unit are left out; the
    // category missing from the catalog keeps its row with a blank name.
    EXPECT_EQ(codes(p.rows), (QStringList{"A-10", "A-9", "C-1", "X-1"}));
    EXPECT_EQ(codes(p.rows, "NOM_RUBRO"),
              (QStringList{"MUEBLES Y ENSERES", "MUEBLES Y ENSERES", "EQUIPOS DE COMPUTACION", ""}));
    // Type 1 of each category carries its own category's name.
    EXPECT_EQ(codes(p.rows, "NOM_SRUBRO"), (QStringList{"ESCRITORIOS", "ESCRITORIOS", "COMPUTADORAS", ""}));
    for (const auto& r : p.rows) EXPECT_EQ(r.get("NO_ITEMS").toInt(), 1);
    // The layout depends on the second choice: the name with N serves all categories and the one
    // with 1 a single category, as the next print shows.
    EXPECT_EQ(p.layout, "af_rrubNbs");
    EXPECT_EQ(var(p, "NOM_RUBROER"), "TODOS LOS RUBROS CONTABLES ");
    EXPECT_EQ(var(p, "NOM_DISTRER"), "CENTRAL");
    // FECHAA is the last day of the month before the chosen one and FECHAX the last day of the
    // chosen month. For month 3 of 2024, a leap year, that gives 29 February and 31 March.
    EXPECT_EQ(p.vars.at("FECHAA").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(p.vars.at("FECHAX").toDate(), QDate(2024, 3, 31));
    EXPECT_EQ(var(p, "diario1"), "EMPRESA");

    // One category, by correlative: 00002 before 00010 whatever the codes.
    s.second = choice(1, "MUEBLES Y ENSERES ");
    s.order = 2;
    p = preparePrint(ReportId::Category, y.year, s);
    EXPECT_EQ(codes(p.rows), (QStringList{"A-9", "A-10"}));
    EXPECT_EQ(p.layout, "af_rrub1bs");
    EXPECT_EQ(var(p, "NOM_RUBROER"), "RUBRO :MUEBLES Y ENSERES");
    // Alphabetical.
    s.order = 3;
    // Sorted by code as text, A-10 would come first, so this result shows that order 3 goes by
    // another field.
    EXPECT_EQ(codes(preparePrint(ReportId::Category, y.year, s).rows), (QStringList{"A-9", "A-10"}));

    // The sheet orders "Código" by the asset code as text: "A-10" before "A-9".
    s.order = 2;
    EXPECT_EQ(codes(prepareSheet(ReportId::Category, y.year, s).rows), (QStringList{"A-10", "A-9"}));
}

TEST(ReportFill, DivisionAndProjectReports) {
    rt::Install y;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    Prepared p = preparePrint(ReportId::Division, y.year, s);
    EXPECT_EQ(codes(p.rows), (QStringList{"A-9", "C-1", "A-10", "X-1"}));   // divisions 2, 4 (by date), 9
    // Division 9 yields a blank name and its asset stays in the report; dropping the row would
    // leave its value out.
    EXPECT_EQ(codes(p.rows, "NOM_DIVI"), (QStringList{"CONTABILIDAD", "SISTEMAS", "SISTEMAS", ""}));
    EXPECT_EQ(var(p, "NOM_DIVIER"), "TODAS LAS DIVISIONES ");
    EXPECT_EQ(p.layout, "af_rdiviNbs");
    s.second = choice(4, "SISTEMAS");
    p = preparePrint(ReportId::Division, y.year, s);
    EXPECT_EQ(codes(p.rows), (QStringList{"C-1", "A-10"}));
    EXPECT_EQ(var(p, "NOM_DIVIER"), "DIVISION (o Departamento) :SISTEMAS");
    // A division without assets: the no-rows message, focus on the unit.
    s.second = choice(2, "CONTABILIDAD");
    s.unit = choice(2, "REGIONAL");
    p = preparePrint(ReportId::Division, y.year, s);
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->title, "Reporte por Division (o Departamento)");
    EXPECT_EQ(p.refusal->focus, focus::kUnit);

    Selection q = march(1, "CENTRAL ");
    q.project = choice(1, "TESORO GENERAL");
    q.second = rt::allChoice();
    p = preparePrint(ReportId::Project, y.year, q);
    // C-1 is in the division report for the same unit and month but not here, because the project
    // filter also applies when all categories are asked for.
    EXPECT_EQ(codes(p.rows), (QStringList{"A-10", "A-9", "X-1"}));
    EXPECT_EQ(codes(p.rows, "NOM_DISTR"), (QStringList{"CENTRAL", "CENTRAL", "CENTRAL"}));
    // The rows' own NOM_FINAN stays blank; the financer's name reaches the layout through the
    // NOM_FINANER variable.
    EXPECT_EQ(codes(p.rows, "NOM_FINAN"), (QStringList{"", "", ""}));
    EXPECT_EQ(var(p, "NOM_FINANER"), "FINANCIADOR :TESORO GENERAL");
    EXPECT_EQ(p.layout, "AF_RPROYFINAN_NBS");
    q.project = choice(2, "BID");
    q.unit = choice(2, "REGIONAL");
    p = preparePrint(ReportId::Project, y.year, q);
    // The project report has its own text and title for an empty result, and it sends the focus to
    // the project list where the division report sends it to the unit.
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->text, msg::kNoRowsProject);
    EXPECT_EQ(p.refusal->title, "Reporte por Financiador");
    EXPECT_EQ(p.refusal->focus, focus::kProject);
}

TEST(ReportFill, MonthsWithoutRowsOrWithoutTheirControlRow) {
    rt::Install y;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    s.month = 6;   // never run
    Prepared p = preparePrint(ReportId::Category, y.year, s);
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->text, msg::kNoRows);
    EXPECT_EQ(p.refusal->title, "Reporte por rubros contables");
    s.month = 4;   // rows, but no month-control row
    // Rows exist for month 4, so this is not the no-rows refusal: without its control row the
    // month cannot be reported, and the user is sent back to the month list.
    p = preparePrint(ReportId::Category, y.year, s);
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->text, msg::kSelectMonth);
    EXPECT_EQ(p.refusal->focus, focus::kMonth);
    // February reports its closing row.
    s.month = 2;
    p = preparePrint(ReportId::Category, y.year, s);
    // The size is asserted first because the next line reads rows[0].
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].num("VALORINI"), dec("990.00"));
}

TEST(ReportTotals, SummariesSumPerGroupInGroupOrder) {
    rt::Install y;
    Selection s = march(1, "CENTRAL");
    // A unit and a project are chosen and both flags are set as well: the flags win. Category 3 in
    // the result shows it, since C-1 is not among the assets of project 1.
    s.project = choice(1, "TESORO GENERAL");
    s.allUnits = true;
    s.allProjects = true;
    Prepared p = preparePrint(ReportId::CategorySummary, y.year, s);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(codes(p.rows, "NO_RUBRO"), (QStringList{"1", "3", "7"}));
    // Category 1: and the other unit's R-1.
    EXPECT_EQ(p.rows[0].num("VALORINI"), dec("3700.00"));
    EXPECT_EQ(p.rows[0].num("DEPACUMA"), dec("171.70"));
    EXPECT_EQ(p.rows[0].num("RESIDUAL"), dec("3534.16"));
    EXPECT_EQ(p.rows[0].get("NO_UBICA").toInt(), 0);
    EXPECT_EQ(codes(p.rows, "NOM_RUBRO"), (QStringList{"MUEBLES Y ENSERES", "EQUIPOS DE COMPUTACION", ""}));
    EXPECT_EQ(var(p, "NOM_DISTRER"), "TODOS LOS DEPARTAMENTOS");
    EXPECT_EQ(var(p, "NOM_FINANER"), "TODOS LOS FINANCIADORES");
    // One project, one unit.
    s.allUnits = s.allProjects = false;
    // With the single project and unit in force category 3 drops out, and category 7 stays through
    // X-1, although it has no name.
    p = preparePrint(ReportId::CategorySummary, y.year, s);
    EXPECT_EQ(codes(p.rows, "NO_RUBRO"), (QStringList{"1", "7"}));
    EXPECT_EQ(var(p, "NOM_DISTRER"), "DEPARTAMENTO - CENTRAL");
    EXPECT_EQ(var(p, "NOM_FINANER"), "FINANCIADOR - TESORO GENERAL");
    // The sheet's totals leave DEPACUMA as the first row's.
    p = prepareSheet(ReportId::CategorySummary, y.year, s);
    EXPECT_EQ(p.rows[0].num("DEPACUMA"), dec("101.00"));

    Selection d = march(1, "CENTRAL");
    p = preparePrint(ReportId::DivisionSummary, y.year, d);
    EXPECT_EQ(codes(p.rows, "NO_DIVI"), (QStringList{"2", "4", "9"}));
    // A-10 and C-1 are this unit's two assets in division 4, and their values are added into one
    // row.
    EXPECT_EQ(p.rows[1].num("VALORINI"), dec("6000.00"));
    EXPECT_EQ(codes(p.rows, "NOM_DIVI"), (QStringList{"CONTABILIDAD", "SISTEMAS", ""}));
    // The division summary puts its heading in NOM_RUBROER, the variable the category report uses,
    // and not in NOM_DIVIER.
    EXPECT_EQ(var(p, "NOM_RUBROER"), "TODAS LAS DIVISIONES (o Departamentos) ");
    d.allUnits = true;
    p = preparePrint(ReportId::DivisionSummary, y.year, d);
    // The other unit adds 700.00 to this division: 6000.00 for one unit, 6700.00 for both.
    EXPECT_EQ(p.rows[1].num("VALORINI"), dec("6700.00"));   // division 4 in both units
    EXPECT_EQ(var(p, "NOM_DISTRER"), "TODAS LAS UNIDADES");
    EXPECT_EQ(p.layout, "af_resum_Div");

    // Spending groups: the category without one first, then by code, then by category.
    p = preparePrint(ReportId::SpendingGroup, y.year, d);
    EXPECT_EQ(codes(p.rows, "NO_RUBRO"), (QStringList{"7", "1", "3"}));
    EXPECT_EQ(codes(p.rows, "CNO_PARTID"), (QStringList{"", "43100", "43120"}));
    EXPECT_EQ(p.rows[1].num("VAL_BS"), dec("3700.00"));   // the purchase values, not the month's
    EXPECT_EQ(p.rows[1].num("VALORINI"), dec("1000.00"));  // other fields: the first row's
}

// The two rows of 43100 are apart in the input and must end up side by side: blank group (9),
// 43100 (3, then 12), 43200 (1). By category alone 1 would lead, and comparing the categories as
// text would put 12 before 3.
TEST(ReportTotals, SpendingGroupKeepsCategoriesOfAGroupTogether) {
    Rows rows;
    auto add = [&](const char* partida, int rubro) {
        // blankRow supplies the remaining fields, so the rows differ in nothing but the two sort
        // keys.
        data::Record r = blankRow();
        r.set("CNO_PARTID", partida);
        r.set("NO_RUBRO", rubro);
        rows.push_back(r);
    };
    add("43100", 12);
    add("43200", 1);
    add("43100", 3);
    add("", 9);
    sortBySpendingGroup(rows);
    EXPECT_EQ(codes(rows, "NO_RUBRO"), (QStringList{"9", "3", "12", "1"}));
}

// The count that refusals rest on is the number of rows the fill takes.
TEST(ReportFill, TheCountIsTheFillsRows) {
    rt::Install y;
    // The filters cover one unit, no unit limit, the other unit, a month without rows, and each of
    // the three last fields set alone.
    const Filter filters[] = {
        {3, 1, std::nullopt, std::nullopt, std::nullopt}, {3, 1, 1, std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {3, 2, std::nullopt, std::nullopt, std::nullopt},
        {8, 1, std::nullopt, std::nullopt, std::nullopt}, {3, 1, std::nullopt, 1, std::nullopt},
        {3, 1, std::nullopt, std::nullopt, 1}};
    for (const Filter& f : filters) EXPECT_EQ(countMonth(y.year, f), int(fillMonth(y.year, f).size()));
    // Two functions that both returned 0 would agree on each filter, so one filter is required to
    // find rows.
    EXPECT_GT(countMonth(y.year, filters[0]), 0);
}
