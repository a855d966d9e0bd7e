#include "TableReplace.h"
#include "SharedRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace data {

bool isBareTableName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return re.match(name).hasMatch();
}

namespace {

// A temporary table name no file of the folder has yet.
QString freshName(const QString& folder) {
    for (;;) {
        const QString n = QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128).left(7).toUpper();
        if (!Table::exists(folder, n) && Table::findFile(folder, n, QStringLiteral("FPT")).isEmpty()) return n;
    }
}

bool hasMemo(const TableDef& def) {
    for (const auto& f : def.fields)
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
    return false;
}

void renameOver(const QString& from, const QString& to) {
    // The new file's bytes reach the disk before its name replaces the old
    // one's: a power cut after the rename must not find an empty table.
    Table::syncFileToDisk(from);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec)
        throw TableError(QStringLiteral("No se pudo reemplazar %1: %2")
                             .arg(QFileInfo(to).fileName(), QString::fromStdString(ec.message())));
}

// Moves the freshly written table `tmp` over table `name` of `folder`.
void moveOver(const QString& folder, const QString& tmp, const QString& name, const TableDef& def) {
    QString target = Table::findFile(folder, name);
    if (target.isEmpty()) target = QDir(folder).filePath(name.toUpper() + ".DBF");
    Table::keepPermissions(target, Table::findFile(folder, tmp));
    testPoint(QStringLiteral("rename:") + name.toUpper());
    renameOver(Table::findFile(folder, tmp), target);
    if (hasMemo(def)) {
        QString memo = Table::findFile(folder, tmp, "FPT");
        if (!memo.isEmpty()) {
            QString old = Table::findFile(folder, name, "FPT");
            if (old.isEmpty()) old = QFileInfo(target).path() + "/" + QFileInfo(target).completeBaseName() + ".FPT";
            Table::keepPermissions(old, memo);
            renameOver(memo, old);
        }
    }
}

// Fills `t` through `fill` under its lock; the write-back's failure is the fill's.
template <typename Fill>
void fillLocked(Table& t, Fill&& fill) {
    TableLock lock(t, sleepingWait());
    fill(t);
    lock.release();
}

}  // namespace

PendingTable::PendingTable(QString folder, QString name, const TableDef& def)
    : folder_(std::move(folder)), name_(std::move(name)), def_(def) {
    TableDef tmpDef = def;
    tmpDef.name = freshName(folder_);
    tmpDef.tags.clear();
    tmp_ = tmpDef.name;
    Table::create(folder_, tmpDef);
    try {
        table_ = Table::open(folder_, tmp_, OpenMode::Exclusive);
    } catch (...) {
        try {
            Table::erase(folder_, tmp_);
        } catch (...) {
        }
        throw;
    }
}

PendingTable::~PendingTable() {
    table_.reset();
    if (done_) return;
    try {
        if (Table::exists(folder_, tmp_)) Table::erase(folder_, tmp_);
    } catch (...) {
    }
}

QString PendingTable::filePath() const { return Table::findFile(folder_, tmp_); }

void PendingTable::commit() {
    table_.reset();
    moveOver(folder_, tmp_, name_, def_);
    done_ = true;
    Table::syncFolderToDisk(folder_);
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
        if (r.def() != from) {
            from = r.def();
            map.clear();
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
    fresh_.clear();   // uncommitted new files are erased
    held_.clear();
}

std::optional<TableReplacement::Busy> TableReplacement::hold(const QStringList& names) {
    std::vector<std::unique_ptr<Table>> got;
    for (const QString& n : names) {
        try {
            got.push_back(Table::open(folder_, n, OpenMode::Exclusive));
        } catch (const TableError& e) {
            return Busy{n, e.message()};
        }
    }
    for (auto& t : got) held_.push_back(std::move(t));
    return std::nullopt;
}

Table& TableReplacement::held(const QString& name) {
    for (auto& t : held_)
        if (t->name().compare(name, Qt::CaseInsensitive) == 0) return *t;
    throw TableError(QStringLiteral("No existe la tabla %1").arg(name));
}

Table& TableReplacement::renew(const QString& name) {
    Table& old = held(name);
    fresh_.push_back(std::make_unique<PendingTable>(folder_, name, old.def()));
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
    QStringList replaced;
    for (auto& p : fresh_) {
        p->commit();
        replaced << p->name();
    }
    fresh_.clear();
    return replaced;
}

// --- copies from another folder -------------------------------------------------

QStringList listedTables(const QString& folder) {
    QStringList names;
    auto list = Table::open(folder, QStringLiteral("AF_DBFS"));
    list->forEach([&](int, const Record& r) {
        const QString n = r.str(QStringLiteral("CAMPO")).trimmed();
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
    const QString n = table.trimmed();
    for (const char* name : names)
        if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

CopyChoice chooseCopies(const QString& folder, const QString& source, const QStringList& names,
                        const std::function<bool(const QString&)>& allowed) {
    CopyChoice c;
    for (const QString& n : names) {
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
