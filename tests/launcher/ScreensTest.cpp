// The launcher's screens driven offscreen on a real installation: the
// picker and the main loop, the new-company, new-year, modification and
// deletion forms, with the messages recorded.
#include "Template.h"
#include "launcher/Company.h"
#include "launcher/Launcher.h"
#include "shell/MainMenu.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using data::Table;
using launcher::PickerScreen;
using shell::RecordingMessenger;

namespace {

QApplication& app() {
    // QApplication keeps a reference to argc and uses the argv strings for as long as it lives, so
    // all three are static and outlast the function call.
    static int argc = 1;
    static char name[] = "launcher_tests";
    static char* argv[] = {name, nullptr};
    // Created on the first call and kept for the whole run, because Qt allows one application
    // object per process. An instance that a test runner has already made is taken over instead of
    // making a second one. It is not deleted here.
    static QApplication* a = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
}

// A fresh installation for one test. Members are built in the order they are declared and
// destroyed in reverse: root is derived from parent, and reg is released before parent goes. Keep
// that order when adding members.
struct Installation {
    testsupport::TempFolder parent;
    QString root = parent.path() + "/VOLMINAR";
    std::unique_ptr<Table> reg;
    Installation() {
        // The application object has to exist before the forms, pickers and timers that the tests
        // build on top of this fixture.
        app();
        const QString error =
            install::makeInstallation(root, "ADMIN", "X1", testsupport::sourceDir() + "/install/bmp");
        // GoogleTest's fatal assertions cannot be used in a constructor, so a failed installation
        // is thrown and the test fails with that text before its body runs.
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        reg = Table::open(root, "EMPRESAS");
    }
    // A company with consecutive fiscal years from `first` to `last`.
    QString company(const QString& name, qint64 nit, int first, int last = 0, int month = 1) {
        launcher::CompanyData d;
        d.name = name;
        d.city = "La Paz";
        d.nit = nit;
        // Codes follow the order of creation: the first company made in a fresh installation is
        // 01, the second 02. The tests rely on this when they write codes as literals.
        auto v = launcher::createCompany(root, *reg, data::sleepingWait(), d, launcher::fiscalYear(first, month));
        // If the creation was refused the variant holds another alternative and std::get throws,
        // which ends the test here and not later with a confusing mismatch.
        const QString code = std::get<launcher::MadeYear>(v).code;
        // With last left at 0 the loop does not run and the company has the one year first. With
        // 2014 and 2016 the creation above makes 2014 and the loop adds 2015 and 2016.
        for (int y = first + 1; y <= last; ++y)
            launcher::createFiscalYear(root, *reg, data::sleepingWait(), code, d, launcher::fiscalYear(y, month));
        return code;
    }
    // Builds the path without looking at the disk, for example root/01-EMPRE/2014, so it also
    // serves to check that a year folder does not exist.
    QString year(const QString& code, int y) const { return root + "/" + code + "-EMPRE/" + QString::number(y); }
    // Reads the register through a table of its own, opened at each call, and not through reg.
    // Rows marked EMP_DELE are returned like the others, so tests can inspect a deleted company.
    // The title row, with TIT "T", comes first and one row for each fiscal year follows: a company
    // with three years gives four rows.
    std::vector<data::Record> rowsOf(const QString& code) {
        auto t = Table::open(root, "EMPRESAS");
        std::vector<data::Record> out;
        for (int r : t->scan())
            if (t->value(r, "COD_EMP").toString().trimmed() == code) out.push_back(t->read(r));
        return out;
    }
};

// Every cell of the column must hold an item, since item() returns null for an empty one and the
// text is read without a check.
QStringList column(QTableWidget* g, int c = 0) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, c)->text();
    return out;
}

// Gives the first row whose first cell equals the text once trimmed, or starts with it, and -1
// when there is none. As a prefix is enough, callers pass a text that cannot begin two different
// entries.
int rowOf(QTableWidget* g, const QString& text) {
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0)->text().trimmed() == text || g->item(r, 0)->text().startsWith(text)) return r;
    return -1;
}

void chooseCompany(PickerScreen& p, const QString& code) {
    // The two blanks are those the picker puts between code and name, as in "01  ALFA LTDA". They
    // end the code, so the prefix matches on the whole of it.
    const int r = rowOf(p.companyGrid(), code + "  ");
    // A fatal assertion returns from this helper alone, which is why it must return void. The
    // calling test goes on after the failure.
    ASSERT_GE(r, 0) << code.toStdString();
    p.companyGrid()->setCurrentCell(r, 1);  // through the NIT column first: a fresh entry of the name
    // Qt reports a change of the current cell only when the cell differs. Without the detour
    // through column 1, choosing the row that is already current would reach no handler.
    p.companyGrid()->setCurrentCell(r, 0);
}

// The year chosen and started with Enter, or with a double-click on it.
void chooseYear(PickerScreen& p, const QString& year, bool doubleClick = false) {
    const int r = rowOf(p.yearGrid(), year);
    ASSERT_GE(r, 0) << year.toStdString();
    if (doubleClick) {
        QTableWidget* g = p.yearGrid();
        // visualItemRect gives viewport coordinates, and item views take their mouse events on the
        // viewport, so both clicks below go there and not to the grid itself.
        const QPoint at = g->visualItemRect(g->item(r, 0)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        // The double-click starts the year by itself, so no Enter may follow it.
        return;
    }
    p.yearGrid()->setCurrentCell(r, 0);
    QTest::keyClick(p.yearGrid(), Qt::Key_Return);
}

// Runs the launcher; each turn of the loop gets the next step, and a turn
// left without a step (or a step that leaves the picker open) leaves by the
// exit button, so that a fault cannot hang the test.
struct LauncherRun {
    explicit LauncherRun(Installation& i) : in(i) {}
    // Held by reference: the installation must outlive the run.
    Installation& in;
    RecordingMessenger msg;
    // Step n drives the picker of turn n, counted from 0. Steps run inside go(), so they may
    // capture the test's local variables by reference.
    std::vector<std::function<void(PickerScreen&)>> turns;
    // Counts the pickers shown and is also the index of the next step. It is not reset, so each
    // LauncherRun is meant for a single go().
    int shown = 0;
    QStringList started;       // year folders given to the program
    QStringList currentDuring; // current folder while it ran
    QStringList currentAfter;  // current folder when the next picker showed

    // Runs the real launcher loop with two parts replaced: the messenger records and answers from
    // a queue, and runProgram notes the year folder and returns at once. The steps in turns act as
    // the user. Control passes from picker to step, to runProgram if a year was started, and back
    // to a new picker until one is left without a year.
    int go() {
        launcher::LauncherOptions o;
        o.rootDir = in.root;
        o.messenger = &msg;
        o.pickerShown = [this](PickerScreen& p) {
            // Taken before the step acts, so the first entry is the folder at the very first
            // picker, and there are as many entries as pickers shown.
            currentAfter << QDir::currentPath();
            if (shown < static_cast<int>(turns.size())) turns[shown](p);
            // Raised after the step, so shown still holds the step's own index while it runs.
            ++shown;
            // A step that started a year or finished a form has closed the picker already, and the
            // exit button must not be pressed on top of that.
            if (!p.isClosed()) p.button("Command3")->click();
        };
        o.runProgram = [this](const QString& folder) {
            // The absolute path puts both sides of a comparison in the same form, however the
            // launcher wrote the folder.
            started << QDir(folder).absolutePath();
            currentDuring << QDir::currentPath();
            return 0;
        };
        return launcher::runLauncher(o);
    }
};

}  // namespace

// --- picker -----------------------------------------------------------------

TEST(Picker, ListsLiveCompaniesAndTheYearsOfTheChosenOne) {
    Installation in;
    in.company("ALFA LTDA", 1023456019, 2014, 2016);
    // The name holds "03", which is also the code the next company gets. The row is recognised by
    // the code at its start, not by digits inside a name.
    const QString beta = in.company("BETA 03 S.R.L.", 0, 2020);
    in.company("GAMA", 77, 2021);
    // Marked before the picker is built. The codes do not close up afterwards: the list goes from
    // 01 to 03.
    launcher::markCompanyDeleted(*in.reg, data::sleepingWait(), beta);
    RecordingMessenger msg;
    launcher::LauncherState st;
    PickerScreen p(in.root, msg, st);

    EXPECT_EQ(column(p.companyGrid()), QStringList({"01  ALFA LTDA", "03  GAMA"}));
    EXPECT_EQ(column(p.companyGrid(), 1), QStringList({"1023456019", "77"}));
    EXPECT_TRUE(p.chosenCode().isEmpty());
    EXPECT_EQ(p.yearGrid()->rowCount(), 0);

    chooseCompany(p, "01");
    EXPECT_EQ(p.chosenCode(), "01");
    EXPECT_EQ(column(p.yearGrid()), QStringList({"2014", "2015", "2016"}));

    // The NIT column clears the choice.
    p.companyGrid()->setCurrentCell(0, 1);
    EXPECT_TRUE(p.chosenCode().isEmpty());
    EXPECT_EQ(p.yearGrid()->rowCount(), 0);

    // A year cell with no company chosen.
    chooseCompany(p, "01");
    // Typing in the name search drops the choice and empties the year grid, and does so without a
    // message.
    QTest::keyClicks(p.nameSearch(), "a");
    EXPECT_TRUE(p.chosenCode().isEmpty());
    EXPECT_EQ(p.yearGrid()->rowCount(), 0);
    EXPECT_TRUE(msg.entries.empty());
    EXPECT_FALSE(p.isClosed());
}

TEST(Picker, SearchByNameOrNit) {
    Installation in;
    in.company("ALFA LTDA", 1023456019, 2014);
    in.company("COMERCIAL 03", 5550, 2020);
    in.company("GAMA", 77, 2021);
    RecordingMessenger msg;
    launcher::LauncherState st;
    PickerScreen p(in.root, msg, st);

    struct Case {
        const char* name;
        const char* nit;
        QStringList codes;
    };
    // All cases run on one picker, one after the other. Name search ignores case and outer blanks,
    // as " alfa " shows, and the NIT is matched anywhere inside: "345" is found in 1023456019 and
    // "55" in 5550. The last case empties both boxes and must bring back the full list.
    const Case cases[] = {
        {"03", "", {"02  COMERCIAL 03", "03  GAMA"}},  // the code is part of the name shown
        {" alfa ", "", {"01  ALFA LTDA"}},
        {"ZZZ", "", {}},
        {"", "55", {"02  COMERCIAL 03"}},
        {"", "345", {"01  ALFA LTDA"}},
        {"", "", {"01  ALFA LTDA", "02  COMERCIAL 03", "03  GAMA"}},
    };
    for (const Case& c : cases) {
        // The name goes in before the NIT because a change in the NIT box empties the name box. In
        // the name cases the NIT box is already empty, and setting the same text again reports no
        // change, so the name filter stays.
        p.nameSearch()->setText(c.name);
        p.nitSearch()->setText(c.nit);
        EXPECT_EQ(column(p.companyGrid()), c.codes) << c.name << "/" << c.nit;
    }
    // Typing in the NIT box empties the name box; Enter in the name box
    // moves into the name column and so chooses the company found.
    p.nameSearch()->setText("GAMA");
    p.nitSearch()->setText("7");
    EXPECT_EQ(p.nameSearch()->text(), "");
    // Emptied before the name is set again, so that the list found by Enter below comes from the
    // name alone.
    p.nitSearch()->clear();
    p.nameSearch()->setText("GAMA");
    QTest::keyClick(p.nameSearch(), Qt::Key_Return);
    EXPECT_EQ(p.chosenCode(), "03");
    EXPECT_EQ(column(p.yearGrid()), QStringList({"2021"}));
}

TEST(Picker, RefusalsOfTheYearGridAndTheAdministrationButtons) {
    Installation in;
    RecordingMessenger msg;
    launcher::LauncherState st;
    {
        // No company at all: the three buttons answer with their first message.
        PickerScreen p(in.root, msg, st);
        EXPECT_EQ(p.companyGrid()->rowCount(), 0);
        // The order of the buttons fixes the order of the recorded messages compared below: entry
        // 0 belongs to CMD_Add_Gest and entry 2 to CMD_Del_Emp.
        for (const char* b : {"CMD_Add_Gest", "CMD_Mod_Emp", "CMD_Del_Emp"}) p.button(b)->click();
        EXPECT_EQ(msg.shown(), std::vector<QString>(
                                   {"Seleccione presionando <<Click>> en el nombre de la empresa, para adicionar gestión",
                                    "Seleccione presionando <<Click>> en el nombre de la empresa, para modificar",
                                    "Seleccione presionando <<Click>> en el nombre de la empresa, para borrar"}));
        EXPECT_EQ(msg.entries[2].title, "Borrado de empresa");
        EXPECT_EQ(msg.entries[0].icon, shell::Icon::Information);
        EXPECT_FALSE(p.isClosed());
    }
    const QString code = in.company("ALFA", 0, 2020);
    // The messages of the first picker are dropped so that the count after the next click covers
    // that click alone.
    msg.entries.clear();
    PickerScreen p(in.root, msg, st);
    chooseCompany(p, code);
    // Deleted at another workstation after the picker opened.
    {
        // A second table on the same folder stands for the other workstation. The picker keeps
        // showing the company as chosen, so the buttons have to look at the register again.
        auto other = Table::open(in.root, "EMPRESAS");
        launcher::markCompanyDeleted(*other, data::sleepingWait(), code);
    }
    p.button("CMD_Del_Emp")->click();
    ASSERT_EQ(msg.shown().size(), 1u);
    EXPECT_EQ(msg.lastShown(), "Seleccione empresa");
    // The trailing blank matters: this title belongs to the refusal of a company that is gone,
    // while "Borrado de empresa" without it belongs to the refusal when none is chosen.
    EXPECT_EQ(msg.entries.back().title, "Borrado de empresa ");
    p.button("CMD_Mod_Emp")->click();
    EXPECT_EQ(msg.entries.back().title, "Modificación de Datos");

    // Every company code used (the highest is 99, deleted or not): the new
    // company is refused before its form opens.
    {
        auto other = Table::open(in.root, "EMPRESAS");
        // Only codes 01 and 99 are in the register at this point, and 99 is marked deleted. The
        // refusal therefore depends on the highest code and not on how many companies there are.
        data::Record r = other->blank();
        r.set("COD_EMP", QStringLiteral("99"));
        r.set("TIT", QStringLiteral("T"));
        r.set("SDIR1", QStringLiteral("99-EMPRE"));
        r.set("EMP_DELE", true);
        other->append(r);
    }
    bool formOpened = false;
    // A zero timer fires once events are processed. If a form did open, its own event loop would
    // run this, note the fact and close the form; without it the test would hang in the modal
    // form.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            formOpened = true;
            w->close();
        }
    });
    p.button("CMD_Add_Emp")->click();
    // When no form opened the timer is still pending. It is run here, while formOpened, which it
    // captures by reference, is still in scope.
    QApplication::processEvents();
    EXPECT_FALSE(formOpened);
    EXPECT_TRUE(msg.lastShown().startsWith("No se puede adicionar otra empresa")) << msg.lastShown().toStdString();
    EXPECT_FALSE(p.isClosed());

    // A year grid entered with no company chosen.
    p.nameSearch()->setText("x");
    // The change of the search text drops the chosen company, and emptying it again brings the
    // whole list back with nothing chosen.
    p.nameSearch()->clear();
    // Without a company the picker leaves the year grid empty, so a row is put in by hand to have
    // a cell to enter. The grid takes ownership of the item.
    p.yearGrid()->setRowCount(1);
    p.yearGrid()->setItem(0, 0, new QTableWidgetItem("2020"));
    p.yearGrid()->setCurrentCell(0, 0);
    EXPECT_EQ(msg.lastShown(), "Seleccione presionando <<Click>> en el nombre de la empresa o Institucion ");
    EXPECT_EQ(msg.entries.back().title, "Seleccion de Empresa");
    EXPECT_FALSE(p.isClosed());
}

// --- loop -----------------------------------------------------------------------

TEST(LauncherLoop, RunsTheChosenYearsOneAfterTheOtherFromTheRoot) {
    Installation in;
    const QString a = in.company("ALFA", 0, 2014, 2015);
    const QString b = in.company("BETA", 0, 2020);
    LauncherRun run(in);
    // Two years of different companies, one started with Enter and the other with a double-click,
    // so both ways go through the whole loop.
    run.turns = {
        [&](PickerScreen& p) { chooseCompany(p, a); chooseYear(p, "2015"); },
        [&](PickerScreen& p) { chooseCompany(p, b); chooseYear(p, "2020", /*doubleClick=*/true); },
    };
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shown, 3);  // the third turn left by the exit button
    const QString root = QDir(in.root).absolutePath();
    EXPECT_EQ(run.started, QStringList({QDir(in.year(a, 2015)).absolutePath(), QDir(in.year(b, 2020)).absolutePath()}));
    // The program runs with its own year folder as the current folder.
    EXPECT_EQ(run.currentDuring, run.started);
    // The root is current at the first picker and again after each program, so a folder changed by
    // one run does not carry over to the next turn.
    EXPECT_EQ(run.currentAfter, QStringList({root, root, root}));
    EXPECT_EQ(QDir::currentPath(), root);
    // The wait message of the choice.
    ASSERT_FALSE(run.msg.entries.empty());
    EXPECT_EQ(run.msg.entries[0].kind, RecordingMessenger::Entry::Wait);
    EXPECT_EQ(run.msg.entries[0].text, "Espere....");
}

TEST(LauncherLoop, AYearFolderWithoutTheProgramFileIsRefused) {
    Installation in;
    const QString a = in.company("ALFA", 0, 2014, 2015);
    // The folder and its tables stay; removing the program file alone is enough for the year to
    // count as missing.
    ASSERT_TRUE(QFile::remove(in.year(a, 2014) + "/VOLMINAR.EXE"));
    LauncherRun run(in);
    run.turns = {
        [&](PickerScreen& p) { chooseCompany(p, a); chooseYear(p, "2014"); },
        [&](PickerScreen& p) { chooseCompany(p, a); chooseYear(p, "2015"); },
    };
    // An open picker would be left by the exit button after its step, ending the launcher. That
    // 2015 still starts shows the refusal of 2014 leads to a new picker and not to the end of the
    // loop.
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.started, QStringList({QDir(in.year(a, 2015)).absolutePath()}));
    EXPECT_EQ(run.msg.shown(), std::vector<QString>({"No existe la Gestión Seleccionada"}));
    // The entries also hold the wait messages, so title and icon are checked on the shown ones
    // only.
    for (const auto& e : run.msg.entries)
        if (e.kind == RecordingMessenger::Entry::Show) {
            EXPECT_EQ(e.title, "Gestión inexistente");
            EXPECT_EQ(e.icon, shell::Icon::None);
        }
}

TEST(LauncherLoop, AYearFolderOutsideTheInstallationIsNeverStarted) {
    // DIR1 of the first row names the root the year folders are found
    // under: another folder there, or a path, is refused before anything runs.
    Installation in;
    const QString a = in.company("ALFA", 0, 2014);
    const QString elsewhere = in.parent.path() + "/OTRA/" + a + "-EMPRE/2014";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The outside folder is a full copy of a real year, program file included, so a refusal can
    // come only from where it lies and not from something absent.
    ASSERT_TRUE(launcher::copyFiles(in.year(a, 2014), elsewhere));
    // A sibling folder, the parent, a path that comes back to the parent, a drive path and a path
    // from the root: each is written into DIR1 and has to give a notice in place of a folder.
    for (const char* dir1 : {"OTRA", "..", "OTRA\\..", "C:\\OTRA", "/OTRA"}) {
        in.reg->replace(in.reg->scan().front(), {{"DIR1", QString::fromLatin1(dir1)}});
        auto v = launcher::yearFolderFor(in.root, *in.reg, a + "-EMPRE", "2014");
        ASSERT_TRUE(std::holds_alternative<shell::Notice>(v)) << dir1;
        EXPECT_TRUE(std::get<shell::Notice>(v).text.contains("no está dentro de la instalación")) << dir1;
    }
    // A year name that climbs out of the company folder.
    in.reg->replace(in.reg->scan().front(), {{"DIR1", QString("VOLMINAR")}});
    // With DIR1 right again, the year name alone is at fault. From root/01-EMPRE, "../.." leads to
    // the folder that holds the installation, and the rest names the copy in OTRA made above,
    // which exists.
    EXPECT_TRUE(std::holds_alternative<shell::Notice>(
        launcher::yearFolderFor(in.root, *in.reg, a + "-EMPRE", "../../OTRA/" + a + "-EMPRE/2014")));
    // The counterpart: the same register with a plain year name gives a folder, so the refusals
    // above are not due to the setup.
    ASSERT_TRUE(std::holds_alternative<QString>(launcher::yearFolderFor(in.root, *in.reg, a + "-EMPRE", "2014")));

    // The same refusal once more through picker and loop, where the notice has to reach the user
    // as the one message and nothing is started.
    in.reg->replace(in.reg->scan().front(), {{"DIR1", QString("OTRA")}});
    LauncherRun run(in);
    run.turns = {[&](PickerScreen& p) { chooseCompany(p, a); chooseYear(p, "2014"); }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_TRUE(run.started.isEmpty());
    ASSERT_EQ(run.msg.shown().size(), 1u);
    EXPECT_TRUE(run.msg.shown()[0].contains("no está dentro de la instalación"));
}

TEST(LauncherLoop, AChosenYearIsLeftByAClickElsewhere) {
    Installation in;
    const QString a = in.company("ALFA", 0, 2014);
    LauncherRun run(in);
    run.turns = {[&](PickerScreen& p) {
        // Focus changes reach widgets in the active window, and this test depends on the year grid
        // losing the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        chooseCompany(p, a);
        p.yearGrid()->setFocus();
        p.yearGrid()->setCurrentCell(0, 0);
        // Making the year cell current does not start the year by itself; Enter, a double-click or
        // leaving the cell does.
        EXPECT_FALSE(p.isClosed());
        // Pressing the exit button takes the focus from the year cell:
        // the year is started, the launcher does not end.
        QTest::mouseClick(p.button("Command3"), Qt::LeftButton);
        EXPECT_TRUE(p.isClosed());
    }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.started, QStringList({QDir(in.year(a, 2014)).absolutePath()}));
    // Had the click counted as an exit, one picker would have been shown. The second has no step
    // and is left by go().
    EXPECT_EQ(run.shown, 2);
}

TEST(LauncherLoop, ExitButtonAndClosingThePickerEndAtOnce) {
    Installation in;
    in.company("ALFA", 0, 2014);
    // The two ways out are tried on separate runs: the exit button first, then closing the window.
    // go() finds the picker closed in both and presses nothing more.
    for (bool close : {false, true}) {
        LauncherRun run(in);
        run.turns = {[&](PickerScreen& p) {
            if (close) p.close();
            else p.button("Command3")->click();
        }};
        EXPECT_EQ(run.go(), 0);
        EXPECT_EQ(run.shown, 1);
        EXPECT_TRUE(run.started.isEmpty());
    }
}

TEST(LauncherLoop, RunsVolminarInTheSameProcessTwice) {
    Installation in;
    const QString a = in.company("ALFA", 0, 2026);
    LauncherRun run(in);
    shell::ScreenRegistry registry;
    QStringList folders;
    // The options are filled in here and not by go(), because go() sets a runProgram that merely
    // records. Left out, the launcher starts the program itself in this process. Of run, only the
    // messenger is used.
    launcher::LauncherOptions o;
    o.rootDir = in.root;
    o.messenger = &run.msg;
    o.program.registry = &registry;
    // In this mode leaving the program must return to the launcher, so a request to end the
    // process counts as a failure.
    o.program.endProcess = [](int) { FAIL() << "the process was ended"; };
    // Called once the program is up: it notes the folder and company of the session, then quits so
    // that runLauncher can show the next picker.
    o.program.started = [&](shell::RunningProgram& r) {
        folders << QDir(r.session.folder).absolutePath();
        EXPECT_EQ(r.session.empresa_, "ALFA");
        r.context.quit();
    };
    int turn = 0;
    o.pickerShown = [&](PickerScreen& p) {
        // The first two turns start the same year and the third leaves. A second start in one
        // process shows that the first left nothing behind that prevents it.
        if (turn++ < 2) {
            chooseCompany(p, a);
            chooseYear(p, "2026");
        } else {
            p.button("Command3")->click();
        }
    };
    EXPECT_EQ(launcher::runLauncher(o), 0);
    EXPECT_EQ(folders, QStringList({QDir(in.year(a, 2026)).absolutePath(), QDir(in.year(a, 2026)).absolutePath()}));
    EXPECT_EQ(QDir::currentPath(), QDir(in.root).absolutePath());
}

// --- new company and new year through the picker ---------------------------------------

TEST(NewCompanyScreen, CreatesTheCompanyAndEndsTheLauncher) {
    Installation in;
    in.company("ALFA", 0, 2014);
    LauncherRun run(in);
    // Answers are taken in order, one for each question: No for the first click on the button, Yes
    // for the one without a city, Yes for the last.
    run.msg.answers = {false, true, true};
    int attempts = 0;
    run.turns = {[&](PickerScreen& p) {
        // Stands in for the modal loop: the picker hands over the form it built, the lambda works
        // it as the user would, and the returned result is what the picker acts on. It must be set
        // before the button is clicked.
        p.runModal = [&](QDialog& d) {
            // A cast to a reference throws if the picker opened another form, so a wrong button
            // fails here.
            auto& f = dynamic_cast<launcher::NewCompanyForm&>(d);
            EXPECT_EQ(f.windowTitle(), "       MODULO : Activos Fijos");
            EXPECT_EQ(f.periodList()->count(), 4);
            f.nameBox()->setText("  COMERCIAL SUR  ");
            f.okButton()->click();  // No to the question: nothing happens
            // Shows that the lambda really ran, and ran once. Without this the checks inside it
            // could be skipped unnoticed.
            ++attempts;
            f.okButton()->click();  // Yes, but no city
            EXPECT_EQ(run.msg.lastShown(), "Ingrese Nombre de la Ciudad");
            f.cityBox()->setText("Tarija");
            f.yearBox()->setValue(2020);
            // The third period starts in July: with year 2020 it gives the dates 1 July 2020 to 30
            // June 2021 that are checked in the register below.
            f.periodList()->setCurrentIndex(2);
            f.nitBox()->setText("4455");
            f.okButton()->click();
            return f.result();
        };
        p.button("CMD_Add_Emp")->click();
        EXPECT_TRUE(p.isClosed());
    }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shown, 1);  // the launcher ended after the creation
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(run.msg.lastShown(),
              "Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la adición de la Empresa o Institución ");
    const auto rows = in.rowsOf("02");
    // One title row and one row for the single year. The outer blanks typed around the name are
    // gone in the stored row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].str("TIT"), "T");
    EXPECT_EQ(rows[1].str("EMPRESA"), "COMERCIAL SUR");
    EXPECT_EQ(rows[1].num("NO_RUC").toLongLong(), 4455);
    EXPECT_EQ(rows[1].date("FECHA_INI"), QDate(2020, 7, 1));
    EXPECT_EQ(rows[1].date("FECHA_FIN"), QDate(2021, 6, 30));
    EXPECT_TRUE(QFileInfo::exists(in.year("02", 2020) + "/VOLMINAR.EXE"));
    EXPECT_TRUE(QFileInfo(in.root + "/02-EMPRE/IMAGEN").isDir());
}

TEST(NewCompanyScreen, RequiredEntriesInOrderAfterTheQuestion) {
    Installation in;
    RecordingMessenger msg;
    launcher::LauncherState st;
    // The form is used directly, without picker or launcher; it shares the register, messenger and
    // state with the test, so their contents can be checked after each click.
    launcher::NewCompanyForm f({in.root, *in.reg, msg, st});
    struct Case {
        const char *name, *city;
        const char* expected;
    };
    // A name of blanks counts as missing, and the name is checked before the city: the first case
    // lacks both and is told about the name.
    const Case cases[] = {
        {"", "", "Ingrese Nombre de la Empresa"},
        {"   ", "Sucre", "Ingrese Nombre de la Empresa"},
        {"X", " ", "Ingrese Nombre de la Ciudad"},
    };
    for (const Case& c : cases) {
        msg.entries.clear();
        msg.answers = {true};
        f.nameBox()->setText(c.name);
        f.cityBox()->setText(c.city);
        f.okButton()->click();
        // Exactly two entries, the question and then the refusal: the entries are checked after
        // the user has said Yes.
        ASSERT_EQ(msg.entries.size(), 2u) << c.expected;
        EXPECT_EQ(msg.entries[0].kind, RecordingMessenger::Entry::Ask);
        EXPECT_EQ(msg.entries[0].title, "ADICION DE UNA NUEVA EMPRESA ó INSTITUCION");
        EXPECT_EQ(msg.entries[0].icon, shell::Icon::Stop);
        EXPECT_EQ(msg.entries[1].text, c.expected);
        EXPECT_EQ(msg.entries[1].title, "Creación de una nueva empresa");
    }
    EXPECT_EQ(in.reg->scan().size(), 0u);
    // Stays 0 as long as nothing was stored, whether by a refusal or by cancelling; a stored
    // modification sets it to 1.
    EXPECT_EQ(st.sw_crea_, 0);
    f.cancelButton()->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(st.sw_crea_, 0);
    EXPECT_EQ(st.rutax.trimmed(), "");
}

TEST(NewYearScreen, OffersTheYearsAroundAndCopiesTheAdjacentFolder) {
    Installation in;
    // Starting month 4 gives fiscal years from April to March, which the form must take over for
    // the new year.
    const QString code = in.company("ALFA", 99, 2014, 2016, 4);
    LauncherRun run(in);
    // One Yes is enough although Aceptar is clicked twice: the refusal of an existing year comes
    // before the question and uses up no answer.
    run.msg.answers = {true};
    run.turns = {[&](PickerScreen& p) {
        chooseCompany(p, code);
        p.runModal = [&](QDialog& d) {
            auto& f = dynamic_cast<launcher::NewYearForm&>(d);
            QStringList shown;
            // Each entry is written as text and data together, so the order, the years and their
            // marks are compared in one go.
            for (int i = 0; i < f.yearList()->count(); ++i)
                shown << f.yearList()->itemText(i) + ":" + f.yearList()->itemData(i).toString();
            // Newest first: the year after the last, marked SIGU, the existing years 2016 to 2014
            // carrying their own number, and the year before the first, marked ANTE.
            EXPECT_EQ(shown, QStringList({"2017:SIGU", "2016:2016", "2015:2015", "2014:2014", "2013:ANTE"}));
            EXPECT_EQ(f.yearList()->currentText(), "2017");
            EXPECT_EQ(f.mark(), "SIGU");
            EXPECT_FALSE(f.periodList()->isEnabled());
            EXPECT_EQ(f.periodList()->currentText(), "Abril   - Marzo");
            EXPECT_EQ(f.nitBox()->text(), "99");

            // An existing year: warned when the list is left, refused by Aceptar.
            f.yearList()->setCurrentIndex(2);
            // Called directly, since the form is not shown here and no focus leaves the list. The
            // test after this one goes through the real focus change.
            f.leaveYearList();
            EXPECT_EQ(run.msg.lastShown(), "La Gestion 2015 ya existe ");
            EXPECT_EQ(run.msg.entries.back().title, "Gestion Existente");
            f.okButton()->click();
            EXPECT_EQ(run.msg.lastShown(), "La Gestion 2015 ya existe, no puede adicionar  ");

            // Index 4 is 2013, the year before the first, so the new folder is made next to 2014
            // and not next to the latest year.
            f.yearList()->setCurrentIndex(4);
            f.leaveYearList();
            EXPECT_EQ(f.mark(), "ANTE");
            f.nameBox()->setText("ALFA NUEVA");
            f.okButton()->click();
            return f.result();
        };
        p.button("CMD_Add_Gest")->click();
    }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shown, 1);
    EXPECT_EQ(run.msg.lastShown(), "Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la adición de la Gestión ");
    const QString y = in.year(code, 2013);
    EXPECT_TRUE(QFileInfo::exists(y + "/VOLMINAR.EXE"));
    auto copy = Table::open(y, "EMPRESAS");
    // The year folder has an EMPRESAS table of its own, holding a single row for its own year,
    // with the new name and a start on 1 April 2013.
    ASSERT_EQ(copy->scan().size(), 1u);
    EXPECT_EQ(copy->value(1, "EMPRESA").toString(), "ALFA NUEVA");
    EXPECT_EQ(copy->value(1, "FECHA_INI").toDate(), QDate(2013, 4, 1));
    auto ctrl = Table::open(y, "AF_CTRLM");
    QString months;
    for (int r : ctrl->scan()) months += ctrl->value(r, "PROCESADO").toString();
    // One letter for each control row, in scan order: twelve rows, with P in the fourth place for
    // a year that starts in month 4 and N in all the others.
    EXPECT_EQ(months, "NNNPNNNNNNNN");
    // The other rows of the company keep their name.
    for (const auto& r : in.rowsOf(code))
        EXPECT_EQ(r.str("EMPRESA"), r.str("SDIR2") == "2013" ? "ALFA NUEVA" : "ALFA");
}

TEST(NewYearScreen, LeavingTheYearListByTheKeyboardAndByAClick) {
    Installation in;
    const QString code = in.company("ALFA", 0, 2020);
    RecordingMessenger msg;
    launcher::LauncherState st;
    launcher::NewYearForm f({in.root, *in.reg, msg, st}, code);
    f.show();
    f.activateWindow();
    // Tab and the mouse move the focus only in an active window, and here the focus change itself
    // is what calls the check of the year.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.yearList()->setFocus();
    f.yearList()->setCurrentIndex(1);  // 2020, which exists
    QTest::keyClick(f.yearList(), Qt::Key_Tab);
    // Lets pending events run, so that the focus has settled before it is looked at.
    QTest::qWait(20);
    EXPECT_EQ(msg.lastShown(), "La Gestion 2020 ya existe ");
    // An existing year is not merely warned about: the focus is back on the list and no mark is
    // set.
    EXPECT_EQ(QApplication::focusWidget(), f.yearList());
    EXPECT_EQ(f.mark(), "");

    // Back on the next year; a click on Aceptar leaves the list and the
    // question follows with the mark set.
    f.yearList()->setCurrentIndex(0);
    msg.entries.clear();
    // A real mouse click and not click(), because click() does not move the focus and the list
    // would not be left first.
    QTest::mouseClick(f.okButton(), Qt::LeftButton);
    EXPECT_EQ(f.mark(), "SIGU");
    ASSERT_FALSE(msg.entries.empty());
    EXPECT_EQ(msg.entries[0].kind, RecordingMessenger::Entry::Ask);
    EXPECT_EQ(msg.entries[0].title, "ADICION DE UNA NUEVA GESTION");
    // No answer was queued, and the recorder then answers No, so the question is asked and the
    // 2021 folder is not made.
    EXPECT_FALSE(QFileInfo::exists(in.year(code, 2021)));  // answered No
}

TEST(NewYearScreen, YearOutOfRangeAndCompanyWithoutYears) {
    Installation in;
    // The single year 1901 makes the form offer 1902, 1901 and 1900, which puts the value to be
    // refused last in the list.
    const QString code = in.company("ALFA", 0, 1901);
    RecordingMessenger msg;
    launcher::LauncherState st;
    {
        launcher::NewYearForm f({in.root, *in.reg, msg, st}, code);
        f.yearList()->setCurrentIndex(f.yearList()->count() - 1);  // 1900, "ANTE"
        f.leaveYearList();
        f.okButton()->click();
        EXPECT_EQ(msg.lastShown(), "La Gestion 1900 no es válido ");
        EXPECT_EQ(msg.entries.back().title, "Gestion no válido");
        EXPECT_FALSE(QFileInfo::exists(in.year(code, 1900)));
    }
    // The company's only year row marked deleted by hand: no year left.
    for (int r : in.reg->scan())
        if (in.reg->value(r, "TIT").toString().trimmed().isEmpty())
            in.reg->replace(r, {{"EMP_DELE", true}});
    msg.entries.clear();
    // The message is shown while the form is being built, and the form then stays usable for
    // cancelling alone.
    launcher::NewYearForm f({in.root, *in.reg, msg, st}, code);
    EXPECT_EQ(msg.shown(), std::vector<QString>({"No existe gestión de la empresa "}));
    EXPECT_EQ(msg.entries[0].title, "Adición de una nueva gestión");
    EXPECT_FALSE(f.okButton()->isEnabled());
    EXPECT_TRUE(f.cancelButton()->isEnabled());
}

// --- modification -----------------------------------------------------------------------

TEST(ModifyScreen, NameAndNitOnEveryRowOfTheCompany) {
    Installation in;
    const QString code = in.company("ALFA", 11, 2014, 2016);
    const QString other = in.company("BETA", 22, 2020);
    LauncherRun run(in);
    // The first click on the button is answered No and keeps the typed values in the boxes; the
    // second is answered Yes and stores them.
    run.msg.answers = {false, true};
    run.turns = {[&](PickerScreen& p) {
        chooseCompany(p, code);
        p.runModal = [&](QDialog& d) {
            auto& f = dynamic_cast<launcher::ModifyCompanyForm&>(d);
            EXPECT_EQ(f.nameBox()->text(), "ALFA");
            // Of the years 2014 to 2016 the form shows the first.
            EXPECT_EQ(f.yearBox()->value(), 2014);
            EXPECT_TRUE(f.cityBox()->isReadOnly());
            f.nameBox()->setText("  ALFA Y ASOCIADOS ");
            // Fifteen digits, as many as the box takes. The number does not fit in 32 bits, which
            // is why the register value is compared as a long long.
            f.nitBox()->setText("123456789012345");
            f.okButton()->click();  // No: the values stay
            EXPECT_EQ(f.nameBox()->text(), "  ALFA Y ASOCIADOS ");
            f.okButton()->click();
            return f.result();
        };
        p.button("CMD_Mod_Emp")->click();
    }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shown, 1);
    EXPECT_EQ(run.msg.lastShown(),
              "Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la modificacion de datos la Empresa o Institución ");
    const auto rows = in.rowsOf(code);
    // The title row and three years. The new name goes into both EMPRESA and RAZON_S on all four,
    // without its outer blanks.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.str("EMPRESA"), "ALFA Y ASOCIADOS");
        EXPECT_EQ(r.str("RAZON_S"), "ALFA Y ASOCIADOS");
        EXPECT_EQ(r.num("NO_RUC").toLongLong(), 123456789012345LL);
    }
    EXPECT_EQ(in.rowsOf(other)[0].str("EMPRESA"), "BETA");
    // The year copies keep the old name.
    auto copy = Table::open(in.year(code, 2015), "EMPRESAS");
    EXPECT_EQ(copy->value(1, "EMPRESA").toString(), "ALFA");
}

TEST(ModifyScreen, NamesOfTheRegistersFullWidth) {
    // Every form's name box holds as much as the register's name field, and
    // a modification stores all of it.
    Installation in;
    const QString code = in.company("ALFA", 11, 2014, 2015);
    RecordingMessenger msg;
    launcher::LauncherState st;
    // Exactly 150 characters: the 21 of the text filled up with 129 X, so a cut anywhere shows up
    // in the comparison.
    const QString longName = QString("EMPRESA DE SERVICIOS ").leftJustified(150, u'X');
    {
        launcher::NewCompanyForm a({in.root, *in.reg, msg, st});
        launcher::NewYearForm b({in.root, *in.reg, msg, st}, code);
        launcher::DeleteCompanyForm c({in.root, *in.reg, msg, st}, code);
        // Through the common base class one loop covers the three forms. The inner block destroys
        // them before the modification form is built.
        for (launcher::AdminFormBase* f : std::initializer_list<launcher::AdminFormBase*>{&a, &b, &c}) {
            // Two characters too many: the box keeps the first 150 and drops "YZ".
            f->nameBox()->setText(longName + "YZ");
            EXPECT_EQ(f->nameBox()->text(), longName) << f->objectName().toStdString();
            // Nineteen digits, of which the box keeps the first fifteen.
            f->nitBox()->setText("1234567890123456789");
            EXPECT_EQ(f->nitBox()->text(), "123456789012345");
        }
    }
    launcher::ModifyCompanyForm f({in.root, *in.reg, msg, st}, code);
    f.nameBox()->setText(longName + "YZ");
    msg.answers = {true};
    f.okButton()->click();
    EXPECT_EQ(st.sw_crea_, 1);
    const auto rows = in.rowsOf(code);
    // The title row and two years, each holding the full 150 characters, so neither the box nor
    // the table field cuts the name.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.str("EMPRESA"), longName);
        EXPECT_EQ(r.str("RAZON_S"), longName);
    }
}

TEST(ModifyScreen, CancelAndACompanyGoneMeanwhile) {
    Installation in;
    const QString code = in.company("ALFA", 11, 2014);
    RecordingMessenger msg;
    launcher::LauncherState st;
    {
        launcher::ModifyCompanyForm f({in.root, *in.reg, msg, st}, code);
        f.nameBox()->setText("OTRO");
        f.cancelButton()->click();
        EXPECT_EQ(st.sw_crea_, 0);
        EXPECT_EQ(in.rowsOf(code)[0].str("EMPRESA"), "ALFA");
    }
    launcher::ModifyCompanyForm f({in.root, *in.reg, msg, st}, code);
    f.nameBox()->setText("OTRO");
    // The form has already loaded the company when it is marked deleted, so the loss can be
    // noticed only when the button is pressed.
    launcher::markCompanyDeleted(*in.reg, data::sleepingWait(), code);
    msg.answers = {true};
    f.okButton()->click();
    EXPECT_EQ(msg.lastShown(), "No existen datos de la empresa ");
    EXPECT_FALSE(f.okButton()->isEnabled());
    EXPECT_EQ(st.sw_crea_, 0);
    // The rows can still be read although marked deleted, and they must not have taken the name
    // typed in the form.
    EXPECT_EQ(in.rowsOf(code)[0].str("EMPRESA"), "ALFA");
}

// --- deletion ------------------------------------------------------------------------------

TEST(DeleteScreen, ArchivesMarksAndRemovesTheCompany) {
    Installation in;
    const QString code = in.company("ALFA", 11, 2014, 2015);
    const QString other = in.company("BETA", 22, 2020);
    // Only 2015 gets a BACKUP folder. The archive must carry it over for that year and must not
    // invent one for 2014.
    QDir().mkpath(in.year(code, 2015) + "/BACKUP");
    QFile arc(in.year(code, 2015) + "/BACKUP/01_2015.rar");
    ASSERT_TRUE(arc.open(QIODevice::WriteOnly));
    arc.write("x");
    arc.close();
    // An empty picture in the folder shared by all years of the company, to show that the archive
    // takes more than the year folders.
    QFile pic(in.root + "/01-EMPRE/IMAGEN/MUEBLE-1.JPG");
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.close();

    LauncherRun run(in);
    // Deleting asks twice, and both questions need a Yes.
    run.msg.answers = {true, true};
    run.turns = {[&](PickerScreen& p) {
        chooseCompany(p, code);
        p.runModal = [&](QDialog& d) {
            auto& f = dynamic_cast<launcher::DeleteCompanyForm&>(d);
            EXPECT_EQ(f.nameBox()->text(), "ALFA");
            EXPECT_EQ(f.cityBox()->text(), "La Paz");
            EXPECT_TRUE(f.okButton()->isEnabled());
            f.okButton()->click();
            return f.result();
        };
        p.button("CMD_Del_Emp")->click();
    }};
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shown, 1);
    EXPECT_EQ(run.msg.lastShown(),
              "Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar el borrado de la Empresa o Institución ");
    // The archive lies beside the company folder under the name Deled_01-EMPRE and has the same
    // layout inside.
    const QString archive = in.root + "/Deled_01-EMPRE";
    EXPECT_TRUE(QFileInfo::exists(archive + "/2014/VOLMINAR.EXE"));
    EXPECT_TRUE(QFileInfo::exists(archive + "/2015/AF_ITEMS.DBF"));
    EXPECT_TRUE(QFileInfo::exists(archive + "/2015/BACKUP/01_2015.rar"));
    EXPECT_FALSE(QFileInfo::exists(archive + "/2014/BACKUP"));
    EXPECT_TRUE(QFileInfo::exists(archive + "/IMAGEN/MUEBLE-1.JPG"));
    EXPECT_FALSE(QFileInfo::exists(in.root + "/01-EMPRE"));
    const auto rows = in.rowsOf(code);
    // The register keeps the title row and both year rows and just marks them. Because they stay,
    // code 01 remains taken.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) EXPECT_TRUE(r.flag("EMP_DELE"));
    EXPECT_TRUE(QFileInfo::exists(in.year(other, 2020) + "/VOLMINAR.EXE"));
    EXPECT_FALSE(in.rowsOf(other)[0].flag("EMP_DELE"));
    EXPECT_TRUE(QFileInfo::exists(in.root + "/FILES/VOLMINAR.EXE"));
    // The next company gets the next code, never the deleted one.
    EXPECT_EQ(in.company("GAMA", 0, 2021), "03");
}

TEST(DeleteScreen, RefusalsLeaveEverythingInPlace) {
    // One refusal. A null spoil leaves the installation as created, and a null message means that
    // the exact text is not compared, just that the last entry has the Stop icon.
    struct Case {
        const char* what;
        std::deque<bool> answers;
        std::function<void(Installation&, const QString& code)> spoil;
        const char* message;  // last message shown; empty for none
    };
    const Case cases[] = {
        {"No to the first question", {false}, nullptr, ""},
        {"No to the second question", {true, false}, nullptr, ""},
        {"root word of another installation", {true, true},
         [](Installation& in, const QString&) { in.reg->replace(1, {{"DIR1", QString("OTRA")}}); },
         "La carpeta \\OTRA no está dentro de la instalación; no se borró la empresa"},
        {"company folder leaving the root", {true, true},
         [](Installation& in, const QString&) { in.reg->replace(1, {{"SDIR1", QString("..\\FILES")}}); },
         "La carpeta ..\\FILES no está dentro de la instalación; no se borró la empresa"},
        {"year folder that is a link out of the root", {true, true},
         [](Installation& in, const QString& code) {
             // The 2015 folder is replaced by a link to a folder beside the installation. Its path
             // still looks right by name, so the link has to be followed to see that it leaves the
             // root. 2014 stays a real folder.
             const QString y = in.year(code, 2015);
             QDir(y).removeRecursively();
             QDir().mkpath(in.parent.path() + "/outside");
             QFile::link(in.parent.path() + "/outside", y);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // A new installation for each case, since the spoiled rows and folders must not carry over
        // to the next.
        Installation in;
        const QString code = in.company("ALFA", 11, 2014, 2015);
        if (c.spoil) c.spoil(in, code);
        RecordingMessenger msg;
        msg.answers = c.answers;
        launcher::LauncherState st;
        launcher::DeleteCompanyForm f({in.root, *in.reg, msg, st}, code);
        f.okButton()->click();
        if (c.message) EXPECT_EQ(msg.lastShown(), c.message) << c.what;
        else EXPECT_EQ(msg.entries.back().icon, shell::Icon::Stop) << c.what;
        EXPECT_EQ(st.sw_crea_, 0) << c.what;
        for (const auto& r : in.rowsOf(code)) EXPECT_FALSE(r.flag("EMP_DELE")) << c.what;
        EXPECT_TRUE(QFileInfo::exists(in.year(code, 2014) + "/VOLMINAR.EXE")) << c.what;
        // Holds for the linked year too: 2014 is in order and would come before 2015, yet no
        // archive of it is left behind.
        EXPECT_FALSE(QFileInfo::exists(in.root + "/Deled_01-EMPRE/2014")) << c.what;
    }
}

TEST(DeleteScreen, ACompanyWithoutYearsCannotBeDeleted) {
    Installation in;
    const QString code = in.company("ALFA", 11, 2014);
    // Marks the year rows, whose TIT is blank, and spares the title row, so the company is still
    // known but has no live year.
    for (int r : in.reg->scan())
        if (in.reg->value(r, "TIT").toString().trimmed().isEmpty()) in.reg->replace(r, {{"EMP_DELE", true}});
    RecordingMessenger msg;
    launcher::LauncherState st;
    launcher::DeleteCompanyForm f({in.root, *in.reg, msg, st}, code);
    // The same text as in the new-year form, told apart by the title. The boxes stay empty as
    // there is no year row to load from.
    EXPECT_EQ(msg.shown(), std::vector<QString>({"No existe gestión de la empresa "}));
    EXPECT_EQ(msg.entries[0].title, "Borrado de Empresa");
    EXPECT_FALSE(f.okButton()->isEnabled());
    EXPECT_TRUE(f.cancelButton()->isEnabled());
    EXPECT_EQ(f.nameBox()->text(), "");
}

// A company folder that is a link out of the installation is told alike at
// the start and at the deletion; a deletion without years leaves no archive.
TEST(DeleteScreen, ALinkedCompanyFolderIsToldOneWayAndNoYearsLeavesNoArchive) {
    Installation in;
    const QString code = in.company("ALFA", 11, 2014);
    const QString company = QFileInfo(in.year(code, 2014)).absolutePath();
    const QString moved = in.parent.path() + "/fuera";
    // The real folder moves out and a link takes its place, so everything can still be reached
    // under the old path and just the true location differs.
    ASSERT_TRUE(QDir().rename(company, moved));
    ASSERT_TRUE(QFile::link(moved, company));
    const QString sdir1 = QFileInfo(company).fileName();

    const auto start = launcher::yearFolderFor(in.root, *in.reg, sdir1, "2014");
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(start));
    // The part both notices share. The path is built with native separators as the message shows
    // it, and each caller adds its own ending.
    const QString told = QStringLiteral("La carpeta ") + QDir::toNativeSeparators(QDir(in.root).filePath(sdir1)) +
                         QStringLiteral(" no está dentro de la instalación; ");
    EXPECT_EQ(std::get<shell::Notice>(start).text, told + "no se inicia el sistema");
    // Called without the form, with the years to archive passed as a list.
    const auto del = launcher::deleteCompany(in.root, *in.reg, data::sleepingWait(), code, {QStringLiteral("2014")});
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(del));
    EXPECT_EQ(std::get<shell::Notice>(del).text, told + "no se borró la empresa");

    // Removes the link itself and not the folder it points to, which frees the name so that the
    // real folder can be moved back.
    QFile::remove(company);
    ASSERT_TRUE(QDir().rename(moved, company));
    // The folder is in order again, so the refusal now comes from the empty list of years. It has
    // to come without an archive folder being left and before any row is marked.
    const auto none = launcher::deleteCompany(in.root, *in.reg, data::sleepingWait(), code, {});
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(none));
    EXPECT_EQ(std::get<shell::Notice>(none).text, "No existen gestiones para borrar ");
    EXPECT_FALSE(QFileInfo::exists(in.root + "/Deled_" + sdir1)) << "no empty archive folder is left";
    for (const auto& r : in.rowsOf(code)) EXPECT_FALSE(r.flag("EMP_DELE"));
}
