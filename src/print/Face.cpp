/*
 * Loads four font faces, registers them with Qt, and measures and subsets them from their raw
 * tables. The first call to loadFaces or Face::get runs faces(), which goes through fontFolders,
 * parses each file with FaceLoader::read and registers a renamed copy with registerWithQt; the
 * outcome is kept for later calls. From then on glyph and units use what read filled in, and
 * subset cuts a smaller font out of the stored file bytes. Registration and subsetting both take a
 * file apart with tablesOf and build a new one with fileOf.
 */
#include "Face.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <map>

namespace print {

namespace {

// The family the faces are registered under with Qt: the program's own, so
// that a font of the machine called like the file's cannot be taken for it.
const QString kFamily = QStringLiteral("Volminar Sans");

// Indexed by style, like kStyles and the arrays in Faces: bit 0 is bold, bit 1 italic, so 3 is
// bold italic. Face::get computes the same index, so the order cannot change in one place alone.
const char* const kFiles[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                               "LiberationSans-BoldItalic.ttf"};
const char* const kStyles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// Font data is big-endian. Reading past the end gives 0 instead of failing, so a missing optional
// table reads as zeros.
quint16 u16(const QByteArray& d, qsizetype at) {
    return at + 2 <= d.size() ? qFromBigEndian<quint16>(d.constData() + at) : 0;
}
qint16 s16(const QByteArray& d, qsizetype at) { return qint16(u16(d, at)); }
quint32 u32(const QByteArray& d, qsizetype at) {
    return at + 4 <= d.size() ? qFromBigEndian<quint32>(d.constData() + at) : 0;
}
void put16(QByteArray& d, quint16 v) {
    d += char(v >> 8);
    d += char(v & 0xff);
}
void put32(QByteArray& d, quint32 v) {
    put16(d, quint16(v >> 16));
    put16(d, quint16(v & 0xffff));
}

// The tables of a TrueType file by tag.
std::map<QByteArray, QByteArray> tablesOf(const QByteArray& file) {
    std::map<QByteArray, QByteArray> out;
    const int n = u16(file, 4);
    for (int i = 0; i < n; ++i) {
        // The header takes 12 bytes, then each table has a 16-byte record: tag, checksum, offset,
        // length.
        const qsizetype rec = 12 + 16 * qsizetype(i);
        const quint32 offset = u32(file, rec + 8), length = u32(file, rec + 12);
        // One table reaching past the end of the file discards them all; read() then refuses the
        // file because it finds no "head".
        if (qsizetype(offset) + qsizetype(length) > file.size()) return {};
        out[file.mid(rec, 4)] = file.mid(offset, length);
    }
    return out;
}

// Adds big-endian 32-bit words, wrapping on overflow, with a short tail filled up with zeros. The
// bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
quint32 checksum(const QByteArray& d) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < d.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) word = (word << 8) | (i + k < d.size() ? uchar(d[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// A TrueType file of these tables, with its directory and checksums.
QByteArray fileOf(const std::map<QByteArray, QByteArray>& tables) {
    const quint16 n = quint16(tables.size());
    // The header wants the largest power of two not above the table count, for binary searches.
    // With 10 tables power is 8 and log 3, so the fields are 128, 3 and 160 - 128 = 32.
    quint16 power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, n);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(n * 16 - power * 16));
    qsizetype offset = 12 + 16 * qsizetype(n);
    QByteArray body;
    qsizetype headAt = -1;
    // The map iterates in tag order, which is the order the directory must have.
    for (const auto& [tag, data] : tables) {
        QByteArray table = data;
        if (tag == "head" && table.size() >= 12) {
            headAt = offset + 8;
            // The whole-file adjustment inside "head" has to be zero while the sums are taken; its
            // position is remembered and the real value goes in at the end. Only the local copy of
            // the table is changed.
            qToBigEndian<quint32>(0, table.data() + 8);
        }
        out += tag;
        put32(out, checksum(table));
        put32(out, quint32(offset));
        // The length is recorded before padding, so it is the table's true size, while the offset
        // advances by the padded size to keep tables on 4-byte boundaries.
        put32(out, quint32(table.size()));
        while (table.size() % 4) table += '\0';
        body += table;
        offset += table.size();
    }
    out += body;
    if (headAt >= 0) qToBigEndian<quint32>(0xB1B0AFBAu - checksum(out), out.data() + headAt);
    return out;
}

// A name table that calls the face by the program's family.
QByteArray namesFor(int style) {
    const QString full = kFamily + (style ? QStringLiteral(" ") + QLatin1String(kStyles[style]) : QString());
    QString ps = kFamily;
    ps.remove(QLatin1Char(' '));
    ps += QLatin1Char('-') + QString::fromLatin1(kStyles[style]).remove(QLatin1Char(' '));
    // Name ids: 1 family, 2 style, 4 full name, 6 PostScript name, which may not contain blanks.
    // They are in ascending order, as the records must be.
    const std::pair<int, QString> names[] = {{1, kFamily}, {2, QString::fromLatin1(kStyles[style])}, {4, full}, {6, ps}};
    QByteArray records, strings;
    for (const auto& [id, text] : names) {
        // Platform 3, encoding 1, language 0x409: Windows, Unicode, US English. The strings are
        // therefore UTF-16, two bytes per unit.
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x409);
        put16(records, quint16(id));
        put16(records, quint16(text.size() * 2));
        // Where this string will start within the string area, so it must be written before the
        // text is appended.
        put16(records, quint16(strings.size()));
        for (QChar c : text) put16(strings, c.unicode());
    }
    QByteArray out;
    put16(out, 0);
    put16(out, quint16(std::size(names)));
    put16(out, quint16(6 + records.size()));
    return out + records + strings;
}

}  // namespace

// Fills the private fields of a Face. read() has to succeed before registerWithQt(), which uses
// the stored file and the units per em.
struct FaceLoader {
    // False when the file is not a TrueType face this code can read.
    static bool read(Face& f, const QByteArray& file) {
        f.file_ = file;
        const auto t = tablesOf(file);
        auto table = [&](const char* tag) -> const QByteArray& {
            static const QByteArray none;
            auto found = t.find(QByteArray(tag));
            return found == t.end() ? none : found->second;
        };
        const QByteArray &head = table("head"), &hhea = table("hhea"), &hmtx = table("hmtx"), &maxp = table("maxp"),
                         &cmap = table("cmap"), &post = table("post"), &name = table("name");
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || cmap.isEmpty() || table("glyf").isEmpty() ||
            table("loca").isEmpty())
            return false;
        f.unitsPerEm_ = u16(head, 18);
        f.ascent_ = s16(hhea, 4);
        // The file stores the descent as a negative number below the baseline; here it is kept
        // positive.
        f.descent_ = -s16(hhea, 6);
        f.lineGap_ = s16(hhea, 8);
        f.underlinePosition_ = s16(post, 8);
        f.underlineThickness_ = s16(post, 10);
        // A signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by 65536 that is
        // -12 degrees.
        f.italicAngle_ = qint32(u32(post, 4)) / 65536.0;
        f.box_ = {s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42)};
        const QByteArray& os2 = table("OS/2");
        // The capital height exists only from version 2 of the OS/2 table on; otherwise the ascent
        // stands in for it.
        f.capHeight_ = u16(os2, 0) >= 2 && os2.size() >= 90 ? s16(os2, 88) : f.ascent_;
        if (f.unitsPerEm_ <= 0) return false;
        const int glyphs = u16(maxp, 4), metrics = u16(hhea, 34);
        if (metrics == 0 || hmtx.size() < 4 * metrics) return false;
        f.advances_.resize(size_t(glyphs));
        // Glyphs beyond the last full metric share its advance: with 4 metrics, glyph 7 takes the
        // advance of record 3.
        for (int g = 0; g < glyphs; ++g) f.advances_[size_t(g)] = u16(hmtx, 4 * qMin(g, metrics - 1));
        // The character map: Windows Unicode, the full repertoire when present.
        f.bmp_.assign(0x10000, 0);
        qsizetype bmpAt = -1, fullAt = -1;
        for (int i = 0, n = u16(cmap, 2); i < n; ++i) {
            const int platform = u16(cmap, 4 + 8 * i), encoding = u16(cmap, 6 + 8 * i);
            const qsizetype at = u32(cmap, 8 + 8 * i);
            if (platform == 3 && encoding == 1 && u16(cmap, at) == 4) bmpAt = at;
            if (platform == 3 && encoding == 10 && u16(cmap, at) == 12) fullAt = at;
        }
        if (fullAt >= 0) {
            for (quint32 g = 0, n = u32(cmap, fullAt + 12); g < n; ++g) {
                const qsizetype at = fullAt + 16 + 12 * qsizetype(g);
                const quint32 first = u32(cmap, at), last = u32(cmap, at + 4), glyph = u32(cmap, at + 8);
                // The limit at 0x10ffff also ends the loop for a range whose end is 0xffffffff,
                // where c could otherwise wrap round to 0.
                for (quint32 c = first; c <= last && c <= 0x10ffff; ++c) {
                    const quint32 gl = glyph + (c - first);
                    if (gl >= quint32(glyphs)) continue;
                    if (c < 0x10000) f.bmp_[c] = quint16(gl);
                    else f.astral_.push_back({char32_t(c), quint16(gl)});
                }
            }
        } else if (bmpAt >= 0) {
            const int segments = u16(cmap, bmpAt + 6) / 2;
            // Format 4 holds four parallel arrays, one entry per segment: end codes, start codes,
            // deltas and range offsets. The extra 2 skips a padding word after the end codes.
            const qsizetype ends = bmpAt + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                            ranges = deltas + 2 * segments;
            for (int s = 0; s < segments; ++s) {
                const quint16 first = u16(cmap, starts + 2 * s), last = u16(cmap, ends + 2 * s);
                const quint16 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
                for (quint32 c = first; c <= last && c != 0xffff; ++c) {
                    quint16 gl = 0;
                    // The sum is meant to wrap at 16 bits: code 0x41 with delta 0xFFE3 gives
                    // 0x10024, kept as glyph 0x24.
                    if (range == 0) gl = quint16(c + delta);
                    else {
                        // The range offset counts from the position of its own entry, hence ranges
                        // + 2 * s in the sum. A 0 found there means no glyph, and the delta must
                        // not be added to it.
                        const quint16 at = u16(cmap, ranges + 2 * s + range + 2 * (c - first));
                        if (at) gl = quint16(at + delta);
                    }
                    if (gl < glyphs) f.bmp_[c] = gl;
                }
            }
        } else
            return false;
        // Face::glyph searches this list by halving, which needs it sorted.
        std::sort(f.astral_.begin(), f.astral_.end());
        // The PostScript name (name 6), for the PDF's font names.
        for (int i = 0, n = u16(name, 2); i < n; ++i) {
            const qsizetype rec = 6 + 12 * qsizetype(i);
            if (u16(name, rec + 6) != 6) continue;
            const qsizetype at = u16(name, 4) + u16(name, rec + 10), length = u16(name, rec + 8);
            QString s;
            // Windows records hold UTF-16, the others are read as one byte per character. The
            // first non-empty name wins.
            if (u16(name, rec) == 3)
                for (qsizetype k = 0; k + 1 < length; k += 2) s += QChar(u16(name, at + k));
            else
                s = QString::fromLatin1(name.mid(at, length));
            if (!s.isEmpty()) {
                f.postScript_ = s;
                break;
            }
        }
        if (f.postScript_.isEmpty()) f.postScript_ = QStringLiteral("Sans");
        return true;
    }

    // Registers the face with Qt under the program's family.
    static bool registerWithQt(Face& f, int style) {
        auto t = tablesOf(f.file_);
        // Only the copy being registered is renamed; file_ keeps its own name table.
        t[QByteArray("name")] = namesFor(style);
        if (QFontDatabase::addApplicationFontFromData(fileOf(t)) < 0) return false;
        QFont q(kFamily);
        // One em is as many pixels as the face has units, so lengths Qt measures with this font
        // are in font units, as in Face::units.
        q.setPixelSize(f.unitsPerEm_);
        q.setWeight(style & 1 ? QFont::Bold : QFont::Normal);
        q.setItalic(style & 2);
        // units() adds plain advances without kerning, so Qt must not kern either, or the widths
        // would differ.
        q.setKerning(false);
        q.setHintingPreference(QFont::PreferNoHinting);
        q.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
        f.qt_ = q;
        return true;
    }
};

namespace {

struct Faces {
    std::array<Face, 4> faces;
    std::array<bool, 4> loaded{};
    QString error;
};

// Loads once, with later callers waiting on the lock until the first has finished. A failure is
// remembered as well: fonts installed afterwards are not noticed until the program restarts.
Faces& faces() {
    static Faces f;
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done) return f;
    done = true;
    const QStringList folders = fontFolders();
    QStringList missing;
    for (int style = 0; style < 4; ++style) {
        bool found = false;
        // The first folder whose file both parses and registers supplies the style, so the four
        // styles may come from different folders.
        for (const QString& folder : folders) {
            QFile file(QDir(folder).filePath(QLatin1String(kFiles[style])));
            if (!file.open(QIODevice::ReadOnly)) continue;
            if (FaceLoader::read(f.faces[size_t(style)], file.readAll()) &&
                FaceLoader::registerWithQt(f.faces[size_t(style)], style)) {
                found = true;
                break;
            }
        }
        f.loaded[size_t(style)] = found;
        if (!found) missing << QLatin1String(kFiles[style]);
    }
    if (!missing.isEmpty())
        f.error = QStringLiteral("No se encuentra la fuente de los reportes (%1; buscada en: %2)")
                      .arg(missing.join(QStringLiteral(", ")), folders.join(QStringLiteral(", ")));
    return f;
}

}  // namespace

// Folders in order of preference, each listed once after its path is made absolute and cleaned.
QStringList fontFolders() {
    QStringList out;
    auto add = [&](const QString& f) {
        if (f.isEmpty()) return;
        const QString c = QDir::cleanPath(QDir(f).absolutePath());
        if (!out.contains(c)) out << c;
    };
    for (const QString& f : qEnvironmentVariable("VOLMINAR_FONTS").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(f);
    // Without an application object the program's folder is unknown and is left out. As faces()
    // asks only once, create the application before the first font is requested.
    if (QCoreApplication::instance()) add(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
#ifdef PRINT_FONT_DIR
    add(QStringLiteral(PRINT_FONT_DIR));
#endif
    add(QStringLiteral("/usr/share/fonts/truetype/liberation2"));
    return out;
}

// Returns an empty text when all four styles were loaded, otherwise a message naming the missing
// files and the folders searched.
QString loadFaces() { return faces().error; }

// Null when this style could not be loaded, even if others were. The pointer refers to static
// storage and must not be deleted.
const Face* Face::get(bool bold, bool italic) {
    Faces& f = faces();
    const size_t style = (bold ? 1 : 0) + (italic ? 2 : 0);
    return f.loaded[style] ? &f.faces[style] : nullptr;
}

quint16 Face::glyph(char32_t c) const {
    if (c < 0x10000) return bmp_[c];
    // Pairing c with glyph 0 gives the lowest possible key for that character, so the search lands
    // on its first entry if it has one. A character not in the list yields 0, the missing glyph.
    auto found = std::lower_bound(astral_.begin(), astral_.end(), std::make_pair(c, quint16(0)));
    return found != astral_.end() && found->first == c ? found->second : 0;
}

qint64 Face::units(QStringView text) const {
    qint64 w = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is one character and counts one advance: D83D DE00 is looked up as
        // U+1F600. An unpaired half is looked up by itself.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        w += advance(glyph(c));
    }
    return w;
}

// Glyph numbers stay as they are: glyphs that are not needed become empty entries, so text already
// written with the old numbers remains valid. The map t keeps its nodes in place, so the
// references into it survive later lookups.
QByteArray Face::subset(const std::vector<bool>& used) const {
    auto t = tablesOf(file_);
    const QByteArray& head = t[QByteArray("head")];
    const QByteArray& loca = t[QByteArray("loca")];
    const QByteArray& glyf = t[QByteArray("glyf")];
    const bool longOffsets = s16(head, 50) == 1;
    const int n = glyphCount();
    // Short offsets are stored halved, so a stored 50 means byte 100.
    auto where = [&](int g) -> qsizetype { return longOffsets ? u32(loca, 4 * g) : 2 * qsizetype(u16(loca, 2 * g)); };
    std::vector<bool> keep(size_t(n), false);
    // Glyph 0 is always included, as the glyph shown for missing characters.
    std::vector<int> todo = {0};
    for (int g = 0; g < n && g < int(used.size()); ++g)
        if (used[size_t(g)]) todo.push_back(g);
    // A composite glyph brings the glyphs it is made of.
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        // Skipping glyphs already kept also ends the walk when composites refer to each other.
        if (g >= n || keep[size_t(g)]) continue;
        keep[size_t(g)] = true;
        const qsizetype at = where(g);
        // Equal offsets mean a glyph without outline. A negative contour count marks a composite,
        // whose parts begin after the 10-byte glyph header.
        if (where(g + 1) <= at || s16(glyf, at) >= 0) continue;
        qsizetype p = at + 10;
        for (;;) {
            const quint16 flags = u16(glyf, p);
            todo.push_back(u16(glyf, p + 2));
            // A part has 4 bytes of flags and glyph number, then two offsets as words or bytes,
            // then a scale of 2, 4 or 8 bytes if flagged. Flag 0x20 announces another part.
            p += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8) p += 2;
            else if (flags & 0x40) p += 4;
            else if (flags & 0x80) p += 8;
            if (!(flags & 0x20) || p >= glyf.size()) break;
        }
    }
    QByteArray newGlyf, newLoca;
    for (int g = 0; g < n; ++g) {
        // Written for every glyph, kept or not; a dropped one gets the same offset as its
        // successor, which marks it empty. The entry after the loop closes the last glyph.
        put32(newLoca, quint32(newGlyf.size()));
        if (keep[size_t(g)]) {
            newGlyf += glyf.mid(where(g), where(g + 1) - where(g));
            while (newGlyf.size() % 4) newGlyf += '\0';
        }
    }
    put32(newLoca, quint32(newGlyf.size()));
    std::map<QByteArray, QByteArray> out;
    // Tags are four characters, so "cvt " needs its blank. The character map is not copied, so the
    // subset has to be addressed by glyph number.
    for (const char* tag : {"head", "hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep"})
        if (t.count(QByteArray(tag))) out[QByteArray(tag)] = t[QByteArray(tag)];
    // The new "loca" has 32-bit entries whatever the source used, and "head" must say so.
    qToBigEndian<qint16>(1, out[QByteArray("head")].data() + 50);  // long offsets
    out[QByteArray("loca")] = newLoca;
    out[QByteArray("glyf")] = newGlyf;
    return fileOf(out);
}

}  // namespace print
