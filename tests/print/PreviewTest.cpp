// The preview and the printer dialog, driven from a timer as a user would.
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTimer>

namespace {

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
    int previewPages = -1;
    bool sawPrintDialog = false;
    QTimer timer;
    QElapsedTimer clock;

    User() {
        clock.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w)) {
                auto* pw = preview->findChild<QPrintPreviewWidget*>();
                if (pw && pw->pageCount() > 0) {
                    previewPages = pw->pageCount();
                    preview->reject();
                }
            } else if (auto* dlg = qobject_cast<QPrintDialog*>(w)) {
                sawPrintDialog = true;
                dlg->reject();
            }
            if (clock.elapsed() > 10000 && w) w->close();  // never hang the run
        });
        timer.start();
    }
};

TEST(PrintPreview, PreviewShowsEveryPage) {
    print::MemoryRows rows({"N"});
    for (int i = 0; i < 60; ++i) rows.add({data::Decimal(i)});
    print::Report report = pagedReport();
    int pages = report.check(rows).pages;
    ASSERT_GT(pages, 1);

    User user;
    print::Result r = print::previewOnly(report, rows);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(user.previewPages, pages);
    EXPECT_FALSE(user.sawPrintDialog);
    EXPECT_FALSE(r.printed);
}

TEST(PrintPreview, ClosingThePreviewOpensThePrinterDialogAndCancelPrintsNothing) {
    print::MemoryRows rows({"N"});
    rows.add({data::Decimal(1)});
    User user;
    print::Result r = print::previewThenPrint(pagedReport(), rows);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(user.previewPages, 1);
    EXPECT_TRUE(user.sawPrintDialog);
    EXPECT_FALSE(r.printed);
}

TEST(PrintPreview, StraightToThePrinterWithoutOneIsAMessage) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
    print::MemoryRows rows({"N"});
    print::Result r = print::printDirect(pagedReport(), rows);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "No hay una impresora predeterminada");
    EXPECT_FALSE(r.printed);
}

}  // namespace
