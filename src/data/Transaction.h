#pragma once
// Writes across several tables that land whole or not at all.
//
//   Transaction tx({&altas, &items, &recep}, wait);   // the tables' locks, taken together
//   ... append / replace / markDeleted on those tables ...
//   tx.commit();                                      // throws TableError: nothing stays written
//
// While it is open, the first change of every row the files already hold
// is remembered with the row's old bytes, and the row counts the tables had
// at the start. Before any of it reaches a table file, that record is
// written (and synced) to a journal file of the folder ("AF_TX_*.JRN"),
// held locked while the transaction lives. commit() writes every table back
// and then marks the journal done and removes it. A transaction that goes
// away uncommitted (a refusal, an exception, a failed write-back) undoes
// what it wrote. A process ended midway leaves its journal: recover() (at
// the next open of the year folder, and before the operations that depend
// on a finished state) undoes it, or completes its removal when it was
// already done.
//
// A transaction may end with files renamed over others (tables rebuilt
// through new files): after every table was written back, the renames are
// listed in the journal and marked to go ahead, which is the commit point;
// a journal so marked is finished at the next open (the renames not made
// yet are made), one not so marked is undone and the new files erased.
//
// A transaction can say what it does for the user: what the next open
// tells when it had to undo it, or to finish it.

#include "Table.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace data {

class Transaction : public TableLock, private Table::ChangeLog {
public:
    // Locks `tables` (in alphabetical order of their names, the lock loop
    // telling `wait`). All must be opens of tables of one folder.
    Transaction(std::vector<Table*> tables, LockWait& wait);
    ~Transaction();

    // A step of the commit: the file `from` renamed over `to` (full paths
    // in the folder of the tables), memo files beside them with it. The
    // renames are made in the order they were asked for.
    void renameAtCommit(const QString& from, const QString& to);
    // What the next open tells the user when this write was interrupted:
    // `undone` when it was undone, `finished` when it was finished.
    void describe(const QString& undone, const QString& finished);
    // The same for an operation named `what` ("La alta del activo X"):
    // "… fue interrumpida y se deshizo: no quedó grabada; puede repetirla",
    // in the masculine when `feminine` is false.
    void describe(const QString& what, bool feminine);

    // Writes every table back, then the rename if any, then removes the
    // journal and releases the locks. Throws TableError when a write fails,
    // after undoing everything.
    void commit();
    // Undoes now and releases the locks.
    void rollback();

private:
    void changing(Table& t, int recno, const char* row, int length) override;
    void writingBack(Table& t) override;
    void sync();
    void detach();
    void undoAll();
    void abandon();

    struct Entry {
        Table* table;
        int startRows = 0;
        std::map<int, QByteArray> before;  // recno -> old bytes
        size_t written = 0;                // of `before`, already in the journal
    };
    std::vector<Entry> entries_;
    QString folder_, journal_, undoneText_, finishedText_;
    std::vector<std::pair<QString, QString>> renames_;
    bool described_ = false;  // the texts are in the journal
    int fd_ = -1;
    bool open_ = true;
    bool syncing_ = false;
    bool forward_ = false;   // past the commit point: no longer undone
};

// What recover() found.
struct Recovery {
    QStringList undone;     // the tables put back as they were before an interrupted write
    QStringList completed;  // journals of writes that had ended or were finished (removed)
    QStringList told;       // for the user: each write undone or finished, in words
    bool any() const { return !undone.isEmpty() || !completed.isEmpty(); }
};

// Undoes the interrupted transactions of `folder` (journals nobody holds).
// Throws TableError when a table cannot be put back (its journal is kept).
Recovery recoverTransactions(const QString& folder, LockWait& wait);

// The recovery of a year folder, the same wherever it runs (the folder's
// opening, and before the operations that depend on a finished state):
// the interrupted writes undone or finished (recoverTransactions), then the
// leftovers removed (removeLeftovers). Recovery::told says, for the user,
// what was undone or finished. Throws TableError like recoverTransactions.
Recovery recoverFolder(const QString& folder, LockWait& wait);

// Removes the program's own temporary tables ("_" and seven letters or
// digits, with their memo and index files) and its half-written rebuild
// files left in `folder` by a run that was ended midway. Files in use by a
// running program (held open) are kept. Returns the names removed.
QStringList removeLeftovers(const QString& folder);

// Whether the process `pid` of this machine still runs.
bool processRunning(qint64 pid);

// The name pattern (for QTemporaryDir) of a private work folder of this
// process in the system's temporary folder: "volminar-<use>-<pid>-XXXXXX".
QString workFolderTemplate(const QString& use);

// Removes the private work folders (workFolderTemplate()) whose process has
// ended, with what they hold, and empty folders of the older form
// "volminar-cb-XXXXXX" untouched for a day. `parent` empty: the system's
// temporary folder. Returns the folder names removed.
QStringList removeLeftoverWorkFolders(const QString& parent = {});

}  // namespace data
