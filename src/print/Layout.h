#pragma once
// A report layout as read from its file: page, bands, elements, groups and
// totals. Positions and sizes in millimetres. layouts/README.md describes the
// file format.

#include "Expression.h"

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace print {

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 9;
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class Reset { Default, Report, Page, Group };

struct Element {
    enum Kind { Text, Field, Var, Expr, Sum, Count, Image, Line, Box } kind = Text;
    int line = 0;            // line in the file, for messages
    double x = 0, y = 0, w = 0, h = 0;
    double x2 = 0, y2 = 0;   // lines: end point (x, y is the start)
    int font = 0;            // index into Layout::fonts
    int align = 0;           // Qt alignment flags
    bool wrap = false, grow = false, blankZero = false, stretch = false;
    bool shrink = false;     // kept inside its box: wrapped and drawn smaller until it fits
    QString text;            // fixed text, or the field or variable name
    Expression expr;         // value (fields, variables, expressions, totals, images)
    Expression when;         // print condition (empty: always)
    QString format, prefix, suffix;
    QString file;            // fixed picture: absolute path inside the layouts folder
    double penWidth = 0.2;   // lines and boxes
    std::optional<QColor> fill;
    int total = -1;          // sums and counts: index into Layout::totals
};

struct Band {
    bool present = false;
    int line = 0;
    double height = 0;
    std::vector<Element> elements;
};

// One running total: a sum of an expression, or a count of rows.
struct Total {
    bool count = false;
    int line = 0;
    Expression expr;
    Reset reset = Reset::Report;
    int group = -1;          // for Reset::Group
};

struct Group {
    int line = 0;
    Expression key;
    bool repeat = false, newPage = false;
    Band header, footer;
};

struct Layout {
    QString name;            // as asked for
    QString path;            // the file
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(10, 10, 10, 10);  // left, top, right, bottom
    std::vector<FontSpec> fonts;  // fonts[0] is the report's
    Band title, pageHeader, columnHeader, detail, summary, pageFooter;
    std::vector<Group> groups;
    std::vector<Total> totals;
    bool usesPageCount = false;   // some expression reads PAGES

    // Paper size in mm in the layout's orientation.
    QSizeF paperSize() const;
};

// Reads a layout from XML text. `path` names the file in messages and is the
// folder fixed pictures are looked up in. On failure returns nullopt and sets
// `error` to a message naming the file, the line and the element.
std::optional<Layout> parseLayout(const QByteArray& xml, const QString& path, QString* error);

}  // namespace print
