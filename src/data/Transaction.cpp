/*
 * Groups changes to several locked tables so that they take effect together or not at all, across
 * crashes too. The first change to an old row keeps its former bytes in memory; before a table
 * writes rows back, these bytes go to a journal file in the tables' folder, which is synced first.
 * A commit writes and syncs the tables, makes the pending file renames and marks the journal done,
 * while a rollback restores the old rows and drops the new files. When a folder is next opened,
 * journals that no running transaction has locked are read and their work is undone or finished.
 * Only then are stray temporary files cleared, since a journal may still need some of them.
 */
#include "Transaction.h"

#include <limits>

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <csignal>
#include <algorithm>
#include <limits>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace data {

namespace {

// First line of a journal; recovery compares the whole line with it and reads nothing further if
// it differs.
const char* const kMagic = "VOLTX 1";

// Reads errno, so call it directly after the failed system call, before anything else can
// overwrite the value.
QString failure(const char* action, const QString& path) { return fileFailureText(QLatin1String(action), path, errno); }

// The lock tells a live journal from an abandoned one. It belongs to the open file description, so
// a second open conflicts even within the same process, and it ends when the descriptor is closed
// or the program dies. F_OFD_SETLK does not wait: a held lock gives false at once.
bool lockJournal(int fd) {
    // Zeroed as a whole because open file description locks require l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        // A signal may interrupt the write before any byte is taken; the same bytes are then tried
        // again. A short write is no error either: the loop goes on with the rest.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw TableError(failure("grabar", path));
        p += w;
        left -= static_cast<size_t>(w);
    }
}

// Gives an empty string when the table has no memo file; callers test for that.
QString memoOf(const QString& dbfPath) {
    const QFileInfo fi(dbfPath);
    return Table::findFile(fi.path(), fi.completeBaseName(), QStringLiteral("FPT"));
}

// A file name of the folder itself, as a journal lists it.
bool isBareFileName(const QByteArray& name) {
    // Recovery joins these names to the journal's folder, so a separator, "." or ".." would lead a
    // rename or a deletion elsewhere.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

// Results are ignored: a file that is already gone is as good as deleted.
void eraseFile(const QString& dbfPath) {
    const QString memo = memoOf(dbfPath);
    QFile::remove(dbfPath);
    if (!memo.isEmpty()) QFile::remove(memo);
}

}  // namespace

Transaction::Transaction(std::vector<Table*> tables, LockWait& wait) : TableLock(std::move(tables), wait) {
    // The journal lists tables by bare name and recovery opens them in the journal's own folder,
    // so the tables of one transaction must share a folder.
    if (!tables_.empty()) folder_ = tables_.front()->folder();
    for (Table* t : tables_) {
        // The base class constructor has run by now, so the count is taken after its work. The
        // position in entries_ is the table number used in the journal's R and C lines, so the
        // order must not change later.
        entries_.push_back({t, t->recordCount(), {}, 0});
        t->setChangeLog(this);
    }
}

Transaction::~Transaction() {
    // After commit or rollback there is nothing left to do. Otherwise leaving the scope undoes the
    // work, and errors are swallowed because an exception leaving a destructor would end the
    // program.
    if (!open_) return;
    try {
        rollback();
    } catch (...) {
    }
}

// Nothing moves yet. Commit makes the renames in the order given here; a rollback deletes the from
// file and its memo instead.
void Transaction::renameAtCommit(const QString& from, const QString& to) { renames_.emplace_back(from, to); }

// Builds both messages with the Spanish gender ending: "La baja" with feminine true gives "La baja
// fue interrumpida y se deshizo: no quedó grabada; puede repetirla."
void Transaction::describe(const QString& what, bool feminine) {
    const QChar e = feminine ? QLatin1Char('a') : QLatin1Char('o');
    describe(QStringLiteral("%1 fue interrumpid%2 y se deshizo: no quedó grabad%2; puede repetirl%2.").arg(what, e),
             QStringLiteral("%1 fue interrumpid%2 cuando ya estaba grabad%2; se completó ahora.").arg(what, e));
}

void Transaction::describe(const QString& undone, const QString& finished) {
    undoneText_ = undone;
    finishedText_ = finished;
    // Makes the next sync write the texts, even if the journal already holds earlier ones;
    // recovery uses the last text of each kind.
    described_ = false;
}

void Transaction::changing(Table& t, int recno, const char* row, int length) {
    for (Entry& e : entries_) {
        if (e.table != &t) continue;
        // Only the first image of a row counts, as it is the state to return to. Rows appended
        // since the start need none: with startRows 100, row 12 is kept once however often it
        // changes, and row 101 is not kept, because undoing goes back to 100 rows.
        if (recno > e.startRows || e.before.count(recno)) return;
        e.before.emplace(recno, QByteArray(row, length));
        return;
    }
}

void Transaction::writingBack(Table&) {
    // The write-ahead rule: old bytes must be on disk before new ones replace them. The flag stops
    // a sync from starting another one inside itself.
    if (!syncing_) sync();
}

// Writes what the journal does not hold yet, then syncs it: before any row
// of the tables reaches their files.
void Transaction::sync() {
    syncing_ = true;
    // Clears the flag on every way out, including the exceptions thrown below.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{syncing_};
    QByteArray out;
    // The journal is created on first need, so a transaction that writes no rows and renames no
    // files leaves no trace in the folder.
    if (fd_ < 0) {
        const QString name = QStringLiteral("AF_TX_%1.JRN").arg(QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper());
        const QString path = QDir(folder_).filePath(name);
        // O_EXCL refuses an existing file, so another transaction's journal is not overwritten.
        // O_CLOEXEC keeps the descriptor out of started programs, which would otherwise hold the
        // lock after this one has ended.
        int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw TableError(failure("crear", path));
        // Locked before anything is written, so that a recovery running elsewhere leaves this
        // journal alone.
        if (!lockJournal(fd)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            throw TableError(QStringLiteral("No se pudo bloquear %1").arg(path));
        }
        if (!tables_.empty()) Table::keepPermissions(tables_.front()->path(), path);
        fd_ = fd;
        journal_ = path;
        out += kMagic;
        out += '\n';
        for (const Entry& e : entries_)
            out += "T " + QFileInfo(e.table->path()).completeBaseName().toUtf8() + ' ' +
                   QByteArray::number(e.startRows) + '\n';
        // Syncing a file does not secure its name in the folder; after a power cut the journal
        // could be missing although its content was saved.
        Table::syncFolderToDisk(folder_);
    }
    if (!described_) {
        // Hex keeps the text free of spaces and line ends, by which recovery splits the journal.
        if (!undoneText_.isEmpty()) out += "U " + undoneText_.toUtf8().toHex() + '\n';
        if (!finishedText_.isEmpty()) out += "F " + finishedText_.toUtf8().toHex() + '\n';
        described_ = true;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        size_t n = 0;
        for (const auto& [recno, bytes] : e.before) {
            if (n++ < e.written) continue;
            out += "R " + QByteArray::number(static_cast<qulonglong>(i)) + ' ' + QByteArray::number(recno) + ' ' +
                   bytes.toHex() + '\n';
        }
        e.written = e.before.size();
        // Written at each sync, after the R lines of the table; recovery takes the last one. Its
        // presence also tells recovery that a batch for this table got this far.
        out += "C " + QByteArray::number(static_cast<qulonglong>(i)) + ' ' +
               QByteArray::number(e.table->recordCount()) + '\n';
    }
    writeAll(fd_, out, journal_);
    // Callers go on to overwrite table rows as soon as this returns, so a failure has to throw.
    if (::fdatasync(fd_) != 0) throw TableError(failure("grabar", journal_));
}

// The tables hold a plain pointer to this object, which must be cleared before it goes away.
void Transaction::detach() {
    for (Entry& e : entries_) e.table->setChangeLog(nullptr);
}

void Transaction::undoAll() {
    // Comes first so that the writes made while undoing are not themselves logged as changes.
    detach();
    std::optional<TableError> failure;
    for (Entry& e : entries_) {
        std::vector<std::pair<int, QByteArray>> before(e.before.begin(), e.before.end());
        try {
            // INT_MAX sets no upper limit on the row count; recovery passes the last count from
            // the journal instead.
            e.table->undo(e.startRows, INT_MAX, before);
        } catch (const TableError& err) {
            // One failing table does not stop the others from being restored; the first error is
            // thrown at the end.
            if (!failure) failure = err;
        }
    }
    for (const auto& [from, to] : renames_)
        if (QFileInfo::exists(from)) eraseFile(from);
    if (fd_ >= 0) {
        // Kept when a table could not be put back: the next open tries again.
        if (!failure) ::unlink(QFile::encodeName(journal_).constData());
        ::close(fd_);
        fd_ = -1;
    }
    if (failure) throw *failure;
}

void Transaction::rollback() {
    if (!open_) return;
    // Set before the work starts, so that the destructor does not undo a second time if this
    // throws.
    open_ = false;
    std::optional<TableError> failure;
    try {
        undoAll();
    } catch (const TableError& e) {
        failure = e;
    }
    // The locks are released even if undoing failed, or the tables would stay blocked for other
    // users. The first error is the one reported.
    try {
        release();
    } catch (const TableError& e) {
        if (!failure) failure = e;
    }
    if (failure) throw *failure;
}

// Undoes and releases after a failed commit, whatever else fails meanwhile:
// the commit's own error is the one told.
void Transaction::abandon() {
    try {
        undoAll();
    } catch (...) {
    }
    try {
        release();
    } catch (...) {
    }
}

void Transaction::commit() {
    if (!open_) throw TableError(QStringLiteral("La operación ya terminó"));
    try {
        // Each table's writingBack call syncs the journal before its rows go out, so fd_ is open
        // below if any table reported a write.
        for (Table* t : tables_) t->writeBack();
        if (fd_ >= 0 || !renames_.empty()) {
            // The tables reach the disk before the journal says done: a
            // power cut after that point must find them whole.
            for (Table* t : tables_) t->syncToDisk();
            // Brings the row counts up to date, and creates the journal when there are only
            // renames and no row was written.
            sync();
            if (!renames_.empty()) {
                // Every rename is listed, then marked to go ahead: from that
                // mark on, the next open finishes them instead of undoing.
                QByteArray list;
                for (const auto& [from, to] : renames_)
                    list += "N " + QFileInfo(from).fileName().toUtf8() + ' ' + QFileInfo(to).fileName().toUtf8() + '\n';
                writeAll(fd_, list, journal_);
                if (::fdatasync(fd_) != 0) throw TableError(failure("grabar", journal_));
                testPoint(QStringLiteral("commit:listed"));
                writeAll(fd_, "GO\n", journal_);
                if (::fdatasync(fd_) != 0) throw TableError(failure("grabar", journal_));
                // Set only once GO is on disk. From here an error must not undo anything, since
                // the next open will carry the renames forward.
                forward_ = true;
                testPoint(QStringLiteral("commit:rename"));
                for (const auto& [from, to] : renames_) {
                    testPoint(QStringLiteral("rename:") + QFileInfo(to).completeBaseName().toUpper());
                    Table::renameOver(from, to);
                }
                renames_.clear();
            }
            testPoint(QStringLiteral("commit:done"));
            // If the program dies before the journal is deleted, this line makes recovery drop it
            // instead of undoing a finished operation.
            writeAll(fd_, "OK\n", journal_);
            ::fdatasync(fd_);
            testPoint(QStringLiteral("commit:written"));
        }
    } catch (const TableError& e) {
        open_ = false;
        if (forward_) {
            // Past the commit point: the tables are written, a rename failed.
            // The journal stays for the next open to finish the renames.
            detach();
            // Closing without deleting frees the lock, so that a later recovery can take the
            // journal over.
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            try {
                release();
            } catch (...) {
            }
            throw TableError(e.message() + QStringLiteral(" La operación quedó grabada y se completará al volver a "
                                                          "abrir la gestión."));
        }
        abandon();
        throw TableError(e.message() + QStringLiteral(" No se grabó nada de esta operación: las tablas quedaron como "
                                                      "estaban."));
    } catch (...) {
        open_ = false;
        abandon();
        throw;
    }
    open_ = false;
    detach();
    // Deleted before it is closed: while the lock is held no recovery can pick the journal up. The
    // table locks go last.
    if (fd_ >= 0) {
        ::unlink(QFile::encodeName(journal_).constData());
        ::close(fd_);
        fd_ = -1;
    }
    release();
}

// --- recovery ----------------------------------------------------------------

Recovery recoverTransactions(const QString& folder, LockWait& wait) {
    // Works through the journals one by one. Each is read in full, then either finished (OK, or GO
    // with the remaining renames) or undone. It is deleted only after that work, so an exception
    // or another crash leaves it for the next attempt.
    Recovery out;
    const QStringList journals =
        QDir(folder).entryList({QStringLiteral("AF_TX_*.JRN"), QStringLiteral("af_tx_*.jrn")}, QDir::Files, QDir::Name);
    for (const QString& name : journals) {
        const QString path = QDir(folder).filePath(name);
        int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (!lockJournal(fd)) {  // a write in progress elsewhere
            ::close(fd);
            continue;
        }
        // Closes the descriptor, and with it the lock, on each continue and on exceptions. QFile
        // is told not to close it, so it is closed once.
        struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } closer{fd};
        QFile f;
        if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        struct TableUndo {
            QString table;
            int startRows = 0, lastRows = -1;
            std::vector<std::pair<int, QByteArray>> before;
        };
        std::vector<TableUndo> parts;
        std::vector<std::pair<QString, QString>> renames;
        QString undoneText, finishedText;
        bool done = false, forward = false;
        // The last line may be cut short: it has no end of line and is left out.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> w = lines[i].split(' ');
            if (i == 0) {
                if (lines[i] != kMagic) break;
                continue;
            }
            // Lines with a wrong number of parts or an unknown table number are skipped. For
            // example "T AF_ITEMS 100", "R 0 12 ..." and "C 0 103" make table 0 go back from 103
            // rows to 100, with row 12 taking its old bytes.
            if (w[0] == "T" && w.size() == 3) parts.push_back({QString::fromUtf8(w[1]), w[2].toInt(), -1, {}});
            else if (w[0] == "R" && w.size() == 4 && w[1].toUInt() < parts.size())
                parts[w[1].toUInt()].before.emplace_back(w[2].toInt(), QByteArray::fromHex(w[3]));
            else if (w[0] == "C" && w.size() == 3 && w[1].toUInt() < parts.size())
                parts[w[1].toUInt()].lastRows = w[2].toInt();
            else if (w[0] == "N" && w.size() == 3 && isBareFileName(w[1]) && isBareFileName(w[2]))
                renames.emplace_back(QDir(folder).filePath(QString::fromUtf8(w[1])),
                                     QDir(folder).filePath(QString::fromUtf8(w[2])));
            else if (w[0] == "U" && w.size() == 2)
                undoneText = QString::fromUtf8(QByteArray::fromHex(w[1]));
            else if (w[0] == "F" && w.size() == 2)
                finishedText = QString::fromUtf8(QByteArray::fromHex(w[1]));
            else if (w[0] == "GO")
                forward = true;
            else if (w[0] == "OK")
                done = true;
        }
        // A rename counts as made only when both the table and its memo have left the old name, so
        // one cut off between the two files is taken up again.
        auto newFileLeft = [](const QString& from) { return QFileInfo::exists(from) || !memoOf(from).isEmpty(); };
        if (!done && !forward && !renames.empty() &&
            std::none_of(renames.begin(), renames.end(), [&](const auto& r) { return newFileLeft(r.first); }))
            done = true;  // a journal of one rename, written before the renames were marked: it was made
        // May be repeated: if this is interrupted too, the next run skips the renames already
        // made.
        if (!done && forward) {
            // Past the commit point: the renames not made yet are made.
            for (const auto& [from, to] : renames)
                if (newFileLeft(from)) Table::renameOver(from, to);
            done = true;
        }
        if (done) {
            ::unlink(QFile::encodeName(path).constData());
            Table::syncFolderToDisk(folder);
            out.completed << name;
            out.told << (finishedText.isEmpty()
                             ? QStringLiteral("Una operación fue interrumpida cuando ya estaba grabada; se completó ahora.")
                             : finishedText);
            continue;
        }
        std::vector<std::unique_ptr<Table>> tables;
        std::vector<Table*> locks;
        for (const TableUndo& p : parts) {
            // Opened in the order of the T lines, so that tables[i] belongs to parts[i].
            tables.push_back(Table::open(folder, p.table));
            locks.push_back(tables.back().get());
        }
        {
            TableLock lock(locks, wait);
            // Without a C line the table's first batch was never completed, so none of its rows
            // had been overwritten. A later batch cut short does no harm: its R lines hold what
            // the file still contains.
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i].lastRows >= 0) tables[i]->undo(parts[i].startRows, parts[i].lastRows, parts[i].before);
            // Released explicitly so that an error surfaces here, while the journal still exists.
            lock.release();
        }
        for (const auto& [from, to] : renames)
            if (QFileInfo::exists(from)) eraseFile(from);
        ::unlink(QFile::encodeName(path).constData());
        Table::syncFolderToDisk(folder);
        QStringList names;
        for (const TableUndo& p : parts) names << p.table;
        out.undone << names;
        out.told << (undoneText.isEmpty()
                         ? QStringLiteral("Una operación fue interrumpida y se deshizo: no quedó grabada (tablas %1); "
                                          "puede repetirla.")
                               .arg(names.join(QStringLiteral(", ")).toUpper())
                         : undoneText);
    }
    return out;
}

bool processRunning(qint64 pid) {
    // Zero and negative numbers would address process groups in kill, and larger ones would be cut
    // by the cast below. Text that is too long for a number arrives here as 0.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    const pid_t p = static_cast<pid_t>(pid);
    // Signal 0 sends nothing and only checks that the process exists. EPERM means it does, under
    // another user. Processes on other machines cannot be seen this way.
    return p == ::getpid() || ::kill(p, 0) == 0 || errno == EPERM;
}

QString workFolderTemplate(const QString& use) {
    // The process number lets removeLeftoverWorkFolders tell whether the owner still runs, as in
    // "volminar-rep-4711-a1B2c3". The use must be lowercase letters only, or the folder will not
    // match the pattern there.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("volminar-%1-%2-XXXXXX").arg(use).arg(::getpid()));
}

QStringList removeLeftoverWorkFolders(const QString& parent) {
    static const QRegularExpression named(QStringLiteral("^volminar-[a-z]+-(\\d+)-[A-Za-z0-9]{6}$"));
    static const QRegularExpression older(QStringLiteral("^volminar-cb-[A-Za-z0-9]{6}$"));
    QStringList removed;
    const QDir dir(parent.isEmpty() ? QDir::tempPath() : parent);
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QString& name : dir.entryList({QStringLiteral("volminar-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(dir.filePath(name));
        if (const auto m = named.match(name); m.hasMatch()) {
            // If the number has since been reused by another program, the folder merely stays
            // until a later run.
            if (processRunning(m.captured(1).toLongLong())) continue;
            if (folder.removeRecursively()) removed << name;
        } else if (older.match(name).hasMatch()) {
            // The older form names no process: it goes only once empty and
            // long untouched.
            if (!folder.isEmpty() || QFileInfo(folder.path()).lastModified() > dayAgo) continue;
            // rmdir removes only an empty folder, so a file that appears after the check above is
            // not lost.
            if (dir.rmdir(name)) removed << name;
        }
    }
    return removed;
}

Recovery recoverFolder(const QString& folder, LockWait& wait) {
    // Must come before the cleaning: unfinished renames still need their new files, whose names
    // look like leftovers.
    Recovery r = recoverTransactions(folder, wait);
    removeLeftovers(folder);
    return r;
}

QStringList removeLeftovers(const QString& folder) {
    QStringList removed;
    // An underscore and seven letters or digits, such as "_1A2B3C4.DBF".
    static const QRegularExpression temp(QStringLiteral("^_[A-Za-z0-9]{7}\\.(DBF|FPT|CDX)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A dot, the name, the process number and eight hex digits, such as
    // ".AF_ITEMS-4711-0a1b2c3d.tmp". The leading dot hides the file, hence QDir::Hidden in the
    // listing below.
    static const QRegularExpression rebuild(QStringLiteral("^\\..+-(\\d+)-[0-9A-Fa-f]{8}\\.tmp$"));
    const QDir dir(folder);
    // Files an interrupted write still needs: its journal names them.
    QSet<QString> pending;
    // Journals still here belong to a running write or could not be recovered. They are read
    // without locking, as only the names are wanted, and the new files on their N lines are spared
    // in both passes below.
    for (const QString& j : dir.entryList({QStringLiteral("AF_TX_*.JRN")}, QDir::Files)) {
        QFile f(dir.filePath(j));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("N ")) pending << QFileInfo(QString::fromUtf8(line.split(' ').value(1))).completeBaseName().toUpper();
    }
    // Half-written rebuilds whose program is gone (and that nobody wrote to lately:
    // the folder may be shared with other machines).
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const auto m = rebuild.match(name);
        if (!m.hasMatch()) continue;
        if (processRunning(m.captured(1).toLongLong())) continue;
        if (QFileInfo(dir.filePath(name)).lastModified() > old) continue;
        if (QFile::remove(dir.filePath(name))) removed << name;
    }
    // Temporary tables nobody holds open.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!temp.match(name).hasMatch() || !name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) continue;
        const QString base = QFileInfo(name).completeBaseName();
        if (pending.contains(base.toUpper())) continue;
        // Opening exclusively is the test for use: it fails while another program has the table
        // open. The inner block closes the table again before its files are deleted.
        try {
            { auto t = Table::open(folder, base, OpenMode::Exclusive); }
        } catch (const TableError&) {
            continue;  // in use, or not a table of ours
        }
        for (const QString& ext : {QStringLiteral("DBF"), QStringLiteral("FPT"), QStringLiteral("CDX")}) {
            const QString f = Table::findFile(folder, base, ext);
            if (!f.isEmpty() && QFile::remove(f)) removed << QFileInfo(f).fileName();
        }
    }
    // Memo or index files of temporary tables whose table is already gone.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!temp.match(name).hasMatch() || name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) continue;
        if (Table::exists(folder, QFileInfo(name).completeBaseName()) ||
            pending.contains(QFileInfo(name).completeBaseName().toUpper()))
            continue;
        if (QFile::remove(dir.filePath(name))) removed << name;
    }
    return removed;
}

}  // namespace data
