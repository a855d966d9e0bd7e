// The valuation reports' rows written straight into the work table, and a
// run stopped through its progress: nothing is left behind.
#include "Fixture.h"

#include "reports/Sheet.h"

#include <QDir>
#include <QFile>

namespace {

using namespace reports;

Selection categoryAll() {
    Selection s;
    s.month = 3;
    s.unit = rt::choice(1, "CENTRAL");
    s.second = rt::allChoice();
    return s;
}

// The files of a folder.
QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

TEST(ReportStream, WorkTableHoldsTheReportRowsInOrderAndTheProgressIsTold) {
    rt::app();
    rt::Install y;
    data::TempTable work(y.year, *reportDef());
    int told = 0;
    const Prepared p = prepareInto(ReportId::Category, y.year, categoryAll(), true, work.table(), {},
                                   [&](int, int) { return ++told > 0; });
    ASSERT_FALSE(p.refusal);
    EXPECT_TRUE(p.rows.empty());
    // The same rows, in the same order, as the in-memory run.
    const Prepared memory = preparePrint(ReportId::Category, y.year, categoryAll());
    EXPECT_EQ(p.count, int(memory.rows.size()));
    EXPECT_EQ(rt::codes(readRows(work.table())), rt::codes(memory.rows));
    EXPECT_GE(told, 1);   // at least once, when the rows are written
}

TEST(ReportStream, AStoppedRunLeavesTheWorkTableEmptyAndNoScratchTable) {
    rt::app();
    rt::Install y;
    data::TempTable work(y.year, *reportDef());
    ASSERT_FALSE(prepareInto(ReportId::Category, y.year, categoryAll(), true, work.table()).refusal);
    const QStringList before = files(y.year);
    EXPECT_THROW(prepareInto(ReportId::Category, y.year, categoryAll(), true, work.table(), {},
                             [](int, int) { return false; }),
                 Cancelled);
    EXPECT_EQ(work.table().recordCount(), 0);
    EXPECT_EQ(files(y.year), before);
}

TEST(ReportStream, AStoppedWorkbookLeavesNoFile) {
    rt::app();
    rt::Install y;
    data::TempTable work(y.year, *reportDef());
    const Selection s = categoryAll();
    const Prepared p = prepareInto(ReportId::Category, y.year, s, false, work.table());
    ASSERT_FALSE(p.refusal);
    // Past a few rows, so that the file is begun before the stop.
    const data::Record row = readRows(work.table()).front();
    for (int i = 0; i < 600; ++i) work.table().append(row);
    const SheetSpec sheet = sheetSpecFor(ReportId::Category, p, s);
    const QString path = QDir(y.tmp.path()).filePath("libro.xlsx");
    EXPECT_THROW(writeWorkbook(sheet, work.table(), path, nullptr, [](int done, int) { return done < 300; }),
                 Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    QString error;
    EXPECT_TRUE(writeWorkbook(sheet, work.table(), path, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

}  // namespace
