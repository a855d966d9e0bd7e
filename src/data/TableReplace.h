#pragma once
// Whole-table replacements that survive an interruption: the new contents
// of a table are written to a fresh file beside it and renamed over it, so
// the table holds either its old rows or all its new rows, never a part.
// The new file takes the mode and group of the one it replaces.
//
// Replacing several tables of a folder at once (an import of another
// folder's tables, the carry-over of the previous fiscal year) goes through
// TableReplacement: every table that changes is held exclusively before
// anything is written and until its new file is in place.
//
//   TableReplacement r(folder);
//   if (auto busy = r.hold(names)) ... refuse: nothing was written
//   r.renewFrom("AF_RUBRO", *source);       // another folder's copy
//   r.renewWith("AF_ITEMS", [&](Table& t) { appendAll(t, rows); });
//   r.commit();                             // each new file over its table
//
// A failure before commit() leaves every table as it was: the new files are
// erased and changes made in place undone when the replacement goes away.
// The replacement is one write under the folder's journal (Transaction.h):
// a process ended at any point leaves the old tables or the new ones, never
// a mix.

#include "Record.h"
#include "Table.h"
#include "Transaction.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace data {

// True for a bare table name (letters, digits, "_"; no folder, no extension).
bool isBareTableName(const QString& name);

// Writes `rows` (fields matched by name) as the complete new contents of
// table `name` in `folder`, with the structure `def`, and renames the new
// file over the old one. Nobody, the caller included, may have the table
// open. Throws TableError.
void rewriteTable(const QString& folder, const QString& name, const TableDef& def,
                  const std::vector<Record>& rows);
// The same with the rows that `fill` appends to the new table.
void rewriteTableWith(const QString& folder, const QString& name, const TableDef& def,
                      const std::function<void(Table&)>& fill);

// A new file for table `name` of `folder`, filled while this object holds it
// open exclusively and then put in place over the table (commit), or erased
// (when this object goes away uncommitted).
class PendingTable {
public:
    PendingTable(QString folder, QString name, const TableDef& def);
    ~PendingTable();
    PendingTable(const PendingTable&) = delete;
    PendingTable& operator=(const PendingTable&) = delete;

    Table& table() { return *table_; }
    const QString& name() const { return name_; }
    // The new file (its table stays open until this object goes away).
    QString filePath() const;
    // Told that the new file was renamed over the table by someone else (a
    // transaction's commit): it is no longer erased.
    void renamedOver() { done_ = true; }
    // Closes the new file and renames it over the table (memo file with
    // it). Opens of the table that are still held (the caller's exclusive
    // use) go on seeing the old file: close them without writing; the next
    // open reads the new one. Throws TableError.
    void commit();

private:
    QString folder_, name_, tmp_;
    TableDef def_;
    std::unique_ptr<Table> table_;
    bool done_ = false;
};

// Appends `rows` to `t`, fields matched by name (the match is worked out
// once for all rows of one structure).
void appendAll(Table& t, const std::vector<Record>& rows);

// Opens the named tables exclusively, all or none. Returns the name of the
// first one that cannot be had (empty when all were opened into `out`).
QString openAllExclusive(const QString& folder, const QStringList& names,
                         std::vector<std::unique_ptr<Table>>& out);

// The refusal text when another workstation holds a table.
QString busyTableText(const QString& table);

// Several tables of one folder replaced together.
class TableReplacement {
public:
    explicit TableReplacement(QString folder);
    ~TableReplacement();
    TableReplacement(const TableReplacement&) = delete;
    TableReplacement& operator=(const TableReplacement&) = delete;

    // A table that could not be had: its name and the store's refusal.
    struct Busy {
        QString table;
        QString why;
    };
    // Opens `names` exclusively, all or none, once per replacement. From
    // then on the changes made through held() tables and the renames of
    // commit() are one whole-or-nothing write under the folder's journal.
    std::optional<Busy> hold(const QStringList& names);
    // What the next open tells when the replacement was interrupted (see
    // Transaction::describe).
    void describe(const QString& what, bool feminine);
    // An open held by this replacement (the old contents until commit()).
    // Throws TableError for a table it does not hold.
    Table& held(const QString& name);

    // A new, empty file for held table `name`, with its structure, for the
    // caller to fill (under the table lock, released before commit()).
    Table& renew(const QString& name);
    // A new file for held table `name` filled by `fill` under its lock.
    Table& renewWith(const QString& name, const std::function<void(Table&)>& fill);
    // The same filled with the live rows of `source` (fields matched by name).
    Table& renewFrom(const QString& name, Table& source);

    // Writes back the changes made to held tables and renames every new
    // file over its table, in the order they were made, while every table
    // is still held: all of it or, after a failure or a crash at any point,
    // none (or all, once the renames were under way: the next open of the
    // folder finishes them). Returns the tables replaced. Throws TableError.
    QStringList commit();

private:
    QString folder_;
    std::vector<std::unique_ptr<Table>> held_;
    std::unique_ptr<Transaction> tx_;
    std::vector<std::unique_ptr<PendingTable>> fresh_;
};

// The bare table names a year folder's table list (AF_DBFS, field CAMPO)
// holds, in its physical order, each once. Names with a folder, an
// extension or other signs are left out. Throws TableError (no list).
QStringList listedTables(const QString& folder);

// Whether a table may be copied from another folder over this folder's
// own (the import of another installation's or a backup's tables, the
// carry-over of the previous fiscal year): the catalogs and the asset,
// movement and valuation registers only; never the users, their rights,
// the company records, the settings, the table list or the rate tables,
// whatever the table list names.
bool copiableFromAnotherFolder(const QString& table);

// Which of `names` are to be replaced in `folder` by the copies of
// `source`: those `allowed` that both folders hold, in the order of
// `names`; the others with the reason, likewise in order.
struct CopyChoice {
    // NotOwnFile: the source's file is a link or a second name of a file
    // elsewhere, never read (isOwnFile).
    enum class Skip { NotAllowed, NotInSource, NotInFolder, NotOwnFile };
    QStringList copies;
    std::vector<std::pair<QString, Skip>> skipped;
};
CopyChoice chooseCopies(const QString& folder, const QString& source, const QStringList& names,
                        const std::function<bool(const QString&)>& allowed);

}  // namespace data
