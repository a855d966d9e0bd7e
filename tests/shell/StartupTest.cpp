// Start-up: the caption, DIARIO, SW_CFIJO, the error handler, and whole runs
// of the program with the login open.
#include "ShellFixture.h"
#include "shell/Diario.h"
#include "shell/Login.h"
#include "shell/MainMenu.h"
#include "shell/Startup.h"
#include "shell/UserScreens.h"
#include "data/Table.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "data/Transaction.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shell;
using shelltest::YearFolder;

// The year row filed by the fixture goes through startSession, and the results are read back
// twice: from the returned session and from the DIARIO file it wrote. A fiscal year that crosses
// two calendar years shows that both dates come from the row, while GESTION stays the plain text
// 2021.
TEST(StartupTest, CaptionAndDiario) {
    YearFolder y(QDate(2021, 4, 1), QDate(2022, 3, 31), QStringLiteral("ALFA S.A."),
                 QStringLiteral("2021"));
    // An older file with other values is replaced, not added to.
    QFile old(y.folder() + "/" + kDiarioFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("otra\tC\tvalor\ndiario1\tC\tVIEJA\n");
    // Closing flushes the two old lines to disk, so that startSession really meets a filled file.
    old.close();

    RecordingMessenger m;
    std::unique_ptr<Session> s = startSession(y.folder(), m);
    // The caption shows the company name without its field padding, while DIARIO below keeps it.
    EXPECT_EQ(mainCaption(*s), QStringLiteral("ALFA S.A.          GESTION : 2021     (01/04/2021  AL  31/03/2022)"));
    EXPECT_EQ(s->diario3, QStringLiteral("01/04/2021  AL  31/03/2022"));
    EXPECT_EQ(s->money_, QStringLiteral("DOLARES AMERICANOS"));
    // The fixture's AF_CODIG row has COD_AUTO and PREFIJO_CD both true, so a start that copied
    // them would not give 0 here.
    EXPECT_EQ(s->sw_cod_auto_, 0);      // whatever AF_CODIG says
    EXPECT_EQ(s->sw_prefijo_cd_, 0);
    // Compared as QDir and not as strings, so that another spelling of the same path, such as a
    // trailing slash, makes no difference.
    EXPECT_EQ(QDir(s->rootFolder), QDir(y.root()));

    QFile f(y.folder() + "/" + kDiarioFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per value. Had the start added its seven lines to the old file, there would be
    // nine.
    EXPECT_EQ(f.readAll().count('\n'), 7);
    MemoryValues v = loadDiario(y.folder());
    ASSERT_EQ(v.size(), 7u);
    // Company, fiscal-year text and city as the year row stores them,
    // blank-padded to their fields; the city-country text trimmed.
    const data::TableDef* emp = data::findTableDef("EMPRESAS");
    // The expected padding comes from the table definition, so these checks follow a changed field
    // width. The name given must be a field of EMPRESAS.
    auto width = [&](const char* f) { return emp->fields[emp->fieldIndex(f)].width; };
    EXPECT_EQ(v["diario1"].toString(), QStringLiteral("ALFA S.A.").leftJustified(width("EMPRESA")));
    EXPECT_EQ(v["diario2"].toString(), QStringLiteral("La Paz-Bolivia"));
    EXPECT_EQ(v["gestione"].toString(), QStringLiteral("2021").leftJustified(width("GESTION")));
    EXPECT_EQ(v["ciudade"].toString(), QStringLiteral("La Paz").leftJustified(width("CIUDAD")));
    EXPECT_TRUE(v["fecha_inie"].isDate());
    EXPECT_EQ(v["fecha_inie"].toDate(), QDate(2021, 4, 1));
    EXPECT_EQ(v["fecha_fine"].toDate(), QDate(2022, 3, 31));
}

// In these cases SW_CFIJO comes out 0 when NULO_CFIJO is 1; for 0, 2 and a null value it comes out
// 1.
TEST(StartupTest, SwCfijoIsRewrittenAtEveryStart) {
    struct Case {
        data::Value nulo;
        // What was stored before must not count: NULO_CFIJO 0 gives 1 from a stored 1 and from a
        // stored 0, which rules out a mere toggle.
        int before, after;
    } cases[] = {{data::Value(1), 1, 0}, {data::Value(0), 1, 1}, {data::Value(), 0, 1},
                 {data::Value(2), 0, 1}, {data::Value(0), 0, 1}};
    for (const Case& c : cases) {
        YearFolder y;
        {
            auto t = y.open("CN_CODIG");
            // Row 1 is the settings row YearFolder filed. The inner block closes this handle
            // before the start opens the table itself.
            t->replace(1, {{"NULO_CFIJO", c.nulo}, {"SW_CFIJO", data::Value(c.before)}});
        }
        RecordingMessenger m;
        // The session is dropped at once, since the outcome lies in the table, which the next line
        // opens afresh.
        startSession(y.folder(), m);
        EXPECT_EQ(y.open("CN_CODIG")->value(1, "SW_CFIJO").toInt(), c.after) << c.nulo.toString().toStdString();
    }
}

TEST(StartupTest, ErrorHandlerAbortRetryIgnore) {
    shelltest::app();
    RecordingMessenger m;
    Session s;
    s.messenger = &m;
    // Stays -1 until the context's ending function is called with an exit code.
    int ended = -1;
    ScreenContext ctx{s, nullptr, nullptr, {}, [&](int c) { ended = c; }, nullptr};
    int runs = 0;
    auto failing = [&] {
        ++runs;
        throw data::TableError(QStringLiteral("No existe USUARIO"));
    };
    // Answers are used in order: the first throw gets Retry, which runs the action again, and the
    // second gets Ignore, which returns to the caller. That makes two runs, two boxes and no exit
    // code.
    m.choices = {Choice::Retry, Choice::Ignore};
    runGuarded(ctx, "cn_pwytc3", "DO FORM cn_pwytc3", 42, failing);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ended, -1);
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].text,
              QStringLiteral("Ha ocurrido un error:\n\nNúmero de error: 1\nMensaje de error: No existe USUARIO\n"
                             "Línea de código con error: DO FORM cn_pwytc3\nNúmero de línea del error: 42\n"
                             "Programa con error: cn_pwytc3"));
    // A new list, since both earlier answers are used up. Abort hands exit code 1 to the context.
    m.choices = {Choice::Abort};
    runGuarded(ctx, "menu1", "DO menu1", 7, failing);
    EXPECT_EQ(ended, 1);
    // Counting starts over: an action that does not throw runs exactly once, with no answer
    // waiting for a box.
    runs = 0;
    runGuarded(ctx, "menu1", "DO menu1", 7, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

namespace {

// Filled inside the started callback, while the window exists, and checked after runVolminar has
// returned. Checked fields start with the failing value, which is why closeButton begins as true:
// a callback that never ran cannot pass.
struct Observed {
    QString caption;
    bool locked = false, loginShown = false, loginOwned = false, editorOwned = false, aboutEnabled = false, closeButton = true;
    int menuPads = 0;
    bool backgroundLoaded = false;
};

}  // namespace

// Both runs share the process, the folder and the registry, but each has its own messenger,
// options and observations, so state left over from the first could show in the second.
TEST(StartupTest, RunShowsTheLoginAndCancelEndsItAndASecondRunStartsClean) {
    YearFolder y;
    y.copyPictures();
    ScreenRegistry registry;
    shell::registerScreens(registry);
    for (int run = 0; run < 2; ++run) {
        RecordingMessenger m;
        Observed seen;
        RunOptions o;
        o.folder = y.folder();
        o.messenger = &m;
        o.registry = &registry;
        // Ending a run and ending the process are separate outcomes: cancelling the login must
        // make runVolminar return, not call this.
        o.endProcess = [](int) { FAIL() << "process ended"; };
        o.started = [&](RunningProgram& p) {
            seen.caption = p.window.windowTitle();
            seen.locked = p.menu.locked();
            seen.aboutEnabled = p.menu.pad("acerca_de")->isEnabled();
            seen.menuPads = static_cast<int>(p.window.menuBar()->actions().size());
            seen.closeButton = p.window.windowFlags().testFlag(Qt::WindowCloseButtonHint);
            LoginScreen* login = p.window.findChild<LoginScreen*>();
            seen.loginShown = login && login->isVisible();
            // The login and the screens of the menu belong to the main window.
            auto owned = [&](QWidget* w) {
                // A screen counts as owned when it is a visible dialog whose parent is the main
                // window and which has no minimise button of its own.
                return w && w->parentWidget() == &p.window && w->windowType() == Qt::Dialog &&
                       !w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint) && w->isVisible();
            };
            seen.loginOwned = owned(login);
            // Opened while the login is still up. The call returns with the editor already a child
            // of the window, which is how it is found next; it is cancelled before the login ends
            // the run.
            registry.open(QStringLiteral("af_usuar"), p.context);
            RightsEditor* editor = p.window.findChild<RightsEditor*>();
            seen.editorOwned = owned(editor);
            if (editor) editor->findChild<QPushButton*>(QStringLiteral("cancelar"))->click();
            // The zero timer holds the click back until this callback has returned and the event
            // loop runs. With the login as the timer's context, the click is dropped if the login
            // is deleted first. Without a login the run is ended directly, so that the test does
            // not wait for a click that cannot come.
            if (login) QTimer::singleShot(0, login, [login] { login->cancelButton()->click(); });
            else p.context.quit();
        };
        EXPECT_EQ(runVolminar(o), 0);
        EXPECT_EQ(seen.caption, QStringLiteral("ALFA S.A.          GESTION : 2024     (01/01/2024  AL  31/12/2024)"));
        EXPECT_TRUE(seen.locked);
        EXPECT_TRUE(seen.aboutEnabled);
        EXPECT_TRUE(seen.loginShown);
        EXPECT_TRUE(seen.loginOwned);
        EXPECT_TRUE(seen.editorOwned);
        EXPECT_FALSE(seen.closeButton);
        EXPECT_EQ(seen.menuPads, 3);
        EXPECT_TRUE(m.shown().empty());
    }
}

TEST(StartupTest, MissingTableAtTheLoginGoesToTheErrorHandler) {
    YearFolder y;
    // The login needs this table, so opening it fails inside the guarded step. Ignore then lets
    // the run go on to the started callback with no login on screen.
    data::Table::erase(y.folder(), "CN_OPCIO");
    ScreenRegistry registry;
    RecordingMessenger m;
    m.choices = {Choice::Ignore};
    RunOptions o;
    o.folder = y.folder();
    o.messenger = &m;
    o.registry = &registry;
    // Starts true so that the test also fails if the callback never runs.
    bool loginThere = true;
    o.started = [&](RunningProgram& p) {
        loginThere = p.window.findChild<LoginScreen*>() != nullptr &&
                     p.window.findChild<LoginScreen*>()->isVisible();
        // There is no login to cancel, so the callback ends the run itself, which still counts as
        // a normal end with 0.
        p.context.quit();
    };
    EXPECT_EQ(runVolminar(o), 0);
    EXPECT_FALSE(loginThere);
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].kind, RecordingMessenger::Entry::Choose);
    EXPECT_TRUE(m.entries[0].text.endsWith(QStringLiteral("Programa con error: cn_pwytc3")));
}

TEST(StartupTest, RefusedFiscalYearEndsTheRunOnly) {
    // Today inside a fiscal year that starts in February.
    const QDate today = QDate::currentDate();
    QDate ini(today.year(), 2, 1);
    // In January this year's 1 February is still ahead, so the year before is taken: on 15 January
    // 2025 the fiscal year would run from 1 February 2024 to 31 January 2025. Today always falls
    // inside it, so the refusal cannot be put down to a year that is over.
    if (ini > today) ini = ini.addYears(-1);
    YearFolder y(ini, ini.addYears(1).addDays(-1));
    ScreenRegistry registry;
    for (int run = 0; run < 2; ++run) {  // a second run in the same process
        RecordingMessenger m;
        RunOptions o;
        o.folder = y.folder();
        o.messenger = &m;
        o.registry = &registry;
        o.endProcess = [](int) { FAIL() << "process ended"; };
        bool started = false;
        o.started = [&](RunningProgram&) { started = true; };
        // The refusal comes back as the return value 1, before the started callback and without
        // endProcess.
        EXPECT_EQ(runVolminar(o), 1);
        EXPECT_FALSE(started);
        ASSERT_EQ(m.shown().size(), 1u);
        EXPECT_EQ(m.shown()[0], QStringLiteral("ERROR!!! En Gestion  "));
    }
}

TEST(StartupTest, FolderWithoutItsTablesIsReported) {
    testsupport::TempFolder empty;
    // No YearFolder is built here, and it is the fixture's constructor that otherwise makes the
    // application object.
    shelltest::app();
    RecordingMessenger m;
    RunOptions o;
    o.folder = empty.path();
    o.messenger = &m;
    EXPECT_EQ(runVolminar(o), 1);
    EXPECT_EQ(m.shown().size(), 1u);
}

// Damaged tables and a folder where nothing can be written: each is told in
// Spanish, naming the file and what is wrong, and never ends the process.
TEST(StartupTest, DamagedTablesAndAnUnwritableDiarioAreToldNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> damage;
        QString expected;   // in the first message
        bool starts;        // the login opens all the same
    };
    // ReadWrite opens the file without emptying it, so resize keeps the first bytes up to the
    // given size and cuts off the rest; size 0 leaves an empty file.
    auto truncate = [](const QString& folder, const char* table, qint64 size) {
        QFile f(data::Table::findFile(folder, table));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(size));
    };
    const std::vector<Case> cases = {
        {"empty EMPRESAS", [&](const QString& f) { truncate(f, "EMPRESAS", 0); }, "EMPRESAS.DBF está dañada", false},
        {"cut USUARIO",
         [&](const QString& f) {
             // The fixture files no users, so the loop below adds ANA for this case before the
             // damage is done.
             QFile t(data::Table::findFile(f, "USUARIO"));
             truncate(f, "USUARIO", t.size() - 10);
         },
         "USUARIO.DBF está dañada", false},
        {"USUARIO with version byte 0xFF",
         [](const QString& f) {
             QFile t(data::Table::findFile(f, "USUARIO"));
             ASSERT_TRUE(t.open(QIODevice::ReadWrite));
             // Written at position 0, this replaces the first byte alone; length and remaining
             // header stay as they were, so the version byte is the one thing wrong.
             t.write("\xFF", 1);
         },
         "USUARIO.DBF está dañada", false},
        {"DIARIO.MEM cannot be written",
         [](const QString& f) {
             // A folder bearing the file's name blocks the write even for the superuser, whom
             // permission bits would not stop. Removal comes first because mkdir fails while a
             // file of that name exists.
             QFile::remove(f + "/" + kDiarioFile);
             QDir(f).mkdir(kDiarioFile);   // in the way, as a folder that refuses it would be
         },
         "No se puede escribir el archivo DIARIO.MEM", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YearFolder y;
        if (QString(c.what) == "cut USUARIO") {
            // A user row, so that cutting the file cuts a row.
            auto u = data::Table::open(y.folder(), "USUARIO");
            data::Record r = u->blank();
            r.set("USUARIO", QStringLiteral("ANA"));
            u->append(r);
        }
        c.damage(y.folder());
        ScreenRegistry registry;
        RecordingMessenger m;
        // An answer in case the error box does come up: the entry is then of kind Choose and the
        // check below fails.
        m.choices = {Choice::Ignore};
        RunOptions o;
        o.folder = y.folder();
        o.messenger = &m;
        o.registry = &registry;
        bool loginThere = false;
        o.started = [&](RunningProgram& p) {
            loginThere = p.window.findChild<LoginScreen*>() && p.window.findChild<LoginScreen*>()->isVisible();
            p.context.quit();
        };
        runVolminar(o);
        ASSERT_FALSE(m.entries.empty());
        EXPECT_TRUE(m.entries[0].text.contains(c.expected)) << m.entries[0].text.toStdString();
        // A message of its own, never the error box whose "Anular" ends the program.
        EXPECT_NE(m.entries[0].kind, RecordingMessenger::Entry::Choose);
        // An empty EMPRESAS must be told as a damaged file, not as a field that cannot be found in
        // it.
        EXPECT_FALSE(m.entries[0].text.contains("FECHA_INI no existe"));
        EXPECT_EQ(loginThere, c.starts);
    }
}

namespace {

// One character field is enough, since the test looks at whether the file exists and not at its
// rows.
data::TableDef workTable(const QString& name) {
    data::TableDef d;
    d.name = name;
    d.fields = {{"CNO_CODIGO", 'C', 10, 0}};
    return d;
}

// The pid of a process that has ended.
qint64 endedProcess() {
    // The child leaves through _exit so that none of the test process's cleanup runs in it. The
    // parent then reaps it; until that is done the pid would still belong to a process entry.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace

TEST(StartupTest, AStartRemovesWhatAnEndedRunLeftAndKeepsWhatARunningOneHolds) {
    YearFolder y(QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("ALFA S.A."), QStringLiteral("2024"));
    // A report work table and a unit list of an ended run, and a work table
    // that a running program (here: this one, as another workstation would)
    // holds open.
    data::Table::create(y.folder(), workTable("_AB12CD3"));
    data::Table::create(y.folder(), workTable("_ZX98YW7"));
    data::TempTable held(y.folder(), workTable("X"));
    // A picture folder of an ended process, and one of this process.
    QTemporaryDir leftover(QDir::tempPath() + QStringLiteral("/volminar-cb-%1-XXXXXX").arg(endedProcess()));
    // Removing this folder is left to the start, so the object must not do it.
    leftover.setAutoRemove(false);
    // Creates an empty file, closed at once, so that the start has to delete a folder with
    // something in it.
    QFile(leftover.filePath("cb00001.bmp")).open(QIODevice::WriteOnly);
    QTemporaryDir mine(data::workFolderTemplate(QStringLiteral("cb")));
    ASSERT_TRUE(leftover.isValid() && mine.isValid());

    RecordingMessenger m;
    startSession(y.folder(), m);
    EXPECT_FALSE(data::Table::exists(y.folder(), "_AB12CD3"));
    EXPECT_FALSE(data::Table::exists(y.folder(), "_ZX98YW7"));
    // Being held open is what saves this table; the CN_CODIG check shows that the installation's
    // own tables are not swept away with the leftovers.
    EXPECT_TRUE(data::Table::exists(y.folder(), held.name()));
    EXPECT_TRUE(data::Table::exists(y.folder(), "CN_CODIG"));
    EXPECT_FALSE(QDir(leftover.path()).exists());
    EXPECT_TRUE(QDir(mine.path()).exists());
}

// A year folder the user can only read: one message naming the folder and
// what to do, and the run ends with nothing written.
TEST(StartupTest, AReadOnlyFolderIsToldByNameAndTheRunEnds) {
    YearFolder y;
    const QString folder = QDir(y.folder()).absolutePath();
    // Turns the outcome into text: the error's message when the folder is refused, empty when it
    // is writable.
    auto check = [&]() -> QString {
        try {
            requireWritableFolder(folder);
        } catch (const data::TableError& e) {
            return e.message();
        }
        return {};
    };
    EXPECT_TRUE(check().isEmpty());
    if (::geteuid() == 0) {
        // The permission bits do not bind the superuser: the check runs as
        // another user, for whom the folder is not writable.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The group goes first, because a process that has given up the superuser's id may no
            // longer change it. Exit code 5 tells a failed switch from 3, a missing or wrong
            // message. Done in a child, so the test process keeps its own rights.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(5);
            const QString text = check();
            ::_exit(text.contains(QDir::toNativeSeparators(folder)) && text.contains("solo lectura") &&
                            text.contains("permiso de escritura")
                        ? 0
                        : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit code can be read only if the child ended by itself and not through a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the folder was not refused for another user";
        return;
    }
    // 0555 allows reading and entering but no writing. The mode goes back to 0755 straight after
    // the run, before an ASSERT can leave the test, so that the temporary folder can be emptied.
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    RecordingMessenger m;
    RunOptions o;
    o.folder = folder;
    o.messenger = &m;
    EXPECT_EQ(runVolminar(o), 1);
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_TRUE(m.entries[0].text.contains(QDir::toNativeSeparators(folder))) << m.entries[0].text.toStdString();
    EXPECT_TRUE(m.entries[0].text.contains("solo lectura"));
}

// A write a crash interrupted is undone at the next opening of the folder,
// and the user is told once, in the words the write gave itself.
TEST(StartupTest, AnInterruptedWriteIsUndoneAndToldOnceAtTheOpening) {
    YearFolder y;
    // This handle closes at the end of the statement, so the child inherits no open table from it.
    const int before = data::Table::open(y.folder(), "CN_TC")->recordCount();
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto t = data::Table::open(y.folder(), "CN_TC");
        data::Transaction tx({t.get()}, data::sleepingWait());
        // This text becomes the beginning of the message the next opening shows.
        tx.describe(QStringLiteral("La alta del activo MUEBLE-001"), true);
        t->append(t->blank());
        // The new row is sent to the file, and the child then leaves with no commit and no
        // destructors run, so the transaction cannot tidy up after itself, just as in a crash.
        t->writeBack();
        ::_exit(9);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Code 9 proves that the child got past the write; otherwise there might be nothing to undo.
    ASSERT_EQ(WEXITSTATUS(status), 9);
    ScreenRegistry registry;
    for (int run = 0; run < 2; ++run) {
        RecordingMessenger m;
        RunOptions o;
        o.folder = y.folder();
        o.messenger = &m;
        o.registry = &registry;
        o.started = [&](RunningProgram& p) { p.context.quit(); };
        runVolminar(o);
        const QString told =
            QStringLiteral("La alta del activo MUEBLE-001 fue interrumpida y se deshizo: no quedó grabada; puede repetirla.");
        const auto shown = m.shown();
        // Only this text is counted, so other messages do not matter. The second run must not
        // repeat it, because the first has already undone the write.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), told), run == 0 ? 1 : 0) << run;
    }
    EXPECT_EQ(data::Table::open(y.folder(), "CN_TC")->recordCount(), before);
}
