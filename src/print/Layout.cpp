/*
 * Reads a report layout from XML into a Layout, checking names, numbers, expressions and picture
 * files on the way. parseLayout runs a Reader, whose read() goes down through readReport,
 * readGroup and readBand to readElement, all moving one shared XML cursor forward and filling one
 * shared Layout. Each of these must leave the cursor on the end tag of its own element, since the
 * caller's loop goes on from there. Fonts pass down from report to band to element, and elements
 * refer to fonts and totals by their index in the layout. A fault is thrown as a LayoutError and
 * ends the reading; parseLayout turns it into a message, so the caller gets a whole layout or
 * none.
 */
#include "Layout.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace print {

// Sizes are kept upright and turned only here: A4 is 210 x 297 mm, and 297 x 210 in landscape. A
// custom size is swapped in the same way.
QSizeF Layout::paperSize() const {
    QSizeF s = pageSize.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

namespace {

// Thrown inside the reader; becomes the message of parseLayout.
struct LayoutError {
    int line;
    // Left empty when the fault belongs to the file as a whole; the message then names no element.
    QString element;
    QString what;
};

// Tells readElement where a sum or count stands, which decides when it starts again if the layout
// does not say, and tells readBand that the detail has been reached.
enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, GroupFooter, Detail, Summary, PageFooter };

class Reader {
public:
    // A blank file is noted here so that read() can say so plainly instead of passing on the XML
    // parser's complaint.
    Reader(const QByteArray& xml, const QString& path) : xml_(xml), path_(path), empty_(xml.trimmed().isEmpty()) {}

    // Can be called once per Reader, since the finished layout is moved out at the end.
    Layout read() {
        layout_.path = path_;
        if (empty_)
            throw LayoutError{1, {}, QStringLiteral("el archivo está vacío")};
        // Entry 0 must exist before readReport, which overwrites it with the report's own font.
        layout_.fonts.push_back(FontSpec());
        bool sawReport = false;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) {
                if (sawReport || !is("report"))
                    fail(QStringLiteral("se esperaba <report> como elemento principal"));
                sawReport = true;
                readReport();
            }
        }
        // The parser ends the loop on an error just as it does at the end of the file, so the two
        // are told apart here. This comes before the test for a missing report element, so that
        // broken XML is reported as such.
        if (xml_.hasError()) {
            throw LayoutError{int(xml_.lineNumber()), {}, QStringLiteral("XML mal formado: %1").arg(xml_.errorString())};
        }
        if (!sawReport) throw LayoutError{int(xml_.lineNumber()), {}, QStringLiteral("el archivo no tiene el elemento <report>")};
        return std::move(layout_);
    }

private:
    bool is(const char* name) const { return xml_.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

    // Reports the line and element the cursor is on now, so call it before reading any further.
    // Code that finds a fault later throws LayoutError itself, with a line it has kept.
    [[noreturn]] void fail(const QString& what) const {
        throw LayoutError{int(xml_.lineNumber()), xml_.name().toString(), what};
    }

    // Attributes of the current element; every one must be in `allowed`.
    QXmlStreamAttributes attrs(std::initializer_list<const char*> allowed) {
        // Refusing unknown names means that a misspelt "widht" stops the layout instead of being
        // ignored in silence.
        QXmlStreamAttributes a = xml_.attributes();
        for (const auto& at : a) {
            bool ok = false;
            for (const char* n : allowed)
                if (at.name().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) ok = true;
            if (!ok) fail(QStringLiteral("atributo desconocido \"%1\"").arg(at.name().toString()));
        }
        return a;
    }
    // Needed beside get(), which returns "" both for a missing attribute and for an empty one.
    static bool has(const QXmlStreamAttributes& a, const char* name) {
        for (const auto& at : a)
            if (at.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    static QString get(const QXmlStreamAttributes& a, const char* name) {
        for (const auto& at : a)
            if (at.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return at.value().toString();
        return {};
    }
    // Tests presence alone; an attribute written with an empty value is returned as it is.
    QString required(const QXmlStreamAttributes& a, const char* name) {
        if (!has(a, name)) fail(QStringLiteral("falta el atributo \"%1\"").arg(QLatin1String(name)));
        return get(a, name);
    }
    // The default is returned without a range check, so it may lie below `min`. A value that is
    // given must lie from `min` to 10000 and use a decimal point: "12.5" is read, "12,5" is
    // refused.
    double number(const QXmlStreamAttributes& a, const char* name, double def, double min = -1e6) {
        if (!has(a, name)) return def;
        bool ok = false;
        double v = get(a, name).trimmed().toDouble(&ok);
        if (!ok) fail(QStringLiteral("el atributo \"%1\" no es un número: \"%2\"").arg(QLatin1String(name), get(a, name)));
        if (v < min || v > 10000) fail(QStringLiteral("el atributo \"%1\" está fuera de rango: %2").arg(QLatin1String(name), get(a, name)));
        return v;
    }
    // An attribute that is present but empty is an error and does not count as the default.
    bool boolean(const QXmlStreamAttributes& a, const char* name, bool def) {
        if (!has(a, name)) return def;
        QString v = get(a, name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1")) return true;
        if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0")) return false;
        fail(QStringLiteral("el atributo \"%1\" debe ser true o false: \"%2\"").arg(QLatin1String(name), get(a, name)));
    }
    Expression expression(const QString& text, const char* attr) {
        QString err;
        Expression e = Expression::parse(text, &err);
        // An empty expression is how a failed parse shows, and `err` then holds the reason.
        if (e.isEmpty()) fail(QStringLiteral("expresión no válida en \"%1\": %2: %3").arg(QLatin1String(attr), text, err));
        if (e.names().contains(QStringLiteral("PAGES"))) layout_.usesPageCount = true;
        return e;
    }
    // `f` comes in as the font of the level above, and what the attributes leave out stays as it
    // was. In a bold band an element with only size="8" is bold at 8 points, and bold="false"
    // takes the weight off again.
    FontSpec font(const QXmlStreamAttributes& a, FontSpec f) {
        if (has(a, "font")) {
            f.family = get(a, "font").trimmed();
            if (f.family.isEmpty()) fail(QStringLiteral("el atributo \"font\" está vacío"));
        }
        f.size = number(a, "size", f.size, 1);
        f.bold = boolean(a, "bold", f.bold);
        f.italic = boolean(a, "italic", f.italic);
        f.underline = boolean(a, "underline", f.underline);
        return f;
    }
    // Equal fonts share one entry. Entries are only added at the end, so indexes already given to
    // elements stay right.
    int fontIndex(const FontSpec& f) {
        for (size_t i = 0; i < layout_.fonts.size(); ++i)
            if (layout_.fonts[i] == f) return int(i);
        layout_.fonts.push_back(f);
        return int(layout_.fonts.size() - 1);
    }
    // Skips to the end of the current element, refusing any child element.
    void noChildren() {
        // Plain text and comments inside are passed over. On broken XML it returns quietly,
        // because read() reports the parser's error later.
        while (xml_.readNext() != QXmlStreamReader::EndElement) {
            if (xml_.atEnd()) return;
            if (xml_.isStartElement()) fail(QStringLiteral("elemento no permitido aquí"));
        }
    }

    void readReport() {
        auto a = attrs({"page", "width", "height", "orientation", "margins", "font", "size", "bold", "italic",
                        "underline", "name", "description"});
        QString page = get(a, "page").trimmed().toLower();
        // Giving a width without naming a page is enough to ask for a custom size.
        if (page.isEmpty() && has(a, "width")) page = QStringLiteral("custom");
        if (page.isEmpty() || page == QLatin1String("letter")) layout_.pageSize = QPageSize(QPageSize::Letter);
        else if (page == QLatin1String("a4")) layout_.pageSize = QPageSize(QPageSize::A4);
        else if (page == QLatin1String("a5")) layout_.pageSize = QPageSize(QPageSize::A5);
        else if (page == QLatin1String("legal")) layout_.pageSize = QPageSize(QPageSize::Legal);
        else if (page == QLatin1String("custom")) {
            // A missing side reads as 0 here, despite the minimum of 10, and is caught by the next
            // test.
            double w = number(a, "width", 0, 10), h = number(a, "height", 0, 10);
            if (!has(a, "width") || !has(a, "height")) fail(QStringLiteral("page=\"custom\" necesita \"width\" y \"height\""));
            // An exact match keeps the measures as written; otherwise Qt could take a nearby
            // standard size in their place.
            layout_.pageSize = QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        } else {
            fail(QStringLiteral("tamaño de página desconocido \"%1\"").arg(get(a, "page")));
        }
        QString o = get(a, "orientation").trimmed().toLower();
        if (o.isEmpty() || o == QLatin1String("portrait")) layout_.orientation = QPageLayout::Portrait;
        else if (o == QLatin1String("landscape")) layout_.orientation = QPageLayout::Landscape;
        else fail(QStringLiteral("orientación desconocida \"%1\"").arg(get(a, "orientation")));
        if (has(a, "margins")) {
            // "10" sets all four sides, while "10,15,10,20" sets left, top, right and bottom in
            // that order. As the comma separates values, "12,5" counts as two and is refused.
            QStringList parts = get(a, "margins").split(',');
            std::vector<double> m;
            for (const QString& p : parts) {
                bool ok = false;
                double v = p.trimmed().toDouble(&ok);
                if (!ok || v < 0 || v > 200) fail(QStringLiteral("márgenes no válidos \"%1\"").arg(get(a, "margins")));
                m.push_back(v);
            }
            if (m.size() == 1) layout_.margins = QMarginsF(m[0], m[0], m[0], m[0]);
            else if (m.size() == 4) layout_.margins = QMarginsF(m[0], m[1], m[2], m[3]);
            else fail(QStringLiteral("\"margins\" lleva un valor o cuatro (izquierda,arriba,derecha,abajo)"));
        }
        // Must be done before any band is read, since bands take their starting font from entry 0.
        layout_.fonts[0] = font(a, FontSpec());
        // Needs both page size and orientation, so the margins can be checked only from here on.
        QSizeF paper = layout_.paperSize();
        if (layout_.margins.left() + layout_.margins.right() >= paper.width() ||
            layout_.margins.top() + layout_.margins.bottom() >= paper.height())
            fail(QStringLiteral("los márgenes no dejan lugar en la página"));

        // The loop ends at the report's end tag or on a parser error. Bands may come in any order,
        // except that groups must precede the detail.
        while (xml_.readNextStartElement()) {
            if (is("title")) readBand(layout_.title, BandKind::Title, -1);
            else if (is("pageHeader")) readBand(layout_.pageHeader, BandKind::PageHeader, -1);
            else if (is("columnHeader")) readBand(layout_.columnHeader, BandKind::ColumnHeader, -1);
            else if (is("detail")) readBand(layout_.detail, BandKind::Detail, -1);
            else if (is("summary")) readBand(layout_.summary, BandKind::Summary, -1);
            else if (is("pageFooter")) readBand(layout_.pageFooter, BandKind::PageFooter, -1);
            else if (is("group")) readGroup();
            else fail(QStringLiteral("elemento desconocido"));
        }
        // After broken XML the bands may be half read; returning lets read() report the real cause
        // instead of a complaint about heights.
        if (xml_.hasError()) return;
        // What a page offers between its margins: upright A4 with 10 mm above and below leaves 277
        // mm. The repeated bands must take less than that, so that some room remains for rows.
        double body = paper.height() - layout_.margins.top() - layout_.margins.bottom();
        if (layout_.pageHeader.height + layout_.columnHeader.height + layout_.pageFooter.height >= body)
            throw LayoutError{layout_.pageHeader.line, QStringLiteral("pageHeader"),
                              QStringLiteral("el encabezado y el pie de página no dejan lugar para las filas")};
    }

    // Groups do not nest in the file. They are stored in the order they are written, and the
    // position of each is the number its totals refer to.
    void readGroup() {
        if (sawDetail_) fail(QStringLiteral("los grupos van antes de <detail>"));
        auto a = attrs({"key", "repeat", "newPage"});
        Group g;
        g.line = int(xml_.lineNumber());
        g.key = expression(required(a, "key"), "key");
        g.repeat = boolean(a, "repeat", false);
        g.newPage = boolean(a, "newPage", false);
        int index = int(layout_.groups.size());
        // Stored before its bands are read, because readBand fills them in place through a
        // reference. That reference stays valid since no other group can be added while a header
        // or footer is being read.
        layout_.groups.push_back(std::move(g));
        while (xml_.readNextStartElement()) {
            if (is("header")) readBand(layout_.groups[index].header, BandKind::GroupHeader, index);
            else if (is("footer")) readBand(layout_.groups[index].footer, BandKind::GroupFooter, index);
            else fail(QStringLiteral("dentro de <group> solo van <header> y <footer>"));
        }
    }

    void readBand(Band& band, BandKind kind, int group) {
        // Each group has its own header and footer, so this refuses a second one within the same
        // group, or a second title, detail and so on in the report.
        if (band.present) fail(QStringLiteral("la banda aparece dos veces"));
        if (kind == BandKind::Detail) sawDetail_ = true;
        auto a = attrs({"height", "font", "size", "bold", "italic", "underline"});
        band.present = true;
        band.line = int(xml_.lineNumber());
        if (!has(a, "height")) fail(QStringLiteral("falta el atributo \"height\""));
        // The height must be written, but 0 is accepted.
        band.height = number(a, "height", 0, 0);
        FontSpec f = font(a, layout_.fonts[0]);
        while (xml_.readNextStartElement()) band.elements.push_back(readElement(f, band, kind, group));
    }

    // Reads one element and leaves the cursor on its end tag. The lambdas below hold what several
    // kinds share and write straight into `e`, so the order in which they are called matters.
    Element readElement(const FontSpec& bandFont, const Band& band, BandKind kind, int group) {
        Element e;
        e.line = int(xml_.lineNumber());
        static const std::initializer_list<const char*> textAttrs = {
            "x", "y", "w", "h", "font", "size", "bold", "italic", "underline", "align", "valign", "wrap", "grow",
            "shrink", "when", "prefix", "suffix", "format", "blankZero"};
        // Does the work of attrs() for the text-like kinds, joining the shared names with the few
        // that belong to one kind.
        auto common = [&](std::initializer_list<const char*> extra) {
            std::vector<const char*> all(textAttrs);
            all.insert(all.end(), extra.begin(), extra.end());
            QXmlStreamAttributes a = xml_.attributes();
            for (const auto& at : a) {
                bool ok = false;
                for (const char* n : all)
                    if (at.name().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) ok = true;
                if (!ok) fail(QStringLiteral("atributo desconocido \"%1\"").arg(at.name().toString()));
            }
            return a;
        };
        auto box = [&](const QXmlStreamAttributes& a) {
            e.x = number(a, "x", 0);
            e.y = number(a, "y", 0);
            if (!has(a, "w")) fail(QStringLiteral("falta el atributo \"w\""));
            e.w = number(a, "w", 0, 0);
            // Without "h" the box reaches down to the foot of the band: y=5 in a band of 20 gives
            // 15. If nothing is left, as with y=12 in a band of 10, or if "h" is 0, it becomes 4
            // mm.
            e.h = has(a, "h") ? number(a, "h", 0, 0) : band.height - e.y;
            if (e.h <= 0) e.h = 4;
        };
        auto when = [&](const QXmlStreamAttributes& a) {
            if (has(a, "when")) e.when = expression(get(a, "when"), "when");
        };
        auto textual = [&](const QXmlStreamAttributes& a) {
            // The height box() picks when "h" is missing is replaced further down, once the font
            // is known: 10 points give 10 x 25.4 / 72 x 1.25, about 4.41 mm.
            box(a);
            when(a);
            FontSpec f = font(a, bandFont);
            e.font = fontIndex(f);
            // Without a height a text box is one line of its font.
            if (!has(a, "h")) e.h = f.size * 25.4 / 72.0 * 1.25;
            QString al = get(a, "align").trimmed().toLower();
            // With no "align" no horizontal flag is set, which leaves the element distinguishable
            // from one that asks for left. The vertical flag is added to the same field
            // afterwards.
            if (al.isEmpty()) e.align = 0;
            else if (al == QLatin1String("left")) e.align = Qt::AlignLeft;
            else if (al == QLatin1String("center")) e.align = Qt::AlignHCenter;
            else if (al == QLatin1String("right")) e.align = Qt::AlignRight;
            else fail(QStringLiteral("alineación desconocida \"%1\"").arg(get(a, "align")));
            QString va = get(a, "valign").trimmed().toLower();
            // Text that may run over several lines starts at the top by default, and a single line
            // is centred in its box.
            bool wraps = boolean(a, "wrap", false) || boolean(a, "grow", false);
            if (va.isEmpty()) e.align |= wraps ? Qt::AlignTop : Qt::AlignVCenter;
            else if (va == QLatin1String("middle")) e.align |= Qt::AlignVCenter;
            else if (va == QLatin1String("top")) e.align |= Qt::AlignTop;
            else if (va == QLatin1String("bottom")) e.align |= Qt::AlignBottom;
            else fail(QStringLiteral("alineación vertical desconocida \"%1\"").arg(get(a, "valign")));
            e.wrap = boolean(a, "wrap", false);
            e.grow = boolean(a, "grow", false);
            // Growing needs line breaks, so it turns wrapping on, even against wrap="false". It
            // also wins over shrinking, so an element never has both.
            if (e.grow) e.wrap = true;
            e.shrink = boolean(a, "shrink", false) && !e.grow;
            e.blankZero = boolean(a, "blankZero", false);
            // Prefix and suffix keep their blanks, which may be wanted as spacing; the format is
            // trimmed.
            e.prefix = get(a, "prefix");
            e.suffix = get(a, "suffix");
            e.format = get(a, "format").trimmed();
        };
        // Registers a running total for the element. For a sum, `e.expr` must already be set,
        // because it is copied here.
        auto total = [&](bool count, const QXmlStreamAttributes& a) {
            Total t;
            t.count = count;
            t.line = e.line;
            if (!count) t.expr = e.expr;
            QString r = get(a, "reset").trimmed().toLower();
            Reset s;
            if (r.isEmpty()) {
                // Without "reset" the band decides: a sum in the footer of the second group starts
                // again with group 1, one in a page footer with each page, and one in the title,
                // detail or summary runs through the whole report.
                switch (kind) {
                case BandKind::GroupHeader:
                case BandKind::GroupFooter: s = Reset::Group; break;
                case BandKind::PageHeader:
                case BandKind::PageFooter:
                case BandKind::ColumnHeader: s = Reset::Page; break;
                default: s = Reset::Report;
                }
            } else if (r == QLatin1String("report")) s = Reset::Report;
            else if (r == QLatin1String("page")) s = Reset::Page;
            else if (r == QLatin1String("group")) {
                // Outside a group `group` is -1, so there would be nothing to reset with.
                if (group < 0) fail(QStringLiteral("reset=\"group\" solo sirve dentro de un <group>"));
                s = Reset::Group;
            } else fail(QStringLiteral("reset debe ser report, page o group: \"%1\"").arg(get(a, "reset")));
            t.reset = s;
            t.group = s == Reset::Group ? group : -1;
            // Each sum or count gets its own entry, even when two of them are alike.
            layout_.totals.push_back(std::move(t));
            e.total = int(layout_.totals.size() - 1);
        };

        if (is("text")) {
            e.kind = Element::Text;
            textual(common({}));
            // The text is kept exactly as written, blanks included.
            e.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            // A child element inside the text also counts as a parser error, so it is told apart
            // first to give a clearer message.
            if (xml_.error() == QXmlStreamReader::UnexpectedElementError) fail(QStringLiteral("<text> solo lleva texto"));
            if (xml_.hasError())
                throw LayoutError{int(xml_.lineNumber()), {}, QStringLiteral("XML mal formado: %1").arg(xml_.errorString())};
            // readElementText has already moved to the end tag. Going on to noChildren() would
            // skip past it and into the rest of the band.
            return e;
        }
        if (is("field")) {
            e.kind = Element::Field;
            auto a = common({"name"});
            textual(a);
            e.text = required(a, "name").trimmed();
            // The name is made into an expression directly, without going through the parser, so
            // fields and variables carry an expression just as computed elements do.
            e.expr = Expression::name(e.text);
        } else if (is("var")) {
            e.kind = Element::Var;
            auto a = common({"name"});
            textual(a);
            e.text = required(a, "name").trimmed();
            e.expr = Expression::name(e.text);
        } else if (is("expr")) {
            e.kind = Element::Expr;
            auto a = common({"value"});
            textual(a);
            e.expr = expression(required(a, "value"), "value");
        } else if (is("sum")) {
            e.kind = Element::Sum;
            auto a = common({"expr", "reset"});
            textual(a);
            e.expr = expression(required(a, "expr"), "expr");
            // Comes after the expression is read, since total() copies it.
            total(false, a);
        } else if (is("count")) {
            e.kind = Element::Count;
            auto a = common({"reset"});
            textual(a);
            // A count has no expression, so its total is stored with the count flag alone.
            total(true, a);
        } else if (is("image")) {
            e.kind = Element::Image;
            auto a = attrs({"x", "y", "w", "h", "expr", "file", "stretch", "when"});
            box(a);
            when(a);
            e.stretch = boolean(a, "stretch", false);
            // True both when the two are given and when neither is: a picture has exactly one
            // source.
            if (has(a, "expr") == has(a, "file")) fail(QStringLiteral("<image> lleva \"expr\" o \"file\""));
            if (has(a, "expr")) e.expr = expression(get(a, "expr"), "expr");
            else e.file = fixedPicture(get(a, "file"));
        } else if (is("line")) {
            e.kind = Element::Line;
            auto a = attrs({"x1", "y1", "x2", "y2", "width", "when"});
            when(a);
            // Called only for the check: all four ends must be written, since number() would take
            // a missing one as 0.
            for (const char* n : {"x1", "y1", "x2", "y2"}) required(a, n);
            // x and y hold the first end of the line and x2 and y2 the second; a line has no width
            // or height of its own.
            e.x = number(a, "x1", 0);
            e.y = number(a, "y1", 0);
            e.x2 = number(a, "x2", 0);
            e.y2 = number(a, "y2", 0);
            e.penWidth = number(a, "width", 0.2, 0);
        } else if (is("box")) {
            e.kind = Element::Box;
            auto a = attrs({"x", "y", "w", "h", "width", "fill", "when"});
            box(a);
            when(a);
            e.penWidth = number(a, "width", 0.2, 0);
            if (has(a, "fill")) {
                // Takes the forms Qt knows, such as "#ffcc00" or "yellow".
                QColor c = QColor::fromString(get(a, "fill").trimmed());
                if (!c.isValid()) fail(QStringLiteral("color no válido \"%1\"").arg(get(a, "fill")));
                e.fill = c;
            }
        } else {
            fail(QStringLiteral("elemento desconocido"));
        }
        // Moves to the element's end tag, from where readBand looks for the next one.
        noChildren();
        return e;
    }

    // A picture named in the layout: it must lie in the layout's own folder.
    QString fixedPicture(const QString& file) {
        QString folder = QFileInfo(path_).absolutePath();
        // The path is cleaned before the comparison so that ".." steps are resolved first:
        // "../x.png" then no longer begins with the folder. The slash added to the folder keeps
        // "/forms2/x.png" from passing as part of "/forms". Pictures in subfolders are accepted.
        QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(file.trimmed()));
        if (file.trimmed().isEmpty() || !full.startsWith(QDir::cleanPath(folder) + '/'))
            fail(QStringLiteral("la imagen \"%1\" debe estar en la carpeta de los formatos").arg(file));
        // Checked while the layout is read, so a missing picture is reported with its line and not
        // first noticed in the middle of a print.
        if (!QFileInfo(full).isFile()) fail(QStringLiteral("no se encuentra la imagen \"%1\"").arg(file));
        return full;
    }

    QXmlStreamReader xml_;
    QString path_;
    Layout layout_;
    bool empty_ = false;
    // Set when the detail band begins and not cleared again; readGroup refuses any group after
    // that.
    bool sawDetail_ = false;
};

}  // namespace

// `error` may be null, and is left untouched when the layout is read. On failure the half-filled
// layout goes away with the Reader.
std::optional<Layout> parseLayout(const QByteArray& xml, const QString& path, QString* error) {
    try {
        Reader r(xml, path);
        return r.read();
    } catch (const LayoutError& e) {
        if (error) {
            QString where = QStringLiteral("Error en el formato de reporte %1, línea %2").arg(path).arg(e.line);
            if (!e.element.isEmpty()) where += QStringLiteral(", elemento <%1>").arg(e.element);
            *error = where + QStringLiteral(": ") + e.what;
        }
        return std::nullopt;
    }
}

}  // namespace print
