// The valuation reports' rows written straight into the work table, and a
// run stopped through its progress: nothing is left behind.
#include "Fixture.h"

#include "reports/Sheet.h"

#include <QDir>
#include <QFile>

namespace {

using namespace reports;
using data::Record;

// Leaves order, project and the all-units and all-projects flags at their defaults; tests that
// need others set them on their own copy.
Selection categoryAll() {
    Selection s;
    s.month = 3;
    s.unit = rt::choice(1, "CENTRAL");
    s.second = rt::allChoice();
    return s;
}

// The files of a folder.
QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Runs the same selection twice, once into a work table and once in memory, and compares count and
// code order. The progress callback returns ++told > 0, which is true on every call, so it counts
// calls without stopping the run.
TEST(ReportStream, WorkTableHoldsTheReportRowsInOrderAndTheProgressIsTold) {
    rt::app();
    rt::Install y;
    data::TempTable work(y.year, *reportDef());
    int told = 0;
    const Prepared p = prepareInto(ReportId::Category, y.year, categoryAll(), true, work.table(), {},
                                   [&](int, int) { return ++told > 0; });
    ASSERT_FALSE(p.refusal);
    // A run into a table hands its rows over only there; p carries just their count, which is why
    // the rows are read back from the table below.
    EXPECT_TRUE(p.rows.empty());
    // The same rows, in the same order, as the in-memory run.
    const Prepared memory = preparePrint(ReportId::Category, y.year, categoryAll());
    EXPECT_EQ(p.count, int(memory.rows.size()));
    EXPECT_EQ(rt::codes(readRows(work.table())), rt::codes(memory.rows));
    EXPECT_GE(told, 1);   // at least once, when the rows are written
}

// The report as the building blocks make it in memory: the month's rows
// with their names, ordered (detail) or totalled per group (summaries).
Rows inMemory(ReportId id, const QString& folder, const Selection& s, bool print) {
    // This is the expected side of the field-by-field test, so a change to a report's names,
    // grouping or order has to be made here too.
    Rows rows = fillMonth(folder, filterFor(id, s));
    std::vector<Names> names;
    switch (id) {
    case ReportId::Division:
        names = {Names::Division, Names::Category};
        if (print) names.push_back(Names::AssetType);
        break;
    case ReportId::DivisionSummary:
        // Print needs the category names as well as the division names, while the sheet takes the
        // division names alone.
        names = print ? std::vector<Names>{Names::Category, Names::Division} : std::vector<Names>{Names::Division};
        break;
    case ReportId::Category:
    case ReportId::Project:
        names = {Names::Category};
        if (print) names.push_back(Names::AssetType);
        break;
    case ReportId::CategorySummary: names = {Names::Category}; break;
    case ReportId::SpendingGroup: names = {Names::Category, Names::SpendingGroup}; break;
    }
    // Names are filled before any sorting or totalling, so both work on rows that already carry
    // them.
    for (Names n : names) fillNames(folder, n, rows);
    // The two division reports group on NO_DIVI and the other four on NO_RUBRO. The spending group
    // report is thus totalled per NO_RUBRO first and only then reordered.
    const QString group = id == ReportId::Division || id == ReportId::DivisionSummary ? "NO_DIVI" : "NO_RUBRO";
    switch (id) {
    case ReportId::Division:
    case ReportId::Category:
    case ReportId::Project: {
        // Only the printed project report puts the chosen unit's trimmed name on each row; its
        // sheet keeps what the row had.
        if (print && id == ReportId::Project)
            for (Record& r : rows) r.set("NOM_DISTR", s.unit.name.trimmed());
        const bool sheetByCode = !print && id == ReportId::Category;
        // The category sheet is the one detail report sorted with CNO_CODIGO and a false last
        // argument. Its print, and both forms of the other two, use CORRE and true.
        sortDetail(rows, group, s.order, sheetByCode ? "CNO_CODIGO" : "CORRE", !sheetByCode);
        return rows;
    }
    case ReportId::DivisionSummary:
    case ReportId::CategorySummary:
    case ReportId::SpendingGroup: {
        // Cleared before totalling, so that no single asset's value can reach a group's total row.
        for (Record& r : rows) r.set("NO_UBICA", 0);
        const QStringList sums =
            id == ReportId::SpendingGroup ? QStringList{"VAL_BS"} : print ? printSums() : sheetSums();
        Rows totals = totalsBy(rows, group, sums);
        if (id == ReportId::SpendingGroup) sortBySpendingGroup(totals);
        return totals;
    }
    }
    // Reached only by an id that no case names, since all six cases return.
    return rows;
}

TEST(ReportStream, WorkTableEqualsTheInMemoryReportFieldByField) {
    rt::app();
    rt::Install y;
    // Ties on every order's key (date, correlative, description) within a
    // category and division, an empty date, a blank description, and rows
    // whose category, type and division are in no catalog.
    using F = rt::Fields;
    const rt::Amounts a{"100.00", "1.00", "10.00", "0.10", "0.84"};
    // The first three assets tie on date, correlative, description and division, and are entered
    // as 3, 1, 2. A tie left in entry order therefore gives a different sequence from one settled
    // by code.
    y.valued("T-3", 3, {{"CORRE", "00005"}, {"DESCRIP", "MESA"}, {"FE_HIS", QDate(2023, 5, 1)}, {"NO_DIVI", 4}}, a);
    y.valued("T-1", 3, {{"CORRE", "00005"}, {"DESCRIP", "MESA"}, {"FE_HIS", QDate(2023, 5, 1)}, {"NO_DIVI", 4}}, a);
    y.valued("T-2", 3, {{"CORRE", "00005"}, {"DESCRIP", "MESA"}, {"FE_HIS", QDate(2023, 5, 1)}, {"NO_DIVI", 4}},
             {"0.05", "0.01", "0.00", "0.00", "0.01"});
    y.valued("T-4", 3, F{{"CORRE", ""}, {"DESCRIP", ""}, {"FE_HIS", QDate()}, {"NO_DIVI", 2}}, a);
    y.valued("T-5", 3, {{"DESCRIP", "SIN CATALOGO"}, {"NO_RUBRO", 44}, {"NO_SRUBRO", 9}, {"NO_DIVI", 77}}, a);
    // The lower-case "mesa" sits beside the upper-case "MESA" rows, so both sides must also agree
    // on how letter case sorts.
    y.valued("T-6", 3, {{"DESCRIP", "mesa"}, {"NO_RUBRO", 3}, {"NO_SRUBRO", 4}, {"NO_DIVI", 4}, {"NO_FINAN", 2}}, a);
    // A disposed asset among them.
    y.open("AF_ITEMM")->markDeleted(
        y.valued("T-7", 3, {{"CORRE", "00005"}, {"DESCRIP", "MESA"}, {"NO_DIVI", 4}}, a));

    const ReportId ids[] = {ReportId::Division,        ReportId::DivisionSummary, ReportId::Category,
                            ReportId::CategorySummary, ReportId::SpendingGroup,   ReportId::Project};
    // Six reports, two forms and three orders make 36 combinations; the spending group has no
    // sheet, which removes three and leaves 33.
    for (ReportId id : ids)
        for (bool print : {true, false})
            for (int order : {1, 2, 3}) {
                if (id == ReportId::SpendingGroup && !print) continue;   // no sheet
                Selection s = categoryAll();
                s.order = order;
                s.project = rt::choice(1, "TESORO GENERAL");
                // Both flags are set together, and only the spending group report runs over all
                // units and projects; the rest keep the single unit and project.
                s.allUnits = s.allProjects = id == ReportId::SpendingGroup;
                const std::string what = "report " + std::to_string(int(id)) + (print ? " print" : " sheet") +
                                         " order " + std::to_string(order);
                // Fresh tables on each pass keep one combination's rows out of the next.
                data::TempTable work(y.year, *reportDef()), expected(y.year, *reportDef());
                const Prepared p = prepareInto(id, y.year, s, print, work.table());
                ASSERT_FALSE(p.refusal) << what;
                // The expected rows go through a table of the same definition, so both sides are
                // read back from the same field types and widths and differ only if the report
                // does.
                store(expected.table(), inMemory(id, y.year, s, print));
                const Rows got = readRows(work.table()), want = readRows(expected.table());
                EXPECT_EQ(p.count, int(want.size())) << what;
                // Fatal, unlike the count check above it: the loop below indexes want by got's
                // size and must not run over lists that differ.
                ASSERT_EQ(rt::codes(got), rt::codes(want)) << what;
                for (std::size_t i = 0; i < got.size(); ++i)
                    for (int f = 0; f < got[i].size(); ++f)
                        EXPECT_EQ(got[i].at(f).toString(), want[i].at(f).toString())
                            << what << " row " << i << " field " << reportDef()->fields[f].name.toStdString();
            }
}

TEST(ReportStream, AStoppedRunLeavesTheWorkTableEmptyAndNoScratchTable) {
    rt::app();
    rt::Install y;
    data::TempTable work(y.year, *reportDef());
    // A complete run first fills the table, so the zero count after the stop shows that these
    // earlier rows are gone too, not just that none were added.
    ASSERT_FALSE(prepareInto(ReportId::Category, y.year, categoryAll(), true, work.table()).refusal);
    // Listed after the complete run, so that any file it creates is in both lists and only a
    // leftover of the stopped run can make them differ.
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
    // With 600 copies added, the callback's limit of 300 falls well inside the table and the stop
    // comes midway through the rows.
    for (int i = 0; i < 600; ++i) work.table().append(row);
    const SheetSpec sheet = sheetSpecFor(ReportId::Category, p, s);
    const QString path = QDir(y.tmp.path()).filePath("libro.xlsx");
    EXPECT_THROW(writeWorkbook(sheet, work.table(), path, nullptr, [](int done, int) { return done < 300; }),
                 Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    QString error;
    // The same path is written again without a stop, which shows that the table and the target are
    // still usable after the cancelled attempt.
    EXPECT_TRUE(writeWorkbook(sheet, work.table(), path, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

// A member of a workbook file (a zip archive), read with Python's zipfile.
QByteArray member(const QString& xlsx, const QString& name) {
    QString out;
    // The path and member name travel as arguments, so they need no quoting inside the script. A
    // non-zero exit fails the test but does not end it, and whatever was captured is still
    // returned.
    EXPECT_EQ(testsupport::run("python3",
                               {"-c",
                                "import sys, zipfile; "
                                "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                                xlsx, name},
                               &out),
              0);
    return out.toUtf8();
}

TEST(ReportStream, AWorkbookWrittenAsTheRowsComeEqualsTheOneOfTheWorkTableAndAStopLeavesNoFile) {
    rt::app();
    rt::Install y;
    const QString folder = y.tmp.path();
    // One detail report and one summary, as the rows of the two are produced differently.
    for (ReportId id : {ReportId::Category, ReportId::DivisionSummary}) {
        Selection s = categoryAll();
        s.order = 3;
        data::TempTable work(y.year, *reportDef());
        const Prepared p = prepareInto(id, y.year, s, false, work.table());
        ASSERT_FALSE(p.refusal);
        const QString fromTable = QDir(folder).filePath("tabla.xlsx"), streamed = QDir(folder).filePath("filas.xlsx");
        ASSERT_TRUE(writeWorkbook(sheetSpecFor(id, p, s), work.table(), fromTable));
        bool written = false;
        // The callback receives the run's count before it walks the rows, and the workbook is
        // written inside it, while the walk is valid.
        const Prepared q = prepareEach(id, y.year, s, false, [&](const Prepared& run, const RowWalk& rows) {
            EXPECT_EQ(run.count, p.count);
            written = writeWorkbook(sheetSpecFor(id, run, s), rows, streamed);
        });
        // Stays false if the callback was never called, so this catches a skipped write as well as
        // a failed one.
        ASSERT_TRUE(written);
        EXPECT_EQ(q.count, p.count);
        // Only the sheet's XML is compared, because zip archives also store file times that can
        // differ between two equal workbooks.
        EXPECT_EQ(member(streamed, "xl/worksheets/sheet1.xml"), member(fromTable, "xl/worksheets/sheet1.xml"));

        // A detail sheet stopped while its rows are written: no file (the
        // summaries' few rows are written without a stop).
        if (id != ReportId::Category) continue;
        const QString stopped = QDir(folder).filePath("parado.xlsx");
        // Progress answers !writing, so preparation runs unhindered and the first report after the
        // callback starts is the one that cancels.
        bool writing = false;
        EXPECT_THROW(prepareEach(
                         id, y.year, s, false,
                         [&](const Prepared& run, const RowWalk& rows) {
                             writing = true;
                             // No progress function is passed here; the stop has to come from the
                             // one given to prepareEach.
                             writeWorkbook(sheetSpecFor(id, run, s), rows, stopped);
                         },
                         {}, [&](int, int) { return !writing; }),
                     Cancelled);
        // Confirms that the cancel came after writing had begun; otherwise the missing file would
        // prove nothing.
        EXPECT_TRUE(writing);
        EXPECT_FALSE(QFile::exists(stopped));
    }
}

}  // namespace
