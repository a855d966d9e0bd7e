// The monthly closing: its refusals, the month roll, disposals after the
// run, and the repetition of an interrupted closing.
#include "Fixture.h"
#include "support/SparseTable.h"

#include "valuation/Closing.h"
#include "valuation/MonthControl.h"
#include "valuation/ScreenRules.h"
#include "data/TableReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "data/Transaction.h"

using namespace vt;
using valuation::ClosingOutcome;

namespace {

// Every file of the folder with its contents (but the one named `skip`).
std::map<QString, QByteArray> snapshot(const QString& folder, const QString& skip = {}) {
    // A map keyed by file name compares with == by names and bytes together, so a file added,
    // removed or changed makes two snapshots differ. Subfolders are left out.
    std::map<QString, QByteArray> files;
    for (const auto& name : QDir(folder).entryList(QDir::Files)) {
        if (name == skip) continue;
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        files[name] = f.readAll();
    }
    return files;
}

// The table handle lives just as long as this function. It has to be released before a closing,
// which needs the register in exclusive use and refuses while another handle holds it.
void deleteWhere(const YearFolder& y, const char* table, const QString& code) {
    auto t = y.open(table);
    for (int recno : t->scan())
        if (t->value(recno, "CNO_CODIGO").toString() == code) t->markDeleted(recno);
}

// Changes the register alone and leaves the month's valuation rows as the run wrote them, so the
// two no longer agree, which is what the closing looks for.
void changeAsset(const YearFolder& y, const QString& code, const Fields& fields) {
    auto t = y.open("AF_ITEMS");
    for (int recno : t->scan())
        if (t->value(recno, "CNO_CODIGO").toString() == code) t->replace(recno, fields);
}

// A folder with two assets whose January has been run.
void twoAssetsRun(YearFolder& y) {
    y.add("ACT-0001");
    y.add("ACT-0002", {{"CORRE", "00002"}, {"NO_RUBRO", kLand}});
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
}

// What the closing told, its wait messages left out.
std::vector<shell::RecordingMessenger::Entry> told(const shell::RecordingMessenger& msg) {
    std::vector<shell::RecordingMessenger::Entry> out;
    for (const auto& e : msg.entries)
        if (e.kind != shell::RecordingMessenger::Entry::Wait) out.push_back(e);
    return out;
}

// Scripts a single Yes and gives back the outcome; the messages go with the local messenger. The
// default of 12 is a fiscal year that ends in December, and an April year passes 3.
ClosingOutcome closeYes(const YearFolder& y, int lastMonth = 12) {
    shell::RecordingMessenger msg;
    msg.answers = {true};
    return valuation::closeMonth(y.path, lastMonth, msg);
}

}  // namespace

// Each case gets a folder of its own, alters it in one way and expects the refusal's exact text,
// title and icon, with no file of the folder changed. Yes is scripted throughout, so it is the
// check and not the answer that stops the closing.
TEST(MonthClosing, RefusalsWriteNothing) {
    using shell::Icon;
    const QString rerun =
        " después de la última Actualización y Depreciación del mes. Debe Actualizar y Depreciar nuevamente el mes "
        "antes del cierre";
    struct Case {
        const char* name;
        bool run;
        std::function<void(YearFolder&)> setup;
        QString text;
        QString title;
        Icon icon;
        bool asked = false;   // the refusal comes after the question
    };
    const std::vector<Case> cases = {
        {"no open month", true, [](YearFolder& y) { y.setMonth(1, {{"PROCESADO", "N"}}); },
         "ERROR! en el cierre del mes ", "Error de datos", Icon::None},
        {"the month has not been run", false, [](YearFolder&) {}, "ERROR! Debe Actualizar y Depreciar el mes ",
         "Error de datos", Icon::None},
        {"every row of the month disposed of since the run", true,
         [](YearFolder& y) {
             // Both tables lose their live rows, so the month counts as not run although a run did
             // take place.
             for (const char* code : {"ACT-0001", "ACT-0002"}) {
                 deleteWhere(y, "AF_ITEMS", code);
                 deleteWhere(y, "AF_ITEMM", code);
             }
         },
         "ERROR! Debe Actualizar y Depreciar el mes ", "Error de datos", Icon::None},
        {"a per-day month", true, [](YearFolder& y) { y.setMonth(1, {{"SW_ACT_FE", 1}}); },
         "ERROR !!! Para el cierre mensual, la actualización y depreciación debe ser Mensual", "Cierre Mensual",
         Icon::Stop, true},
        {"an asset added after the run", true,
         [](YearFolder& y) { y.add("ACT-0003", {{"CORRE", "00003"}, {"NEW_ALTA", 1}}); },
         "El Activo Fijo con código ACT-0003 fue registrado" + rerun, "Cierre Mensual", Icon::Stop},
        {"an asset transferred after the run", true,
         [](YearFolder& y) { changeAsset(y, "ACT-0002", {{"NO_UBICA", 9}, {"NO_RESPO", 2}}); },
         "El Activo Fijo con código ACT-0002 cambió en sus datos" + rerun, "Cierre Mensual", Icon::Stop},
        {"a description changed after the run", true,
         [](YearFolder& y) { changeAsset(y, "ACT-0001", {{"DESCRIP", "ESCRITORIO DE METAL"}}); },
         "El Activo Fijo con código ACT-0001 cambió en sus datos" + rerun, "Cierre Mensual", Icon::Stop},
        {"the remaining life of a new asset corrected after the run", true,
         [](YearFolder& y) { changeAsset(y, "ACT-0001", {{"NEW_ALTA", 1}, {"VIDRESTM", 49}}); },
         "El Activo Fijo con código ACT-0001 cambió en sus datos" + rerun, "Cierre Mensual", Icon::Stop},
        {"the category's rate changed after the run", true,
         [](YearFolder& y) {
             // The asset's own row stays as it was. The change is in the category it points to,
             // and the first category row is the one ACT-0001 uses, as the message names that
             // code.
             auto t = y.open("AF_RUBRO");
             t->replace(t->scan().front(), {{"COEFICIENT", dec("12.50")}});
         },
         "El Activo Fijo con código ACT-0001 tiene un Rubro Contable que cambió (tasa, vida útil, Deprecia o "
         "Actualiza)" + rerun,
         "Cierre Mensual", Icon::Stop},
        {"the category's switch changed after the run", true,
         [](YearFolder& y) {
             auto t = y.open("AF_RUBRO");
             t->replace(t->scan().front(), {{"ACTUALIZAR", false}});
         },
         "El Activo Fijo con código ACT-0001 tiene un Rubro Contable que cambió (tasa, vida útil, Deprecia o "
         "Actualiza)" + rerun,
         "Cierre Mensual", Icon::Stop},
        {"several assets changed after the run", true,
         [](YearFolder& y) {
             // One changed, one gone from the register and six new, ACT-0003 to ACT-0008, make 8.
             // The notice lists five and sums up the rest as 8 - 5 = 3: ACT-0007, ACT-0008 and
             // ACT-0002, which is in the month's rows but no longer in the register.
             changeAsset(y, "ACT-0001", {{"DESCRIP", "ESCRITORIO DE METAL"}});
             deleteWhere(y, "AF_ITEMS", "ACT-0002");
             for (int i = 3; i <= 8; ++i)
                 y.add(QStringLiteral("ACT-000%1").arg(i), {{"CORRE", QStringLiteral("0000%1").arg(i)}, {"NEW_ALTA", 1}});
         },
         "8 Activos Fijos cambiaron después de la última Actualización y Depreciación del mes. Entre ellos:"
         "\n- código ACT-0001 cambió en sus datos\n- código ACT-0003 fue registrado\n- código ACT-0004 fue "
         "registrado\n- código ACT-0005 fue registrado\n- código ACT-0006 fue registrado\n- y 3 más"
         "\nDebe Actualizar y Depreciar nuevamente el mes antes del cierre",
         "Cierre Mensual", Icon::Stop},
        {"a valuation row whose asset left the register", true,
         [](YearFolder& y) { deleteWhere(y, "AF_ITEMS", "ACT-0002"); },
         "El Activo Fijo con código ACT-0002 fue dado de baja o retirado" + rerun, "Cierre Mensual", Icon::Stop},
    };
    for (const auto& c : cases) {
        YearFolder y(1, 2);
        if (c.run) {
            twoAssetsRun(y);
        } else {
            y.add("ACT-0001");
        }
        c.setup(y);
        // Taken after the setup, so the alteration itself is not counted as a change.
        const auto before = snapshot(y.path);
        shell::RecordingMessenger msg;
        msg.answers = {true};
        auto out = valuation::closeMonth(y.path, 12, msg);
        EXPECT_EQ(out.status, ClosingOutcome::Status::Refused) << c.name;
        EXPECT_EQ(out.notice.text, c.text) << c.name;
        EXPECT_EQ(out.notice.title, c.title) << c.name;
        EXPECT_EQ(out.notice.icon, c.icon) << c.name;
        // A refusal found by the checks before the question is the one thing told. The per-day
        // month is found after the Yes, so question and notice make 2.
        EXPECT_EQ(told(msg).size(), c.asked ? 2u : 1u) << c.name;
        // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print the bytes of whole
        // tables on a failure.
        EXPECT_TRUE(snapshot(y.path) == before) << c.name << ": a file changed";
    }
}

TEST(MonthClosing, NoAtTheQuestionAndABusyRegister) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    const auto before = snapshot(y.path);
    shell::RecordingMessenger no;
    auto out = valuation::closeMonth(y.path, 12, no);
    EXPECT_EQ(out.status, ClosingOutcome::Status::Cancelled);
    ASSERT_EQ(told(no).size(), 1u);
    EXPECT_EQ(told(no)[0].text, "Desea Cerrar Realmente el Mes  ?");
    EXPECT_EQ(told(no)[0].title, "Cierre Mensual ");
    EXPECT_TRUE(snapshot(y.path) == before);

    // Another workstation has the register open.
    auto other = y.open("AF_ITEMS");
    // The open handle keeps the closing from getting the register in exclusive use. Nothing is
    // written meanwhile, so once the handle is released the same folder closes normally.
    out = closeYes(y);
    EXPECT_EQ(out.status, ClosingOutcome::Status::Refused);
    EXPECT_EQ(out.notice.text, data::busyTableText("AF_ITEMS"));
    other.reset();
    EXPECT_TRUE(snapshot(y.path) == before);
    EXPECT_EQ(closeYes(y).status, ClosingOutcome::Status::Done);
}

// An asset disposed of after the run is neither archived nor brought back,
// whether its row of the month went with the disposal or is still there:
// the closing goes on without it, and its row goes.
TEST(MonthClosing, DisposalAfterTheRun) {
    for (bool rowLeft : {false, true}) {
        const char* name = rowLeft ? "row of the month left" : "row of the month deleted";
        YearFolder y(1, 2);
        twoAssetsRun(y);
        // Copied before the closing, as the expected register values come from what the run wrote:
        // the next VALORINI is this row's VALORINIA, and the next DEPACUM its TDEPACUM.
        const Record runRow = y.rows("AF_ITEMM")[0];
        data::Table::create(y.path, *data::findTableDef("AF_BAJAS"));
        {
            // The row in AF_BAJAS decides the outcome. With the valuation row still there and no
            // such entry, an asset gone from the register makes the closing refuse, as in
            // RefusalsWriteNothing; with it, the absence is a disposal and the closing goes on.
            auto bajas = y.open("AF_BAJAS");
            Record b = bajas->blank();
            b.set("CNO_CODIGO", "ACT-0002");
            b.set("NO_DISTR", 1);
            b.set("NO_BAJA", 1);
            bajas->append(b);
        }
        deleteWhere(y, "AF_ITEMS", "ACT-0002");
        if (!rowLeft) deleteWhere(y, "AF_ITEMM", "ACT-0002");
        auto out = closeYes(y);
        ASSERT_EQ(out.status, ClosingOutcome::Status::Done) << name << ": " << out.notice.text.toStdString();
        EXPECT_EQ(out.rows, 1) << name;
        auto items = y.rows("AF_ITEMS");
        ASSERT_EQ(items.size(), 1u) << name;
        EXPECT_EQ(items[0].str("CNO_CODIGO"), "ACT-0001") << name;
        EXPECT_EQ(items[0].num("VALORINI"), runRow.num("VALORINIA")) << name;
        EXPECT_EQ(items[0].num("DEPACUM"), runRow.num("TDEPACUM")) << name;
        // count takes in rows marked as deleted and rows leaves them out, so a 1 here proves the
        // file was rebuilt and not just marked.
        EXPECT_EQ(y.count("AF_ITEMS"), 1) << name;   // the deleted row is gone for good
        const auto archived = y.rows("AF_CIERR");
        ASSERT_EQ(archived.size(), 1u) << name;
        EXPECT_EQ(archived[0].str("CNO_CODIGO"), "ACT-0001") << name;
        EXPECT_EQ(y.rows("AF_ITEMSM").size(), 1u) << name;
        const auto month = y.rows("AF_ITEMM");
        ASSERT_EQ(month.size(), 1u) << name << ": the disposed asset's row goes";
        EXPECT_EQ(month[0].str("CNO_CODIGO"), "ACT-0001") << name;
        EXPECT_EQ(month[0].str("PROCESADO"), "S") << name;
    }
}

TEST(MonthControl, RollTarget) {
    struct Case {
        const char* name;
        const char* states;   // January to December before the roll
        int closed;           // month closed
        int last;             // last month of the fiscal year (0 unknown)
        int opened;           // month opened, 0 none
    };
    // The states stand in storage order, January first. In an April year December is followed by
    // January, found by wrapping past the end. No month is opened when the closed one is the
    // fiscal year's last, or when the next one isn't N, as with May already S after April. A last
    // month of 0 switches the first check off, so December wraps to January.
    const std::vector<Case> cases = {
        {"January to February", "SNNNNNNNNNNN", 1, 12, 2},
        {"April year: December to January", "NNNSSSSSSSSS", 12, 3, 1},
        {"last month of a January year", "SSSSSSSSSSSS", 12, 12, 0},
        {"last month of a year first opened in May", "NNNNSSSSSSSS", 12, 12, 0},
        {"last month of an April year", "SSSNNNNNNNNN", 3, 3, 0},
        {"next month not N", "SSSSSNNNNNNN", 4, 12, 0},
        {"fiscal year unknown: the storage order wraps", "NNNNSSSSSSSS", 12, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<valuation::Month> months(12);
        for (int i = 0; i < 12; ++i) {
            months[i].noMes = i + 1;
            months[i].state = QString(QChar(c.states[i]));
        }
        // rollTarget works with positions from 0 and gives a negative one for none: closing
        // December of an April year passes 11 and 3 and gives 0, whose month number is 1.
        int t = valuation::rollTarget(months, c.closed - 1, c.last);
        EXPECT_EQ(t < 0 ? 0 : months[t].noMes, c.opened) << c.name;
    }
}

TEST(MonthControl, YearStateAndCalendar) {
    std::vector<valuation::Month> months(12);
    for (int i = 0; i < 12; ++i) months[i].noMes = i + 1, months[i].state = "N";
    EXPECT_EQ(valuation::yearState(months), valuation::YearState::NotOpened);
    months[0].state = "S";
    // One closed month and eleven untouched ones count as a closed year, since no month is P.
    // Setting February to P opens it again, and openMonthIndex gives its position, 1, not its
    // number, 2.
    EXPECT_EQ(valuation::yearState(months), valuation::YearState::Closed);
    months[1].state = "P";
    EXPECT_EQ(valuation::yearState(months), valuation::YearState::Open);
    EXPECT_EQ(valuation::openMonthIndex(months), 1);
}

// The roll through the files: December of an April year opens January; the
// last month of a fiscal year first opened in May opens nothing.
TEST(MonthClosing, RollInTheFolder) {
    {
        YearFolder y(12, 2);
        // The folder starts with December as its month, so April to November are marked closed by
        // hand to make it the ninth month of an April year.
        for (int m = 4; m <= 11; ++m) y.setMonth(m, {{"PROCESADO", "S"}});
        y.add("ACT-0001");
        ASSERT_EQ(runYes(y, monthInput(12, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
        auto out = closeYes(y, 3);
        ASSERT_EQ(out.status, ClosingOutcome::Status::Done);
        EXPECT_EQ(out.openedMonth, 1);
        EXPECT_EQ(y.states(), "PNNSSSSSSSSS");
    }
    {
        YearFolder y(12, 2);
        for (int m = 5; m <= 11; ++m) y.setMonth(m, {{"PROCESADO", "S"}});
        y.add("ACT-0001");
        ASSERT_EQ(runYes(y, monthInput(12, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
        auto out = closeYes(y, 12);
        ASSERT_EQ(out.status, ClosingOutcome::Status::Done);
        // January is N here as well, but December is the last month of this year, so January stays
        // N and no month is opened.
        EXPECT_EQ(out.openedMonth, 0);
        EXPECT_EQ(y.states(), "NNNNSSSSSSSS");
    }
}

// A closing interrupted at any point can be run again and ends as an
// uninterrupted one: the register rebuilt once, each archive written once.
TEST(MonthClosing, InterruptedClosingRepeated) {
    auto reference = [] {
        auto y = std::make_unique<YearFolder>(1, 2);
        twoAssetsRun(*y);
        EXPECT_EQ(closeYes(*y).status, ClosingOutcome::Status::Done);
        return y;
    }();
    const auto refItems = reference->rows("AF_ITEMS");

    // Does by hand the archiving of a closing: the register goes to AF_ITEMSM and the month's rows
    // to AF_CIERR. It has to run before rebuild, which overwrites the old register rows.
    auto archive = [](YearFolder& y) {
        auto itemsm = y.open("AF_ITEMSM");
        for (const auto& r : y.rows("AF_ITEMS")) itemsm->append(r);
        auto cierr = y.open("AF_CIERR");
        for (const auto& r : y.rows("AF_ITEMM")) cierr->append(r);
    };
    auto rebuild = [](YearFolder& y) {
        auto items = y.open("AF_ITEMS");
        auto itemm = y.open("AF_ITEMM");
        valuation::RegisterRoll roll(itemm->def(), items->blank());
        std::vector<Record> rows;
        for (const auto& r : y.rows("AF_ITEMM")) rows.push_back(roll(r));
        // The definition is copied out before the handles are released, and they are released
        // before the rewrite, which replaces the register's contents.
        data::TableDef def = items->def();
        items.reset();
        itemm.reset();
        data::rewriteTable(y.path, "AF_ITEMS", def, rows);
    };
    auto expectClosed = [&](YearFolder& y, const std::string& name) {
        EXPECT_EQ(y.states(), "SPNNNNNNNNNN") << name;
        // Two rows in each archive, not four: a repeated closing must not archive the same month a
        // second time.
        EXPECT_EQ(y.rows("AF_ITEMSM").size(), 2u) << name;
        EXPECT_EQ(y.rows("AF_CIERR").size(), 2u) << name;
        auto items = y.rows("AF_ITEMS");
        ASSERT_EQ(items.size(), refItems.size()) << name;
        for (size_t i = 0; i < items.size(); ++i) expectSameRow(items[i], refItems[i], name);
        for (const auto& r : y.rows("AF_ITEMM")) EXPECT_EQ(r.str("PROCESADO"), "S") << name;
        // Journals and work files have to be gone. The names are joined into a string so that a
        // failure prints what was left.
        EXPECT_EQ(QDir(y.path).entryList({"AF_TX_*.JRN", "_*.DBF"}, QDir::Files).join(' ').toStdString(), "") << name;
    };

    // A closing left by an earlier version after its rebuild: the month is rolled.
    {
        YearFolder y(1, 2);
        twoAssetsRun(y);
        archive(y);
        rebuild(y);
        auto out = closeYes(y);
        ASSERT_EQ(out.status, ClosingOutcome::Status::Done) << out.notice.text.toStdString();
        // The closing has to notice that archives and register are done and just finish the rest;
        // otherwise the archives would hold the rows twice.
        EXPECT_TRUE(out.resumed);
        expectClosed(y, "rebuilt register");
    }

    // A closing ended at each of its steps (the process gone), then opened
    // again: undone before the renames were marked to go ahead, done after.
    struct Stop {
        const char* point;
        bool done;   // the closing had reached its commit point
    };
    const std::vector<Stop> stops = {
        {"closing:register-archived", false}, {"closing:month-archived", false}, {"closing:rolled", false},
        {"writeback:AF_CIERR", false},        {"writeback:AF_ITEMSM", false},
        {"commit:listed", false},             {"commit:rename", true},           {"rename:AF_ITEMS", true},
        {"commit:done", true},                {"commit:written", true},
        {"closing:committed", true},          {"writeback:AF_ITEMM", true},
    };
    for (const Stop& stop : stops) {
        YearFolder y(1, 2);
        twoAssetsRun(y);
        // The closing runs in a forked child so that it can die midway while the test lives on.
        // The hook is set in the child alone, and _exit ends it without destructors or clean-up,
        // as a killed process would.
        const pid_t pid = ::fork();
        if (pid == 0) {
            data::setTestHook([p = QString(stop.point)](const QString& at) {
                if (at == p) ::_exit(9);
            });
            closeYes(y);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit code 9 comes from the hook and 0 from a closing that ran to its end, so a renamed
        // or unreached point fails here instead of passing unnoticed.
        ASSERT_EQ(WEXITSTATUS(status), 9) << stop.point << " not reached";
        // The next open of the folder.
        data::recoverTransactions(y.path, data::sleepingWait());
        if (stop.done) {
            // The closing screen opening finishes what is left of it.
            valuation::closingView(y.path);
            // closeYes isn't called again on this branch: recovery and the opening of the screen
            // must be enough.
            expectClosed(y, stop.point);
            continue;
        }
        // The month is open again on the old register: it cannot be run
        // twice on a rebuilt one, and closing it again ends with every row once.
        EXPECT_EQ(y.states().left(1), "P") << stop.point;
        auto out = closeYes(y);
        ASSERT_EQ(out.status, ClosingOutcome::Status::Done) << stop.point << ": " << out.notice.text.toStdString();
        expectClosed(y, stop.point);
    }

    // Interrupted after the roll, before the month's rows became "S": the
    // next month's run keeps them as the closed month's rows.
    YearFolder y(1, 2);
    twoAssetsRun(y);
    ASSERT_EQ(closeYes(y).status, ClosingOutcome::Status::Done);
    {
        auto t = y.open("AF_ITEMM");
        for (int recno : t->scan()) t->replace(recno, {{"PROCESADO", "P"}});
    }
    // The February run must add its own two rows and keep January's two, turning them to S, which
    // makes four in all.
    ASSERT_EQ(runYes(y, monthInput(2, 2, "2.311500", "2.334615")).status, valuation::RunOutcome::Status::Done);
    auto rows = y.rows("AF_ITEMM");
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].get("NO_MES").toInt(), i < 2 ? 1 : 2);
        EXPECT_EQ(rows[i].str("PROCESADO"), i < 2 ? "S" : "P");
    }
}

// The run still succeeds when AF_ITEMM cannot be compacted, and says so.
TEST(MonthlyRun, CompactionPending) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    auto other = y.open("AF_ITEMM");   // another workstation's screen
    shell::RecordingMessenger msg;
    msg.answers = {true};
    auto out = valuation::runMonth(y.path, monthInput(1, 2, "2.300000", "2.311500"), msg);
    EXPECT_EQ(out.status, valuation::RunOutcome::Status::Done);
    EXPECT_TRUE(out.compactionPending);
    ASSERT_TRUE(out.compactionNotice.has_value());
    EXPECT_EQ(msg.shown(), (std::vector<QString>{"Proceso de actualizacion y Depreciacion Concluido",
                                                  out.compactionNotice->text}));
    other.reset();
    // The first run left two rows; the second marked them deleted and added two, and with the
    // compaction put off all four are still in the file. Two are live.
    EXPECT_EQ(y.count("AF_ITEMM"), 4);
    EXPECT_EQ(y.rows("AF_ITEMM").size(), 2u);
    // The next run compacts.
    out = runYes(y, monthInput(1, 2, "2.300000", "2.311500"));
    EXPECT_FALSE(out.compactionPending);
    // Back to 2 and not 6: the rows waiting from the earlier run go together with those this run
    // replaced.
    EXPECT_EQ(y.count("AF_ITEMM"), 2);
}

TEST(MonthClosing, TheRegisterStaysInExclusiveUseUntilTheRebuiltFileIsInPlace) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    int tries = 0, refused = 0;
    data::setTestHook([&](const QString& at) {
        // At this point the commit is about to put the rebuilt file in place, the moment at which
        // a gap in the lock would let another user open the register.
        if (at != "commit:rename") return;
        ++tries;
        try {
            data::Table::open(y.path, "AF_ITEMS");
        } catch (const data::TableError&) {
            ++refused;
        }
    });
    const auto out = closeYes(y);
    // The hook is global and holds references to this test's locals, so it is taken out before
    // they go.
    data::setTestHook({});
    ASSERT_EQ(out.status, ClosingOutcome::Status::Done);
    // Both counts are needed: tries shows that the point was reached at all, refused that the open
    // failed there.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(refused, 1);
}

TEST(MonthClosing, TheRebuiltRegisterKeepsTheModeOfTheOldOne) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    const QByteArray path = QFile::encodeName(data::Table::findFile(y.path, "AF_ITEMS"));
    // 0660 is unlike what a new file commonly gets, for instance 0644 under a umask of 022, so a
    // replacement with a default mode would show.
    ASSERT_EQ(::chmod(path.constData(), 0660), 0);
    ASSERT_EQ(closeYes(y).status, ClosingOutcome::Status::Done);
    struct stat st {};
    ::stat(path.constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// The register's archive grows by the whole register at every closing: when
// it would pass the size limit of table files the closing is refused, with
// what to do, before anything changes. Tested on a sparse file.
TEST(MonthClosing, AnArchivePastTheSizeLimitIsRefusedBeforeAnythingChanges) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    const QString archive = data::Table::findFile(y.path, "AF_ITEMSM");
    int headerLen = 0, recLen = 0;
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A DBF header holds its own length in bytes 8 and 9 and the record length in bytes 10 and
        // 11, low byte first: 0x41 0x01 gives 65 + 256 = 321. The quint8 casts keep bytes above
        // 127 from turning negative.
        const QByteArray h = f.read(12);
        headerLen = quint8(h[8]) | quint8(h[9]) << 8;
        recLen = quint8(h[10]) | quint8(h[11]) << 8;
    }
    // Room for one more row; the register has two.
    const qint64 rows = (data::kMaxTableBytes - headerLen - 1) / recLen - 1;
    // The row count leaves space for one end byte and one row. With a limit of 1000, a header of
    // 100 and records of 50, (1000 - 100 - 1) / 50 = 17 fit, so 16 are filled; adding two would
    // need 18.
    testsupport::growSparse(archive, headerLen, recLen, rows);
    const QString name = QFileInfo(archive).fileName();
    // The archive is left out, as reading it would bring close to the whole size limit into
    // memory; its size and record count are compared instead.
    const auto before = snapshot(y.path, name);
    const qint64 size = QFileInfo(archive).size();

    const ClosingOutcome out = closeYes(y);
    EXPECT_EQ(out.status, ClosingOutcome::Status::Refused);
    for (const char* part : {"AF_ITEMSM", "2 GB", "FILES", "vuelva a cerrar el mes"})
        EXPECT_TRUE(out.notice.text.contains(QString::fromUtf8(part))) << part << ": " << out.notice.text.toStdString();
    EXPECT_TRUE(snapshot(y.path, name) == before) << "a file changed";
    EXPECT_EQ(QFileInfo(archive).size(), size);
    EXPECT_EQ(data::Table::open(y.path, "AF_ITEMSM")->recordCount(), rows);

    // With an empty archive in its place the month closes.
    data::Table::create(y.path, *data::findTableDef("AF_ITEMSM"), true);
    EXPECT_EQ(closeYes(y).status, ClosingOutcome::Status::Done);
}

// A closing the disk refuses midway (a file-size limit stands for a full
// disk): told in Spanish, naming the table, saying that nothing changed and
// that the month is still open; every file as long as its header says.
TEST(MonthClosing, AWriteTheDiskRefusesIsToldAndTheMonthStaysOpen) {
    YearFolder y(1, 2);
    twoAssetsRun(y);
    const QString states = y.states();
    // The limit holds for any file the child writes, so the archive can grow by 200 bytes and no
    // more.
    const qint64 limit = QFileInfo(data::Table::findFile(y.path, "AF_ITEMSM")).size() + 200;
    // A child process takes the limit, as lowering the hard limit cannot be taken back without
    // privileges and would hit the test itself. With SIGXFSZ ignored, a write past the limit fails
    // with an error instead of killing the process.
    const QString text = testsupport::textFromChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        return closeYes(y).notice.text;
    });
    // AF_I is a prefix and fits AF_ITEMS, AF_ITEMM and AF_ITEMSM alike, so the test doesn't tie
    // itself to which of them hits the limit first.
    for (const char* part : {"No se pudo grabar", "AF_I", "tamaño máximo", "No se grabó nada", "ENERO sigue abierto"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(y.path)) << text.toStdString();
    EXPECT_EQ(y.states(), states);
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_ITEMSM", "AF_CIERR", "AF_CTRLM"})
        EXPECT_EQ(testsupport::wholeFileProblem(data::Table::findFile(y.path, t)), "");
    // The limit ended with the child, so the same folder now closes, which shows that the failed
    // try left nothing in the way.
    EXPECT_EQ(closeYes(y).status, ClosingOutcome::Status::Done);
}
