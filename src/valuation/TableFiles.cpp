/*
 * Replaces the whole contents of a table by filling a new file with a random name and renaming it
 * over the old one. The rewriteTable functions share one path that creates, locks, fills and
 * closes the new table before the move. PendingTable splits that path in two, so a caller can fill
 * the table over time and commit later. When filling fails, the old table has not been touched and
 * the new file is erased. The new table has to be closed before it is moved.
 */
#include "TableFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace valuation {

bool isBareTableName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return re.match(name).hasMatch();
}

namespace {

// An underscore and seven upper-case hex digits, such as _3FA91C0: eight characters that also
// satisfy isBareTableName.
QString freshName() {
    return QStringLiteral("_") +
           QUuid::createUuid().toString(QUuid::Id128).left(7).toUpper();
}

bool hasMemo(const data::TableDef& def) {
    for (const auto& f : def.fields)
        if (f.type == 'M' || f.type == 'G') return true;
    return false;
}

// std::filesystem::rename replaces an existing target. The error_code form keeps it from throwing
// its own exception type, so callers see a TableError.
void renameOver(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    if (ec)
        throw data::TableError(QStringLiteral("No se pudo reemplazar %1: %2")
                                   .arg(QFileInfo(to).fileName(), QString::fromStdString(ec.message())));
}

// Moves the freshly written table `tmp` over table `name` of `folder`.
void moveOver(const QString& folder, const QString& tmp, const QString& name, const data::TableDef& def) {
    // An existing table keeps its path and the letter case of its file name; the upper-case name
    // is used only when there is none yet.
    QString target = data::Table::findFile(folder, name);
    if (target.isEmpty()) target = QDir(folder).filePath(name.toUpper() + ".DBF");
    // Has to come before the rename, which replaces the old file.
    data::Table::keepPermissions(target, data::Table::findFile(folder, tmp));
    data::testPoint(QStringLiteral("rename:") + name.toUpper());
    renameOver(data::Table::findFile(folder, tmp), target);
    if (hasMemo(def)) {
        QString memo = data::Table::findFile(folder, tmp, "FPT");
        if (!memo.isEmpty()) {
            QString old = data::Table::findFile(folder, name, "FPT");
            // With no old memo file the name follows the DBF: AF_X.DBF gives AF_X.FPT in the same
            // folder.
            if (old.isEmpty()) old = QFileInfo(target).path() + "/" + QFileInfo(target).completeBaseName() + ".FPT";
            data::Table::keepPermissions(old, memo);
            renameOver(memo, old);
        }
    }
}

template <typename Fill>
void rewrite(const QString& folder, const QString& name, const data::TableDef& def, Fill fill) {
    data::TableDef tmpDef = def;
    tmpDef.name = freshName();
    data::Table::create(folder, tmpDef);
    try {
        {
            auto t = data::Table::open(folder, tmpDef.name, data::OpenMode::Exclusive);
            data::TableLock lock(*t, data::sleepingWait());
            fill(*t);
            // Released explicitly, so that an exception from it reaches the catch below before
            // anything is renamed.
            lock.release();
        }
        moveOver(folder, tmpDef.name, name, def);
    } catch (...) {
        // An error while erasing is swallowed, so the caller gets the one that stopped the
        // rewrite.
        try {
            if (data::Table::exists(folder, tmpDef.name)) data::Table::erase(folder, tmpDef.name);
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

PendingTable::PendingTable(QString folder, QString name, const data::TableDef& def)
    : folder_(std::move(folder)), name_(std::move(name)), def_(def) {
    data::TableDef tmpDef = def;
    tmpDef.name = freshName();
    tmp_ = tmpDef.name;
    data::Table::create(folder_, tmpDef);
    try {
        table_ = data::Table::open(folder_, tmp_, data::OpenMode::Exclusive);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the new file is
        // erased here.
        try {
            data::Table::erase(folder_, tmp_);
        } catch (...) {
        }
        throw;
    }
}

PendingTable::~PendingTable() {
    // Closed first, because the file is erased next.
    table_.reset();
    if (done_) return;
    try {
        if (data::Table::exists(folder_, tmp_)) data::Table::erase(folder_, tmp_);
    } catch (...) {
    }
}

QString PendingTable::filePath() const { return data::Table::findFile(folder_, tmp_); }

void PendingTable::commit() {
    // From here on table() has nothing to return. If the move throws, done_ stays false and the
    // destructor erases what is left.
    table_.reset();
    moveOver(folder_, tmp_, name_, def_);
    done_ = true;
}

void appendAll(data::Table& t, const std::vector<data::Record>& rows) {
    const data::Record blank = t.blank();
    const data::TableDef* from = nullptr;
    std::vector<std::pair<int, int>> map;   // source field -> target field
    for (const auto& r : rows) {
        if (r.def() == blank.def()) {
            t.append(r);
            continue;
        }
        if (r.def() != from) {
            from = r.def();
            map.clear();
            // Target fields absent from the source stay blank and extra source fields are dropped.
            // Source A,B,C and target C,A give the pairs (2,0) and (0,1).
            for (int j = 0; j < blank.size(); ++j) {
                int i = from->fieldIndex(blank.def()->fields[j].name);
                if (i >= 0) map.emplace_back(i, j);
            }
        }
        data::Record out = blank;
        for (auto [i, j] : map) out.setAt(j, r.at(i));
        t.append(out);
    }
}

void rewriteTable(const QString& folder, const QString& name, const data::TableDef& def,
                  const std::vector<data::Record>& rows) {
    rewrite(folder, name, def, [&](data::Table& t) { appendAll(t, rows); });
}

void rewriteTableWith(const QString& folder, const QString& name, const data::TableDef& def,
                      const std::function<void(data::Table&)>& fill) {
    rewrite(folder, name, def, fill);
}

void rewriteTableFrom(const QString& folder, const QString& name, const data::TableDef& def,
                      data::Table& source) {
    rewrite(folder, name, def, [&](data::Table& t) { t.appendFrom(source); });
}

QString openAllExclusive(const QString& folder, const QStringList& names,
                         std::vector<std::unique_ptr<data::Table>>& out) {
    // Collected locally: an early return closes the tables already opened and leaves `out`
    // unchanged.
    std::vector<std::unique_ptr<data::Table>> got;
    for (const auto& n : names) {
        try {
            got.push_back(data::Table::open(folder, n, data::OpenMode::Exclusive));
        } catch (const data::TableError&) {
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

}  // namespace valuation
