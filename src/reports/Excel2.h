#pragma once
// A writer of the old one-sheet worksheet format of Excel 2.0 (BIFF2), as
// the table store's export to a worksheet file writes it: row 1 holds the
// column names, every further row one table row; numbers become number
// cells, texts text cells (cut to 255 characters), dates date cells, and a
// blank value a blank cell. Texts are written in code page 1252, which the
// file declares.

#include "data/Value.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace reports {

struct Excel2Column {
    enum Kind { Text, Number, Date };
    QString name;
    Kind kind = Text;
    int decimals = 0;     // numbers: decimals of the display format
    int width = 10;       // texts: cut to this many characters
};

// A cell that is left blank (no value written), as a label or total row
// leaves most of its columns.
struct Excel2Blank {};

class Excel2Sheet {
public:
    // Rows the format holds, the row of the column names included (row
    // numbers are 16 bits wide, and readers stop at this many).
    static constexpr int kMaxRows = 16384;

    explicit Excel2Sheet(std::vector<Excel2Column> columns);
    // One row; a null data::Value writes a blank cell.
    void addRow(const std::vector<data::Value>& values);
    const std::vector<Excel2Column>& columns() const { return columns_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Whether the rows and the names row fit the format.
    bool fits() const { return rowCount() + 1 <= kMaxRows; }
    // The refusal of a sheet that does not fit, giving the count and the limit.
    QString tooManyRowsText() const;
    // The same for a sheet of `rows` rows (the names row not counted) that
    // is not built.
    static QString tooManyRowsText(int rows);
    // The file's bytes; empty when the sheet does not fit.
    QByteArray bytes() const;
    // Writes the file in one step (an existing one is replaced). False and
    // `error` set when it cannot be written; a sheet that does not fit is
    // refused before anything is written.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    std::vector<Excel2Column> columns_;
    std::vector<std::vector<data::Value>> rows_;
};

}  // namespace reports
