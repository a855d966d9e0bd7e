// The write window: the opens of one file in this process, the rows kept in
// memory under the lock and their write-back (rows, end marker, header), the
// change log and undo of whole-or-nothing writes, and the store's test hook.

#include "TableImpl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace data {

namespace detail {

OpenFiles& openFiles() {
    static OpenFiles* f = new OpenFiles;  // never destroyed: opens may outlive statics
    return *f;
}
std::atomic<int> gDirtyWindows{0};

}  // namespace detail

namespace {

std::function<void(const QString&)>& testHookRef() {
    static auto* f = new std::function<void(const QString&)>;
    return *f;
}
std::atomic<bool> gHasTestHook{false};

}  // namespace

void setTestHook(std::function<void(const QString& point)> hook) {
    testHookRef() = std::move(hook);
    gHasTestHook = static_cast<bool>(testHookRef());
}

void testPoint(const QString& point) {
    if (gHasTestHook.load(std::memory_order_relaxed) && testHookRef()) testHookRef()(point);
}

void Table::Impl::registerFile() {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> g(openFiles().m);
    fileId = {st.st_dev, st.st_ino};
    openFiles().byFile[fileId].push_back(this);
}

void Table::Impl::unregisterFile() {
    std::lock_guard<std::mutex> g(openFiles().m);
    auto it = openFiles().byFile.find(fileId);
    if (it == openFiles().byFile.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (v.empty()) openFiles().byFile.erase(it);
}

// --- window ---------------------------------------------------------------

void Table::Impl::resetWindow() {
    if (isDirty()) gDirtyWindows.fetch_sub(1);
    win.clear();
    winFirst = 1;
    winRows = 0;
    dirtyLo = INT_MAX;
    dirtyHi = 0;
    lastAccess = -1;
}

// Writes back the dirty rows, then the end marker when rows were added,
// then the header with the count, the date and a new change counter.
void Table::Impl::flush() {
    if (dirtyHi < dirtyLo) return;
    if (gHasTestHook.load(std::memory_order_relaxed)) testPoint(QStringLiteral("writeback:") + name);
    if (log) log->writingBack(*owner);
    const off_t start = headerLen + static_cast<off_t>(dirtyLo - 1) * recLen;
    const size_t bytes = static_cast<size_t>(dirtyHi - dirtyLo + 1) * recLen;
    const char* src = win.data() + static_cast<size_t>(dirtyLo - winFirst) * recLen;
    char eof = 0x1A;
    if (dirtyHi > fileCount && dirtyHi == count) {
        struct iovec iov[2] = {{const_cast<char*>(src), bytes}, {&eof, 1}};
        size_t total = bytes + 1;
        ssize_t r;
        do r = ::pwritev(fd, iov, 2, start);
        while (r < 0 && errno == EINTR);
        if (r != static_cast<ssize_t>(total)) {
            if (r < 0) fail(failure("grabar", path));
            pwriteAll(fd, src, bytes, start, path);
            pwriteAll(fd, &eof, 1, start + static_cast<off_t>(bytes), path);
        }
    } else {
        pwriteAll(fd, src, bytes, start, path);
    }
    dirtyLo = INT_MAX;
    dirtyHi = 0;
    gDirtyWindows.fetch_sub(1);
    if (gHasTestHook.load(std::memory_order_relaxed)) testPoint(QStringLiteral("header:") + name);
    writeHeader();
}

void Table::Impl::writeHeader() {
    char h[32];
    std::memcpy(h, header.constData(), 32);
    stampDate(h);
    putLe32(h + 4, static_cast<uint32_t>(count));
    ++counter;
    putLe32(h + kCounterOffset, counter);
    pwriteAll(fd, h, 32, 0, path);
    std::memcpy(header.data(), h, 32);
    fileCount = count;
    physRows = std::max(physRows, count);
    if (!indexStale) {
        idxCounter = counter;
        idxCount = count;
    }
}

void Table::setChangeLog(ChangeLog* log) { d->log = log; }

void Table::writeBack() {
    if (d->lockDepth > 0) d->flush();
}

void Table::syncToDisk() {
    if (d->fd >= 0 && ::fsync(d->fd) != 0)
        throw TableError(failure("grabar", d->path));
    if (d->memoFd >= 0 && ::fsync(d->memoFd) != 0)
        throw TableError(failure("grabar", d->memoPath));
}

void Table::syncFileToDisk(const QString& path) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw TableError(failure("abrir", path));
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) throw TableError(fileFailureText(QStringLiteral("grabar"), path, error));
}

void Table::syncFolderToDisk(const QString& folder) { fsyncFolder(folder); }

void Table::undo(int startRows, int lastRows, const std::vector<std::pair<int, QByteArray>>& before) {
    Impl& t = *d;
    if (t.lockDepth == 0 && !t.exclusive) t.fail(QStringLiteral("Deshacer en %1 requiere su bloqueo").arg(t.name));
    t.checkWritable();
    t.resetWindow();
    const int saved = t.lockDepth;
    t.lockDepth = 0;
    t.refreshHeader();
    t.lockDepth = saved;
    for (const auto& [recno, bytes] : before)
        if (recno >= 1 && recno <= t.count && bytes.size() == t.recLen)
            pwriteAll(t.fd, bytes.constData(), static_cast<size_t>(t.recLen),
                      t.headerLen + static_cast<off_t>(recno - 1) * t.recLen, t.path);
    if (t.count > startRows) {
        if (t.count <= lastRows) {
            t.count = startRows;
        } else {
            const char mark = '*';
            for (int r = startRows + 1; r <= lastRows; ++r)
                pwriteAll(t.fd, &mark, 1, t.headerLen + static_cast<off_t>(r - 1) * t.recLen, t.path);
        }
    }
    // The file ends right after the rows its header counts: rows an
    // interrupted write left past that count (written before the header
    // said so, or cut short by a full disk) go, and their space with them.
    // Cut first, so that a full disk has room for the header again.
    const off_t end = t.headerLen + static_cast<off_t>(t.count) * t.recLen;
    struct stat st {};
    if (::fstat(t.fd, &st) == 0 && st.st_size > end) {
        if (st.st_size > end + 1 && ::ftruncate(t.fd, end + 1) != 0) t.fail(failure("grabar", t.path));
        const char eof = 0x1A;
        pwriteAll(t.fd, &eof, 1, end, t.path);
    }
    t.physRows = t.count;
    t.writeHeader();
    t.physRows = t.count;
    t.memoNext = t.readMemoNext();
    t.indexBuilt = false;
}

}  // namespace data
