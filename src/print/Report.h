#pragma once
// The report writer's front: a layout found by name, the variables it is
// filled with, and the outputs (preview, printer, PDF).
//
//   print::Report report = print::Report::load("AF_DISTR");
//   if (!report.ok()) { messenger.show(report.notice()); return; }
//   report.setVariable("diario1", companyName);
//   print::TableRows rows(table, "CODIGO");
//   print::Result r = print::previewThenPrint(report, rows, this);
//   if (!r.ok) messenger.show(r.notice());
//
// Nothing here throws: a missing or malformed layout, a name the layout uses
// that neither the table nor the variables have, or a printer that cannot be
// opened come back as an error message naming the file, line and element.

#include "Layout.h"
#include "Rows.h"
#include "shell/Messages.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QWidget;
class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace print {

struct Pages;

// What an output did.
struct Result {
    bool ok = true;
    QString error;        // when !ok: the message to show
    int pages = 0;        // pages laid out
    bool printed = false; // sent to a printer or written to the file
    bool cancelled = false; // stopped by the progress callback: nothing printed or written
    // The error as a stop message titled "Impresión".
    shell::Notice notice() const;
};

class Report {
public:
    Report() = default;

    // Finds the layout file of that name (letter case ignored) in the
    // layout folders and reads it.
    static Report load(const QString& name);
    // Reads a given layout file.
    static Report fromFile(const QString& path);
    // Reads layout text; `path` names it in messages and is where fixed
    // pictures are looked for.
    static Report fromXml(const QByteArray& xml, const QString& path);

    bool ok() const { return layout_ != nullptr; }
    const QString& error() const { return error_; }
    shell::Notice notice() const;

    QString name() const;   // the name asked for (or the file's base name)
    QString path() const;   // the file read
    const Layout* layout() const { return layout_.get(); }

    void setVariable(const QString& name, const data::Value& value);
    // Adds every variable of `vars`, replacing same-named ones.
    void setVariables(const Variables& vars);
    // The same from a name-to-value map (such as the restored DIARIO values).
    void setVariables(const std::map<QString, data::Value>& vars);
    void clearVariables() { vars_.clear(); }
    const Variables& variables() const { return vars_; }

    // Told page by page while an output of this report lays out and paints
    // (a progress display); when it returns false the output stops and its
    // Result says cancelled. Pages are laid out and painted one at a time,
    // so no output holds the whole report in memory.
    void setProgress(PageProgress progress) { progress_ = std::move(progress); }
    const PageProgress& progress() const { return progress_; }

    // Lays the report out over `rows` without output: the number of pages,
    // or the error a print would give.
    Result check(const RowSource& rows) const;

    // Lays out into `pages` (every page kept: for small documents and
    // tests); false and `error` set on failure.
    bool layOut(const RowSource& rows, Pages& pages, QString* error) const;

private:
    std::shared_ptr<const Layout> layout_;
    QString error_, name_;
    Variables vars_;
    PageProgress progress_;
};

// Folders searched for layouts, in order: $VOLMINAR_LAYOUTS (a list),
// <program folder>/layouts, the program folder, and the source tree's
// layouts folder when running from the build tree ($VOLMINAR_SOURCE_DIR too).
QStringList layoutFolders();
// Path of the layout file for `name` (<name>.xml, letter case ignored), or empty.
QString findLayout(const QString& name);

// --- outputs (one painting path for all) --------------------------------

// Writes the report to a PDF file. The file is written beside its place and
// put there only when complete: a failed or cancelled output leaves nothing.
// A print to a PDF file from any printer dialog (the preview's button too)
// writes the same file the same way.
Result renderPdf(const Report& report, const RowSource& rows, const QString& path);
// A PDF file made of several outputs in turn (labels: one report per label,
// all of them in one file), written as renderPdf writes: beside its place,
// put there by finish() only; a file not finished (an error half-way, the
// object dropped) leaves nothing. Every output added must be of the layout
// of the first, whose report must outlive this.
class PdfDocument {
public:
    PdfDocument(const QString& path, const Report& first);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    // Adds pages [from, to] (0 = all) of the report over `rows`, `copies`
    // times: each page in turn, or the whole run in turn when `collate`.
    // `pageCount`, when known, spares a layout that prints it its count.
    Result add(const Report& report, const RowSource& rows, int from = 0, int to = 0, int pageCount = 0,
               int copies = 1, bool collate = true);
    // Completes the file and puts it in its place.
    Result finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
// Shows the preview; when it is closed, the printer dialog; prints when the
// user accepts it. Printing from the preview's own button also counts.
Result previewThenPrint(const Report& report, const RowSource& rows, QWidget* parent = nullptr);
// Shows the preview only.
Result previewOnly(const Report& report, const RowSource& rows, QWidget* parent = nullptr);
// Straight to the printer chosen with printerSetup, or the default printer,
// without any dialog.
Result printDirect(const Report& report, const RowSource& rows);
// Whether printDirect has a printer to go to (one chosen with printerSetup,
// or a default printer).
bool hasDirectPrinter();
// The printer dialog ("Elegir Impresora"): the printer chosen is used by the
// later prints of the program. False when cancelled.
bool printerSetup(QWidget* parent = nullptr);
enum class Output { PreviewThenPrint, PreviewOnly, Direct };
// The whole print of a screen in one call: loads the layout `name`, hands it
// `vars`, sends it to `output` and shows any error through `messenger`.
Result printLayout(const QString& name, const RowSource& rows, const Variables& vars, Output output,
                   shell::Messenger& messenger, QWidget* parent = nullptr);
// Prints on `printer` as a dialog left it, but always on the layout's own
// page (size, orientation, no margins): a label prints on its label-sized
// page whatever paper the dialog had chosen.
Result printOn(const Report& report, const RowSource& rows, QPrinter& printer);
// The file a print to file proposes for the document named `document`: that
// name (characters a file name cannot hold replaced) with ".pdf", in the
// folder of the previous print to file (`previousFile`; the current folder
// when empty), numbered "_2", "_3" ... while a file of that name exists.
QString documentFileName(const QString& previousFile, const QString& document);
// Lays out and paints on a device that `painter` is active on.
Result paint(const Report& report, const RowSource& rows, QPainter& painter, QPagedPaintDevice& device);

}  // namespace print
