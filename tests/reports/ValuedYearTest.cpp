// A year folder valued by the monthly run: the category report and its
// summary show what the run wrote for the month.
#include "valuation/Fixture.h"

#include "reports/ReportRules.h"

using namespace reports;

TEST(ValuedYear, ReportsShowTheMonthsRun) {
    vt::YearFolder y(1, 2);
    for (const char* t : {"AF_SRUBRO", "AF_REPOR"}) data::Table::create(y.path, *data::findTableDef(t));
    y.add("M-1");
    y.add("M-2", {{"CORRE", "00002"}, {"DESCRIP", "MESA"}, {"FE_HIS", QDate(2023, 8, 1)}});
    y.add("P-1", {{"NO_RUBRO", vt::kPlain}, {"VALORINI", vt::dec("4000.00")}, {"DEPACUM", vt::dec("1000.00")}});
    y.add("U2", {{"NO_DISTR", 2}});
    const auto out = vt::runYes(y, vt::monthInput(1, 2, "2.300000", "2.311500"));
    ASSERT_EQ(out.status, valuation::RunOutcome::Status::Done) << out.notice.text.toStdString();

    Selection s;
    s.month = 1;
    s.unit = {true, 1, "CENTRAL"};
    s.second = {true, kAll, ">>TODOS<<", true};
    Prepared p = preparePrint(ReportId::Category, y.path, s);
    ASSERT_FALSE(p.refusal);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].str("CNO_CODIGO"), "M-1");   // furniture by addition date, then the computer
    EXPECT_EQ(p.rows[1].str("CNO_CODIGO"), "M-2");
    EXPECT_EQ(p.rows[2].str("CNO_CODIGO"), "P-1");
    EXPECT_EQ(p.rows[0].str("NOM_RUBRO"), "MUEBLES Y ENSERES");
    // The values of the run (the furniture case of the valuation tests).
    EXPECT_EQ(p.rows[0].num("VALORINIA"), vt::dec("12060.00"));
    EXPECT_EQ(p.rows[0].num("RESIDUAL"), vt::dec("9849.00"));
    EXPECT_EQ(p.vars.at("FECHAA").toDate(), QDate(2023, 12, 31));
    EXPECT_EQ(p.vars.at("FECHAB").toDate(), QDate(2024, 1, 31));

    s.project = {true, 0, ""};
    s.allProjects = true;
    p = preparePrint(ReportId::CategorySummary, y.path, s);
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].num("VALORINIA"), vt::dec("24120.00"));
    EXPECT_EQ(p.rows[0].num("RESIDUAL"), vt::dec("19698.00"));
    // Every row keeps the identity of the valuation in the totals.
    for (const auto& r : p.rows)
        EXPECT_EQ(r.num("RESIDUAL"), r.num("VALORINIA") - r.num("TDEPACUM"));
}
