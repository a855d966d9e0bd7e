// Outputs laid out and painted page by page: the progress they tell, and a
// stop asked through it, which prints nothing and leaves no file.
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QTimer>

namespace {

// The header prints PAGES, so the layout needs the total before it can paint page one; the
// two-pass progress checked below rests on that expression. The small page and the fixed row
// height spread 200 rows over more than three pages.
print::Report pagedReport() {
    print::Report r = print::Report::fromXml(
        "<report page=\"A5\" margins=\"10\"><pageHeader height=\"8\">"
        "<expr value=\"'Página ' + PAGE + ' de ' + PAGES\" x=\"0\" y=\"0\" w=\"100\"/></pageHeader>"
        "<detail height=\"6\"><field name=\"N\" x=\"0\" y=\"0\" w=\"30\"/></detail></report>",
        "paginas.xml");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    return r;
}

// The values run from 0 to n - 1, so 200 rows end in 199, the text looked for in the painted PDF.
print::MemoryRows numbers(int n) {
    print::MemoryRows rows({"N"});
    for (int i = 0; i < n; ++i) rows.add({data::Decimal(i)});
    return rows;
}

// The final "-" makes pdftotext write to standard output, which run collects in out.
QString pdfText(const QString& pdf) {
    QString out, err;
    EXPECT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &out, &err), 0) << err.toStdString();
    return out;
}

TEST(PrintStream, ProgressTellsEveryPageAndTheCountOnceKnown) {
    const print::MemoryRows rows = numbers(200);
    print::Report report = pagedReport();
    std::vector<std::pair<int, int>> told;
    // Returning true lets the work go on and false stops it. The first number is the page, the
    // second the total, which stays 0 while pages are still being counted.
    report.setProgress([&](int page, int pages) {
        told.push_back({page, pages});
        return true;
    });
    testsupport::TempFolder dir;
    const print::Result r = print::renderPdf(report, rows, dir.file("a.pdf"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_GT(r.pages, 3);
    // The page count is printed, so the pages are counted first, then painted
    // knowing it.
    ASSERT_EQ(int(told.size()), 2 * r.pages);
    // With 4 pages, told holds (1,0) to (4,0) and then (1,4) to (4,4), so the painting half starts
    // at index r.pages.
    for (int i = 0; i < r.pages; ++i) {
        EXPECT_EQ(told[i], std::make_pair(i + 1, 0));
        EXPECT_EQ(told[r.pages + i], std::make_pair(i + 1, r.pages));
    }
    const QString text = pdfText(dir.file("a.pdf"));
    // arg replaces both %1 marks, so with 4 pages this looks for "Página 4 de 4", the header of
    // the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(r.pages)));
    EXPECT_TRUE(text.contains("199"));
}

TEST(PrintStream, AStoppedPdfLeavesNoFileAndKeepsAnEarlierOne) {
    const print::MemoryRows rows = numbers(200);
    print::Report report = pagedReport();
    // Counting passes (2, 0), which returns true and goes on; painting passes (2, total), which
    // returns false.
    report.setProgress([](int page, int pages) { return !(pages > 0 && page == 2); });  // while painting
    testsupport::TempFolder dir;
    print::Result r = print::renderPdf(report, rows, dir.file("new.pdf"));
    // A stop is not an error: ok stays true, so a caller has to look at cancelled as well.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.printed);
    EXPECT_FALSE(QFile::exists(dir.file("new.pdf")));

    {
        // The inner scope closes the file, so its bytes are on disk before the next render is
        // aimed at the same path.
        QFile old(dir.file("old.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    r = print::renderPdf(report, rows, dir.file("old.pdf"));
    EXPECT_TRUE(r.cancelled);
    QFile old(dir.file("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.pdf"});  // no half-written file beside it
}

TEST(PrintStream, AStopWhileCountingOrPreviewingShowsNoPreview) {
    const print::MemoryRows rows = numbers(200);
    bool sawPreview = false;
    // The preview is modal and runs its own event loop, so the test can only look at it from a
    // timer. Rejecting it there also keeps the test from waiting for a user.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            sawPreview = true;
            d->reject();
        }
    });
    watch.start();
    for (bool whilePainting : {false, true}) {
        sawPreview = false;
        print::Report report = pagedReport();
        // With whilePainting false the stop falls on (2, 0), with true on (2, total), so one
        // lambda serves both passes.
        report.setProgress([&](int page, int pages) { return !(page == 2 && (pages > 0) == whilePainting); });
        const print::Result r = print::previewThenPrint(report, rows);
        EXPECT_TRUE(r.cancelled) << whilePainting;
        EXPECT_FALSE(r.printed);
        // Stopped while counting, no preview opens; stopped while the preview
        // paints, it goes by itself, and no printer dialog follows.
        if (!whilePainting) {
            EXPECT_FALSE(sawPreview);
        }
    }
}

TEST(PrintStream, CheckCountsWithoutKeepingPages) {
    const print::MemoryRows rows = numbers(200);
    print::Report report = pagedReport();
    int calls = 0;
    // The first two calls return true and the third false. The count of exactly 3 then shows that
    // nothing is called after a stop.
    report.setProgress([&](int, int) { return ++calls < 3; });
    print::Result r = report.check(rows);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 3);
    // An empty function removes the callback, so the same report can now be counted to its end.
    report.setProgress({});
    r = report.check(rows);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_GT(r.pages, 3);
}

}  // namespace
