// The closing of a register whose rows stand in another order than the
// month's valuation rows, and the files it leaves.
#include "Fixture.h"

#include "valuation/Closing.h"

#include <QDir>

using namespace vt;

TEST(MonthClosingOrder, RegisterInAnotherOrderThanTheMonthsRows) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    y.add("ACT-0002", {{"CORRE", "00002"}, {"NO_RUBRO", kLand}});
    y.add("ACT-0003", {{"CORRE", "00003"}, {"NO_RUBRO", kPlain}, {"ACTUALIZAR", 0}});
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
    // The same register rows, stored in reverse order.
    auto rows = y.rows("AF_ITEMS");
    Table::create(y.path, *data::findTableDef("AF_ITEMS"), true);
    {
        auto items = y.open("AF_ITEMS");
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) items->append(*it);
    }
    const auto month = y.rows("AF_ITEMM");

    shell::RecordingMessenger msg;
    msg.answers = {true};
    auto out = valuation::closeMonth(y.path, 12, msg);
    ASSERT_EQ(out.status, valuation::ClosingOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(out.rows, 3);

    // The new register follows the month's rows, each rolled.
    const auto rebuilt = y.rows("AF_ITEMS");
    ASSERT_EQ(rebuilt.size(), month.size());
    for (size_t i = 0; i < month.size(); ++i) {
        EXPECT_EQ(rebuilt[i].str("CNO_CODIGO"), month[i].str("CNO_CODIGO")) << i;
        EXPECT_EQ(rebuilt[i].num("VALORINI"), month[i].num("VALORINIA")) << i;
        EXPECT_EQ(rebuilt[i].num("DEPACUM"), month[i].num("TDEPACUM")) << i;
    }
    EXPECT_EQ(y.count("AF_CIERR"), 3);
    EXPECT_EQ(y.count("AF_ITEMSM"), 3);
    EXPECT_EQ(y.states(), "SPNNNNNNNNNN");
    // No work file is left beside the tables.
    for (const QString& f : QDir(y.path).entryList(QDir::Files))
        EXPECT_FALSE(f.startsWith('_')) << f.toStdString();
}

TEST(MonthClosingOrder, NoAtTheQuestionLeavesNoWorkFiles) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
    const QStringList before = QDir(y.path).entryList(QDir::Files);
    shell::RecordingMessenger msg;   // answers No
    EXPECT_EQ(valuation::closeMonth(y.path, 12, msg).status, valuation::ClosingOutcome::Status::Cancelled);
    EXPECT_EQ(QDir(y.path).entryList(QDir::Files), before);
    EXPECT_EQ(y.states(), "PNNNNNNNNNNN");
}
