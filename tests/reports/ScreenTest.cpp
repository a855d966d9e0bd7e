// The report screens driven through their widgets: opening state, the
// refusals of the buttons, the print, the side files, the sheet and the
// form 605 file.
#include "Fixture.h"
#include "PreviewPrint.h"

#include "reports/ReportScreen.h"
#include "reports/SideFiles.h"
#include "reports/Sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>

#include "support/Accounts.h"

using namespace reports;

namespace {

// Counts the calls that take and give back the menu. A screen that has come and gone leaves both
// counts equal; an excess of in means the menu is still held.
struct Lock : shell::MenuLock {
    int in = 0, out = 0;
    void input() override { ++in; }
    void output() override { ++out; }
};

// What a test needs from one print, copied out while the print call runs, so that it can be
// checked after the screen has refilled its work table or closed.
struct Printed {
    QString layout;
    int rows = 0;
    QStringList codes;
};

// Drives real screens but replaces their ways out: prints, opened workbooks and folder choices are
// recorded or answered from members, and messages go to a recorder. Each test gets a new fixture
// object and so its own installation, which is why a test may erase a table without harming the
// next one.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt widgets can be made only once a QApplication exists, so this comes before a test
        // opens a screen.
        rt::app();
        session.folder = y.year;
        session.rootFolder = y.root;
        session.messenger = &msg;
        // A name that differs from the one stored in DIARIO, so a print's diario1 shows which of
        // the two was used.
        session.empresa_ = "SESION";
        // reportOutputs is shared by the whole process. Its functions are kept here and put back
        // in TearDown, because the replacements capture this fixture and must not be called once
        // it is gone.
        saved = reportOutputs();
        reportOutputs().print = [this](const print::Report& r, const print::RowSource& rows, QWidget*) {
            Printed p;
            p.layout = r.name();
            p.rows = rows.rowCount();
            const int code = rows.fieldIndex("CNO_CODIGO");
            for (int i = 0; i < rows.rowCount(); ++i) p.codes << rows.value(i, code).toString();
            vars = r.variables();
            printed.push_back(p);
            return print::Result{};
        };
        reportOutputs().openWorkbook = [this](const QString& path) {
            // The path is recorded before the answer is given, so opened counts attempts and also
            // grows when canOpen is false.
            opened << path;
            return canOpen;
        };
        reportOutputs().chooseFolder = [this](QWidget*, const QString&, const QString&) { return chosenFolder; };
        // Workbooks go to the test's temporary folder and not to the cache folder of the user who
        // runs the tests.
        reportOutputs().workbookFolder = y.tmp.file("hojas");
    }
    void TearDown() override { reportOutputs() = saved; }

    // Makes, starts and shows a screen. The show matters to the tests that read isVisible, which
    // is false for a child as long as its window is hidden. The tests do not delete the screen: it
    // goes when it is closed, and a QPointer lets them see that.
    ReportScreen* open(ReportId id) {
        shell::ScreenContext ctx{session, nullptr, &lock, {}, {}, nullptr};
        auto* s = new ReportScreen(ctx, screenSpec(id));
        EXPECT_TRUE(s->start());
        s->show();
        return s;
    }
    // Finds a widget by object name and class, so one with the right name but another class counts
    // as missing and is reported by its name.
    template <class T>
    T* child(QWidget* s, const char* name) {
        auto* w = s->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Chooses a list entry by its full text. findText gives -1 for an unknown text, and passing
    // that on would clear the choice without a word, so it is asserted first.
    void pick(QWidget* s, const char* list, const QString& text) {
        auto* c = child<QComboBox>(s, list);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    void click(QWidget* s, const char* button) { child<QPushButton>(s, button)->click(); }
    // Asks the window for its focus child and not the application for its focus widget, so the
    // answer does not depend on the window being active.
    static QString focusName(QWidget* s) { return s->focusWidget() ? s->focusWidget()->objectName() : ""; }

    rt::Install y;
    // Declared before session, which holds a pointer to it: members are destroyed in reverse
    // order, so the messenger outlives the session.
    shell::RecordingMessenger msg;
    shell::Session session;
    Lock lock;
    ReportOutputs saved;
    std::vector<Printed> printed;
    // The variables of the latest print; an earlier print's are overwritten.
    print::Variables vars;
    QStringList opened;
    bool canOpen = true;
    QString chosenFolder;
};

}  // namespace

// Follows one screen from opening to closing, so later checks build on the choices made earlier.
// The month list opens on January, hence the first refusal is about the unit and not the month.
TEST_F(ScreenTest, OpensWithJanuaryAndNothingChosenAndRefusesInOrder) {
    QPointer<ReportScreen> s = open(ReportId::Category);
    EXPECT_EQ(lock.in, 1);
    EXPECT_EQ(s->windowTitle(), "       MODULO : Activos Fijos");
    EXPECT_EQ(child<QComboBox>(s, "cmbnom_mes")->currentText(), "Enero");
    EXPECT_EQ(child<QComboBox>(s, "cmbnom_distr")->currentIndex(), -1);
    auto* rub = child<QComboBox>(s, "cmbnom_rubro");
    // Three categories from the catalog and the "all" entry behind them, at index 3.
    EXPECT_EQ(rub->count(), 4);
    EXPECT_EQ(rub->itemText(3), ">>TODOS<<");
    EXPECT_EQ(rub->itemData(3).toInt(), 99);
    EXPECT_FALSE(child<QComboBox>(s, "cmbmoneda")->isEnabled());
    click(s, "CMD_NO_EXCEL");
    EXPECT_EQ(msg.lastShown(), "Seleccione unidad ");
    EXPECT_EQ(focusName(s), "cmbnom_distr");
    pick(s, "cmbnom_distr", "CENTRAL");
    // The sheet button goes through the same selection checks as the print button: with the unit
    // now chosen, it asks for the category.
    click(s, "CMD_ExpXLS");
    EXPECT_EQ(msg.lastShown(), "Seleccione rubro contable ");
    EXPECT_EQ(focusName(s), "cmbnom_rubro");
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    click(s, "CMD_NO_EXCEL");   // January has no rows
    EXPECT_EQ(msg.lastShown(), "No existen bienes en el distrito ó mes seleccionado ");
    EXPECT_TRUE(printed.empty());

    pick(s, "cmbnom_mes", "Marzo");
    // Setting the property by name works for a button of whatever class. The second option is the
    // order by correlative, which puts A-9 before A-10 in the print.
    child<QWidget>(s, "Option2")->setProperty("checked", true);
    click(s, "CMD_NO_EXCEL");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, "af_rrubNbs");
    EXPECT_EQ(printed[0].codes, (QStringList{"A-9", "A-10", "C-1", "X-1"}));
    EXPECT_EQ(vars.get("diario1").toString(), "EMPRESA MINERA DEMO S.A.");   // restored from DIARIO
    EXPECT_EQ(vars.get("NOM_DISTRER").toString(), "CENTRAL");
    // Printing again gives the same report; the screen stays open.
    click(s, "CMD_NO_EXCEL");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1].codes, printed[0].codes);
    // The second print refills the work table and does not add to it: four rows, not eight.
    EXPECT_EQ(s->workTable().recordCount(), 4);
    EXPECT_TRUE(s);
    // This screen writes no side file.
    EXPECT_TRUE(QDir(QDir(y.root).filePath("xls")).entryList(QDir::Files).isEmpty());

    // The sheet: written, opened, the closing message.
    click(s, "CMD_ExpXLS");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened[0]).isFile());
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith("Rubros_Contables_Marzo_2024_"));
    EXPECT_EQ(msg.entries.back().title, "EXPORTACION EN FORMATO EXCEL");
    // The workbook is still written when no program can open it; what changes is the closing
    // message, which becomes a Stop under another title.
    canOpen = false;
    click(s, "CMD_ExpXLS");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);   // a new workbook each time
    EXPECT_EQ(msg.entries.back().title, "Exportar a EXCEL");
    EXPECT_EQ(msg.entries.back().icon, shell::Icon::Stop);

    // Cancelar closes the screen, discards its tables and gives the menu back.
    const QString work = s->workTable().path();
    click(s, "CMD_Salir");
    QApplication::processEvents();
    EXPECT_EQ(lock.out, 1);
    EXPECT_FALSE(QFileInfo::exists(work));
}

// CMD_EXCEL writes the form 605 file, and CHK_EXCEL shows or hides the folder line it takes its
// target from. The steps go from no folder, through a forgotten one, to a file that is already
// there.
TEST_F(ScreenTest, Form605Panel) {
    ReportScreen* s = open(ReportId::Category);
    pick(s, "cmbnom_distr", "CENTRAL");
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    pick(s, "cmbnom_mes", "Marzo");
    auto* folder = child<QLineEdit>(s, "txt_rutae_");
    EXPECT_FALSE(folder->isVisible());
    // With no folder given, the message shows an empty path between its brackets.
    click(s, "CMD_EXCEL");
    EXPECT_EQ(msg.lastShown(), "NO EXISTE LA RUTA (  )");
    EXPECT_EQ(msg.entries.back().title, "NO EXISTE DIRECTORIO");

    // Ticking, choosing a folder and unticking forgets the folder.
    testsupport::TempFolder dest;
    chosenFolder = dest.path();
    auto* chk = child<QCheckBox>(s, "CHK_EXCEL");
    chk->click();
    click(s, "cmd_examinar");
    EXPECT_EQ(folder->text(), dest.path());
    EXPECT_TRUE(child<QWidget>(s, "lbl_seleccion")->isVisible());
    // Unticking empties the line, so the next click is refused as if no folder had been chosen.
    chk->click();
    EXPECT_TRUE(folder->text().isEmpty());
    const QString focusBefore = focusName(s);
    click(s, "CMD_EXCEL");
    EXPECT_EQ(msg.lastShown(), "NO EXISTE LA RUTA (  )");
    EXPECT_EQ(focusName(s), focusBefore);   // "Examinar" is hidden: the focus stays

    chk->click();
    // A folder put straight into the line serves as well as one picked through the chooser.
    folder->setText(dest.path());
    click(s, "CMD_EXCEL");
    EXPECT_EQ(msg.entries.back().title, "EXPORTACION EN FORMATO EXCEL");
    EXPECT_TRUE(msg.lastShown().startsWith("COPIA CONCLUIDA"));
    EXPECT_TRUE(QFileInfo::exists(form605Path(dest.path())));

    // Written again: asked first; No leaves the earlier file and says no "COPIA CONCLUIDA".
    QFile mark(form605Path(dest.path()));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    // Seven bytes stand in for the earlier file, so its size tells the outcome: 7 means it was
    // left alone, more means it was written again. Closing the file first puts those bytes on
    // disk.
    mark.write("earlier");
    mark.close();
    // The recorder is emptied so that back() speaks of this click. The answers are lined up in
    // advance: false is No, true is Yes.
    msg.entries.clear();
    msg.answers = {false};
    click(s, "CMD_EXCEL");
    ASSERT_FALSE(msg.entries.empty());
    // The question being the last entry also proves that no closing message followed the No.
    EXPECT_EQ(msg.entries.back().kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_TRUE(msg.entries.back().text.contains("INVENTARIO_ACTIVOS_FIJOS_Y_O_BIENES_DE_USO"));
    EXPECT_EQ(QFileInfo(form605Path(dest.path())).size(), 7);
    msg.answers = {true};
    click(s, "CMD_EXCEL");
    EXPECT_TRUE(msg.lastShown().startsWith("COPIA CONCLUIDA"));
    EXPECT_GT(QFileInfo(form605Path(dest.path())).size(), 7);
    click(s, "CMD_Salir");
}

// Form 605 counts its rows first: an empty selection and a missing folder
// are refused at once, before the wait message and any work.
TEST_F(ScreenTest, Form605RefusesBeforeAnyWork) {
    ReportScreen* s = open(ReportId::Category);
    pick(s, "cmbnom_distr", "CENTRAL");
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    struct Case {
        const char* month;
        // March has rows, so its refusal is about the folder. August has neither rows nor a
        // folder, and the row message wins: the count is checked before the folder.
        const char* text;
    } cases[] = {{"Marzo", "NO EXISTE LA RUTA (  )"},
                 {"Agosto", "No existen bienes en el distrito ó mes seleccionado "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        pick(s, "cmbnom_mes", QString::fromUtf8(c.month));
        // The table is emptied first, so a count of 0 after the click shows that the refusal came
        // before a fill.
        s->workTable().zap();
        msg.entries.clear();
        click(s, "CMD_EXCEL");
        EXPECT_EQ(msg.lastShown(), QString::fromUtf8(c.text));
        for (const auto& e : msg.entries) EXPECT_NE(e.kind, shell::RecordingMessenger::Entry::Wait) << e.text.toStdString();
        EXPECT_EQ(s->workTable().recordCount(), 0);
    }
    click(s, "CMD_Salir");
}

TEST_F(ScreenTest, TheAllChoiceIsAFlagAndAllBoxesNeedNoSingleChoice) {
    {
        // A real category gets number 99, the same number that the "all" entry carries as its
        // data. The block releases the table before the screen opens and reads the catalog.
        auto rubro = y.open("AF_RUBRO");
        data::Record r = rubro->blank();
        r.set("NO_RUBRO", 99);
        r.set("NOM_RUBRO", "RUBRO NOVENTA Y NUEVE");
        rubro->append(r);
    }
    ReportScreen* s = open(ReportId::Category);
    pick(s, "cmbnom_rubro", "RUBRO NOVENTA Y NUEVE");
    // Both entries have the code 99, so what tells them apart is the flag. Code that compared the
    // number would report all categories for this one.
    EXPECT_FALSE(s->selection().second.all);
    EXPECT_EQ(s->selection().second.code, 99);
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    EXPECT_TRUE(s->selection().second.all);
    click(s, "CMD_Salir");

    // The spending-group summary with "all units" ticked and no unit chosen.
    QPointer<ReportScreen> g = open(ReportId::SpendingGroup);
    pick(g, "cmbnom_mes", "Marzo");
    child<QCheckBox>(g, "CHK_UNIDADES")->setChecked(true);
    click(g, "CMD_Aceptar");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, "AF_PARTIDA");
    // This screen closes after printing; running the pending events lets it finish while the
    // fixture's replacements are still in place.
    QApplication::processEvents();
}

// Earlier workbooks go unless a spreadsheet program may still have them: a
// lock file of this machine while a spreadsheet program of this account
// runs, a lock of another machine, or a process holding the file open.
TEST(WorkbookFolder, EarlierWorkbooksGoUnlessStillOpen) {
    testsupport::TempFolder t;
    const QString dir = t.file("hojas");
    ASSERT_TRUE(prepareWorkbookFolder(dir));
    EXPECT_EQ(QFile::permissions(dir) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    // The LibreOffice lock text is split by commas and holds the machine after the user, so the
    // real host name makes a lock of this machine.
    const QString here = QSysInfo::machineHostName();
    struct Case {
        const char* what;
        const char* lockName;   // %1: the workbook's name; empty: no lock file
        QString lockText;
        bool officeRunning, heldOpen, stays;
    };
    const Case cases[] = {
        {"closed, no lock", "", {}, true, false, false},
        {"LibreOffice lock, office running", ".~lock.%1#", ",ana,"+here+",01.01.2026 10:10,file:///h;", true, false, true},
        {"LibreOffice lock left by a program that is gone", ".~lock.%1#", ",ana,"+here+",01.01.2026 10:10,file:///h;", false, false, false},
        {"LibreOffice lock of another machine", ".~lock.%1#", ",ana,otra-maquina,01.01.2026,file:///h;", false, false, true},
        {"Excel owner file, office gone", "~$%1", "ana", false, false, false},
        {"held open by a process, no lock", "", {}, false, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is padded to two digits, so the first round ends in 101010100: the same nine
        // digits that the program's own names have after the date, and a different name in each
        // round.
        const QString name = QStringLiteral("Rubros_Contables_Marzo_2024_20260101_1010101%1.xlsx").arg(n++, 2, 10, QChar('0'));
        const QString lock = QString::fromLatin1(c.lockName).arg(name);
        // The files stay empty except for the lock, so what is removed is decided by name and
        // lock. Each QFile closes at the end of its round of this loop, before the clearing
        // starts.
        for (const QString& f : {name, lock, QStringLiteral("mio.xlsx"), QStringLiteral("notas.txt")}) {
            if (f.isEmpty()) continue;
            QFile file(QDir(dir).filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (f == lock) file.write(c.lockText.toUtf8());
        }
        // The probe answers from the case, so the result does not depend on the programs running
        // on the test machine.
        OfficeProbe probe;
        probe.officeRunning = [&] { return c.officeRunning; };
        probe.holdsOpen = [&](const QString& path) { return c.heldOpen && QFileInfo(path).fileName() == name; };
        // The return value counts workbooks alone: a stale lock is removed along with its
        // workbook, and the result is still 1.
        EXPECT_EQ(removeOldWorkbooks(dir, probe), c.stays ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(QDir(dir).filePath(name)), c.stays);
        if (!lock.isEmpty()) EXPECT_EQ(QFileInfo::exists(QDir(dir).filePath(lock)), c.stays);
        EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath("mio.xlsx")));   // not one of the program's
        EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath("notas.txt")));
        // What a round was meant to keep is removed by hand. Otherwise the lock kept in the second
        // round would be stale in the third, where no office runs, and two workbooks would go in
        // place of one.
        QDir(dir).remove(name);
        if (!lock.isEmpty()) QDir(dir).remove(lock);
    }
}

// The folder is named from the account the process runs under, whatever
// USER says, and lies where only that account can make it: the user's own
// cache folder, or a fresh folder when that one is open to others.
TEST(WorkbookFolder, NamedFromTheAccountInAFolderOnlyItsUserCanMake) {
    QString account;
    // The id command gives the account's name without looking at USER, which makes it an
    // independent value to compare with.
    ASSERT_EQ(testsupport::run("id", {"-un"}, &account), 0);
    account = account.trimmed();
    EXPECT_EQ(accountName(), account);
    testsupport::TempFolder t;
    // qgetenv gives a null array for an unset variable and an empty one for an empty variable; the
    // restoring lines below use that difference to unset or set it again.
    const QByteArray oldUser = qgetenv("USER"), oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("USER", "intruso");
    const QString cache = t.file("cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    // With a cache folder closed to others the name is fixed, so later runs find the same folder
    // again.
    EXPECT_EQ(userWorkbookFolder(), QDir(cache).filePath("volminar-xls-" + account));
    ASSERT_TRUE(prepareWorkbookFolder(userWorkbookFolder()));

    // A cache folder that others may write into is not used.
    QFile::setPermissions(cache, QFileDevice::Permissions(0x7777));
    // The fresh folder has a further part after the account name and lies outside the cache
    // folder. Asking again must return the same one, or the workbooks of one run would be spread
    // over several folders.
    const QString fresh = userWorkbookFolder();
    EXPECT_FALSE(fresh.startsWith(cache)) << fresh.toStdString();
    EXPECT_TRUE(QFileInfo(fresh).fileName().startsWith("volminar-xls-" + account + "-")) << fresh.toStdString();
    EXPECT_EQ(userWorkbookFolder(), fresh);   // one per process
    EXPECT_TRUE(prepareWorkbookFolder(fresh));
    EXPECT_EQ(QFile::permissions(fresh) & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    QDir().rmdir(fresh);
    if (oldUser.isNull()) qunsetenv("USER"); else qputenv("USER", oldUser);
    if (oldCache.isNull()) qunsetenv("XDG_CACHE_HOME"); else qputenv("XDG_CACHE_HOME", oldCache);

    // A link, or a folder of another account, is refused.
    const QString link = t.file("enlace");
    // The link leads to a folder of this very user, and is refused all the same: what counts is
    // the entry itself, not what it points to.
    ASSERT_TRUE(QFile::link(t.path(), link));
    QString error;
    EXPECT_FALSE(prepareWorkbookFolder(link, &error));
    EXPECT_TRUE(error.contains("no es del usuario")) << error.toStdString();
}

// The fresh folders of earlier runs: emptied of their finished workbooks
// and removed; one that still holds something else stays.
TEST(WorkbookFolder, FreshFoldersOfEarlierRunsAreCleared) {
    const QDir temp = QDir::temp();
    const QString prefix = "volminar-xls-" + accountName() + "-";
    const QString done = temp.filePath(prefix + "aB3dE9"), kept = temp.filePath(prefix + "Zz1yX2");
    for (const QString& d : {done, kept}) {
        ASSERT_TRUE(prepareWorkbookFolder(d));
        // The file closes at the end of each round, so no workbook is held open when the clearing
        // runs.
        QFile f(QDir(d).filePath("Division_Marzo_2024_20260101_101010123.xlsx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile other(QDir(kept).filePath("mio.ods"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    removeOldFreshFolders();
    EXPECT_FALSE(QFileInfo::exists(done));
    EXPECT_EQ(QDir(kept).entryList(QDir::Files), QStringList{"mio.ods"});
    QDir(kept).removeRecursively();
}

// A second account, with USER unset or naming the first, gets a folder of
// its own that the first cannot have made for it.
TEST(WorkbookFolder, ASecondAccountGetsItsOwnFolder) {
    if (!testsupport::canSwitchAccount())
        GTEST_SKIP() << "needs root to run as a second account; the folder's owner check is covered above";
    const testsupport::Account other = testsupport::otherAccount(getgid());
    testsupport::TempFolder t;
    // The first account makes the fixed names it could guess for the other.
    for (const QString& name : {QStringLiteral("volminar-xls-") + other.name, QStringLiteral("volminar-xls-usuario")})
        QDir(QDir::tempPath()).mkdir(name);
    // The null string runs the child with USER unset and the second value with USER naming another
    // account; neither may affect which folder is chosen.
    for (const QString& user : {QString(), QStringLiteral("root")}) {
        SCOPED_TRACE(user.toStdString());
        // The lambda runs under the other account and reports through its result: 1 for a wrong
        // name, 2 for a folder that could not be prepared, 3 for a file that could not be written,
        // 0 for success.
        const int rc = testsupport::runAs(other, 022, user, [] {
            const QString folder = userWorkbookFolder();
            if (!folder.contains("volminar-xls-")) return 1;
            if (!prepareWorkbookFolder(folder)) return 2;
            QFile f(QDir(folder).filePath("Rubros_Contables_Marzo_2024_20260101_101010123.xlsx"));
            if (!f.open(QIODevice::WriteOnly)) return 3;
            f.close();
            // The child leaves no folder behind.
            f.remove();
            // rmdir takes an empty folder only, which is why the file is removed first.
            QDir().rmdir(folder);
            return 0;
        });
        EXPECT_EQ(rc, 0);
    }
    for (const QString& name : {QStringLiteral("volminar-xls-") + other.name, QStringLiteral("volminar-xls-usuario")})
        QDir(QDir::tempPath()).rmdir(name);
}

// The side files refill the same work table that the print reads, so they have to come after it:
// the print sees two assets, and afterwards the table holds the nine rows of the listing.
TEST_F(ScreenTest, DivisionReportWritesItsSideFilesAfterEveryPrint) {
    ReportScreen* s = open(ReportId::Division);
    pick(s, "cmbnom_distr", "CENTRAL");
    pick(s, "cmbnom_mes", "Marzo");
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Division (o Departamento) ");
    pick(s, "cmbnom_Divi", "SISTEMAS");
    click(s, "CMD_ExpXLS");   // the sheet writes no side file
    const QDir xls(QDir(y.root).filePath("xls"));
    EXPECT_TRUE(xls.entryList(QDir::Files).isEmpty());
    click(s, "CMD_Aceptar");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, "af_rdivi1bs");
    EXPECT_EQ(printed[0].codes, (QStringList{"C-1", "A-10"}));
    EXPECT_TRUE(xls.exists(kDeprecFile));
    EXPECT_TRUE(xls.exists(kRegisterFile));
    // The work table now holds the listing's rows: 2 labels, 2 assets, 2
    // subtotals, 2 blanks and the grand total.
    EXPECT_EQ(s->workTable().recordCount(), 9);
    click(s, "CMD_Salir");
}

// The summary screens stay open after a refusal and close by themselves after a print. The test
// follows one through both, then opens the spending-group screen in its place.
TEST_F(ScreenTest, SummariesCloseAfterPrintingAndWriteTheirSideFile) {
    QPointer<ReportScreen> s = open(ReportId::CategorySummary);
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Financiador ");
    EXPECT_EQ(focusName(s), "CmbNom_Finan");
    pick(s, "CmbNom_Finan", "TESORO GENERAL");
    pick(s, "cmbnom_distr", "CENTRAL");
    // The box is ticked with a unit chosen as well; the project stays a single choice, so the
    // print has the categories of project 1 alone.
    child<QCheckBox>(s, "CHK_UNIDADES")->setChecked(true);
    click(s, "CMD_Aceptar");   // January: no rows, focus on the project list
    EXPECT_EQ(msg.lastShown(), "No existen bienes en el distrito ó mes seleccionado ");
    EXPECT_EQ(focusName(s), "CmbNom_Finan");
    pick(s, "cmbnom_mes", "Marzo");
    click(s, "CMD_Aceptar");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, "af_resum");
    EXPECT_EQ(printed[0].rows, 2);   // categories 1 and 7 of project 1
    QApplication::processEvents();
    // The QPointer has turned null, which shows that the screen was deleted and not just hidden.
    EXPECT_FALSE(s);
    EXPECT_EQ(lock.out, 1);
    EXPECT_TRUE(QDir(QDir(y.root).filePath("xls")).exists(kSummaryFile));

    // The spending-group screen has no sheet and lists units by number.
    s = open(ReportId::SpendingGroup);
    // Looked up directly, because child would record a failure for a widget that is rightly
    // absent.
    EXPECT_FALSE(s->findChild<QPushButton*>("CMD_ExpXLS"));
    pick(s, "cmbnom_distr", "REGIONAL");
    pick(s, "cmbnom_mes", "Marzo");
    click(s, "CMD_Aceptar");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1].layout, "AF_PARTIDA");
    EXPECT_EQ(printed[1].rows, 1);
    QApplication::processEvents();
    EXPECT_FALSE(s);
}

TEST_F(ScreenTest, EveryScreenIsRegistered) {
    shell::ScreenRegistry r;
    registerScreens(r);
    for (const char* name : {"af_rdepto", "af_rrdepto", "af_rrubr", "af_rrrub", "af_partida", "af_rproyfinan"})
        EXPECT_TRUE(r.has(name)) << name;
    shell::ScreenContext ctx{session, nullptr, &lock, {}, {}, nullptr};
    ASSERT_TRUE(r.open("af_rproyfinan", ctx));
    // The registry says whether it opened the screen but does not return it, so it is found among
    // the top-level windows by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "af_rproyfinan") {
            click(w, "CMD_NO_EXCEL");
            EXPECT_EQ(msg.lastShown(), "Seleccione Proyecto(Financiador) ");
            click(w, "CMD_Salir");
        }
    QApplication::processEvents();
    // The screen took the menu once and gave it back on closing; the pending events are run first
    // so that the closing is complete.
    EXPECT_EQ(lock.in, lock.out);
}

TEST_F(ScreenTest, AStoreFailureIsToldAndTheScreenStays) {
    QPointer<ReportScreen> s = open(ReportId::DivisionSummary);
    pick(s, "cmbnom_distr", "CENTRAL");
    pick(s, "cmbnom_mes", "Marzo");
    // The table is erased after the screen has opened and its lists are filled, so the failure
    // falls into the work behind the button and not into start.
    data::Table::erase(y.year, "AF_ITEMM");
    const std::size_t before = msg.entries.size();
    click(s, "CMD_Aceptar");
    EXPECT_GT(msg.shown().size(), 0u);
    EXPECT_GT(msg.entries.size(), before);
    EXPECT_TRUE(printed.empty());
    QApplication::processEvents();
    // A successful print would have closed this summary screen. After the failure it must still be
    // there, so the user can try again or leave.
    ASSERT_TRUE(s);
    click(s, "CMD_Salir");
}

// start fails here because a table is gone before the screen opens. The helper open is not used,
// as it expects start to succeed, and the screen is deleted by hand because nothing will close it.
TEST_F(ScreenTest, AScreenThatCannotOpenGivesTheMenuBack) {
    data::Table::erase(y.year, "AF_REPOR");
    shell::ScreenContext ctx{session, nullptr, &lock, {}, {}, nullptr};
    auto* s = new ReportScreen(ctx, screenSpec(ReportId::Category));
    EXPECT_FALSE(s->start());
    delete s;
    EXPECT_EQ(lock.in, 1);
    // Checked after the delete, so it also catches a menu given back twice, once by the failed
    // start and once by the destructor.
    EXPECT_EQ(lock.out, 1);
    EXPECT_FALSE(msg.shown().empty());
}

// Every report screen prints through the real preview in each way a user
// can, and goes on to its side files; the progress display is up while the
// preview and the printer dialog close.
TEST_F(ScreenTest, EveryReportPrintsFromThePreviewAndGoesOnToItsSideFiles) {
    // picks are made in the order given. An empty sideFiles list means that the test makes no
    // statement about side files for that report.
    struct Case {
        ReportId id;
        std::vector<std::pair<const char*, const char*>> picks;
        std::vector<const char*> sideFiles;
    };
    const std::vector<Case> cases = {
        {ReportId::Division, {{"cmbnom_distr", "CENTRAL"}, {"cmbnom_mes", "Marzo"}, {"cmbnom_Divi", ">>TODOS<<"}},
         {kDeprecFile, kRegisterFile}},
        {ReportId::DivisionSummary, {{"cmbnom_distr", "CENTRAL"}, {"cmbnom_mes", "Marzo"}}, {kSummaryFile}},
        {ReportId::Category, {{"cmbnom_distr", "CENTRAL"}, {"cmbnom_rubro", ">>TODOS<<"}, {"cmbnom_mes", "Marzo"}}, {}},
        {ReportId::CategorySummary,
         {{"CmbNom_Finan", "TESORO GENERAL"}, {"cmbnom_distr", "CENTRAL"}, {"cmbnom_mes", "Marzo"}},
         {kSummaryFile}},
        {ReportId::SpendingGroup, {{"cmbnom_distr", "REGIONAL"}, {"cmbnom_mes", "Marzo"}}, {}},
        {ReportId::Project,
         {{"CmbNom_Finan", "TESORO GENERAL"}, {"cmbnom_distr", "CENTRAL"}, {"cmbnom_rubro", ">>TODOS<<"},
          {"cmbnom_mes", "Marzo"}},
         {}},
    };
    const QDir xls(QDir(y.root).filePath("xls"));
    for (const Case& c : cases) {
        // Six reports in three ways make eighteen prints, each on a newly opened screen; what
        // names the report and the way in a failure.
        for (rt::PrintWay way : {rt::PrintWay::PreviewButton, rt::PrintWay::DialogAfterPreview, rt::PrintWay::AfterLandscape}) {
            const std::string what = screenSpec(c.id).screen.toStdString() + " " + rt::wayName(way);
            // Side files of the round before are removed, so finding them afterwards proves that
            // this print wrote them.
            for (const char* f : c.sideFiles) QFile::remove(xls.filePath(f));
            const QString pdf = y.tmp.file(screenSpec(c.id).screen + QString::number(int(way)) + ".pdf");
            QPointer<ReportScreen> s = open(c.id);
            // Some of the screens have no such box, so it is looked up without an expectation.
            if (auto* all = s->findChild<QCheckBox*>("CHK_UNIDADES")) all->setChecked(true);   // "Todas las Unidades"
            for (const auto& [list, text] : c.picks) pick(s, list, QString::fromUtf8(text));
            msg.entries.clear();
            {
                // The helper has to exist before the click, because the click does not return
                // until the preview has been used and closed.
                rt::PreviewPrint user(way, pdf);
                child<QPushButton>(s, screenSpec(c.id).printButton.toLatin1().constData())->click();
                EXPECT_EQ(user.previews(), 1) << what;
                EXPECT_EQ(user.printDialogs(), 1) << what;
                EXPECT_TRUE(user.progressShown()) << what;
                EXPECT_FALSE(user.printedText().trimmed().isEmpty()) << what;
            }
            EXPECT_TRUE(msg.shown().empty()) << what << ": " << msg.lastShown().toStdString();
            for (const char* f : c.sideFiles) EXPECT_TRUE(xls.exists(f)) << what << " " << f;
            QApplication::processEvents();
            // Summary screens are gone by now and leave s null; the others stay open and are
            // closed with their button.
            if (s) click(s, "CMD_Salir");
            // Objects given to deleteLater may wait for an event loop to take them. Sending those
            // events here clears the old screen away before the next one opens.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The progress display first shown while a preview or printer dialog is in
// front belongs to the screen: the dialog closing and going changes nothing,
// and the display is deleted once, with the work.
namespace {

// A shown screen, and a progress display that shows for any work.
class WorkProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::app();
        shown = std::make_unique<QWidget>();
        shown->show();
        // Without delays the display appears at the first step, so the tests need not wait. The
        // setting is static, which is why TearDown puts the usual values back for later tests.
        WorkProgress::setDelays(0, 0);
    }
    void TearDown() override {
        WorkProgress::setDelays(500, 50);
        shown.reset();
    }
    std::unique_ptr<QWidget> shown;
    QWidget& screen() { return *shown; }
};

}  // namespace

TEST_F(WorkProgressTest, ADialogClosingUnderTheDisplayLeavesItToTheScreen) {
    {
        WorkProgress progress(&screen(), "REPORTE");
        auto* preview = new QDialog(&screen());
        // The zero timer fires inside the event loop that exec starts, so the first step runs
        // while the preview is the window in front.
        QTimer::singleShot(0, preview, [&] {
            EXPECT_TRUE(progress.step("Página 1 de 2", 1, 2, false));
            preview->reject();
        });
        preview->exec();
        delete preview;   // as the preview goes when its print ends
        // The search goes through children at all depths, and the preview was itself a child of
        // the screen. Asked before the delete, it would also find a display belonging to the
        // preview; asked now, it finds one that outlived it.
        auto* shown = screen().findChild<QProgressDialog*>("progreso");
        ASSERT_TRUE(shown);
        EXPECT_TRUE(progress.step("Página 2 de 2", 2, 2, false));
        // finish hides the display but does not delete it, so it can still be asked whether it is
        // visible. It goes with the progress object at the end of the block.
        progress.finish();
        EXPECT_FALSE(shown->isVisible());
    }
    EXPECT_FALSE(screen().findChild<QProgressDialog*>("progreso"));
}

// A second line of text (the count) makes the display grow: its button stays
// whole inside it.
TEST_F(WorkProgressTest, TheCancelButtonStaysWholeWhenTheTextGrows) {
    WorkProgress progress(&screen(), "REPORTE");
    {
        // The display first appears with a single line of text, which sets its first size; the
        // later steps then have to enlarge it.
        progress.step("Página 1", 1, 0, false);
        auto* shown = screen().findChild<QProgressDialog*>("progreso");
        ASSERT_TRUE(shown);
        progress.step(WorkProgress::preparingText(), 10, 125);
        // The line break gives the label a second line. The sizes are read right after this step,
        // so the layout must be settled when step returns.
        progress.step(WorkProgress::preparingText() + "\nGenerando el libro…", 20, 125);
        auto* cancel = shown->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        // The button's corner is converted to the display's coordinates, so that its rectangle can
        // be compared with the display's own.
        const QRect button(cancel->mapTo(shown, QPoint(0, 0)), cancel->size());
        EXPECT_TRUE(shown->rect().contains(button)) << button.bottom() << " of " << shown->height();
        auto* label = shown->findChild<QLabel*>();
        ASSERT_TRUE(label);
        // The label must be at least as high as its text needs, and must end no lower than the
        // button's top edge: growing may neither cut the text nor push it over the button.
        EXPECT_GE(label->height(), label->sizeHint().height());
        EXPECT_LE(label->geometry().bottom(), button.top());
    }
}
