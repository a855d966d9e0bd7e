#pragma once
// The table store: shared xBase table files (.DBF with .FPT/.DBT memo) in a
// folder, opened by bare name, with in-memory index tags, whole-table locks,
// exclusive opening, deletion marks and temporary tables.
//
// Record numbers are 1-based, as in the files. Text crosses this boundary as
// UTF-8 QString; the files hold code page 1252 (or 850/437 when their header
// says so). Character fields are read with their trailing blanks removed;
// index keys are built from the blank-padded field, as xBase does. Text too
// long for its field is cut to the field's width, as xBase does; a number
// that does not fit is refused (TableError naming table and field).
//
// Writes. Every write should run inside a TableLock (the lock loop with the
// session's messenger). A write made without it takes the lock itself for
// its own duration, waiting silently, and refuses (TableError) when another
// open of the same table in this program holds it. While the lock is held,
// written rows may wait in memory; they reach the file, with the header's
// count, when the lock is released, and before any other open of the same
// table in this program reads it. Other processes see them after the
// release; their index tags notice the change (a counter in the header).
//
// Scans (scan, forEach) read a snapshot of the rows that exist when they
// start; rows this open writes during the scan are seen when they come.

#include "Record.h"
#include "Schema.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace data {

// Any failure of the store: a missing or damaged file, a value that does not
// fit its field, an operation refused for want of exclusive use.
class TableError : public std::runtime_error {
public:
    explicit TableError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The text of a file operation the system refused, for the user: what
// could not be done (`action`: "grabar", "abrir", "leer", "crear",
// "reemplazar"), the table the file belongs to (named by its table, never
// by its path) and the reason in words (a full disk, a file at its largest
// size, no permission, a read-only folder, a file held by another program).
// `error` is the system's error number.
QString fileFailureText(const QString& action, const QString& path, int error);
// The table or file a path of the store names for the user ("la tabla
// AF_ITEMS", "el archivo de memos de la tabla AF_ITEMS").
QString fileLabel(const QString& path);
// Tells fileLabel() that the work table `workName` of this process is the
// new file of table `table` (an empty `table` forgets it).
void nameNewFile(const QString& workName, const QString& table);

enum class OpenMode { Shared, Exclusive };

// Told while a lock is refused, between tries. Screens show a timed wait
// message; tests record the calls.
class LockWait {
public:
    virtual ~LockWait() = default;
    virtual void waiting(const QString& message, int milliseconds) = 0;
    // Asked after each waiting(): true when the user gave up waiting (the
    // wait's "Cancelar"). The lock loop then stops with LockCancelled.
    virtual bool cancelled() { return false; }
};

// The lock loop was given up by the user: the operation stops before it
// wrote anything, and can be run again.
class LockCancelled : public TableError {
public:
    explicit LockCancelled(const QString& table);
};
// Sleeps for the time asked, shows nothing.
LockWait& sleepingWait();

// The message of the lock loop.
inline const char* const kBusyMessage = "Registro ucupado por otro usuario... ";
constexpr int kBusyWaitMs = 200;

// The largest table file other xBase readers open: 2 GB. The store refuses
// an append that would take a table past it (TableError naming the table),
// before anything is written.
constexpr qint64 kMaxTableBytes = qint64(1) << 31;

// Key parts as index expressions build them: STR(n, len, dec) (rounded half
// away from zero, right-aligned, asterisks when it does not fit) and
// DTOS(d) (yyyymmdd, eight blanks for the empty date). Keys of a tag whose
// expression is a bare number field are compared as numbers: seek them with
// the number as text ("7"); date tags with DTOS text. (The tests build the
// keys they seek with these.)
QString strKey(const Decimal& n, int len = 10, int dec = 0);
QString dtos(const QDate& d);

class Table {
public:
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens <folder>/<name>.DBF, the name matched without regard to letter
    // case. Index tags come from the tag catalogue for that table name.
    // Throws TableError when the file is missing, when an exclusive open is
    // refused (someone else has it open) or when another process holds it
    // exclusive. A damaged file opens read-only with damage() set.
    static std::unique_ptr<Table> open(const QString& folder, const QString& name,
                                       OpenMode mode = OpenMode::Shared);
    // Creates an empty table file named in upper case. Refuses (TableError)
    // when a file of that name exists, unless `replace` is set.
    static void create(const QString& folder, const TableDef& def, bool replace = false);
    // Path of <folder>/<name>.<ext> matched without regard to case, or empty.
    static QString findFile(const QString& folder, const QString& name,
                            const QString& ext = QStringLiteral("DBF"));
    static bool exists(const QString& folder, const QString& name);
    // Erases the table with its memo file (only when nobody has it open).
    static void erase(const QString& folder, const QString& name);
    // Gives the file `newPath` the mode and group of `oldPath` (a table about
    // to be replaced by it), so other workstations' users keep their access.
    static void keepPermissions(const QString& oldPath, const QString& newPath);

    const TableDef& def() const;
    QString name() const;   // bare name as opened, upper case
    QString path() const;   // full path of the .DBF
    QString folder() const;
    bool isExclusive() const;
    bool isReadOnly() const;
    QString damage() const; // empty for an intact file

    // --- rows ---------------------------------------------------------
    int recordCount();       // rows in the file, deleted included
    int deletedCount();
    bool isDeleted(int recno);
    Record read(int recno);
    // The same into `r`, reusing its storage (as forEach does); `r` takes
    // this table's structure when it has another.
    void readInto(int recno, Record& r);
    Value value(int recno, const QString& field);
    Record blank() const;    // a row of empty values in this structure
    // Appends a row (fields looked up by name; fields of `r` missing here are
    // ignored, fields missing in `r` are empty). Returns its record number.
    // Refuses (TableError) a row that would take the file past kMaxTableBytes.
    int append(const Record& r);
    // Whether `rows` more rows keep the file within kMaxTableBytes.
    bool hasRoomFor(qint64 rows);
    // Replaces the named fields of a row; other fields keep their values.
    void replace(int recno, const Record& r);
    void replace(int recno, const std::vector<std::pair<QString, Value>>& fields);
    void markDeleted(int recno);
    void recall(int recno);
    // Live rows (deleted ones left out) in storage order.
    std::vector<int> scan();
    // Calls f for every live row in storage order until it returns false.
    void forEach(const std::function<bool(int recno, const Record&)>& f);

    // --- stored rows ------------------------------------------------------
    // Rows as the file stores them (the deletion mark first, then the fields
    // at their offsets: recordLength() bytes), for work on whole rows that
    // touches few of their fields. Fields are decoded and encoded exactly as
    // read() and append() do.
    int recordLength() const;
    // A new row before its fields are set.
    std::vector<char> blankStored() const;
    // Where field i lies in a stored row.
    int fieldOffset(int i) const;
    // Whether field i here and field j of `other` hold the same bytes for the
    // same value (same type, width, decimals and code page; no memo field):
    // a value can move between them as its bytes.
    bool storedAlike(int i, const Table& other, int j) const;
    bool hasMemoFields() const;
    // Calls f with the bytes of every live row in storage order until it
    // returns false (under the lock: the rows as this open holds them).
    void forEachStored(const std::function<bool(int recno, const char* row)>& f);
    // The bytes of row recno (recordLength() of them) into `out`.
    void readStored(int recno, char* out);
    // Field i of a stored row into `into` (a memo field gives empty text).
    void readField(const char* row, int i, Value& into) const;
    // Writes `v` into field i of a stored row (not a memo field). TableError
    // naming table and field when it does not fit. Both may be called on
    // several threads at once, each with rows of its own.
    void writeField(char* row, int i, const Value& v) const;
    // Appends a stored row of this table (which has no memo field) as it is;
    // refuses (TableError) a row past kMaxTableBytes. Returns its number.
    int appendStored(const char* row);
    // Replaces row recno with a stored row of this table (which has no memo
    // field) as it is.
    void replaceStored(int recno, const char* row);

    // --- whole-table operations (exclusive use) -------------------------
    // Both refuse (TableError) unless the table was opened exclusive. Each
    // writes a new file and renames it over the old one, so a crash leaves
    // either the old table or the new. pack keeps the memo file as it is.
    void zap();   // removes every row
    void pack();  // removes the deleted rows for good
    // New empty table with this structure (or only `fields`, in this order).
    // An existing table of that name is replaced unless someone has it open.
    void copyStructure(const QString& folder, const QString& name,
                       const QStringList& fields = {}) const;
    // Appends every live row of `source`, fields matched by name, values
    // converted to this table's types and widths. Returns rows appended.
    // A number that does not fit refuses the whole append (nothing written),
    // and so do rows that would take the file past kMaxTableBytes.
    int appendFrom(Table& source);
    // The same with only the rows of `source` numbered in `recnos`, in that
    // order (rows marked deleted among them are left out). Between different
    // structures the rows are appended one by one, so a number that does not
    // fit stops the append after the rows before it.
    int appendFrom(Table& source, const std::vector<int>& recnos);

    // --- index tags -----------------------------------------------------
    // Keys are ordered by their bytes in the table's code page. A tag whose
    // expression is a bare number field orders numerically; its key text is
    // the number right-aligned in the field's width, and seeks take the
    // number as text (exact match). A bare date field gives DTOS() keys.
    // A unique tag holds the first row (lowest record number) of each key,
    // deleted rows included: when that row is deleted the key is hidden.
    bool hasTag(const QString& tag) const;
    void addTag(const TagDef& tag);
    // Key of a row under a tag, as the index holds it.
    QString key(const QString& tag, const Record& r) const;
    // First live row (in tag order) whose key begins with `key`; 0 if none.
    int seek(const QString& tag, const QString& key);
    // Row whose key equals `key` (trailing blanks ignored); 0 if none.
    int seekExact(const QString& tag, const QString& key);
    // Live rows in tag order; with a prefix, only keys that begin with it.
    std::vector<int> ordered(const QString& tag, const QString& prefix = {});
    // Like ordered(), rows marked deleted included.
    std::vector<int> orderedAll(const QString& tag, const QString& prefix = {});

    // --- locks ------------------------------------------------------------
    // Locks nest: every successful tryLock/lock of this open needs its
    // unlock; the lock is released with the outermost one. A damaged or
    // read-only table refuses to lock (TableError).
    bool tryLock();
    // Tries until it gets the lock, telling `wait` between tries.
    void lock(LockWait& wait);
    void unlock();
    bool isLocked() const;

    // --- whole-or-nothing support (see Transaction.h) -----------------------
    // Told before a row that the file may already hold is changed (with its
    // bytes as they were), and before rows waiting in memory are written back.
    class ChangeLog {
    public:
        virtual ~ChangeLog() = default;
        virtual void changing(Table& t, int recno, const char* row, int length) = 0;
        virtual void writingBack(Table& t) = 0;
    };
    void setChangeLog(ChangeLog* log);
    // Lock held: writes the rows waiting in memory now. Throws TableError
    // when the write fails (they are then kept waiting, not lost silently).
    void writeBack();
    // Puts what was written back on the disk itself (the table and its
    // memo file), not only in the system's cache: a write that must survive
    // a power cut before something else is done (a journal removed, a file
    // renamed in). Throws TableError when the disk refuses.
    void syncToDisk();
    // The same for a table file that is not open (before it is renamed in).
    static void syncFileToDisk(const QString& path);
    // Puts the finished file `from` in the place of file `to` of the same
    // folder: it takes the mode and group of the file it replaces, its bytes
    // reach the disk before its name replaces the old one's, and the
    // folder's entries reach it after. A table file's memo file goes with
    // it over the memo file of `to`; a rename cut between the two (the table
    // file already in place, its memo file not) is finished. The one way the
    // store replaces a file as a whole. Throws TableError.
    static void renameOver(const QString& from, const QString& to);
    // The folder's entries on the disk (after a file was renamed into it);
    // the files stay where they are whatever the disk answers, so nothing
    // is thrown.
    static void syncFolderToDisk(const QString& folder);
    // Lock held: puts the file back as it was: rows waiting in memory are
    // forgotten, the rows of `before` get their old bytes again, and the rows
    // after `startRows` up to `lastRows` go (cut off when nobody added rows
    // after them, marked deleted otherwise).
    void undo(int startRows, int lastRows, const std::vector<std::pair<int, QByteArray>>& before);

    struct Impl;

private:
    explicit Table(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Refuses (TableError) a damaged table, and one that lacks any of `fields`,
// with a message naming its file and what is wrong with it: for a screen
// that needs the table whole, when it opens.
void requireIntact(const Table& t, const QStringList& fields = {});

// The first live row in storage order: its record number, 0 for none.
int firstRow(Table& t);
// The first live row in storage order for which `match` holds.
std::optional<Record> firstRow(Table& t, const std::function<bool(const Record&)>& match);
// The number after the highest of a number field over the live rows (1 for
// none): how registers and catalogs number their next row.
long long nextNumber(Table& t, const QString& field);

// Holds whole-table locks for a scope. Several tables are locked in
// alphabetical order of their names, so two workstations cannot deadlock.
class TableLock {
public:
    TableLock(Table& t, LockWait& wait);
    TableLock(std::vector<Table*> tables, LockWait& wait);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    // Writes back what waits in memory and releases the locks. Throws
    // TableError when a write-back failed (the locks are released all the
    // same). Without it the destructor releases them and can only drop the
    // error: every write calls it before it reports success.
    void release();

protected:
    std::vector<Table*> tables_;
};

// Test hook: called at named points of the store ("writeback:<TABLE>" before
// a table's rows are written back, and the points of Transaction). It may
// throw (a failing disk) or end the process (a crash at that point).
void setTestHook(std::function<void(const QString& point)> hook);
void testPoint(const QString& point);

// While one lives, `tick` is called now and then on its thread during the
// store's long single calls (building a table's index tags), so that a
// screen's windows can repaint through them.
class LongWork {
public:
    explicit LongWork(std::function<void()> tick);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;
    // Calls the innermost tick of this thread, if any.
    static void tick();

private:
    std::function<void()> tick_;
    LongWork* outer_;
};

// A temporary table: "_" and seven characters of a unique identifier, in a
// given folder, opened exclusive; erased with its memo and index files when
// this object goes away.
class TempTable {
public:
    TempTable(const QString& folder, const TableDef& def);
    ~TempTable();
    TempTable(const TempTable&) = delete;
    TempTable& operator=(const TempTable&) = delete;

    Table& table() { return *table_; }
    Table* operator->() { return table_.get(); }
    const QString& name() const { return name_; }

private:
    QString folder_, name_;
    std::unique_ptr<Table> table_;
};

}  // namespace data
