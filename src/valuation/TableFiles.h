#pragma once
// Whole-table rewrites that survive an interruption: the new contents are
// written to a fresh file beside the table and renamed over it, so the table
// holds either its old rows or all its new rows, never a part.

#include "data/Record.h"
#include "data/Table.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace valuation {

// True for a bare table name (letters, digits, "_"; no folder, no extension).
bool isBareTableName(const QString& name);

// Writes `rows` (fields matched by name) as the complete new contents of
// table `name` in `folder`, with the structure `def`, and renames the new
// file over the old one. Nobody, the caller included, may have the table
// open. Throws data::TableError.
void rewriteTable(const QString& folder, const QString& name, const data::TableDef& def,
                  const std::vector<data::Record>& rows);
// The same with the rows that `fill` appends to the new table.
void rewriteTableWith(const QString& folder, const QString& name, const data::TableDef& def,
                      const std::function<void(data::Table&)>& fill);
// The same with the live rows of `source` (copied by name).
void rewriteTableFrom(const QString& folder, const QString& name, const data::TableDef& def,
                      data::Table& source);

// A new file for table `name` of `folder`, filled while this object holds it
// open exclusively and then put in place over the table (commit), or erased
// (when this object goes away uncommitted).
class PendingTable {
public:
    PendingTable(QString folder, QString name, const data::TableDef& def);
    ~PendingTable();
    PendingTable(const PendingTable&) = delete;
    PendingTable& operator=(const PendingTable&) = delete;

    data::Table& table() { return *table_; }
    // The new file (its table stays open until this object goes away).
    QString filePath() const;
    // Told that the new file was renamed over the table by someone else (a
    // transaction's commit): it is no longer erased.
    void renamedOver() { done_ = true; }
    // Closes the new file and renames it over the table. Nobody, the caller
    // included, may have the table open. Throws data::TableError.
    void commit();

private:
    QString folder_, name_, tmp_;
    data::TableDef def_;
    std::unique_ptr<data::Table> table_;
    bool done_ = false;
};

// Appends `rows` to `t`, fields matched by name (the match is worked out
// once for all rows of one structure).
void appendAll(data::Table& t, const std::vector<data::Record>& rows);

// Opens the named tables exclusively, all or none. Returns the name of the
// first one that cannot be had (empty when all were opened into `out`).
QString openAllExclusive(const QString& folder, const QStringList& names,
                         std::vector<std::unique_ptr<data::Table>>& out);

// The refusal text when another workstation holds a table.
QString busyTableText(const QString& table);

}  // namespace valuation
