#include "Render.h"

#include "Format.h"

#include <QFont>
#include <QFontMetricsF>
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
#include <tuple>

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

QFont qtFont(const FontSpec& f) {
    QFont q(f.family);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    return q;
}

// Widths of plain texts told from the advances of their letters and of each
// pair of letters (kerning), measured once per font: no text layout. The
// figure is only trusted away from the edge (see clearlyWithin/clearlyOver);
// near it the text is measured as a whole.
class TextWidths {
public:
    explicit TextWidths(const QFontMetricsF& fm) : fm_(fm), slack_(fm.height() * 0.05) {}

    // The estimated width, or a negative value for a text with characters
    // outside Latin-1 or control characters (measured as a whole instead).
    double estimate(QStringView s) {
        double w = 0;
        char16_t prev = 0;
        for (QChar qc : s) {
            const char16_t c = qc.unicode();
            if (c < 0x20 || c >= 0x100 || (c >= 0x7f && c < 0xa0)) return -1;
            w += single(c);
            if (prev) w += pair(prev, c);
            prev = c;
        }
        return w;
    }
    // True when the text surely fits in `width`.
    bool clearlyWithin(QStringView s, double width) {
        const double w = estimate(s);
        return w >= 0 && w + margin(w) <= width;
    }
    // True when the text is surely wider than `width`.
    bool clearlyOver(QStringView s, double width) {
        const double w = estimate(s);
        return w >= 0 && w - margin(w) > width;
    }

    // The lines a plain text (words of letters and digits with one blank
    // between them) takes wrapped at its blanks into `width`, every word
    // clearly narrower than the box; 0 when it is not plain or some break
    // is too close to call.
    int wrappedLines(QStringView s, double width) {
        if (!wrapsTrusted || s.isEmpty()) return 0;
        const double space = single(u' ');
        int lines = 1;
        double line = -1;  // the current line up to its last word
        for (qsizetype i = 0, n = s.size(); i < n;) {
            qsizetype j = i;
            for (; j < n && s[j] != QLatin1Char(' '); ++j)
                if (s[j].unicode() >= 0x100 || !s[j].isLetterOrNumber()) return 0;
            if (j == i || j + 1 == n) return 0;  // blanks leading, trailing or doubled
            const double w = estimate(s.mid(i, j - i));
            if (w < 0 || w + margin(w) > width) return 0;
            if (line < 0) line = w;
            else {
                const double with = line + space + w;
                if (qAbs(with - width) <= margin(with)) return 0;
                if (with > width) {
                    ++lines;
                    line = w;
                } else line = with;
            }
            i = j + 1;
        }
        return lines;
    }
    bool wrapsTrusted = true;  // cleared when a count proved wrong

    // The width of a text as measured. Numbers (digits, blanks and
    // separators) take the letter-and-pair figure once it matched the
    // measured width exactly on the first numbers.
    double width(const QString& s) {
        if (numberChecks_ < 0) return fm_.horizontalAdvance(s);
        for (QChar c : s)
            if (!(c.isDigit() && c.unicode() < 0x80) && !QStringView(u" .,-").contains(c)) return fm_.horizontalAdvance(s);
        const double w = estimate(s);
        if (numberChecks_ >= kNumberChecks) return w;
        const double measured = fm_.horizontalAdvance(s);
        if (measured == w) ++numberChecks_;
        else numberChecks_ = -1;
        return measured;
    }

private:
    double margin(double w) const { return w * 0.01 + slack_; }
    double single(char16_t c) {
        double& a = single_[c];
        if (std::isnan(a)) a = fm_.horizontalAdvance(QString(QChar(c)));
        return a;
    }
    double pair(char16_t a, char16_t b) {
        if (pairs_.empty()) pairs_.assign(256 * 256, std::numeric_limits<float>::quiet_NaN());
        float& k = pairs_[size_t(a) * 256 + b];
        if (std::isnan(k)) {
            const QChar two[2] = {QChar(a), QChar(b)};
            k = float(fm_.horizontalAdvance(QString(two, 2)) - single(a) - single(b));
        }
        return k;
    }
    static constexpr int kNumberChecks = 32;
    int numberChecks_ = 0;  // numbers whose figure matched; -1: never trusted
    const QFontMetricsF& fm_;
    double slack_;
    std::array<double, 256> single_ = filled();
    std::vector<float> pairs_;
    static std::array<double, 256> filled() {
        std::array<double, 256> a;
        a.fill(std::numeric_limits<double>::quiet_NaN());
        return a;
    }
};

namespace {

// Fonts are measured on a 1200 dpi reference so that the layout does not
// depend on the device it is later painted on.
constexpr double kRefDpi = 1200.0;
constexpr double kRefPerMm = kRefDpi / 25.4;

class Paginator : public Scope {
public:
    Paginator(const Layout& l, const RowSource& rows, const Variables& vars, int pageCount,
              const PageSink* sink = nullptr, const PageProgress* progress = nullptr)
        : L(l), rows_(rows), vars_(vars), pageCount_(pageCount), ref_(1, 1, QImage::Format_RGB32) {
        sink_ = sink;
        progress_ = progress;
        const QStringList names = rows.fieldNames();
        for (int i = 0; i < names.size(); ++i) cols_.insert(names[i].toUpper(), i);
        ref_.setDotsPerMeterX(int(kRefDpi / 0.0254));
        ref_.setDotsPerMeterY(int(kRefDpi / 0.0254));
        for (const auto& f : L.fonts) fonts_.push_back(qtFont(f));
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

    double maxWidth(int font) const {
        if (maxWidths_.empty())
            for (size_t f = 0; f < fonts_.size(); ++f) maxWidths_.push_back(metrics(int(f)).maxWidth());
        return maxWidths_[size_t(font)];
    }

    const QFontMetricsF& metrics(int font) const {
        if (metrics_.empty())
            for (const QFont& f : fonts_) metrics_.push_back(std::make_unique<QFontMetricsF>(f, &ref_));
        return *metrics_[size_t(font)];
    }

    TextWidths& widths(int font) const {
        if (widths_.empty())
            for (size_t f = 0; f < fonts_.size(); ++f) widths_.push_back(std::make_unique<TextWidths>(metrics(int(f))));
        return *widths_[size_t(font)];
    }

    // A text element as it is printed: its text, flags and height. Text is
    // never cut: a value too wide for its box on one line is wrapped over
    // lines (a word wider than the box is broken), and the box grows to the
    // height its lines need. Numbers stay on one line: their boxes are sized
    // for their formats.
    struct PlacedText {
        QString text;
        int flags = 0;
        double h = 0;
        double scale = 1.0;
    };
    static constexpr double kMinScale = 2.0 / 3.0;
    static constexpr double kGapMm = 0.6;
    std::optional<PlacedText> placeText(const Element& e) const {
        bool number = false;
        auto t = textOf(e, &number);
        if (!t || t->isEmpty()) return std::nullopt;
        PlacedText p{*t, textFlags(e, number), e.h};
        const QFontMetricsF& fm = metrics(e.font);
        const double width = e.w * kRefPerMm;
        // Short enough to fit whatever its letters, or clearly narrower
        // than its box: nothing to measure.
        if (!p.text.contains(QLatin1Char('\n')) &&
            (p.text.size() * maxWidth(e.font) <= width || widths(e.font).clearlyWithin(p.text, width)))
            return p;
        if (e.shrink) return shrunk(e, std::move(p));
        // Room for a text drawn smaller: a little less than the box, so that
        // it never touches the next column.
        const double room = width - kGapMm * kRefPerMm;
        static const QRegularExpression blank(QStringLiteral("\\s"));
        const bool oneWord = number || !p.text.contains(blank);
        // A text of several words clearly too wide needs no exact width.
        double advance = -1;
        if ((p.flags & Qt::TextSingleLine) && !oneWord && widths(e.font).clearlyOver(p.text, width))
            advance = std::numeric_limits<double>::max();
        else if (p.flags & Qt::TextSingleLine)
            advance = fm.horizontalAdvance(p.text);
        if ((p.flags & Qt::TextSingleLine) && advance > width) {
            // A number or a one-word value (a code) is drawn smaller until it
            // fits, down to two thirds of its size; a code still too wide and
            // any text of several words go over lines.
            if (oneWord) {
                p.scale = qMax(kMinScale, room / advance);
                if (number || advance * p.scale <= room) return p;
                p.scale = 1.0;
            }
            p.flags = (p.flags & ~(Qt::TextSingleLine | Qt::AlignVertical_Mask)) | Qt::TextWordWrap | Qt::AlignTop;
        }
        if (p.flags & Qt::TextWordWrap) {
            // A word wider than the box: the whole text smaller, down to two
            // thirds; past that the word is broken.
            double widest = 0;
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            // Words clearly narrower than the box cannot be the widest
            // one past it: only the others are measured.
            TextWidths& guess = widths(e.font);
            auto measure = [&](const QString& word) {
                if (!guess.clearlyWithin(word, width)) widest = qMax(widest, fm.horizontalAdvance(word));
            };
            const bool asciiBlanks = std::none_of(p.text.begin(), p.text.end(), [](QChar c) {
                return c.isSpace() && c != QLatin1Char(' ');
            });
            if (asciiBlanks) {
                for (qsizetype i = 0, n = p.text.size(); i < n;) {
                    qsizetype j = p.text.indexOf(QLatin1Char(' '), i);
                    if (j < 0) j = n;
                    if (j > i) measure(p.text.mid(i, j - i));
                    i = j + 1;
                }
            } else
                for (const QString& word : p.text.split(blanks, Qt::SkipEmptyParts)) measure(word);
            if (widest > width) {
                if (widest * kMinScale <= room) p.scale = room / widest;
                else p.flags |= Qt::TextWrapAnywhere;
            }
            // One line never grows the box (the painter centres a line on a
            // box lower than the font); more lines take the height they need.
            std::optional<QFontMetricsF> scaled;
            if (p.scale != 1.0) {
                QFont f = fonts_[size_t(e.font)];
                f.setPointSizeF(f.pointSizeF() * p.scale);
                scaled.emplace(f, &ref_);
            }
            const QFontMetricsF& sfm = scaled ? *scaled : fm;
            // The height of wrapped lines depends only on their count: a
            // plain text whose count is clear takes the height measured for
            // that count before (checked on its first few texts).
            TextWidths& guess2 = widths(e.font);
            const int lines = p.scale == 1.0 && !(p.flags & Qt::TextWrapAnywhere) ? guess2.wrappedLines(p.text, width) : 0;
            WrapHeight* known = lines > 0 ? &wrapHeights_[{e.font, lines, p.flags}] : nullptr;
            double height;
            if (known && known->checks >= kWrapChecks) height = known->height;
            else {
                height = sfm.boundingRect(QRectF(0, 0, width, 1e7), p.flags, p.text).height();
                if (known) {
                    if (known->checks == 0 || known->height == height) {
                        known->height = height;
                        ++known->checks;
                    } else guess2.wrapsTrusted = false;
                }
            }
            double need = height / kRefPerMm + 0.5;
            if (need - 0.5 > sfm.lineSpacing() * 1.5 / kRefPerMm && need > e.h + 1e-6) {
                p.h = need;
                if (!(p.flags & Qt::AlignTop)) p.flags = (p.flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
            }
        }
        return p;
    }

    // A text kept inside a box of fixed size (a label): on one line at its
    // size when it fits, else over lines at the largest size that fits.
    PlacedText shrunk(const Element& e, PlacedText p) const {
        const QRectF box(0, 0, e.w * kRefPerMm, e.h * kRefPerMm);
        if (metrics(e.font).horizontalAdvance(p.text) <= box.width()) return p;
        p.flags = (p.flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
        for (int step = 100; step >= 20; step -= 4) {
            QFont f = fonts_[size_t(e.font)];
            f.setPointSizeF(f.pointSizeF() * step / 100.0);
            QFontMetricsF fm(f, &ref_);
            QRectF need = fm.boundingRect(box, p.flags, p.text);
            p.scale = step / 100.0;
            if (need.width() <= box.width() && need.height() <= box.height()) break;
        }
        return p;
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
    QImage ref_;
    std::vector<QFont> fonts_;
    mutable std::vector<std::unique_ptr<QFontMetricsF>> metrics_;
    mutable std::vector<std::unique_ptr<TextWidths>> widths_;
    struct WrapHeight {
        double height = 0;
        int checks = 0;
    };
    static constexpr int kWrapChecks = 8;
    mutable std::map<std::tuple<int, int, int>, WrapHeight> wrapHeights_;  // font, lines, flags
    mutable std::map<const Band*, std::vector<size_t>> orders_;
    mutable std::vector<double> maxWidths_;  // elements from top to bottom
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
    if (kept.fonts.empty()) {
        for (const auto& f : layout.fonts) kept.fonts.push_back(qtFont(f));
        kept.metrics.resize(kept.fonts.size());
        kept.widths.resize(kept.fonts.size());
    }
    std::vector<QFont>& fonts = kept.fonts;
    std::vector<std::unique_ptr<QFontMetricsF>>& metrics = kept.metrics;
    QHash<QString, QImage>& images = kept.images;
    int current = -1;
    std::vector<double> heights(fonts.size(), std::numeric_limits<double>::quiet_NaN());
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
                std::optional<QFontMetricsF> scaled;
                if (it.scale != 1.0) {
                    QFont f = fonts[it.font];
                    f.setPointSizeF(f.pointSizeF() * it.scale);
                    painter.setFont(f);
                    current = -1;
                    scaled.emplace(f, &device);
                } else if (it.font != current) {
                    painter.setFont(fonts[it.font]);
                    current = it.font;
                }
                if (!metrics[it.font]) metrics[it.font] = std::make_unique<QFontMetricsF>(fonts[it.font], &device);
                const QFontMetricsF& fm = scaled ? *scaled : *metrics[it.font];
                double& known = heights[size_t(it.font)];
                if (!scaled && std::isnan(known)) known = fm.height();
                const double height = scaled ? fm.height() : known;
                QRectF r = rect(it.rect);
                if (r.height() < height) {
                    double grow = height - r.height();
                    r.adjust(0, -grow / 2, 0, grow / 2);
                }
                if (!textPen) painter.setPen(Qt::black);
                textPen = true;
                if (it.flags & Qt::TextSingleLine) {
                    // One line that fits: placed by hand, which is much faster
                    // than the general text layout. A text set from the left
                    // that clearly fits needs no measuring.
                    double w = 0;
                    bool fits = false;
                    TextWidths* guess = nullptr;
                    if (!scaled) {
                        auto& g = kept.widths[it.font];
                        if (!g) g = std::make_shared<TextWidths>(fm);
                        guess = g.get();
                        if (!(it.flags & (Qt::AlignRight | Qt::AlignHCenter))) fits = guess->clearlyWithin(it.text, r.width());
                    }
                    if (!fits) {
                        w = guess ? guess->width(it.text) : fm.horizontalAdvance(it.text);
                        fits = w <= r.width();
                    }
                    if (fits) {
                        double x = r.left();
                        if (it.flags & Qt::AlignRight) x = r.right() - w;
                        else if (it.flags & Qt::AlignHCenter) x = r.left() + (r.width() - w) / 2;
                        double y;
                        if (it.flags & Qt::AlignTop) y = r.top() + fm.ascent();
                        else if (it.flags & Qt::AlignBottom) y = r.bottom() - fm.descent();
                        else y = r.center().y() - fm.height() / 2 + fm.ascent();
                        painter.drawText(QPointF(x, y), it.text);
                        break;
                    }
                }
                painter.drawText(r, it.flags, it.text);
                break;
            }
            case DrawItem::Line: {
                textPen = false;
                QPen pen(Qt::black, qMax(1.0, it.pen * sx));
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QLineF(it.line.x1() * sx, it.line.y1() * sy, it.line.x2() * sx, it.line.y2() * sy));
                break;
            }
            case DrawItem::Box: {
                textPen = false;
                QPen pen(Qt::black, it.pen * sx);
                painter.setPen(it.pen > 0 ? pen : QPen(Qt::NoPen));
                painter.setBrush(it.fill ? QBrush(*it.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(rect(it.rect));
                painter.setBrush(Qt::NoBrush);
                break;
            }
            case DrawItem::Image: {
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
}

}  // namespace print
