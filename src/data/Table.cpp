// The xBase table store: files, rows, memo files, locks, index tags.
//
// Locking. Every open holds a read lock on one marker byte (kOpenMarker);
// an exclusive open holds a write lock on it, so it is refused while any
// other open exists and blocks every other open. The whole-table lock is a
// write lock over the range after the lock base, the header (append) byte
// sits at the base. All locks are open-file-description locks, so two opens
// of one table in the same process exclude each other like two processes,
// and closing one does not drop the other's locks.
//
// Writes. While the table lock is held, rows are read and written through a
// window of consecutive rows in memory; the window is written back (rows,
// then the end marker, then the header) when it moves, when the lock is
// released and before anything reads the file. A write made without the
// lock takes it for its own duration. Every write-back raises a change
// counter in the header (reserved bytes 16-19), which is how other opens
// notice that their index tags must be rebuilt.

#include "Table.h"

#include "CodePage.h"
#include "Dbf.h"
#include "KeyExpr.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <climits>
#include <map>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <limits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace data {

using namespace dbf;

namespace {

// Lock offsets lie far beyond the header, at 1 GB, and lock bytes need not exist in the file.
constexpr off_t kLockBase = 0x40000000;
constexpr off_t kTableLockStart = kLockBase + 1;
// The range runs from 0x40000001 to 0x7FFFFFFE and so stops one byte short of kOpenMarker. One
// byte more, and a table lock would collide with the read lock that each shared open keeps on the
// marker.
constexpr off_t kTableLockLength = 0x3FFFFFFE;
constexpr off_t kOpenMarker = 0x7FFFFFFF;
constexpr int kChunkBytes = 1 << 20;
constexpr int kCounterOffset = 16;
// Size in bytes of the header of an FPT memo file; the first memo block starts at or after it.
constexpr int kFptHeader = 512;

// False when another open holds a conflicting lock. A file system that
// cannot lock at all is an error: waiting for its lock would never end.
bool ofdLock(int fd, short type, off_t start, off_t length) {
    // The structure starts zeroed, and l_pid has to stay 0, because the F_OFD commands reject a
    // request with any other value there.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        // A conflict is an ordinary false that callers retry. A failed unlock also ends here
        // instead of throwing, since it runs inside destructors.
        if (errno == EAGAIN || errno == EACCES || type == F_UNLCK) return false;
        throw TableError(QStringLiteral("La carpeta no admite bloqueos de tablas: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void ofdUnlock(int fd, off_t start, off_t length) { ofdLock(fd, F_UNLCK, start, length); }

// Reads errno, so it must be called before another system call can change it.
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Reads n bytes at a given offset without moving a file position. A result smaller than n means
// the file ended there; -1 means an error with errno still set. Callers that need a full read
// compare the result with n.
ssize_t preadAll(int fd, void* buf, size_t n, off_t off) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the bytes read so far are returned as a short count.
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

// Repeats partial writes until n bytes are out. It throws on an error, and the part written before
// the error stays in the file, so callers choose the order of their writes with that in mind.
void pwriteAll(int fd, const void* buf, size_t n, off_t off, const QString& path) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, off + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw TableError(QStringLiteral("No se pudo escribir en %1: %2").arg(path, sysError()));
        }
        done += static_cast<size_t>(r);
    }
}

QByteArray nativePath(const QString& p) { return QFile::encodeName(p); }

// Table names are joined to a folder to form a path. Separators, "." and ".." are refused so that
// a name cannot lead out of that folder, and a NUL so that it cannot cut the native path short.
void checkBareName(const QString& name) {
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == ".." ||
        name.contains(QChar(0)))
        throw TableError(QStringLiteral("Nombre de tabla no válido: \"%1\"").arg(name));
}

bool isMemoType(char t) { return t == 'M' || t == 'G' || t == 'P'; }
// In these versions the decimals byte of a character field is not the high part of its width;
// readStructure asks before it widens one.
bool isVfp(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

// A rename is durable after a crash once the folder itself is synced. A folder that cannot be
// opened is passed over: the file is already in place by then.
void fsyncFolder(const QString& folder) {
    int dfd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The temporary file lies in the table's own folder, so that the later rename stays within one
// file system and replaces the target in one step. Process number and eight random hex digits keep
// two writers apart, and the callers open it with O_EXCL.
QString tempPathIn(const QString& folder, const QString& name, const char* what) {
    return QDir(folder).filePath(QStringLiteral(".%1.%2-%3-%4.tmp")
                                     .arg(name, QLatin1String(what))
                                     .arg(::getpid())
                                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

// Stamps the date of the last update into a header.
void stampDate(char* h) {
    QDate today = QDate::currentDate();
    // The year is kept in one byte as years since 1900: 2024 is stored as 124.
    h[1] = static_cast<char>(today.year() - 1900);
    h[2] = static_cast<char>(today.month());
    h[3] = static_cast<char>(today.day());
}

// Where a field lies in a stored row. The offset counts from the deletion mark at byte 0, so the
// first field has offset 1.
struct FieldLayout {
    int offset = 0;
    int width = 0;
    char type = 'C';
    int decimals = 0;
};

struct TagState {
    TagDef def;
    keys::KeyExpr expr;
    // Ordered by key and then by record number, so rows with equal keys come out in entry order
    // and one row's entry can be erased exactly.
    std::set<std::pair<QByteArray, int>> entries;
    // The key under which a row stands in entries now. Without it a changed row's old entry could
    // not be found, because the old field bytes are already overwritten.
    std::vector<QByteArray> keyOf;  // by recno - 1
};

// Decodes a field of a stored row (memo fields excepted: their text is in
// the memo file).
Value decodeStored(const FieldLayout& l, cp::CodePage cp, const char* row) {
    const char* p = row + l.offset;
    switch (l.type) {
    case 'C': case 'V': case 'Q': case 'W': {
        return Value(cp::decode(p, trimmedLength(p, l.width), cp));
    }
    case 'N': case 'F': return Value(parseNumber(p, l.width, l.decimals));
    case 'D': {
        // Reads n digits from position a and gives -1 at the first character that is not a digit.
        // A blank date therefore yields y = -1 and is decoded as a null date.
        auto dig = [&](int a, int n) {
            int v = 0;
            for (int k = a; k < a + n; ++k) {
                if (p[k] < '0' || p[k] > '9') return -1;
                v = v * 10 + (p[k] - '0');
            }
            return v;
        };
        if (l.width < 8) return Value(QDate());
        int y = dig(0, 4), m = dig(4, 2), d = dig(6, 2);
        if (y <= 0 || m < 1 || m > 12 || d < 1) return Value(QDate());
        // February has 29 here so that one table serves all years; the leap year test below then
        // rejects 29 February in the others.
        static constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (d > kDays[m]) return Value(QDate());
        if (m == 2 && d == 29 && !QDate::isLeapYear(y)) return Value(QDate());
        return Value(QDate::fromJulianDay(julianDay(y, m, d)));
    }
    case 'L': return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I': case '+':
        if (l.width < 4) return Value(Decimal());
        return Value(Decimal(static_cast<long long>(static_cast<int32_t>(le32(p)))));
    case 'Y': {
        if (l.width < 8) return Value(Decimal::fromMantissa(0, 4));
        // Two little-endian halves form a 64-bit count of ten-thousandths: 12345 stands for
        // 1.2345.
        int64_t v = static_cast<int64_t>(le32(p)) | (static_cast<int64_t>(le32(p + 4)) << 32);
        return Value(Decimal::fromMantissa(v, 4));
    }
    case 'B': case 'O': {
        if (l.width < 8) return Value(Decimal());
        double v;
        std::memcpy(&v, p, 8);
        if (!std::isfinite(v)) return Value(Decimal());
        // The binary number goes through text with the declared decimals (at most 12, or 6 when
        // none are declared), so binary noise is cut off: 0.30000000000000004 with two decimals
        // becomes 0.30.
        QString s = QString::number(v, 'f', l.decimals > 0 ? std::min(l.decimals, 12) : 6);
        Decimal d = Decimal::fromString(s);
        return Value(l.decimals > 0 ? d : d.rounded(6));
    }
    case 'T': case '@': {
        if (l.width < 8) return Value(QDateTime());
        // The first four bytes are the Julian day and the next four the milliseconds since
        // midnight. Day 0, which encode writes for an invalid time, is read back as null.
        int32_t jd = static_cast<int32_t>(le32(p));
        int32_t ms = static_cast<int32_t>(le32(p + 4));
        if (jd <= 0) return Value(QDateTime());
        return Value(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)));
    }
    default: return Value(QString::fromLatin1(p, l.width));
    }
}

// Decodes field i into a value slot, reusing its storage (rows read one
// after another into the same record).
void decodeStoredInto(Value& slot, const FieldLayout& l, cp::CodePage cp, const char* row) {
    const char* p = row + l.offset;
    switch (l.type) {
    case 'C': {
        cp::decodeInto(slot.editString(), p, trimmedLength(p, l.width), cp);
        return;
    }
    case 'N': case 'F': slot.editDecimal() = parseNumber(p, l.width, l.decimals); return;
    case 'D': {
        // Neighbouring rows often repeat a date, so the last text and its result are kept for each
        // thread, which needs no lock. The starting state also fits: eight zero bytes are no valid
        // date and give the null date.
        thread_local char lastText[8] = {};
        thread_local QDate lastDate;
        if (l.width >= 8 && std::memcmp(p, lastText, 8) == 0) {
            slot.editDate() = lastDate;
            return;
        }
        Value v = decodeStored(l, cp, row);
        slot.editDate() = v.toDate();
        if (l.width >= 8) {
            std::memcpy(lastText, p, 8);
            lastDate = v.toDate();
        }
        return;
    }
    default: slot = decodeStored(l, cp, row); return;
    }
}


// The decoder of a table's rows that records keep with their bytes.
struct StoredRowDecoder : RowDecoder {
    // A copy of the field positions and the code page, not a reference into the open table.
    // Records share ownership of the decoder, so their pending fields can still be decoded after
    // the table is closed.
    std::vector<FieldLayout> layout;
    cp::CodePage cp = cp::CodePage::Cp1252;
    void decodeField(Value& slot, const char* row, int i) const override {
        const FieldLayout& l = layout[static_cast<size_t>(i)];
        // Memo text needs the open memo file, which the decoder does not have, so a memo field
        // becomes empty text here. The table puts the real text in through loadMemos.
        if (isMemoType(l.type)) slot = Value(QString());
        else decodeStoredInto(slot, l, cp, row);
    }
    void decodeFields(Value* values, const char* row, const int* fields, int count) const override {
        for (int k = 0; k < count; ++k) {
            const FieldLayout& l = layout[static_cast<size_t>(fields[k])];
            // Memo slots are skipped, not emptied; the caller fills them with loadMemos
            // afterwards.
            if (!isMemoType(l.type)) decodeStoredInto(values[fields[k]], l, cp, row);
        }
    }
};

// The wait for code without a user to ask: it sleeps for the given time and drops the message.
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
    // One instance serves all callers because it holds no state.
    static SleepingWait w;
    return w;
}

QString strKey(const Decimal& n, int len, int dec) { return keys::strOf(n, len, dec); }
QString dtos(const QDate& d) { return keys::dtosOf(d); }

// ---------------------------------------------------------------------------

namespace {

// Opens of the same file in this process. Rows written under the lock wait
// in the writer's window; before another open of the same file reads, the
// writer's window is written back, so code holding the lock on one open
// sees its own writes through another.
struct OpenFiles {
    // Guards byFile and nothing else. It is not recursive, so code that may open or close a table
    // must not run while it is held.
    std::mutex m;
    // Keyed by device and inode, not by path, so two opens that reached the file through different
    // names still find each other.
    std::map<std::pair<dev_t, ino_t>, std::vector<Table::Impl*>> byFile;
};
OpenFiles& openFiles() {
    static OpenFiles* f = new OpenFiles;  // never destroyed: opens may outlive statics
    return *f;
}
// Number of opens in this process with rows not yet written back. At zero flushSiblings returns
// without taking the mutex, which keeps reads of single rows cheap.
std::atomic<int> gDirtyWindows{0};

std::function<void(const QString&)>& testHookRef() {
    static auto* f = new std::function<void(const QString&)>;
    return *f;
}
// Tells without touching the function object whether a hook is set, so a test point costs one
// atomic load in normal use.
std::atomic<bool> gHasTestHook{false};

}  // namespace

void setTestHook(std::function<void(const QString& point)> hook) {
    testHookRef() = std::move(hook);
    // An empty function removes the hook, as the flag follows whether the stored function can be
    // called.
    gHasTestHook = static_cast<bool>(testHookRef());
}

void testPoint(const QString& point) {
    if (gHasTestHook.load(std::memory_order_relaxed) && testHookRef()) testHookRef()(point);
}

void Table::keepPermissions(const QString& oldPath, const QString& newPath) {
    struct stat st {};
    // With no old file there is nothing to carry over, and the new file keeps the mode it was
    // created with.
    if (oldPath.isEmpty() || ::stat(nativePath(oldPath).constData(), &st) != 0) return;
    const QByteArray np = nativePath(newPath);
    // The group first: changing it may clear the set-group bit, set again after.
    if (::chown(np.constData(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a member of that group: the file keeps the running user's.
    }
    ::chmod(np.constData(), st.st_mode & 07777);
}

// The state of one open of a table: descriptor, structure, lock, write window and index tags.
// Reads without the lock go to the file; reads and writes under it go through the window. Two
// opens of one file have separate states and meet through openFiles() and the change counter in
// the file.
struct Table::Impl {
    // Set by the Table constructor and handed to the change log, which is told which table
    // changes.
    Table* owner = nullptr;
    Table::ChangeLog* log = nullptr;
    QString folder, name, path;
    int fd = -1;
    bool exclusive = false;
    bool readOnly = false;
    // Not empty once the file was found damaged. Writing is then refused with this text, and
    // refreshHeader leaves the counts found at opening alone.
    QString damage;

    uint8_t version = 0x03;
    QByteArray header;  // the whole header as read (descriptors included)
    int headerLen = 0, recLen = 1;
    cp::CodePage cp = cp::CodePage::Cp1252;
    std::shared_ptr<TableDef> def;
    // Points to the same object as def, so tags that addTag adds later show up through records as
    // well.
    std::shared_ptr<const TableDef> constDef;          // the same, for records
    std::shared_ptr<const StoredRowDecoder> decoder;   // set with the structure
    std::vector<FieldLayout> layout;  // by field index of def
    std::vector<char> blankRow;       // a new row before its fields are set
    // Hidden columns are missing from def and from records; new rows hold zero bytes there.
    std::vector<FieldLayout> systemFields;  // hidden columns (null flags)
    // encode changes this cache although it is const, so encode must not run on two threads for
    // one table. writeField goes round it for that reason.
    mutable std::vector<std::pair<qint64, std::array<char, 8>>> dateCache;  // by field, for encode
    std::vector<int> numberFields, charFields, otherFields;  // by kind, for encoding
    std::vector<int> everyField;
    // Lists the field positions 0 to n-1, built on first use, for appends whose record has another
    // structure.
    const std::vector<int>& allFields() {
        if (everyField.size() != layout.size()) {
            everyField.resize(layout.size());
            for (size_t i = 0; i < layout.size(); ++i) everyField[i] = static_cast<int>(i);
        }
        return everyField;
    }
    bool hasMemoFields = false;

    // Memo file
    QString memoPath;
    int memoFd = -1;
    bool memoDbt = false, memoDbt4 = false;
    int memoBlock = 64;
    uint32_t memoNext = 0;  // next free block, valid while locked

    // Row counts
    int count = 0;       // rows, appended ones not yet written back included
    int fileCount = 0;   // rows the header in the file counts
    int physRows = 0;    // complete rows the file held when last measured
    uint32_t counter = 0;

    // Lock and write window
    int lockDepth = 0;
    // Rows as they are stored, one after the other. A row's pointer into it is good until the
    // window moves, grows or is reset.
    std::vector<char> win;
    int winFirst = 1, winRows = 0;
    // One range covers the changed rows and is empty while dirtyLo is above dirtyHi. Rows 5 and 9
    // changed means that 5 to 9 are written back, the unchanged ones with the bytes they already
    // had; the table lock makes that possible.
    int dirtyLo = INT_MAX, dirtyHi = 0;
    // The row used last; a request for the one after it counts as sequential reading in rowPtr.
    int lastAccess = -1;
    int writeLow = INT_MAX;  // lowest row written since reset (for scans)

    // Index tags
    std::vector<TagState> tags;
    bool indexBuilt = false;
    // Set when another open has written since the tags were built. Stale tags are not updated row
    // by row but rebuilt at the next search.
    bool indexStale = false;
    // Row count and change counter for which the tags are right. A header that shows other values
    // means the tags have to be rebuilt.
    int idxCount = -1;
    uint32_t idxCounter = 0;
    std::vector<char> deleted;  // by recno - 1, valid with the index

    std::pair<dev_t, ino_t> fileId{0, 0};

    void registerFile() {
        struct stat st {};
        // When fstat fails the open stays out of the list and its fileId stays 0,0.
        if (fd < 0 || ::fstat(fd, &st) != 0) return;
        std::lock_guard<std::mutex> g(openFiles().m);
        fileId = {st.st_dev, st.st_ino};
        openFiles().byFile[fileId].push_back(this);
    }

    // Removes this open from the list of its file. rewrite calls it too, as the new file that
    // replaces the old one has another inode.
    void unregisterFile() {
        std::lock_guard<std::mutex> g(openFiles().m);
        auto it = openFiles().byFile.find(fileId);
        if (it == openFiles().byFile.end()) return;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (v.empty()) openFiles().byFile.erase(it);
    }

    bool isDirty() const { return dirtyHi >= dirtyLo; }

    // Writes back what other opens of this file in this process hold.
    void flushSiblings() {
        // Reads the counter without the mutex, so the usual case of no waiting rows costs almost
        // nothing.
        if (gDirtyWindows.load(std::memory_order_relaxed) == 0) return;
        std::vector<Impl*> dirty;
        {
            std::lock_guard<std::mutex> g(openFiles().m);
            auto it = openFiles().byFile.find(fileId);
            if (it == openFiles().byFile.end()) return;
            for (Impl* o : it->second)
                if (o != this && o->isDirty()) dirty.push_back(o);
        }
        // Written back after the mutex is free: flush calls the change log and the test hook, and
        // if one of them opened a table, registerFile would wait for the same mutex for good.
        for (Impl* o : dirty) o->flush();
    }

    ~Impl() {
        // Rows still waiting are dropped here, not written; the Table destructor unlocks, and so
        // writes them, before this runs. The global number has to go down all the same or it would
        // stay above zero.
        if (isDirty()) gDirtyWindows.fetch_sub(1);
        unregisterFile();
        // Closing the descriptor also ends the locks held through it, the marker byte's included.
        if (fd >= 0) ::close(fd);
        if (memoFd >= 0) ::close(memoFd);
    }

    QString label() const { return name; }

    [[noreturn]] void fail(const QString& what) const { throw TableError(what); }

    // True when the rows of `o` can be copied as they are stored: another
    // file with the same fields in the same order (types, widths, decimals),
    // the same code page and no memo field.
    bool sameRowsAs(const Impl& o) const {
        if (&o == this || o.fileId == fileId || o.recLen != recLen || o.cp != cp) return false;
        if (o.def->fields.size() != def->fields.size() || o.layout.size() != layout.size()) return false;
        for (size_t i = 0; i < def->fields.size(); ++i) {
            const FieldDef& a = def->fields[i];
            const FieldDef& b = o.def->fields[i];
            if (a.name.compare(b.name, Qt::CaseInsensitive) != 0 || a.type != b.type || a.width != b.width ||
                a.decimals != b.decimals)
                return false;
            // Offsets are compared as well, because a hidden column can shift the fields of two
            // tables whose visible fields agree.
            if (isMemoType(layout[i].type) || layout[i].offset != o.layout[i].offset ||
                layout[i].width != o.layout[i].width)
                return false;
        }
        return true;
    }

    void checkWritable() const {
        // The damage text comes first: a damaged table is read-only too, and its message says why.
        if (!damage.isEmpty()) fail(damage);
        if (readOnly) fail(QStringLiteral("La tabla %1 es de solo lectura").arg(path));
    }

    // A number within the known count passes without reading the file. A higher one leads to one
    // look at the header, since another workstation may have appended the row meanwhile; under the
    // lock the count is already current.
    void checkRecno(int recno) {
        if (recno >= 1 && recno <= count) return;
        if (lockDepth == 0) refreshHeader();
        if (recno < 1 || recno > count)
            fail(QStringLiteral("El registro %1 no existe en la tabla %2").arg(recno).arg(name));
    }

    // --- structure ------------------------------------------------------------

    void readStructure() {
        // The header is read before the size is taken: a writer elsewhere
        // writes its rows before the count, so a count read first never
        // exceeds the rows of a size measured after it.
        qint64 size = 0;
        auto measure = [&] {
            struct stat st {};
            ::fstat(fd, &st);
            size = st.st_size;
        };
        auto damaged = [&](const QString& why) {
            // The first finding is kept, as later ones usually follow from it. The table stays
            // open for reading.
            if (damage.isEmpty())
                damage = QStringLiteral("La tabla %1 está dañada (%2); se abre solo para lectura.").arg(path, why);
            readOnly = true;
        };
        def = std::make_shared<TableDef>();
        def->name = name;
        char h[32];
        if (preadAll(fd, h, 32, 0) != 32) {
            damaged(QStringLiteral("el encabezado está incompleto"));
            // A file shorter than 32 bytes opens as a table without fields and rows, with a header
            // of zeros.
            headerLen = 32;
            header = QByteArray(32, '\0');
            return;
        }
        version = static_cast<uint8_t>(h[0]);
        // The file holds an unsigned 32-bit count; it is capped because record numbers are int
        // here.
        fileCount = static_cast<int>(std::min<uint32_t>(le32(h + 4), INT_MAX));
        headerLen = le16(h + 8);
        recLen = le16(h + 10);
        counter = le32(h + kCounterOffset);
        cp = cp::fromHeaderByte(static_cast<uint8_t>(h[29]));
        measure();
        // 33 is the least possible length: the 32 fixed bytes and the end mark of the field list.
        if (headerLen < 33 || recLen < 1 || headerLen > size) {
            damaged(QStringLiteral("el encabezado no es válido"));
            header = QByteArray(h, 32);
            headerLen = std::max(headerLen, 32);
            recLen = std::max(recLen, 1);
            count = fileCount = 0;
            return;
        }
        header.resize(headerLen);
        if (preadAll(fd, header.data(), headerLen, 0) != headerLen) {
            damaged(QStringLiteral("el encabezado está incompleto"));
            return;
        }
        // Byte 0 of a row is the deletion mark, so fields start at 1. The offset is summed up from
        // the widths; the one stored in the descriptor is not used.
        int offset = 1;
        for (int p = 32; p + 32 <= headerLen; p += 32) {
            const char* f = header.constData() + p;
            if (static_cast<uint8_t>(f[0]) == 0x0D) break;
            char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f[11])));
            int width = static_cast<uint8_t>(f[16]);
            int dec = static_cast<uint8_t>(f[17]);
            // Character fields wider than 255 keep the high part of the width in the decimals
            // byte: width 44 and decimals 1 give 44 + 256 = 300.
            if (type == 'C' && dec > 0 && !isVfp(version)) {  // long character field
                width += dec * 256;
                dec = 0;
            }
            QByteArray rawName(f, static_cast<int>(strnlen(f, 11)));
            QString fname = QString::fromLatin1(rawName).trimmed().toUpper();
            static const char* kTypes = "CNFDLMIBYTGPV0QW@+O";
            // A descriptor that makes no sense or would run past the row ends the list. The fields
            // before it stay readable, as their offsets do not depend on it.
            if (fname.isEmpty() || width <= 0 || !std::strchr(kTypes, type) || offset + width > recLen) {
                damaged(QStringLiteral("la descripción del campo %1 no es válida").arg(def->fields.size() + 1));
                break;
            }
            bool system = (static_cast<uint8_t>(f[18]) & 0x01) != 0 || type == '0';
            if (system) systemFields.push_back({offset, width, type, dec});
            else {
                FieldDef fd2;
                fd2.name = fname;
                fd2.type = type;
                fd2.width = width;
                fd2.decimals = dec;
                def->fields.push_back(fd2);
                layout.push_back({offset, width, type, dec});
                if (isMemoType(type)) hasMemoFields = true;
            }
            // Hidden columns take up space in the row, so they move the offset too.
            offset += width;
        }
        // Counts complete rows; a part of a row or the end marker after them is lost in the
        // division.
        physRows = static_cast<int>(std::min<qint64>((size - headerLen) / recLen, INT_MAX));
        // A header that promises more rows than the file holds is damage. The count is cut back so
        // that later loops stay within the file.
        if (fileCount > physRows) {
            damaged(QStringLiteral("el encabezado cuenta %1 registros y el archivo tiene %2 completos")
                        .arg(fileCount)
                        .arg(physRows));
            fileCount = physRows;
        }
        count = fileCount;
        // Sorts the positions by kind once, so that append can run through numbers and texts in
        // loops of their own without asking for the type.
        for (int i = 0; i < static_cast<int>(layout.size()); ++i)
            (layout[i].type == 'N' || layout[i].type == 'F' ? numberFields
             : layout[i].type == 'C'                       ? charFields
                                                           : otherFields)
                .push_back(i);
        // The template for new rows: blanks, including the mark for a live row, with zeros in the
        // hidden columns.
        blankRow.assign(recLen, ' ');
        for (const FieldLayout& l : systemFields)
            if (l.offset + l.width <= recLen) std::memset(blankRow.data() + l.offset, 0, l.width);
        if (hasMemoFields || version == 0x83 || version == 0x8B || version == 0xF5) openMemo();
    }

    void openMemo() {
        const bool dbt = version == 0x83 || version == 0x8B;
        // The version byte says which extension to look for first. The other one is tried after
        // it, so a table whose memo file has the other kind still opens.
        memoPath = Table::findFile(folder, name, dbt ? QStringLiteral("DBT") : QStringLiteral("FPT"));
        if (memoPath.isEmpty() && !dbt) memoPath = Table::findFile(folder, name, QStringLiteral("DBT"));
        if (memoPath.isEmpty() && dbt) memoPath = Table::findFile(folder, name, QStringLiteral("FPT"));
        if (memoPath.isEmpty()) {
            if (hasMemoFields) {
                damage = QStringLiteral("Falta el archivo de memos de la tabla %1; se abre solo para lectura.").arg(path);
                readOnly = true;
            }
            return;
        }
        memoDbt = memoPath.endsWith(QLatin1String("DBT"), Qt::CaseInsensitive);
        memoDbt4 = memoDbt && version == 0x8B;
        memoFd = ::open(nativePath(memoPath).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        // Without write access to the memo file its texts can still be read.
        if (memoFd < 0) memoFd = ::open(nativePath(memoPath).constData(), O_RDONLY | O_CLOEXEC);
        char h[32] = {};
        if (memoFd < 0 || preadAll(memoFd, h, 32, 0) < 8) {
            damage = QStringLiteral("El archivo de memos %1 no se puede leer; se abre solo para lectura.").arg(memoPath);
            readOnly = true;
            return;
        }
        if (memoDbt) {
            // Blocks smaller than 512 bytes are raised to 512 for this kind; the older DBT kind
            // has 512 fixed.
            memoBlock = memoDbt4 ? std::max<int>(le16(h + 20), 512) : 512;
            if (memoDbt4 && memoBlock == 0) memoBlock = 512;
        } else {
            // The FPT header holds the block size high byte first: 0 and 64 mean 64 bytes. A size
            // of 0 falls back to 64.
            memoBlock = (static_cast<uint8_t>(h[6]) << 8) | static_cast<uint8_t>(h[7]);
            if (memoBlock <= 0) memoBlock = 64;
        }
    }

    uint32_t readMemoNext() {
        // The first four bytes of a memo file hold the next free block, little-endian in DBT and
        // big-endian in FPT files. 0 means unknown or no memo file, and writeMemo then starts
        // right after the header.
        char h[4];
        if (memoFd < 0 || preadAll(memoFd, h, 4, 0) != 4) return 0;
        return memoDbt ? le32(h) : be32(h);
    }

    // --- header state ---------------------------------------------------------

    void refreshHeader() {
        if (fd < 0 || !damage.isEmpty()) return;
        // Rows that another open in this process still keeps in memory must reach the file first,
        // or the count read next would leave them out.
        flushSiblings();
        char h[32];
        if (preadAll(fd, h, 32, 0) != 32) return;
        int n = static_cast<int>(std::min<uint32_t>(le32(h + 4), INT_MAX));
        counter = le32(h + kCounterOffset);
        // The size is measured again when the count has outgrown the rows known to exist, which
        // saves an fstat on most refreshes. A count above the measured rows is cut down.
        if (n > physRows) {
            struct stat st {};
            ::fstat(fd, &st);
            physRows = static_cast<int>(std::clamp<qint64>((st.st_size - headerLen) / recLen, 0, INT_MAX));
            n = std::min(n, physRows);
        }
        fileCount = count = n;
    }

    // --- locks ----------------------------------------------------------------

    bool tryLock() {
        // Locks nest: a second request on the same open just counts up, and the lock goes when the
        // count is back at 0.
        if (lockDepth > 0) {
            ++lockDepth;
            return true;
        }
        checkWritable();
        // An exclusive open needs no range lock, as its write lock on the marker byte already
        // keeps other opens out.
        if (!exclusive && !ofdLock(fd, F_WRLCK, kTableLockStart, kTableLockLength)) return false;
        lockDepth = 1;
        try {
            // From here on nobody else can write, so the counts read now stay right until the lock
            // is released.
            if (!exclusive) refreshHeader();
            memoNext = readMemoNext();
            // Another open wrote since the tags were built, for example counter 12 at the build
            // and 13 now. Marking them stale stops indexRow from patching tags that lack the other
            // open's rows.
            if (indexBuilt && (counter != idxCounter || count != idxCount)) indexStale = true;
            resetWindow();
        } catch (...) {
            // When the header cannot be read the lock is given back, so that a failed attempt does
            // not leave others waiting.
            lockDepth = 0;
            if (!exclusive) ofdUnlock(fd, kTableLockStart, kTableLockLength);
            throw;
        }
        return true;
    }

    // True when another open of this file in this process holds its lock:
    // waiting for it would never end.
    bool siblingHoldsLock() {
        // Looks for an open of the same file here that has the lock. Our own waiting thread may be
        // the one that should release it, so WriteScope refuses instead of sleeping.
        std::lock_guard<std::mutex> g(openFiles().m);
        auto it = openFiles().byFile.find(fileId);
        if (it == openFiles().byFile.end()) return false;
        for (Impl* o : it->second)
            if (o != this && o->lockDepth > 0) return true;
        return false;
    }

    // `wait` may free a lock held by another open of this process (tests do);
    // the writes' own lock below cannot, and refuses instead.
    void lock(LockWait& wait, bool refuseSibling = false) {
        // Tries, waits and asks whether to give up, in that order, so that at least one pause
        // follows a refused lock. LockCancelled leaves this open without the lock.
        while (!tryLock()) {
            if (refuseSibling && siblingHoldsLock())
                fail(QStringLiteral("La tabla %1 está bloqueada por otra apertura de este mismo programa").arg(name));
            wait.waiting(QString::fromUtf8(kBusyMessage), kBusyWaitMs);
            if (wait.cancelled()) throw LockCancelled(name);
        }
    }

    void unlock() {
        if (lockDepth == 0) return;
        // An inner release counts down and writes nothing; the rows go to the file with the
        // outermost one.
        if (--lockDepth > 0) return;
        // Its destructor runs whether flush returns or throws. After a failed write the window is
        // dropped and the lock is still released, and the error travels on to the caller.
        struct Release {
            Impl* d;
            ~Release() {
                d->resetWindow();
                if (!d->exclusive && d->fd >= 0) ofdUnlock(d->fd, kTableLockStart, kTableLockLength);
            }
        } release{this};
        flush();
    }

    // A write made without the caller's lock takes it for its own duration.
    struct WriteScope {
        // Holds the lock for one write. With the lock already held it just adds a level, so the
        // row stays in the window until the caller unlocks; otherwise the end of the scope writes
        // it back.
        Impl& d;
        bool done = false;
        explicit WriteScope(Impl& impl) : d(impl) {
            d.checkWritable();
            if (d.lockDepth > 0)
                ++d.lockDepth;
            else
                d.lock(sleepingWait(), true);
        }
        void commit() {
            // Set before unlock, because unlock can throw; the destructor must not unlock a second
            // time then.
            done = true;
            d.unlock();
        }
        // Reached without commit when an exception is passing through. Releasing may fail too, and
        // that second error is swallowed, as throwing from here would end the program.
        ~WriteScope() {
            if (done) return;
            try {
                d.unlock();
            } catch (...) {
            }
        }
    };

    // --- window ---------------------------------------------------------------

    void resetWindow() {
        // Forgets the window with any changes in it. Callers that want the rows kept call flush
        // first.
        if (isDirty()) gDirtyWindows.fetch_sub(1);
        win.clear();
        winFirst = 1;
        winRows = 0;
        dirtyLo = INT_MAX;
        dirtyHi = 0;
        lastAccess = -1;
    }

    void markDirty(int recno) {
        // The process-wide number goes up when an open turns from unchanged to changed, not with
        // each row, to match the single decrement in flush or resetWindow.
        if (!isDirty()) gDirtyWindows.fetch_add(1);
        dirtyLo = std::min(dirtyLo, recno);
        dirtyHi = std::max(dirtyHi, recno);
        writeLow = std::min(writeLow, recno);
    }

    // Writes back the dirty rows, then the end marker when rows were added,
    // then the header with the count, the date and a new change counter.
    void flush() {
        if (dirtyHi < dirtyLo) return;
        if (gHasTestHook.load(std::memory_order_relaxed)) testPoint(QStringLiteral("writeback:") + name);
        // The log hears of the write-back while the file still has its old content.
        if (log) log->writingBack(*owner);
        // Row n starts at headerLen + (n - 1) * recLen: with a header of 97 bytes and rows of 20,
        // row 3 starts at 137.
        const off_t start = headerLen + static_cast<off_t>(dirtyLo - 1) * recLen;
        const size_t bytes = static_cast<size_t>(dirtyHi - dirtyLo + 1) * recLen;
        const char* src = win.data() + static_cast<size_t>(dirtyLo - winFirst) * recLen;
        char eof = 0x1A;
        // The end marker is written when the range reaches the last row and that row is new in the
        // file. Changing rows in the middle must not put a marker over the row that follows.
        if (dirtyHi > fileCount && dirtyHi == count) {
            // Rows and marker go out in one call, which saves a second write for an appended row.
            struct iovec iov[2] = {{const_cast<char*>(src), bytes}, {&eof, 1}};
            size_t total = bytes + 1;
            ssize_t r;
            do r = ::pwritev(fd, iov, 2, start);
            while (r < 0 && errno == EINTR);
            // A partial write is made good by writing both parts again from the start; the same
            // bytes land in the same places.
            if (r != static_cast<ssize_t>(total)) {
                if (r < 0) fail(QStringLiteral("No se pudo escribir en %1: %2").arg(path, sysError()));
                pwriteAll(fd, src, bytes, start, path);
                pwriteAll(fd, &eof, 1, start + static_cast<off_t>(bytes), path);
            }
        } else {
            pwriteAll(fd, src, bytes, start, path);
        }
        // The range is emptied before the header is written, so the rows just stored no longer
        // count as waiting. The header comes last, which means a reader that sees the new count
        // finds the rows already there.
        dirtyLo = INT_MAX;
        dirtyHi = 0;
        gDirtyWindows.fetch_sub(1);
        writeHeader();
    }

    void writeHeader() {
        char h[32];
        std::memcpy(h, header.constData(), 32);
        stampDate(h);
        putLe32(h + 4, static_cast<uint32_t>(count));
        // Raised with each header write, also when no row was added; other opens would not notice
        // a changed key from the row count alone.
        ++counter;
        putLe32(h + kCounterOffset, counter);
        pwriteAll(fd, h, 32, 0, path);
        std::memcpy(header.data(), h, 32);
        fileCount = count;
        physRows = std::max(physRows, count);
        // While the tags are kept current row by row, they match the header just written, so their
        // stamps move along. Otherwise this open's own write would look like a foreign one and
        // force a rebuild.
        if (!indexStale) {
            idxCounter = counter;
            idxCount = count;
        }
    }

    // Pointer to a row in the window (lock held). Sequential access loads
    // the window in large chunks, random access one row at a time.
    char* rowPtr(int recno) {
        if (recno >= winFirst && recno < winFirst + winRows) {
            lastAccess = recno;
            return win.data() + static_cast<size_t>(recno - winFirst) * recLen;
        }
        // Changed rows have to be stored before the window is replaced. This also raises
        // fileCount, on which the size of the next window depends.
        flush();
        const bool sequential = recno == lastAccess + 1;
        // One megabyte at a time for sequential reading: with rows of 200 bytes that is 1048576 /
        // 200 = 5242 rows. A single row is loaded otherwise.
        int n = sequential ? std::max(1, kChunkBytes / recLen) : 1;
        n = std::min(n, fileCount - recno + 1);
        if (n < 1) n = 1;
        // Filled with blanks first, so a read that ends early leaves blank rows and not bytes of
        // the former window.
        win.assign(static_cast<size_t>(n) * recLen, ' ');
        ssize_t got = preadAll(fd, win.data(), win.size(), headerLen + static_cast<off_t>(recno - 1) * recLen);
        if (got < 0) fail(QStringLiteral("No se pudo leer %1: %2").arg(path, sysError()));
        winFirst = recno;
        winRows = n;
        lastAccess = recno;
        return win.data();
    }

    // Size of the file with `rows` more rows and its end marker.
    qint64 bytesWith(qint64 rows) const {
        // The last 1 is the end marker. The sum is made in 64 bits, since count times row length
        // can pass the range of int.
        return headerLen + (static_cast<qint64>(count) + rows) * recLen + 1;
    }
    bool hasRoomFor(qint64 rows) const { return bytesWith(rows) <= kMaxTableBytes; }
    // Refuses, before anything is written, rows that would take the file
    // past the size other xBase readers open.
    void checkRoomFor(qint64 rows) const {
        if (bytesWith(rows) <= kMaxTableBytes) return;
        fail(QStringLiteral("La tabla %1 no puede crecer más: con %2 registros más pasaría de 2 GB, el tamaño "
                            "máximo que admiten las tablas. No se agregó ningún registro.")
                 .arg(name)
                 .arg(rows));
    }

    // A new blank row at the end (lock held).
    int appendRow(const char* row) {
        // `row` must not point into this table's own window, because making the slot may empty or
        // move the window before the copy is made.
        char* slot = appendSlot();
        std::memcpy(slot, row, static_cast<size_t>(recLen));
        return commitSlot();
    }

    // Room for a new blank row at the end of the window (lock held), not yet
    // counted: commitSlot() adds it, dropSlot() takes it back. The pointer
    // stays valid until the next row is added.
    char* appendSlot() {
        const int recno = count + 1;
        // The slot can follow on when the window already ends at the table's last row. Otherwise
        // the window is written back and starts anew at the new row.
        const bool tail = winRows > 0 && winFirst + winRows == recno;
        // The window is also closed when it reaches one megabyte, which limits the memory a long
        // run of appends takes under one lock.
        if (!tail || static_cast<int>(win.size()) + recLen > kChunkBytes) {
            flush();
            win.clear();
            // Room for a full chunk and one row more, so that the inserts that follow do not have
            // to move the window.
            win.reserve(static_cast<size_t>(std::max(1, kChunkBytes / recLen) + 1) * recLen);
            winFirst = recno;
            winRows = 0;
        }
        win.insert(win.end(), blankRow.begin(), blankRow.end());
        return win.data() + win.size() - recLen;
    }
    int commitSlot() {
        const int recno = count + 1;
        ++winRows;
        // The row counts from here on for this open; other opens see it after the write-back has
        // stored the new header.
        count = recno;
        lastAccess = recno;
        markDirty(recno);
        return recno;
    }
    // Neither count nor winRows knew of the slot yet, so cutting its bytes off undoes appendSlot.
    void dropSlot() { win.resize(win.size() - recLen); }

    // Reads a row's bytes without the lock.
    void readRaw(int recno, char* out) {
        flushSiblings();
        ssize_t got = preadAll(fd, out, recLen, headerLen + static_cast<off_t>(recno - 1) * recLen);
        if (got < 0) fail(QStringLiteral("No se pudo leer %1: %2").arg(path, sysError()));
        // Bytes missing at the end of the file are read as blanks.
        if (got < recLen) std::memset(out + got, ' ', recLen - got);
    }

    // Calls f(recno, row bytes) for rows first..last in storage order until
    // it returns false. Rows written meanwhile are read again.
    template <class F>
    void walkRows(int first, int last, F&& f) {
        if (lockDepth > 0) {
            for (int r = first; r <= last; ++r) {
                if (r > count) break;
                // Makes rowPtr take the request as sequential, so the pass loads large chunks even
                // when `f` has touched other rows in between.
                lastAccess = r - 1;
                if (!f(r, static_cast<const char*>(rowPtr(r)))) return;
            }
            return;
        }
        flushSiblings();
        // A pass without the lock has a buffer of its own and leaves the window alone, so `f` may
        // write through this same open.
        std::vector<char> buf;
        int bufFirst = 0, bufRows = 0;
        const int chunkRows = std::max(1, kChunkBytes / recLen);
        for (int r = first; r <= last; ++r) {
            if (r < bufFirst || r >= bufFirst + bufRows) {
                int n = std::min(chunkRows, last - r + 1);
                buf.resize(static_cast<size_t>(n) * recLen);
                ssize_t got = preadAll(fd, buf.data(), buf.size(), headerLen + static_cast<off_t>(r - 1) * recLen);
                if (got < 0) fail(QStringLiteral("No se pudo leer %1: %2").arg(path, sysError()));
                // An incomplete row at the end is left out; no complete row ends the pass, for
                // instance when the file has become shorter.
                n = static_cast<int>(got / recLen);
                if (n == 0) return;
                bufFirst = r;
                bufRows = n;
            }
            // Reset before each call, so that afterwards it holds the lowest row written by `f`
            // during this call.
            writeLow = INT_MAX;
            if (!f(r, static_cast<const char*>(buf.data() + static_cast<size_t>(r - bufFirst) * recLen))) return;
            // A write to a later row of the buffer makes the buffered copy old. With rows 1 to
            // 5000 loaded and `f` at row 10 writing row 12, the buffer is cut to rows 1 to 10, and
            // row 11 causes a new read.
            if (writeLow > r && writeLow < bufFirst + bufRows) bufRows = r - bufFirst + 1;
        }
    }

    // --- fields ---------------------------------------------------------------

    QString readMemo(const char* p, const FieldLayout& l) {
        uint32_t block = 0;
        // A 4-byte field holds the block number in binary; a wider one holds it as digits after
        // leading blanks.
        if (l.width == 4) {
            block = le32(p);
        } else {
            int i = 0;
            while (i < l.width && (p[i] == ' ' || p[i] == '\0')) ++i;
            for (; i < l.width && p[i] >= '0' && p[i] <= '9'; ++i) block = block * 10 + static_cast<uint32_t>(p[i] - '0');
        }
        // Block 0 holds the memo file's header, so a pointer of 0 stands for an empty memo.
        if (block == 0 || memoFd < 0) return QString();
        const off_t at = static_cast<off_t>(block) * memoBlock;
        QByteArray data;
        if (memoDbt && !memoDbt4) {
            // dBase III: text up to the 0x1A terminator.
            QByteArray chunk(memoBlock, Qt::Uninitialized);
            for (off_t pos = at;; pos += memoBlock) {
                ssize_t got = preadAll(memoFd, chunk.data(), memoBlock, pos);
                if (got <= 0) break;
                int end = chunk.left(static_cast<int>(got)).indexOf('\x1A');
                if (end >= 0) {
                    data.append(chunk.constData(), end);
                    break;
                }
                data.append(chunk.constData(), got);
                // Ends the search for the terminator once more than 64 MB are read, in case there
                // is none.
                if (data.size() > (64 << 20)) break;
            }
        } else {
            char h[8];
            if (preadAll(memoFd, h, 8, at) != 8) return QString();
            // The dBase IV length includes the 8 bytes of the block head, the FPT length does not.
            uint32_t len = memoDbt4 ? le32(h + 4) - 8 : be32(h + 4);
            // Lengths above 256 MB give an empty text. That covers a dBase IV length below 8 too,
            // since the unsigned subtraction wraps round to a huge number.
            if (len > (256u << 20)) return QString();
            data.resize(static_cast<int>(len));
            ssize_t got = preadAll(memoFd, data.data(), len, at + 8);
            if (got < 0) return QString();
            // A file that ends inside the text gives the part that is there.
            data.resize(static_cast<int>(got));
        }
        if (l.type != 'M') return QString::fromLatin1(data);
        return cp::decode(data.constData(), static_cast<int>(data.size()), cp);
    }

    // Writes a memo text into a new block (lock held); returns its number.
    uint32_t writeMemo(const QString& text, char type) {
        if (memoFd < 0) fail(QStringLiteral("La tabla %1 no tiene archivo de memos").arg(path));
        QByteArray data = type == 'M' ? cp::encode(text, cp) : text.toLatin1();
        // Each text goes to fresh blocks at the end; the blocks of a replaced text are not used
        // again. The table lock keeps two writers from taking the same block.
        uint32_t block = memoNext;
        // Without a usable number the first block behind the header is taken: (512 + 64 - 1) / 64
        // = 8 for blocks of 64 bytes.
        if (block == 0) block = memoDbt ? 1 : static_cast<uint32_t>((kFptHeader + memoBlock - 1) / memoBlock);
        QByteArray out;
        if (memoDbt && !memoDbt4) {
            out = data + "\x1A\x1A";
        } else {
            char h[8];
            if (memoDbt4) {
                h[0] = h[1] = static_cast<char>(0xFF);
                h[2] = 0x08;
                h[3] = 0x00;
                putLe32(h + 4, static_cast<uint32_t>(data.size() + 8));
            } else {
                // The block head says 1 for text and 0 for other content, followed by the length,
                // both big-endian.
                putBe32(h, type == 'M' ? 1u : 0u);
                putBe32(h + 4, static_cast<uint32_t>(data.size()));
            }
            out = QByteArray(h, 8) + data;
        }
        // Rounded up to whole blocks: a text of 100 bytes with its head makes 108, which takes 2
        // blocks of 64, and 20 zero bytes fill the rest.
        const uint32_t blocks = static_cast<uint32_t>((out.size() + memoBlock - 1) / memoBlock);
        out.append(QByteArray(static_cast<int>(blocks) * memoBlock - static_cast<int>(out.size()), '\0'));
        // The text is written before the next free block in the file's header. If this write
        // fails, the file still names the same block as free.
        pwriteAll(memoFd, out.constData(), static_cast<size_t>(out.size()), static_cast<off_t>(block) * memoBlock, memoPath);
        memoNext = block + blocks;
        char nh[4];
        if (memoDbt) putLe32(nh, memoNext);
        else putBe32(nh, memoNext);
        pwriteAll(memoFd, nh, 4, 0, memoPath);
        return block;
    }

    Value decode(const char* row, int i) {
        const FieldLayout& l = layout[i];
        if (isMemoType(l.type)) return Value(readMemo(row + l.offset, l));
        return decodeStored(l, cp, row);
    }

    // A record that takes the row's bytes; its fields are decoded when first
    // asked for, memo texts (which need the open memo file) at once.
    void takeRow(Record& r, const char* row) {
        r.takeRow(constDef, decoder, row, recLen);
        loadMemos(r, row);
    }
    void loadMemos(Record& r, const char* row) {
        // Setting a memo value also clears its pending flag, so the decoder, which would give
        // empty text, is not asked for it.
        if (hasMemoFields)
            for (int i = 0; i < static_cast<int>(layout.size()); ++i)
                if (isMemoType(layout[i].type)) r.setAt(i, Value(readMemo(row + layout[i].offset, layout[i])));
    }
    // Fields that are not memo fields.
    int plainFieldCount() const {
        // forEach compares this number with the fields it decodes ahead, to learn when they cover
        // the whole row but for memos.
        int n = 0;
        for (const FieldLayout& l : layout) n += isMemoType(l.type) ? 0 : 1;
        return n;
    }

    [[noreturn]] void doesNotFit(int i, const Value& v) const {
        const FieldDef& f = def->fields[i];
        fail(QStringLiteral("El valor %1 no cabe en el campo %2 de la tabla %3 (%4 %5,%6)")
                 .arg(v.toString(), f.name, name, QString(QChar(f.type)))
                 .arg(f.width)
                 .arg(f.decimals));
    }

    // Encodes a value into a row; memo fields are left to writeMemos.
    void encode(char* row, int i, const Value& v) const {
        // Writes exactly the field's bytes within `row`. A value that does not fit throws, so
        // callers work on a copy or on a slot not yet counted and the stored row is untouched.
        const FieldLayout& l = layout[i];
        char* p = row + l.offset;
        switch (l.type) {
        case 'C': {
            if (const QString* s = v.stringIf()) {
                int n = cp::encodeInto(*s, cp, p, l.width);
                if (n < l.width) std::memset(p + n, ' ', l.width - n);
            } else {
                // Values that are not text are stored in their text form; null becomes blanks.
                std::memset(p, ' ', l.width);
                if (!v.isNull()) cp::encodeInto(v.toString(), cp, p, l.width);
            }
            return;
        }
        case 'N': case 'F': {
            if (const Decimal* dec = v.decimalIf()) {
                // The direct formatter is tried first and the general one when it declines. The
                // value is refused when both decline.
                if (!formatNumberDirect(*dec, l.width, l.decimals, p) && !formatNumber(*dec, l.width, l.decimals, p))
                    doesNotFit(i, v);
            } else if (v.isNull()) {
                std::memset(p, ' ', l.width);
            } else if (!formatNumber(v.toDecimal(), l.width, l.decimals, p)) {
                doesNotFit(i, v);
            }
            return;
        }
        case 'D': {
            const QDate* dp = v.dateIf();
            QDate other;
            if (!dp) {
                other = v.toDate();
                dp = &other;
            }
            if (!dp->isValid() || l.width < 8) {
                // A null date is stored as blanks, which decodeStored reads back as null.
                std::memset(p, ' ', l.width);
                return;
            }
            // Dates repeat; the text of the field's last one is kept.
            if (dateCache.size() != layout.size()) dateCache.assign(layout.size(), {std::numeric_limits<qint64>::min(), {}});
            qint64& lastDay = dateCache[i].first;
            char* lastText = dateCache[i].second.data();
            const qint64 jd = dp->toJulianDay();
            // Another day than last time in this field: the eight digits are made anew, for
            // example 5 March 2024 gives 20240305.
            if (jd != lastDay) {
                int y = 0, m = 0, dd = 0;
                civilDate(jd, y, m, dd);
                // Years that do not fit four digits are stored as blanks. The cache is not
                // touched, so its day and text still belong together.
                if (y < 1 || y > 9999) {
                    std::memset(p, ' ', l.width);
                    return;
                }
                const int parts[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, dd / 10, dd % 10};
                for (int k = 0; k < 8; ++k) lastText[k] = static_cast<char>('0' + parts[k]);
                lastDay = jd;
            }
            std::memcpy(p, lastText, 8);
            return;
        }
        case 'L': {
            const bool* b = v.boolIf();
            p[0] = (b ? *b : v.toBool()) ? 'T' : 'F';
            return;
        }
        case 'I': {
            // Rounded to a whole number before the range test, as the field holds 32 bits and has
            // no decimals.
            Decimal d = v.toDecimal().rounded(0);
            long long n = d.toLongLong();
            if (n < INT32_MIN || n > INT32_MAX) doesNotFit(i, v);
            putLe32(p, static_cast<uint32_t>(static_cast<int32_t>(n)));
            return;
        }
        case 'Y': {
            Decimal d = v.toDecimal().rounded(4);
            __int128 m = d.mantissa();
            if (m > INT64_MAX || m < INT64_MIN) doesNotFit(i, v);
            int64_t x = static_cast<int64_t>(m);
            // Low half first, then high half, the way decodeStored puts them together.
            putLe32(p, static_cast<uint32_t>(x & 0xFFFFFFFF));
            putLe32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(x) >> 32));
            return;
        }
        case 'B': {
            double x = v.toDecimal().toDouble();  // the field's own binary format
            std::memcpy(p, &x, 8);
            return;
        }
        case 'T': {
            QDateTime t = v.toDateTime();
            if (!t.isValid()) {
                std::memset(p, 0, 8);
            } else {
                putLe32(p, static_cast<uint32_t>(t.date().toJulianDay()));
                putLe32(p + 4, static_cast<uint32_t>(t.time().msecsSinceStartOfDay()));
            }
            return;
        }
        // A type without a case here keeps the bytes already in the row; for a new row those are
        // blanks.
        default: return;
        }
    }

    void putMemoPointer(char* row, int i, uint32_t block) const {
        const FieldLayout& l = layout[i];
        char* p = row + l.offset;
        if (l.width == 4) {
            // Digits are right-aligned in a wide field: block 8 in a width of 10 is nine blanks
            // and an 8. Block 0 becomes blanks there or a binary 0 here, and readMemo takes both
            // as no text.
            putLe32(p, block);
        } else {
            std::memset(p, ' ', l.width);
            if (block != 0) {
                QByteArray s = QByteArray::number(block);
                if (s.size() <= l.width) std::memcpy(p + l.width - s.size(), s.constData(), s.size());
            }
        }
    }

    // Field i of the table from a record of any structure (by name).
    const Value* valueFor(const Record& r, int i, const std::vector<int>* map) const {
        // A record made by this table shares its structure object, so the position serves
        // directly. Otherwise the field is found by name, or through `map` if given, and nullptr
        // says that the record has no such field.
        if (r.def() == def.get()) return &r.at(i);
        int j = map ? (*map)[i] : (r.def() ? r.def()->fieldIndex(def->fields[i].name) : -1);
        return j >= 0 ? &r.at(j) : nullptr;
    }

    // Positions of this table's fields in another structure, kept for the
    // structure last asked about (while it is alive).
    std::weak_ptr<const TableDef> mapOwner;
    std::vector<int> mapCache;
    // The returned list is overwritten by the next call with a record of another structure, so it
    // is not to be kept.
    const std::vector<int>& mapFor(const Record& r) {
        std::shared_ptr<const TableDef> owner = r.sharedDef();
        if (!owner) {
            // A record without a structure has none of the fields, so the list holds -1
            // throughout.
            mapOwner.reset();
            mapCache = mapFrom(nullptr);
        } else if (mapOwner.lock() != owner) {
            mapCache = mapFrom(owner.get());
            // Held as a weak pointer and not as a plain address: a new structure could get the
            // address of one already freed and would then be given the wrong positions.
            mapOwner = owner;
        }
        return mapCache;
    }

    std::vector<int> mapFrom(const TableDef* other) const {
        std::vector<int> m(def->fields.size(), -1);
        if (!other) return m;
        for (size_t i = 0; i < def->fields.size(); ++i) m[i] = other->fieldIndex(def->fields[i].name);
        return m;
    }

    Record decodeRecord(const char* row) {
        Record r;
        takeRow(r, row);
        return r;
    }

    // --- index tags ---------------------------------------------------------------

    TagState* findTag(const QString& tag) {
        for (auto& t : tags)
            if (t.def.name.compare(tag, Qt::CaseInsensitive) == 0) return &t;
        return nullptr;
    }

    TagState& tagOrFail(const QString& tag) {
        // The result points into the tags vector and goes bad when addTag makes the vector grow.
        TagState* t = findTag(tag);
        if (!t) fail(QStringLiteral("La tabla %1 no tiene el índice %2").arg(name, tag));
        return *t;
    }

    QByteArray rowKey(TagState& t, const char* row, std::vector<Value>& scratch) {
        // Decodes just the fields the expression uses. `scratch` must have one slot for each field
        // of the table, as the expression looks values up by field position.
        for (int f : t.expr.fields()) scratch[f] = decode(row, f);
        return t.expr.sortKey(t.expr.eval(scratch), cp);
    }

    void rebuildIndex() {
        // Reads the whole table once and fills the tags together. Rows marked deleted get entries
        // as well, and rowsOf leaves them out through `deleted`, so marking and recalling a row
        // need no change of keys.
        std::vector<Value> scratch(def->fields.size());
        for (auto& t : tags) {
            t.entries.clear();
            t.keyOf.assign(count, QByteArray());
        }
        deleted.assign(count, 0);
        walkRows(1, count, [&](int r, const char* row) {
            deleted[r - 1] = row[0] == '*';
            for (auto& t : tags) {
                QByteArray k = rowKey(t, row, scratch);
                t.entries.emplace(k, r);
                t.keyOf[r - 1] = std::move(k);
            }
            return true;
        });
        indexBuilt = true;
        indexStale = false;
        idxCount = count;
        idxCounter = counter;
    }

    bool indexLive() const { return indexBuilt && !indexStale; }

    void ensureIndex() {
        if (tags.empty()) return;
        if (lockDepth > 0) {
            // Under the lock nobody else can have written, so this open's own state decides.
            // Appended rows that still wait in the window leave idxCount behind count; they are
            // written back and the tags are rebuilt with them.
            if (!indexLive() || idxCount != count) {
                flush();
                rebuildIndex();
            }
            return;
        }
        // Without the lock the header is read for each search, and a changed counter or count
        // shows that another open has written.
        if (!exclusive) refreshHeader();
        if (!indexBuilt || indexStale || count != idxCount || counter != idxCounter) rebuildIndex();
    }

    // Keeps the tags current after this open changed row `recno` (lock held).
    void indexRow(int recno, const char* row, bool fresh) {
        // Nothing to keep current when the tags are missing or stale; the next search builds them
        // from the stored rows.
        if (!indexLive()) return;
        if (static_cast<int>(deleted.size()) < recno) deleted.resize(recno, 0);
        deleted[recno - 1] = row[0] == '*';
        std::vector<Value> scratch(def->fields.size());
        for (auto& t : tags) {
            if (static_cast<int>(t.keyOf.size()) < recno) t.keyOf.resize(recno);
            QByteArray k = rowKey(t, row, scratch);
            if (!fresh) {
                // Same key as before: the entry stays. Otherwise the old pair is erased through
                // keyOf, so the row does not stand under two keys.
                if (t.keyOf[recno - 1] == k) continue;
                t.entries.erase({t.keyOf[recno - 1], recno});
            }
            t.entries.emplace(k, recno);
            t.keyOf[recno - 1] = std::move(k);
        }
    }

    bool touchesTags(const std::vector<int>& fields) const {
        // Tells whether a changed field takes part in some tag's key; if not, replaceFields leaves
        // the tags alone.
        for (const auto& t : tags)
            for (int f : t.expr.fields())
                if (std::find(fields.begin(), fields.end(), f) != fields.end()) return true;
        return false;
    }

    // Rows of a tag whose sort key starts with `prefix` (exact for number
    // keys), in tag order; unique tags keep the first row of each key.
    std::vector<int> rowsOf(TagState& t, const QString& prefix, bool exactText, bool withDeleted) {
        ensureIndex();
        std::vector<int> out;
        bool ok = true;
        QByteArray p = prefix.isEmpty() ? QByteArray() : t.expr.sortKeyOfText(prefix, cp, &ok);
        // Text that cannot be turned into a key of this tag matches nothing, which is an empty
        // result and not an error.
        if (!ok) return out;
        const bool number = t.expr.kind() == keys::Kind::Number;
        // Stored text is padded with blanks, so blanks at the end of the sought text are dropped
        // before comparing.
        if (exactText && !number) {
            while (p.endsWith(' ')) p.chop(1);
        }
        // Record numbers start at 1, so the pair with 0 sorts before the first row that has this
        // key.
        auto it = p.isEmpty() ? t.entries.begin() : t.entries.lower_bound({p, 0});
        const QByteArray* runKey = nullptr;
        for (; it != t.entries.end(); ++it) {
            const QByteArray& k = it->first;
            if (!p.isEmpty()) {
                // Keys are sorted, so the first one that no longer matches ends the search.
                if (number ? k != p : !k.startsWith(p)) break;
                // An exact search accepts nothing but blanks after the text: "A1" finds "A1   "
                // and passes over "A10". It goes on after a miss, because matching keys may still
                // follow.
                if (exactText && !number) {
                    bool blanks = true;
                    for (qsizetype i = p.size(); i < k.size(); ++i)
                        if (k[i] != ' ') {
                            blanks = false;
                            break;
                        }
                    if (!blanks) continue;
                }
            }
            // The first row stands for its key in a unique tag. This comes before the test for
            // deleted rows, so a deleted first row still hides the later rows with the same key.
            if (t.def.unique) {
                if (runKey && *runKey == k) continue;
                runKey = &k;
            }
            int r = it->second;
            if (!withDeleted && r - 1 < static_cast<int>(deleted.size()) && deleted[r - 1]) continue;
            out.push_back(r);
        }
        // Entries are kept ascending in every case, and a descending tag turns the finished list
        // round. Rows with equal keys therefore come in falling record order.
        if (t.def.descending) std::reverse(out.begin(), out.end());
        return out;
    }

    void addTag(const TagDef& tag) {
        if (findTag(tag.name)) fail(QStringLiteral("La tabla %1 ya tiene el índice %2").arg(name, tag.name));
        // Parsing the expression comes first and may throw, for instance for a field the table
        // lacks; neither list of tags has changed then.
        tags.push_back(TagState{tag, keys::KeyExpr(tag.expression, *def), {}, {}});
        def->tags.push_back(tag);
        // The tags are rebuilt together at the next search, so adding several in a row costs one
        // pass.
        indexBuilt = false;
    }

    // --- rewriting (exclusive) ----------------------------------------------------

    void requireExclusive(const char* what) const {
        checkWritable();
        if (!exclusive)
            fail(QStringLiteral("%1 de la tabla %2 requiere uso exclusivo").arg(QLatin1String(what), name));
    }

    // Writes a new table file beside the old one and renames it over it.
    // `rows` writes the rows at the given offset and returns their number.
    void rewrite(const std::function<int(int tfd, off_t at)>& rows) {
        struct stat st {};
        ::fstat(fd, &st);
        // The old file stays complete under its name until the rename, so a failure on the way
        // leaves the table as it was.
        const QString tmp = tempPathIn(folder, name, "new");
        int tfd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (tfd < 0) fail(QStringLiteral("No se pudo crear %1: %2").arg(tmp, sysError()));
        if (::fchown(tfd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not a member of that group: the file keeps the running user's.
        }
        ::fchmod(tfd, st.st_mode & 07777);
        try {
            // The old header with its field descriptors is the starting point; count, date and
            // counter are put in after the rows are written and counted.
            QByteArray h = header;
            pwriteAll(tfd, h.constData(), static_cast<size_t>(h.size()), 0, tmp);
            int n = rows(tfd, headerLen);
            char eof = 0x1A;
            pwriteAll(tfd, &eof, 1, headerLen + static_cast<off_t>(n) * recLen, tmp);
            stampDate(h.data());
            putLe32(h.data() + 4, static_cast<uint32_t>(n));
            putLe32(h.data() + kCounterOffset, counter + 1);
            pwriteAll(tfd, h.constData(), 32, 0, tmp);
            // The content must be on the disk before the rename. Otherwise a crash could leave the
            // table's name on a file without its rows.
            if (::fsync(tfd) != 0) fail(QStringLiteral("No se pudo escribir en %1: %2").arg(tmp, sysError()));
            // The new file is locked before it gets the table's name, so no other open can slip in
            // between the rename and the end of the exclusive use.
            if (!ofdLock(tfd, F_WRLCK, kOpenMarker, 1)) fail(QStringLiteral("No se pudo bloquear %1").arg(tmp));
            if (::rename(nativePath(tmp).constData(), nativePath(path).constData()) != 0)
                fail(QStringLiteral("No se pudo reemplazar %1: %2").arg(path, sysError()));
            fsyncFolder(folder);
            ::close(fd);
            fd = tfd;
            // The new file has another inode, so the open moves to that entry in the list.
            unregisterFile();
            registerFile();
            header = h;
            count = fileCount = physRows = n;
            counter = counter + 1;
        } catch (...) {
            ::close(tfd);
            ::unlink(nativePath(tmp).constData());
            throw;
        }
        // The window holds rows by their old numbers and the tags do too, so both are dropped.
        resetWindow();
        indexBuilt = false;
    }
};

// ---------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)) { d->owner = this; }

// Kept as a plain pointer: the log must outlive the table's writes or be taken off with nullptr.
void Table::setChangeLog(ChangeLog* log) { d->log = log; }

void Table::writeBack() {
    // Without the lock nothing waits, since a write then stores its row before it returns.
    if (d->lockDepth > 0) d->flush();
}

// Takes back the writes of an interrupted operation. `before` holds the old bytes of changed rows,
// startRows the count before the operation and lastRows the count after its own appends.
void Table::undo(int startRows, int lastRows, const std::vector<std::pair<int, QByteArray>>& before) {
    Impl& t = *d;
    if (t.lockDepth == 0 && !t.exclusive) t.fail(QStringLiteral("Deshacer en %1 requiere su bloqueo").arg(t.name));
    t.checkWritable();
    // Rows not yet written are simply forgotten. The header is then read again, so count tells
    // what has really reached the file.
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
        // With a start of 100 rows and three appended, a count of 103 means they are the last
        // ones, and the file is cut back to 100. A count of 105 means that others have added rows
        // behind them, so 101 to 103 are marked deleted and the numbers of 104 and 105 stay.
        if (t.count <= lastRows) {
            t.count = startRows;
            const off_t end = t.headerLen + static_cast<off_t>(startRows) * t.recLen;
            char eof = 0x1A;
            pwriteAll(t.fd, &eof, 1, end, t.path);
            if (::ftruncate(t.fd, end + 1) != 0)
                t.fail(QStringLiteral("No se pudo escribir en %1: %2").arg(t.path, sysError()));
            t.physRows = startRows;
        } else {
            const char mark = '*';
            for (int r = startRows + 1; r <= lastRows; ++r)
                pwriteAll(t.fd, &mark, 1, t.headerLen + static_cast<off_t>(r - 1) * t.recLen, t.path);
        }
    }
    // The new counter in the header makes other opens rebuild tags that still hold the withdrawn
    // rows.
    t.writeHeader();
    // writeHeader does not lower physRows, so it is set here to the rows left after the cut.
    t.physRows = t.count;
    t.memoNext = t.readMemoNext();
    t.indexBuilt = false;
}

Table::~Table() {
    if (d && d->lockDepth > 0) {
        // However deep the lock was nested, one unlock now writes the rows and releases it. Errors
        // cannot leave a destructor; code that must know of them unlocks itself beforehand.
        d->lockDepth = 1;
        try {
            d->unlock();
        } catch (...) {
        }
    }
}

QString Table::findFile(const QString& folder, const QString& name, const QString& ext) {
    checkBareName(name);
    const QString wanted = name + '.' + ext;
    QDir dir(folder);
    // The upper-case name is tried directly, which saves reading the folder. The search without
    // regard to case follows for files that came with other spellings, and an empty string means
    // there is none.
    const QString upper = dir.filePath(wanted.toUpper());
    if (QFileInfo(upper).isFile()) return upper;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return QString();
}

bool Table::exists(const QString& folder, const QString& name) { return !findFile(folder, name).isEmpty(); }

// Opens the file, takes the marker lock, checks that the file still has its name and then reads
// the structure. Shared opens take a read lock on the marker and exclusive ones a write lock. It
// does not wait: a conflict is an error at once.
std::unique_ptr<Table> Table::open(const QString& folder, const QString& name, OpenMode mode) {
    checkBareName(name);
    auto d = std::make_unique<Impl>();
    d->folder = folder;
    d->name = name.toUpper();
    d->exclusive = mode == OpenMode::Exclusive;
    for (int attempt = 0;; ++attempt) {
        d->path = findFile(folder, name);
        if (d->path.isEmpty())
            throw TableError(QStringLiteral("No existe la tabla %1 en %2").arg(d->name, folder));
        const QByteArray np = nativePath(d->path);
        d->readOnly = false;
        int fd = ::open(np.constData(), O_RDWR | O_CLOEXEC);
        // Without the right to write, the table opens for reading. Other errors are reported as
        // they are.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            fd = ::open(np.constData(), O_RDONLY | O_CLOEXEC);
            d->readOnly = true;
        }
        if (fd < 0) throw TableError(QStringLiteral("No se pudo abrir %1: %2").arg(d->path, sysError()));
        // Exclusive use needs a write lock, and the system grants that just on a descriptor opened
        // for writing.
        if (d->exclusive && d->readOnly) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 es de solo lectura y no se puede usar en exclusiva").arg(d->path));
        }
        bool locked = false;
        try {
            locked = ofdLock(fd, d->exclusive ? F_WRLCK : F_RDLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (d->exclusive) {
            if (!locked) {
                ::close(fd);
                throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(d->name));
            }
        } else if (!locked) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 está en uso exclusivo por otro usuario").arg(d->name));
        }
        // A pack or zap elsewhere may have renamed a new file over this one.
        struct stat a {}, b {};
        // The descriptor and the name must still mean the same file. If not, the old file has been
        // replaced between open and lock, and rows written to it would be lost, so the open is
        // tried again.
        if (::fstat(fd, &a) == 0 && ::stat(np.constData(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            d->fd = fd;
            break;
        }
        ::close(fd);
        // Ends the retries after 22 attempts, so a file that is replaced over and over does not
        // hold the caller for good.
        if (attempt > 20) throw TableError(QStringLiteral("No se pudo abrir %1").arg(d->path));
    }
    d->registerFile();
    d->readStructure();
    d->constDef = d->def;
    {
        auto dec = std::make_shared<StoredRowDecoder>();
        // Positions and code page are copied, since the decoder lives on in records after the
        // table is closed.
        dec->layout = d->layout;
        dec->cp = d->cp;
        d->decoder = std::move(dec);
    }
    // The tags come from the declared structure; index files beside the table are not read.
    if (const TableDef* declared = findTableDef(d->name)) {
        for (const TagDef& t : declared->tags) {
            try {
                d->addTag(t);
            } catch (const TableError&) {
                // A tag over a field this file lacks is left out.
            }
        }
    }
    return std::unique_ptr<Table>(new Table(std::move(d)));
}

void Table::create(const QString& folder, const TableDef& def, bool replace) {
    checkBareName(def.name);
    const QString upperName = def.name.toUpper();
    if (def.fields.empty()) throw TableError(QStringLiteral("La tabla %1 no tiene campos").arg(upperName));
    bool memo = false;
    int recLen = 1;
    QStringList seen;
    for (const FieldDef& f : def.fields) {
        const QString n = f.name.toUpper();
        // Names are compared in upper case, so two that differ just in case count as the same
        // field.
        bool ok = !n.isEmpty() && n.size() <= 10 && !seen.contains(n);
        for (QChar c : n) ok = ok && c.unicode() < 128 && (c.isLetterOrNumber() || c == '_');
        switch (f.type) {
        case 'C': ok = ok && f.width >= 1 && f.width <= 254; break;
        // A number takes at most 20 characters, and its decimals must leave room for at least one
        // more.
        case 'N': case 'F': ok = ok && f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals < f.width; break;
        case 'D': ok = ok && f.width == 8; break;
        case 'L': ok = ok && f.width == 1; break;
        case 'M': ok = ok && (f.width == 10 || f.width == 4); memo = true; break;
        default: ok = false;
        }
        if (!ok)
            throw TableError(QStringLiteral("El campo %1 (%2 %3,%4) de la tabla %5 no es válido")
                                 .arg(f.name, QString(QChar(f.type)))
                                 .arg(f.width)
                                 .arg(f.decimals)
                                 .arg(upperName));
        seen << n;
        // A memo pointer is written 10 wide even if 4 was declared; the descriptor below does the
        // same, so the sums agree.
        recLen += f.type == 'M' ? 10 : f.width;
    }
    // The header has 16 bits for the row length.
    if (recLen > 65535) throw TableError(QStringLiteral("Los registros de la tabla %1 son demasiado largos").arg(upperName));

    QString target = findFile(folder, upperName);
    if (!target.isEmpty()) {
        if (!replace) throw TableError(QStringLiteral("La tabla %1 ya existe en %2").arg(upperName, folder));
        int fd = ::open(nativePath(target).constData(), O_RDWR | O_CLOEXEC);
        bool free = false;
        try {
            // The write lock succeeds when no other open holds the marker, that is, when nobody
            // uses the table to be replaced. It ends with the close that follows.
            free = fd >= 0 && ofdLock(fd, F_WRLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (fd >= 0) ::close(fd);
        if (!free) throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(upperName));
    } else {
        target = QDir(folder).filePath(upperName + ".DBF");
    }

    const int n = static_cast<int>(def.fields.size());
    // 32 fixed bytes, 32 for each field and the end mark: three fields give 32 + 96 + 1 = 129.
    const int headerLen = 32 + 32 * n + 1;
    // One byte more for the end marker that follows the header of a table without rows.
    QByteArray h(headerLen + 1, '\0');
    h[0] = static_cast<char>(memo ? 0xF5 : 0x03);
    stampDate(h.data());
    putLe16(h.data() + 8, static_cast<uint16_t>(headerLen));
    putLe16(h.data() + 10, static_cast<uint16_t>(recLen));
    h[29] = static_cast<char>(cp::headerByte(cp::CodePage::Cp1252));
    int offset = 1;
    for (int i = 0; i < n; ++i) {
        const FieldDef& f = def.fields[i];
        char* p = h.data() + 32 + 32 * i;
        QByteArray nm = f.name.toUpper().toLatin1();
        std::memcpy(p, nm.constData(), static_cast<size_t>(nm.size()));
        p[11] = f.type;
        const int width = f.type == 'M' ? 10 : f.width;
        putLe32(p + 12, static_cast<uint32_t>(offset));
        p[16] = static_cast<char>(width);
        p[17] = static_cast<char>(f.type == 'N' || f.type == 'F' ? f.decimals : 0);
        offset += width;
    }
    h[headerLen - 1] = 0x0D;
    h[headerLen] = 0x1A;

    // Writes to a temporary file and renames it, so readers find either the old file or the
    // complete new one.
    auto writeFile = [&](const QString& dest, const QByteArray& bytes) {
        const QString tmp = tempPathIn(folder, upperName, "create");
        int fd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw TableError(QStringLiteral("No se pudo crear %1: %2").arg(dest, sysError()));
        try {
            pwriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, tmp);
            ::fsync(fd);
        } catch (...) {
            ::close(fd);
            ::unlink(nativePath(tmp).constData());
            throw;
        }
        ::close(fd);
        // Called before the rename, while the file to be replaced still exists to copy group and
        // mode from.
        Table::keepPermissions(dest, tmp);
        if (::rename(nativePath(tmp).constData(), nativePath(dest).constData()) != 0) {
            ::unlink(nativePath(tmp).constData());
            throw TableError(QStringLiteral("No se pudo crear %1: %2").arg(dest, sysError()));
        }
    };

    const QString oldMemo = findFile(folder, QFileInfo(target).completeBaseName(), QStringLiteral("FPT"));
    const QString oldDbt = findFile(folder, QFileInfo(target).completeBaseName(), QStringLiteral("DBT"));
    if (memo) {
        QByteArray m(kFptHeader, '\0');
        // The next free block of an empty memo file is the one right behind the header: 512 / 64 =
        // 8.
        putBe32(m.data(), static_cast<uint32_t>(kFptHeader / 64));
        m[6] = 0;
        m[7] = 64;
        // The memo file is put in place before the table, so a table with memo fields does not
        // appear without its memo file.
        writeFile(oldMemo.isEmpty() ? QDir(folder).filePath(upperName + ".FPT") : oldMemo, m);
    } else if (!oldMemo.isEmpty()) {
        QFile::remove(oldMemo);
    }
    // A DBT file left from an earlier table would be taken for this table's memo file if the FPT
    // were missing.
    if (!oldDbt.isEmpty()) QFile::remove(oldDbt);
    writeFile(target, h);
    fsyncFolder(folder);
}

void Table::erase(const QString& folder, const QString& name) {
    const QString path = findFile(folder, name);
    if (!path.isEmpty()) {
        int fd = ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
        // A file that cannot be opened cannot be tested for other users either; it counts as free
        // and its removal is tried.
        bool free = fd < 0;
        try {
            free = free || ofdLock(fd, F_WRLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (!free) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(name.toUpper()));
        }
        // Removed while the write lock is still held, so nobody can open the table between the
        // test and the removal.
        QFile::remove(path);
        if (fd >= 0) ::close(fd);
    }
    // The companions go even when the table itself is missing, which clears what an interrupted
    // removal left behind.
    for (const char* ext : {"FPT", "DBT", "CDX", "IDX"}) {
        const QString p = findFile(folder, name, QLatin1String(ext));
        if (!p.isEmpty()) QFile::remove(p);
    }
}

const TableDef& Table::def() const { return *d->def; }
QString Table::name() const { return d->name; }
QString Table::path() const { return d->path; }
QString Table::folder() const { return d->folder; }
bool Table::isExclusive() const { return d->exclusive; }
bool Table::isReadOnly() const { return d->readOnly; }
QString Table::damage() const { return d->damage; }

// --- rows ------------------------------------------------------------------

int Table::recordCount() {
    // Under the lock or in exclusive use the count in memory is current and also includes rows not
    // yet written back.
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    return d->count;
}

int Table::deletedCount() {
    // The header holds no such number, so this reads the whole table.
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    int n = 0;
    d->walkRows(1, d->count, [&](int, const char* row) {
        if (row[0] == '*') ++n;
        return true;
    });
    return n;
}

bool Table::isDeleted(int recno) {
    d->checkRecno(recno);
    if (d->lockDepth > 0) return d->rowPtr(recno)[0] == '*';
    d->flushSiblings();
    // Stays blank when the file ends before this row, so such a row counts as not deleted.
    char c = ' ';
    if (preadAll(d->fd, &c, 1, d->headerLen + static_cast<off_t>(recno - 1) * d->recLen) < 0)
        throw TableError(QStringLiteral("No se pudo leer %1: %2").arg(d->path, sysError()));
    return c == '*';
}

Record Table::read(int recno) {
    d->checkRecno(recno);
    // Under the lock the row comes from the window, where changes not yet stored are visible.
    if (d->lockDepth > 0) return d->decodeRecord(d->rowPtr(recno));
    std::vector<char> row(d->recLen);
    d->readRaw(recno, row.data());
    return d->decodeRecord(row.data());
}

void Table::readInto(int recno, Record& r) {
    d->checkRecno(recno);
    if (d->lockDepth > 0) {
        d->takeRow(r, d->rowPtr(recno));
        return;
    }
    // One buffer for each thread is used again from call to call; the record copies the bytes, so
    // it does not depend on the buffer.
    thread_local std::vector<char> row;
    row.resize(static_cast<size_t>(d->recLen));
    d->readRaw(recno, row.data());
    d->takeRow(r, row.data());
}

Value Table::value(int recno, const QString& field) {
    // The name is resolved before the row is read, and just this field is decoded, which is
    // cheaper than read() for a single value.
    int i = d->def->fieldIndex(field);
    if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(field, d->name));
    d->checkRecno(recno);
    if (d->lockDepth > 0) return d->decode(d->rowPtr(recno), i);
    std::vector<char> row(d->recLen);
    d->readRaw(recno, row.data());
    return d->decode(row.data(), i);
}

Record Table::blank() const { return Record(d->def); }

namespace {

// Validated encoding of one row: every non-memo field written into `row`,
// memo texts kept for writing once the lock is held.
struct Encoded {
    // Appending from a table of another structure prepares its rows in this form before it takes
    // the lock.
    std::vector<char> row;
    std::vector<std::pair<int, QString>> memos;
};

}  // namespace

int Table::append(const Record& r) {
    d->checkWritable();
    const bool same = r.def() == d->def.get();
    static const std::vector<int> none;
    // A record of another structure is matched by field name. Fields it lacks get their blank
    // value, and its surplus fields are ignored.
    const std::vector<int>& map = same ? none : d->mapFor(r);
    Impl::WriteScope scope(*d);
    // Tested before the slot is made and before a memo text is written, so a full table is left
    // unchanged.
    d->checkRoomFor(1);
    // The row is encoded in place at the end of the window; a value that does
    // not fit takes it back before anything is written.
    char* row = d->appendSlot();
    thread_local std::vector<std::pair<int, QString>> memos;
    // The list belongs to the thread and is used again; an append that failed may have left
    // entries in it.
    memos.clear();
    try {
        if (same) {
            // Numbers first in one loop of their own, texts next, the rest after.
            for (int i : d->numberFields) {
                const Value& v = r.at(i);
                const FieldLayout& l = d->layout[i];
                const Decimal* dec = v.decimalIf();
                // Whatever the quick path does not take goes to encode, which also raises the
                // error for a value that does not fit.
                if (!dec || !formatNumberDirect(*dec, l.width, l.decimals, row + l.offset, true)) d->encode(row, i, v);
            }
            for (int i : d->charFields) {
                const Value& v = r.at(i);
                const FieldLayout& l = d->layout[i];
                if (const QString* text = v.stringIf())
                    cp::encodeInto(*text, d->cp, row + l.offset, l.width);  // the new row is blank
                else
                    d->encode(row, i, v);
            }
        }
        for (int i : same ? d->otherFields : d->allFields()) {
            const Value* v = same ? &r.at(i) : (map[i] >= 0 ? &r.at(map[i]) : nullptr);
            if (isMemoType(d->layout[i].type)) {
                // Texts wait until the other fields are encoded. A value that does not fit is thus
                // found before memo blocks are written that no row would use.
                d->putMemoPointer(row, i, 0);
                if (v && !v->toString().isEmpty()) memos.emplace_back(i, v->toString());
                continue;
            }
            if (v) d->encode(row, i, *v);
            else d->encode(row, i, blankValue(d->def->fields[i]));
        }
        for (auto& [i, text] : memos) d->putMemoPointer(row, i, d->writeMemo(text, d->layout[i].type));
    } catch (...) {
        d->dropSlot();
        throw;
    }
    // The row becomes part of the table here; up to this line an exception can still take the slot
    // back.
    int recno = d->commitSlot();
    // `row` is still good, as commitSlot counts the row without moving the window.
    d->indexRow(recno, row, true);
    scope.commit();
    return recno;
}

namespace {

void replaceFields(Table::Impl& d, int recno, const std::vector<std::pair<int, const Value*>>& fields) {
    d.checkWritable();
    Table::Impl::WriteScope scope(d);
    d.checkRecno(recno);
    char* live = d.rowPtr(recno);
    // Changes are made on a copy. If the third of five values does not fit, the stored row has
    // none of them.
    std::vector<char> row(live, live + d.recLen);
    std::vector<std::pair<int, QString>> memos;
    std::vector<int> changed;
    for (const auto& [i, v] : fields) {
        changed.push_back(i);
        if (isMemoType(d.layout[i].type)) memos.emplace_back(i, v->toString());
        else d.encode(row.data(), i, *v);
    }
    // Emptying a memo sets its pointer to 0 and needs no block; another text gets new blocks.
    for (auto& [i, text] : memos)
        d.putMemoPointer(row.data(), i, text.isEmpty() ? 0 : d.writeMemo(text, d.layout[i].type));
    live = d.rowPtr(recno);
    // The log receives the row's old bytes before they are overwritten, as undo needs them.
    if (d.log) d.log->changing(*d.owner, recno, live, d.recLen);
    std::memcpy(live, row.data(), row.size());
    d.markDirty(recno);
    // `live` already holds the new bytes; the old key is known from keyOf.
    if (d.touchesTags(changed)) d.indexRow(recno, live, false);
    scope.commit();
}

}  // namespace

void Table::replace(int recno, const Record& r) {
    std::vector<std::pair<int, const Value*>> fields;
    const bool same = r.def() == d->def.get();
    const std::vector<int>* map = same ? nullptr : &d->mapFor(r);
    for (int i = 0; i < static_cast<int>(d->layout.size()); ++i) {
        const Value* v = same ? &r.at(i) : d->valueFor(r, i, map);
        // Fields the record does not have are left out of the list and keep their stored values.
        if (v) fields.emplace_back(i, v);
    }
    replaceFields(*d, recno, fields);
}

void Table::replace(int recno, const std::vector<std::pair<QString, Value>>& values) {
    std::vector<std::pair<int, const Value*>> fields;
    fields.reserve(values.size());
    for (const auto& [name, v] : values) {
        int i = d->def->fieldIndex(name);
        // An unknown name throws before the lock is taken, so none of the other values is stored.
        if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(name, d->name));
        fields.emplace_back(i, &v);
    }
    replaceFields(*d, recno, fields);
}

namespace {

void setMark(Table::Impl& d, int recno, char mark) {
    d.checkWritable();
    Table::Impl::WriteScope scope(d);
    d.checkRecno(recno);
    char* row = d.rowPtr(recno);
    // A row that already has the mark is not written, so the change counter stays and other opens
    // keep their tags.
    if (row[0] != mark) {
        if (d.log) d.log->changing(*d.owner, recno, row, d.recLen);
        // The log may have read other rows through this table and moved the window, so the pointer
        // is fetched again.
        row = d.rowPtr(recno);
        row[0] = mark;
        d.markDirty(recno);
        // Keys do not contain the mark, so the flag is enough and the entries stay.
        if (d.indexLive() && recno - 1 < static_cast<int>(d.deleted.size())) d.deleted[recno - 1] = mark == '*';
    }
    scope.commit();
}

}  // namespace

void Table::markDeleted(int recno) { setMark(*d, recno, '*'); }
void Table::recall(int recno) { setMark(*d, recno, ' '); }

std::vector<int> Table::scan() {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    // Collects the numbers first, so the caller may change the table while going through them.
    std::vector<int> out;
    out.reserve(d->count);
    d->walkRows(1, d->count, [&](int r, const char* row) {
        if (row[0] != '*') out.push_back(r);
        return true;
    });
    return out;
}

namespace {

// A few threads that run slices of one job at a time; the calling thread
// runs slice 0 itself.
class SlicePool {
public:
    explicit SlicePool(int slices) : slices_(slices) {
        // Starts one thread less than there are slices, because the caller takes slice 0.
        for (int i = 1; i < slices_; ++i) workers_.emplace_back([this, i] { work(i); });
    }
    ~SlicePool() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        go_.notify_all();
        // The threads must be joined before the members they use go away.
        for (auto& t : workers_) t.join();
    }
    int slices() const { return slices_; }
    void run(const std::function<void(int)>& job) {
        {
            std::lock_guard<std::mutex> g(m_);
            // Stored as a pointer, not a copy. That works because run returns after the last slice
            // has finished with it.
            job_ = &job;
            pending_ = slices_ - 1;
            // A new number is how a thread tells a new job from the one it has just done, which
            // matters when a wake-up comes without cause or late.
            ++generation_;
            error_ = nullptr;
        }
        go_.notify_all();
        // An error in slice 0 is kept and not thrown yet: the other threads still use the job and
        // the caller's data.
        try {
            job(0);
        } catch (...) {
            std::lock_guard<std::mutex> g(m_);
            error_ = std::current_exception();
        }
        std::unique_lock<std::mutex> l(m_);
        done_.wait(l, [this] { return pending_ == 0; });
        job_ = nullptr;
        // When several slices fail, the error stored last is thrown.
        if (error_) std::rethrow_exception(error_);
    }

private:
    void work(int slice) {
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            {
                std::unique_lock<std::mutex> l(m_);
                go_.wait(l, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                // Copied while the mutex is held; the job itself then runs without it, so the
                // slices run side by side.
                job = job_;
            }
            try {
                (*job)(slice);
            } catch (...) {
                std::lock_guard<std::mutex> g(m_);
                error_ = std::current_exception();
            }
            std::lock_guard<std::mutex> g(m_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    int slices_;
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable go_, done_;
    const std::function<void(int)>* job_ = nullptr;
    unsigned long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

// Tables with fewer rows are read on the calling thread, without starting others.
constexpr int kParallelRows = 4096;

}  // namespace

void Table::forEach(const std::function<bool(int recno, const Record&)>& f) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    const int n = static_cast<int>(d->layout.size());
    const int total = d->count;
    // At most four threads, and one processor is left free. hardware_concurrency may return 0 for
    // unknown, which gives -1 here and leads to the plain pass.
    const int threads = std::min(4, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    if (d->lockDepth > 0 || total < kParallelRows || threads < 2) {
        // The same record is filled again for each row, so `f` has to copy what it wants to keep
        // beyond its call.
        Record rec;
        d->walkRows(1, total, [&](int r, const char* row) {
            if (row[0] == '*') return true;
            d->takeRow(rec, row);
            return f(r, rec);
        });
        return;
    }
    // A large table read without the lock: the records of a chunk of rows
    // take their bytes on several threads, which also decode ahead the
    // fields that `f` read in the chunk before; the others are decoded when
    // `f` asks for them. The chunk is then handed to `f` in storage order.
    // When `f` writes a row of the chunk that is still to come, reading
    // starts again after the row it was given.
    const int chunkRows = std::max(1, kChunkBytes / d->recLen);
    d->flushSiblings();
    std::vector<char> buf(static_cast<size_t>(chunkRows) * d->recLen);
    std::vector<Record> recs(static_cast<size_t>(chunkRows));
    std::vector<int> ahead;               // fields decoded ahead
    bool aheadAll = false;                // ... and they are all the fields but memos
    std::vector<unsigned char> read(static_cast<size_t>(n), 0);
    SlicePool pool(threads);
    int rows = 0;
    const std::function<void(int)> decodeSlice = [&](int slice) {
        // Rounded up: 10 rows on 4 threads make 3 for each slice, so the slices take 0-2, 3-5, 6-8
        // and 9. The limit in `end` covers the short last slice.
        const int per = (rows + pool.slices() - 1) / pool.slices();
        const int end = std::min(rows, (slice + 1) * per);
        for (int j = slice * per; j < end; ++j) {
            const char* row = buf.data() + static_cast<size_t>(j) * d->recLen;
            if (row[0] == '*') continue;
            Record& rec = recs[j];
            if (aheadAll) {
                // `f` reads every field: decoded at once, no bytes kept.
                rec.takeDecoded(d->constDef, *d->decoder, row, ahead);
                // Several threads read the memo file through one descriptor. This works because
                // preadAll names its offset and does not share a file position.
                d->loadMemos(rec, row);
            } else {
                d->takeRow(rec, row);
                // `ahead` holds no memo fields: these are already set, and loadTaken expects
                // fields not yet decoded.
                rec.loadTaken(ahead);
            }
        }
    };
    constexpr int kSampleEvery = 64;   // rows between looks at what `f` read
    for (int first = 1; first <= total;) {
        const int want = std::min(chunkRows, total - first + 1);
        ssize_t got = preadAll(d->fd, buf.data(), static_cast<size_t>(want) * d->recLen,
                               d->headerLen + static_cast<off_t>(first - 1) * d->recLen);
        if (got < 0) throw TableError(QStringLiteral("No se pudo leer %1: %2").arg(d->path, sysError()));
        // Counts complete rows; none at all ends the pass even if the count promised more.
        rows = static_cast<int>(got / d->recLen);
        if (rows == 0) return;
        // The worker threads touch recs and `ahead` during this call alone. Afterwards the calling
        // thread may use and change them without a lock.
        pool.run(decodeSlice);
        int next = first + rows;
        int sampled = 0;
        for (int j = 0; j < rows; ++j) {
            if (buf[static_cast<size_t>(j) * d->recLen] == '*') continue;
            const int recno = first + j;
            d->writeLow = INT_MAX;
            const bool more = f(recno, recs[j]);
            // Looks at the first live row of a chunk and then at each 64th. A field found decoded
            // there joins `ahead` and is prepared on the threads from the next chunk on.
            if (sampled++ % kSampleEvery == 0)
                for (int i = 0; i < n; ++i)
                    if (!read[i] && !isMemoType(d->layout[i].type) && recs[j].isLoaded(i)) {
                        read[i] = 1;
                        ahead.push_back(i);
                        aheadAll = static_cast<int>(ahead.size()) == d->plainFieldCount();
                    }
            if (!more) return;
            // `f` has written a row of this chunk that is still to come, so its decoded copy is
            // old. With a chunk of 1 to 5000 and `f` at 10 writing row 12, the next chunk starts
            // at row 11.
            if (d->writeLow > recno && d->writeLow < first + rows) {
                next = recno + 1;
                break;
            }
        }
        first = next;
    }
}

// --- whole-table operations ------------------------------------------------

void Table::zap() {
    d->requireExclusive("Vaciar");
    // Stores waiting rows first; the rewrite then replaces the file by one that has just the
    // header.
    d->flush();
    d->rewrite([](int, off_t) { return 0; });
    // Only an FPT file is started afresh; a DBT memo file keeps its texts, to which no row points
    // any more.
    if (d->memoFd >= 0 && !d->memoDbt) {
        QByteArray m(kFptHeader, '\0');
        char old[8] = {};
        preadAll(d->memoFd, old, 8, 0);
        std::memcpy(m.data() + 4, old + 4, 4);  // block size kept
        putBe32(m.data(), static_cast<uint32_t>((kFptHeader + d->memoBlock - 1) / d->memoBlock));
        const QString tmp = tempPathIn(d->folder, d->name, "memo");
        int mfd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // If the new memo file cannot be made, the old one stays in use. Its texts then take up
        // space but belong to no row.
        if (mfd >= 0) {
            bool ok = ::pwrite(mfd, m.constData(), kFptHeader, 0) == kFptHeader && ::fsync(mfd) == 0 &&
                      ::rename(nativePath(tmp).constData(), nativePath(d->memoPath).constData()) == 0;
            if (ok) {
                ::close(d->memoFd);
                // The descriptor has to change with the file: the old one refers to a file that no
                // longer has a name.
                d->memoFd = mfd;
            } else {
                ::close(mfd);
                ::unlink(nativePath(tmp).constData());
            }
        }
        // The number in memory must agree with the memo file now in use, or the next text would go
        // behind a gap.
        d->memoNext = d->readMemoNext();
    }
}

void Table::pack() {
    d->requireExclusive("Compactar");
    d->flush();
    // Taken after flush, so rows that were waiting are counted and can be read from the file.
    const int total = d->count;
    const int recLen = d->recLen;
    d->rewrite([&](int tfd, off_t at) {
        std::vector<char> out;
        out.reserve(kChunkBytes + recLen);
        int kept = 0;
        off_t pos = at;
        d->resetWindow();
        const int saved = d->lockDepth;
        // With a depth of 0 walkRows takes its own buffer and does not load the window. The true
        // depth is put back on both ways out.
        d->lockDepth = 0;  // read the file directly
        try {
            d->walkRows(1, total, [&](int, const char* row) {
                if (row[0] == '*') return true;
                out.insert(out.end(), row, row + recLen);
                ++kept;
                // Live rows are gathered and written in pieces of about one megabyte, which limits
                // the memory for large tables.
                if (static_cast<int>(out.size()) >= kChunkBytes) {
                    pwriteAll(tfd, out.data(), out.size(), pos, d->path);
                    pos += static_cast<off_t>(out.size());
                    out.clear();
                }
                return true;
            });
        } catch (...) {
            d->lockDepth = saved;
            throw;
        }
        d->lockDepth = saved;
        if (!out.empty()) pwriteAll(tfd, out.data(), out.size(), pos, d->path);
        // The number of kept rows becomes the new count. Rows behind a removed one get lower
        // numbers, so record numbers from before are no longer good.
        return kept;
    });
}

void Table::copyStructure(const QString& folder, const QString& name, const QStringList& fields) const {
    TableDef nd;
    nd.name = name.toUpper();
    if (fields.isEmpty()) {
        nd.fields = d->def->fields;
    } else {
        for (const QString& f : fields) {
            int i = d->def->fieldIndex(f);
            if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(f, d->name));
            // The new table has the fields in the order of the list, which may differ from this
            // table's.
            nd.fields.push_back(d->def->fields[i]);
        }
    }
    for (FieldDef& f : nd.fields) {
        if (f.type == 'M') f.width = 10;
        else if (f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'D' && f.type != 'L') {
            // Types the writer does not create become their nearest kind.
            if (f.type == 'T') f = FieldDef{f.name, 'C', 19, 0};
            else if (f.type == 'G' || f.type == 'P') f = FieldDef{f.name, 'M', 10, 0};
            else f = FieldDef{f.name, 'N', 20, f.type == 'Y' ? 4 : std::min(f.decimals, 6)};
        }
    }
    // A table of that name is replaced. Tags are not passed on, since the new definition has none.
    create(folder, nd, true);
}

namespace {

// Rows among `recnos` of `source` not marked deleted.
qint64 liveAmong(Table& source, const std::vector<int>& recnos) {
    qint64 n = 0;
    // Asks row by row, so appendFrom calls it just when the plain number of rows would not fit.
    for (int recno : recnos) n += source.isDeleted(recno) ? 0 : 1;
    return n;
}

}  // namespace

bool Table::hasRoomFor(qint64 rows) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    return d->hasRoomFor(rows);
}

int Table::appendFrom(Table& source, const std::vector<int>& recnos) {
    d->checkWritable();
    Impl& s = *source.d;
    if (s.lockDepth == 0 && !s.exclusive) s.refreshHeader();
    // All numbers are tested before the first row is written, so a wrong one leaves this table
    // unchanged.
    for (int recno : recnos) s.checkRecno(recno);
    if (d->sameRowsAs(s)) {
        // The same structure: the rows are copied as they are stored.
        std::vector<char> row(s.recLen);
        // One lock for the whole copy, so the new rows stand together and no other workstation's
        // row comes between them.
        Impl::WriteScope scope(*d);
        // The cheap test counts deleted rows too. If it passes, the live ones fit as well; if not,
        // they are counted exactly before the copy is refused.
        if (!d->hasRoomFor(static_cast<qint64>(recnos.size()))) d->checkRoomFor(liveAmong(source, recnos));
        int n = 0;
        for (int recno : recnos) {
            const char* src = nullptr;
            if (s.lockDepth > 0) {
                src = s.rowPtr(recno);
            } else {
                s.readRaw(recno, row.data());
                src = row.data();
            }
            if (src[0] == '*') continue;
            const int at = d->appendRow(src);
            d->indexRow(at, src, true);
            ++n;
        }
        scope.commit();
        return n;
    }
    {
        // Tests the room for all rows and lets the lock go again. The rows then follow through
        // append, each under its own lock unless the caller holds it, so an error halfway leaves
        // the earlier rows in place.
        Impl::WriteScope scope(*d);
        if (!d->hasRoomFor(static_cast<qint64>(recnos.size()))) d->checkRoomFor(liveAmong(source, recnos));
        scope.commit();
    }
    int n = 0;
    for (int recno : recnos) {
        if (source.isDeleted(recno)) continue;
        append(source.read(recno));
        ++n;
    }
    return n;
}

int Table::appendFrom(Table& source) {
    d->checkWritable();
    if (d->sameRowsAs(*source.d)) {
        // The same structure: the live rows are copied as they are stored,
        // a chunk at a time.
        Impl& s = *source.d;
        if (s.lockDepth == 0 && !s.exclusive) s.refreshHeader();
        // Fixed before the copy begins, so rows added to the source later are not part of it.
        const int total = s.count;
        Impl::WriteScope scope(*d);
        // Deleted rows are counted, which takes a pass over the source, just when the full number
        // would not fit.
        if (!d->hasRoomFor(total)) d->checkRoomFor(total - source.deletedCount());
        int n = 0;
        s.walkRows(1, total, [&](int, const char* row) {
            if (row[0] == '*') return true;
            const int recno = d->appendRow(row);
            d->indexRow(recno, row, true);
            ++n;
            return true;
        });
        scope.commit();
        return n;
    }
    // The structures differ: fields are matched by name once, and -1 stands for a field the source
    // lacks.
    const std::vector<int> map = d->mapFrom(&source.def());
    const int n = static_cast<int>(d->layout.size());
    std::vector<Encoded> rows;
    // The rows are encoded completely before the lock is taken. A value that does not fit
    // therefore stops the copy with nothing written, and others are not kept waiting meanwhile;
    // the price is that the rows are all in memory at once.
    source.forEach([&](int, const Record& r) {
        Encoded e;
        e.row = d->blankRow;
        for (int i = 0; i < n; ++i) {
            const Value* v = map[i] >= 0 ? &r.at(map[i]) : nullptr;
            if (isMemoType(d->layout[i].type)) {
                d->putMemoPointer(e.row.data(), i, 0);
                if (v && !v->toString().isEmpty()) e.memos.emplace_back(i, v->toString());
            } else {
                if (v) d->encode(e.row.data(), i, *v);
                else d->encode(e.row.data(), i, blankValue(d->def->fields[i]));
            }
        }
        rows.push_back(std::move(e));
        return true;
    });
    Impl::WriteScope scope(*d);
    d->checkRoomFor(static_cast<qint64>(rows.size()));
    for (Encoded& e : rows) {
        // Memo blocks can be handed out under the lock alone, so the pointers, 0 until now, are
        // filled in here.
        for (auto& [i, text] : e.memos) d->putMemoPointer(e.row.data(), i, d->writeMemo(text, d->layout[i].type));
        int recno = d->appendRow(e.row.data());
        d->indexRow(recno, e.row.data(), true);
    }
    scope.commit();
    return static_cast<int>(rows.size());
}

// --- stored rows -------------------------------------------------------------

int Table::recordLength() const { return d->recLen; }

// A starting point for rows that are built with writeField and stored with appendStored.
std::vector<char> Table::blankStored() const { return d->blankRow; }

int Table::fieldOffset(int i) const { return d->layout[static_cast<size_t>(i)].offset; }

bool Table::storedAlike(int i, const Table& other, int j) const {
    const FieldLayout& a = d->layout[static_cast<size_t>(i)];
    const FieldLayout& b = other.d->layout[static_cast<size_t>(j)];
    // Memo fields do not qualify even when they look the same: their bytes are block numbers that
    // mean something in their own memo file alone.
    if (isMemoType(a.type) || a.type != b.type || a.width != b.width || a.decimals != b.decimals) return false;
    // Equal bytes mean equal text just within one code page; the other types do not depend on it.
    return a.type != 'C' || d->cp == other.d->cp;
}

bool Table::hasMemoFields() const { return d->hasMemoFields; }

void Table::forEachStored(const std::function<bool(int recno, const char* row)>& f) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    // A deleted row answers true without a call of `f`, so the pass goes on.
    d->walkRows(1, d->count, [&](int r, const char* row) { return row[0] == '*' || f(r, row); });
}

void Table::readStored(int recno, char* out) {
    d->checkRecno(recno);
    // `out` needs room for recordLength() bytes, the deletion mark included.
    if (d->lockDepth > 0) std::memcpy(out, d->rowPtr(recno), static_cast<size_t>(d->recLen));
    else d->readRaw(recno, out);
}

// For a memo field this gives empty text, since the row holds just a pointer; read() brings the
// text.
void Table::readField(const char* row, int i, Value& into) const { d->decoder->decodeField(into, row, i); }

void Table::writeField(char* row, int i, const Value& v) const {
    const FieldLayout& l = d->layout[static_cast<size_t>(i)];
    if (isMemoType(l.type))
        throw TableError(QStringLiteral("El campo %1 de la tabla %2 es un memo").arg(d->def->fields[i].name, d->name));
    if (l.type != 'D') {
        d->encode(row, i, v);
        return;
    }
    // Dates as encode() writes them, without its cache of the last date, so
    // that rows can be written on several threads at once.
    char* p = row + l.offset;
    const QDate* dp = v.dateIf();
    QDate other;
    if (!dp) {
        other = v.toDate();
        dp = &other;
    }
    // y stays 0 for an invalid date or a field that is too narrow, so the next test covers these
    // cases together with years outside 1 to 9999.
    int y = 0, m = 0, dd = 0;
    if (dp->isValid() && l.width >= 8) civilDate(dp->toJulianDay(), y, m, dd);
    if (y < 1 || y > 9999) {
        std::memset(p, ' ', static_cast<size_t>(l.width));
        return;
    }
    const int parts[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, dd / 10, dd % 10};
    for (int k = 0; k < 8; ++k) p[k] = static_cast<char>('0' + parts[k]);
}

int Table::appendStored(const char* row) {
    d->checkWritable();
    Impl::WriteScope scope(*d);
    d->checkRoomFor(1);
    // The row is stored as given, with its deletion mark and any memo pointers, and must be
    // recordLength() bytes long.
    const int recno = d->appendRow(row);
    d->indexRow(recno, row, true);
    scope.commit();
    return recno;
}

void Table::replaceStored(int recno, const char* row) {
    d->checkWritable();
    Impl::WriteScope scope(*d);
    d->checkRecno(recno);
    char* live = d->rowPtr(recno);
    // The comparison has to come before the copy, as the old bytes are gone after it. A changed
    // mark counts too, because indexRow also keeps the list of deleted rows.
    bool keys = row[0] != live[0];
    for (const auto& t : d->tags)
        for (int f : t.expr.fields()) {
            const FieldLayout& l = d->layout[static_cast<size_t>(f)];
            // Comparing stored bytes saves decoding; equal bytes in a tag's fields give the same
            // key.
            keys = keys || std::memcmp(live + l.offset, row + l.offset, static_cast<size_t>(l.width)) != 0;
        }
    if (d->log) d->log->changing(*this, recno, live, d->recLen);
    std::memcpy(live, row, static_cast<size_t>(d->recLen));
    d->markDirty(recno);
    if (keys) d->indexRow(recno, live, false);
    scope.commit();
}

// --- index tags ------------------------------------------------------------

bool Table::hasTag(const QString& tag) const { return d->findTag(tag) != nullptr; }

void Table::addTag(const TagDef& tag) { d->addTag(tag); }

QString Table::key(const QString& tag, const Record& r) const {
    TagState& t = d->tagOrFail(tag);
    std::vector<Value> values(d->def->fields.size());
    for (int f : t.expr.fields()) {
        // Fields the record lacks count as blank, so a record of another structure can still give
        // a key.
        const Value* v = d->valueFor(r, f, nullptr);
        values[f] = v ? *v : blankValue(d->def->fields[f]);
    }
    return t.expr.text(t.expr.eval(values));
}

int Table::seek(const QString& tag, const QString& key) {
    // The first live row in tag order whose key starts with `key`; record numbers begin at 1, so 0
    // says there is none. An empty key gives the first row of the tag.
    auto rows = d->rowsOf(d->tagOrFail(tag), key, false, false);
    return rows.empty() ? 0 : rows.front();
}

int Table::seekExact(const QString& tag, const QString& key) {
    // Like seek, but the key must match up to trailing blanks, so "A1" does not find "A10".
    auto rows = d->rowsOf(d->tagOrFail(tag), key, true, false);
    return rows.empty() ? 0 : rows.front();
}

std::vector<int> Table::ordered(const QString& tag, const QString& prefix) {
    return d->rowsOf(d->tagOrFail(tag), prefix, false, false);
}

std::vector<int> Table::orderedAll(const QString& tag, const QString& prefix) {
    // The last argument lets rows marked deleted through, which ordered leaves out.
    return d->rowsOf(d->tagOrFail(tag), prefix, false, true);
}

// --- locks -----------------------------------------------------------------

bool Table::tryLock() { return d->tryLock(); }
void Table::lock(LockWait& wait) { d->lock(wait); }
void Table::unlock() { d->unlock(); }
bool Table::isLocked() const { return d->lockDepth > 0; }

TableLock::TableLock(Table& t, LockWait& wait) : TableLock(std::vector<Table*>{&t}, wait) {}

TableLock::TableLock(std::vector<Table*> tables, LockWait& wait) {
    // Everyone takes the locks in the order of name and path. If one holder took A then B and
    // another B then A, each could wait for the other for good.
    std::sort(tables.begin(), tables.end(), [](Table* a, Table* b) {
        int c = a->name().compare(b->name());
        return c != 0 ? c < 0 : a->path() < b->path();
    });
    // The same table listed twice is locked once.
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    try {
        for (Table* t : tables) {
            t->lock(wait);
            // Noted after its lock is held, so the cleanup below releases just what was obtained,
            // last one first.
            tables_.push_back(t);
        }
    } catch (...) {
        for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
            try {
                (*it)->unlock();
            } catch (...) {
            }
        }
        // The caller gets the original error, for example LockCancelled, and holds none of the
        // locks.
        throw;
    }
}

void TableLock::release() {
    std::optional<TableError> failure;
    // First pass: the rows of all the tables are written while all the locks are still held, so
    // nobody sees some tables changed and the others not yet.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->writeBack();
        } catch (const TableError& e) {
            // The first error is remembered and the loop goes on, so that one failing table does
            // not keep the others from being written or unlocked.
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
    // Emptied before throwing, so the destructor does not unlock a second time.
    tables_.clear();
    if (failure) throw *failure;
}

TableLock::~TableLock() {
    // Covers the way out without release(), such as an exception: the waiting rows are still
    // written by unlock, but an error in doing so goes unreported.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->unlock();
        } catch (...) {
        }
    }
}

void requireIntact(const Table& t, const QStringList& fields) {
    QString why = t.damage();
    if (!why.isEmpty()) {
        // The remark about opening for reading makes no sense to someone who is refused the table,
        // so it gives way to the advice that follows.
        why.replace(QStringLiteral("; se abre solo para lectura."), QStringLiteral("."));
        throw TableError(why + QStringLiteral(" Debe repararse o reponerse desde una copia de seguridad."));
    }
    for (const QString& f : fields)
        if (t.def().fieldIndex(f) < 0)
            throw TableError(QStringLiteral("La tabla %1 no es válida: le falta el campo %2.").arg(t.path(), f));
}

// --- temporary tables --------------------------------------------------------

TempTable::TempTable(const QString& folder, const TableDef& def) : folder_(folder) {
    for (int attempt = 0;; ++attempt) {
        QString id = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        // An underscore and seven hex digits keep the name at eight characters.
        name_ = "_" + id.left(7);
        // A memo or index file of that name counts as taken too, since erase would later delete it
        // along with the temporary table.
        if (!Table::exists(folder, name_) && Table::findFile(folder, name_, QStringLiteral("FPT")).isEmpty() &&
            Table::findFile(folder, name_, QStringLiteral("CDX")).isEmpty())
            break;
        if (attempt > 100) throw TableError(QStringLiteral("No se pudo crear una tabla temporal en %1").arg(folder));
    }
    TableDef nd = def;
    nd.name = name_;
    // The tags are added to the open table below, where an expression that cannot be used raises
    // an error instead of being passed over.
    nd.tags.clear();
    Table::create(folder, nd, false);
    try {
        table_ = Table::open(folder, name_, OpenMode::Exclusive);
        for (const TagDef& t : def.tags) table_->addTag(t);
    } catch (...) {
        // The table is closed before it is erased, because erase needs the marker lock that this
        // open holds.
        table_.reset();
        try {
            Table::erase(folder, name_);
        } catch (...) {
        }
        throw;
    }
}

TempTable::~TempTable() {
    // Closing comes first here as well. Errors in removing the files are swallowed, and the files
    // then stay in the folder.
    table_.reset();
    try {
        Table::erase(folder_, name_);
    } catch (...) {
    }
}

}  // namespace data
