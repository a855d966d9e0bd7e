// The outputs of the report writer: PDF file, preview, printer. All of them
// lay the report out page by page and draw each page as it is finished, so
// that no output holds the whole report: the preview and the printer with
// paintPages, and every PDF file (renderPdf, a print to file from the
// printer dialog or from the preview's button) straight into the file with
// PdfWriter, beside its place and renamed when complete.

#include "PdfWriter.h"
#include "Render.h"
#include "Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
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

// Every PDF file: written straight from the laid-out pages (see PdfWriter)
// beside its place, and put there only when complete, so that a failed or
// cancelled output leaves no half-written file (nor loses an earlier one).
Result writePdf(const Report& report, const RowSource& rows, const QString& path, int from = 0, int to = 0,
                int pageCount = 0, int copies = 1, bool collate = true) {
    PdfDocument file(path, report);
    const Result r = file.add(report, rows, from, to, pageCount, copies, collate);
    if (!r.ok || r.cancelled) return r;
    const Result done = file.finish();
    return done.ok ? r : done;
}

// The pages a printer is asked for (0 = all).
std::pair<int, int> rangeOf(const QPrinter& printer) {
    if (printer.printRange() == QPrinter::PageRange) return {printer.fromPage(), printer.toPage()};
    return {0, 0};
}

// A printer that prints to a PDF file: the file is written as renderPdf
// writes it.
bool toPdfFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

Result toPrinter(const Report& report, const RowSource& rows, QPrinter& printer, int pageCount) {
    usePage(printer, *report.layout());
    const auto [from, to] = rangeOf(printer);
    if (toPdfFile(printer))
        return writePdf(report, rows, printer.outputFileName(), from, to, pageCount, printer.copyCount(),
                        printer.collateCopies());
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(QStringLiteral("No se puede imprimir en la impresora \"%1\"").arg(printer.printerName()));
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
        // The pages shown are recorded by the preview's own engine; the
        // preview's print button sends them to the printer as any print
        // goes (a PDF file the same file renderPdf writes).
        const bool shown = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture;
        Result r;
        if (!shown) {
            r = toPrinter(report, rows, *p, pageCount);
        } else {
            QPainter painter(p);
            const auto [from, to] = rangeOf(*p);
            r = stream(report, rows, painter, *p, from, to, pageCount);
        }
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

struct PdfDocument::Impl {
    QString path;
    QSaveFile file;
    std::unique_ptr<PdfWriter> writer;
    Result failure;
    explicit Impl(const QString& p) : path(p), file(p) {}
    Result cannotWrite() const { return failed(QStringLiteral("No se puede escribir el archivo %1").arg(path)); }
};

PdfDocument::PdfDocument(const QString& path, const Report& first) : d_(std::make_unique<Impl>(path)) {
    if (!first.ok()) d_->failure = failed(first.error());
    else if (!d_->file.open(QIODevice::WriteOnly)) d_->failure = d_->cannotWrite();
    else d_->writer = std::make_unique<PdfWriter>(d_->file, *first.layout(), first.name());
}

PdfDocument::~PdfDocument() {
    if (d_->file.isOpen()) d_->file.cancelWriting();
}

Result PdfDocument::add(const Report& report, const RowSource& rows, int from, int to, int pageCount, int copies,
                        bool collate) {
    if (!d_->writer) return d_->failure;
    if (!report.ok()) return countFirst(report, rows);
    copies = qMax(1, copies);
    const PageSink sink = [&](std::vector<DrawItem>& page, int number) {
        if ((from > 0 && number < from) || (to > 0 && number > to)) return;
        for (int c = 0; c < (collate ? 1 : copies); ++c) d_->writer->addPage(page);
    };
    Result r;
    for (int c = 0; c < (collate ? copies : 1); ++c) {
        r = layOutInto(report, rows, sink, pageCount);
        if (!r.ok || r.cancelled) {
            // Nothing of a failed or stopped output is kept.
            d_->writer.reset();
            d_->file.cancelWriting();
            d_->failure = r;
            return r;
        }
        pageCount = r.pages;
    }
    return r;
}

Result PdfDocument::finish() {
    if (!d_->writer) return d_->failure;
    const bool written = d_->writer->finish();
    d_->writer.reset();
    if (!written || !d_->file.commit()) {
        d_->failure = d_->cannotWrite();
        return d_->failure;
    }
    d_->failure = failed(QStringLiteral("El archivo %1 ya está completo").arg(d_->path));
    Result r;
    r.printed = true;
    return r;
}

Result renderPdf(const Report& report, const RowSource& rows, const QString& path) {
    if (!report.ok()) return countFirst(report, rows);
    return writePdf(report, rows, path);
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
