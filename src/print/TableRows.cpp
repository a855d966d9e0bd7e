/*
 * Serves an open table as report rows through record numbers listed once at construction, keeping
 * the two latest records so that reading further fields of a row does not go back to the table.
 */
#include "TableRows.h"

namespace print {

TableRows::TableRows(data::Table& table, const QString& tag) : table_(table) {
    recnos_ = tag.isEmpty() ? table.scan() : table.ordered(tag);
    for (const auto& f : table.def().fields) {
        index_.insert(f.name.toUpper(), int(names_.size()));
        names_ << f.name;
    }
}

int TableRows::fieldIndex(const QString& name) const { return index_.value(name.toUpper(), -1); }

data::Value TableRows::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= names_.size()) return {};
    for (int i = 0; i < 2; ++i)
        if (cachedRow_[i] == row) return cached_[i].at(field);
    int slot = next_;
    // The slots take turns: reading rows 4, 5 and 6 puts 6 over 4 and leaves 5 for a look back.
    next_ = 1 - next_;
    table_.readInto(recnos_[row], cached_[slot]);   // the slot's storage reused
    cachedRow_[slot] = row;
    return cached_[slot].at(field);
}

}  // namespace print
