#pragma once
// What a report is filled from: rows of named fields, and named variables.

#include "data/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace print {

// The rows a report prints, in print order. Fields are found by name without
// regard to letter case. The writer reads rows by position, mostly in order
// (a group footer looks back one row).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    // Field names in table order.
    virtual QStringList fieldNames() const = 0;
    // Position of a field (case-insensitive), or -1.
    virtual int fieldIndex(const QString& name) const;
    // Value of a field of row `row` (0-based); `field` as fieldIndex gives it.
    virtual data::Value value(int row, int field) const = 0;
};

// Rows held in memory: for tests, and for screens that build their rows in code.
class MemoryRows : public RowSource {
public:
    MemoryRows() = default;
    explicit MemoryRows(QStringList fields);
    // Appends a row; values in field order (missing trailing values are empty).
    void add(std::vector<data::Value> values);

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    QStringList fieldNames() const override { return fields_; }
    int fieldIndex(const QString& name) const override;
    data::Value value(int row, int field) const override;

private:
    QStringList fields_;
    QHash<QString, int> index_;
    std::vector<std::vector<data::Value>> rows_;
};

// Told while an output lays out and paints a report: the page reached and the
// page count (0 while it is not known yet). Returning false stops the output.
using PageProgress = std::function<bool(int page, int pages)>;

// Named values handed to a layout (report-header values, footer lines,
// picture paths ...). Names are matched without regard to letter case.
class Variables {
public:
    void set(const QString& name, const data::Value& value);
    bool contains(const QString& name) const;
    // The value, or an empty value when not set.
    data::Value get(const QString& name) const;
    // Adds every variable of `other`, replacing same-named ones.
    void merge(const Variables& other);
    void remove(const QString& name);
    void clear() { values_.clear(); }
    bool isEmpty() const { return values_.isEmpty(); }
    // Looks up by a name already in upper case (the writer's fast path).
    const data::Value* findUpper(const QString& upperName) const;

private:
    QHash<QString, data::Value> values_;  // key: upper-case name
};

}  // namespace print
