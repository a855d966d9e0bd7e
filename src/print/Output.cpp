// The outputs of the report writer: PDF file, preview, printer. All of them
// lay the report out once and paint it with paintPages.

#include "Render.h"
#include "Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace print {

namespace {

// The printer of the program: the one chosen in printerSetup, else the default.
QPrinter& sharedPrinter() {
    static std::unique_ptr<QPrinter> printer;
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

// The layout's own page: its size and orientation, no margins. Applied
// again after every dialog, which may have put the printer's own paper in.
void usePage(QPrinter& printer, const Layout& layout) {
    printer.setFullPage(true);
    printer.setPageSize(layout.pageSize);
    printer.setPageOrientation(layout.orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void fitPrinter(QPrinter& printer, const Layout& layout, const QString& name) {
    usePage(printer, layout);
    printer.setDocName(name);
    // A print to file proposes the document's own file, never the file of
    // the print before.
    if (!printer.outputFileName().isEmpty())
        printer.setOutputFileName(documentFileName(printer.outputFileName(), name));
}

Result failed(const QString& error) {
    Result r;
    r.ok = false;
    r.error = error;
    return r;
}

Result toPrinter(const Layout& layout, const Pages& pages, QPrinter& printer) {
    usePage(printer, layout);
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(QStringLiteral("No se puede imprimir en la impresora \"%1\"").arg(printer.printerName()));
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    paintPages(layout, pages, painter, printer, from, to);
    painter.end();
    Result r;
    r.pages = pages.count();
    r.printed = true;
    return r;
}

// Preview; returns the dialog's result (Accepted when printed from it).
int runPreview(const Report& report, const Pages& pages, QPrinter& printer, QWidget* parent) {
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Vista previa: %1").arg(report.name()));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        usePage(*p, *report.layout());
        QPainter painter(p);
        int from = 0, to = 0;
        if (p->printRange() == QPrinter::PageRange) {
            from = p->fromPage();
            to = p->toPage();
        }
        paintPages(*report.layout(), pages, painter, *p, from, to);
    });
    dlg.resize(1000, 760);
    return dlg.exec();
}

}  // namespace

Result paint(const Report& report, const RowSource& rows, QPainter& painter, QPagedPaintDevice& device) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    paintPages(*report.layout(), pages, painter, device);
    Result r;
    r.pages = pages.count();
    r.printed = true;
    return r;
}

Result renderPdf(const Report& report, const RowSource& rows, const QString& path) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    const Layout& layout = *report.layout();
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(layout.pageSize, layout.orientation, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(report.name());
    writer.setCreator(QStringLiteral("Volminar"));
    QPainter painter;
    if (!painter.begin(&writer)) return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    paintPages(layout, pages, painter, writer);
    if (!painter.end()) return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    Result r;
    r.pages = pages.count();
    r.printed = true;
    return r;
}

QString documentFileName(const QString& previousFile, const QString& document) {
    const QString folder =
        previousFile.isEmpty() ? QDir::currentPath() : QFileInfo(previousFile).absolutePath();
    QString base = document.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    base.replace(unsafe, QStringLiteral("_"));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("documento"));
    QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pdf"));
    return path;
}

Result printOn(const Report& report, const RowSource& rows, QPrinter& printer) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    return toPrinter(*report.layout(), pages, printer);
}

Result previewThenPrint(const Report& report, const RowSource& rows, QWidget* parent) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    QPrinter& printer = sharedPrinter();
    fitPrinter(printer, *report.layout(), report.name());
    Result r;
    r.pages = pages.count();
    if (runPreview(report, pages, printer, parent) == QDialog::Accepted) {
        r.printed = true;  // printed from the preview's own button
        return r;
    }
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Imprimir: %1").arg(report.name()));
    if (dlg.exec() != QDialog::Accepted) return r;
    return toPrinter(*report.layout(), pages, printer);
}

Result previewOnly(const Report& report, const RowSource& rows, QWidget* parent) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    QPrinter& printer = sharedPrinter();
    fitPrinter(printer, *report.layout(), report.name());
    Result r;
    r.pages = pages.count();
    r.printed = runPreview(report, pages, printer, parent) == QDialog::Accepted;
    return r;
}

Result printDirect(const Report& report, const RowSource& rows) {
    Pages pages;
    QString error;
    if (!report.layOut(rows, pages, &error)) return failed(error);
    QPrinter& printer = sharedPrinter();
    if (printer.outputFormat() != QPrinter::NativeFormat) printer.setOutputFormat(QPrinter::NativeFormat);
    if (printer.printerName().isEmpty()) {
        QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (def.isNull()) return failed(QStringLiteral("No hay una impresora predeterminada"));
        printer.setPrinterName(def.printerName());
    }
    printer.setPrintRange(QPrinter::AllPages);
    printer.setCopyCount(1);
    fitPrinter(printer, *report.layout(), report.name());
    return toPrinter(*report.layout(), pages, printer);
}

bool hasDirectPrinter() {
    return !sharedPrinter().printerName().isEmpty() || !QPrinterInfo::defaultPrinter().isNull();
}

Result printLayout(const QString& name, const RowSource& rows, const Variables& vars, Output output,
                   shell::Messenger& messenger, QWidget* parent) {
    Report report = Report::load(name);
    Result r;
    if (!report.ok()) {
        r = failed(report.error());
    } else {
        report.setVariables(vars);
        switch (output) {
        case Output::PreviewThenPrint: r = previewThenPrint(report, rows, parent); break;
        case Output::PreviewOnly: r = previewOnly(report, rows, parent); break;
        case Output::Direct: r = printDirect(report, rows); break;
        }
    }
    if (!r.ok) messenger.show(r.notice());
    return r;
}

bool printerSetup(QWidget* parent) {
    QPrintDialog dlg(&sharedPrinter(), parent);
    dlg.setWindowTitle(QStringLiteral("Elegir Impresora"));
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace print
