// The outputs of the report writer: PDF file, preview, printer. All of them
// lay the report out page by page and paint each page as it is finished (with
// paintPages, or for a PDF file straight into the file with PdfWriter, which
// follows paintPages' rules), so that no output holds the whole report.

#include "PdfWriter.h"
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
#include <QSaveFile>
#include <memory>
#include <optional>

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

Result cancelledResult() {
    Result r;
    r.cancelled = true;
    return r;
}

// Lays the report out page by page into `sink`; a layout error, a cancel
// or any other failure comes back in the Result (what the sink throws of
// its own passes through).
Result layOutInto(const Report& report, const RowSource& rows, const PageSink& sink, int pageCount) {
    const Layout& layout = *report.layout();
    Result r;
    try {
        r.pages = paginate(layout, rows, report.variables(), sink, report.progress(), pageCount);
        r.printed = true;
    } catch (const RenderError& e) {
        r = failed(e.text);
    } catch (const RenderCancelled&) {
        r = cancelledResult();
    } catch (const std::exception& e) {
        r = failed(QStringLiteral("Error al preparar el reporte %1: %2").arg(layout.path, QString::fromUtf8(e.what())));
    }
    return r;
}

// Lays the report out page by page and paints each page as it is finished
// (pages [from, to], 1-based, 0 = all); the pages are never all in memory.
// `pageCount`, when known, spares the counting pass of a layout that prints
// it. `painted` tells whether any page reached the device.
Result stream(const Report& report, const RowSource& rows, QPainter& painter, QPagedPaintDevice& device, int from = 0,
              int to = 0, int pageCount = 0, bool* painted = nullptr) {
    const Layout& layout = *report.layout();
    PaintCache cache;
    bool started = false;
    Pages one;
    one.paper = layout.paperSize();
    one.pages.resize(1);
    const PageSink sink = [&](std::vector<DrawItem>& page, int number) {
        if ((from > 0 && number < from) || (to > 0 && number > to)) return;
        if (started) device.newPage();
        started = true;
        one.pages[0].swap(page);
        paintPages(layout, one, painter, device, 0, 0, &cache);
        one.pages[0].clear();
    };
    const Result r = layOutInto(report, rows, sink, pageCount);
    if (painted) *painted = started;
    return r;
}

// The PDF written straight from the laid-out pages (see PdfWriter); nullopt
// when a text needs Qt's engine, with nothing left behind.
std::optional<Result> directPdf(const Report& report, const RowSource& rows, const QString& path, int from, int to,
                                int pageCount) {
    const Layout& layout = *report.layout();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    PdfWriter writer(file, layout, report.name());
    const PageSink sink = [&](std::vector<DrawItem>& page, int number) {
        if ((from > 0 && number < from) || (to > 0 && number > to)) return;
        writer.addPage(page);
    };
    Result r;
    try {
        r = layOutInto(report, rows, sink, pageCount);
    } catch (const PdfTextUnsupported&) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!r.ok || r.cancelled) {
        file.cancelWriting();
        return r;
    }
    if (!writer.finish() || !file.commit()) return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    return r;
}

Result toPrinter(const Report& report, const RowSource& rows, QPrinter& printer, int pageCount) {
    usePage(printer, *report.layout());
    // A print to a PDF file is written straight from the pages where the
    // layout's fonts allow it, as renderPdf does (the same file, much
    // sooner); several copies and texts those fonts cannot show go through
    // Qt's engine.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        printer.copyCount() == 1 && PdfWriter::supports(*report.layout())) {
        int from = 0, to = 0;
        if (printer.printRange() == QPrinter::PageRange) {
            from = printer.fromPage();
            to = printer.toPage();
        }
        if (std::optional<Result> r = directPdf(report, rows, printer.outputFileName(), from, to, pageCount)) return *r;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(QStringLiteral("No se puede imprimir en la impresora \"%1\"").arg(printer.printerName()));
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    Result r = stream(report, rows, painter, printer, from, to, pageCount);
    // A print that failed or was cancelled half-way is not sent.
    if (!r.ok || r.cancelled) printer.abort();
    painter.end();
    return r;
}

// Preview; returns the dialog's result (Accepted when printed from it). The
// preview lays the pages out again each time it asks for them.
int runPreview(const Report& report, const RowSource& rows, int pageCount, QPrinter& printer, QWidget* parent,
               Result* failure) {
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Vista previa: %1").arg(report.name()));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        // The pages being laid out are not painted on the screen before they
        // are complete (the progress display lets the windows repaint).
        struct Frozen {
            QWidget& w;
            const bool was;
            explicit Frozen(QWidget& w) : w(w), was(w.updatesEnabled()) { w.setUpdatesEnabled(false); }
            ~Frozen() { w.setUpdatesEnabled(was); }
        } frozen(dlg);
        usePage(*p, *report.layout());
        QPainter painter(p);
        int from = 0, to = 0;
        if (p->printRange() == QPrinter::PageRange) {
            from = p->fromPage();
            to = p->toPage();
        }
        Result r = stream(report, rows, painter, *p, from, to, pageCount);
        if (!r.ok || r.cancelled) {
            if (failure) *failure = r;
            QMetaObject::invokeMethod(&dlg, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    dlg.resize(1000, 760);
    return dlg.exec();
}

// The page count of a report before it is shown (its layout errors come
// out here, before any window opens).
Result countFirst(const Report& report, const RowSource& rows) {
    if (!report.ok())
        return failed(report.error().isEmpty() ? QStringLiteral("No se cargó ningún formato de reporte") : report.error());
    return report.check(rows);
}

}  // namespace

Result paint(const Report& report, const RowSource& rows, QPainter& painter, QPagedPaintDevice& device) {
    if (!report.ok()) return countFirst(report, rows);
    return stream(report, rows, painter, device);
}

Result renderPdf(const Report& report, const RowSource& rows, const QString& path) {
    if (!report.ok()) return countFirst(report, rows);
    // Written straight from the pages where the layout's fonts allow it
    // (much faster); a document with a text those fonts cannot show goes
    // through Qt's engine instead, from the start.
    if (PdfWriter::supports(*report.layout()))
        if (std::optional<Result> r = directPdf(report, rows, path, 0, 0, 0)) return *r;
    return renderPdfWithPainter(report, rows, path);
}

Result renderPdfWithPainter(const Report& report, const RowSource& rows, const QString& path) {
    if (!report.ok()) return countFirst(report, rows);
    const Layout& layout = *report.layout();
    // Written beside the file and put in its place when complete: a failed
    // or cancelled output leaves no half-written file (nor loses an
    // earlier one).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    Result r;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(layout.pageSize, layout.orientation, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(report.name());
        writer.setCreator(QStringLiteral("Volminar"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
        }
        r = stream(report, rows, painter, writer);
        if (!painter.end() && r.ok && !r.cancelled)
            r = failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
    }
    if (!r.ok || r.cancelled) {
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path));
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
    const Result counted = countFirst(report, rows);
    if (!counted.ok || counted.cancelled) return counted;
    return toPrinter(report, rows, printer, counted.pages);
}

Result previewThenPrint(const Report& report, const RowSource& rows, QWidget* parent) {
    Result r = countFirst(report, rows);
    if (!r.ok || r.cancelled) return r;
    const int pages = r.pages;
    QPrinter& printer = sharedPrinter();
    fitPrinter(printer, *report.layout(), report.name());
    Result failure;
    if (runPreview(report, rows, pages, printer, parent, &failure) == QDialog::Accepted) {
        r.printed = true;  // printed from the preview's own button
        return r;
    }
    if (!failure.ok || failure.cancelled) return failure;
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Imprimir: %1").arg(report.name()));
    if (dlg.exec() != QDialog::Accepted) return r;
    return toPrinter(report, rows, printer, pages);
}

Result previewOnly(const Report& report, const RowSource& rows, QWidget* parent) {
    Result r = countFirst(report, rows);
    if (!r.ok || r.cancelled) return r;
    QPrinter& printer = sharedPrinter();
    fitPrinter(printer, *report.layout(), report.name());
    Result failure;
    r.printed = runPreview(report, rows, r.pages, printer, parent, &failure) == QDialog::Accepted;
    if (!failure.ok || failure.cancelled) return failure;
    return r;
}

Result printDirect(const Report& report, const RowSource& rows) {
    Result counted = countFirst(report, rows);
    if (!counted.ok || counted.cancelled) return counted;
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
    return toPrinter(report, rows, printer, counted.pages);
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
