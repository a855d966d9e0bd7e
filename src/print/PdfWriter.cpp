/*
 * Writes a PDF straight to a device: pages as they come, and at the end the objects that depend on
 * the whole document. The constructor writes the header. Each addPage turns draw items into a
 * compressed content stream and a page object, and notes on the way which glyphs, pictures and
 * opacities were used. finish then writes the page tree, the font subsets, the shared resources,
 * the information, the cross-reference table and the trailer, so it is called once, after the last
 * page. The byte offset of each object is kept in memory for that table, while finished page
 * contents are not kept.
 */
#include "PdfWriter.h"

#include "Face.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace print {

namespace {

// Lines and boxes are placed in the pixels of a 600 dpi device, as
// paintPages places them on a printer, and written in points; texts are
// written where they were set, in points.
constexpr double kDpi = 600.0;
// 25.4 mm are 600 pixels and 72 points, so a pixel is 0.12 points.
constexpr double kPxPerMm = kDpi / 25.4;
constexpr double kPtPerPx = 72.0 / kDpi;
constexpr double kPtPerMm = 72.0 / 25.4;
// Content streams are compressed for speed rather than size.
constexpr int kZlibLevel = 2;

// Numbers in content streams: two decimals at most (a 600th of an inch is
// 0.12 points).
void put(QByteArray& out, double v) {
    // Works in whole hundredths and fills the buffer from its end. 12.5 becomes 1250, whose 50
    // cents lose the final zero, giving "12.5"; 0.05 becomes 5 and gives "0.05". Exponents, which
    // PDF does not accept, cannot appear.
    long long n = std::llround(std::abs(v) * 100);
    char buf[32];
    char* p = buf + sizeof buf;
    // A value that rounds to zero, such as -0.004, is written "0" and not "-0".
    const bool negative = v < 0 && n != 0;
    const int cents = int(n % 100);
    n /= 100;
    if (cents) {
        if (cents % 10) *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    // Runs at least once, so that a value below one still has its leading zero.
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n);
    if (negative) *--p = '-';
    out.append(p, buf + sizeof buf - p);
}

// A PDF text string: ASCII as it is, anything else as UTF-16 in hex.
QByteArray textString(const QString& s) {
    // Control characters also take the hex form, so the literal form has only parentheses and the
    // backslash to escape.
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
    // FEFF is the byte order mark that tells a reader the string is UTF-16, high byte first. Each
    // QChar gives four digits, so ñ is 00F1, and a character outside the basic plane comes out as
    // its two surrogates.
    QByteArray out = "<FEFF";
    for (QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + ">";
}

// What is known of a picture file once it has been looked at. Object 0 is remembered too, so an
// unreadable file is not tried again for each item that shows it.
struct Picture {
    int object = 0;  // 0: not readable
    QSize size;
};

// The number of components of a baseline or progressive 8-bit JPEG, 0 for
// anything else.
int jpegComponents(const QByteArray& d) {
    // Walks the segments from the start-of-image marker to the frame header. An answer of 0 makes
    // picture() write the decoded pixels instead of the file's own bytes.
    if (d.size() < 4 || uchar(d[0]) != 0xff || uchar(d[1]) != 0xd8) return 0;
    qsizetype i = 2;
    while (i + 4 <= d.size()) {
        if (uchar(d[i]) != 0xff) return 0;
        const uchar marker = uchar(d[i + 1]);
        const int length = (uchar(d[i + 2]) << 8) | uchar(d[i + 3]);
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
            // In a frame header the marker and length take four bytes, the sample precision is the
            // fifth, height and width take four more, and the component count is at offset 9.
            if (i + 10 > d.size() || uchar(d[i + 4]) != 8) return 0;
            return uchar(d[i + 9]);
        }
        // The scan data starts here, and the frame header should have come before it.
        if (marker == 0xda) return 0;
        // The length counts its own two bytes but not the two of the marker.
        i += 2 + length;
    }
    return 0;
}

// What the file holds of one face: the glyphs its texts used and the
// characters they stand for (for the text a reader copies out).
struct FaceUse {
    // Null when there is no face for the style; text() then writes nothing for it.
    const Face* face = nullptr;
    int object = 0;  // the font's object, 0 while unused
    // This and `unicode` are indexed by glyph number and sized together when the face is first
    // used.
    std::vector<bool> used;
    std::vector<char32_t> unicode;
};

const char kHex[] = "0123456789ABCDEF";

// Writes the low 16 bits as four digits, so 0x1F is "001F". Larger values must be split by the
// caller, as writeFont does with surrogates.
void hex4(QByteArray& out, quint32 v) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xf];
}

// A width in thousandths of the em, as PDF font widths are given.
void putWidth(QByteArray& out, const Face& face, int units) {
    // Rounded to thousandths of a unit: 1229 units of an em of 2048 are 600.098. The sign is
    // written apart because the whole part of a small negative value is 0 and would lose it.
    const long long n = std::llround(units * 1000.0 / face.unitsPerEm() * 1000);
    if (n < 0) out += '-';
    const long long a = n < 0 ? -n : n;
    out += QByteArray::number(a / 1000);
    if (a % 1000) out += '.' + QByteArray::number(a % 1000).rightJustified(3, '0');
}

}  // namespace

// Keeps the state of the file (object offsets, fonts, pictures, opacities) and of the page being
// written. `out` and `layout` are held by reference and must outlive the writer. Object numbers
// can be handed out before the object is written, which lets pages refer to fonts and resources
// that come later.
class PdfWriter::Impl {
public:
    Impl(QIODevice& out, const Layout& layout, const QString& title) : out_(out), layout_(layout), title_(title) {
        // The page size in points, already turned for the orientation. It is taken once, and every
        // page of the file shares it.
        const QRectF page = QPageLayout(layout.pageSize, layout.orientation, QMarginsF()).fullRect(QPageLayout::Point);
        pageW_ = page.width();
        pageH_ = page.height();
        // Bit 0 is bold and bit 1 italic, so a bold italic font has style 3. The family plays no
        // part: the fonts of a layout share at most four faces.
        for (const FontSpec& f : layout.fonts) styleOf_.push_back((f.bold ? 1 : 0) + (f.italic ? 2 : 0));
        for (int style = 0; style < 4; ++style) uses_[size_t(style)].face = Face::get(style & 1, style & 2);
        // Entry 0 stands for the free entry that heads the cross-reference table, and 1 to 4 are
        // the fixed objects, written in finish. New objects therefore start at 5.
        offsets_.assign(kFirstFree, 0);
        // The four bytes above 127 in the second line mark the file as binary for programs that
        // transfer it.
        write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        content_.reserve(1 << 16);
    }

    // Items are drawn in the order given, later ones over earlier ones. The page is written out
    // completely before returning, so the caller may reuse `items`, or pass them again for another
    // copy.
    void addPage(const std::vector<DrawItem>& items) {
        // A PDF page starts from the default graphics state: black, opaque, line width 1, butt
        // caps and mitred joins. The tracked state must go back to exactly that, or an operator
        // the new page needs would be left out as already set.
        content_.clear();
        inText_ = false;
        font_ = -1;
        fontSize_ = 0;
        blackFill_ = true;
        lineWidth_ = 1;
        cap_ = join_ = 0;
        alpha_ = 255;
        for (const DrawItem& it : items) {
            switch (it.kind) {
            case DrawItem::Text: text(it); break;
            case DrawItem::Line: line(it); break;
            case DrawItem::Box: box(it); break;
            case DrawItem::Image: image(it); break;
            }
        }
        // A text block left open by the last item must be closed before the stream ends.
        endText();
        const int contents = writeStream("", content_, true);
        const int page = newObject();
        // Objects 2 and 3, the page tree and the resources, are written in finish; a PDF may refer
        // to objects further on.
        QByteArray dict = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents ";
        dict += QByteArray::number(contents) + " 0 R >>";
        writeObject(page, dict);
        pages_.push_back(page);
    }

    // Each object must be written before the cross-reference table, since its offset is needed
    // there. Returns false if any write or compression failed since the constructor.
    bool finish() {
        QByteArray kids;
        kids.reserve(qsizetype(pages_.size()) * 8);
        for (int p : pages_) kids += QByteArray::number(p) + " 0 R ";
        // The pages carry no size of their own and inherit this MediaBox.
        QByteArray pagesDict = "<< /Type /Pages /Count " + QByteArray::number(qsizetype(pages_.size())) + " /Kids [" +
                               kids + "] /MediaBox [0 0 ";
        put(pagesDict, pageW_);
        pagesDict += ' ';
        put(pagesDict, pageH_);
        pagesDict += "] >>";
        writeObject(2, pagesDict);
        QByteArray fonts;
        for (int style = 0; style < 4; ++style) {
            FaceUse& use = uses_[size_t(style)];
            // A style without text has no object number, and its face is not embedded.
            if (!use.object) continue;
            fonts += "/F" + QByteArray::number(style + 1) + ' ' + QByteArray::number(use.object) + " 0 R ";
            writeFont(use);
        }
        // One dictionary serves every page, so the names in it (/F, /Im, /A) must be unique in the
        // file.
        QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
        if (!fonts.isEmpty()) resources += " /Font << " + fonts + ">>";
        if (!xobjects_.isEmpty()) resources += " /XObject << " + xobjects_ + ">>";
        if (!alphas_.empty()) {
            resources += " /ExtGState <<";
            for (int a : alphas_) {
                resources += " /A" + QByteArray::number(a) + " << /ca ";
                // The opacity for fills: alpha 128 is 128 / 255, written 0.5.
                put(resources, a / 255.0);
                resources += " >>";
            }
            resources += " >>";
        }
        resources += " >>";
        writeObject(3, resources);
        const QDateTime now = QDateTime::currentDateTime();
        // Minutes from UTC. An offset of -210 gives -03'30'; the sign is taken apart so that the
        // hours and minutes are both positive.
        const int offset = now.offsetFromUtc() / 60;
        QByteArray date = "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        date += offset == 0 ? QByteArray("Z") : QByteArray(offset > 0 ? "+" : "-") +
                                                    QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\'' +
                                                    QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + '\'';
        date += ')';
        writeObject(kInfo, "<< /Title " + textString(title_) + " /Creator (Volminar) /Producer (Volminar) /CreationDate " +
                               date + " >>");
        writeObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        // Where the table starts, which startxref gives below; no object may be written after this
        // point.
        const qint64 xref = pos_;
        QByteArray tail = "xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n0000000000 65535 f \n";
        // An entry must be exactly 20 bytes, for readers find entry i by multiplying: ten digits,
        // a space, five digits, a space, the letter, a space and a line feed.
        for (size_t i = 1; i < offsets_.size(); ++i)
            tail += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
        // The two identifiers are equal, as for a file that has not been changed since it was
        // made.
        const QByteArray id =
            QCryptographicHash::hash(title_.toUtf8() + date + QByteArray::number(pos_), QCryptographicHash::Md5).toHex();
        tail += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size())) + " /Root 1 0 R /Info " +
                QByteArray::number(kInfo) + " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" +
                QByteArray::number(xref) + "\n%%EOF\n";
        write(tail);
        return !failed_;
    }

private:
    // Objects: 1 catalog, 2 page tree, 3 resources, 4 information; the
    // others are numbered as they are written (fonts when first used).
    static constexpr int kInfo = 4, kFirstFree = 5;

    void write(const QByteArray& b) { write(b.constData(), b.size()); }
    void write(const char* s) { write(s, qstrlen(s)); }
    // A short write is remembered rather than reported at once, and finish returns it. pos_ counts
    // from the first byte written here, so the device must be at the start of the file for the
    // offsets to hold.
    void write(const char* s, qint64 n) {
        if (out_.write(s, n) != n) failed_ = true;
        pos_ += n;
    }
    // Reserves a number, which is also the index in offsets_. The offset stays 0 until the object
    // is written, so each number taken must be written before finish builds the table.
    int newObject() {
        offsets_.push_back(0);
        return int(offsets_.size()) - 1;
    }
    // The offset is noted before the first byte goes out, as it must point at the object's number.
    void writeObject(int number, const QByteArray& body) {
        offsets_[size_t(number)] = pos_;
        write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    // A stream object; `dict` holds its entries other than the length and
    // the filter. Returns its number.
    int writeStream(const QByteArray& dict, const QByteArray& data, bool compress) {
        // Writes the whole object at once, so any object it refers to by a fresh number is made
        // before or after it, not in between. Without `compress`, `dict` must name the filter the
        // data already has, if any.
        const int number = newObject();
        offsets_[size_t(number)] = pos_;
        const QByteArray* body = &data;
        if (compress) {
            // The buffer is first made large enough for the worst case and then cut to what zlib
            // produced. It is a member so that its memory can serve the next stream.
            uLongf size = compressBound(uLong(data.size()));
            packed_.resize(qsizetype(size));
            if (compress2(reinterpret_cast<Bytef*>(packed_.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                          uLong(data.size()), kZlibLevel) != Z_OK)
                failed_ = true;
            packed_.resize(qsizetype(size));
            body = &packed_;
        }
        // /Length is the size as stored, after compression.
        QByteArray head = QByteArray::number(number) + " 0 obj\n<< " + dict + (compress ? " /Filter /FlateDecode" : "") +
                          " /Length " + QByteArray::number(body->size()) + " >>\nstream\n";
        write(head);
        write(*body);
        write("\nendstream\nendobj\n");
        return number;
    }

    // --- fonts --------------------------------------------------------------

    // A face's font: a composite font over the glyphs of the embedded
    // subset (two bytes per glyph number), its widths and the characters
    // each glyph stands for.
    void writeFont(const FaceUse& use) {
        // Called from finish, when the pages have recorded all their glyphs. The font object
        // itself goes last, under the number text() reserved and the resources name.
        const Face& face = *use.face;
        // The subset's tag: six capitals told from the glyphs it holds.
        QByteArray used;
        for (bool u : use.used) used += u ? '1' : '0';
        const QByteArray digest = QCryptographicHash::hash(used, QCryptographicHash::Md5);
        QByteArray name;
        // Taken from the set of used glyphs, so the same set gives the same tag. A digest byte of
        // 30 gives 30 % 26 = 4, the letter E.
        for (int i = 0; i < 6; ++i) name += char('A' + uchar(digest[i]) % 26);
        name += '+' + face.postScriptName().toLatin1();
        const int file = writeStream("", face.subset(use.used), true);
        auto units = [&](int v) {
            QByteArray b;
            putWidth(b, face, v);
            return b;
        };
        const auto& box = face.box();
        const int descriptor = newObject();
        // In /Flags, 32 is nonsymbolic and 64 italic, hence 96 for a slanted face. The descent is
        // negated because PDF wants it below the baseline as a negative number.
        writeObject(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                                    QByteArray(face.italicAngle() != 0 ? "96" : "32") + " /FontBBox [" + units(box[0]) +
                                    ' ' + units(box[1]) + ' ' + units(box[2]) + ' ' + units(box[3]) +
                                    "] /ItalicAngle " + QByteArray::number(face.italicAngle(), 'f', 2) + " /Ascent " +
                                    units(face.ascent()) + " /Descent " + units(-face.descent()) + " /CapHeight " +
                                    units(face.capHeight()) + " /StemV 80 /FontFile2 " + QByteArray::number(file) +
                                    " 0 R >>");
        // Consecutive glyphs share one list after the number of the first. Glyphs 3, 4 and 9 give
        // [3 [w3 w4] 9 [w9]], with w for each width.
        QByteArray widths = "[";
        // Starts at -2 because with -1 glyph 0 would look like the continuation of a run, and its
        // list would not be opened.
        int run = -2;
        for (int g = 0; g < int(use.used.size()); ++g) {
            if (!use.used[size_t(g)]) continue;
            if (g != run + 1) {
                if (run >= 0) widths += "] ";
                widths += QByteArray::number(g) + " [";
            } else
                widths += ' ';
            putWidth(widths, face, face.advance(quint16(g)));
            run = g;
        }
        if (run >= 0) widths += ']';
        widths += ']';
        const int cid = newObject();
        // The identity map makes the numbers in the content streams the glyph numbers of the
        // embedded file, so the subset must keep the numbering of the full face.
        writeObject(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                             QByteArray::number(descriptor) + " 0 R /DW " + units(face.advance(0)) + " /W " + widths +
                             " /CIDToGIDMap /Identity >>");
        QByteArray cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // Glyphs with no character recorded are left out, since a reader could copy nothing for
        // them.
        std::vector<int> mapped;
        for (int g = 0; g < int(use.unicode.size()); ++g)
            if (use.used[size_t(g)] && use.unicode[size_t(g)]) mapped.push_back(g);
        // A bfchar block may hold at most 100 entries, so 250 characters make blocks of 100, 100
        // and 50.
        for (size_t from = 0; from < mapped.size(); from += 100) {
            const size_t to = qMin(mapped.size(), from + 100);
            cmap += QByteArray::number(qsizetype(to - from)) + " beginbfchar\n";
            for (size_t k = from; k < to; ++k) {
                const int g = mapped[k];
                cmap += '<';
                hex4(cmap, quint32(g));
                cmap += "> <";
                const char32_t c = use.unicode[size_t(g)];
                // The map holds UTF-16, so U+1F600 is written as D83D followed by DE00.
                if (c >= 0x10000) {
                    hex4(cmap, QChar::highSurrogate(c));
                    hex4(cmap, QChar::lowSurrogate(c));
                } else
                    hex4(cmap, c);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        const int toUnicode = writeStream("", cmap, true);
        writeObject(use.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                    " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
                                    " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
    }

    // --- content ----------------------------------------------------------

    double X(double px) const { return px * kPtPerPx; }
    // PDF measures upwards from the bottom edge, the layout downwards from the top. On a page 792
    // points high, pixel 600 is at 792 - 72 = 720.
    double Y(double px) const { return pageH_ - px * kPtPerPx; }
    static QRectF deviceRect(const QRectF& mm) {
        return QRectF(mm.x() * kPxPerMm, mm.y() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm);
    }

    // Consecutive texts share one block. Texts are black and opaque, so the colour or opacity left
    // by a box is put back before the block opens.
    void beginText() {
        if (inText_) return;
        if (!blackFill_) {
            content_ += "0 g\n";
            blackFill_ = true;
        }
        if (alpha_ != 255) opacity(255);
        content_ += "BT\n";
        inText_ = true;
        font_ = -1;  // the font is part of the text state only inside
    }
    // Called before anything that is not text, as paths and images are not allowed between BT and
    // ET.
    void endText() {
        if (!inText_) return;
        content_ += "ET\n";
        inText_ = false;
    }

    // Each line of a set text where it was set, its characters as the
    // face's glyph numbers.
    void text(const DrawItem& it) {
        // it.font must be a valid index into the fonts of the layout given to the constructor.
        if (it.lines.empty()) return;
        const int style = styleOf_[size_t(it.font)];
        FaceUse& use = uses_[size_t(style)];
        const Face* face = use.face;
        if (!face) return;
        // First text in this style: the font gets its number now, which puts it in the resources,
        // and is written in finish once its glyphs are known.
        if (!use.object) {
            use.object = newObject();
            use.used.assign(size_t(face->glyphCount()), false);
            use.unicode.assign(size_t(face->glyphCount()), 0);
        }
        beginText();
        const double size = sizeOf(layout_, it);
        // The font operator is written only on a change; beginText has cleared font_ if a new
        // block was opened.
        if (font_ != style || fontSize_ != size) {
            content_ += "/F";
            content_ += char('1' + style);
            content_ += ' ';
            put(content_, size);
            content_ += " Tf\n";
            font_ = style;
            fontSize_ = size;
        }
        const QString& t = it.text;
        for (const TextLine& l : it.lines) {
            // Tm sets an absolute position, so a line does not depend on the one before it. The
            // point goes from millimetres straight to points, without passing through device
            // pixels.
            content_ += "1 0 0 1 ";
            put(content_, l.at.x() * kPtPerMm);
            content_ += ' ';
            put(content_, pageH_ - l.at.y() * kPtPerMm);
            content_ += " Tm <";
            for (qsizetype i = l.from, end = l.from + l.length; i < end; ++i) {
                char32_t c = t[i].unicode();
                // A surrogate pair within the line is one character and one glyph, so the index
                // moves on by two. A half without its partner is looked up as it stands.
                if (QChar::isHighSurrogate(c) && i + 1 < end && t[i + 1].isLowSurrogate())
                    c = QChar::surrogateToUcs4(char16_t(c), t[++i].unicode());
                const quint16 g = face->glyph(c);
                if (g < use.used.size()) {
                    use.used[g] = true;
                    // When several characters share a glyph, the first one used is what a reader
                    // copies out.
                    if (!use.unicode[g]) use.unicode[g] = c;
                }
                hex4(content_, g);
            }
            content_ += "> Tj\n";
        }
    }

    // Fills at the opacity of their colour.
    void opacity(int alpha) {
        if (alpha == alpha_) return;
        // Each value is listed once, and finish defines its /A entry. 255 is listed below only
        // when it has to be restored, so a file with opaque fills alone needs no such entries.
        if (alpha != 255 && std::find(alphas_.begin(), alphas_.end(), alpha) == alphas_.end()) alphas_.push_back(alpha);
        content_ += "/A" + QByteArray::number(alpha) + " gs\n";
        if (alpha == 255 && std::find(alphas_.begin(), alphas_.end(), 255) == alphas_.end()) alphas_.push_back(255);
        alpha_ = alpha;
    }

    // PDF takes the lower left corner of a rectangle, hence the bottom edge turned by Y, then
    // width and height.
    void putRect(const QRectF& r) {
        put(content_, X(r.x()));
        content_ += ' ';
        put(content_, Y(r.bottom()));
        content_ += ' ';
        put(content_, r.width() * kPtPerPx);
        content_ += ' ';
        put(content_, r.height() * kPtPerPx);
    }

    // Writes only what differs from the state of the page. The colour is not set here or elsewhere
    // in the writer, so lines and borders keep PDF's default black.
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

    // A pen of 0.2 mm is 4.72 pixels, or 0.57 points; a pen of 0 becomes one pixel, 0.12 points.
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

    // A box with neither border nor fill leaves no trace, and does not even interrupt the text
    // block.
    void box(const DrawItem& it) {
        const bool pen = it.pen > 0;
        if (!pen && !it.fill) return;
        endText();
        if (it.fill) {
            opacity(it.fill->alpha());
            put(content_, it.fill->redF());
            content_ += ' ';
            put(content_, it.fill->greenF());
            content_ += ' ';
            put(content_, it.fill->blueF());
            content_ += " rg ";
            // Set whatever the colour is, so the next text writes its black again even after a
            // black fill.
            blackFill_ = false;
        }
        if (pen) stroke(it.pen * kPxPerMm * kPtPerPx, 2, 2);  // a QPen's square ends and bevelled joins
        putRect(deviceRect(it.rect));
        // B fills and then strokes, so the border lies over the fill; S only strokes and f only
        // fills.
        content_ += pen ? (it.fill ? " re B\n" : " re S\n") : " re f\n";
    }

    // Each path is read and embedded once, however many items and pages show it. The reference
    // points into the hash and holds until the next insertion, so it must be used before another
    // picture is asked for.
    const Picture& picture(const QString& path) {
        auto found = pictures_.find(path);
        if (found != pictures_.end()) return found.value();
        Picture p;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QByteArray format = reader.format();
        // An image that its metadata turns or mirrors cannot go in as its file, because PDF
        // ignores that metadata; the decoded pixels are already turned.
        const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
        // Decoded even when the file's bytes are used, as this gives the size and shows that the
        // picture can be read.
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
            // Other counts, such as the four of a CMYK JPEG, take the way of the decoded pixels,
            // as do all other formats.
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
                // Copied row by row because QImage pads its rows to four bytes and PDF does not:
                // at 5 pixels of RGB a row has 15 bytes of data in 16.
                for (int y = 0; y < img.height(); ++y) data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
                // PDF keeps transparency in a separate gray image. It is written first, so that
                // the picture's dictionary can name it.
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
        // Fitted inside the box and centred: a picture of 200 x 100 in a box of 400 x 400 pixels
        // becomes 400 x 200, with 100 pixels free above and below.
        if (!it.stretch) {
            const QSizeF s = QSizeF(p.size).scaled(r.size(), Qt::KeepAspectRatio);
            r = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
        }
        endText();
        // The fill opacity applies to images too, so that of an earlier box must not carry over.
        opacity(255);
        // PDF draws an image in a unit square, which the matrix scales to the box and moves to its
        // lower left corner. q and Q keep the matrix from reaching later items and leave the
        // tracked state true.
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
    // Indexed by object number; 0 for a number reserved but not yet written.
    std::vector<qint64> offsets_;
    // The object numbers of the pages, in the order of the document.
    std::vector<int> pages_;
    std::vector<int> styleOf_;  // of each layout font
    // Indexed by style, 0 to 3; the resources call them /F1 to /F4.
    std::array<FaceUse, 4> uses_;
    QHash<QString, Picture> pictures_;
    // The finished /XObject entries, one for each readable picture, named by its object number.
    QByteArray xobjects_;
    std::vector<int> alphas_;
    // The page being written and its state.
    QByteArray content_, packed_;
    bool inText_ = false, blackFill_ = true;
    int font_ = -1, alpha_ = 255;
    double fontSize_ = 0, lineWidth_ = 1;
    int cap_ = 0, join_ = 0;
};

PdfWriter::PdfWriter(QIODevice& out, const Layout& layout, const QString& title)
    : d_(std::make_unique<Impl>(out, layout, title)) {}

// Defined here, where Impl is complete, as destroying it requires. It does not finish the file;
// without a call to finish there is no table or trailer.
PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(const std::vector<DrawItem>& items) { d_->addPage(items); }

// PdfDocument puts the file in its place only when this returns true.
bool PdfWriter::finish() { return d_->finish(); }

}  // namespace print
