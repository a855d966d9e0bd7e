#pragma once
// Lays a layout out over rows and variables into pages of drawing items (in
// millimetres), and paints those pages on any paged device. Every output
// (preview, printer, PDF) goes through paintPages, so what is previewed is
// what is printed.

#include "Layout.h"
#include "Rows.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace print {

struct DrawItem {
    enum Kind { Text, Image, Line, Box } kind = Text;
    QRectF rect;             // mm from the paper's top-left corner
    QLineF line;             // lines
    QString text;            // text, or the picture's path
    int font = 0;
    double scale = 1.0;      // text drawn at this fraction of the font's size (to fit its box)
    int flags = 0;           // Qt alignment and wrap flags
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

// Throws RenderError (and whatever the row source throws).
Pages paginate(const Layout& layout, const RowSource& rows, const Variables& vars);

// Paints pages [from, to] (1-based, 0 = all) on `device`, which `painter` is
// already active on. Pages after the first start with device.newPage().
void paintPages(const Layout& layout, const Pages& pages, QPainter& painter, QPagedPaintDevice& device,
                int from = 0, int to = 0);

}  // namespace print
