/*
 * Replaces whole tables by filling a file under a temporary name in the same folder and moving it
 * over the real one. A single table goes through PendingTable, whose destructor erases the
 * temporary file unless a flag says it was moved. Several go through TableReplacement: hold()
 * comes first and sets up the Transaction, the renew calls fill new files, and commit() hands
 * their renames to that transaction. The remaining functions open tables as a group, match rows
 * between structures by field name, and choose what may be copied from another folder.
 */
#include "TableReplace.h"
#include "SharedRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace data {

// An empty name fails, as does one over 32 characters. "AF_ITEMS" passes, while "AF_ITEMS.DBF" and
// "../AF_ITEMS" fail on the dot and the slash.
bool isBareTableName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return re.match(name).hasMatch();
}

namespace {

// A temporary table name no file of the folder has yet.
QString freshName(const QString& folder) {
    for (;;) {
        // Id128 gives bare hex digits, so the name is an underscore and seven of them, such as
        // "_3F09A1C", eight characters in all.
        const QString n = QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128).left(7).toUpper();
        // A memo file left without its table also rules the name out, and the loop draws another.
        if (!Table::exists(folder, n) && Table::findFile(folder, n, QStringLiteral("FPT")).isEmpty()) return n;
    }
}

// Moves the freshly written table `tmp` over table `name` of `folder`.
void moveOver(const QString& folder, const QString& tmp, const QString& name) {
    // An existing table is replaced at the path found for it. When there is none, "af_rubro"
    // becomes AF_RUBRO.DBF in the folder.
    QString target = Table::findFile(folder, name);
    if (target.isEmpty()) target = QDir(folder).filePath(name.toUpper() + ".DBF");
    testPoint(QStringLiteral("rename:") + name.toUpper());
    Table::renameOver(Table::findFile(folder, tmp), target);
}

// Fills `t` through `fill` under its lock; the write-back's failure is the fill's.
template <typename Fill>
void fillLocked(Table& t, Fill&& fill) {
    TableLock lock(t, sleepingWait());
    fill(t);
    // Released by hand so that a failed write-back throws from here and stops the caller before
    // its commit. When `fill` throws, this line is skipped and the lock is left to its destructor.
    lock.release();
}

}  // namespace

PendingTable::PendingTable(QString folder, QString name, const TableDef& def)
    : folder_(std::move(folder)), name_(std::move(name)), def_(def) {
    TableDef tmpDef = def;
    tmpDef.name = freshName(folder_);
    tmpDef.tags.clear();
    tmp_ = tmpDef.name;
    nameNewFile(tmp_, name_);
    Table::create(folder_, tmpDef);
    try {
        table_ = Table::open(folder_, tmp_, OpenMode::Exclusive);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the new file is
        // erased here. A failure of that erasing is swallowed to let the error of the open reach
        // the caller.
        try {
            Table::erase(folder_, tmp_);
        } catch (...) {
        }
        throw;
    }
}

PendingTable::~PendingTable() {
    // The file is closed before it is erased. Errors below are swallowed because an exception must
    // not leave a destructor.
    table_.reset();
    nameNewFile(tmp_, {});
    if (done_) return;
    try {
        if (Table::exists(folder_, tmp_)) Table::erase(folder_, tmp_);
    } catch (...) {
    }
}

QString PendingTable::filePath() const { return Table::findFile(folder_, tmp_); }

void PendingTable::commit() {
    table_.reset();
    moveOver(folder_, tmp_, name_);
    // Set after the move has succeeded: if moveOver() throws, the destructor still erases the
    // temporary file.
    done_ = true;
}

void appendAll(Table& t, const std::vector<Record>& rows) {
    const Record blank = t.blank();
    const TableDef* from = nullptr;
    std::vector<std::pair<int, int>> map;   // source field -> target field
    for (const auto& r : rows) {
        if (r.def() == blank.def()) {
            t.append(r);
            continue;
        }
        // The map is kept while consecutive rows share one structure and rebuilt when the
        // structure changes, so rows grouped by structure cost least.
        if (r.def() != from) {
            from = r.def();
            map.clear();
            // With source fields A, B and target fields B, C the map is the single pair (1, 0): B
            // is copied, A is dropped and C keeps its blank value.
            for (int j = 0; j < blank.size(); ++j) {
                int i = from->fieldIndex(blank.def()->fields[j].name);
                if (i >= 0) map.emplace_back(i, j);
            }
        }
        Record out = blank;
        for (auto [i, j] : map) out.setAt(j, r.at(i));
        t.append(out);
    }
}

void rewriteTableWith(const QString& folder, const QString& name, const TableDef& def,
                      const std::function<void(Table&)>& fill) {
    // If `fill` or the commit throws, this object's destructor erases the new file and the old
    // table stays in place.
    PendingTable fresh(folder, name, def);
    fillLocked(fresh.table(), fill);
    fresh.commit();
}

void rewriteTable(const QString& folder, const QString& name, const TableDef& def,
                  const std::vector<Record>& rows) {
    rewriteTableWith(folder, name, def, [&](Table& t) { appendAll(t, rows); });
}

QString openAllExclusive(const QString& folder, const QStringList& names,
                         std::vector<std::unique_ptr<Table>>& out) {
    std::vector<std::unique_ptr<Table>> got;
    for (const auto& n : names) {
        try {
            got.push_back(Table::open(folder, n, OpenMode::Exclusive));
        } catch (const TableError&) {
            // Leaving here destroys `got`, which closes the tables opened so far. With A, B, C and
            // B in use, A is closed again, C is not tried, `out` is unchanged and "B" is returned.
            return n;
        }
    }
    for (auto& t : got) out.push_back(std::move(t));
    return {};
}

QString busyTableText(const QString& table) {
    return QStringLiteral("ERROR!!! El archivo %1 está siendo usado por otro usuario. "
                          "Los demás usuarios deben abandonar el sistema; no se modificó ningún dato")
        .arg(table.toUpper());
}

// --- TableReplacement --------------------------------------------------------

TableReplacement::TableReplacement(QString folder) : folder_(std::move(folder)) {}

TableReplacement::~TableReplacement() {
    // The transaction holds plain pointers to the tables of held_, so it has to go before they do.
    // Left to the order of the members, fresh_ would be destroyed first.
    tx_.reset();      // changes in place undone
    fresh_.clear();   // uncommitted new files are erased
    held_.clear();
}

std::optional<TableReplacement::Busy> TableReplacement::hold(const QStringList& names) {
    std::vector<std::unique_ptr<Table>> got;
    for (const QString& n : names) {
        try {
            got.push_back(Table::open(folder_, n, OpenMode::Exclusive));
        } catch (const TableError& e) {
            // The tables already opened close with `got`, and held_ and tx_ stay as they were, so
            // the caller may try again.
            return Busy{n, e.message()};
        }
    }
    // The transaction is built from one fixed set of tables, so a second set is refused before
    // held_ changes.
    if (tx_) throw TableError(QStringLiteral("Las tablas de la operación ya se tomaron"));
    for (auto& t : got) held_.push_back(std::move(t));
    // The pointers are to the tables themselves, which stay where they are even if the held_
    // vector moves its elements.
    std::vector<Table*> tables;
    for (auto& t : held_) tables.push_back(t.get());
    tx_ = std::make_unique<Transaction>(std::move(tables), sleepingWait());
    return std::nullopt;
}

void TableReplacement::describe(const QString& what, bool feminine) {
    // Without a successful hold() there is no transaction and the text is dropped, so call this
    // after it.
    if (tx_) tx_->describe(what, feminine);
}

Table& TableReplacement::held(const QString& name) {
    for (auto& t : held_)
        if (t->name().compare(name, Qt::CaseInsensitive) == 0) return *t;
    throw TableError(QStringLiteral("No existe la tabla %1").arg(name));
}

Table& TableReplacement::renew(const QString& name) {
    // Looked up first: a table that is not held throws before any file is created.
    Table& old = held(name);
    fresh_.push_back(std::make_unique<PendingTable>(folder_, name, old.def()));
    // The reference stays good through later renew() calls, since each pending table has its own
    // allocation, but not past commit(), which clears fresh_.
    return fresh_.back()->table();
}

Table& TableReplacement::renewWith(const QString& name, const std::function<void(Table&)>& fill) {
    Table& t = renew(name);
    fillLocked(t, fill);
    return t;
}

Table& TableReplacement::renewFrom(const QString& name, Table& source) {
    return renewWith(name, [&](Table& t) { t.appendFrom(source); });
}

QStringList TableReplacement::commit() {
    if (!tx_) throw TableError(QStringLiteral("No se tomaron las tablas de la operación"));
    QStringList replaced;
    for (auto& p : fresh_) {
        QString target = Table::findFile(folder_, p->name());
        if (target.isEmpty()) target = QDir(folder_).filePath(p->name().toUpper() + ".DBF");
        // Written out before the rename is registered, so the file is complete by the time the
        // transaction puts it in place.
        p->table().writeBack();
        tx_->renameAtCommit(p->filePath(), target);
        replaced << p->name();
    }
    // If this throws, tx_ and fresh_ are still set, and the destructor undoes the changes and
    // erases the new files. With no renewed table it still commits the changes made in place, and
    // the returned list is empty.
    tx_->commit();
    tx_.reset();
    // Must come before the clear, or the destructors of the pending tables would go on to look for
    // their files and erase them.
    for (auto& p : fresh_) p->renamedOver();
    fresh_.clear();
    return replaced;
}

// --- copies from another folder -------------------------------------------------

QStringList listedTables(const QString& folder) {
    QStringList names;
    auto list = Table::open(folder, QStringLiteral("AF_DBFS"));
    list->forEach([&](int, const Record& r) {
        const QString n = r.str(QStringLiteral("CAMPO")).trimmed();
        // Duplicates are found without regard to case and the first spelling stays: "AF_ITEMS"
        // followed by "af_items" gives one entry.
        if (isBareTableName(n) && !names.contains(n, Qt::CaseInsensitive)) names << n;
        return true;
    });
    return names;
}

bool copiableFromAnotherFolder(const QString& table) {
    // Catalogs, then the asset, movement and valuation registers.
    static const char* const names[] = {
        "AF_DISTR", "AF_NUCLEO", "AF_UGRAL",  "AF_UBICA",  "AF_RUBRO",   "AF_SRUBRO", "AF_DIVI",  "AF_FINAN",
        "AF_RESPO", "AF_ESTADO", "AF_BAJA",   "AF_PARTIDA", "CN_PCTAS",
        "AF_ITEMS", "AF_ALTAS",  "AF_RECEP",  "AF_BAJAS",  "AF_TRANS",   "AF_IFISICO", "AF_ITEMM", "AF_CTRLM",
        "AF_ITEMSM", "AF_CIERR", "AF_LOCAL",
    };
    // Blanks around the name and its case do not matter, so " af_items " is accepted. A table
    // missing from the list above is refused, so a new one has to be added there before it can be
    // copied.
    const QString n = table.trimmed();
    for (const char* name : names)
        if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

CopyChoice chooseCopies(const QString& folder, const QString& source, const QStringList& names,
                        const std::function<bool(const QString&)>& allowed) {
    CopyChoice c;
    for (const QString& n : names) {
        // The first test that fails gives the one reason recorded. A name that is neither allowed
        // nor present in the source is reported as NotAllowed, and its files are not looked at.
        // The last test covers the memo file too, when there is one.
        if (!allowed(n))
            c.skipped.emplace_back(n, CopyChoice::Skip::NotAllowed);
        else if (!Table::exists(source, n))
            c.skipped.emplace_back(n, CopyChoice::Skip::NotInSource);
        else if (!Table::exists(folder, n))
            c.skipped.emplace_back(n, CopyChoice::Skip::NotInFolder);
        else if (!isOwnFile(Table::findFile(source, n)) ||
                 (!Table::findFile(source, n, QStringLiteral("FPT")).isEmpty() &&
                  !isOwnFile(Table::findFile(source, n, QStringLiteral("FPT")))))
            c.skipped.emplace_back(n, CopyChoice::Skip::NotOwnFile);
        else
            c.copies << n;
    }
    return c;
}

}  // namespace data
