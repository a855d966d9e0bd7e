#pragma once
// A writer of the old one-sheet worksheet format of Excel 2.0 (BIFF2), as
// the table store's export to a worksheet file writes it: row 1 holds the
// column names, every further row one table row; numbers become number
// cells, texts text cells (cut to 255 characters), dates date cells, and a
// blank value a blank cell.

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
    explicit Excel2Sheet(std::vector<Excel2Column> columns);
    // One row; a null data::Value writes a blank cell.
    void addRow(const std::vector<data::Value>& values);
    const std::vector<Excel2Column>& columns() const { return columns_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The file's bytes.
    QByteArray bytes() const;
    // Writes the file in one step (an existing one is replaced). False and
    // `error` set when it cannot be written.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    std::vector<Excel2Column> columns_;
    std::vector<std::vector<data::Value>> rows_;
};

}  // namespace reports
