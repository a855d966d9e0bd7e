#include "Excel2.h"

#include "data/CodePage.h"
#include "data/SharedRights.h"

#include <QFileInfo>

#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace reports {

namespace {

// BIFF2 record identifiers.
constexpr quint16 kBlank = 0x0001, kNumber = 0x0003, kLabel = 0x0004, kEof = 0x000A, kBof = 0x0009,
                  kDimensions = 0x0000, kFont = 0x0031, kFormat = 0x001E, kColWidth = 0x0024,
                  kCodePage = 0x0042, kXf = 0x0043;
// The code page the texts are written in (Windows-1252).
constexpr quint16 kWindows1252 = 1252;

// Number formats written to the file, by position (the cells' format index).
const char* const kFormats[] = {"General", "0", "0.00", "0.000", "0.000000", "dd/mm/yyyy"};

int formatIndex(const Excel2Column& c) {
    if (c.kind == Excel2Column::Date) return 5;
    switch (c.decimals) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 3;
    case 6: return 4;
    default: return 0;
    }
}

class Out {
public:
    void record(quint16 id, const QByteArray& body) {
        u16(id);
        u16(static_cast<quint16>(body.size()));
        b_.append(body);
    }
    void u16(quint16 v) { b_.append(char(v & 0xFF)).append(char(v >> 8)); }
    QByteArray b_;
};

QByteArray le16(quint16 v) { return QByteArray().append(char(v & 0xFF)).append(char(v >> 8)); }

// Row, column and the three attribute bytes. The file holds one cell style
// (XF record) per number format, in the same order, so a cell names its
// style in the first byte and its format again in the second: readers that
// go by the styles (LibreOffice) and readers that go by the cell's own
// format (xlrd) both show the cell alike.
QByteArray cellHead(int row, int col, int format) {
    QByteArray h = le16(quint16(row)) + le16(quint16(col));
    h.append(char(format & 0x3F)).append(char(format & 0x3F)).append(char(0));
    return h;
}

QByteArray doubleBytes(double d) {
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    QByteArray b;
    for (int i = 0; i < 8; ++i) b.append(char((bits >> (8 * i)) & 0xFF));
    return b;
}

QByteArray label(int row, int col, const QString& text, int width) {
    QByteArray bytes = data::cp::encode(text.left(std::min(width, 255)), data::cp::CodePage::Cp1252);
    if (bytes.size() > 255) bytes.truncate(255);
    return cellHead(row, col, 0) + QByteArray(1, char(bytes.size())) + bytes;
}

}  // namespace

Excel2Sheet::Excel2Sheet(std::vector<Excel2Column> columns) : columns_(std::move(columns)) {}

void Excel2Sheet::addRow(const std::vector<data::Value>& values) { rows_.push_back(values); }

QString Excel2Sheet::tooManyRowsText() const { return tooManyRowsText(rowCount()); }

QString Excel2Sheet::tooManyRowsText(int rows) {
    return QStringLiteral("La hoja tendría %1 filas (%2 registros y la fila de los nombres); el formato Excel 2.0 "
                          "admite como máximo %3 filas. No se grabó el archivo.")
        .arg(QLocale(QLocale::Spanish).toString(rows + 1))
        .arg(QLocale(QLocale::Spanish).toString(rows))
        .arg(QLocale(QLocale::Spanish).toString(kMaxRows));
}

QByteArray Excel2Sheet::bytes() const {
    if (!fits()) return {};
    Out o;
    o.record(kBof, le16(0x0002) + le16(0x0010));
    o.record(kCodePage, le16(kWindows1252));
    const int nrows = rowCount() + 1, ncols = static_cast<int>(columns_.size());
    o.record(kDimensions, le16(0) + le16(quint16(nrows)) + le16(0) + le16(quint16(ncols)));
    // The one font of the cells: Arial, 10 points (height in twips).
    o.record(kFont, le16(200) + le16(0) + QByteArray(1, char(5)) + QByteArray("Arial"));
    for (const char* f : kFormats) {
        QByteArray s(f);
        o.record(kFormat, QByteArray(1, char(s.size())) + s);
    }
    // The cell styles: font 0, the format of the same place, locked (as a
    // new sheet's cells are), general alignment, no borders.
    for (int i = 0; i < int(std::size(kFormats)); ++i)
        o.record(kXf, QByteArray().append(char(0)).append(char(0)).append(char(0x40 | i)).append(char(0)));
    for (int c = 0; c < ncols; ++c) {
        const auto& col = columns_[c];
        int chars = col.kind == Excel2Column::Text ? std::clamp(col.width, 8, 60)
                    : col.kind == Excel2Column::Date ? 10 : 14;
        o.record(kColWidth, QByteArray().append(char(c)).append(char(c)) + le16(quint16(chars * 256)));
    }
    for (int c = 0; c < ncols; ++c) o.record(kLabel, label(0, c, columns_[c].name, 255));
    for (int r = 0; r < rowCount(); ++r) {
        const auto& row = rows_[r];
        for (int c = 0; c < ncols; ++c) {
            const auto& col = columns_[c];
            const data::Value v = c < static_cast<int>(row.size()) ? row[c] : data::Value();
            const int fmt = formatIndex(col);
            if (v.isNull()) {
                o.record(kBlank, cellHead(r + 1, c, fmt));
                continue;
            }
            switch (col.kind) {
            case Excel2Column::Text:
                o.record(kLabel, label(r + 1, c, v.toString(), col.width));
                break;
            case Excel2Column::Number:
                // The cell stores an IEEE double: the file format's own number.
                o.record(kNumber, cellHead(r + 1, c, fmt) + doubleBytes(v.toDecimal().toDouble()));
                break;
            case Excel2Column::Date: {
                const QDate d = v.toDate();
                if (d.isNull()) {
                    o.record(kBlank, cellHead(r + 1, c, fmt));
                } else {
                    const double serial = double(QDate(1899, 12, 30).daysTo(d));
                    o.record(kNumber, cellHead(r + 1, c, fmt) + doubleBytes(serial));
                }
                break;
            }
            }
        }
    }
    o.record(kEof, {});
    return o.b_;
}

bool Excel2Sheet::save(const QString& path, QString* error) const {
    if (!fits()) {
        if (error) *error = tooManyRowsText();
        return false;
    }
    const bool existed = QFileInfo::exists(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes()) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    // A file replaced keeps its rights; a new one takes its folder's.
    if (!existed) data::takeFolderGroupRights(path);
    return true;
}

}  // namespace reports
