// Several processes on one table: appends under the table lock, exclusive
// opens, the wait message while the lock is held elsewhere, changes seen by
// the index tags of another process, a writer killed in the middle.
//
// The other process is this test binary started again with the helper test
// selected and its task in the environment.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <set>

using namespace data;
using testsupport::TempFolder;

namespace {

// PROC and SEQ together identify a row by its writer and its turn, which lets a test detect lost
// rows. NUMERO holds the number drawn under the lock, and CODIGO serves the tests that look rows
// up by text.
TableDef sharedDef() {
    TableDef d;
    d.name = "AF_COMUN";
    d.fields = {{"PROC", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NUMERO", 'N', 8, 0}, {"CODIGO", 'C', 10, 0}};
    return d;
}

// A variable that is not set gives an empty string, which is how the helper test recognises a
// normal run.
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// Looks every 5 ms and gives up with false after `ms`, so a helper that died before its signal
// makes the test fail instead of hanging.
bool waitForFile(const QString& path, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

// The file stays empty, because its existence is the whole message between the two processes.
void touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// Starts this binary as a helper doing `task` on the table in `folder`.
std::unique_ptr<QProcess> helper(const QString& folder, const QString& task, const QString& arg = {}) {
    auto p = std::make_unique<QProcess>();
    // The child starts from a copy of this process's environment, so settings it needs to run are
    // kept and just the three STORE_ variables are added.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("STORE_HELPER", task);
    e.insert("STORE_DIR", folder);
    e.insert("STORE_ARG", arg);
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's own test report would mix with this one, so standard output is dropped. Its
    // result comes back through the exit code, which finish() checks.
    p->setStandardOutputFile(QProcess::nullDevice());
    // /proc/self/exe is resolved here, in the parent, to the path of the running test binary. The
    // filter then limits the child to the helper test.
    p->start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=StoreHelper.Run"});
    // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
    // and the process object is returned all the same.
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

// A child that crashes fails the second check, and one whose own expectations failed ends with a
// code other than 0. A process killed on purpose must therefore not be passed here.
void finish(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// The call is recorded before onWait runs, so the callback can count the current wait too. The
// sleep comes last, which gives whatever the callback set off time to happen before the next
// attempt at the lock.
class RecordingWait : public LockWait {
public:
    std::function<void()> onWait;
    std::vector<std::pair<QString, int>> calls;
    void waiting(const QString& message, int ms) override {
        calls.emplace_back(message, ms);
        if (onWait) onWait();
        QThread::msleep(static_cast<unsigned long>(ms));
    }
};

}  // namespace

// The other process's side; does nothing in a normal run.
TEST(StoreHelper, Run) {
    const QString task = env("STORE_HELPER");
    if (task.isEmpty()) return;
    const QString dir = env("STORE_DIR"), arg = env("STORE_ARG");
    // "ready" is written by the helper once it is in position, and "release" by the parent when
    // the helper may go on.
    const QString ready = QDir(dir).filePath("ready"), release = QDir(dir).filePath("release");
    if (task == "append") {
        auto t = Table::open(dir, "AF_COMUN");
        for (int i = 0; i < 300; ++i) {
            // The lock is taken anew for each row, so two helpers running together take turns. It
            // covers both reading the count and the append; otherwise both could draw the same
            // number.
            TableLock lock(*t, sleepingWait());
            Record r = t->blank();
            r.set("PROC", arg.toInt());
            r.set("SEQ", i);
            r.set("NUMERO", t->recordCount() + 1);  // next number, read under the lock
            t->append(r);
        }
    } else if (task == "append-forever") {
        auto t = Table::open(dir, "AF_COMUN");
        // This loop has no end: the parent kills the process. There is no surrounding TableLock,
        // so each append locks and writes by itself.
        for (int i = 0;; ++i) {
            Record r = t->blank();
            // SEQ has six digits, and the remainder keeps the value within them however long the
            // loop runs.
            r.set("SEQ", i % 100000);
            r.set("CODIGO", QString("R%1").arg(i));
            t->append(r);
            // By now the rows R0 to R50 are appended, 51 in all, which is why the parent can
            // expect more than 50.
            if (i == 50) touch(ready);
        }
    } else if (task == "replace") {
        auto t = Table::open(dir, "AF_COMUN");
        // One lock spans both writes, so no other process can write between the changed row 1 and
        // the new row.
        TableLock lock(*t, sleepingWait());
        t->replace(1, {{"CODIGO", Value(arg)}});
        Record r = t->blank();
        r.set("CODIGO", arg + "2");
        t->append(r);
    } else {
        // The tasks that hold the table share this branch and differ in the open mode and in
        // whether they take the lock. "hold-shared" does neither more than open it.
        auto t = Table::open(dir, "AF_COMUN", task == "hold-exclusive" ? OpenMode::Exclusive : OpenMode::Shared);
        // The lock must come before the signal, or the parent could try the table while it is
        // still free.
        if (task == "hold-lock") t->lock(sleepingWait());
        touch(ready);
        ASSERT_TRUE(waitForFile(release, 60000));
        if (task == "hold-lock") {
            Record r = t->blank();
            r.set("CODIGO", "HELD");
            t->append(r);
            t->unlock();
        }
    }
}

TEST(Processes, TwoAppendersLoseNoRowAndNumberDistinctly) {
    TempFolder dir;
    Table::create(dir.path(), sharedDef());
    auto a = helper(dir.path(), "append", "1");
    // Both helpers are started before either is waited for, so that their appends overlap.
    auto b = helper(dir.path(), "append", "2");
    finish(*a);
    finish(*b);
    auto t = Table::open(dir.path(), "AF_COMUN");
    ASSERT_EQ(t->recordCount(), 600);
    // Sets drop repeats, so a size of 600 shows that every pair and every number occurs once.
    std::set<std::pair<int, int>> rows;
    std::set<int> numbers;
    t->forEach([&](int recno, const Record& r) {
        rows.emplace(r.num("PROC").toLongLong(), r.num("SEQ").toLongLong());
        numbers.insert(static_cast<int>(r.num("NUMERO").toLongLong()));
        // Each number was the row count plus one at the time of the append, so it must equal the
        // number of the row it is stored in.
        EXPECT_EQ(r.num("NUMERO").toLongLong(), recno);
        return true;
    });
    EXPECT_EQ(rows.size(), 600u);
    EXPECT_EQ(numbers.size(), 600u);
}

TEST(Processes, ExclusiveOpenAgainstOpensElsewhere) {
    TempFolder dir;
    Table::create(dir.path(), sharedDef());
    {
        auto p = helper(dir.path(), "hold-shared");
        ASSERT_TRUE(waitForFile(dir.file("ready")));
        EXPECT_THROW(Table::open(dir.path(), "AF_COMUN", OpenMode::Exclusive), TableError);
        EXPECT_NO_THROW(Table::open(dir.path(), "AF_COMUN"));
        touch(dir.file("release"));
        finish(*p);
    }
    // The signals of the first round have to go. A leftover "ready" would let the parent run ahead
    // of the second helper, and a leftover "release" would make that helper let go at once.
    QFile::remove(dir.file("ready"));
    QFile::remove(dir.file("release"));
    auto p = helper(dir.path(), "hold-exclusive");
    ASSERT_TRUE(waitForFile(dir.file("ready")));
    EXPECT_THROW(Table::open(dir.path(), "AF_COMUN"), TableError);
    EXPECT_THROW(Table::erase(dir.path(), "AF_COMUN"), TableError);
    touch(dir.file("release"));
    finish(*p);
    // The hold ends with the process that had it, so the exclusive open now succeeds.
    EXPECT_NO_THROW(Table::open(dir.path(), "AF_COMUN", OpenMode::Exclusive));
}

TEST(Processes, WaitMessageShownWhileTheLockIsHeldElsewhere) {
    TempFolder dir;
    Table::create(dir.path(), sharedDef());
    auto t = Table::open(dir.path(), "AF_COMUN");
    auto p = helper(dir.path(), "hold-lock");
    ASSERT_TRUE(waitForFile(dir.file("ready")));
    EXPECT_FALSE(t->tryLock());
    RecordingWait wait;
    wait.onWait = [&] {
        // The holder is let go at the third wait and not before, so at least three waits are
        // certain. There can be more, since the holder still has to notice the file and write its
        // row.
        if (wait.calls.size() == 3) touch(dir.file("release"));
    };
    {
        TableLock lock(*t, wait);
        EXPECT_EQ(t->recordCount(), 1);  // the holder's row, written before it let go
    }
    // This has to be an ASSERT, because the next lines index into the list.
    ASSERT_GE(wait.calls.size(), 3u);
    EXPECT_EQ(wait.calls[0].first, "Registro ucupado por otro usuario... ");
    EXPECT_EQ(wait.calls[0].second, 200);
    finish(*p);
}

TEST(Processes, IndexTagsSeeRowsWrittenByAnotherProcess) {
    TempFolder dir;
    Table::create(dir.path(), sharedDef());
    auto t = Table::open(dir.path(), "AF_COMUN");
    t->addTag({"CODIGO", "CODIGO"});
    Record r = t->blank();
    r.set("CODIGO", "VIEJO");
    t->append(r);
    // This seek makes the tag hold "VIEJO" in this process before the other one changes the row.
    EXPECT_EQ(t->seekExact("CODIGO", "VIEJO"), 1);
    auto p = helper(dir.path(), "replace", "NUEVO");
    finish(*p);
    // A result of 0 means not found. The open table has to notice that the file changed and must
    // not answer from the keys it already had.
    EXPECT_EQ(t->seekExact("CODIGO", "VIEJO"), 0);
    EXPECT_EQ(t->seekExact("CODIGO", "NUEVO"), 1);
    // The helper also appended "NUEVO2" as row 2, which sorts after the shorter "NUEVO".
    EXPECT_EQ(t->ordered("CODIGO"), (std::vector<int>{1, 2}));
}

TEST(Processes, WriterKilledMidwayLeavesAConsistentTable) {
    TempFolder dir;
    Table::create(dir.path(), sharedDef());
    auto p = helper(dir.path(), "append-forever");
    ASSERT_TRUE(waitForFile(dir.file("ready")));
    // The extra time lets the writer get further, so the kill lands at an arbitrary moment of its
    // work and not right after the signal.
    QThread::msleep(50);
    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    // The writer must be gone before the table is examined. Its exit status is not checked, since
    // it was killed.
    p->waitForFinished();
    auto t = Table::open(dir.path(), "AF_COMUN");
    EXPECT_TRUE(t->damage().isEmpty()) << t->damage().toStdString();
    ASSERT_GT(t->recordCount(), 50);
    int expected = 0;
    t->forEach([&](int, const Record& r) {
        // Codes must run on from R0 without a gap, which would reveal a row that was lost,
        // repeated or half written.
        EXPECT_EQ(r.str("CODIGO"), QString("R%1").arg(expected));
        ++expected;
        return true;
    });
    EXPECT_EQ(expected, t->recordCount());
    Record r = t->blank();
    r.set("CODIGO", "DESPUES");
    // The append also shows that the dead process left no lock behind to block later writers.
    int recno = t->append(r);
    EXPECT_EQ(t->read(recno).str("CODIGO"), "DESPUES");
}
