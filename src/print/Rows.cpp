/*
 * Keeps report rows and variables in memory, with names stored in upper case so that lookups
 * ignore letter case. MemoryRows builds its name index once, from the field list, and add fits
 * each row to that list. Variables::findUpper leaves the upper case to its caller.
 */
#include "Rows.h"

namespace print {

int RowSource::fieldIndex(const QString& name) const {
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

MemoryRows::MemoryRows(QStringList fields) : fields_(std::move(fields)) {
    for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].toUpper(), i);
}

void MemoryRows::add(std::vector<data::Value> values) {
    // Gives the row exactly one value per field, so that value can index it after checking the
    // field number alone. With three fields, two values gain an empty third, and a fourth value is
    // dropped.
    values.resize(fields_.size());
    rows_.push_back(std::move(values));
}

int MemoryRows::fieldIndex(const QString& name) const { return index_.value(name.toUpper(), -1); }

data::Value MemoryRows::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= fields_.size()) return {};
    return rows_[row][field];
}

void Variables::set(const QString& name, const data::Value& value) { values_.insert(name.toUpper(), value); }

bool Variables::contains(const QString& name) const { return values_.contains(name.toUpper()); }

data::Value Variables::get(const QString& name) const { return values_.value(name.toUpper()); }

void Variables::merge(const Variables& other) {
    for (auto it = other.values_.begin(); it != other.values_.end(); ++it) values_.insert(it.key(), it.value());
}

void Variables::remove(const QString& name) { values_.remove(name.toUpper()); }

const data::Value* Variables::findUpper(const QString& upperName) const {
    auto it = values_.constFind(upperName);
    return it == values_.constEnd() ? nullptr : &it.value();
}

}  // namespace print
