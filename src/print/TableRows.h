#pragma once
// The rows of an open table as a report prints them: in the order of an
// index tag (or in storage order), deleted rows left out.

#include "Rows.h"
#include "data/Table.h"

#include <vector>

namespace print {

class TableRows : public RowSource {
public:
    // `tag` empty: storage order. The row list is taken now; the table must
    // stay open while the report is printed.
    explicit TableRows(data::Table& table, const QString& tag = {});

    int rowCount() const override { return static_cast<int>(recnos_.size()); }
    QStringList fieldNames() const override { return names_; }
    int fieldIndex(const QString& name) const override;
    data::Value value(int row, int field) const override;

private:
    data::Table& table_;
    std::vector<int> recnos_;
    QStringList names_;
    QHash<QString, int> index_;
    // The last two rows read: the writer reads a row's fields together and
    // looks back one row for group footers.
    mutable int cachedRow_[2] = {-1, -1};
    mutable data::Record cached_[2];
    mutable int next_ = 0;
};

}  // namespace print
