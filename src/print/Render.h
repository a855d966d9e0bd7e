#pragma once
// Lays a layout out over rows and variables into pages of drawing items (in
// millimetres), and paints those pages on any paged device. Texts are set
// here, once: their size, their line breaks and where each line starts are
// decided from the shipped face's own widths (see Face.h), and every output
// only draws the lines where they were set. The preview and the printer go
// through paintPages; PDF files are written from the same pages by
// PdfWriter, so what is previewed is what is printed.

#include "Layout.h"
#include "Rows.h"

#include <QHash>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace print {

// One line of a set text: characters [from, from + length) of the item's
// text, its baseline starting at `at` (mm), `width` mm wide.
struct TextLine {
    qsizetype from = 0, length = 0;
    QPointF at;
    double width = 0;
};

struct DrawItem {
    enum Kind { Text, Image, Line, Box } kind = Text;
    QRectF rect;             // mm from the paper's top-left corner
    QLineF line;             // lines
    QString text;            // text, or the picture's path
    int font = 0;
    double scale = 1.0;      // text drawn at this fraction of the font's size (to fit its box)
    int flags = 0;           // Qt alignment and wrap flags the text was set with
    std::vector<TextLine> lines;  // the set text
    double pen = 0.2;        // mm
    std::optional<QColor> fill;
    bool stretch = false;
};

struct Pages {
    QSizeF paper;            // mm
    std::vector<std::vector<DrawItem>> pages;
    int count() const { return static_cast<int>(pages.size()); }
};

// A layout error found while filling it: a name nobody knows, a division by
// zero, a field missing in the table. `text` is the full message.
struct RenderError {
    QString text;
};

// An output stopped by its progress callback (the user's "Cancelar").
struct RenderCancelled {};

// Throws RenderError (and whatever the row source throws).
Pages paginate(const Layout& layout, const RowSource& rows, const Variables& vars);

// Lays out page by page without keeping the pages: each finished page goes
// to `sink` with its number (1-based) and is dropped afterwards, so memory
// does not grow with the report. A layout that prints the page count is laid
// out twice (the first time only counted) unless `pageCount` gives it.
// `progress` is told after every page laid out in either pass (the page's
// number, and the page count once known, else 0); when it returns false the
// layout stops with RenderCancelled. Returns the number of pages.
// Throws RenderError, RenderCancelled.
using PageSink = std::function<void(std::vector<DrawItem>& page, int number)>;
int paginate(const Layout& layout, const RowSource& rows, const Variables& vars, const PageSink& sink,
             const PageProgress& progress = {}, int pageCount = 0);

// The number of pages, laid out once without keeping them.
int countPages(const Layout& layout, const RowSource& rows, const Variables& vars,
               const PageProgress& progress = {});

// The size in points a text item is drawn at.
double sizeOf(const Layout& layout, const DrawItem& it);

// What painting keeps from one page to the next on the same device: the
// pictures read.
struct PaintCache {
    QHash<QString, QImage> images;
};

// Paints pages [from, to] (1-based, 0 = all) on `device`, which `painter` is
// already active on. Pages after the first start with device.newPage().
// `cache` (optional) is kept between calls painting on the same device.
void paintPages(const Layout& layout, const Pages& pages, QPainter& painter, QPagedPaintDevice& device,
                int from = 0, int to = 0, PaintCache* cache = nullptr);

}  // namespace print
