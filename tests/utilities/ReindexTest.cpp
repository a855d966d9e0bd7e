// Index maintenance: the compacted tables lose their deleted rows, the
// others keep them; stale index files go; a table in use refuses the run.
#include "Fixture.h"
#include "utilities/Reindex.h"

#include <QFileInfo>

using namespace utilities;
using namespace utilities::test;

namespace {

struct Reindex : ::testing::Test {
    YearFolder y;
    shell::RecordingMessenger msg;

    void SetUp() override {
        addRow(y.path(), "CN_TC", {{"FECHA", QDate(2020, 4, 2)}, {"TC", data::Decimal::fromString("6.96")}});
        // The deleted row lies between two live ones, so compacting has to close a gap and not
        // merely cut off the end of the file.
        const int gone = addRow(y.path(), "CN_TC", {{"FECHA", QDate(2020, 4, 1)}, {"TC", 7}});
        addRow(y.path(), "CN_TC", {{"FECHA", QDate(2020, 4, 3)}, {"TC", data::Decimal::fromString("6.86")}});
        markDeleted(y.path(), "CN_TC", gone);
        addRow(y.path(), "AF_ITEMS", {{"CNO_CODIGO", "A-1"}});
        // addRow() runs first and hands its record number to markDeleted(). AF_ITEMS is not
        // compacted, so this row must still be there, and still marked, after a run.
        markDeleted(y.path(), "AF_ITEMS", addRow(y.path(), "AF_ITEMS", {{"CNO_CODIGO", "A-2"}}));
        // Stored as b, a, c, while the order by category and then type is a (1, 9), c (1, 10), b
        // (2, 1). The pair 9 and 10 matters: compared as plain text, 10 would come before 9.
        addRow(y.path(), "AF_SRUBRO", {{"NO_RUBRO", 2}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "b"}});
        addRow(y.path(), "AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", 9}, {"NOM_SRUBRO", "a"}});
        addRow(y.path(), "AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", 10}, {"NOM_SRUBRO", "c"}});
        touch(y.file("CN_TC.CDX"));
        // The lower-case name checks that index files are found whatever the case of their
        // letters.
        touch(y.file("af_items.cdx"));
        touch(y.file("AF_ALTAS.CDX"));   // not a table of the catalogue
    }
    // Counts the rows in the file, marked ones included: CN_TC starts at 3 although only 2 are
    // live.
    int rows(const char* table) { return data::Table::open(y.path(), table)->recordCount(); }
};

}  // namespace

TEST_F(Reindex, CompactsRateTablesKeepsOthersMarked) {
    const ReindexOutcome out = rebuildIndexes(y.path(), msg);
    ASSERT_EQ(out.status, ReindexOutcome::Status::Done);
    EXPECT_TRUE(out.problems.isEmpty()) << out.problems.join("\n").toStdString();
    EXPECT_TRUE(out.notice.text.isEmpty());
    // Only the row dropped from CN_TC is counted; the marked row in AF_ITEMS stays and adds
    // nothing.
    EXPECT_EQ(out.removedRows, 1);

    EXPECT_EQ(rows("CN_TC"), 2);
    auto tc = data::Table::open(y.path(), "CN_TC");
    EXPECT_EQ(tc->deletedCount(), 0);
    std::vector<int> byDate = tc->ordered("FECHA");
    ASSERT_EQ(byDate.size(), 2u);
    // ordered() returns record numbers, which are read again here. The 1 April row is gone, so 2
    // April comes first.
    EXPECT_EQ(tc->read(byDate[0]).date("FECHA"), QDate(2020, 4, 2));
    EXPECT_EQ(rows("AF_ITEMS"), 2);
    EXPECT_EQ(data::Table::open(y.path(), "AF_ITEMS")->deletedCount(), 1);

    EXPECT_FALSE(QFileInfo::exists(y.file("CN_TC.CDX")));
    EXPECT_FALSE(QFileInfo::exists(y.file("af_items.cdx")));
    EXPECT_TRUE(QFileInfo::exists(y.file("AF_ALTAS.CDX")));

    ASSERT_FALSE(msg.entries.empty());
    EXPECT_EQ(msg.entries.front().text,
              QStringLiteral("P R O C E S A N D O... \n\n           Espere..."));
    EXPECT_TRUE(msg.entries.front().noWait);

    // A second run finds nothing more to remove.
    EXPECT_EQ(rebuildIndexes(y.path(), msg).removedRows, 0);
}

TEST_F(Reindex, TagCatalogueOrder) {
    // Every table of the catalogue is declared with its tags; AF_SRUBRO's
    // second tag orders by category, then type number.
    for (const IndexedTable& t : indexedTables()) {
        const data::TableDef* def = data::findTableDef(t.name);
        ASSERT_NE(def, nullptr) << t.name.toStdString();
        EXPECT_FALSE(def->tags.empty()) << t.name.toStdString();
    }
    const data::TableDef* srubro = data::findTableDef("AF_SRUBRO");
    QStringList names;
    for (const auto& tag : srubro->tags) names << tag.name;
    EXPECT_EQ(names, (QStringList{"NO_RUBRO", "SRUBRO", "NOM_SRUBRO", "NO_R_NOM_S"}));
    ASSERT_TRUE(rebuildIndexes(y.path(), msg).problems.isEmpty());
    auto t = data::Table::open(y.path(), "AF_SRUBRO");
    QStringList order;
    // Reads the rows through the SRUBRO tag after a rebuild, so the order is tested on real data
    // and not only in the declaration.
    for (int r : t->ordered("SRUBRO")) order << t->read(r).str("NOM_SRUBRO");
    EXPECT_EQ(order, (QStringList{"a", "c", "b"}));
}

TEST_F(Reindex, TableInUseRefusesTheWholeRun) {
    // Holding a single table open is enough to refuse the run for all of them.
    auto busy = data::Table::open(y.path(), "CN_UFV");
    const ReindexOutcome out = rebuildIndexes(y.path(), msg);
    EXPECT_EQ(out.status, ReindexOutcome::Status::Refused);
    EXPECT_TRUE(out.notice.text.contains(QStringLiteral("CN_UFV")));
    busy.reset();
    // Still 3 rows, the marked one included, and the old index file is still in place: the check
    // for tables in use comes before anything is compacted or deleted.
    EXPECT_EQ(rows("CN_TC"), 3);
    EXPECT_TRUE(QFileInfo::exists(y.file("CN_TC.CDX")));
}

TEST_F(Reindex, MissingAndUnfitTablesAreReportedTheRestIsDone) {
    data::Table::erase(y.path(), "CN_TIPO");
    // An AF_RESPO without the field its tag needs.
    data::Table::erase(y.path(), "AF_RESPO");
    // AF_RESPO exists but has only NOMBRE, so it can be opened and fails for its structure,
    // whereas CN_TIPO is simply absent.
    data::Table::create(y.path(), data::TableDef{QStringLiteral("AF_RESPO"),
                                                 {{QStringLiteral("NOMBRE"), 'C', 10, 0}}, {}});
    const ReindexOutcome out = rebuildIndexes(y.path(), msg);
    EXPECT_EQ(out.status, ReindexOutcome::Status::Done);
    // ASSERT because the two entries are read by index below. AF_RESPO is reported first although
    // CN_TIPO was spoiled first here.
    ASSERT_EQ(out.problems.size(), 2);
    EXPECT_TRUE(out.problems[0].contains(QStringLiteral("AF_RESPO")));
    EXPECT_TRUE(out.problems[1].contains(QStringLiteral("CN_TIPO")));
    EXPECT_EQ(out.notice.title, QStringLiteral("MANTENIMIENTO DE ÍNDICES"));
    // CN_TC went from 3 rows to 2, so the two problem tables did not keep the others from being
    // maintained.
    EXPECT_EQ(rows("CN_TC"), 2);
}
