// The screens driven through their widgets, offscreen.
#include "shell/Desktop.h"
#include "Fixture.h"
#include "utilities/BackupScreen.h"
#include "utilities/Frame.h"
#include "utilities/Screens.h"
#include "utilities/Utilities.h"

#include <QApplication>
#include <QFile>
#include <functional>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace utilities;
using namespace utilities::test;
using Entry = shell::RecordingMessenger::Entry;

namespace {

// A miss is recorded as a failure under the widget's name and null goes back to the caller: the
// function returns a value, so it cannot use ASSERT to stop. The search goes by object name and
// type through all descendants of w, not just its direct children.
template <typename W>
W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

// Answers the folder dialog with a scripted folder while it lives.
struct ScriptedFolder {
    // Read when the dialog is asked for, not when the chooser is installed, so a test can change
    // it between clicks. Empty stands for a cancelled dialog.
    QString answer;
    int asked = 0;
    QString text, caption;
    FolderChooser saved = folderChooser();
    ScriptedFolder() {
        // The function holds a pointer to this object and writes into it, so the object has to
        // stay alive and in place while the function is installed.
        folderChooser() = [this](QWidget*, const QString&, const QString& t, const QString& c) {
            ++asked;
            text = t;
            caption = c;
            return answer;
        };
    }
    // Putting the earlier chooser back also drops the function that points to this object, so
    // later tests don't call into a dead one.
    ~ScriptedFolder() { folderChooser() = saved; }
};

bool hasWait(const shell::RecordingMessenger& m, const QString& text) {
    for (const auto& e : m.entries)
        if (e.kind == Entry::Wait && e.text == text) return true;
    return false;
}

}  // namespace

TEST(UtilityScreens, Registered) {
    shell::ScreenRegistry r;
    registerScreens(r);
    for (const char* s : {"af_backs", "af_backn", "af_ddos", "cn_empre", "af_index"}) EXPECT_TRUE(r.has(s)) << s;
}

TEST(UtilityScreens, ExitScreenOptionsRefusalAndArchive) {
    YearFolder y;
    Desk desk(y.path());
    // This row tells two moments apart: it must still be there once the screen is open and must be
    // gone after the finished copy.
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 3}});
    ScriptedFolder chooser;
    testsupport::TempFolder target;

    // The screen may delete itself when it closes. A QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<BackupScreen> s = new BackupScreen(desk.context(), BackupScreen::Mode::Exit);
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(s->objectName(), QStringLiteral("af_backs"));
    EXPECT_EQ(s->windowTitle(), QStringLiteral("       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QPushButton>(s, "CMDCopy_ahora")->text(), QStringLiteral("Obtener copia"));
    const QString proposal = child<QLineEdit>(s, "txt_nom_arch")->text();
    EXPECT_TRUE(proposal.startsWith(QStringLiteral("AF_012004_")));
    EXPECT_TRUE(proposal.endsWith(QStringLiteral(".7z")));
    // Opening changes no table.
    EXPECT_EQ(column(y.path(), "CN_PDOS", "NO_PDOS"), QStringList{"3"});

    // Option 1: the default folder is shown; Examinar is not.
    EXPECT_TRUE(child<QLabel>(s, "lbl_ruta")->isVisible());
    // absoluteFilePath gives no slash at the end, so the test adds it: a folder /tmp/y is shown as
    // /tmp/y/BACKUP/.
    EXPECT_EQ(child<QLabel>(s, "lbl_ruta")->text(), QDir(y.path()).absoluteFilePath("BACKUP") + "/");
    EXPECT_FALSE(child<QPushButton>(s, "cmd_examinar")->isVisible());

    // Option 2, a folder chosen, then option 1 and 2 again: the folder is forgotten.
    child<QRadioButton>(s, "OPG_BACKUP_2")->click();
    EXPECT_FALSE(child<QLabel>(s, "lbl_ruta")->isVisible());
    EXPECT_TRUE(child<QPushButton>(s, "cmd_examinar")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(s, "txt_rutae_")->isVisible());
    chooser.answer = target.path() + "/";
    click(s, "cmd_examinar");
    EXPECT_EQ(chooser.caption, QStringLiteral("COPIA DE RESPALDO (BACKUP)"));
    EXPECT_TRUE(chooser.text.endsWith(QStringLiteral("del Programa \"KELDORA\"")));
    EXPECT_TRUE(child<QLineEdit>(s, "txt_rutae_")->isVisible());
    EXPECT_EQ(child<QLineEdit>(s, "txt_rutae_")->text(), target.path() + "/");
    child<QRadioButton>(s, "OPG_BACKUP_1")->click();
    child<QRadioButton>(s, "OPG_BACKUP_2")->click();
    EXPECT_TRUE(child<QLineEdit>(s, "txt_rutae_")->text().isEmpty());
    click(s, "CMDCopy_ahora");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("SELECCIONE LA RUTA PARA EL RESPALDO DE LOS DATOS "));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(desk.quits, 0);

    // Cancelling the dialog after a choice clears it.
    click(s, "cmd_examinar");
    // With the answer emptied the chooser returns what a cancelled dialog gives, so the folder
    // chosen just before must not survive.
    chooser.answer.clear();
    click(s, "cmd_examinar");
    EXPECT_FALSE(child<QLineEdit>(s, "txt_rutae_")->isVisible());

    chooser.answer = target.path() + "/";
    click(s, "cmd_examinar");
    click(s, "CMDCopy_ahora");
    QApplication::processEvents();
    EXPECT_TRUE(desk.msg.lastShown().startsWith(QStringLiteral("COPIA CONCLUIDA  ")));
    // In Exit mode a finished copy ends the program, so quits goes to 1 and the menu is not given
    // back.
    EXPECT_EQ(desk.quits, 1);
    EXPECT_EQ(desk.menu.outputs, 0);
    // Closed counts either way: the object already deleted, or still there but hidden.
    EXPECT_TRUE(!s || !s->isVisible());
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(column(y.path(), "CN_PDOS", "NO_PDOS").isEmpty());
}

TEST(UtilityScreens, BackupScreenNotNowGivesTheMenuBack) {
    YearFolder y;
    Desk desk(y.path());
    // Rows in two numbering tables show that putting the copy off empties neither; in Exit mode
    // the finished copy did clear CN_PDOS.
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 3}});
    addRow(y.path(), "CN_TDOS", {{"NO_TDOS", 4}});
    QPointer<BackupScreen> s = new BackupScreen(desk.context(), BackupScreen::Mode::Backup);
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_EQ(child<QPushButton>(s, "CMDCopy_ahora")->text(), QStringLiteral("Obtener copia ahora"));
    click(s, "CMDMas_tarde");
    QApplication::processEvents();
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_EQ(desk.quits, 0);
    EXPECT_FALSE(data::Table::open(y.path(), "CN_EMPRESAS")->recordCount() > 0);
    EXPECT_FALSE(QFileInfo::exists(y.file("BACKUP")));
    EXPECT_EQ(column(y.path(), "CN_PDOS", "NO_PDOS"), QStringList{"3"});
    EXPECT_EQ(column(y.path(), "CN_TDOS", "NO_TDOS"), QStringList{"4"});
}

// The archive button shows the archiver's progress with "Cancelar": the
// name in the box is the one the archive would have got, a cancel leaves
// no archive and the screen open; done, the file has the box's name.
TEST(UtilityScreens, BackupShowsProgressAndCancelLeavesNoArchive) {
    YearFolder y;
    Desk desk(y.path());
    {
        // The inner scope closes the file at its end, so both blocks are written out before the
        // archiver reads the folder.
        QFile big(y.file("AF_GRANDE.DBF"));   // what the archiver needs a while for
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        quint32 x = 7;
        for (int m = 0; m < 2; ++m) {
            // A fixed start value gives the same bytes in each run. The multiplication wraps at 32
            // bits and the top byte is kept, which gives noise that hardly compresses: two blocks
            // of 1 MiB to keep the archiver busy.
            for (char& c : block) c = char((x = x * 1664525u + 1013904223u) >> 24);
            big.write(block);
        }
    }
    QPointer<BackupScreen> s = new BackupScreen(desk.context(), BackupScreen::Mode::Backup);
    ASSERT_TRUE(s->start());
    s->show();
    QString shownInDialog;
    // Posts itself again after 20 ms until the dialog is visible, then presses the button and
    // stops. It is a std::function because a lambda held by auto can't name itself; the captures
    // are references, so it has to finish before the test's locals go.
    std::function<void()> pressCancel = [&] {
        auto* dialog = s ? s->findChild<QProgressDialog*>("progreso_copia") : nullptr;
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(20, pressCancel);
            return;
        }
        shownInDialog = dialog->labelText();
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Cancelar")) b->click();
    };
    // Has to be set before the click: the click returns after the copy has ended or been
    // cancelled, and the timer fires from the events handled meanwhile.
    QTimer::singleShot(20, pressCancel);
    click(s, "CMDCopy_ahora");
    ASSERT_TRUE(s);
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("COPIA CANCELADA: no se grabó ningún archivo de respaldo"));
    const QString name = child<QLineEdit>(s, "txt_nom_arch")->text();
    EXPECT_TRUE(name.startsWith("AF_012004_")) << name.toStdString();
    EXPECT_EQ(shownInDialog, QStringLiteral("COMPRIMIENDO ARCHIVOS.....\n") + name);
    // entryList is empty for a folder without files and also for one that doesn't exist, so both
    // outcomes pass.
    EXPECT_TRUE(QDir(y.file("BACKUP")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(child<QPushButton>(s, "CMDCopy_ahora")->isEnabled());
    EXPECT_EQ(desk.menu.outputs, 0);   // still open

    // pressCancel did not post itself again after pressing the button, so this second copy runs to
    // its end.
    click(s, "CMDCopy_ahora");
    QApplication::processEvents();
    EXPECT_TRUE(desk.msg.lastShown().startsWith(QStringLiteral("COPIA CONCLUIDA  ")));
    const QStringList files = QDir(y.file("BACKUP")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(desk.msg.lastShown().contains(QStringLiteral("El Archivo       :  ") + QFileInfo(files[0]).baseName()));
}

TEST(UtilityScreens, ImportScreen) {
    YearFolder y, old;
    // AF_DBFS lists AF_RUBRO, the one table the final message names as replaced; the other year's
    // folder holds the row that has to arrive.
    addRow(y.path(), "AF_DBFS", {{"CAMPO", "AF_RUBRO"}});
    addRow(old.path(), "AF_RUBRO", {{"NO_RUBRO", 4}, {"NOM_RUBRO", "MUEBLES"}});
    Desk desk(y.path());
    ScriptedFolder chooser;

    QPointer<ImportScreen> s = new ImportScreen(desk.context());
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_EQ(desk.menu.inputs, 1);
    auto* path = child<QLineEdit>(s, "txtrutae_");
    EXPECT_FALSE(shell::UpperCaseTyping::applies(path)) << "a typed folder path keeps its letter case";
    path->setText("/algo/");
    click(s, "cmd_examinar");   // cancelled: the box is emptied
    EXPECT_TRUE(path->text().isEmpty());

    // No to the question: nothing happens, the path box has the focus.
    chooser.answer = old.path() + "/";
    click(s, "cmd_examinar");
    EXPECT_EQ(path->text(), old.path() + "/");
    // No answer is scripted, which the messenger takes as No. The question is then the last entry,
    // so no message followed it.
    click(s, "Cmd_Ok");
    EXPECT_EQ(desk.msg.entries.back().kind, Entry::Ask);
    EXPECT_TRUE(s->isVisible());

    desk.msg.answers = {true};
    click(s, "Cmd_Ok");
    QApplication::processEvents();
    EXPECT_TRUE(desk.msg.lastShown().startsWith(QStringLiteral("COPIA CONCLUIDA \n\nTablas reemplazadas: AF_RUBRO")))
        << desk.msg.lastShown().toStdString();
    EXPECT_EQ(column(y.path(), "AF_RUBRO", "NOM_RUBRO"), QStringList{"MUEBLES"});
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_TRUE(!s || !s->isVisible());

    QPointer<ImportScreen> again = new ImportScreen(desk.context());
    again->start();
    again->show();
    // The log already holds the entries of the first screen, so the count is compared before and
    // after instead of with zero.
    const size_t before = desk.msg.entries.size();
    click(again, "Cmd_nOk");
    QApplication::processEvents();
    EXPECT_EQ(desk.msg.entries.size(), before);   // no question
    EXPECT_EQ(desk.menu.outputs, 2);
}

TEST(UtilityScreens, CompanyScreenRefusesThenSavesAndEnds) {
    YearFolder y;
    Desk desk(y.path());
    QPointer<CompanyScreen> s = new CompanyScreen(desk.context());
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_EQ(child<QLineEdit>(s, "txtempresa")->text(), QStringLiteral("EMPRESA DEMO S.A."));
    EXPECT_EQ(child<QSpinBox>(s, "spn_anio")->value(), 2020);
    EXPECT_EQ(child<QComboBox>(s, "cbo_periodo")->currentText(), QStringLiteral("Abril   - Marzo"));
    EXPECT_FALSE(child<QComboBox>(s, "cbo_periodo")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(s, "txtnombre1")->text(), QStringLiteral("JUAN PEREZ"));

    // An emptied required field stops the save before the table is written: the message asks for
    // the city, the screen stays and the file keeps La Paz.
    child<QLineEdit>(s, "txtciudad")->clear();
    click(s, "Cmd_Ok");
    EXPECT_TRUE(hasWait(desk.msg, QStringLiteral("Ingrese Nombre de la Ciudad")));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(column(y.path(), "EMPRESAS", "CIUDAD"), QStringList{"La Paz"});

    // The blanks around the name show that the save trims it: " Oruro " is stored as "Oruro". The
    // next value goes to another table, CN_CODIG.
    child<QLineEdit>(s, "txtciudad")->setText(" Oruro ");
    child<QLineEdit>(s, "txtno_ruc")->setText("445566");
    click(s, "Cmd_Ok");
    QApplication::processEvents();
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("Reinicie el SISTEMA  para confirmar los datos de la Empresa o Institución "));
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Edición de datos Empresa o Intitución"));
    // The message asks for a restart, so the program ends here instead of giving the menu back.
    EXPECT_EQ(desk.quits, 1);
    EXPECT_EQ(desk.menu.outputs, 0);
    EXPECT_EQ(column(y.path(), "EMPRESAS", "CIUDAD"), QStringList{"Oruro"});
    EXPECT_EQ(column(y.path(), "CN_CODIG", "NIT"), QStringList{"445566"});
}

TEST(UtilityScreens, CompanyScreenWithADamagedPeriodOnlyCancels) {
    YearFolder y;
    Desk desk(y.path());
    // Has to be set before the screen starts. A year that begins on 1 February selects no period
    // in the box, so the index is -1 and the names stay empty.
    desk.session.fecha_inie = QDate(2020, 2, 1);
    QPointer<CompanyScreen> s = new CompanyScreen(desk.context());
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_TRUE(hasWait(desk.msg, QStringLiteral("Error en periodo ")));
    EXPECT_EQ(child<QComboBox>(s, "cbo_periodo")->currentIndex(), -1);
    EXPECT_TRUE(child<QLineEdit>(s, "txtnombre1")->text().isEmpty());
    click(s, "Cmd_Ok");
    EXPECT_TRUE(hasWait(desk.msg, QStringLiteral("Seleccione el Periodo")));
    click(s, "Cmd_nOk");
    QApplication::processEvents();
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_EQ(desk.quits, 0);
}

TEST(UtilityScreens, IndexScreenCancelChangesNothingAcceptRuns) {
    YearFolder y;
    // addRow returns the record number that markDeleted needs. The row is marked but still in the
    // file, so recordCount stays at 1 until the reindexing packs the table and brings it to 0.
    markDeleted(y.path(), "CN_UFV", addRow(y.path(), "CN_UFV", {{"FECHA", QDate(2020, 4, 1)}}));
    Desk desk(y.path());
    QPointer<ReindexScreen> s = new ReindexScreen(desk.context());
    ASSERT_TRUE(s->start());
    s->show();
    EXPECT_EQ(child<QLabel>(s, "LBL_TIT_FORM")->text(), QStringLiteral("MANTENIMIENTO DE ÍNDICES"));
    click(s, "Cmd_nOk");
    QApplication::processEvents();
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_EQ(data::Table::open(y.path(), "CN_UFV")->recordCount(), 1);

    QPointer<ReindexScreen> run = new ReindexScreen(desk.context());
    run->start();
    run->show();
    click(run, "Cmd_Ok");
    QApplication::processEvents();
    EXPECT_EQ(desk.menu.outputs, 2);
    EXPECT_TRUE(!run || !run->isVisible());
    EXPECT_EQ(data::Table::open(y.path(), "CN_UFV")->recordCount(), 0);
    EXPECT_TRUE(desk.msg.shown().empty());
}

TEST(UtilityScreens, BackupScreenOpensCentredOnTheMainWindow) {
    YearFolder y;
    Desk desk(y.path());
    QWidget main;
    main.setGeometry(100, 80, 1000, 800);
    main.show();
    shell::ScreenContext ctx = desk.context();
    ctx.mainWindow = &main;
    for (auto mode : {BackupScreen::Mode::Exit, BackupScreen::Mode::Backup}) {
        QPointer<BackupScreen> s = new BackupScreen(ctx, mode);
        ASSERT_TRUE(s->start());
        s->show();
        QApplication::processEvents();
        const QPoint off = s->frameGeometry().center() - main.geometry().center();
        // manhattanLength adds both offsets, so up to 4 pixels in all are allowed: (2, -1) gives 3
        // and passes, (3, 2) gives 5 and fails.
        EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
        click(s, "CMDMas_tarde");
    }
}
