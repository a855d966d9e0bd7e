#include "Render.h"

#include "Face.h"
#include "Format.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace print {

namespace {

const char* elementTag(Element::Kind k) {
    switch (k) {
    case Element::Text: return "text";
    case Element::Field: return "field";
    case Element::Var: return "var";
    case Element::Expr: return "expr";
    case Element::Sum: return "sum";
    case Element::Count: return "count";
    case Element::Image: return "image";
    case Element::Line: return "line";
    case Element::Box: return "box";
    }
    return "?";
}

}  // namespace

// --- text setting -------------------------------------------------------

namespace {

// A layout font as set: its face and size.
struct SetFont {
    const Face* face = nullptr;
    double size = 9;  // points
    double mm(double units) const { return units * size / face->unitsPerEm() * (25.4 / 72.0); }
    double ascent() const { return mm(face->ascent()); }
    double descent() const { return mm(face->descent()); }
    double height() const { return mm(face->ascent() + face->descent()); }
    double gap() const { return mm(face->lineGap()); }
    double width(QStringView s) const { return mm(double(face->units(s))); }
};

// A line of a text being set: characters [from, to), `width` mm wide.
struct SetLine {
    qsizetype from, to;
    double width;
};

// The characters that are set: control characters and soft hyphens are
// left out, tabs and carriage returns become blanks, and line feeds stay
// only where a text may go over lines.
QString settable(QString s, bool lineFeeds) {
    qsizetype o = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        const char16_t u = c.unicode();
        if (u == '\n') c = lineFeeds ? c : QLatin1Char(' ');
        else if (u == '\t' || u == '\r') c = QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad) continue;
        s[o++] = c;
    }
    s.truncate(o);
    return s;
}

// The width of every character's advance up to each place of `s`, in font
// units: cum[b] - cum[a] is the width of [a, b).
void advances(const Face& face, QStringView s, std::vector<qint64>& cum) {
    cum.assign(size_t(s.size()) + 1, 0);
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        qint64 w = 0;
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            w = face.advance(face.glyph(QChar::surrogateToUcs4(char16_t(c), s[i + 1].unicode())));
            cum[size_t(i) + 1] = cum[size_t(i)] + w;
            ++i;
            cum[size_t(i) + 1] = cum[size_t(i)];
            continue;
        }
        w = face.advance(face.glyph(c));
        cum[size_t(i) + 1] = cum[size_t(i)] + w;
    }
}

// Breaks a text into lines `width` mm wide: at its blanks (which end no
// line), at its line feeds, and a word wider than the box between its
// letters. The widths are the face's own: the same text always breaks the
// same way.
std::vector<SetLine> breakLines(const SetFont& f, QStringView s, double width) {
    std::vector<qint64> cum;
    advances(*f.face, s, cum);
    const double perUnit = f.mm(1.0);
    auto w = [&](qsizetype a, qsizetype b) { return double(cum[size_t(b)] - cum[size_t(a)]) * perUnit; };
    std::vector<SetLine> lines;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i <= n) {
        qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        if (end < 0) end = n;
        // One paragraph [i, end).
        qsizetype start = -1, last = -1;  // the line being filled: first and past-last set character
        qsizetype k = i;
        auto flush = [&] {
            if (start >= 0) lines.push_back({start, last, w(start, last)});
            start = last = -1;
        };
        while (k < end) {
            while (k < end && s[k] == QLatin1Char(' ')) ++k;
            if (k >= end) break;
            qsizetype e = k;
            while (e < end && s[e] != QLatin1Char(' ')) ++e;
            // The word [k, e).
            if (start >= 0 && w(start, e) <= width) {
                last = e;
                k = e;
                continue;
            }
            flush();
            if (w(k, e) <= width) {
                start = k;
                last = e;
                k = e;
                continue;
            }
            // Wider than the box: as many letters as fit on each line (one at least).
            qsizetype a = k;
            while (a < e) {
                qsizetype b = a + 1;
                if (s[a].isHighSurrogate() && b < e) ++b;
                while (b < e && w(a, b + 1) <= width) ++b;
                if (b < e && s[b].isLowSurrogate()) ++b;
                start = a;
                last = b;
                if (b < e) flush();
                a = b;
            }
            k = e;
        }
        if (start >= 0) flush();
        else if (end < n || lines.empty()) lines.push_back({k, k, 0});  // an empty paragraph keeps its line
        i = end + 1;
    }
    return lines;
}

// The widest word of a text, in mm.
double widestWord(const SetFont& f, QStringView s) {
    double widest = 0;
    for (qsizetype i = 0, n = s.size(); i < n;) {
        while (i < n && s[i].isSpace()) ++i;
        qsizetype j = i;
        while (j < n && !s[j].isSpace()) ++j;
        if (j > i) widest = qMax(widest, f.width(s.mid(i, j - i)));
        i = j;
    }
    return widest;
}

// The height of `lines` lines, in mm.
double blockHeight(const SetFont& f, size_t lines) {
    return lines == 0 ? 0 : double(lines) * f.height() + double(lines - 1) * f.gap();
}

}  // namespace

double sizeOf(const Layout& layout, const DrawItem& it) { return layout.fonts[size_t(it.font)].size * it.scale; }

namespace {

class Paginator : public Scope {
public:
    Paginator(const Layout& l, const RowSource& rows, const Variables& vars, int pageCount,
              const PageSink* sink = nullptr, const PageProgress* progress = nullptr)
        : L(l), rows_(rows), vars_(vars), pageCount_(pageCount) {
        sink_ = sink;
        progress_ = progress;
        const QStringList names = rows.fieldNames();
        for (int i = 0; i < names.size(); ++i) cols_.insert(names[i].toUpper(), i);
        for (const auto& f : L.fonts) faces_.push_back(Face::get(f.bold, f.italic));
        totals_.resize(L.totals.size());
        paper_ = L.paperSize();
        top_ = L.margins.top();
        left_ = L.margins.left();
        double footer = L.pageFooter.present ? L.pageFooter.height : 0;
        footerTop_ = paper_.height() - L.margins.bottom() - footer;
        bodyBottom_ = footerTop_;
    }

    Pages run() {
        validate();
        out_.paper = paper_;
        const int n = rows_.rowCount();
        // The title and the first page header see the first row.
        row_ = n > 0 ? 0 : -1;
        openPage(true);
        const int G = int(L.groups.size());
        std::vector<data::Value> prev(G), keys(G);
        for (int i = 0; i < n; ++i) {
            row_ = i;
            for (int g = 0; g < G; ++g) keys[g] = evalIn(L.groups[g].key, L.groups[g].line, "group");
            int level = G;
            if (i == 0) level = 0;
            else
                for (int g = 0; g < G; ++g)
                    if (!(keys[g] == prev[g])) {
                        level = g;
                        break;
                    }
            if (i > 0 && level < G) {
                row_ = i - 1;
                for (int g = G - 1; g >= level; --g) footer(g);
                row_ = i;
            }
            for (int g = level; g < G; ++g) header(g);
            if (L.detail.present) place(L.detail, [&] { accumulate(); });
            else accumulate();
            prev = keys;
        }
        if (n > 0) {
            row_ = n - 1;
            for (int g = G - 1; g >= 0; --g) footer(g);
        }
        place(L.summary);
        closePage();
        out_.pages.shrink_to_fit();
        return std::move(out_);
    }

    int pagesLaidOut() const { return pageNo_; }
    // Lays out only to count the pages (see textOf).
    void countOnly() { countOnly_ = true; }
    // The page count told to the progress callback, when known beforehand.
    void knowPages(int pages) { knownPages_ = pages; }

    bool lookup(const QString& name, data::Value& out) const override {
        int c = cols_.value(name, -1);
        if (c >= 0) {
            out = row_ >= 0 ? rows_.value(row_, c) : data::Value();
            return true;
        }
        if (const data::Value* v = vars_.findUpper(name)) {
            out = *v;
            return true;
        }
        if (name == QLatin1String("PAGE")) {
            out = data::Decimal(static_cast<long long>(pageNo_));
            return true;
        }
        if (name == QLatin1String("PAGES")) {
            out = data::Decimal(static_cast<long long>(pageCount_ > 0 ? pageCount_ : pageNo_));
            return true;
        }
        return false;
    }

private:
    [[noreturn]] void fail(int line, const char* tag, const QString& what) const {
        throw RenderError{QStringLiteral("Error en el formato de reporte %1, línea %2, elemento <%3>: %4")
                              .arg(L.path)
                              .arg(line)
                              .arg(QLatin1String(tag), what)};
    }

    bool known(const QString& name) const {
        return cols_.contains(name) || vars_.findUpper(name) || name == QLatin1String("PAGE") ||
               name == QLatin1String("PAGES");
    }

    void checkNames(const Expression& e, int line, const char* tag) const {
        for (const QString& n : e.names())
            if (!known(n)) fail(line, tag, QStringLiteral("\"%1\" no es un campo de la tabla ni una variable").arg(n));
    }

    void validate() const {
        for (const Face* f : faces_)
            if (!f) throw RenderError{loadFaces()};
        auto band = [&](const Band& b) {
            for (const Element& e : b.elements) {
                const char* tag = elementTag(e.kind);
                if (e.kind == Element::Field && !cols_.contains(e.text.toUpper()))
                    fail(e.line, tag, QStringLiteral("el campo \"%1\" no está en la tabla").arg(e.text));
                else if (e.kind == Element::Var && !vars_.findUpper(e.text.toUpper()))
                    fail(e.line, tag, QStringLiteral("la variable \"%1\" no está definida").arg(e.text));
                else if (e.kind != Element::Field && e.kind != Element::Var)
                    checkNames(e.expr, e.line, tag);
                checkNames(e.when, e.line, tag);
            }
        };
        for (const Band* b : {&L.title, &L.pageHeader, &L.columnHeader, &L.detail, &L.summary, &L.pageFooter})
            band(*b);
        for (const Group& g : L.groups) {
            checkNames(g.key, g.line, "group");
            band(g.header);
            band(g.footer);
        }
    }

    data::Value evalIn(const Expression& e, int line, const char* tag) const {
        try {
            return e.eval(*this);
        } catch (const EvalError& err) {
            fail(line, tag, err.message());
        }
    }

    void accumulate() {
        for (size_t t = 0; t < L.totals.size(); ++t) {
            const Total& tot = L.totals[t];
            if (tot.count) totals_[t] += data::Decimal(1);
            else {
                data::Value v = evalIn(tot.expr, tot.line, "sum");
                if (!v.isNull()) totals_[t] += v.toDecimal();
            }
        }
    }

    void resetTotals(Reset scope, int group) {
        for (size_t t = 0; t < L.totals.size(); ++t)
            if (L.totals[t].reset == scope && (scope != Reset::Group || L.totals[t].group == group))
                totals_[t] = data::Decimal();
    }

    // The element's text, or nullopt when its condition says not to print it.
    std::optional<QString> textOf(const Element& e, bool* number) const {
        const char* tag = elementTag(e.kind);
        if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) return std::nullopt;
        data::Value v;
        switch (e.kind) {
        case Element::Text: *number = false; return e.text.simplified();
        case Element::Field: {
            v = row_ >= 0 ? rows_.value(row_, columnOf(e)) : data::Value();
            break;
        }
        case Element::Var: v = vars_.get(e.text); break;
        case Element::Sum:
        case Element::Count: v = totals_[e.total]; break;
        default: v = evalIn(e.expr, e.line, tag);
        }
        *number = v.isDecimal();
        // Only counting pages: a number on one line keeps its box's height
        // whatever its digits (it is drawn smaller to fit), so it is not
        // formatted; a stand-in keeps its place among the page's items.
        if (countOnly_ && *number && !e.wrap && !(e.blankZero && v.toDecimal().isZero())) return QStringLiteral("0");
        QString s = formatValue(v, e.format, e.blankZero);
        if (!s.isEmpty()) s = e.prefix + s + e.suffix;
        return s;
    }

    // The row column a field element reads, found once per element.
    int columnOf(const Element& e) const {
        auto found = columns_.constFind(&e);
        if (found != columns_.constEnd()) return found.value();
        const int c = cols_.value(e.text.toUpper(), -1);
        columns_.insert(&e, c);
        return c;
    }

    int textFlags(const Element& e, bool number) const {
        int f = e.align;
        if (!(f & Qt::AlignHorizontal_Mask)) f |= number ? Qt::AlignRight : Qt::AlignLeft;
        f |= e.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
        return f;
    }

    SetFont setFont(int font, double scale = 1.0) const {
        return SetFont{faces_[size_t(font)], L.fonts[size_t(font)].size * scale};
    }

    // A text element as it is printed: its text, flags, height, size and
    // lines. Text is never cut: a value too wide for its box on one line is
    // wrapped over lines (a word wider than the box is broken), and the box
    // grows to the height its lines need. Numbers stay on one line: their
    // boxes are sized for their formats.
    struct PlacedText {
        QString text;
        int flags = 0;
        double h = 0;
        double scale = 1.0;
        std::vector<SetLine> lines;
    };
    static constexpr double kMinScale = 2.0 / 3.0;
    static constexpr double kGapMm = 0.6;
    std::optional<PlacedText> placeText(const Element& e) const {
        bool number = false;
        auto t = textOf(e, &number);
        if (!t) return std::nullopt;
        PlacedText p{QString(), textFlags(e, number), e.h, 1.0, {}};
        p.text = settable(std::move(*t), e.wrap || e.shrink);
        if (p.text.isEmpty()) return std::nullopt;
        const SetFont font = setFont(e.font);
        const double width = e.w;
        const bool breaks = p.text.contains(QLatin1Char('\n'));
        const double advance = breaks ? std::numeric_limits<double>::max() : font.width(p.text);
        if (advance <= width) {
            p.lines = {{0, p.text.size(), advance}};
            return p;
        }
        if (e.shrink) return shrunk(e, std::move(p));
        // Room for a text drawn smaller: a little less than the box, so that
        // it never touches the next column.
        const double room = width - kGapMm;
        const bool oneWord = number || std::none_of(p.text.begin(), p.text.end(), [](QChar c) { return c.isSpace(); });
        if (p.flags & Qt::TextSingleLine) {
            // A number or a one-word value (a code) is drawn smaller until it
            // fits, down to two thirds of its size; a code still too wide and
            // any text of several words go over lines.
            if (oneWord) {
                p.scale = qMax(kMinScale, room / advance);
                if (number || advance * p.scale <= room) {
                    p.lines = {{0, p.text.size(), advance * p.scale}};
                    return p;
                }
                p.scale = 1.0;
            }
            p.flags = (p.flags & ~(Qt::TextSingleLine | Qt::AlignVertical_Mask)) | Qt::TextWordWrap | Qt::AlignTop;
        }
        // A word wider than the box: the whole text smaller, down to two
        // thirds; past that the word is broken.
        const double widest = widestWord(font, p.text);
        if (widest > width) {
            if (widest * kMinScale <= room) p.scale = room / widest;
            else p.flags |= Qt::TextWrapAnywhere;
        }
        const SetFont sized = setFont(e.font, p.scale);
        p.lines = breakLines(sized, p.text, width);
        // One line never grows the box (it is centred on a box lower than
        // the font); more lines take the height they need.
        const double need = blockHeight(sized, p.lines.size()) + 0.5;
        if (p.lines.size() > 1 && need > e.h + 1e-6) {
            p.h = need;
            if (!(p.flags & Qt::AlignTop)) p.flags = (p.flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        }
        return p;
    }

    // A text kept inside a box of fixed size (a label): on one line at its
    // size when it fits, else over lines at the largest size that fits.
    PlacedText shrunk(const Element& e, PlacedText p) const {
        p.flags = (p.flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
        for (int step = 100; step >= 20; step -= 4) {
            p.scale = step / 100.0;
            const SetFont f = setFont(e.font, p.scale);
            p.lines = breakLines(f, p.text, e.w);
            double wide = 0;
            for (const SetLine& l : p.lines) wide = qMax(wide, l.width);
            if (wide <= e.w && blockHeight(f, p.lines.size()) <= e.h) break;
        }
        return p;
    }

    // Where each line of a placed text starts, in its box: a line of a
    // box lower than the font is centred on it; lines are set one under the
    // other, the block aligned in the box and each line on its own.
    void setLines(DrawItem& it, const PlacedText& t, const SetFont& f) const {
        QRectF r = it.rect;
        if (r.height() < f.height()) {
            const double grow = f.height() - r.height();
            r.adjust(0, -grow / 2, 0, grow / 2);
        }
        const int flags = t.flags;
        auto xOf = [&](double w) {
            if (flags & Qt::AlignRight) return r.right() - w;
            if (flags & Qt::AlignHCenter) return r.left() + (r.width() - w) / 2;
            return r.left();
        };
        it.lines.clear();
        it.lines.reserve(t.lines.size());
        if (t.lines.size() == 1 && (flags & Qt::TextSingleLine)) {
            double y;
            if (flags & Qt::AlignTop) y = r.top() + f.ascent();
            else if (flags & Qt::AlignBottom) y = r.bottom() - f.descent();
            else y = r.center().y() - f.height() / 2 + f.ascent();
            const SetLine& l = t.lines.front();
            it.lines.push_back({l.from, l.to - l.from, QPointF(xOf(l.width), y), l.width});
            return;
        }
        const double block = blockHeight(f, t.lines.size());
        double top = r.top();
        if (flags & Qt::AlignBottom) top = r.bottom() - block;
        else if (flags & Qt::AlignVCenter) top = r.top() + (r.height() - block) / 2;
        for (const SetLine& l : t.lines) {
            if (l.to > l.from) it.lines.push_back({l.from, l.to - l.from, QPointF(xOf(l.width), top + f.ascent()), l.width});
            top += f.height() + f.gap();
        }
    }

    // An underlined font's lines under each line of its text.
    void underline(std::vector<DrawItem>& page, const DrawItem& it, const SetFont& f) const {
        const double below = -f.mm(f.face->underlinePosition()), pen = qMax(0.05, f.mm(f.face->underlineThickness()));
        for (const TextLine& l : it.lines) {
            DrawItem u;
            u.kind = DrawItem::Line;
            u.line = QLineF(l.at.x(), l.at.y() + below, l.at.x() + l.width, l.at.y() + below);
            u.pen = pen;
            page.push_back(std::move(u));
        }
    }

    // A band as printed: the texts that grew push every element that starts
    // below them down by as much, and stretch the boxes and vertical lines
    // that enclose them; the band grows by the largest push.
    struct PlacedBand {
        double height = 0;
        std::vector<double> shift, stretch;
        std::vector<std::optional<PlacedText>> texts;
    };
    PlacedBand layOutBand(const Band& b) const {
        const size_t n = b.elements.size();
        PlacedBand out;
        out.shift.assign(n, 0);
        out.stretch.assign(n, 0);
        out.texts.resize(n);
        struct Growth {
            double bottom, push;
        };
        std::vector<Growth> growths;
        auto top = [](const Element& e) { return e.kind == Element::Line ? qMin(e.y, e.y2) : e.y; };
        auto bottom = [](const Element& e) { return e.kind == Element::Line ? qMax(e.y, e.y2) : e.y + e.h; };
        auto cached = orders_.find(&b);
        if (cached == orders_.end()) {
            std::vector<size_t> order(n);
            for (size_t i = 0; i < n; ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t c) { return top(b.elements[a]) < top(b.elements[c]); });
            cached = orders_.emplace(&b, std::move(order)).first;
        }
        for (size_t i : cached->second) {
            const Element& e = b.elements[i];
            double shift = 0;
            for (const Growth& g : growths)
                if (top(e) >= g.bottom - 0.05) shift = qMax(shift, g.push);
            out.shift[i] = shift;
            if (e.kind == Element::Line || e.kind == Element::Box || e.kind == Element::Image) continue;
            out.texts[i] = placeText(e);
            if (out.texts[i] && out.texts[i]->h > e.h + 1e-6)
                growths.push_back({e.y + e.h, shift + out.texts[i]->h - e.h});
        }
        double push = 0;
        for (const Growth& g : growths) push = qMax(push, g.push);
        // Boxes and lines that reach below a grown text stretch with it.
        for (size_t i = 0; i < n; ++i) {
            const Element& e = b.elements[i];
            if (e.kind != Element::Box && e.kind != Element::Line) continue;
            if (e.kind == Element::Line && e.y != e.y2 && e.x != e.x2) continue;
            double stretch = 0;
            for (const Growth& g : growths)
                if (top(e) < g.bottom - 0.05 && bottom(e) >= g.bottom - 0.05)
                    stretch = qMax(stretch, g.push - out.shift[i]);
            if (e.kind == Element::Line && e.y == e.y2) stretch = 0;  // horizontal: moves, never stretches
            out.stretch[i] = stretch;
        }
        out.height = b.height + push;
        return out;
    }

    void emitBand(const Band& b, double atY) { emitBand(b, atY, layOutBand(b)); }

    void emitBand(const Band& b, double atY, const PlacedBand& placed) {
        auto& page = out_.pages.back();
        for (size_t i = 0; i < b.elements.size(); ++i) {
            const Element& e = b.elements[i];
            const double y = atY + placed.shift[i];
            DrawItem it;
            const char* tag = elementTag(e.kind);
            switch (e.kind) {
            case Element::Line: {
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                it.kind = DrawItem::Line;
                double y1 = e.y, y2 = e.y2;
                (y2 >= y1 ? y2 : y1) += placed.stretch[i];
                it.line = QLineF(left_ + e.x, y + y1, left_ + e.x2, y + y2);
                it.pen = e.penWidth;
                break;
            }
            case Element::Box:
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                it.kind = DrawItem::Box;
                it.rect = QRectF(left_ + e.x, y + e.y, e.w, e.h + placed.stretch[i]);
                it.pen = e.penWidth;
                it.fill = e.fill;
                break;
            case Element::Image: {
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                QString path = e.file.isEmpty() ? plainText(evalIn(e.expr, e.line, tag)).trimmed() : e.file;
                if (path.isEmpty()) continue;
                it.kind = DrawItem::Image;
                it.rect = QRectF(left_ + e.x, y + e.y, e.w, e.h);
                it.text = path;
                it.stretch = e.stretch;
                break;
            }
            default: {
                const auto& t = placed.texts[i];
                if (!t) continue;
                it.kind = DrawItem::Text;
                it.flags = t->flags;
                it.rect = QRectF(left_ + e.x, y + e.y, e.w, t->h);
                it.text = t->text;
                it.font = e.font;
                it.scale = t->scale;
                // Only counting pages: where its lines start does not matter.
                if (countOnly_) break;
                const SetFont f = setFont(e.font, t->scale);
                setLines(it, *t, f);
                if (L.fonts[size_t(e.font)].underline) {
                    page.push_back(std::move(it));
                    underline(page, page.back(), f);
                    continue;
                }
            }
            }
            page.push_back(std::move(it));
        }
    }

    // A header band at the top of a page: no room check.
    void emitHeader(const Band& b) {
        if (!b.present) return;
        PlacedBand placed = layOutBand(b);
        emitBand(b, y_, placed);
        y_ += placed.height;
    }

    // The title (a one-row document may be all title): flows over pages as
    // a body band does. True when it went on to another page, whose headers
    // are then printed already.
    bool emitTitle() {
        if (!L.title.present) return false;
        PlacedBand placed = layOutBand(L.title);
        size_t first = out_.pages.back().size();
        emitBand(L.title, y_, placed);
        double end = y_ + placed.height;
        bodyTop_ = top_;
        bool moved = flowOver(first, end);
        y_ = end;
        if (moved) bodyEmpty_ = false;
        return moved;
    }

    // Places a band in the body, on a new page when it does not fit; `keep`
    // is room that must be left under it (a group header keeps its first row).
    template <typename F = void (*)()>
    void place(const Band& b, F before = [] {}, double keep = 0) {
        if (!b.present) {
            before();
            return;
        }
        PlacedBand placed = layOutBand(b);
        if (y_ + placed.height + keep > bodyBottom_ + 1e-6 && !bodyEmpty_) {
            closePage();
            openPage(false);
        }
        before();
        // A running total shows this row: laid out again once it is added.
        if (hasTotals(b)) placed = layOutBand(b);
        size_t first = out_.pages.back().size();
        emitBand(b, y_, placed);
        double end = y_ + placed.height;
        flowOver(first, end);
        y_ = end;
        bodyEmpty_ = false;
    }

    // A band taller than the room left (a one-band document whose texts
    // grew) goes on over the next pages: what starts below the break is
    // moved to the next page's body, in the same order. `first` is the
    // band's first item on the current page, `end` its bottom (moved along).
    // True when the band went on to another page.
    bool flowOver(size_t first, double& end) {
        bool moved_on = false;
        while (end > bodyBottom_ + 1e-6) {
            auto& page = out_.pages.back();
            double cut = std::numeric_limits<double>::max();
            for (size_t k = first; k < page.size(); ++k)
                if (bottomOf(page[k]) > bodyBottom_ + 1e-6) cut = qMin(cut, topOf(page[k]));
            if (cut == std::numeric_limits<double>::max() || cut <= bodyTop_ + 1e-6) break;
            std::vector<DrawItem> moved, kept;
            for (size_t k = first; k < page.size(); ++k) (topOf(page[k]) >= cut - 1e-6 ? moved : kept).push_back(page[k]);
            page.resize(first);
            for (auto& it : kept) page.push_back(std::move(it));
            closePage();
            openPage(false);
            const double offset = y_ - cut;
            first = out_.pages.back().size();
            for (auto& it : moved) {
                it.rect.translate(0, offset);
                it.line.translate(0, offset);
                for (TextLine& l : it.lines) l.at.ry() += offset;
                out_.pages.back().push_back(std::move(it));
            }
            end += offset;
            moved_on = true;
        }
        return moved_on;
    }

    static bool hasTotals(const Band& b) {
        for (const Element& e : b.elements)
            if (e.kind == Element::Sum || e.kind == Element::Count) return true;
        return false;
    }

    static double topOf(const DrawItem& it) {
        return it.kind == DrawItem::Line ? qMin(it.line.y1(), it.line.y2()) : it.rect.top();
    }
    static double bottomOf(const DrawItem& it) {
        return it.kind == DrawItem::Line ? qMax(it.line.y1(), it.line.y2()) : it.rect.bottom();
    }

    void openPage(bool first) {
        out_.pages.emplace_back();
        ++pageNo_;
        y_ = top_;
        bodyEmpty_ = true;
        resetTotals(Reset::Page, -1);
        if (first && emitTitle()) return;
        emitHeader(L.pageHeader);
        emitHeader(L.columnHeader);
        for (int g = 0; g < openGroups_; ++g)
            if (L.groups[g].repeat) emitHeader(L.groups[g].header);
        bodyTop_ = y_;
    }

    void closePage() {
        if (L.pageFooter.present) emitBand(L.pageFooter, footerTop_);
        // Streaming: the finished page goes to the sink and is dropped.
        if (sink_) {
            if (*sink_) (*sink_)(out_.pages.back(), pageNo_);
            out_.pages.pop_back();
        }
        if (progress_ && *progress_ && !(*progress_)(pageNo_, knownPages_ > 0 ? knownPages_ : pageCount_))
            throw RenderCancelled{};
    }

    void header(int g) {
        openGroups_ = g;
        if (L.groups[g].newPage && !bodyEmpty_) {
            closePage();
            openPage(false);
        }
        resetTotals(Reset::Group, g);
        double keep = L.detail.present ? L.detail.height : 0;
        for (int inner = g + 1; inner < int(L.groups.size()); ++inner)
            if (L.groups[inner].header.present) keep += L.groups[inner].header.height;
        place(L.groups[g].header, [] {}, keep);
        openGroups_ = g + 1;
    }

    void footer(int g) {
        openGroups_ = g + 1;
        place(L.groups[g].footer);
        openGroups_ = g;
    }

    const Layout& L;
    const RowSource& rows_;
    const Variables& vars_;
    int pageCount_;
    QHash<QString, int> cols_;
    mutable QHash<const Element*, int> columns_;
    bool countOnly_ = false;
    std::vector<const Face*> faces_;  // of each layout font
    mutable std::map<const Band*, std::vector<size_t>> orders_;  // elements from top to bottom
    std::vector<data::Decimal> totals_;
    Pages out_;
    QSizeF paper_;
    double top_ = 0, left_ = 0, footerTop_ = 0, bodyBottom_ = 0, bodyTop_ = 0, y_ = 0;
    bool bodyEmpty_ = true;
    int openGroups_ = 0;
    int row_ = -1;
    // Streaming output (see paginate with a sink) and the pages begun so far.
    const PageSink* sink_ = nullptr;
    const PageProgress* progress_ = nullptr;
    int pageNo_ = 0, knownPages_ = 0;
};

}  // namespace

Pages paginate(const Layout& layout, const RowSource& rows, const Variables& vars) {
    Pages p = Paginator(layout, rows, vars, 0).run();
    if (layout.usesPageCount) p = Paginator(layout, rows, vars, p.count()).run();
    return p;
}

int countPages(const Layout& layout, const RowSource& rows, const Variables& vars, const PageProgress& progress) {
    const PageSink drop;
    Paginator p(layout, rows, vars, 0, &drop, &progress);
    p.countOnly();
    p.run();
    return p.pagesLaidOut();
}

int paginate(const Layout& layout, const RowSource& rows, const Variables& vars, const PageSink& sink,
             const PageProgress& progress, int pageCount) {
    if (layout.usesPageCount && pageCount <= 0) pageCount = countPages(layout, rows, vars, progress);
    Paginator p(layout, rows, vars, layout.usesPageCount ? pageCount : 0, &sink, &progress);
    p.knowPages(pageCount);
    p.run();
    return p.pagesLaidOut();
}

void paintPages(const Layout& layout, const Pages& pages, QPainter& painter, QPagedPaintDevice& device, int from,
                int to, PaintCache* cache) {
    const double sx = device.logicalDpiX() / 25.4;
    const double sy = device.logicalDpiY() / 25.4;
    auto rect = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    PaintCache local;
    PaintCache& kept = cache ? *cache : local;
    std::vector<const Face*> faces;
    for (const FontSpec& f : layout.fonts) faces.push_back(Face::get(f.bold, f.italic));
    QHash<QString, QImage>& images = kept.images;
    const QTransform base = painter.worldTransform();
    double scaled = 0;  // the scale the painter is at for texts (0: its own)
    auto unscale = [&] {
        if (scaled == 0) return;
        painter.setWorldTransform(base);
        scaled = 0;
    };
    int current = -1;
    bool textPen = false;  // the painter's pen is the one texts are drawn with

    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? qMin(to, pages.count()) : pages.count();
    bool started = false;
    for (int p = first; p <= last; ++p) {
        if (started) device.newPage();
        started = true;
        for (const DrawItem& it : pages.pages[p - 1]) {
            switch (it.kind) {
            case DrawItem::Text: {
                const Face* face = faces[size_t(it.font)];
                if (!face || it.lines.empty()) break;
                if (it.font != current) {
                    painter.setFont(face->qtFont());
                    current = it.font;
                }
                if (!textPen) painter.setPen(Qt::black);
                textPen = true;
                // The face is at one pixel per font unit: in a painter scaled
                // to the text's size (kept while the size is), its letters
                // fall where they were set.
                const double k = sizeOf(layout, it) / 72.0 * 25.4 / face->unitsPerEm();
                if (k != scaled) {
                    painter.setWorldTransform(QTransform::fromScale(k * sx, k * sy) * base);
                    scaled = k;
                }
                for (const TextLine& l : it.lines)
                    painter.drawText(QPointF(l.at.x() / k, l.at.y() / k), it.text.mid(l.from, l.length));
                break;
            }
            case DrawItem::Line: {
                unscale();
                textPen = false;
                QPen pen(Qt::black, qMax(1.0, it.pen * sx));
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QLineF(it.line.x1() * sx, it.line.y1() * sy, it.line.x2() * sx, it.line.y2() * sy));
                break;
            }
            case DrawItem::Box: {
                unscale();
                textPen = false;
                QPen pen(Qt::black, it.pen * sx);
                painter.setPen(it.pen > 0 ? pen : QPen(Qt::NoPen));
                painter.setBrush(it.fill ? QBrush(*it.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(rect(it.rect));
                painter.setBrush(Qt::NoBrush);
                break;
            }
            case DrawItem::Image: {
                unscale();
                auto found = images.find(it.text);
                if (found == images.end()) {
                    QImageReader reader(it.text);
                    reader.setAutoTransform(true);
                    found = images.insert(it.text, reader.read());
                }
                const QImage& img = found.value();
                if (img.isNull()) break;
                QRectF r = rect(it.rect);
                if (!it.stretch) {
                    QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    r = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(),
                               s.height());
                }
                painter.drawImage(r, img);
                break;
            }
            }
        }
    }
    unscale();
}

}  // namespace print
