// The addition, the modification and the disposal write several tables:
// ended between two of them (the process gone) or failing at a table's
// write-back, they leave every table as it was, and repeated they end with
// each row once.
#include "AssetsFixture.h"
#include "DisposalFixture.h"
#include "assets/DisposalRules.h"
#include "assets/ModifyRules.h"
#include "data/Transaction.h"

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace assets;
using namespace assets::test;

namespace {

// Together these are the tables that the three saves below open, so a change left behind in one of
// them shows up in dump().
const QStringList kTables = {"AF_ALTAS", "AF_BAJAS", "AF_ITEMM", "AF_ITEMS", "AF_RECEP"};

// Every row of the tables, deleted ones marked, as text.
QString dump(const YearFolder& y) {
    QStringList out;
    for (const QString& name : kTables) {
        auto t = y.open(name);
        // Record numbers start at 1. Going through them in file order, with deleted rows included,
        // means that a row added, moved or marked deleted changes the text.
        for (int r = 1; r <= t->recordCount(); ++r) {
            QStringList f;
            const data::Record rec = t->read(r);
            for (int i = 0; i < rec.size(); ++i) f << rec.at(i).toString();
            out << name + (t->isDeleted(r) ? " *" : " ") + f.join('|');
        }
    }
    return out.join('\n');
}

// Opens the tables anew and closes them on return, so each call starts from the files. A refusal
// comes back as false, while a TableError passes through to the caller, which the second test
// needs.
bool addOnce(const YearFolder& y, const QString& code) {
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep), bajas = y.open(kBajas);
    AssetEntry e = goodEntry();
    e.code = code;
    auto r = saveAddition(SaveTables{*items, *altas, *recep, *bajas}, e, y.images(), {}, data::sleepingWait());
    return std::holds_alternative<SavedAddition>(r);
}

bool modifyOnce(const YearFolder& y) {
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
    AssetEntry m = goodEntry();
    m.code = QStringLiteral("PC-001");
    m.description = QStringLiteral("Portátil reparada");
    m.value = dec("999.00");
    PictureChange none;
    none.imageFolder = y.images();
    const ModifyTables t{*items, *altas, *recep};
    // The rows are loaded right before the save, so they match the tables and the save isn't
    // refused as changed elsewhere.
    return std::holds_alternative<SavedModification>(
        saveModification(t, m, none, loadRows(t, m.code), data::sleepingWait()));
}

// Relies on prepare(), which adds PC-001 and gives it a row in AF_ITEMM.
bool disposeOnce(const YearFolder& y) {
    auto bajas = y.open(kBajas), itemm = y.open(kItemm), items = y.open(kItems), recep = y.open(kRecep);
    AssetEntry shown = goodEntry();
    shown.code = QStringLiteral("PC-001");
    const DisposalChoice choice{QDate(2026, 3, 20), QStringLiteral("ROBO"), 2};
    return std::holds_alternative<RecordedDisposal>(
        recordDisposal(DisposalTables{*bajas, *itemm, *items, *recep}, shown, choice, 3, data::sleepingWait()));
}

struct Case {
    const char* name;
    const char* point;   // a table written after another one
    std::function<bool(const YearFolder&)> save;
};

// Each save is stopped at two points, once early and once at AF_RECEP. The addition uses PC-002
// because prepare() has already taken PC-001.
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"addition", "writeback:AF_ITEMS", [](const YearFolder& y) { return addOnce(y, "PC-002"); }},
        {"addition", "writeback:AF_RECEP", [](const YearFolder& y) { return addOnce(y, "PC-002"); }},
        {"modification", "writeback:AF_ITEMS", modifyOnce},
        {"modification", "writeback:AF_RECEP", modifyOnce},
        {"disposal", "writeback:AF_ITEMM", disposeOnce},
        {"disposal", "writeback:AF_RECEP", disposeOnce},
    };
    return c;
}

// A failed ASSERT leaves just this function; the test that called it goes on.
void prepare(YearFolder& y) {
    ASSERT_TRUE(addOnce(y, "PC-001"));
    addMonthRow(y, 1, "PC-001", 3, "P");
}

}  // namespace

TEST(InterruptedSave, EndedBetweenTablesIsUndoneAtTheNextOpenAndCanBeRepeated) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.point);
        YearFolder y;
        prepare(y);
        const QString before = dump(y);
        // The hook is set in the child alone, so the parent can go on to recover and repeat the
        // save without it.
        const pid_t pid = ::fork();
        if (pid == 0) {
            data::setTestHook([p = QString(c.point)](const QString& at) {
                // _exit() runs no destructors, so nothing gets the chance to tidy up, just as when
                // the process vanishes. Code 9 tells this end from the 0 of a save that ran
                // through.
                if (at == p) ::_exit(9);
            });
            c.save(y);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 9) << "point not reached";
        // Without this check the test would also pass if nothing had been written yet and there
        // was nothing to undo.
        EXPECT_NE(dump(y), before) << "the first table was written";
        data::recoverTransactions(y.path(), data::sleepingWait());
        EXPECT_EQ(dump(y), before);
        // Repeated: the same result as a save never interrupted.
        YearFolder reference;
        prepare(reference);
        ASSERT_TRUE(c.save(reference));
        ASSERT_TRUE(c.save(y));
        // The reference folder had the same preparation and one save that ran through. A row left
        // over from the interrupted try, even one marked deleted, would make the two texts differ.
        EXPECT_EQ(dump(y), dump(reference));
    }
}

TEST(InterruptedSave, AFailedWriteBackIsAnErrorAndWritesNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.point);
        YearFolder y;
        prepare(y);
        const QString before = dump(y);
        {
            // Here the process lives on and sees the error, so the save itself has to undo what it
            // wrote. Unlike the test above, this one doesn't call recoverTransactions().
            data::setTestHook([p = QString(c.point)](const QString& at) {
                if (at == p) throw data::TableError(QStringLiteral("No se pudo escribir: no queda espacio en el disco"));
            });
            EXPECT_THROW(c.save(y), data::TableError);
            // The hook is global. Left in place, it would also throw in prepare() of the next
            // case. EXPECT_THROW catches other exceptions too, so this line is reached either way.
            data::setTestHook({});
        }
        EXPECT_EQ(dump(y), before);
        // No journal may remain, or a later recovery would find work to do for a save that has
        // already been undone.
        EXPECT_TRUE(QDir(y.path()).entryList({"AF_TX_*.JRN"}, QDir::Files).isEmpty());
    }
}
