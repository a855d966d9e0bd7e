#pragma once
// The face every layout is set in, whatever family its file names: Liberation
// Sans (regular, bold, italic, bold italic; SIL Open Font License), read
// from its own files (beside the program in fonts/, or where the Debian
// package fonts-liberation2 puts them), never from what the machine's font
// configuration would pick. Texts are measured from the file's own advance
// widths (no kerning, no hinting), and Qt draws them with the same file,
// registered under a family name of the program's own so that no other
// font can stand in for it; PDF files embed a subset of it.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <vector>

namespace print {

class Face {
public:
    // The face of that style; nullptr when its file cannot be read
    // (loadFaces tells why).
    static const Face* get(bool bold, bool italic);

    int unitsPerEm() const { return unitsPerEm_; }
    // Line metrics in font units (descent positive, below the baseline).
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int lineGap() const { return lineGap_; }
    int underlinePosition() const { return underlinePosition_; }  // negative: below the baseline
    int underlineThickness() const { return underlineThickness_; }
    // What a PDF font descriptor tells of the face, in font units.
    const std::array<int, 4>& box() const { return box_; }  // xMin, yMin, xMax, yMax
    int capHeight() const { return capHeight_; }
    double italicAngle() const { return italicAngle_; }

    // The glyph of a character (0, the missing-letter glyph, when the face
    // has none).
    quint16 glyph(char32_t c) const;
    int advance(quint16 glyph) const {
        return glyph < advances_.size() ? advances_[glyph] : advances_.empty() ? 0 : advances_.back();
    }
    // A text's width in font units.
    qint64 units(QStringView text) const;
    // A text's width in millimetres at `sizePt` points.
    double widthMm(QStringView text, double sizePt) const {
        return double(units(text)) * sizePt / unitsPerEm_ * (25.4 / 72.0);
    }
    int glyphCount() const { return int(advances_.size()); }

    // The Qt font of this face at one em per `unitsPerEm` pixels: drawn in a
    // painter scaled to the size wanted, its letters fall where the widths
    // above put them.
    const QFont& qtFont() const { return qt_; }
    QString postScriptName() const { return postScript_; }

    // The font file holding only the glyphs marked in `used` (and those they
    // are built from, and glyph 0); the others are left empty, so glyph
    // numbers stay as they are. The tables a PDF needs, nothing else.
    QByteArray subset(const std::vector<bool>& used) const;

private:
    QByteArray file_;
    int unitsPerEm_ = 2048, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int underlinePosition_ = 0, underlineThickness_ = 0, capHeight_ = 0;
    std::array<int, 4> box_{};
    double italicAngle_ = 0;
    std::vector<quint16> bmp_;                       // glyph of every character below U+10000
    std::vector<std::pair<char32_t, quint16>> astral_;  // the others, sorted
    std::vector<quint16> advances_;
    QFont qt_;
    QString postScript_;
    friend struct FaceLoader;
};

// Reads and registers the four faces (done once, at start-up or at the
// first print). Returns the error message, empty when all of them loaded.
QString loadFaces();
// Folders searched for the font files, in order: $VOLMINAR_FONTS,
// <program folder>/fonts, the folder the build found them in, and the
// Debian package's folder.
QStringList fontFolders();

}  // namespace print
