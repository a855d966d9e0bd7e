// The editors driven through their widgets, offscreen.
#include "CatalogFixture.h"
#include "catalogs/AssetTypeScreen.h"
#include "catalogs/Catalogs.h"
#include "catalogs/CategoryScreen.h"
#include "catalogs/FlatScreen.h"
#include "catalogs/FooterScreen.h"
#include "catalogs/HierarchyScreen.h"

#include <QApplication>
#include <deque>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>

using namespace catalogs;
using catalogs::test::Desk;
using catalogs::test::YearFolder;

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these three
// must outlive it. At namespace scope they last until the process ends, where locals of the setup
// method would not. The array ends with a null pointer, as the argv of main does, and argc counts
// just the one name.
int argc = 1;
char arg0[] = "catalogs_tests";
char* argv[] = {arg0, nullptr};

// The tests share a pattern: a YearFolder is filled with rows, a Desk is opened on its path, a
// screen is built on the desk's context, and its widgets are driven by object name. Results are
// read from the list, from the messages recorded in desk.msg, from the counters in desk.menu, or
// from the tables reopened through the folder. The locals are declared in the order folder, desk,
// context, screen, so a screen held by a unique_ptr is destroyed before the things it was built
// on.
class Screens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt allows one QApplication per process, and widgets cannot be created before it. The
        // test on qApp keeps one that already exists. The object is left alive at the end of the
        // suite.
        if (!qApp) new QApplication(argc, argv);
    }
    template <typename W>
    static W* child(QWidget* w, const char* name) {
        // findChild searches the whole tree below w, so panels and groups in between do not
        // matter. The check is EXPECT because ASSERT needs a function returning void. A missing
        // widget is therefore reported by name and the null pointer still goes back to the caller.
        W* c = w->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // QPushButton::click does nothing on a disabled button and reports no failure, so tests that
    // care about the state check isEnabled themselves. On an enabled button the directly connected
    // slots have run by the time click returns, so the next line can check the outcome.
    static void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }
    static void type(QWidget* w, const char* name, const QString& text) {
        auto* e = child<QLineEdit>(w, name);
        // setText replaces the whole text, cuts it at the box's maxLength and works on read-only
        // boxes too. It emits textChanged but not textEdited, and it moves no focus. That is why
        // tests that depend on leaving a box call lifeLeft or categoryLeft themselves.
        e->setText(text);
    }
    static QString cell(QTableWidget* g, int r, int c) {
        auto* item = g->item(r, c);
        // A table position without an item gives an empty string, so a wrong row or column shows
        // up as a failed comparison instead of a null dereference.
        return item ? item->text() : QString();
    }
    // The buttons of the browse state.
    static void expectBrowse(QWidget* w) {
        for (const char* b : {"cmd_add", "cmd_mod", "cmd_VER", "Cmd_salir"})
            EXPECT_TRUE(child<QPushButton>(w, b)->isEnabled()) << b;
        EXPECT_FALSE(child<QPushButton>(w, "cmd_del")->isEnabled());
        // isHidden asks whether the panel itself is hidden. isVisible would also be false while
        // the screen around it is not shown, and so would prove nothing about the panel.
        EXPECT_TRUE(child<QWidget>(w, "panel")->isHidden());
    }
};

TEST_F(Screens, FlatEditorEmptyAddEditCancel) {
    YearFolder year;
    Desk desk(year.path());
    auto ctx = desk.context();
    // The screen is a raw pointer because this test leaves Qt::WA_DeleteOnClose as the screen sets
    // it and ends by closing the screen. A unique_ptr beside that attribute could delete the
    // screen a second time.
    auto* s = new FlatScreen(ctx, divisionCatalog());
    ASSERT_TRUE(s->start());
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QLabel>(s, "LBL_TIT_FORM")->text(), QStringLiteral("DIVISION o DEPARTAMENTO"));
    expectBrowse(s);

    // Editar on an empty list.
    click(s, "cmd_mod");
    // This must be an ASSERT: back() on an empty container is undefined behaviour, so the test has
    // to stop here if no message was recorded.
    ASSERT_FALSE(desk.msg.entries.empty());
    EXPECT_EQ(desk.msg.entries.back().kind, shell::RecordingMessenger::Entry::Wait);
    EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral("Codigo no encontrado"));
    expectBrowse(s);

    // Adicionar proposes 1; Salir and Adicionar are disabled meanwhile.
    click(s, "cmd_add");
    // With no rows in the list the first proposed code is 1. The second addition below gets 2,
    // which is seen when that row is opened for editing.
    EXPECT_EQ(child<QLineEdit>(s, "txtno_NCAMPO")->text(), QStringLiteral("1"));
    EXPECT_TRUE(child<QLineEdit>(s, "txtno_NCAMPO")->isReadOnly());
    EXPECT_FALSE(child<QPushButton>(s, "Cmd_salir")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(s, "cmd_add")->isEnabled());
    EXPECT_EQ(child<QLabel>(s, "lbl_tit")->text(), QStringLiteral("ADICIONAR DIVISION"));
    click(s, "cmd_ok");  // empty name
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Ingrese el nombre "));
    // A refused save leaves the panel in Add mode, so the test types the missing name and presses
    // the same button again without starting over.
    EXPECT_EQ(s->mode(), CatalogScreen::Mode::Add);
    type(s, "txtnom_CCAMPO", "  CONTABILIDAD");
    click(s, "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("     Datos ingresados  "));
    expectBrowse(s);
    ASSERT_EQ(s->grid()->rowCount(), 1);
    // The code is compared trimmed, so padding around the number does not matter. The name on the
    // next line is compared as it stands, which proves that the two leading blanks typed above
    // survive the save.
    EXPECT_EQ(cell(s->grid(), 0, 0).trimmed(), QStringLiteral("1"));
    EXPECT_EQ(cell(s->grid(), 0, 1), QStringLiteral("  CONTABILIDAD"));

    click(s, "cmd_add");
    type(s, "txtnom_CCAMPO", "SISTEMAS");
    click(s, "cmd_ok");
    EXPECT_EQ(s->grid()->currentRow(), 0);  // the first row is current after a save

    // Double-click on a name cell does nothing; on the code cell it edits.
    emit s->grid()->cellDoubleClicked(1, 1);
    EXPECT_EQ(s->mode(), CatalogScreen::Mode::Browse);
    // Emitting cellDoubleClicked by hand does not move the current cell as a real double-click
    // would. The cell has to be made current first so that the screen and the signal agree on row
    // 1.
    s->grid()->setCurrentCell(1, 0);
    emit s->grid()->cellDoubleClicked(1, 0);
    ASSERT_EQ(s->mode(), CatalogScreen::Mode::Edit);
    EXPECT_EQ(child<QLineEdit>(s, "txtno_NCAMPO")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(s, "txtnom_CCAMPO")->text(), QStringLiteral("SISTEMAS"));
    type(s, "txtnom_CCAMPO", "INFORMATICA");
    // The row must still read SISTEMAS and stay current after the cancel. The next "cmd_mod"
    // relies on that to open row 1 again.
    click(s, "cmd_nok");  // nothing written
    expectBrowse(s);
    EXPECT_EQ(cell(s->grid(), 1, 1), QStringLiteral("SISTEMAS"));
    EXPECT_EQ(s->grid()->currentRow(), 1);

    click(s, "cmd_mod");
    type(s, "txtnom_CCAMPO", "INFORMATICA");
    click(s, "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("       Datos modificados  "));
    EXPECT_EQ(cell(s->grid(), 1, 1), QStringLiteral("INFORMATICA"));
    // After a save the list keeps its layout: the last column still reaches
    // the list's right edge.
    s->show();
    // Showing a widget leaves part of the layout work to posted events. Without this call the
    // widths measured below could still be those from before the list was laid out. The second
    // processEvents does the same after the save.
    QApplication::processEvents();
    click(s, "cmd_mod");
    type(s, "txtnom_CCAMPO", "SISTEMAS");
    click(s, "cmd_ok");
    QApplication::processEvents();
    {
        QHeaderView* h = s->grid()->horizontalHeader();
        const int last = h->count() - 1;
        // The left edge of the last section plus its width gives its right edge in viewport
        // coordinates. Equality with the viewport width excludes both a gap at the right and a
        // column that runs out of view.
        EXPECT_EQ(h->sectionViewportPosition(last) + h->sectionSize(last), s->grid()->viewport()->width());
    }

    // No close box: a close from outside (the window manager) presses "Salir".
    EXPECT_FALSE(s->close());
    // close() has returned false and the exit has not been counted yet. It happens only when the
    // event loop runs, so the counter goes from 0 to 1 across processEvents. The screen is not
    // touched after that, since it may be on its way to deletion.
    EXPECT_EQ(desk.menu.outputs, 0);
    QApplication::processEvents();
    EXPECT_EQ(desk.menu.outputs, 1);
}

TEST_F(Screens, PersonEditorHasThePosition) {
    YearFolder year;
    year.add("AF_RESPO", {{"NO_RESPO", 7}, {"NOM_RESPO", "ANA"}, {"CARGO", "CONTADORA"}});
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<FlatScreen> s(new FlatScreen(ctx, personCatalog()));
    // The unique_ptr owns the screen, so closing must not delete it as well. Every test that holds
    // a screen this way turns the attribute off before starting it.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    EXPECT_EQ(cell(s->grid(), 0, 2), QStringLiteral("CONTADORA"));
    click(s.get(), "cmd_add");
    // The proposal is the highest stored code plus one: 7 gives 8. The single row in the table has
    // code 7, so a count of rows would have proposed 2.
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("8"));
    type(s.get(), "txtnom_CCAMPO", "LUIS");
    click(s.get(), "cmd_ok");  // the position is not required
    // Messages are compared with their blanks. This one has no leading blanks, while the division
    // catalog's text for the same event has five, so the two literals cannot be shared.
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    EXPECT_EQ(s->grid()->rowCount(), 2);
}

TEST_F(Screens, PersonEditorKeepsALongNameWholeWhenOnlyThePositionChanges) {
    // Builds 60 characters: N throughout, with a blank at index 10 and a Z at index 59. A name cut
    // at its end loses the Z, and one cut or split at the blank stops after ten characters, so
    // either loss makes the comparisons below fail.
    const QString name = QString(60, 'N').replace(10, 1, ' ').replace(59, 1, 'Z');
    YearFolder year;
    year.add("AF_RESPO", {{"NO_RESPO", 7}, {"NOM_RESPO", name}, {"CARGO", "CONTADORA"}});
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<FlatScreen> s(new FlatScreen(ctx, personCatalog()));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    s->grid()->setCurrentCell(0, 0);
    click(s.get(), "cmd_mod");
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtnom_CCAMPO")->text(), name);
    // Only the position is typed. The name box keeps what was loaded from the row, so a box that
    // had shortened the name would write the short form back on saving.
    type(s.get(), "txtnom_CCAMPO1", "JEFA DE CONTABILIDAD");
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos modificados  "));
    // The table is opened anew and read after the save, so the check covers what was stored and
    // not just what the screen shows.
    auto t = year.open("AF_RESPO");
    data::Record r = t->read(1);
    EXPECT_EQ(r.str("NOM_RESPO").trimmed(), name);
    EXPECT_EQ(r.str("CARGO").trimmed(), QStringLiteral("JEFA DE CONTABILIDAD"));
}

// Every box that writes a field takes at most the field's width.
TEST_F(Screens, EntryBoxesTakeTheirFieldsWidths) {
    YearFolder year;
    year.add("AF_CODIG", {});
    Desk desk(year.path());
    auto ctx = desk.context();
    shell::ScreenRegistry registry;
    registerScreens(registry);
    // Pairs a box of a screen with the table field it writes. The same box name occurs in many
    // screens, so a box is identified only together with its screen.
    const struct {
        const char* screen;
        const char* box;
        const char* table;
        const char* field;
    } cases[] = {
        {"af_distr", "txtnom_CCAMPO", "AF_DISTR", "NOM_DISTR"},
        {"af_divi", "txtnom_CCAMPO", "AF_DIVI", "NOM_DIVI"},
        {"af_finan", "txtnom_CCAMPO", "AF_FINAN", "NOM_FINAN"},
        {"af_respo", "txtnom_CCAMPO", "AF_RESPO", "NOM_RESPO"},
        {"af_respo", "txtnom_CCAMPO1", "AF_RESPO", "CARGO"},
        {"af_nucleo", "txtnom_CCAMPO", "AF_NUCLEO", "NOM_NUCLEO"},
        {"af_ugral", "txtnom_CCAMPO", "AF_UGRAL", "NOM_UGRAL"},
        {"af_ubica", "txtnom_CCAMPO", "AF_UBICA", "NOM_UBICA"},
        {"af_rubro", "txtnom_CCAMPO", "AF_RUBRO", "NOM_RUBRO"},
        {"af_rubro", "txtprefijo_cd", "AF_RUBRO", "PREFIJO_CD"},
        {"af_srubro", "txtnom_CCAMPO", "AF_SRUBRO", "NOM_SRUBRO"},
        {"af_piepag", "txtnomppSF1", "AF_CODIG", "NOMPPSF1"},
        {"af_piepag", "txtTnomppTR4", "AF_CODIG", "TNOMPPTR4"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(registry.open(c.screen, ctx)) << c.screen;
        // A closed screen can remain among the top-level widgets until its deferred deletion runs,
        // and some screens are opened in more than one pass. Testing isVisible as well as the name
        // picks the one just opened, and not a closed one from an earlier pass.
        QWidget* screen = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(c.screen) && w->isVisible()) screen = w;
        ASSERT_NE(screen, nullptr) << c.screen;
        auto* box = child<QLineEdit>(screen, c.box);
        const data::TableDef* def = data::findTableDef(c.table);
        ASSERT_NE(def, nullptr);
        int i = def->fieldIndex(QString::fromLatin1(c.field));
        ASSERT_GE(i, 0) << c.field;
        if (box) {
            // A QLineEdit accepts 32767 characters by default, so a box whose limit was not set
            // fails here, as does one whose limit differs from the table definition in either
            // direction.
            EXPECT_EQ(box->maxLength(), def->fields[size_t(i)].width) << c.screen << " " << c.box;
        }
        // The footer screen has no "Cmd_salir" and is left through "Cmd_Ok". Each screen is closed
        // before the next pass opens another.
        if (auto* exit = screen->findChild<QPushButton*>("Cmd_salir")) exit->click();
        else screen->findChild<QPushButton*>("Cmd_Ok")->click();
    }
    // No event loop runs in a test, so deferred deletions have to be delivered by hand. This is
    // done before the registry, the context, the desk and the folder go out of scope, so that no
    // screen is left behind when they are gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A small tree with uneven branches: unit 1 CENTRAL has the cities LA PAZ (1) and EL ALTO (2), and
// EL ALTO has the building TORRE (1). Unit 2 REGIONAL has no city and LA PAZ has no building. The
// numbers and list positions expected by the tests that use it follow from these rows, so a row
// added here changes their results.
struct Locations : YearFolder {
    Locations() {
        add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}});
        add("AF_DISTR", {{"NO_DISTR", 2}, {"NOM_DISTR", "REGIONAL"}});
        add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "LA PAZ"}});
        add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 2}, {"NOM_NUCLEO", "EL ALTO"}});
        add("AF_UGRAL", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 2}, {"NOM_NUCLEO", "EL ALTO"},
                         {"NO_UGRAL", 1}, {"NOM_UGRAL", "TORRE"}});
    }
};

TEST_F(Screens, UsedUpCodesAreRefusedBeforeTheNameIsTyped) {
    const QString tail = QStringLiteral(" que admite el registro de activos. No se puede adicionar ");
    // Flat catalogs: "Adicionar" itself is refused and the panel stays shut.
    struct Flat {
        // A pointer to the function that returns the catalog. It is called in each pass of the
        // loop, so the table of cases itself holds no catalog.
        const FlatCatalog& (*catalog)();
        long long last;
        // The expected message names last + 1, the code that would come next: 99 stored gives a
        // proposal of 100 against a maximum of 99.
        QString text;
    } const flats[] = {
        {unitCatalog, 99, "El Código 100 excede el máximo de 99" + tail},
        {projectCatalog, 999, "El Código 1000 excede el máximo de 999" + tail},
        {divisionCatalog, 9999, "El Código 10000 excede el máximo de 9999" + tail},
    };
    for (const Flat& f : flats) {
        SCOPED_TRACE(f.text.toStdString());
        YearFolder year;
        const FlatCatalog& c = f.catalog();
        // A single row already at the maximum is enough, because the next code is taken from the
        // highest one and not from the number of rows. The bytes made by toLatin1 are a temporary
        // that lives until this statement ends, which covers the call to add.
        year.add(c.table, {{c.codeField.toLatin1().constData(), data::Decimal(f.last)}});
        Desk desk(year.path());
        auto ctx = desk.context();
        std::unique_ptr<FlatScreen> s(new FlatScreen(ctx, c));
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        click(s.get(), "cmd_add");
        EXPECT_EQ(desk.msg.lastShown(), f.text);
        EXPECT_EQ(s->mode(), CatalogScreen::Mode::Browse);
        expectBrowse(s.get());
    }
    const QString full = "El Código 10000 excede el máximo de 9999" + tail;
    {
        // A city: the unit whose city numbers are used up is refused when
        // it is chosen.
        YearFolder year;
        year.add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}});
        year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NO_NUCLEO", 9999}, {"NOM_NUCLEO", "LA PAZ"}});
        Desk desk(year.path());
        auto ctx = desk.context();
        std::unique_ptr<HierarchyScreen> s(new HierarchyScreen(ctx, Hierarchy::kCity));
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        click(s.get(), "cmd_add");
        // The first argument is the level of the hierarchy and the second the position in that
        // level's list. City 9999 exists in this unit, so choosing it is refused at once: the
        // choice is taken back to -1 and the number stays 0.
        s->choose(0, 0);
        EXPECT_EQ(desk.msg.lastShown(), full);
        EXPECT_EQ(s->parentList(0)->currentIndex(), -1);
        EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("0"));
    }
    {
        // An asset type: the category is refused when it is left.
        YearFolder year;
        year.add("AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "MUEBLES"}});
        year.add("AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", 9999}, {"NOM_SRUBRO", "SILLA"}});
        Desk desk(year.path());
        auto ctx = desk.context();
        std::unique_ptr<AssetTypeScreen> s(new AssetTypeScreen(ctx));
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        click(s.get(), "cmd_add");
        s->categoryList()->setCurrentIndex(0);
        // Setting the index moves no focus, so the step that runs on leaving the list is called
        // here. That step works out the number, 9999 + 1, and refuses the category.
        s->categoryLeft();
        EXPECT_EQ(desk.msg.lastShown(), full);
        EXPECT_EQ(s->categoryList()->currentIndex(), -1);
        EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("0"));
    }
}

TEST_F(Screens, OfficeEditorShowsTheParentsCurrentNames) {
    // The office row carries copies of its parents' names made before they
    // were renamed: the list and the edit panel show the current names.
    YearFolder year;
    year.add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD NUEVA"}});
    // The city row still carries the unit's old name, and the rows below repeat old names for each
    // of their parents. The current name of a level is found only in that level's own table, so a
    // screen that trusts the copies shows one of the old names.
    year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                           {"NOM_NUCLEO", "CIUDAD NUEVA"}});
    year.add("AF_UGRAL", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                          {"NOM_NUCLEO", "CIUDAD VIEJA"}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIF NUEVO"}});
    year.add("AF_UBICA", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                          {"NOM_NUCLEO", "CIUDAD VIEJA"}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIF VIEJO"},
                          {"NO_UBICA", 1}, {"NOM_UBICA", "SALA"}});
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<HierarchyScreen> s(new HierarchyScreen(ctx, Hierarchy::kOffice));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    ASSERT_EQ(s->grid()->rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < s->grid()->columnCount(); ++c) shown << cell(s->grid(), 0, c);
    EXPECT_TRUE(shown.join('|').contains("UNIDAD NUEVA")) << shown.join('|').toStdString();
    // The stem VIEJ matches both VIEJA and VIEJO, so this one check covers the old names of the
    // unit, the city and the building in every column.
    EXPECT_FALSE(shown.join('|').contains("VIEJ")) << shown.join('|').toStdString();
    emit s->grid()->cellDoubleClicked(0, 0);
    QStringList copies;
    for (QLineEdit* e : s->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isReadOnly()) copies << e->text();
    EXPECT_FALSE(copies.join('|').contains("VIEJ")) << copies.join('|').toStdString();
}

// "Aceptar" of an edit re-reads the row under the lock: another
// workstation's change since "Editar" is said, and nothing is written.
TEST_F(Screens, AnEditOfARowChangedElsewhereWritesNothing) {
    // One row per kind of editor: the table, a field for the other workstation to change, and a
    // function that builds the screen on the context of the current pass. For AF_RUBRO the changed
    // field is VIDAUTIL while the name is the one typed, so the conflict must be noticed on a
    // field the user did not touch.
    struct Case {
        const char* table;
        const char* field;   // the field the other workstation changes
        std::function<CatalogScreen*(shell::ScreenContext&)> make;
    };
    const Case cases[] = {
        {"AF_DIVI", "NOM_DIVI", [](shell::ScreenContext& c) { return new FlatScreen(c, divisionCatalog()); }},
        {"AF_NUCLEO", "NOM_NUCLEO", [](shell::ScreenContext& c) { return new HierarchyScreen(c, Hierarchy::kCity); }},
        {"AF_RUBRO", "VIDAUTIL", [](shell::ScreenContext& c) { return new CategoryScreen(c); }},
        {"AF_SRUBRO", "NOM_SRUBRO", [](shell::ScreenContext& c) { return new AssetTypeScreen(c); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        // Each pass gets a new folder with all the tables filled, because a city row refers to its
        // unit and an asset type to its category. The row under test is record 1 of its table.
        YearFolder year;
        year.add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}});
        year.add("AF_DIVI", {{"NO_DIVI", 1}, {"NOM_DIVI", "CONTABILIDAD"}});
        year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "LA PAZ"}});
        year.add("AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "MUEBLES"}, {"VIDAUTIL", 10},
                              {"COEFICIENT", data::Decimal::fromString("10.00")}, {"DEPRECIAR", true}});
        year.add("AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "SILLA"}, {"NOM_RUBRO", "MUEBLES"}});
        Desk desk(year.path());
        auto ctx = desk.context();
        std::unique_ptr<CatalogScreen> s(k.make(ctx));
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        s->grid()->setCurrentCell(0, 0);
        emit s->grid()->cellDoubleClicked(0, 0);
        ASSERT_EQ(s->mode(), CatalogScreen::Mode::Edit);
        type(s.get(), "txtnom_CCAMPO", "NUEVO NOMBRE");
        // The replacement must fit the field's type and differ from the stored value: the life
        // goes from 10 to 8, and the text fields take OTRO.
        const data::Value other = QString::fromLatin1(k.field) == "VIDAUTIL" ? data::Value(data::Decimal(8))
                                                                             : data::Value(QStringLiteral("OTRO"));
        // Written straight to the table while the screen is in Edit mode, so the screen still
        // holds the row as it was when the edit began.
        year.open(k.table)->replace(1, {{QString::fromLatin1(k.field), other}});
        click(s.get(), "cmd_ok");
        EXPECT_TRUE(desk.msg.lastShown().startsWith("Este registro fue modificado en otra estación"))
            << desk.msg.lastShown().toStdString();
        // The panel stays open after the refusal. The following checks read the table: the other
        // workstation's value stands, and the typed name is in none of the row's fields.
        EXPECT_EQ(s->mode(), CatalogScreen::Mode::Edit);
        const data::Record r = year.open(k.table)->read(1);
        EXPECT_EQ(r.get(QString::fromLatin1(k.field)), other);
        for (int i = 0; i < r.size(); ++i) EXPECT_NE(r.at(i).toString(), QStringLiteral("NUEVO NOMBRE"));
        // After "Cancelar" and a new "Editar" the save goes through.
        click(s.get(), "cmd_nok");
        emit s->grid()->cellDoubleClicked(0, 0);
        type(s.get(), "txtnom_CCAMPO", "NUEVO NOMBRE");
        click(s.get(), "cmd_ok");
        EXPECT_EQ(s->mode(), CatalogScreen::Mode::Browse) << desk.msg.lastShown().toStdString();
    }
}

TEST_F(Screens, BuildingEditorCascadesAndNumbersWithinTheCity) {
    Locations year;
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<HierarchyScreen> s(new HierarchyScreen(ctx, Hierarchy::kBuilding));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    EXPECT_EQ(s->grid()->columnCount(), 3);
    ASSERT_EQ(s->grid()->rowCount(), 1);

    click(s.get(), "cmd_add");
    QComboBox* units = s->parentList(0);
    QComboBox* cities = s->parentList(1);
    EXPECT_EQ(units->count(), 2);
    EXPECT_EQ(units->currentIndex(), -1);
    s->choose(0, 0);
    EXPECT_EQ(cities->count(), 2);
    // The number stays 0 until every parent level is chosen, because buildings are numbered within
    // their city and only the unit is known so far.
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("0"));
    s->choose(1, 1);  // EL ALTO has building 1
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("2"));
    s->choose(1, 0);  // LA PAZ has none
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("1"));

    // Another unit clears the city choice.
    s->choose(0, 1);
    // REGIONAL has no cities, so the list is empty and no city can be chosen. The save that
    // follows is refused for that reason and not for the name, which has been typed.
    EXPECT_EQ(cities->count(), 0);
    type(s.get(), "txtnom_CCAMPO", "ANEXO");
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione Nucleo "));
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Ingreso de datos"));

    // The unit has to be chosen first because it refills the list of cities, and the city then
    // proposes number 2. The name ANEXO is still in its box from the refused attempt.
    s->choose(0, 0);
    s->choose(1, 1);
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    ASSERT_EQ(s->grid()->rowCount(), 2);
    EXPECT_EQ(s->grid()->currentRow(), 1);  // the new building is current, in key order
    EXPECT_EQ(cell(s->grid(), 1, 2), QStringLiteral("ANEXO"));

    // Edit: the copies shown, not editable; Enter on any column opens it.
    s->grid()->setCurrentCell(0, 2);
    // The event can live on the stack because sendEvent delivers it before returning and takes no
    // ownership. postEvent would need one allocated with new. The row made current above decides
    // which building is opened.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(s->grid(), &enter);
    ASSERT_EQ(s->mode(), CatalogScreen::Mode::Edit);
    EXPECT_EQ(child<QLineEdit>(s.get(), "TxtNom_Distr")->text(), QStringLiteral("CENTRAL"));
    EXPECT_EQ(child<QLineEdit>(s.get(), "TxtNom_Nucleo")->text(), QStringLiteral("EL ALTO"));
    EXPECT_TRUE(child<QLineEdit>(s.get(), "TxtNom_Distr")->isReadOnly());
    type(s.get(), "txtnom_CCAMPO", "TORRE NORTE");
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos modificados  "));
    EXPECT_EQ(cell(s->grid(), 0, 2), QStringLiteral("TORRE NORTE"));
    EXPECT_EQ(s->grid()->currentRow(), 0);
}

TEST_F(Screens, TwoWorkstationsSaveTheSameProposedOffice) {
    Locations year;
    // Two desks on one folder stand for two workstations: each records its own messages while both
    // work on the same tables.
    Desk deskA(year.path()), deskB(year.path());
    auto ctxA = deskA.context();
    auto ctxB = deskB.context();
    std::unique_ptr<HierarchyScreen> a(new HierarchyScreen(ctxA, Hierarchy::kOffice));
    std::unique_ptr<HierarchyScreen> b(new HierarchyScreen(ctxB, Hierarchy::kOffice));
    // Both screens reach the proposed number before either one saves, which is what makes them
    // collide on 1. Saving A inside the loop would let B propose 2.
    for (auto* s : {a.get(), b.get()}) {
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        click(s, "cmd_add");
        s->choose(0, 0);  // CENTRAL
        s->choose(1, 1);  // EL ALTO
        s->choose(2, 0);  // TORRE
        EXPECT_EQ(child<QLineEdit>(s, "txtno_NCAMPO")->text(), QStringLiteral("1"));
    }
    type(a.get(), "txtnom_CCAMPO", "GERENCIA");
    type(b.get(), "txtnom_CCAMPO", "ARCHIVO");
    click(a.get(), "cmd_ok");
    EXPECT_EQ(deskA.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    click(b.get(), "cmd_ok");
    // The proposal reserves nothing; the code is checked against the table when saving. A has
    // stored office 1 by now, so B is refused even though its own list shows no such office.
    EXPECT_EQ(deskB.msg.lastShown(), QStringLiteral("Código  ya existente "));
    EXPECT_EQ(b->mode(), CatalogScreen::Mode::Add);  // the panel stays open
    b->choose(2, 0);  // choosing the building again proposes the next number
    // Choosing the building again works the number out from the table, where A's office 1 now
    // counts. The typed name ARCHIVO is kept, so only the number changes before the second
    // attempt.
    EXPECT_EQ(child<QLineEdit>(b.get(), "txtno_NCAMPO")->text(), QStringLiteral("2"));
    click(b.get(), "cmd_ok");
    EXPECT_EQ(deskB.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    // B's list has its own office only; A's comes in when B opens again.
    EXPECT_EQ(b->grid()->rowCount(), 1);
    EXPECT_EQ(cell(b->grid(), 0, 3), QStringLiteral("ARCHIVO"));
}

TEST_F(Screens, CityEditorListTakesInOtherWorkstationsAfterItsAddition) {
    Locations year;
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<HierarchyScreen> s(new HierarchyScreen(ctx, Hierarchy::kCity));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    ASSERT_EQ(s->grid()->rowCount(), 2);
    // Another workstation adds city 3 of unit 1 meanwhile.
    year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 3}, {"NOM_NUCLEO", "VIACHA"}});
    click(s.get(), "cmd_add");
    s->choose(0, 1);
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("1"));
    s->choose(0, 0);
    // Cities 1 and 2 are in the list and city 3 only in the table, so a proposal of 4 shows that
    // the number comes from the table. A number taken from the list would be 3.
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("4"));
    type(s.get(), "txtnom_CCAMPO", "ACHOCALLA");
    click(s.get(), "cmd_ok");
    // The two original cities, VIACHA and the new one make four rows. In key order the other
    // workstation's city 3 is at row 2 and the new city 4 at row 3, which is also the current row.
    ASSERT_EQ(s->grid()->rowCount(), 4);
    EXPECT_EQ(cell(s->grid(), 2, 1), QStringLiteral("VIACHA"));
    EXPECT_EQ(s->grid()->currentRow(), 3);
}

// Every heading of the category list is shown whole, the last one too.
TEST_F(Screens, CategoryListShowsEveryHeadingWhole) {
    YearFolder year;
    year.add("AF_RUBRO", {{"NO_RUBRO", 13}, {"NOM_RUBRO", "REPRODUCTORES Y HEMBRAS DE PEDIGREE O PUROS POR CRUZA"},
                          {"VIDAUTIL", 8}});
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<CategoryScreen> s(new CategoryScreen(ctx));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    s->show();
    // Column widths and the viewport are final only after the pending layout events have run, so
    // they are measured after this call.
    QApplication::processEvents();
    QTableWidget* g = s->grid();
    const QFontMetrics fm = g->horizontalHeader()->fontMetrics();
    int right = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
        const QString heading = g->horizontalHeaderItem(c)->text();
        EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(heading)) << heading.toStdString();
        // Tracks the rightmost column edge in viewport coordinates. A value above the viewport
        // width would mean that part of a column lies outside the visible list.
        right = std::max(right, g->columnViewportPosition(c) + g->columnWidth(c));
    }
    EXPECT_LE(right, g->viewport()->width()) << "the last column ends inside the list";
    EXPECT_GE(g->columnWidth(1), fm.horizontalAdvance(g->item(0, 1)->text()));
}

TEST_F(Screens, CategoryEditorRateAndDepreciateBox) {
    YearFolder year;
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<CategoryScreen> s(new CategoryScreen(ctx));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    click(s.get(), "cmd_add");
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("1"));
    // Unlike the flat editors, this one lets the user overwrite the proposed code.
    EXPECT_FALSE(child<QLineEdit>(s.get(), "txtno_NCAMPO")->isReadOnly());
    EXPECT_EQ(s->rateBox()->text(), QStringLiteral("0.00"));

    // Marking while the life is 0: the message, then unmarked.
    s->depreciateBox()->click();
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"));
    // click() marks the box before the slots react, so the box is briefly checked and then
    // unmarked by the screen. The message alone would not prove that the mark was removed.
    EXPECT_FALSE(s->depreciateBox()->isChecked());

    s->lifeBox()->setText("-4");
    s->lifeLeft();
    // A negative life is replaced by 0 when the box is left, so no rate is worked out from it.
    EXPECT_EQ(s->lifeBox()->text(), QStringLiteral("0"));
    s->lifeBox()->setText("8");
    s->lifeLeft();
    // The rate is 100 divided by the life in years, with two decimals: 100 / 8 = 12.50.
    EXPECT_EQ(s->rateBox()->text(), QStringLiteral("12.50"));
    s->depreciateBox()->click();
    EXPECT_TRUE(s->depreciateBox()->isChecked());
    // The life set to 0 afterwards: "Aceptar" refuses the mark.
    s->lifeBox()->setText("0");
    // Leaving the life box at 0 does not unmark the depreciate box. The combination is caught when
    // saving, which is why the save needs its own check besides the one made on marking.
    s->lifeLeft();
    type(s.get(), "txtnom_CCAMPO", "MAQUINARIA");
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"));
    EXPECT_EQ(s->mode(), CatalogScreen::Mode::Add);
    // Restoring the life is enough for the save to succeed: the mark and the name are still there
    // from the refused attempt.
    s->lifeBox()->setText("8");
    s->lifeLeft();
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    ASSERT_EQ(s->grid()->rowCount(), 1);
    EXPECT_EQ(cell(s->grid(), 0, 3), QStringLiteral("12.50"));
    EXPECT_EQ(cell(s->grid(), 0, 2), QStringLiteral("8.00"));

    // "Anexo 22" is enabled in every state and shows the picture.
    click(s.get(), "cmd_add");
    EXPECT_TRUE(s->annexButton()->isEnabled());
    // The window returned by makeAnnex belongs to the caller, so the unique_ptr deletes it at the
    // end of the test, before the screen declared above it.
    std::unique_ptr<Anexo22Window> annex(s->makeAnnex());
    EXPECT_EQ(annex->windowTitle(), QStringLiteral("ANEXO 22"));
    auto* picture = annex->findChild<QLabel*>("anexo22");
    ASSERT_NE(picture, nullptr);
    // A pixmap is null when its image could not be loaded. The path is printed so that a missing
    // file can be told from a fault in the window.
    EXPECT_FALSE(picture->pixmap().isNull()) << Anexo22Window::picturePath().toStdString();
    click(s.get(), "cmd_nok");
}

TEST_F(Screens, CategoryInUseChangesOnlyWhenConfirmed) {
    YearFolder year;
    // The asset table is created explicitly and then given two assets of category 1 and one of
    // category 2. The question must count 2; counting every asset would give 3.
    data::Table::create(year.path(), *data::findTableDef("AF_ITEMS"));
    for (long long category : {1, 1, 2})
        year.add("AF_ITEMS", {{"CNO_CODIGO", "A"}, {"NO_RUBRO", data::Decimal(category)}});
    // A case gives what is typed, the answers queued for the question, and the expected outcome.
    // An empty said list leaves the wording of the question unchecked, and the asked flag still
    // says whether there must be one.
    struct Case {
        const char* what;
        QString life;      // typed into the life box
        bool revalue;      // "Actualiza:" afterwards
        QString name;
        std::deque<bool> answers;
        bool asked, saved;
        QStringList said;  // parts of the question
    };
    // The stored life is 10 with a rate of 10. The first case keeps both and changes just the
    // name, so nothing is asked. A life of 5 means a rate of 100 / 5 = 20.00 %, the figure the
    // question has to show.
    const Case cases[] = {
        {"a new name asks nothing", "10", false, "MUEBLES", {}, false, true, {}},
        {"a new life declined", "5", false, "EQUIPOS", {false}, true, false,
         {"usado por 2 activo(s)", "solo se aplica a los activos que tomen este rubro despues",
          "20.00 %", "proximo calculo mensual"}},
        {"a new life confirmed", "5", false, "EQUIPOS", {true}, true, true, {}},
        {"the revalue mark reaches every asset", "10", true, "EQUIPOS", {true}, true, true,
         {"Actualiza (SI) se aplican a los 2 activos en el proximo calculo mensual"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto t = year.open("AF_RUBRO");
            // The row of the previous pass is marked deleted before a new one is added, so each
            // case starts from the same values. The inner block ends the use of this table before
            // the folder adds the row and the screen opens it.
            for (int recno : t->scan()) t->markDeleted(recno);
        }
        year.add("AF_RUBRO", {{"NO_RUBRO", data::Decimal(1)}, {"NOM_RUBRO", "EQUIPOS"},
                              {"VIDAUTIL", data::Decimal(10)}, {"COEFICIENT", data::Decimal(10)},
                              {"DEPRECIAR", true}, {"ACTUALIZAR", false}});
        Desk desk(year.path());
        auto ctx = desk.context();
        std::unique_ptr<CategoryScreen> s(new CategoryScreen(ctx));
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(s->start());
        s->grid()->setCurrentCell(0, 0);
        click(s.get(), "cmd_mod");
        type(s.get(), "txtnom_CCAMPO", c.name);
        s->lifeBox()->setText(c.life);
        s->lifeLeft();
        s->revalueBox()->setChecked(c.revalue);
        // The answers have to be queued before "cmd_ok", because the question is asked and
        // answered during that click.
        desk.msg.answers = c.answers;
        click(s.get(), "cmd_ok");
        QString question;
        // Keeps the text of the last question, or an empty string if none was asked. The messages
        // are searched by kind because a confirmed save records another message after the
        // question.
        for (const auto& e : desk.msg.entries)
            if (e.kind == shell::RecordingMessenger::Entry::Ask) question = e.text;
        EXPECT_EQ(!question.isEmpty(), c.asked);
        for (const QString& part : c.said)
            EXPECT_TRUE(question.contains(part)) << question.toStdString();
        auto t = year.open("AF_RUBRO");
        // Deleted rows stay in the table, so the current row is not record 1 after the first pass.
        // The scan supplies its record number.
        const data::Record r = t->read(t->scan().front());
        EXPECT_EQ(r.num("VIDAUTIL"), data::Decimal(c.saved ? c.life.toInt() : 10));
        EXPECT_EQ(r.str("NOM_RUBRO"), c.saved ? c.name : QStringLiteral("EQUIPOS"));
        EXPECT_EQ(s->mode(), c.saved ? CatalogScreen::Mode::Browse : CatalogScreen::Mode::Edit);
        // After a refusal lastShown is empty although a question was recorded, so it leaves
        // questions out. It also shows that declining is not followed by any message.
        EXPECT_EQ(desk.msg.lastShown(), c.saved ? QStringLiteral("Datos modificados  ") : QString());
    }
}

TEST_F(Screens, AssetTypeEditorProposesPerCategory) {
    YearFolder year;
    year.add("AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "MUEBLES"}});
    year.add("AF_RUBRO", {{"NO_RUBRO", 2}, {"NOM_RUBRO", "EDIFICIOS"}});
    for (int n : {1, 2, 3})
        year.add("AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", n}, {"NOM_SRUBRO", "SILLA"}, {"NOM_RUBRO", "MUEBLES"}});
    Desk desk(year.path());
    auto ctx = desk.context();
    std::unique_ptr<AssetTypeScreen> s(new AssetTypeScreen(ctx));
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    click(s.get(), "cmd_add");
    s->categoryLeft();  // nothing chosen
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione Rubro Contable"));
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Entrada de datos"));
    QComboBox* cats = s->categoryList();
    ASSERT_EQ(cats->count(), 2);
    // The list is sorted by name while the codes run the other way: index 0 is EDIFICIOS with code
    // 2, and index 1 is MUEBLES with code 1. MUEBLES has types 1 to 3 and proposes 4; EDIFICIOS
    // has none and proposes 1.
    cats->setCurrentIndex(1);  // MUEBLES (by name, after EDIFICIOS)
    s->categoryLeft();
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("4"));
    cats->setCurrentIndex(0);
    s->categoryLeft();
    EXPECT_EQ(child<QLineEdit>(s.get(), "txtno_NCAMPO")->text(), QStringLiteral("1"));
    type(s.get(), "txtnom_CCAMPO", "OFICINA");
    click(s.get(), "cmd_ok");
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Datos ingresados  "));
    ASSERT_EQ(s->grid()->rowCount(), 4);
    // The three types of category 1 come first, so the new type of category 2 is at row 3 even
    // though its own number is 1.
    EXPECT_EQ(s->grid()->currentRow(), 3);  // the saved row is current, in category order
    EXPECT_EQ(cell(s->grid(), s->grid()->currentRow(), 1), QStringLiteral("OFICINA"));
}

TEST_F(Screens, FooterEditorStoresTrimmedAndCancelAsks) {
    YearFolder year;
    year.add("AF_CODIG", {{"NOMPPSF1", "GERENTE"}});
    Desk desk(year.path());
    auto ctx = desk.context();
    auto* s = new FooterScreen(ctx);
    ASSERT_TRUE(s->start());
    EXPECT_EQ(s->box("txtnomppSF1")->text(), QStringLiteral("GERENTE"));
    EXPECT_FALSE(s->box("txtTnomppSF1")->isEnabled());
    EXPECT_TRUE(s->box("txtTnomppSF3")->isEnabled());
    EXPECT_FALSE(s->box("txtnomppNI3")->isEnabled());
    EXPECT_FALSE(s->box("txtTnomppTR3")->isEnabled());
    EXPECT_TRUE(s->box("txtTnomppTR4")->isEnabled());
    s->box("txtnomppSF1")->setText("   CONTADOR GENERAL  ");
    s->box("txtnomppTR4")->setText("  JEFE");
    // The queued false answers the question that cancel asks. The screen must then stay open with
    // nothing written, which the unchanged exit count and the stored GERENTE confirm.
    desk.msg.answers = {false};
    s->cancel();  // No: the screen stays with what was typed
    EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral("Desea Salir "));
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Registro de Pie de Pagina "));
    EXPECT_EQ(desk.menu.outputs, 0);
    EXPECT_EQ(year.open("AF_CODIG")->read(1).str("NOMPPSF1"), QStringLiteral("GERENTE"));
    // Saves the texts typed before the declined cancel, so this also proves that they were kept.
    // The exit is counted by the time accept returns.
    s->accept();
    EXPECT_EQ(desk.menu.outputs, 1);
    auto t = year.open("AF_CODIG");
    // The outer blanks are removed before storing and the one between the words stays. The
    // comparison does not trim, so a blank left at the front would fail it.
    EXPECT_EQ(t->read(1).str("NOMPPSF1"), QStringLiteral("CONTADOR GENERAL"));
    EXPECT_EQ(t->read(1).str("NOMPPTR4"), QStringLiteral("JEFE"));
}

TEST_F(Screens, FooterEditorWithoutTheSettingsRowRefuses) {
    YearFolder year;  // AF_CODIG without a row
    Desk desk(year.path());
    auto ctx = desk.context();
    auto* s = new FooterScreen(ctx);
    // The screen is deleted by hand at the end, so it must not delete itself on closing. It also
    // has to be shown, since isVisible is checked after the refused save.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(s->start());
    s->show();
    s->box("txtnomppSF1")->setText("CONTADOR");
    s->accept();
    EXPECT_EQ(desk.msg.lastShown(), kNoSettingsRow);
    EXPECT_TRUE(s->isVisible());  // what was typed stays
    EXPECT_EQ(s->box("txtnomppSF1")->text(), QStringLiteral("CONTADOR"));
    EXPECT_EQ(desk.menu.outputs, 0);
    // A refused save must not create the settings row either, so the table is still empty.
    EXPECT_TRUE(year.open("AF_CODIG")->scan().empty());
    delete s;
}

TEST_F(Screens, EveryScreenOpensFromTheRegistry) {
    YearFolder year;
    year.add("AF_CODIG", {});
    Desk desk(year.path());
    auto ctx = desk.context();
    shell::ScreenRegistry registry;
    registerScreens(registry);
    // Expected value of both menu counters. Inputs must match it right after a screen opens and
    // outputs right after it closes, so a screen that reports twice or not at all fails under its
    // own name.
    int opened = 0;
    for (const char* name : {"af_distr", "af_divi", "af_finan", "af_nucleo", "af_ugral", "af_ubica",
                             "af_respo", "af_rubro", "af_srubro", "af_piepag"}) {
        ASSERT_TRUE(registry.open(name, ctx)) << name;
        ++opened;
        EXPECT_EQ(desk.menu.inputs, opened) << name;
        QWidget* screen = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) screen = w;
        // A missing screen has to stop the test here, because the title check and the search for
        // the exit button dereference the pointer.
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_EQ(screen->windowTitle(), QStringLiteral("       MODULO : Activos Fijos"));
        if (auto* exit = screen->findChild<QPushButton*>("Cmd_salir")) exit->click();
        else screen->findChild<QPushButton*>("Cmd_Ok")->click();
        EXPECT_EQ(desk.menu.outputs, opened) << name;
    }
    // Carries out the deletions left pending by the closed screens while the desk and its context
    // still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
