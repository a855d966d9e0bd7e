#pragma once
// One row's values in the order of a table's fields, found by field name.

#include "Schema.h"
#include "Value.h"

#include <memory>
#include <utility>
#include <vector>

namespace data {

class Record {
public:
    Record() = default;
    explicit Record(std::shared_ptr<const TableDef> def);

    const TableDef* def() const { return def_.get(); }
    std::shared_ptr<const TableDef> sharedDef() const { return def_; }
    bool has(const QString& field) const;
    // Value of a field by name (case-insensitive). An unknown name throws TableError.
    const Value& get(const QString& field) const;
    void set(const QString& field, const Value& v);
    const Value& at(int i) const { return values_[i]; }
    void setAt(int i, const Value& v) { values_[i] = v; }
    void setAt(int i, Value&& v) { values_[i] = std::move(v); }
    Value& valueAt(int i) { return values_[i]; }
    int size() const { return static_cast<int>(values_.size()); }

    // Shorthands
    QString str(const QString& f) const { return get(f).toString(); }
    Decimal num(const QString& f) const { return get(f).toDecimal(); }
    QDate date(const QString& f) const { return get(f).toDate(); }
    bool flag(const QString& f) const { return get(f).toBool(); }

private:
    std::shared_ptr<const TableDef> def_;
    std::vector<Value> values_;
};

}  // namespace data
