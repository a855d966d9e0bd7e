#pragma once
// Writes laid-out pages straight into a PDF file, without a painter: texts
// in the PDF's standard sans-serif fonts (Helvetica and its bold, oblique and
// bold oblique faces, WinAnsiEncoding, not embedded), lines, boxes with
// their fills and pictures (each embedded once per file), one compressed
// content stream per page, written as the page is finished.
//
// Texts are placed by the rules paintPages and QPainter follow on a 600 dpi
// PDF device (the same font metrics, baselines, alignment and line breaks),
// so the file looks like what the preview shows. It is only used for
// layouts whose fonts are metric twins of those standard fonts (the layouts'
// "Arial" is); any other document goes through Qt's PDF engine.

#include "Render.h"

#include <memory>
#include <vector>

class QIODevice;

namespace print {

// Thrown by PdfWriter::addPage for a text those fonts cannot show (a
// character outside their encoding): the document is then written again
// through Qt's PDF engine, so that nothing is ever printed wrong.
struct PdfTextUnsupported {};

class PdfWriter {
public:
    // Whether a layout can be written this way: every font of it has the
    // standard fonts' widths (and no underline), every fill is opaque.
    static bool supports(const Layout& layout);

    // Writes to `out` (open for writing). `title` goes into the document's
    // information.
    PdfWriter(QIODevice& out, const Layout& layout, const QString& title);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes one page. Throws PdfTextUnsupported.
    void addPage(const std::vector<DrawItem>& items);
    // Writes the document's tail (page tree, fonts, cross-reference table).
    // False when anything could not be written.
    bool finish();

    // The lines a wrapped text is broken into in a box `width` device
    // pixels wide (600 dpi) in `font` (already scaled): where QPainter
    // breaks it. Each line is (first character, character count) with the
    // blanks that end it left out. `reckoned` tells whether the breaks were
    // found from the letters' widths alone (else through a text layout).
    static std::vector<std::pair<int, int>> wrapLines(const QString& text, const QFont& font, double width,
                                                      bool anywhere, bool* reckoned = nullptr);

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace print
