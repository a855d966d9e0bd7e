/*
 * Turns one laid-out report and its rows into a PDF by two other routes, so that their time and
 * output can be set against renderPdf. paintedPdf gives print::paint a painter on a QPdfWriter;
 * haruPdf gives print::paginate a sink that translates each page's draw items into libharu calls,
 * then saves the document. Draw items are measured in millimetres from the top left corner, which
 * haruPdf turns into points from the bottom left. Without BENCH_HAVE_HPDF, haruPdf keeps its
 * signature and returns an error, so callers need no conditional code.
 */
#pragma once
// Other ways to write the same laid-out pages to a PDF file, to compare with
// the report writer's own (print::renderPdf): through Qt's PDF engine with
// paintPages (as a printer paints; the print tests compare the pictures of
// both files), and through libharu. Both lay the report out page by page as
// renderPdf does.

#include "print/Face.h"
#include "print/Print.h"
#include "print/Render.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

#ifdef BENCH_HAVE_HPDF
#include <hpdf.h>
#endif

namespace bench {

// The report must have loaded successfully, since its layout is dereferenced unchecked. The
// painter is declared after the writer, so it ends first and the writer outlives it.
inline print::Result paintedPdf(const print::Report& report, const print::RowSource& rows, const QString& path) {
    QPdfWriter writer(path);
    // Resolution and page layout are set before the painter begins, because beginning it starts
    // the first page with whatever is set by then. Zero margins put the painter's origin at the
    // corner of the paper.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(report.layout()->pageSize, report.layout()->orientation, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    return print::paint(report, rows, painter, writer);
}

#ifdef BENCH_HAVE_HPDF
// libharu keeps every page of the document until it saves it (it cannot
// write a page as it is finished): the whole report is in memory at the end.
inline print::Result haruPdf(const print::Report& report, const print::RowSource& rows, const QString& path) {
    print::Result result;
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    if (!pdf) return {false, QStringLiteral("libharu: no document")};
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    // Has to come before the fonts are fetched, as they ask for the "UTF-8" encoding by name.
    HPDF_UseUTFEncodings(pdf);
    const print::Layout& layout = *report.layout();
    static const char* const files[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                         "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};
    HPDF_Font fonts[4] = {};
    // Loads a style on first use and keeps it for the document. The index is 1 for bold plus 2 for
    // italic, so bold italic is 3, and the file names above stand in that order. The first folder
    // holding the file decides, even if loading it then fails. A style that stays null makes its
    // text items be skipped, while the rest of the page is still drawn.
    auto font = [&](int style) {
        if (!fonts[style]) {
            for (const QString& folder : print::fontFolders()) {
                const QString file = QDir(folder).filePath(QLatin1String(files[style]));
                if (!QFile::exists(file)) continue;
                const char* name = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(file).constData(), HPDF_TRUE);
                if (name) fonts[style] = HPDF_GetFont(pdf, name, "UTF-8");
                break;
            }
        }
        return fonts[style];
    };
    // Keyed by file path, so a logo repeated on each page is loaded once. A null entry is kept
    // too: a picture that failed to load is not tried again.
    QHash<QString, HPDF_Image> images;
    const QSizeF paper = layout.paperSize();
    const double pt = 72.0 / 25.4;
    const print::PageSink sink = [&](std::vector<print::DrawItem>& items, int) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(paper.width() * pt));
        HPDF_Page_SetHeight(page, HPDF_REAL(paper.height() * pt));
        // Page height in points, used to flip y. On a page 279.4 mm high h is 792, so y = 25.4 mm
        // becomes 792 - 72 = 720.
        const double h = paper.height() * pt;
        for (const print::DrawItem& it : items) {
            switch (it.kind) {
            case print::DrawItem::Text: {
                const print::FontSpec& f = layout.fonts[size_t(it.font)];
                HPDF_Font hf = font((f.bold ? 1 : 0) + (f.italic ? 2 : 0));
                if (!hf) break;
                HPDF_Page_BeginText(page);
                HPDF_Page_SetFontAndSize(page, hf, HPDF_REAL(print::sizeOf(layout, it)));
                for (const print::TextLine& l : it.lines)
                    HPDF_Page_TextOut(page, HPDF_REAL(l.at.x() * pt), HPDF_REAL(h - l.at.y() * pt),
                                      it.text.mid(l.from, l.length).toUtf8().constData());
                HPDF_Page_EndText(page);
                break;
            }
            case print::DrawItem::Line:
                HPDF_Page_SetLineWidth(page, HPDF_REAL(it.pen * pt));
                HPDF_Page_MoveTo(page, HPDF_REAL(it.line.x1() * pt), HPDF_REAL(h - it.line.y1() * pt));
                HPDF_Page_LineTo(page, HPDF_REAL(it.line.x2() * pt), HPDF_REAL(h - it.line.y2() * pt));
                HPDF_Page_Stroke(page);
                break;
            // libharu places a rectangle by its lower left corner, hence bottom() rather than y().
            case print::DrawItem::Box: {
                if (it.fill)
                    HPDF_Page_SetRGBFill(page, HPDF_REAL(it.fill->redF()), HPDF_REAL(it.fill->greenF()),
                                         HPDF_REAL(it.fill->blueF()));
                HPDF_Page_SetLineWidth(page, HPDF_REAL(it.pen * pt));
                HPDF_Page_Rectangle(page, HPDF_REAL(it.rect.x() * pt), HPDF_REAL(h - it.rect.bottom() * pt),
                                    HPDF_REAL(it.rect.width() * pt), HPDF_REAL(it.rect.height() * pt));
                // A filled box gets an outline only if its pen is above zero; an unfilled box is
                // stroked whatever its pen.
                if (it.fill && it.pen > 0) HPDF_Page_FillStroke(page);
                else if (it.fill) HPDF_Page_Fill(page);
                else HPDF_Page_Stroke(page);
                // PDF text is painted in the fill colour, so without this reset the text after a
                // grey box would be grey as well.
                HPDF_Page_SetRGBFill(page, 0, 0, 0);
                break;
            }
            case print::DrawItem::Image: {
                auto found = images.find(it.text);
                if (found == images.end()) {
                    const QByteArray format = QImageReader(it.text).format();
                    const QByteArray file = QFile::encodeName(it.text);
                    HPDF_Image img = format == "jpeg"  ? HPDF_LoadJpegImageFromFile(pdf, file.constData())
                                     : format == "png" ? HPDF_LoadPngImageFromFile(pdf, file.constData())
                                                       : nullptr;
                    found = images.insert(it.text, img);
                }
                if (found.value())
                    HPDF_Page_DrawImage(page, found.value(), HPDF_REAL(it.rect.x() * pt), HPDF_REAL(h - it.rect.bottom() * pt),
                                        HPDF_REAL(it.rect.width() * pt), HPDF_REAL(it.rect.height() * pt));
                break;
            }
            }
        }
        ++result.pages;
    };
    // Layout errors arrive as exceptions; the document is freed on this path too before returning.
    try {
        print::paginate(layout, rows, report.variables(), sink, {}, 0);
    } catch (const print::RenderError& e) {
        HPDF_Free(pdf);
        return {false, e.text};
    }
    // Saved under a temporary name and then renamed, so that a failed save leaves no partial file
    // at path. QFile::rename does not replace an existing file, so path has to be free.
    const QString part = path + QStringLiteral(".part");
    if (HPDF_SaveToFile(pdf, QFile::encodeName(part).constData()) != HPDF_OK || !QFile::rename(part, path)) {
        result.ok = false;
        result.error = QStringLiteral("libharu: not written (error %1)").arg(HPDF_GetError(pdf), 0, 16);
    }
    HPDF_Free(pdf);
    result.printed = result.ok;
    return result;
}
#else
inline print::Result haruPdf(const print::Report&, const print::RowSource&, const QString&) {
    return {false, QStringLiteral("libharu not found when building")};
}
#endif

}  // namespace bench
