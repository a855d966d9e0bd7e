#include "Render.h"

#include "Format.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>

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

QFont makeFont(const FontSpec& f) {
    QFont q(f.family);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    return q;
}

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
        for (const auto& f : L.fonts) fonts_.push_back(makeFont(f));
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
            int c = cols_.value(e.text.toUpper(), -1);
            v = row_ >= 0 ? rows_.value(row_, c) : data::Value();
            break;
        }
        case Element::Var: v = vars_.get(e.text); break;
        case Element::Sum:
        case Element::Count: v = totals_[e.total]; break;
        default: v = evalIn(e.expr, e.line, tag);
        }
        *number = v.isDecimal();
        QString s = formatValue(v, e.format, e.blankZero);
        if (!s.isEmpty()) s = e.prefix + s + e.suffix;
        return s;
    }

    int textFlags(const Element& e, bool number) const {
        int f = e.align;
        if (!(f & Qt::AlignHorizontal_Mask)) f |= number ? Qt::AlignRight : Qt::AlignLeft;
        f |= e.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
        return f;
    }

    // Height in mm that a growing element needs for its text.
    double measured(const Element& e, const QString& text, int flags) const {
        QFontMetricsF fm(fonts_[e.font], &ref_);
        QRectF r = fm.boundingRect(QRectF(0, 0, e.w * kRefPerMm, 1e7), flags, text);
        return r.height() / kRefPerMm + 0.5;
    }

    double bandHeight(const Band& b) const {
        double h = b.height;
        for (const Element& e : b.elements) {
            if (!e.grow) continue;
            bool number = false;
            auto t = textOf(e, &number);
            if (!t || t->isEmpty()) continue;
            h = qMax(h, e.y + qMax(e.h, measured(e, *t, textFlags(e, number))));
        }
        return h;
    }

    void emitBand(const Band& b, double atY) {
        auto& page = out_.pages.back();
        for (const Element& e : b.elements) {
            DrawItem it;
            const char* tag = elementTag(e.kind);
            switch (e.kind) {
            case Element::Line:
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                it.kind = DrawItem::Line;
                it.line = QLineF(left_ + e.x, atY + e.y, left_ + e.x2, atY + e.y2);
                it.pen = e.penWidth;
                break;
            case Element::Box:
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                it.kind = DrawItem::Box;
                it.rect = QRectF(left_ + e.x, atY + e.y, e.w, e.h);
                it.pen = e.penWidth;
                it.fill = e.fill;
                break;
            case Element::Image: {
                if (!e.when.isEmpty() && !isTrue(evalIn(e.when, e.line, tag))) continue;
                QString path = e.file.isEmpty() ? plainText(evalIn(e.expr, e.line, tag)).trimmed() : e.file;
                if (path.isEmpty()) continue;
                it.kind = DrawItem::Image;
                it.rect = QRectF(left_ + e.x, atY + e.y, e.w, e.h);
                it.text = path;
                it.stretch = e.stretch;
                break;
            }
            default: {
                bool number = false;
                auto t = textOf(e, &number);
                if (!t || t->isEmpty()) continue;
                it.kind = DrawItem::Text;
                it.flags = textFlags(e, number);
                double h = e.h;
                if (e.grow) h = qMax(h, measured(e, *t, it.flags));
                it.rect = QRectF(left_ + e.x, atY + e.y, e.w, h);
                it.text = *t;
                it.font = e.font;
            }
            }
            page.push_back(std::move(it));
        }
    }

    // A header band at the top of a page: no room check.
    void emitHeader(const Band& b) {
        if (!b.present) return;
        double h = bandHeight(b);
        emitBand(b, y_);
        y_ += h;
    }

    // Places a band in the body, on a new page when it does not fit; `keep`
    // is room that must be left under it (a group header keeps its first row).
    template <typename F = void (*)()>
    void place(const Band& b, F before = [] {}, double keep = 0) {
        if (!b.present) {
            before();
            return;
        }
        double h = bandHeight(b);
        if (y_ + h + keep > bodyBottom_ + 1e-6 && !bodyEmpty_) {
            closePage();
            openPage(false);
        }
        before();
        emitBand(b, y_);
        y_ += h;
        bodyEmpty_ = false;
    }

    void openPage(bool first) {
        out_.pages.emplace_back();
        ++pageNo_;
        y_ = top_;
        bodyEmpty_ = true;
        resetTotals(Reset::Page, -1);
        if (first) emitHeader(L.title);
        emitHeader(L.pageHeader);
        emitHeader(L.columnHeader);
        for (int g = 0; g < openGroups_; ++g)
            if (L.groups[g].repeat) emitHeader(L.groups[g].header);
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
    QImage ref_;
    std::vector<QFont> fonts_;
    std::vector<data::Decimal> totals_;
    Pages out_;
    QSizeF paper_;
    double top_ = 0, left_ = 0, footerTop_ = 0, bodyBottom_ = 0, y_ = 0;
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
        for (const auto& f : layout.fonts) kept.fonts.push_back(makeFont(f));
        kept.metrics.resize(kept.fonts.size());
    }
    std::vector<QFont>& fonts = kept.fonts;
    std::vector<std::unique_ptr<QFontMetricsF>>& metrics = kept.metrics;
    QHash<QString, QImage>& images = kept.images;
    int current = -1;

    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? qMin(to, pages.count()) : pages.count();
    bool started = false;
    for (int p = first; p <= last; ++p) {
        if (started) device.newPage();
        started = true;
        for (const DrawItem& it : pages.pages[p - 1]) {
            switch (it.kind) {
            case DrawItem::Text: {
                if (it.font != current) {
                    painter.setFont(fonts[it.font]);
                    current = it.font;
                }
                if (!metrics[it.font]) metrics[it.font] = std::make_unique<QFontMetricsF>(fonts[it.font], &device);
                const QFontMetricsF& fm = *metrics[it.font];
                QRectF r = rect(it.rect);
                if (r.height() < fm.height()) {
                    double grow = fm.height() - r.height();
                    r.adjust(0, -grow / 2, 0, grow / 2);
                }
                painter.setPen(Qt::black);
                if (it.flags & Qt::TextSingleLine) {
                    // One line that fits: placed by hand, which is much faster
                    // than the general text layout.
                    double w = fm.horizontalAdvance(it.text);
                    if (w <= r.width()) {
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
                QPen pen(Qt::black, qMax(1.0, it.pen * sx));
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QLineF(it.line.x1() * sx, it.line.y1() * sy, it.line.x2() * sx, it.line.y2() * sy));
                break;
            }
            case DrawItem::Box: {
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
