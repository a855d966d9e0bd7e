#include "Record.h"

#include "Dbf.h"
#include "Table.h"

namespace data {

int TableDef::fieldIndex(const QString& name) const {
    const int n = static_cast<int>(fields.size());
    for (int i = 0; i < n; ++i)
        if (fields[i].name == name) return i;
    for (int i = 0; i < n; ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Record::Record(std::shared_ptr<const TableDef> def) : def_(std::move(def)) {
    if (!def_) return;
    values_.reserve(def_->fields.size());
    for (const auto& f : def_->fields) values_.push_back(dbf::blankValue(f));
}

bool Record::has(const QString& field) const { return def_ && def_->fieldIndex(field) >= 0; }

const Value& Record::get(const QString& field) const {
    int i = def_ ? def_->fieldIndex(field) : -1;
    if (i < 0)
        throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2")
                             .arg(field, def_ ? def_->name : QString()));
    return values_[i];
}

void Record::set(const QString& field, const Value& v) {
    int i = def_ ? def_->fieldIndex(field) : -1;
    if (i < 0)
        throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2")
                             .arg(field, def_ ? def_->name : QString()));
    values_[i] = v;
}

}  // namespace data
