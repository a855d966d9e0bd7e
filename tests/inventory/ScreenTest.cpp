// The inventory screen driven through its buttons, with scripted dialogs,
// and the count sheet rendered to PDF.
#include "Fixture.h"

#include "inventory/CountSheet.h"
#include "inventory/InventoryScreen.h"
#include "shell/Desktop.h"
#include "shell/Diario.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace inventory::test {
namespace {

// Runs a real InventoryScreen over a fresh year folder. Desk records the messages and menu calls
// and gives the scripted answers to questions; ScriptedDialogs answers the pickers. Tests press
// buttons by object name, then look at the boxes, the grid's model and the stored rows.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() : desk(year) {}
    // Also called by tests directly, after deleting the screen, to open a new one over the same
    // folder and desk.
    void SetUp() override {
        screen = new InventoryScreen(desk.context());
        auto d = std::make_unique<ScriptedDialogs>();
        // The pointer is kept before ownership moves to the screen. It is good only while that
        // screen lives; SetUp sets it again for a new one.
        dialogs = d.get();
        screen->setDialogs(std::move(d));
        ASSERT_TRUE(screen->start());
    }
    void TearDown() override {
        // exit() asks before leaving, so Yes is scripted first; a No left over from the test would
        // keep the screen open.
        desk.msg.answers = {true};
        if (screen) screen->exit();
        delete screen;
    }
    template <class W = QWidget>
    W* child(const char* name) {
        // Gives null when no widget of that type has the name. enabled, text and click use the
        // result at once, so they need a name that exists.
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
    bool enabled(const char* name) { return child(name)->isEnabled(); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // Clicking a disabled button does nothing in Qt, so the screen must be in a state that allows
    // the action.
    void click(const char* name) { child<QPushButton>(name)->click(); }

    // Chooses the office of the fixture's header and both persons.
    void chooseHeader(const char* unit = "1") {
        // One answer for each picker, used up in the order of the clicks below. The order from
        // unit down to office matters: a lower picker refuses to open without its parents, and
        // choosing a parent clears the levels below it.
        dialogs->places = {unit, "1", "1", "1"};
        for (const char* b : {"Cmd_BDistr", "Cmd_BNucleo", "Cmd_BUgral", "Cmd_Bubica"}) click(b);
        dialogs->persons = {"5", "7"};
        click("Cmd_Brespo");
        click("Cmd_BrespoA");
        // Add mode fills in the current date, which changes from day to day. A fixed day in the
        // open month keeps the result the same whenever the tests run.
        child<QLineEdit>("TxtFe_IFisico")->setText("15/03/2026");
    }
    void read(const QString& code) {
        child<QLineEdit>("TxtCno_codigob")->setText(code);
        click("Cmd_Acept_go");
    }

    // Must stay above desk: members are built in the order they are declared, and the constructor
    // hands year to desk.
    YearFolder year;
    Desk desk;
    // Owned by the fixture and deleted in TearDown. A test that deletes it must either call SetUp
    // again or set it to null.
    InventoryScreen* screen = nullptr;
    ScriptedDialogs* dialogs = nullptr;
};

TEST_F(ScreenTest, OpeningStateAndSaveWithoutAMode) {
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(screen->windowTitle(), "KELDORA       MODULO : Activos Fijos");
    EXPECT_TRUE(screen->findChild<QWidget*>("LBL_TIT_FORM") != nullptr);
    EXPECT_EQ(text("TxtNo_IFisico"), "1");
    // Before a mode is chosen the toolbar works, while the header boxes, the pickers and the code
    // box are closed.
    for (const char* on : {"cmd_add", "Cmd_edit", "Cmd_del", "cmd_save", "cmd_VER", "cmdPsetup", "Cmd_exit"})
        EXPECT_TRUE(enabled(on)) << on;
    for (const char* off : {"CMD_MUESTRA", "Cmd_BInventariacion", "TxtFe_IFisico", "Cmd_fecha", "Cmd_Brespo",
                            "Cmd_BDistr", "TxtCno_codigob", "Cmd_Acept_go"})
        EXPECT_FALSE(enabled(off)) << off;
    // The save button is enabled even without a mode; the empty date is the first thing the save
    // then objects to.
    click("cmd_save");
    EXPECT_EQ(desk.msg.lastShown(), "Ingrese fecha de Inventariación ");
    // The empty list prints at once.
    click("cmd_VER");
    EXPECT_EQ(dialogs->prints, 1);
    EXPECT_TRUE(dialogs->printedCodes.isEmpty());
}

// Follows one inventory from add to print. The state left by each step is what the next one needs.
TEST_F(ScreenTest, AddCountReadSaveAndPrint) {
    click("cmd_add");
    EXPECT_EQ(screen->mode(), 1);
    EXPECT_EQ(text("TxtFe_IFisico"), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(enabled("CMD_MUESTRA"));
    EXPECT_FALSE(enabled("cmd_VER"));
    EXPECT_FALSE(enabled("Cmd_BInventariacion"));
    chooseHeader();
    EXPECT_EQ(text("TxtNom_ubica"), "CONTABILIDAD LA PAZ");
    EXPECT_EQ(text("TxtNom_respoA"), "ANA LOPEZ");
    click("CMD_MUESTRA");
    // The count passes the chosen office on to the screen's context.
    EXPECT_EQ(screen->contextOffice(), 1);
    EXPECT_EQ(screen->model()->rowCount(), 3);
    // Column 4 is the missing flag and column 3 the counted flag. A flag of 0 is shown as blank,
    // not as "0".
    EXPECT_EQ(screen->model()->data(screen->model()->index(0, 4), Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(screen->model()->data(screen->model()->index(0, 3), Qt::DisplayRole).toString(), "");
    read("PC-001");
    // A barcode reader ends the code with Enter.
    child<QLineEdit>("TxtCno_codigob")->setText("ALTO-1");
    // Emits the box's own signal, which must lead to the same reading as a click on the button.
    QMetaObject::invokeMethod(child<QLineEdit>("TxtCno_codigob"), "returnPressed");
    read("NADA");
    EXPECT_EQ(desk.msg.lastShown(), "Activo no fué encontrado");
    // The box is emptied after an unknown code too, so the next code does not run on from it.
    EXPECT_TRUE(text("TxtCno_codigob").isEmpty());
    // 3 listed assets and the surplus ALTO-1; the unknown code adds no row.
    EXPECT_EQ(screen->model()->rowCount(), 4);
    EXPECT_EQ(screen->grid()->currentIndex().row(), 3);  // the surplus row just added
    EXPECT_EQ(screen->model()->data(screen->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(227, 239, 254));
    EXPECT_EQ(screen->model()->data(screen->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 250));

    // No to the question leaves everything as it was: nothing is stored and the screen stays in
    // add mode.
    desk.msg.answers = {false};
    click("cmd_save");
    EXPECT_EQ(desk.msg.entries.back().text, "Está seguro de guardar la Inventariación de Activos Fijos ?");
    EXPECT_TRUE(year.rows(kRegister).empty());
    EXPECT_EQ(screen->state(), InventoryScreen::State::Add);

    desk.msg.answers = {true};
    click("cmd_save");
    EXPECT_EQ(desk.msg.lastShown(), "Activos inventariados ");
    const auto stored = year.rows(kRegister);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].num("CONTEO").toLongLong(), 1);
    EXPECT_EQ(stored[3].num("SOBRANTE").toLongLong(), 1);
    // The surplus row is stored under the office and persons of the count, though the asset
    // belongs to another unit.
    EXPECT_EQ(stored[3].num("NO_IFUBICA").toLongLong(), 1);
    EXPECT_EQ(stored[3].num("NO_IFRESPA").toLongLong(), 7);
    EXPECT_EQ(screen->state(), InventoryScreen::State::Saved);
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(screen->focusWidget()))
        << "after the save the focus is on " << screen->focusWidget()->objectName().toStdString();
    // After the save the number stays on view while the place names are cleared. Adding, editing
    // and saving are closed, and printing remains open for the inventory just stored.
    EXPECT_EQ(text("TxtNo_IFisico"), "1");
    EXPECT_TRUE(text("TxtNom_ubica").isEmpty());
    for (const char* off : {"cmd_add", "Cmd_edit", "cmd_save", "CMD_MUESTRA", "TxtFe_IFisico", "Cmd_BDistr",
                            "TxtCno_codigob"})
        EXPECT_FALSE(enabled(off)) << off;
    EXPECT_TRUE(enabled("cmd_VER"));
    click("cmd_VER");
    // The sheet goes by category and type, so PC-001 comes third although it heads the list on the
    // screen.
    EXPECT_EQ(dialogs->printedCodes, QStringList({"ESC-01", "SIL-01", "PC-001", "ALTO-1"}));
}

TEST_F(ScreenTest, ScannedCodesFindTheirAssets) {
    // A barcode reader types capitals with Shift and ends with Enter; typed
    // lower case becomes capitals as it is typed. The keyboard's Caps Lock
    // plays no part.
    shell::UpperCaseTyping capitals;
    click("cmd_add");
    chooseHeader();
    click("CMD_MUESTRA");
    ASSERT_EQ(screen->model()->rowCount(), 3);
    auto* box = child<QLineEdit>("TxtCno_codigob");
    ASSERT_TRUE(box->isEnabled());
    // Drops the messages from the count, so that anything shown afterwards comes from the two
    // scans.
    desk.msg.entries.clear();
    for (Qt::Key k : {Qt::Key_P, Qt::Key_C}) QTest::keyClick(box, k, Qt::ShiftModifier);
    QTest::keyClicks(box, "-001");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "esc-01");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(desk.msg.shown().empty()) << desk.msg.lastShown().toStdString();
    EXPECT_EQ(screen->model()->rowCount(), 3) << "no surplus row: both were found";
}

TEST_F(ScreenTest, LocationPickersCheckParentsAndClearTheLevelsBelow) {
    click("cmd_add");
    click("Cmd_BUgral");
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione unidad ");
    // The missing parent is noticed before the picker opens, so the dialog is not called at all.
    EXPECT_TRUE(dialogs->placeCalls.empty());
    chooseHeader();
    // Another unit: city, building and office to be chosen again.
    dialogs->places = {"2"};
    click("Cmd_BDistr");
    EXPECT_EQ(text("TxtNom_Distr"), "SUCURSAL EL ALTO");
    EXPECT_EQ(screen->contextUnit(), 2);
    EXPECT_TRUE(text("Txtnom_nucleo").isEmpty());
    EXPECT_TRUE(text("TxtNom_ubica").isEmpty());
    click("Cmd_BUgral");
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione Ciudad ");
    dialogs->places = {"1", "1"};
    click("Cmd_BNucleo");
    click("Cmd_BUgral");
    EXPECT_EQ(text("Txtnom_ugral"), "EDIFICIO EL ALTO");
    EXPECT_EQ(std::get<0>(dialogs->placeCalls.back()), Level::Building);
    // The picker is given the parents chosen so far, unit 2 and city 1, to narrow down the
    // buildings it offers.
    EXPECT_EQ(std::get<1>(dialogs->placeCalls.back()), 2);
    EXPECT_EQ(std::get<2>(dialogs->placeCalls.back()), 1);
    // A cancelled city picker still clears the building.
    click("Cmd_BNucleo");
    EXPECT_EQ(text("Txtnom_nucleo"), "EL ALTO");
    EXPECT_TRUE(text("Txtnom_ugral").isEmpty());
    // A code the catalog lacks leaves the level unchosen.
    dialogs->places = {"9"};
    click("Cmd_BNucleo");
    EXPECT_TRUE(text("Txtnom_nucleo").isEmpty());
    // An office without assets.
    dialogs->places = {"1", "1", "1"};
    for (const char* b : {"Cmd_BNucleo", "Cmd_BUgral", "Cmd_Bubica"}) click(b);
    dialogs->places = {"1"};
    click("Cmd_BDistr");
    dialogs->places = {"1", "1", "2"};
    // The change of unit cleared all three lower levels, so each has to be chosen again before
    // counting.
    for (const char* b : {"Cmd_BNucleo", "Cmd_BUgral", "Cmd_Bubica"}) click(b);
    EXPECT_EQ(text("TxtNom_ubica"), "GERENCIA");
    click("CMD_MUESTRA");
    EXPECT_EQ(screen->model()->rowCount(), 1);
}

// An edit must end with one live copy of the inventory under its old number, and a failed reload
// must not disturb the one already loaded.
TEST_F(ScreenTest, EditReopensAStoredInventoryAndReplacesIt) {
    // Inventory 1 stored first, with everything missing.
    {
        // Stored without the screen. The block closes these tables before the screen is opened
        // again.
        auto reg = year.open(kRegister);
        data::TempTable list(year.path(), workingListDef());
        auto items = year.open(kItems), rubro = year.open("AF_RUBRO");
        buildWorkingList(*items, *rubro, list.table(), officeHeader(1, QDate(2026, 3, 10)));
        storeInventory(*reg, list.table(), officeHeader(1, QDate(2026, 3, 10)), {}, data::sleepingWait());
    }
    delete screen;
    desk.msg.entries.clear();
    // The first screen was opened while the register was empty and proposed number 1; the new one
    // sees inventory 1 and proposes 2.
    SetUp();
    EXPECT_EQ(text("TxtNo_IFisico"), "2");
    click("Cmd_edit");
    EXPECT_FALSE(enabled("CMD_MUESTRA"));
    EXPECT_TRUE(enabled("Cmd_BInventariacion"));
    // This choice loads nothing and leaves the grid empty.
    dialogs->numbers = {"*"};
    click("Cmd_BInventariacion");
    EXPECT_EQ(screen->model()->rowCount(), 0);
    dialogs->numbers = {"1"};
    click("Cmd_BInventariacion");
    EXPECT_EQ(screen->model()->rowCount(), 3);
    EXPECT_EQ(text("TxtNo_IFisico"), "1");
    EXPECT_EQ(text("TxtFe_IFisico"), "10/03/2026");
    EXPECT_EQ(text("TxtNom_ubica"), "CONTABILIDAD LA PAZ");
    EXPECT_EQ(text("TxtNom_respo"), "JUAN PEREZ");
    EXPECT_TRUE(enabled("cmd_VER"));
    read("SIL-01");
    read("GER-01");
    desk.msg.answers = {true};
    click("cmd_save");
    EXPECT_EQ(desk.msg.lastShown(), "Activos inventariados ");
    const auto stored = year.rows(kRegister);
    // 3 reloaded rows and the surplus GER-01. Were the old rows still live, there would be 7.
    ASSERT_EQ(stored.size(), 4u);
    for (const auto& r : stored) EXPECT_EQ(r.num("NO_IFISICO").toLongLong(), 1);
    // SIL-01 is the third row, since a reload keeps the stored order.
    EXPECT_EQ(stored[2].num("CONTEO").toLongLong(), 1);
    EXPECT_EQ(stored[3].str("CNO_CODIGO"), "GER-01");

    // A number that has gone: the message, and nothing else changes.
    delete screen;
    SetUp();
    click("Cmd_edit");
    dialogs->numbers = {"1"};
    click("Cmd_BInventariacion");
    // A read made after loading, so that a list reloaded or rebuilt by the failed choice would
    // give itself away. GER-01 is already among the stored rows, hence 4 rows below.
    read("ESC-01");
    dialogs->numbers = {"8"};
    desk.msg.entries.clear();
    click("Cmd_BInventariacion");
    EXPECT_EQ(desk.msg.shown(), std::vector<QString>{"Inventaración no fué encontrado"});
    EXPECT_EQ(screen->model()->rowCount(), 4);
    // Row 1 is ESC-01, still shown as counted.
    EXPECT_EQ(screen->model()->data(screen->model()->index(1, 3), Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(text("TxtNo_IFisico"), "1");
    EXPECT_EQ(text("TxtNom_ubica"), "CONTABILIDAD LA PAZ");
    EXPECT_TRUE(enabled("cmd_VER"));
}

// Reads are work that cannot be rebuilt from the catalogs, so whatever would drop them asks first:
// a new count, or another place. No must leave both the list and the header as they were.
TEST_F(ScreenTest, ACountStaysWithItsOfficeAndReadsAreNotDroppedUnasked) {
    click("cmd_add");
    chooseHeader();
    click("CMD_MUESTRA");
    read("PC-001");
    read("ALTO-1");
    // A second count asks first; No keeps every read.
    desk.msg.answers = {false};
    click("CMD_MUESTRA");
    EXPECT_EQ(desk.msg.entries.back().text, text::kDiscardReads);
    EXPECT_EQ(screen->model()->rowCount(), 4);
    // Another office cannot be chosen over the count: No keeps the office.
    dialogs->places = {"1"};
    desk.msg.answers = {false};
    click("Cmd_Bubica");
    EXPECT_EQ(desk.msg.entries.back().text, text::kDiscardPlace);
    EXPECT_EQ(text("TxtNom_ubica"), "CONTABILIDAD LA PAZ");
    EXPECT_EQ(screen->header().office.code, 1);
    EXPECT_EQ(screen->model()->rowCount(), 4);
    // Yes drops the list; the office is chosen again.
    desk.msg.answers = {true};
    click("Cmd_Bubica");
    // The old list belonged to the former choice of office, so it is emptied even though the same
    // office is chosen again.
    EXPECT_EQ(screen->model()->rowCount(), 0);
    EXPECT_EQ(text("TxtNom_ubica"), "CONTABILIDAD LA PAZ");
    // A count over a list without reads asks nothing.
    click("CMD_MUESTRA");
    desk.msg.entries.clear();
    click("CMD_MUESTRA");
    // Looks for questions among all recorded entries; other kinds of message are allowed here.
    for (const auto& e : desk.msg.entries) EXPECT_NE(e.kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_EQ(screen->model()->rowCount(), 3);
    // Yes to the count's question drops the reads.
    read("ALTO-1");
    desk.msg.answers = {true};
    click("CMD_MUESTRA");
    // The surplus row had made it 4; the new count brings back the office's 3.
    EXPECT_EQ(screen->model()->rowCount(), 3);
}

TEST_F(ScreenTest, DateBoxAndCalendar) {
    click("cmd_add");
    auto* date = child<QLineEdit>("TxtFe_IFisico");
    // 2 January 2027 lies past the period. March is open, so the notice blocks and leaveDate
    // answers false, which keeps the user in the box.
    date->setText("02/01/2027");
    EXPECT_FALSE(screen->leaveDate());
    EXPECT_EQ(desk.msg.lastShown(), "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026");
    EXPECT_EQ(desk.msg.entries.back().icon, shell::Icon::Stop);
    // A day that does not exist is told as such, on leaving and at the save.
    date->setText("31/02/2026");
    EXPECT_FALSE(screen->leaveDate());
    EXPECT_EQ(desk.msg.lastShown(), "Fecha no válida: 31/02/2026");
    // Text that is no date is not treated as an empty box: the save names the faulty text instead
    // of asking for a date.
    click("cmd_save");
    EXPECT_EQ(desk.msg.lastShown(), "Fecha no válida: 31/02/2026");
    date->setText("20/03/2026");
    EXPECT_TRUE(screen->leaveDate());
    // The calendar's exit leaves the box; a chosen day lands in it.
    click("Cmd_fecha");
    EXPECT_EQ(date->text(), "20/03/2026");
    dialogs->calendarChoice = true;
    dialogs->calendarDate = QDate(2026, 3, 4);
    click("Cmd_fecha");
    EXPECT_EQ(date->text(), "04/03/2026");
}

TEST_F(ScreenTest, LeavingAsksFirst) {
    // With No the screen stays: the menu gets no call and the temporary working list remains in
    // the folder. With Yes the menu is told once and the list is removed.
    desk.msg.answers = {false};
    screen->exit();
    EXPECT_EQ(desk.msg.entries.back().text, "Desea Salir ");
    EXPECT_EQ(desk.menu.outputs, 0);
    // Taken before leaving, as it is needed to look for the table after exit() has removed it.
    const QString name = screen->workingListName();
    EXPECT_TRUE(data::Table::exists(year.path(), name));
    desk.msg.answers = {true};
    screen->exit();
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_FALSE(data::Table::exists(year.path(), name));
    delete screen;
    // TearDown tests this pointer; left as it was, the screen would be exited and deleted a second
    // time.
    screen = nullptr;
}

// Goes the whole way from count to PDF and reads the text back out with pdftotext. One report is
// rendered three times, over a normal sheet, an empty one and a nearly full page.
TEST(CountSheet, RendersToPdf) {
    YearFolder year;
    Desk desk(year);
    shell::writeDiario(year.path(), {{"diario1", data::Value("COMPAÑIA DEL DIARIO S.R.L.")},
                                     {"diario2", data::Value("La Paz-Bolivia")},
                                     {"diario3", data::Value("01/01/2026  AL  31/12/2026")},
                                     {"gestione", data::Value("2026")},
                                     {"ciudade", data::Value("La Paz")},
                                     {"fecha_inie", data::Value(QDate(2026, 1, 1))},
                                     {"fecha_fine", data::Value(QDate(2026, 12, 31))}});
    data::TempTable list(year.path(), workingListDef());
    data::TempTable sheet(year.path(), printTableDef());
    auto items = year.open(kItems), rubro = year.open("AF_RUBRO"), srubro = year.open("AF_SRUBRO");
    auto reg = year.open(kRegister);
    buildWorkingList(*items, *rubro, list.table(), officeHeader());
    readCode(list.table(), *items, *rubro, "PC-001");
    readCode(list.table(), *items, *rubro, "ALTO-1");
    // Stored before the print table is filled, because storing writes the inventory number into
    // the working list and the sheet takes it from there; the heading is expected to say 12.
    storeInventory(*reg, list.table(), officeHeader(12), {}, data::sleepingWait());
    fillPrintTable(list.table(), sheet.table(), *rubro, *srubro);

    auto distr = year.open("AF_DISTR"), nucleo = year.open("AF_NUCLEO"), ugral = year.open("AF_UGRAL"),
         ubica = year.open("AF_UBICA"), respo = year.open("AF_RESPO");
    const Catalogs catalogs{distr.get(), nucleo.get(), ugral.get(), ubica.get(), respo.get()};
    // The names of places and persons are not columns of the rows, so they are looked up from the
    // sheet's header codes and given to the report separately.
    print::Report report = countSheetReport(desk.session, headerNames(sheet.table(), catalogs));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    testsupport::TempFolder out;
    const QString pdf = out.file("hoja.pdf");
    print::TableRows rows(sheet.table(), kPrintOrder);
    const print::Result r = print::renderPdf(report, rows, pdf);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // With INVENTORY_LOOK set, the first page is left as a picture to look at.
    if (qEnvironmentVariableIsSet("INVENTORY_LOOK"))
        testsupport::run("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, "/tmp/inventory-countsheet"});
    QString textOut;
    // The tool has to be installed for the test to pass. The layout option keeps the columns on
    // one line, which the check of the totals needs.
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &textOut), 0);
    // "2-1-1-1" is the surplus asset's own place, beginning with unit 2, while the office printed
    // for the count is the one in La Paz.
    for (const char* expected : {"COMPAÑIA DEL DIARIO S.R.L.", "HOJA DE CONTEO", "INVENTARIO Nº 12",
                                 "FECHA: 15/03/2026", "RUBRO: 6 - MUEBLES Y ENSERES", "TIPO DE BIEN: 2 - SILLAS",
                                 "RUBRO: 14 - EQUIPOS DE COMPUTACIÓN", "ALTO-1", "2-1-1-1", "TOTAL GENERAL",
                                 "Responsable Inventariación", "Autorizado por", "Oficina: 1 CONTABILIDAD LA PAZ",
                                 "Responsable: 5 JUAN PEREZ", "Autorizado por: 7 ANA LOPEZ"})
        EXPECT_TRUE(textOut.contains(QString::fromUtf8(expected))) << expected << "\n" << textOut.toStdString();
    // Categories in number order, types within them.
    EXPECT_LT(textOut.indexOf("ESC-01"), textOut.indexOf("SIL-01"));
    EXPECT_LT(textOut.indexOf("SIL-01"), textOut.indexOf("PC-001"));
    // Totals: 1 counted, 2 missing, 1 surplus.
    const QString total = textOut.mid(textOut.indexOf("TOTAL GENERAL")).section('\n', 0, 0).simplified();
    // PC-001 is the one counted, ESC-01 and SIL-01 are missing and ALTO-1 is surplus. The line is
    // cut at its end and runs of blanks become one, so column widths do not matter.
    EXPECT_TRUE(total.endsWith("1 2 1")) << total.toStdString();
    // QFile::copy does not overwrite, so an existing file at that path stays as it is.
    if (qEnvironmentVariableIsSet("INVENTORY_SHEET_COPY")) QFile::copy(pdf, qEnvironmentVariable("INVENTORY_SHEET_COPY"));

    // An empty list prints the frame without rows.
    data::TempTable empty(year.path(), printTableDef());
    print::TableRows none(empty.table(), kPrintOrder);
    EXPECT_TRUE(print::renderPdf(report, none, out.file("vacia.pdf")).ok);

    // A page nearly full of assets without a type: the type prints blank,
    // and the grand total stays on that page with the last category.
    data::TempTable full(year.path(), printTableDef());
    // NO_SRUBRO is not set on these rows, which makes them assets without a type. The codes are
    // padded to two digits, SIN-01 to SIN-26, so they sort as text in number order.
    for (int i = 1; i <= 26; ++i) {
        data::Record r = full->blank();
        r.set("CNO_CODIGO", QStringLiteral("SIN-%1").arg(i, 2, 10, QLatin1Char('0')));
        r.set("DESCRIP", "Bien sin tipo");
        r.set("NO_RUBRO", data::Decimal(6));
        r.set("NOM_RUBRO", "MUEBLES Y ENSERES");
        r.set("FALTANTE", 1);
        full->append(r);
    }
    print::TableRows fullRows(full.table(), kPrintOrder);
    const QString fullPdf = out.file("llena.pdf");
    ASSERT_TRUE(print::renderPdf(report, fullRows, fullPdf).ok);
    QString page1;
    // Reads the first page alone, so a total pushed onto a second page would be missing from the
    // text.
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", "-f", "1", "-l", "1", fullPdf, "-"}, &page1), 0);
    EXPECT_TRUE(page1.contains("SIN-26"));
    EXPECT_TRUE(page1.contains("TOTAL GENERAL")) << page1.toStdString();
    const QString typeLine = page1.mid(page1.indexOf("TIPO DE BIEN:")).section('\n', 0, 0).simplified();
    // The whole line is compared, since a type number of 0 printed after the colon would still
    // pass a looser check.
    EXPECT_EQ(typeLine, "TIPO DE BIEN:") << "no type number 0";
}

}  // namespace
}  // namespace inventory::test
