#pragma once
// The inside of the table store, shared by its files (TableFile.cpp,
// TableWindow.cpp, TableLocks.cpp, TableMemo.cpp, TableFields.cpp,
// TableRows.cpp, TableScan.cpp, TableTags.cpp, TableRewrite.cpp): the state
// of one open (Table::Impl), its file constants and low-level helpers. The
// small methods on the row paths (window, slots, encoding, record decoding)
// stay inline here; the rest are defined in the file of their concern.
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

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace data {

using namespace dbf;

// Helpers of the store's files; not part of its interface.
namespace detail {

constexpr off_t kLockBase = 0x40000000;
constexpr off_t kTableLockStart = kLockBase + 1;
constexpr off_t kTableLockLength = 0x3FFFFFFE;
constexpr off_t kOpenMarker = 0x7FFFFFFF;
constexpr int kChunkBytes = 1 << 20;
constexpr int kCounterOffset = 16;
constexpr int kFptHeader = 512;

// Defined in TableLocks.cpp.
bool ofdLock(int fd, short type, off_t start, off_t length);
void ofdUnlock(int fd, off_t start, off_t length);

// Defined in TableFile.cpp.
QString sysError();
// fileFailureText() for the current errno.
QString failure(const char* action, const QString& path);
ssize_t preadAll(int fd, void* buf, size_t n, off_t off);
void pwriteAll(int fd, const void* buf, size_t n, off_t off, const QString& path);
QByteArray nativePath(const QString& p);
void checkBareName(const QString& name);
void fsyncFolder(const QString& folder);
QString tempPathIn(const QString& folder, const QString& name, const char* what);
void stampDate(char* h);

inline bool isMemoType(char t) { return t == 'M' || t == 'G' || t == 'P'; }

// The block number a memo field of `width` bytes holds at `p` (binary in
// four bytes, digits in ten); 0 for none.
inline uint32_t memoBlockAt(const char* p, int width) {
    uint32_t block = 0;
    if (width == 4) {
        block = le32(p);
    } else {
        int i = 0;
        while (i < width && (p[i] == ' ' || p[i] == '\0')) ++i;
        for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i) block = block * 10 + static_cast<uint32_t>(p[i] - '0');
    }
    return block;
}

struct FieldLayout {
    int offset = 0;
    int width = 0;
    char type = 'C';
    int decimals = 0;
};

struct TagState {
    TagDef def;
    keys::KeyExpr expr;
    std::set<std::pair<QByteArray, int>> entries;
    std::vector<QByteArray> keyOf;  // by recno - 1
    // The character field that is the whole expression, -1 for any other
    // expression, -2 until known.
    int bareText = -2;
};

// Defined in TableFields.cpp.
Value decodeStored(const FieldLayout& l, cp::CodePage cp, const char* row);

// The decoder of a table's rows that records keep with their bytes.
struct StoredRowDecoder : RowDecoder {
    std::vector<FieldLayout> layout;
    cp::CodePage cp = cp::CodePage::Cp1252;
    void decodeField(Value& slot, const char* row, int i) const override;
    void decodeFields(Value* values, const char* row, const int* fields, int count) const override;
};

// Opens of the same file in this process. Rows written under the lock wait
// in the writer's window; before another open of the same file reads, the
// writer's window is written back, so code holding the lock on one open
// sees its own writes through another.
struct OpenFiles {
    std::mutex m;
    std::map<std::pair<dev_t, ino_t>, std::vector<Table::Impl*>> byFile;
};
// Defined in TableWindow.cpp.
OpenFiles& openFiles();
extern std::atomic<int> gDirtyWindows;

}  // namespace detail

using namespace detail;

struct Table::Impl {
    Table* owner = nullptr;
    Table::ChangeLog* log = nullptr;
    QString folder, name, path;
    int fd = -1;
    bool exclusive = false;
    bool readOnly = false;
    QString damage;

    uint8_t version = 0x03;
    QByteArray header;  // the whole header as read (descriptors included)
    int headerLen = 0, recLen = 1;
    cp::CodePage cp = cp::CodePage::Cp1252;
    std::shared_ptr<TableDef> def;
    std::shared_ptr<const TableDef> constDef;          // the same, for records
    std::shared_ptr<const StoredRowDecoder> decoder;   // set with the structure
    std::vector<FieldLayout> layout;  // by field index of def
    std::vector<char> blankRow;       // a new row before its fields are set
    std::vector<FieldLayout> systemFields;  // hidden columns (null flags)
    std::vector<int> numberFields, charFields, otherFields;  // by kind, for encoding
    std::vector<int> everyField;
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
    std::vector<char> win;
    int winFirst = 1, winRows = 0;
    int dirtyLo = INT_MAX, dirtyHi = 0;
    int lastAccess = -1;
    int writeLow = INT_MAX;  // lowest row written since reset (for scans)

    // Index tags
    std::vector<TagState> tags;
    bool indexBuilt = false;
    bool indexStale = false;
    int idxCount = -1;
    uint32_t idxCounter = 0;
    std::vector<char> deleted;  // by recno - 1, valid with the index

    std::pair<dev_t, ino_t> fileId{0, 0};

    // Defined in TableWindow.cpp.
    void registerFile();
    void unregisterFile();

    bool isDirty() const { return dirtyHi >= dirtyLo; }

    // Writes back what other opens of this file in this process hold.
    void flushSiblings() {
        if (gDirtyWindows.load(std::memory_order_relaxed) == 0) return;
        std::vector<Impl*> dirty;
        {
            std::lock_guard<std::mutex> g(openFiles().m);
            auto it = openFiles().byFile.find(fileId);
            if (it == openFiles().byFile.end()) return;
            for (Impl* o : it->second)
                if (o != this && o->isDirty()) dirty.push_back(o);
        }
        for (Impl* o : dirty) o->flush();
    }

    ~Impl();  // TableFile.cpp

    QString label() const { return name; }

    [[noreturn]] void fail(const QString& what) const { throw TableError(what); }

    bool sameRowsAs(const Impl& o) const;  // TableRows.cpp

    void checkWritable() const {
        if (!damage.isEmpty()) fail(damage);
        if (readOnly) fail(QStringLiteral("La tabla %1 es de solo lectura").arg(path));
    }

    void checkRecno(int recno) {
        if (recno >= 1 && recno <= count) return;
        if (lockDepth == 0) refreshHeader();
        if (recno < 1 || recno > count)
            fail(QStringLiteral("El registro %1 no existe en la tabla %2").arg(recno).arg(name));
    }

    // --- structure ------------------------------------------------------------

    // Defined in TableFile.cpp (readStructure, refreshHeader) and
    // TableMemo.cpp (openMemo, readMemoNext).
    void readStructure();
    void checkMemoPointers();
    void openMemo();
    uint32_t readMemoNext();

    // --- header state ---------------------------------------------------------

    void refreshHeader();

    // --- locks ----------------------------------------------------------------

    // Defined in TableLocks.cpp.
    bool tryLock();
    bool siblingHoldsLock();
    void lock(LockWait& wait, bool refuseSibling = false);

    void unlock() {
        if (lockDepth == 0) return;
        if (--lockDepth > 0) return;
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
            done = true;
            d.unlock();
        }
        ~WriteScope() {
            if (done) return;
            try {
                d.unlock();
            } catch (...) {
            }
        }
    };

    // --- window ---------------------------------------------------------------

    // Defined in TableWindow.cpp.
    void resetWindow();

    void markDirty(int recno) {
        if (!isDirty()) gDirtyWindows.fetch_add(1);
        dirtyLo = std::min(dirtyLo, recno);
        dirtyHi = std::max(dirtyHi, recno);
        writeLow = std::min(writeLow, recno);
    }

    // Defined in TableWindow.cpp.
    void flush();
    void writeHeader();

    // Pointer to a row in the window (lock held). Sequential access loads
    // the window in large chunks, random access one row at a time.
    char* rowPtr(int recno) {
        if (recno >= winFirst && recno < winFirst + winRows) {
            lastAccess = recno;
            return win.data() + static_cast<size_t>(recno - winFirst) * recLen;
        }
        flush();
        const bool sequential = recno == lastAccess + 1;
        int n = sequential ? std::max(1, kChunkBytes / recLen) : 1;
        n = std::min(n, fileCount - recno + 1);
        if (n < 1) n = 1;
        win.assign(static_cast<size_t>(n) * recLen, ' ');
        ssize_t got = preadAll(fd, win.data(), win.size(), headerLen + static_cast<off_t>(recno - 1) * recLen);
        if (got < 0) fail(failure("leer", path));
        winFirst = recno;
        winRows = n;
        lastAccess = recno;
        return win.data();
    }

    // Size of the file with `rows` more rows and its end marker.
    qint64 bytesWith(qint64 rows) const {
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
        char* slot = appendSlot();
        std::memcpy(slot, row, static_cast<size_t>(recLen));
        return commitSlot();
    }

    // Room for a new blank row at the end of the window (lock held), not yet
    // counted: commitSlot() adds it, dropSlot() takes it back. The pointer
    // stays valid until the next row is added.
    char* appendSlot() {
        const int recno = count + 1;
        const bool tail = winRows > 0 && winFirst + winRows == recno;
        if (!tail || static_cast<int>(win.size()) + recLen > kChunkBytes) {
            flush();
            win.clear();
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
        count = recno;
        lastAccess = recno;
        markDirty(recno);
        return recno;
    }
    void dropSlot() { win.resize(win.size() - recLen); }

    // Reads a row's bytes without the lock.
    void readRaw(int recno, char* out) {
        flushSiblings();
        ssize_t got = preadAll(fd, out, recLen, headerLen + static_cast<off_t>(recno - 1) * recLen);
        if (got < 0) fail(failure("leer", path));
        if (got < recLen) std::memset(out + got, ' ', recLen - got);
    }

    // Calls f(recno, row bytes) for rows first..last in storage order until
    // it returns false. Rows written meanwhile are read again.
    template <class F>
    void walkRows(int first, int last, F&& f) {
        if (lockDepth > 0) {
            for (int r = first; r <= last; ++r) {
                if (r > count) break;
                lastAccess = r - 1;
                if (!f(r, static_cast<const char*>(rowPtr(r)))) return;
            }
            return;
        }
        flushSiblings();
        std::vector<char> buf;
        int bufFirst = 0, bufRows = 0;
        const int chunkRows = std::max(1, kChunkBytes / recLen);
        for (int r = first; r <= last; ++r) {
            if (r < bufFirst || r >= bufFirst + bufRows) {
                int n = std::min(chunkRows, last - r + 1);
                buf.resize(static_cast<size_t>(n) * recLen);
                ssize_t got = preadAll(fd, buf.data(), buf.size(), headerLen + static_cast<off_t>(r - 1) * recLen);
                if (got < 0) fail(failure("leer", path));
                n = static_cast<int>(got / recLen);
                if (n == 0) return;
                bufFirst = r;
                bufRows = n;
            }
            writeLow = INT_MAX;
            if (!f(r, static_cast<const char*>(buf.data() + static_cast<size_t>(r - bufFirst) * recLen))) return;
            if (writeLow > r && writeLow < bufFirst + bufRows) bufRows = r - bufFirst + 1;
        }
    }

    // --- fields ---------------------------------------------------------------

    // Defined in TableMemo.cpp.
    QString readMemo(const char* p, const FieldLayout& l);
    uint32_t writeMemo(const QString& text, char type);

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
        if (hasMemoFields)
            for (int i = 0; i < static_cast<int>(layout.size()); ++i)
                if (isMemoType(layout[i].type)) r.setAt(i, Value(readMemo(row + layout[i].offset, layout[i])));
    }
    // Fields that are not memo fields.
    int plainFieldCount() const {
        int n = 0;
        for (const FieldLayout& l : layout) n += isMemoType(l.type) ? 0 : 1;
        return n;
    }

    [[noreturn]] void doesNotFit(int i, const Value& v) const;  // TableFields.cpp

    // Encodes a value into a row; memo fields are left to writeMemos.
    void encode(char* row, int i, const Value& v) const {
        const FieldLayout& l = layout[i];
        char* p = row + l.offset;
        switch (l.type) {
        case 'C': {
            if (const QString* s = v.stringIf()) {
                int n = cp::encodeInto(*s, cp, p, l.width);
                if (n < l.width) std::memset(p + n, ' ', l.width - n);
            } else {
                std::memset(p, ' ', l.width);
                if (!v.isNull()) cp::encodeInto(v.toString(), cp, p, l.width);
            }
            return;
        }
        case 'N': case 'F': {
            if (const Decimal* dec = v.decimalIf()) {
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
            if (l.width < 8 || !storedDate(dp ? *dp : v.toDate(), p)) std::memset(p, ' ', l.width);
            return;
        }
        case 'L': {
            const bool* b = v.boolIf();
            p[0] = (b ? *b : v.toBool()) ? 'T' : 'F';
            return;
        }
        case 'I': {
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
        default: return;
        }
    }

    void putMemoPointer(char* row, int i, uint32_t block) const {
        const FieldLayout& l = layout[i];
        char* p = row + l.offset;
        if (l.width == 4) {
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
        if (r.def() == def.get()) return &r.at(i);
        int j = map ? (*map)[i] : (r.def() ? r.def()->fieldIndex(def->fields[i].name) : -1);
        return j >= 0 ? &r.at(j) : nullptr;
    }

    // Positions of this table's fields in another structure, kept for the
    // structure last asked about (while it is alive).
    std::weak_ptr<const TableDef> mapOwner;
    std::vector<int> mapCache;
    const std::vector<int>& mapFor(const Record& r) {
        std::shared_ptr<const TableDef> owner = r.sharedDef();
        if (!owner) {
            mapOwner.reset();
            mapCache = mapFrom(nullptr);
        } else if (mapOwner.lock() != owner) {
            mapCache = mapFrom(owner.get());
            mapOwner = owner;
        }
        return mapCache;
    }

    std::vector<int> mapFrom(const TableDef* other) const;  // TableFields.cpp

    Record decodeRecord(const char* row) {
        Record r;
        takeRow(r, row);
        return r;
    }

    // --- index tags ---------------------------------------------------------------

    // Defined in TableTags.cpp.
    TagState* findTag(const QString& tag);
    TagState& tagOrFail(const QString& tag);
    QByteArray rowKey(TagState& t, const char* row, std::vector<Value>& scratch);
    void rebuildIndex();

    bool indexLive() const { return indexBuilt && !indexStale; }

    void ensureIndex();  // TableTags.cpp

    // Keeps the tags current after this open changed row `recno` (lock held).
    void indexRow(int recno, const char* row, bool fresh) {
        if (!indexLive()) return;
        if (static_cast<int>(deleted.size()) < recno) deleted.resize(recno, 0);
        deleted[recno - 1] = row[0] == '*';
        std::vector<Value> scratch(def->fields.size());
        for (auto& t : tags) {
            if (static_cast<int>(t.keyOf.size()) < recno) t.keyOf.resize(recno);
            QByteArray k = rowKey(t, row, scratch);
            if (!fresh) {
                if (t.keyOf[recno - 1] == k) continue;
                t.entries.erase({t.keyOf[recno - 1], recno});
            }
            t.entries.emplace(k, recno);
            t.keyOf[recno - 1] = std::move(k);
        }
    }

    bool touchesTags(const std::vector<int>& fields) const {
        for (const auto& t : tags)
            for (int f : t.expr.fields())
                if (std::find(fields.begin(), fields.end(), f) != fields.end()) return true;
        return false;
    }

    // Defined in TableTags.cpp.
    std::vector<int> rowsOf(TagState& t, const QString& prefix, bool exactText, bool withDeleted);
    void addTag(const TagDef& tag);

    // --- rewriting (exclusive) ----------------------------------------------------

    // Defined in TableRewrite.cpp.
    void requireExclusive(const char* what) const;
    void rewrite(const std::function<int(int tfd, off_t at)>& rows);
};

}  // namespace data
