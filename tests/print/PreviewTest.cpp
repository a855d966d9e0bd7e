// The preview and the printer dialog, driven from a timer as a user would.
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <functional>

namespace {

// On an upright A5 sheet, 210 high, the margins and the header leave 182, room for thirty bands of
// 6. So 60 rows take two pages and 200 rows take seven, enough for the tests that need several.
print::Report pagedReport() {
    print::Report r = print::Report::fromXml(
        "<report page=\"A5\" margins=\"10\"><pageHeader height=\"8\"><text x=\"0\" y=\"0\" w=\"100\">Cabecera</text>"
        "</pageHeader><detail height=\"6\"><field name=\"N\" x=\"0\" y=\"0\" w=\"30\"/></detail></report>",
        "paginas.xml");
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    return r;
}

// Watches for modal dialogs: records the preview's page count and closes the
// preview, then cancels the printer dialog.
struct User {
    // Stays at -1 until a preview with at least one page has been seen, so a test in which no
    // preview opened cannot pass by chance.
    int previewPages = -1;
    bool sawPrintDialog = false;
    QTimer timer;
    QElapsedTimer clock;

    User() {
        clock.start();
        timer.setInterval(20);
        // The dialogs block the test in their own event loop, where this timer goes on firing. A
        // User must therefore exist before the call that opens a dialog, and stay alive until that
        // call returns.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w)) {
                auto* pw = preview->findChild<QPrintPreviewWidget*>();
                // The preview may be up before its pages are made. While the count is zero nothing
                // is done and the next tick, 20 ms later, looks again.
                if (pw && pw->pageCount() > 0) {
                    previewPages = pw->pageCount();
                    preview->reject();
                }
            } else if (auto* dlg = qobject_cast<QPrintDialog*>(w)) {
                sawPrintDialog = true;
                dlg->reject();
            }
            // The ten seconds run from the construction of User, not from the opening of each
            // dialog, and after them whatever modal window is up gets closed.
            if (clock.elapsed() > 10000 && w) w->close();  // never hang the run
        });
        timer.start();
    }
};

TEST(PrintPreview, PreviewShowsEveryPage) {
    print::MemoryRows rows({"N"});
    for (int i = 0; i < 60; ++i) rows.add({data::Decimal(i)});
    print::Report report = pagedReport();
    // The count expected of the preview comes from a check of the same report and rows, not from a
    // fixed number, so a change in the layout does not break the test.
    int pages = report.check(rows).pages;
    ASSERT_GT(pages, 1);

    User user;
    print::Result r = print::previewOnly(report, rows);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(user.previewPages, pages);
    EXPECT_FALSE(user.sawPrintDialog);
    // Closing the preview is no error: the result is ok and only its printed flag tells that
    // nothing went to paper.
    EXPECT_FALSE(r.printed);
}

TEST(PrintPreview, ClosingThePreviewOpensThePrinterDialogAndCancelPrintsNothing) {
    print::MemoryRows rows({"N"});
    rows.add({data::Decimal(1)});
    User user;
    // The call returns after both dialogs are gone. User rejects the preview first, and the
    // printer dialog that follows on a later tick, so the flag below proves that closing the one
    // led to the other.
    print::Result r = print::previewThenPrint(pagedReport(), rows);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(user.previewPages, 1);
    EXPECT_TRUE(user.sawPrintDialog);
    EXPECT_FALSE(r.printed);
}

TEST(PrintPreview, StraightToThePrinterWithoutOneIsAMessage) {
    // With a default printer present, the call below would really send a job to it.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
    print::MemoryRows rows({"N"});
    print::Result r = print::printDirect(pagedReport(), rows);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "No hay una impresora predeterminada");
    EXPECT_FALSE(r.printed);
}

}  // namespace

namespace {

// Shows each preview to `look` and closes it.
void previewWith(const print::Report& report, const print::RowSource& rows,
                 const std::function<void(QPrintPreviewDialog*)>& look) {
    // A local timer is enough, because previewOnly does not return before the preview is closed;
    // the captured references stay valid for as long as it can fire.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            // The caller's function runs while the preview is still open, which is when its
            // printer can be read or changed.
            look(preview);
            preview->reject();
        }
    });
    timer.start();
    print::previewOnly(report, rows);
}

// The file name passed in gives the document its name: AF_TRANS.xml leads to a proposed
// AF_TRANS.pdf.
print::Report named(const char* file) {
    print::Report r = print::Report::fromXml(
        "<report page=\"A5\" margins=\"10\"><detail height=\"6\"><field name=\"N\" x=\"0\" y=\"0\" w=\"30\"/>"
        "</detail></report>",
        file);
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    return r;
}

}  // namespace

TEST(PrintToFile, ProposesTheDocumentsOwnFileAndNeverOverwrites) {
    testsupport::TempFolder dir;
    const QString first = dir.file("AF_DOCALTA.pdf");
    // The folder comes from the previous file, or is the current one when there is none; the name
    // comes from the document, with the slash and the colon, unfit for file names, turned into
    // underscores.
    struct Case {
        QString previous, document, expected;
    } cases[] = {
        {first, "AF_TRANS", dir.file("AF_TRANS.pdf")},
        {QString(), "AF_TRANS", QDir::current().filePath("AF_TRANS.pdf")},
        {first, "a/b:c", dir.file("a_b_c.pdf")},
    };
    for (const Case& c : cases) EXPECT_EQ(print::documentFileName(c.previous, c.document), c.expected) << c.document.toStdString();
    // An existing file is never proposed again.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(print::documentFileName(first, "AF_DOCALTA"), dir.file("AF_DOCALTA_2.pdf"));
    QFile(dir.file("AF_DOCALTA_2.pdf")).open(QIODevice::WriteOnly);
    EXPECT_EQ(print::documentFileName(first, "AF_DOCALTA"), dir.file("AF_DOCALTA_3.pdf"));

    // The program's printer, after a print to file of one document, proposes
    // the next document's own file.
    print::MemoryRows rows({"N"});
    rows.add({data::Decimal(1)});
    // Setting the name on the preview's printer stands in for a print to file. The next preview
    // must start from it: same folder, new document name.
    previewWith(named("AF_DOCALTA.xml"), rows, [&](QPrintPreviewDialog* p) { p->printer()->setOutputFileName(first); });
    QString proposed;
    previewWith(named("AF_TRANS.xml"), rows, [&](QPrintPreviewDialog* p) { proposed = p->printer()->outputFileName(); });
    EXPECT_EQ(proposed, dir.file("AF_TRANS.pdf"));
    // AF_DOCALTA.pdf and AF_DOCALTA_2.pdf both exist from the steps above, so the free name is _3.
    previewWith(named("AF_DOCALTA.xml"), rows, [&](QPrintPreviewDialog* p) { proposed = p->printer()->outputFileName(); });
    EXPECT_EQ(proposed, dir.file("AF_DOCALTA_3.pdf"));
}

TEST(PrintToFile, LabelPrintsOnItsOwnPage) {
    testsupport::TempFolder dir;
    print::Report label = print::Report::load("AF_LABEL1");
    ASSERT_TRUE(label.ok()) << label.error().toStdString();
    label.setVariable("diario1", data::Value(QStringLiteral("EMPRESA DEMO S.A.")));
    label.setVariable("lcImage_", data::Value(QString()));
    print::MemoryRows rows({"NOM_SRUBRO"});
    rows.add({data::Value(QStringLiteral("ESCRITORIO"))});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("etiqueta.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));   // as the printer dialog may leave it
    const print::Result r = print::printOn(label, rows, printer);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QString info;
    ASSERT_EQ(testsupport::run("pdfinfo", {dir.file("etiqueta.pdf")}, &info), 0);
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = size.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // Points become millimetres at 25.4 / 72: the label's 62 by 34 is about 175.7 by 96.4 points.
    // Letter size left on the printer would miss by far.
    EXPECT_NEAR(m.captured(1).toDouble() * 25.4 / 72, 62.0, 0.5);
    EXPECT_NEAR(m.captured(2).toDouble() * 25.4 / 72, 34.0, 0.5);
}

// The preview's own print button, to a PDF file, writes the file every other
// way to a PDF writes (beside its place, renamed when complete): a print
// stopped half-way leaves no file that looks complete, and keeps the one
// that was there.
TEST(PrintToFile, ThePreviewsPrintButtonWritesTheFileWholeOrNotAtAll) {
    testsupport::TempFolder dir;
    print::MemoryRows rows({"N"});
    for (int i = 0; i < 200; ++i) rows.add({data::Decimal(i)});
    print::Report report = pagedReport();
    const int pages = report.check(rows).pages;
    ASSERT_GT(pages, 3);
    bool stop = false;
    int told = 0;
    // Returning false stops the print. While stop is false the counter does not move; once it is
    // true the first two calls go on and the third stops, leaving told at 3 or more.
    report.setProgress([&](int, int) { return !(stop && ++told > 2); });
    const QString file = dir.file("vista.pdf");
    auto printFromPreview = [&] {
        previewWith(report, rows, [&](QPrintPreviewDialog* p) {
            auto* widget = p->findChild<QPrintPreviewWidget*>();
            ASSERT_NE(widget, nullptr);
            p->printer()->setOutputFormat(QPrinter::PdfFormat);
            p->printer()->setOutputFileName(file);
            p->printer()->setPrintRange(QPrinter::AllPages);
            widget->print();
        });
    };
    printFromPreview();
    QString info;
    ASSERT_EQ(testsupport::run("pdfinfo", {file}, &info), 0);
    EXPECT_TRUE(info.contains(QRegularExpression("Producer:\\s+Volminar"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    QString out, err;
    EXPECT_EQ(testsupport::run("qpdf", {"--check", file}, &out, &err), 0) << out.toStdString() << err.toStdString();
    const QDateTime written = QFileInfo(file).lastModified();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    stop = true;
    printFromPreview();
    // Shows that the second print really ran up to the stop; without that, an unchanged file would
    // prove nothing.
    EXPECT_GT(told, 2);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).lastModified(), written);  // the earlier file, untouched
    // No half-written file may be left beside the finished one either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"vista.pdf"});
}
