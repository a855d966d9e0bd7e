#pragma once
// One row's values in the order of a table's fields, found by field name.
//
// A row read from a table keeps that row's bytes and decodes a field from
// them when it is first asked for, so a reader that looks at one field of
// a wide row does not pay for the others. A copy keeps the bytes too. A
// field set (or taken for editing) holds its own value from then on. As a
// first read decodes, one record is not read from several threads at once.

#include "Schema.h"
#include "Value.h"

#include <memory>
#include <utility>
#include <vector>

namespace data {

// Decodes one field of a stored row (the table store provides it).
class RowDecoder {
public:
    virtual ~RowDecoder() = default;
    virtual void decodeField(Value& slot, const char* row, int field) const = 0;
    // The listed fields into their values (values indexed by field).
    virtual void decodeFields(Value* values, const char* row, const int* fields, int count) const {
        for (int k = 0; k < count; ++k) decodeField(values[fields[k]], row, fields[k]);
    }
};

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
    const Value& at(int i) const {
        if (pendingAt(i)) load(i);
        return values_[i];
    }
    void setAt(int i, const Value& v) {
        values_[i] = v;
        settle(i);
    }
    void setAt(int i, Value&& v) {
        values_[i] = std::move(v);
        settle(i);
    }
    Value& valueAt(int i) {
        if (pendingAt(i)) load(i);
        return values_[i];
    }
    int size() const { return static_cast<int>(values_.size()); }

    // Shorthands
    QString str(const QString& f) const { return get(f).toString(); }
    Decimal num(const QString& f) const { return get(f).toDecimal(); }
    QDate date(const QString& f) const { return get(f).toDate(); }
    bool flag(const QString& f) const { return get(f).toBool(); }

    // For the table store: the record takes a stored row of `def` (its
    // bytes copied), every field to be decoded by `decoder` when first
    // asked for; the storage of the previous row's values is reused.
    void takeRow(const std::shared_ptr<const TableDef>& def, const std::shared_ptr<const RowDecoder>& decoder,
                 const char* row, int length);
    // The same with every listed field decoded at once from `row`, which the
    // record does not keep: for a reader that wants every field anyway. The
    // fields not listed must be set by the caller.
    void takeDecoded(const std::shared_ptr<const TableDef>& def, const RowDecoder& decoder, const char* row,
                     const std::vector<int>& fields);
    // Decodes field i now (the store decodes some fields ahead, or ones
    // that cannot wait, such as memo texts).
    void loadNow(int i) {
        if (pendingAt(i)) load(i);
    }
    // The same for the listed fields, none of which was decoded or set since
    // the row was taken.
    void loadTaken(const std::vector<int>& fields);
    // Whether field i was decoded or set since the row was taken.
    bool isLoaded(int i) const { return !pendingAt(i); }
    // The values by field when none waits to be decoded from a stored row
    // (a record built or set field by field), else nullptr.
    const Value* settledValues() const { return pending_.empty() ? values_.data() : nullptr; }
    // Asks the processor to fetch the values into its cache (for a reader
    // about to be given a record another thread decoded).
    void prefetch() const {
        const char* p = reinterpret_cast<const char*>(values_.data());
        const char* end = p + values_.size() * sizeof(Value);
        for (; p < end; p += 64) __builtin_prefetch(p);
    }

private:
    bool pendingAt(int i) const { return !pending_.empty() && pending_[static_cast<size_t>(i)]; }
    void settle(int i) {
        if (!pending_.empty()) pending_[static_cast<size_t>(i)] = 0;
    }
    void load(int i) const;

    std::shared_ptr<const TableDef> def_;
    mutable std::vector<Value> values_;
    // The stored row the pending fields come from.
    std::shared_ptr<const RowDecoder> decoder_;
    std::vector<char> bytes_;
    mutable std::vector<unsigned char> pending_;   // by field: 1 = not decoded yet
};

}  // namespace data
