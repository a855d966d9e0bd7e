// Locks: the open-file-description locks of the store, the whole-table lock
// of an open (nesting, the wait loop), and TableLock over several tables.

#include "TableImpl.h"

#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace data {

namespace detail {

// False when another open holds a conflicting lock. A file system that
// cannot lock at all is an error: waiting for its lock would never end.
bool ofdLock(int fd, short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES || type == F_UNLCK) return false;
        throw TableError(QStringLiteral("La carpeta no admite bloqueos de tablas: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void ofdUnlock(int fd, off_t start, off_t length) { ofdLock(fd, F_UNLCK, start, length); }

}  // namespace detail

namespace {

class SleepingWait : public LockWait {
public:
    void waiting(const QString&, int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

}  // namespace

LockCancelled::LockCancelled(const QString& table)
    : TableError(QStringLiteral("Operación cancelada: la tabla %1 sigue ocupada por otro usuario.\n"
                                "No se grabó nada; puede repetir la operación.")
                     .arg(table)) {}

LockWait& sleepingWait() {
    static SleepingWait w;
    return w;
}

bool Table::Impl::tryLock() {
    if (lockDepth > 0) {
        ++lockDepth;
        return true;
    }
    checkWritable();
    if (!exclusive && !ofdLock(fd, F_WRLCK, kTableLockStart, kTableLockLength)) return false;
    lockDepth = 1;
    try {
        if (!exclusive) refreshHeader();
        memoNext = readMemoNext();
        if (indexBuilt && (counter != idxCounter || count != idxCount)) indexStale = true;
        resetWindow();
    } catch (...) {
        lockDepth = 0;
        if (!exclusive) ofdUnlock(fd, kTableLockStart, kTableLockLength);
        throw;
    }
    return true;
}

// True when another open of this file in this process holds its lock:
// waiting for it would never end.
bool Table::Impl::siblingHoldsLock() {
    std::lock_guard<std::mutex> g(openFiles().m);
    auto it = openFiles().byFile.find(fileId);
    if (it == openFiles().byFile.end()) return false;
    for (Impl* o : it->second)
        if (o != this && o->lockDepth > 0) return true;
    return false;
}

// `wait` may free a lock held by another open of this process (tests do);
// the writes' own lock below cannot, and refuses instead.
void Table::Impl::lock(LockWait& wait, bool refuseSibling) {
    while (!tryLock()) {
        if (refuseSibling && siblingHoldsLock())
            fail(QStringLiteral("La tabla %1 está bloqueada por otra apertura de este mismo programa").arg(name));
        wait.waiting(QString::fromUtf8(kBusyMessage), kBusyWaitMs);
        if (wait.cancelled()) throw LockCancelled(name);
    }
}

// --- locks -----------------------------------------------------------------

bool Table::tryLock() { return d->tryLock(); }
void Table::lock(LockWait& wait) { d->lock(wait); }
void Table::unlock() { d->unlock(); }
bool Table::isLocked() const { return d->lockDepth > 0; }

TableLock::TableLock(Table& t, LockWait& wait) : TableLock(std::vector<Table*>{&t}, wait) {}

TableLock::TableLock(std::vector<Table*> tables, LockWait& wait) {
    std::sort(tables.begin(), tables.end(), [](Table* a, Table* b) {
        int c = a->name().compare(b->name());
        return c != 0 ? c < 0 : a->path() < b->path();
    });
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    try {
        for (Table* t : tables) {
            t->lock(wait);
            tables_.push_back(t);
        }
    } catch (...) {
        for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
            try {
                (*it)->unlock();
            } catch (...) {
            }
        }
        throw;
    }
}

void TableLock::release() {
    std::optional<TableError> failure;
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->writeBack();
        } catch (const TableError& e) {
            if (!failure) failure = e;
        }
    }
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->unlock();
        } catch (const TableError& e) {
            if (!failure) failure = e;
        }
    }
    tables_.clear();
    if (failure) throw *failure;
}

TableLock::~TableLock() {
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->unlock();
        } catch (...) {
        }
    }
}

}  // namespace data
