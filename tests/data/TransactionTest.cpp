// Writes across several tables: whole or nothing after a failed write-back,
// an exception or a process ended at a given point; leftovers; permissions;
// tables of a folder replaced together (all held or none, nothing changed
// before the commit, the new files in place with the old files' mode).
#include "data/TableReplace.h"
#include "data/Transaction.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace data;
using testsupport::TempFolder;

namespace {

// The layout the tests share: a code of 10 characters, then an amount of width 10 with 2 decimals.
// With the deletion flag a record takes 1 + 10 + 10 = 21 bytes, a figure the file-size test
// depends on, and the byte offsets patched in the damage test assume these two fields in this
// order.
TableDef def(const char* name) {
    TableDef d;
    d.name = name;
    d.fields = {{"CODIGO", 'C', 10, 0}, {"MONTO", 'N', 10, 2}};
    return d;
}

// Starts from blank() so that the record has the table's own fields. Only the append is done here:
// when the row reaches the file depends on whether the caller holds a lock or a transaction on the
// table.
void add(Table& t, const QString& code, int amount) {
    Record r = t.blank();
    r.set("CODIGO", code);
    r.set("MONTO", Decimal(amount));
    t.append(r);
}

// Live codes with their amounts, in storage order ("A1=5 A2=7").
QString rows(const QString& folder, const char* name) {
    auto t = Table::open(folder, name);
    QStringList out;
    for (int r : t->scan()) out << t->read(r).str("CODIGO") + "=" + t->read(r).num("MONTO").toString();
    return out.join(' ');
}

// The helper returns a description of the problem, and an empty one means none, so a failure
// prints what is wrong with the file.
void expectWholeFile(const QString& folder, const char* name) {
    EXPECT_EQ(testsupport::wholeFileProblem(Table::findFile(folder, name)), "");
}

// A journal on disk is the sign of a transaction neither finished nor undone, so the tests expect
// this to be empty after a commit, an undo or a recovery.
QStringList journals(const QString& folder) { return QDir(folder).entryList({"AF_TX_*.JRN"}, QDir::Files); }

// Ties the test hook to a scope, so that a failed assertion or an exception can't leave it set for
// the next test. The destructor sets an empty hook and doesn't bring back an earlier one, so two
// of these can't be nested.
struct Hook {
    explicit Hook(std::function<void(const QString&)> f) { setTestHook(std::move(f)); }
    ~Hook() { setTestHook({}); }
};

// One save: a row changed in AF_A, a row added to AF_A and to AF_B.
void save(const QString& folder, const QString& code) {
    auto a = Table::open(folder, "AF_A");
    auto b = Table::open(folder, "AF_B");
    Transaction tx({a.get(), b.get()}, sleepingWait());
    a->replace(1, {{"MONTO", Value(Decimal(99))}});
    add(*a, code, 1);
    add(*b, code, 2);
    tx.commit();
}

class Fixture : public ::testing::Test {
protected:
    // Leaves AF_A with the single row OLD=5 and AF_B empty. The table is closed on return, so the
    // row is in the file before a test forks or opens it again.
    void SetUp() override {
        for (const char* n : {"AF_A", "AF_B"}) Table::create(dir.path(), def(n));
        auto a = Table::open(dir.path(), "AF_A");
        add(*a, "OLD", 5);
    }
    // Runs the save in a child process that ends itself at `point`.
    void crashAt(const QString& point) {
        // The child gets its own copy of the hook and of every open object, so the hook set there
        // never touches the parent's.
        pid_t pid = ::fork();
        if (pid == 0) {
            setTestHook([point](const QString& p) {
                // _exit runs no destructors, so the transaction gets no chance to undo itself and
                // the folder stays as a killed process would leave it. The code 9 tells this from
                // the 0 of a save that ran to its end without meeting the point.
                if (p == point) ::_exit(9);
            });
            save(dir.path(), "NEW");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Rules out an end by signal first, because the exit status means something only after a
        // normal exit.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the point " << point.toStdString() << " was not reached";
    }
    TempFolder dir;
};

}  // namespace

// While the lock is held the added row waits in memory, so the hook's error comes out of release()
// and not out of add(). The lock has to be given up even though the write failed, or the other
// users would stay shut out.
TEST_F(Fixture, AFailedWriteBackAtTheLockReleaseIsAnError) {
    Hook hook([](const QString& p) {
        if (p == "writeback:AF_B") throw TableError("No queda espacio en el disco");
    });
    auto b = Table::open(dir.path(), "AF_B");
    TableLock lock(*b, sleepingWait());
    add(*b, "X", 1);
    EXPECT_THROW(lock.release(), TableError);
    EXPECT_FALSE(b->isLocked());
}

TEST_F(Fixture, AFailedWriteBackUndoesEveryTable) {
    {
        // The inner block ends the hook before the second save, which must succeed on the same
        // folder.
        Hook hook([](const QString& p) {
            if (p == "writeback:AF_B") throw TableError("No queda espacio en el disco");
        });
        EXPECT_THROW(save(dir.path(), "NEW"), TableError);
    }
    // AF_A had been written when AF_B failed, so its old amount must be put back and its new row
    // taken away.
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "");
    EXPECT_TRUE(journals(dir.path()).isEmpty());
    // Repeating the save shows that the undo left no lock or journal in the way and no row that
    // would now appear twice.
    save(dir.path(), "NEW");
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=99.00 NEW=1.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "NEW=2.00");
}

// Leaving the block without commit() runs the same destructor an exception would. The early
// write-back matters: rows still in memory could just be dropped, while these have to be removed
// from the file.
TEST_F(Fixture, AnExceptionBeforeTheCommitWritesNothing) {
    {
        auto a = Table::open(dir.path(), "AF_A");
        auto b = Table::open(dir.path(), "AF_B");
        Transaction tx({a.get(), b.get()}, sleepingWait());
        a->replace(1, {{"MONTO", Value(Decimal(99))}});
        add(*b, "NEW", 2);
        b->writeBack();   // rows already in the file
    }
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "");
    EXPECT_TRUE(journals(dir.path()).isEmpty());
}

TEST_F(Fixture, ASaveEndedBetweenItsTablesIsUndoneAtTheNextOpen) {
    crashAt("writeback:AF_B");   // AF_A written, AF_B not
    // Opening a table doesn't recover anything by itself: the half-done save stays visible, with
    // its journal, until recoverTransactions() runs.
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=99.00 NEW=1.00");
    ASSERT_EQ(journals(dir.path()).size(), 1);
    const Recovery r = recoverTransactions(dir.path(), sleepingWait());
    // Both tables are reported, though AF_B had not been written when the process ended: the undo
    // covers the whole transaction.
    EXPECT_EQ(r.undone, QStringList({"AF_A", "AF_B"}));
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "");
    EXPECT_TRUE(journals(dir.path()).isEmpty());
    // Repeated, it ends with each row once.
    save(dir.path(), "NEW");
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=99.00 NEW=1.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "NEW=2.00");
    // The two records are OLD and the repeated NEW; the NEW that was undone takes up no record.
    EXPECT_EQ(Table::open(dir.path(), "AF_A")->recordCount(), 2);
}

// Killed between a table's rows and its header's count: the rows written
// past the count go with the undo, the file left as long as its header says.
TEST_F(Fixture, AnUndoLeavesEveryFileAsLongAsItsHeaderSays) {
    // For a save without renames "commit:done" is still on the undo side, while "commit:written",
    // in the next test, is past it. Each pass starts from the same rows because the recovery
    // before it has put OLD=5.00 back, so the fixture's folder can be used again.
    for (const char* point : {"header:AF_A", "header:AF_B", "writeback:AF_B", "commit:done"}) {
        SCOPED_TRACE(point);
        crashAt(point);
        recoverTransactions(dir.path(), sleepingWait());
        EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00");
        EXPECT_EQ(rows(dir.path(), "AF_B"), "");
        expectWholeFile(dir.path(), "AF_A");
        expectWholeFile(dir.path(), "AF_B");
    }
}

// Once the point "commit:written" is reached the save counts as complete, so a recovery must find
// nothing to undo.
TEST_F(Fixture, ASaveEndedAfterItsLastTableIsKept) {
    crashAt("commit:written");
    const Recovery r = recoverTransactions(dir.path(), sleepingWait());
    EXPECT_TRUE(r.undone.isEmpty());
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=99.00 NEW=1.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "NEW=2.00");
}

TEST_F(Fixture, RowsOthersAddedAfterTheCrashAreKept) {
    crashAt("writeback:AF_B");
    // The file now holds OLD, NEW and OTHER. Cutting it back to the one row it had before the save
    // would lose OTHER, so the undo has to take out NEW alone and still restore OLD's amount. The
    // table is a temporary, closed at the end of this statement, before the recovery needs it.
    add(*Table::open(dir.path(), "AF_A"), "OTHER", 3);
    recoverTransactions(dir.path(), sleepingWait());
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00 OTHER=3.00");
}

TEST_F(Fixture, ALiveTransactionIsNotRecovered) {
    auto a = Table::open(dir.path(), "AF_A");
    auto b = Table::open(dir.path(), "AF_B");
    Transaction tx({a.get(), b.get()}, sleepingWait());
    add(*a, "NEW", 1);
    // Forces the row and the journal to disk before the commit; without a journal the recovery
    // would have nothing to leave alone and the test would prove nothing.
    a->writeBack();
    ASSERT_EQ(journals(dir.path()).size(), 1);
    // Another workstation opening the folder meanwhile: not its to undo. (Its
    // lock wait would never end on these tables: the check comes first.)
    EXPECT_FALSE(recoverTransactions(dir.path(), sleepingWait()).any());
    // The commit must still work, which shows that the recovery attempt touched neither the
    // journal nor the rows already written.
    tx.commit();
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00 NEW=1.00");
}

// The renames marked to go ahead are the commit point: before it the
// write is undone, after it finished.
TEST_F(Fixture, ARenameIsTheCommitPoint) {
    // Only "commit:listed" comes before the mark, so there the old AF_R stays. From
    // "commit:rename" on, a recovery must carry the rename through, even when the process ended
    // before doing it.
    for (const char* point : {"commit:listed", "commit:rename", "rename:AF_R", "commit:done"}) {
        SCOPED_TRACE(point);
        // A new folder for each point, since the passes end with different tables and the rows of
        // one would spoil the next.
        TempFolder d2;
        Table::create(d2.path(), def("AF_A"));
        Table::create(d2.path(), def("AF_R"));
        add(*Table::open(d2.path(), "AF_R"), "OLDREG", 1);
        TableDef nd = def("_NEWREG1");
        Table::create(d2.path(), nd);
        // The replacement is filled and closed before the fork, so that it is a complete file by
        // the time it is renamed.
        add(*Table::open(d2.path(), "_NEWREG1"), "NEWREG", 1);
        pid_t pid = ::fork();
        if (pid == 0) {
            setTestHook([p = QString(point)](const QString& at) {
                if (at == p) ::_exit(9);
            });
            auto a = Table::open(d2.path(), "AF_A");
            Transaction tx({a.get()}, sleepingWait());
            // An ordinary row in the same transaction, to check that rows and renames share one
            // outcome.
            add(*a, "ARCH", 1);
            // Takes the new file first and the one it replaces second. It only registers the
            // rename, which happens inside commit(), so it has to be called before that.
            tx.renameAtCommit(Table::findFile(d2.path(), "_NEWREG1"), Table::findFile(d2.path(), "AF_R"));
            tx.commit();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 9);
        recoverTransactions(d2.path(), sleepingWait());
        const bool renamed = QString(point) != "commit:listed";
        EXPECT_EQ(rows(d2.path(), "AF_R"), renamed ? "NEWREG=1.00" : "OLDREG=1.00");
        EXPECT_EQ(rows(d2.path(), "AF_A"), renamed ? "ARCH=1.00" : "");
        // The temporary name is gone either way: renamed to AF_R past the commit point, deleted
        // before it.
        EXPECT_FALSE(Table::exists(d2.path(), "_NEWREG1"));
        EXPECT_TRUE(journals(d2.path()).isEmpty());
    }
}

TEST(TableFiles, RebuiltTablesKeepTheirModeAndGroup) {
    TempFolder dir;
    Table::create(dir.path(), def("AF_A"));
    const QByteArray path = QFile::encodeName(Table::findFile(dir.path(), "AF_A"));
    // chmod isn't filtered by the umask, so the file surely has group write permission, which a
    // file newly made under a usual umask of 022 would lack. A rebuild that forgot to copy the
    // mode would show.
    ASSERT_EQ(::chmod(path.constData(), 0660), 0);
    struct stat before {};
    ::stat(path.constData(), &before);
    {
        // pack() and zap() are both run under exclusive use, and the block closes the table before
        // it is created again over the existing file.
        auto t = Table::open(dir.path(), "AF_A", OpenMode::Exclusive);
        add(*t, "X", 1);
        t->pack();
        t->zap();
    }
    Table::create(dir.path(), def("AF_A"), true);
    struct stat after {};
    ::stat(path.constData(), &after);
    // The mask drops the file-type bits and keeps the permissions along with setuid, setgid and
    // sticky. The group is compared with the one read earlier, because it depends on who runs the
    // test.
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST(TableFiles, LeftoversOfAnEndedRunAreRemovedButNotTablesInUse) {
    TempFolder dir;
    Table::create(dir.path(), def("_ABC1234"));
    // Companion files go as well: this memo belongs to a leftover table, while the index below has
    // no table at all.
    QFile memo(dir.file("_ABC1234.FPT"));
    memo.open(QIODevice::WriteOnly);
    memo.close();
    QFile orphan(dir.file("_ZZZ9999.CDX"));
    orphan.open(QIODevice::WriteOnly);
    orphan.close();
    // Has to stay in scope until the checks: being in use is what protects it from the removal.
    TempTable live(dir.path(), def("X"));
    Table::create(dir.path(), def("AF_KEEP"));
    const QStringList removed = removeLeftovers(dir.path());
    EXPECT_TRUE(removed.contains("_ABC1234.DBF"));
    EXPECT_FALSE(QFile::exists(dir.file("_ABC1234.FPT")));
    EXPECT_FALSE(QFile::exists(dir.file("_ZZZ9999.CDX")));
    EXPECT_TRUE(Table::exists(dir.path(), live.name()));
    EXPECT_TRUE(Table::exists(dir.path(), "AF_KEEP"));
}

TEST(TableFiles, WorkFoldersOfEndedProcessesAreRemovedAndOthersKept) {
    TempFolder dir;
    const pid_t ended = ::fork();
    // The child must be waited for, not just ended: until then it remains a zombie and its number
    // still counts as an existing process.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QDir d(dir.path());
    auto make = [&](const QString& name, bool withFile) {
        d.mkdir(name);
        if (withFile) QFile(d.filePath(name + "/cb00001.bmp")).open(QIODevice::WriteOnly);
    };
    // Folders carrying a process number are judged by whether that process runs. This one goes
    // although it has a file in it, and the parent's stays although it is empty.
    const QString gone = QString("volminar-cb-%1-Ab12Cd").arg(ended);
    const QString mine = QString("volminar-cb-%1-Xy34Zw").arg(::getpid());
    const QString parent = QString("volminar-cb-%1-Pq56Rs").arg(::getppid());  // a running process
    make(gone, true);
    make(mine, true);
    make(parent, false);
    make("volminar-cb-OldOne", false);   // older form, empty and a day old
    make("volminar-cb-OldTwo", true);    // older form, not empty
    make("volminar-cb-NewOne", false);   // older form, empty but recent
    make("otro-cb-1-Ab12Cd", false);     // not the program's
    const time_t old = QDateTime::currentDateTime().addDays(-2).toSecsSinceEpoch();
    // The dates are set after the folders are filled, because creating a file in a folder renews
    // its modification time.
    for (const char* n : {"volminar-cb-OldOne", "volminar-cb-OldTwo"}) {
        const struct utimbuf t {old, old};
        ASSERT_EQ(::utime(QFile::encodeName(d.filePath(n)).constData(), &t), 0);
    }
    QStringList removed = removeLeftoverWorkFolders(dir.path());
    // The expected order follows from the sort: the process number starts with a digit, which
    // comes before the "O" of "OldOne".
    removed.sort();
    EXPECT_EQ(removed, (QStringList{gone, "volminar-cb-OldOne"}));
    EXPECT_TRUE(d.exists(mine));
    EXPECT_TRUE(d.exists(parent));
    EXPECT_TRUE(d.exists("volminar-cb-OldTwo"));
    EXPECT_TRUE(d.exists("volminar-cb-NewOne"));
    EXPECT_TRUE(d.exists("otro-cb-1-Ab12Cd"));
    // This process's own folders are named so that a later start can tell.
    EXPECT_TRUE(QFileInfo(workFolderTemplate("cb")).fileName().startsWith(QString("volminar-cb-%1-").arg(::getpid())));
}

// A file-size limit at the write-back (as a full disk would): every table
// undone, and the error told in Spanish, naming the table (not its path)
// and what was kept.
TEST_F(Fixture, AFileSizeLimitAtTheWriteBackUndoesEveryTableAndIsTold) {
    // A process can't raise its hard limit again without privileges, so the limit is set in a
    // child and only the error text comes back.
    const QString text = testsupport::textFromChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 4096 bytes fails with an error and doesn't kill the
        // process. The 300 rows need 300 x 21 = 6300 bytes besides the header, so AF_B can't fit,
        // while the one row of AF_A does.
        struct rlimit lim {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            auto a = Table::open(dir.path(), "AF_A");
            auto b = Table::open(dir.path(), "AF_B");
            Transaction tx({a.get(), b.get()}, sleepingWait());
            a->replace(1, {{"MONTO", Value(Decimal(99))}});
            for (int i = 0; i < 300; ++i) add(*b, QString("N%1").arg(i), i);
            tx.commit();
        } catch (const TableError& e) {
            return e.message();
        }
        // An empty text means that the commit went through, which the first check below treats as
        // a failure.
        return QString();
    });
    EXPECT_FALSE(text.isEmpty()) << "the failed write-back was not an error";
    for (const char* part : {"la tabla AF_B", "tamaño máximo", "No se grabó nada"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(dir.path())) << text.toStdString();
    EXPECT_EQ(rows(dir.path(), "AF_A"), "OLD=5.00");
    EXPECT_EQ(rows(dir.path(), "AF_B"), "");
    EXPECT_TRUE(journals(dir.path()).isEmpty());
    // Part of AF_B may have been written before the limit was met, so its length must agree with
    // its header again.
    expectWholeFile(dir.path(), "AF_B");
}

namespace {

// Replacement files wait in the folder under names starting with an underscore until the commit
// renames them.
QStringList newFiles(const QString& folder) { return QDir(folder).entryList({"_*"}, QDir::Files); }

// AF_A and AF_B with one row each in `here`; AF_A with other rows in `there`.
struct Folders {
    TempFolder here, there;
    Folders() {
        for (const char* n : {"AF_A", "AF_B"}) {
            Table::create(here.path(), def(n));
            add(*Table::open(here.path(), n), "OLD", 1);
        }
        Table::create(there.path(), def("AF_A"));
        auto a = Table::open(there.path(), "AF_A");
        add(*a, "X", 2);
        add(*a, "Y", 3);
    }
};

}  // namespace

TEST(TableReplacement, HoldsEveryTableOrNone) {
    Folders f;
    auto other = Table::open(f.here.path(), "AF_B");   // another workstation
    TableReplacement r(f.here.path());
    // hold() returns nothing on success and the table in the way on failure, so a value here means
    // it was refused. AF_A is free and comes first, so it can be taken before AF_B turns out to be
    // busy.
    const auto busy = r.hold({"AF_A", "AF_B"});
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->table, "AF_B");
    EXPECT_FALSE(busy->why.isEmpty());
    EXPECT_THROW(r.held("AF_A"), TableError);
    // Checked while the replacement still exists: AF_A must have been let go when hold() failed,
    // not later in the destructor.
    EXPECT_NO_THROW(Table::open(f.here.path(), "AF_A", OpenMode::Exclusive));
}

TEST(TableReplacement, NothingChangesWithoutTheCommit) {
    Folders f;
    {
        TableReplacement r(f.here.path());
        ASSERT_FALSE(r.hold({"AF_A", "AF_B"}));
        auto source = Table::open(f.there.path(), "AF_A");
        r.renewFrom("AF_A", *source);
        r.renew("AF_B");
        // One new file for each renewed table, beside the old ones. The end of the block destroys
        // the replacement without a commit, and that must delete them.
        EXPECT_EQ(newFiles(f.here.path()).size(), 2);
    }
    EXPECT_EQ(rows(f.here.path(), "AF_A"), "OLD=1.00");
    EXPECT_EQ(rows(f.here.path(), "AF_B"), "OLD=1.00");
    EXPECT_TRUE(newFiles(f.here.path()).isEmpty());
}

TEST(TableReplacement, TheCommitPutsEveryNewFileInPlaceHeldAndWithTheOldMode) {
    Folders f;
    const QByteArray path = QFile::encodeName(Table::findFile(f.here.path(), "AF_A"));
    // A mode without group write, unlike the one in the rebuild test, so that a fixed default
    // can't pass both.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    QStringList openedAtRename;
    Hook hook([&](const QString& at) {
        // The name follows the 7 characters of "rename:", so "rename:AF_A" gives "AF_A". The open
        // is expected to fail, since the table must stay held while its file is swapped. The error
        // is caught here because one thrown out of a hook would make the commit itself fail.
        if (!at.startsWith("rename:")) return;
        try {
            Table::open(f.here.path(), at.mid(7));
            openedAtRename << at.mid(7);
        } catch (const TableError&) {
        }
    });
    QStringList replaced;
    {
        TableReplacement r(f.here.path());
        ASSERT_FALSE(r.hold({"AF_A", "AF_B"}));
        auto source = Table::open(f.there.path(), "AF_A");
        r.renewFrom("AF_A", *source);
        // The callback receives the new table without the old rows, so AF_B ends with NEW alone.
        r.renewWith("AF_B", [](Table& t) { add(t, "NEW", 4); });
        replaced = r.commit();
    }
    EXPECT_EQ(replaced, (QStringList{"AF_A", "AF_B"}));
    EXPECT_TRUE(openedAtRename.isEmpty()) << openedAtRename.join(' ').toStdString();
    EXPECT_EQ(rows(f.here.path(), "AF_A"), "X=2.00 Y=3.00");
    EXPECT_EQ(rows(f.here.path(), "AF_B"), "NEW=4.00");
    struct stat after {};
    ::stat(path.constData(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(newFiles(f.here.path()).isEmpty());
}

TEST(TableReplacement, CopiesAreTheAllowedTablesBothFoldersHold) {
    Folders f;
    Table::create(f.there.path(), def("AF_C"));   // only in the source
    Table::create(f.here.path(), def("AF_D"));    // only in the folder
    // The test on names comes first: "af_b" is also absent from the source, yet it is reported as
    // not allowed. Skipped names keep the spelling and the order in which they were asked for.
    const CopyChoice c = chooseCopies(f.here.path(), f.there.path(), {"af_b", "AF_C", "AF_D", "AF_A"},
                                      [](const QString& n) { return n.toUpper() != "AF_B"; });
    EXPECT_EQ(c.copies, QStringList{"AF_A"});
    using Skip = CopyChoice::Skip;
    const std::vector<std::pair<QString, Skip>> skipped{
        {"af_b", Skip::NotAllowed}, {"AF_C", Skip::NotInFolder}, {"AF_D", Skip::NotInSource}};
    EXPECT_EQ(c.skipped, skipped);
}

// Ended at any point of its commit, a replacement leaves the old tables or
// the new ones, with the change it made in place, never a mix; the next
// open of the folder ends it one way or the other.
TEST(TableReplacement, EndedAnywhereItLeavesTheOldTablesOrTheNew) {
    // The flag says whether the new state is expected. The mark at "commit:rename" divides the
    // two, as it does for a plain transaction.
    const std::vector<std::pair<const char*, bool>> points = {
        {"writeback:AF_B", false}, {"commit:listed", false}, {"commit:rename", true},
        {"rename:AF_A", true},     {"commit:done", true},
    };
    for (const auto& [point, replaced] : points) {
        SCOPED_TRACE(point);
        Folders f;
        const pid_t pid = ::fork();
        if (pid == 0) {
            setTestHook([p = QString(point)](const QString& at) {
                if (at == p) ::_exit(9);
            });
            TableReplacement r(f.here.path());
            // A separate exit code for tables that could not be held; like 0, it fails the check
            // for 9 in the parent.
            if (r.hold({"AF_A", "AF_B"})) ::_exit(1);
            auto source = Table::open(f.there.path(), "AF_A");
            r.renewFrom("AF_A", *source);
            // AF_B is changed in place and gets no new file. It must still follow the fate of
            // AF_A's rename: 9.00 if that goes ahead, 1.00 if not.
            Table& b = r.held("AF_B");
            TableLock lock(b, sleepingWait());
            b.replace(1, {{"MONTO", Value(Decimal(9))}});
            // Releasing the lock starts the write-back, so "writeback:AF_B" is met here, before
            // commit() is called.
            lock.release();
            r.commit();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the point was not reached";
        const Recovery rec = recoverFolder(f.here.path(), sleepingWait());
        // Told unless it was ended before it wrote anything.
        EXPECT_EQ(rec.told.size(), QString(point) == "writeback:AF_B" ? 0 : 1);
        EXPECT_EQ(rows(f.here.path(), "AF_A"), replaced ? "X=2.00 Y=3.00" : "OLD=1.00");
        EXPECT_EQ(rows(f.here.path(), "AF_B"), replaced ? "OLD=9.00" : "OLD=1.00");
        EXPECT_TRUE(newFiles(f.here.path()).isEmpty());
        EXPECT_TRUE(journals(f.here.path()).isEmpty());
        expectWholeFile(f.here.path(), "AF_A");
        expectWholeFile(f.here.path(), "AF_B");
    }
}

// Inconsistent files open read-only, named as damaged, and are never written.
TEST(TableFiles, InconsistentFilesAreNamedAsDamagedAndNeverWritten) {
    // Overwrites bytes in place, leaving the others as they are. The file is closed on return, so
    // the change is on disk before the table is opened.
    auto patch = [](const QString& path, qint64 at, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        f.write(bytes);
    };
    // Low byte first, as the DBF header stores its numbers: 33 becomes 0x21 0x00.
    auto le16 = [](int v) {
        QByteArray b(2, '\0');
        b[0] = static_cast<char>(v & 0xFF);
        b[1] = static_cast<char>(v >> 8);
        return b;
    };
    // When memo is set the table gets a third field, NOTAS, and with it a memo file. The cases
    // without it ignore the second path.
    struct Case {
        const char* what;
        bool memo;
        std::function<void(const QString& dbf, const QString& fpt)> damage;
    };
    // The decimals case writes at 32 + 32 + 17 = 81: past the file header and CODIGO's descriptor,
    // at the decimals byte of MONTO's. Memo block sizes are stored high byte first, so 0x00 0x01
    // is 1, and that array is given its length because a plain string would end at the zero byte.
    const std::vector<Case> cases = {
        {"header length 33, no fields", false,
         [&](const QString& dbf, const QString&) {
             patch(dbf, 8, le16(33));
             // The byte that ends the field list, put where the first descriptor would start: 32
             // bytes of header and this one make the 33.
             patch(dbf, 32, "\x0D");
         }},
        {"version byte 0xFF", false, [&](const QString& dbf, const QString&) { patch(dbf, 0, "\xFF"); }},
        {"20 decimals in a field of width 10", false,
         [&](const QString& dbf, const QString&) { patch(dbf, 32 + 32 + 17, QByteArray(1, 20)); }},
        {"memo pointer past the end of the memo file", true,
         [&](const QString& dbf, const QString&) {
             const qint64 headerLen = 32 + 3 * 32 + 1;
             // With three fields the header takes 129 bytes; skipping the deletion flag, CODIGO
             // and MONTO leads to 150, where NOTAS of the first record starts. Its block number is
             // text, padded to the width of 10.
             patch(dbf, headerLen + 1 + 10 + 10, "    999999");
         }},
        {"memo block size 0", true, [&](const QString&, const QString& fpt) { patch(fpt, 6, QByteArray(2, '\0')); }},
        {"memo block size 1", true, [&](const QString&, const QString& fpt) { patch(fpt, 6, QByteArray("\x00\x01", 2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        TableDef d = def("AF_X");
        if (c.memo) d.fields.push_back({"NOTAS", 'M', 10, 0});
        Table::create(dir.path(), d);
        {
            auto t = Table::open(dir.path(), "AF_X");
            Record r = t->blank();
            r.set("CODIGO", QString("A"));
            if (c.memo) r.set("NOTAS", QString("una nota"));
            t->append(r);
        }
        const QString dbf = Table::findFile(dir.path(), "AF_X");
        const QString fpt = Table::findFile(dir.path(), "AF_X", "FPT");
        c.damage(dbf, fpt);
        QFile file(dbf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Read after the damage and before the open, so that any later difference comes from the
        // Table code.
        const QByteArray before = file.readAll();
        file.close();
        // Opening doesn't throw: the table can still be looked at, and the refusal comes from
        // requireIntact() and from writing.
        auto t = Table::open(dir.path(), "AF_X");
        EXPECT_TRUE(t->damage().contains("dañad")) << t->damage().toStdString();
        EXPECT_TRUE(t->isReadOnly());
        EXPECT_THROW(requireIntact(*t), TableError);
        EXPECT_THROW(t->append(t->blank()), TableError);
        // Closes the table before the file is read again, so that anything written on closing
        // would be noticed too.
        t.reset();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}
