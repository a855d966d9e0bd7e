#include "PdfWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <zlib.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace print {

namespace {

// Texts are placed in the pixels of a 600 dpi device, as paintPages places
// them on Qt's PDF engine, and written in points.
constexpr double kDpi = 600.0;
constexpr double kPxPerMm = kDpi / 25.4;
constexpr double kPtPerPx = 72.0 / kDpi;
// Content streams are compressed for speed rather than size.
constexpr int kZlibLevel = 2;

// The character's code in WinAnsiEncoding, or -1 when it has none (or is a
// control character, or the soft hyphen, which Qt does not draw).
int winAnsi(char16_t c) {
    if (c >= 0x20 && c < 0x7f) return c;
    if (c >= 0xa0 && c <= 0xff) return c == 0xad ? -1 : c;
    switch (c) {
    case 0x20ac: return 0x80;
    case 0x201a: return 0x82;
    case 0x0192: return 0x83;
    case 0x201e: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02c6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8a;
    case 0x2039: return 0x8b;
    case 0x0152: return 0x8c;
    case 0x017d: return 0x8e;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201c: return 0x93;
    case 0x201d: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02dc: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9a;
    case 0x203a: return 0x9b;
    case 0x0153: return 0x9c;
    case 0x017e: return 0x9e;
    case 0x0178: return 0x9f;
    }
    return -1;
}

// The character a WinAnsi code stands for (0 for the unused codes).
char16_t unicodeOf(int code) {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (char16_t c = 0x20; c < 0x7f; ++c) t[c] = c;
        for (char16_t c = 0xa0; c <= 0xff; ++c) t[c] = c;
        t[0xad] = 0;
        for (char16_t c : {0x20ac, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039,
                           0x0152, 0x017d, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122,
                           0x0161, 0x203a, 0x0153, 0x017e, 0x0178})
            t[size_t(winAnsi(c))] = c;
        return t;
    }();
    return table[size_t(code)];
}

const QImage& device() {
    static const QImage d = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
        return i;
    }();
    return d;
}

// A face's letters as Qt measures them, in thousandths of the em; NaN for
// a code the font has no letter for.
struct Face {
    std::array<double, 256> width;
    std::array<double, 256> rightBearing;
    bool standard = false;  // metric twin of the standard face, no kerning or ligatures
    int number = 1;         // 1 Helvetica, 2 -Bold, 3 -Oblique, 4 -BoldOblique
};

const Face& faceOf(const FontSpec& font) {
    static std::map<std::tuple<QString, bool, bool>, Face> faces;
    auto key = std::make_tuple(font.family, font.bold, font.italic);
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    Face face;
    face.number = 1 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
    QFont f(font.family);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setPointSizeF(1000 * 72.0 / kDpi);  // an em of 1000 pixels
    QFontMetricsF fm(f, &device());
    for (int c = 0; c < 256; ++c) {
        const char16_t u = unicodeOf(c);
        const QChar qc(u);
        if (u == 0 || !fm.inFont(qc)) {
            face.width[size_t(c)] = std::numeric_limits<double>::quiet_NaN();
            face.rightBearing[size_t(c)] = 0;
        } else {
            face.width[size_t(c)] = fm.horizontalAdvance(qc);
            face.rightBearing[size_t(c)] = fm.rightBearing(qc);
        }
    }
    // The standard widths of a few letters (Adobe's metrics of the
    // standard faces; the oblique faces share their upright's).
    static const char sample[] = " aimW0M.frAjTl";
    static const int regular[] = {278, 556, 222, 833, 944, 556, 833, 278, 278, 333, 667, 222, 611, 222};
    static const int bold[] = {278, 556, 278, 889, 944, 556, 833, 278, 333, 389, 722, 278, 611, 278};
    bool same = true;
    for (size_t i = 0; i + 1 < sizeof sample; ++i) {
        const double w = face.width[uchar(sample[i])];
        same = same && std::abs(w - (font.bold ? bold : regular)[i]) < 0.5;
    }
    // Pairs that kern or join in fonts that do: placed letter by letter
    // here, they must take the sum of their letters.
    for (const char* pair : {"AV", "To", "LT", "Ty", "P.", "Wa", "Yo", "fi", "fl", "ff", "AT", "VA"}) {
        const QString s = QString::fromLatin1(pair);
        same = same && std::abs(fm.horizontalAdvance(s) - face.width[uchar(pair[0])] - face.width[uchar(pair[1])]) < 0.5;
    }
    face.standard = same;
    return faces.emplace(key, face).first->second;
}

// A font at the size a text is drawn at, measured on the device.
struct Sized {
    const Face* face = nullptr;
    QFont font;
    double sizePt = 0, emPx = 0;  // the em as drawn, in points and in device pixels
    double ascent = 0, descent = 0, height = 0, leading = 0;
};

Sized sizedOf(const FontSpec& font, double scale) {
    Sized s;
    s.face = &faceOf(font);
    s.font = qtFont(font);
    if (scale != 1.0) s.font.setPointSizeF(s.font.pointSizeF() * scale);
    QFontMetricsF fm(s.font, &device());
    // Qt sets the letters at a whole number of pixels per em: the em is
    // told from a line of letters as measured.
    static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    double em = 0;
    for (QChar c : sample) em += s.face->width[c.unicode()];
    s.emPx = fm.horizontalAdvance(sample) / em * 1000.0;
    s.sizePt = s.emPx * 72.0 / kDpi;
    s.ascent = fm.ascent();
    s.descent = fm.descent();
    s.height = fm.height();
    s.leading = fm.leading();
    return s;
}

// A text as codes of the encoding; false when some character has none (or
// no letter in the font).
bool encode(QStringView text, const Face& face, QByteArray& out) {
    out.resize(text.size());
    char* o = out.data();
    for (QChar c : text) {
        const int code = winAnsi(c.unicode());
        if (code < 0 || std::isnan(face.width[size_t(code)])) return false;
        *o++ = char(code);
    }
    return true;
}

// The width of codes [from, to) in thousandths of the em.
double emWidth(const Face& face, const QByteArray& codes, qsizetype from, qsizetype to) {
    double w = 0;
    for (qsizetype i = from; i < to; ++i) w += face.width[uchar(codes[i])];
    return w;
}

struct Line {
    qsizetype from = 0, to = 0;  // codes of the line, the blanks ending it left out
    double advance = 0;          // its width in device pixels
};

// A piece of a text between two places a line may break at: its letters
// [from, end) and the blanks after them, up to `next`.
struct Piece {
    qsizetype from, end, next;
};

// The pieces of a plain text (words of letters, digits and . , : ; that
// start with a letter or digit, one blank between them); false for any
// other text.
bool plainPieces(QStringView text, std::vector<Piece>& pieces) {
    const qsizetype n = text.size();
    if (n == 0 || text[n - 1] == QLatin1Char(' ')) return false;
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i;
        for (; j < n && text[j] != QLatin1Char(' '); ++j) {
            const QChar c = text[j];
            if (c.unicode() >= 0x100) return false;
            if (!c.isLetterOrNumber() && (j == i || !QStringView(u".,:;").contains(c))) return false;
        }
        if (j == i) return false;  // a blank leading or doubled
        pieces.push_back({i, j, qMin(j + 1, n)});
        i = j + 1;
    }
    return true;
}

// The pieces of any text of one paragraph, at the places Qt's own rules
// allow a line break; false for a text with a forced break or leading
// blanks.
bool foundPieces(const QString& text, std::vector<Piece>& pieces) {
    const qsizetype n = text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0 && from < n; next = finder.toNextBoundary()) {
        if (next < n && (finder.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak)) return false;
        qsizetype end = next;
        while (end > from && text[end - 1] == QLatin1Char(' ')) --end;
        if (end == from) return false;
        pieces.push_back({from, end, next});
        from = next;
    }
    return from == n && !pieces.empty();
}

// Fills lines with pieces as Qt's word wrap does, in `width` pixels: a
// piece goes on the line while the line's letters up to it fit. False when
// a break is too close to call on these widths (Qt's layout decides then).
bool breakPieces(const std::vector<Piece>& pieces, const QByteArray& codes, const Sized& s, double width,
                 std::vector<Line>& lines) {
    const Face& face = *s.face;
    const double px = s.emPx / 1000.0;
    const double margin = 1.0 + 0.002 * width;
    Line line{0, 0, -1};
    double blanks = 0;  // after the line's last piece
    for (const Piece& p : pieces) {
        const double word = emWidth(face, codes, p.from, p.end) * px;
        const double overhang = qMax(0.0, -face.rightBearing[uchar(codes[p.end - 1])] * px);
        if (line.advance >= 0) {
            const double with = line.advance + blanks + word;
            // Too close to call (with or without the last letter's overhang).
            if (qAbs(with - width) <= margin || qAbs(with + overhang - width) <= margin ||
                ((with > width) != (with + overhang > width)))
                return false;
            if (with <= width) {
                line.to = p.end;
                line.advance = with;
                blanks = emWidth(face, codes, p.end, p.next) * px;
                continue;
            }
            lines.push_back(line);
        }
        if (word + overhang > width - margin) return false;  // a piece as wide as the box: Qt decides
        line = {p.from, p.end, word};
        blanks = emWidth(face, codes, p.end, p.next) * px;
    }
    if (line.advance >= 0) lines.push_back(line);
    return true;
}

// The lines of a text of one paragraph found from the letters' widths;
// false when Qt's layout must decide.
bool reckonLines(const QString& text, const QByteArray& codes, const Sized& s, double width, std::vector<Piece>& pieces,
                 std::vector<Line>& lines) {
    pieces.clear();
    if (!plainPieces(text, pieces)) {
        pieces.clear();
        if (!foundPieces(text, pieces)) return false;
    }
    return breakPieces(pieces, codes, s, width, lines);
}

// Breaks a text as QPainter does (through a text layout). `text` has its
// line feeds as line separators already.
void wrapLaidOut(const QString& text, const QFont& font, double width, bool anywhere,
                 std::vector<std::pair<Line, double>>& lines) {
    QTextLayout layout(text, font, &device());
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLineWidth(width);
        qsizetype from = l.textStart(), to = l.textStart() + l.textLength();
        while (to > from && (text[to - 1].isSpace() || text[to - 1] == QChar::LineSeparator)) --to;
        lines.push_back({Line{from, to, l.horizontalAdvance()}, l.naturalTextWidth()});
    }
    layout.endLayout();
}

// Numbers in content streams: two decimals at most (a 600th of an inch is
// 0.12 points).
void put(QByteArray& out, double v) {
    long long n = std::llround(std::abs(v) * 100);
    char buf[32];
    char* p = buf + sizeof buf;
    const bool negative = v < 0 && n != 0;
    const int cents = int(n % 100);
    n /= 100;
    if (cents) {
        if (cents % 10) *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n);
    if (negative) *--p = '-';
    out.append(p, buf + sizeof buf - p);
}

// A PDF text string: ASCII as it is, anything else as UTF-16 in hex.
QByteArray textString(const QString& s) {
    bool ascii = true;
    for (QChar c : s) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii) {
        QByteArray out = "(";
        for (QChar c : s) {
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\')) out += '\\';
            out += char(c.unicode());
        }
        return out + ")";
    }
    QByteArray out = "<FEFF";
    for (QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + ">";
}

struct Picture {
    int object = 0;  // 0: not readable
    QSize size;
};

// The number of components of a baseline or progressive 8-bit JPEG, 0 for
// anything else.
int jpegComponents(const QByteArray& d) {
    if (d.size() < 4 || uchar(d[0]) != 0xff || uchar(d[1]) != 0xd8) return 0;
    qsizetype i = 2;
    while (i + 4 <= d.size()) {
        if (uchar(d[i]) != 0xff) return 0;
        const uchar marker = uchar(d[i + 1]);
        const int length = (uchar(d[i + 2]) << 8) | uchar(d[i + 3]);
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
            if (i + 10 > d.size() || uchar(d[i + 4]) != 8) return 0;
            return uchar(d[i + 9]);
        }
        if (marker == 0xda) return 0;
        i += 2 + length;
    }
    return 0;
}

}  // namespace

class PdfWriter::Impl {
public:
    Impl(QIODevice& out, const Layout& layout, const QString& title) : out_(out), layout_(layout), title_(title) {
        const QRectF page = QPageLayout(layout.pageSize, layout.orientation, QMarginsF()).fullRect(QPageLayout::Point);
        pageW_ = page.width();
        pageH_ = page.height();
        for (const FontSpec& f : layout.fonts) plain_.push_back(sizedOf(f, 1.0));
        offsets_.assign(kFirstFree, 0);
        write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        content_.reserve(1 << 16);
    }

    void addPage(const std::vector<DrawItem>& items) {
        content_.clear();
        inText_ = false;
        font_ = -1;
        fontScale_ = 0;
        blackFill_ = true;
        lineWidth_ = 1;
        cap_ = join_ = 0;
        for (const DrawItem& it : items) {
            switch (it.kind) {
            case DrawItem::Text: text(it); break;
            case DrawItem::Line: line(it); break;
            case DrawItem::Box: box(it); break;
            case DrawItem::Image: image(it); break;
            }
        }
        endText();
        const int contents = writeStream("", content_, true);
        const int page = newObject();
        QByteArray dict = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents ";
        dict += QByteArray::number(contents) + " 0 R >>";
        writeObject(page, dict);
        pages_.push_back(page);
    }

    bool finish() {
        QByteArray kids;
        kids.reserve(qsizetype(pages_.size()) * 8);
        for (int p : pages_) kids += QByteArray::number(p) + " 0 R ";
        QByteArray pagesDict = "<< /Type /Pages /Count " + QByteArray::number(qsizetype(pages_.size())) + " /Kids [" +
                               kids + "] /MediaBox [0 0 ";
        put(pagesDict, pageW_);
        pagesDict += ' ';
        put(pagesDict, pageH_);
        pagesDict += "] >>";
        writeObject(2, pagesDict);
        static const char* const names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
        QByteArray fonts;
        for (int f = 0; f < 4; ++f) {
            if (!facesUsed_[size_t(f)]) continue;
            fonts += "/F" + QByteArray::number(f + 1) + ' ' + QByteArray::number(kFonts + f) + " 0 R ";
            QByteArray dict = "<< /Type /Font /Subtype /Type1 /BaseFont /" + QByteArray(names[f]) +
                              " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [";
            const Face& face = *widths_[size_t(f)];
            for (int c = 32; c < 256; ++c) {
                const double w = face.width[size_t(c)];
                dict += QByteArray::number(std::isnan(w) ? 0 : std::lround(w)) + (c % 16 == 15 ? "\n" : " ");
            }
            dict += "] >>";
            writeObject(kFonts + f, dict);
        }
        QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fonts + ">>";
        if (!xobjects_.isEmpty()) resources += " /XObject << " + xobjects_ + ">>";
        resources += " >>";
        writeObject(3, resources);
        const QDateTime now = QDateTime::currentDateTime();
        const int offset = now.offsetFromUtc() / 60;
        QByteArray date = "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        date += offset == 0 ? QByteArray("Z") : QByteArray(offset > 0 ? "+" : "-") +
                                                    QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\'' +
                                                    QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + '\'';
        date += ')';
        writeObject(kInfo, "<< /Title " + textString(title_) + " /Creator (Volminar) /Producer (Volminar) /CreationDate " +
                               date + " >>");
        writeObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        const qint64 xref = pos_;
        QByteArray tail = "xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets_.size(); ++i)
            tail += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
        const QByteArray id =
            QCryptographicHash::hash(title_.toUtf8() + date + QByteArray::number(pos_), QCryptographicHash::Md5).toHex();
        tail += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size())) + " /Root 1 0 R /Info " +
                QByteArray::number(kInfo) + " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" +
                QByteArray::number(xref) + "\n%%EOF\n";
        write(tail);
        return !failed_;
    }

private:
    // Objects: 1 catalog, 2 page tree, 3 resources, 4-7 fonts, 8 information.
    static constexpr int kFonts = 4, kInfo = 8, kFirstFree = 9;

    void write(const QByteArray& b) { write(b.constData(), b.size()); }
    void write(const char* s) { write(s, qstrlen(s)); }
    void write(const char* s, qint64 n) {
        if (out_.write(s, n) != n) failed_ = true;
        pos_ += n;
    }
    int newObject() {
        offsets_.push_back(0);
        return int(offsets_.size()) - 1;
    }
    void writeObject(int number, const QByteArray& body) {
        offsets_[size_t(number)] = pos_;
        write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    // A stream object; `dict` holds its entries other than the length and
    // the filter. Returns its number.
    int writeStream(const QByteArray& dict, const QByteArray& data, bool compress) {
        const int number = newObject();
        offsets_[size_t(number)] = pos_;
        const QByteArray* body = &data;
        if (compress) {
            uLongf size = compressBound(uLong(data.size()));
            packed_.resize(qsizetype(size));
            if (compress2(reinterpret_cast<Bytef*>(packed_.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                          uLong(data.size()), kZlibLevel) != Z_OK)
                failed_ = true;
            packed_.resize(qsizetype(size));
            body = &packed_;
        }
        QByteArray head = QByteArray::number(number) + " 0 obj\n<< " + dict + (compress ? " /Filter /FlateDecode" : "") +
                          " /Length " + QByteArray::number(body->size()) + " >>\nstream\n";
        write(head);
        write(*body);
        write("\nendstream\nendobj\n");
        return number;
    }

    // --- content ----------------------------------------------------------

    double X(double px) const { return px * kPtPerPx; }
    double Y(double px) const { return pageH_ - px * kPtPerPx; }
    static QRectF deviceRect(const QRectF& mm) {
        return QRectF(mm.x() * kPxPerMm, mm.y() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm);
    }

    void beginText() {
        if (inText_) return;
        if (!blackFill_) {
            content_ += "0 g\n";
            blackFill_ = true;
        }
        content_ += "BT\n";
        inText_ = true;
        font_ = -1;  // the font is part of the text state only inside
    }
    void endText() {
        if (!inText_) return;
        content_ += "ET\n";
        inText_ = false;
    }

    const Sized& sized(int font, double scale) {
        if (scale == 1.0) return plain_[size_t(font)];
        auto key = std::make_pair(font, scale);
        auto found = scaled_.find(key);
        if (found != scaled_.end()) return found->second;
        if (scaled_.size() > 4096) scaled_.clear();
        return scaled_.emplace(key, sizedOf(layout_.fonts[size_t(font)], scale)).first->second;
    }

    // Shows codes [from, to) with the baseline starting at (x, y) pixels.
    void show(const Sized& s, double x, double y, qsizetype from, qsizetype to) {
        if (to <= from) return;
        beginText();
        const int face = s.face->number;
        if (font_ != face || fontScale_ != s.sizePt) {
            content_ += "/F";
            content_ += char('0' + face);
            content_ += ' ';
            put(content_, s.sizePt);
            content_ += " Tf\n";
            font_ = face;
            fontScale_ = s.sizePt;
            facesUsed_[size_t(face - 1)] = true;
            widths_[size_t(face - 1)] = s.face;
        }
        content_ += "1 0 0 1 ";
        put(content_, X(x));
        content_ += ' ';
        put(content_, Y(y));
        content_ += " Tm (";
        for (qsizetype i = from; i < to; ++i) {
            const char c = codes_[i];
            if (c == '(' || c == ')' || c == '\\') content_ += '\\';
            content_ += c;
        }
        content_ += ") Tj\n";
    }

    double widthPx(const Sized& s, qsizetype from, qsizetype to) const {
        return emWidth(*s.face, codes_, from, to) * s.emPx / 1000.0;
    }

    void text(const DrawItem& it) {
        const Sized& s = sized(it.font, it.scale);
        QRectF r = deviceRect(it.rect);
        if (r.height() < s.height) {
            const double grow = s.height - r.height();
            r.adjust(0, -grow / 2, 0, grow / 2);
        }
        const QString& t = it.text;
        const bool single = it.flags & Qt::TextSingleLine;
        bool breaks = false;
        for (QChar c : t) breaks = breaks || c == QLatin1Char('\n') || c == QLatin1Char('\r');
        // A line break in a one-line text: as Qt's engine draws it.
        if (breaks && single) throw PdfTextUnsupported{};
        if (!breaks) {
            if (!encode(t, *s.face, codes_)) throw PdfTextUnsupported{};
        } else {
            QString spaced = t;
            for (QChar& c : spaced)
                if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
            if (!encode(spaced, *s.face, codes_)) throw PdfTextUnsupported{};
        }
        if (single) {
            const double w = widthPx(s, 0, codes_.size());
            if (w <= r.width()) {
                // One line that fits: placed as paintPages places it.
                double x = r.left();
                if (it.flags & Qt::AlignRight) x = r.right() - w;
                else if (it.flags & Qt::AlignHCenter) x = r.left() + (r.width() - w) / 2;
                double y;
                if (it.flags & Qt::AlignTop) y = r.top() + s.ascent;
                else if (it.flags & Qt::AlignBottom) y = r.bottom() - s.descent;
                else y = r.center().y() - s.height / 2 + s.ascent;
                show(s, x, y, 0, codes_.size());
                return;
            }
            lines_.clear();
            lines_.push_back({Line{0, codes_.size(), w}, w});
            formatted(it, s, r);
            return;
        }
        lines_.clear();
        plainLines_.clear();
        if (!breaks && !(it.flags & Qt::TextWrapAnywhere) &&
            reckonLines(t, codes_, s, qMax(0.0, r.width()), pieces_, plainLines_)) {
            for (const Line& l : plainLines_) lines_.push_back({l, l.advance});
        } else {
            QString laid = t;
            for (QChar& c : laid) {
                if (c == QLatin1Char('\r')) c = QLatin1Char(' ');
                else if (c == QLatin1Char('\n')) c = QChar::LineSeparator;
            }
            wrapLaidOut(laid, s.font, qMax(0.0, r.width()), it.flags & Qt::TextWrapAnywhere, lines_);
        }
        formatted(it, s, r);
    }

    // Lines set in a box as QPainter sets a text drawn in a rectangle: one
    // under the other from the top, the block aligned in the box, each line
    // aligned on its own, clipped to the box when the block goes past it.
    void formatted(const DrawItem& it, const Sized& s, const QRectF& r) {
        const int flags = it.flags;
        tops_.clear();
        double height = -s.leading, width = 0;
        size_t kept = 0;
        for (const auto& [line, natural] : lines_) {
            height += s.leading;
            height = std::ceil(height);
            tops_.push_back(height);
            height += s.height;
            width = qMax(width, natural);
            ++kept;
            if (height >= r.height()) break;
        }
        if (kept == 0) return;
        double yoff = 0, xoff = 0;
        if (flags & Qt::AlignBottom) yoff = r.height() - height;
        else if (flags & Qt::AlignVCenter) yoff = -std::round(-(r.height() - height) / 2);
        if (flags & Qt::AlignRight) xoff = r.width() - width;
        else if (flags & Qt::AlignHCenter) xoff = std::round((r.width() - width) / 2);
        const QRectF bounds(r.x() + xoff, r.y() + yoff, width, height);
        const bool clip = !r.contains(bounds);
        if (clip) {
            endText();
            content_ += "q ";
            putRect(r);
            content_ += " re W n\n";
        }
        for (size_t i = 0; i < kept; ++i) {
            const Line& l = lines_[i].first;
            double x = 0;
            if (flags & Qt::AlignRight) x = r.width() - l.advance;
            else if (flags & Qt::AlignHCenter) x = (r.width() - l.advance) / 2;
            show(s, r.x() + x, r.y() + yoff + tops_[i] + s.ascent, l.from, l.to);
        }
        if (clip) {
            endText();
            content_ += "Q\n";
            blackFill_ = true;
            lineWidth_ = 1;
            cap_ = join_ = 0;
        }
    }

    void putRect(const QRectF& r) {
        put(content_, X(r.x()));
        content_ += ' ';
        put(content_, Y(r.bottom()));
        content_ += ' ';
        put(content_, r.width() * kPtPerPx);
        content_ += ' ';
        put(content_, r.height() * kPtPerPx);
    }

    void stroke(double widthPt, int cap, int join) {
        if (lineWidth_ != widthPt) {
            put(content_, widthPt);
            content_ += " w ";
            lineWidth_ = widthPt;
        }
        if (cap_ != cap) {
            content_ += char('0' + cap);
            content_ += " J ";
            cap_ = cap;
        }
        if (join_ != join) {
            content_ += char('0' + join);
            content_ += " j ";
            join_ = join;
        }
    }

    void line(const DrawItem& it) {
        endText();
        // As paintPages: at least a device pixel wide, flat ends.
        stroke(qMax(1.0, it.pen * kPxPerMm) * kPtPerPx, 0, 2);
        put(content_, X(it.line.x1() * kPxPerMm));
        content_ += ' ';
        put(content_, Y(it.line.y1() * kPxPerMm));
        content_ += " m ";
        put(content_, X(it.line.x2() * kPxPerMm));
        content_ += ' ';
        put(content_, Y(it.line.y2() * kPxPerMm));
        content_ += " l S\n";
    }

    void box(const DrawItem& it) {
        const bool pen = it.pen > 0;
        if (!pen && !it.fill) return;
        endText();
        if (it.fill) {
            put(content_, it.fill->redF());
            content_ += ' ';
            put(content_, it.fill->greenF());
            content_ += ' ';
            put(content_, it.fill->blueF());
            content_ += " rg ";
            blackFill_ = false;
        }
        if (pen) stroke(it.pen * kPxPerMm * kPtPerPx, 2, 2);  // a QPen's square ends and bevelled joins
        putRect(deviceRect(it.rect));
        content_ += pen ? (it.fill ? " re B\n" : " re S\n") : " re f\n";
    }

    const Picture& picture(const QString& path) {
        auto found = pictures_.find(path);
        if (found != pictures_.end()) return found.value();
        Picture p;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QByteArray format = reader.format();
        const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
        const QImage img = reader.read();
        if (!img.isNull()) {
            p.size = img.size();
            QByteArray head = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(img.width()) +
                              " /Height " + QByteArray::number(img.height()) + " /BitsPerComponent 8";
            QByteArray jpeg;
            int components = 0;
            if (format == "jpeg" && !turned) {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly)) jpeg = f.readAll();
                components = jpegComponents(jpeg);
            }
            if (components == 1 || components == 3) {
                // A JPEG file goes in as it is.
                head += components == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
                p.object = writeStream(head + " /Filter /DCTDecode", jpeg, false);
            } else {
                const bool gray = img.isGrayscale() && !img.hasAlphaChannel();
                const QImage pixels = img.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
                const qsizetype row = qsizetype(img.width()) * (gray ? 1 : 3);
                QByteArray data;
                data.reserve(row * img.height());
                for (int y = 0; y < img.height(); ++y) data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
                if (img.hasAlphaChannel()) {
                    const QImage alpha = img.convertToFormat(QImage::Format_Alpha8);
                    QByteArray mask;
                    mask.reserve(qsizetype(img.width()) * img.height());
                    for (int y = 0; y < img.height(); ++y)
                        mask.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), img.width());
                    const int smask = writeStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(img.width()) +
                                                      " /Height " + QByteArray::number(img.height()) +
                                                      " /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                                  mask, true);
                    head += " /SMask " + QByteArray::number(smask) + " 0 R";
                }
                head += gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
                p.object = writeStream(head, data, true);
            }
            xobjects_ += "/Im" + QByteArray::number(p.object) + ' ' + QByteArray::number(p.object) + " 0 R ";
        }
        return pictures_.insert(path, p).value();
    }

    void image(const DrawItem& it) {
        const Picture& p = picture(it.text);
        if (!p.object) return;
        QRectF r = deviceRect(it.rect);
        if (!it.stretch) {
            const QSizeF s = QSizeF(p.size).scaled(r.size(), Qt::KeepAspectRatio);
            r = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
        }
        endText();
        content_ += "q ";
        put(content_, r.width() * kPtPerPx);
        content_ += " 0 0 ";
        put(content_, r.height() * kPtPerPx);
        content_ += ' ';
        put(content_, X(r.x()));
        content_ += ' ';
        put(content_, Y(r.bottom()));
        content_ += " cm /Im" + QByteArray::number(p.object) + " Do Q\n";
    }

    QIODevice& out_;
    const Layout& layout_;
    QString title_;
    double pageW_ = 0, pageH_ = 0;
    qint64 pos_ = 0;
    bool failed_ = false;
    std::vector<qint64> offsets_;
    std::vector<int> pages_;
    std::vector<Sized> plain_;
    std::map<std::pair<int, double>, Sized> scaled_;
    std::array<bool, 4> facesUsed_{};
    std::array<const Face*, 4> widths_{};
    QHash<QString, Picture> pictures_;
    QByteArray xobjects_;
    // The page being written and its state.
    QByteArray content_, packed_, codes_;
    std::vector<std::pair<Line, double>> lines_;  // a line and its natural width
    std::vector<Line> plainLines_;
    std::vector<Piece> pieces_;
    std::vector<double> tops_;
    bool inText_ = false, blackFill_ = true;
    int font_ = -1;
    double fontScale_ = 0, lineWidth_ = 1;
    int cap_ = 0, join_ = 0;
};

bool PdfWriter::supports(const Layout& layout) {
    for (const FontSpec& f : layout.fonts)
        if (f.underline || !faceOf(f).standard) return false;
    auto opaque = [](const Band& b) {
        for (const Element& e : b.elements)
            if (e.fill && e.fill->alpha() != 255) return false;
        return true;
    };
    for (const Band* b : {&layout.title, &layout.pageHeader, &layout.columnHeader, &layout.detail, &layout.summary,
                          &layout.pageFooter})
        if (!opaque(*b)) return false;
    for (const Group& g : layout.groups)
        if (!opaque(g.header) || !opaque(g.footer)) return false;
    return true;
}

PdfWriter::PdfWriter(QIODevice& out, const Layout& layout, const QString& title)
    : d_(std::make_unique<Impl>(out, layout, title)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(const std::vector<DrawItem>& items) { d_->addPage(items); }

bool PdfWriter::finish() { return d_->finish(); }

std::vector<std::pair<int, int>> PdfWriter::wrapLines(const QString& text, const QFont& font, double width,
                                                      bool anywhere, bool* reckoned) {
    FontSpec asLaidOut;
    asLaidOut.family = font.family();
    asLaidOut.size = font.pointSizeF();
    asLaidOut.bold = font.bold();
    asLaidOut.italic = font.italic();
    const Sized s = sizedOf(asLaidOut, 1.0);
    std::vector<std::pair<int, int>> out;
    QByteArray codes;
    std::vector<Line> plain;
    std::vector<Piece> pieces;
    if (!anywhere && encode(text, *s.face, codes) && reckonLines(text, codes, s, width, pieces, plain)) {
        for (const Line& l : plain) out.push_back({int(l.from), int(l.to - l.from)});
        if (reckoned) *reckoned = true;
        return out;
    }
    if (reckoned) *reckoned = false;
    std::vector<std::pair<Line, double>> laid;
    wrapLaidOut(text, s.font, width, anywhere, laid);
    for (const auto& [l, natural] : laid) out.push_back({int(l.from), int(l.to - l.from)});
    return out;
}

}  // namespace print
