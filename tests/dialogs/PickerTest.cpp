// The pickers: lists, search, choosing and leaving, driven through their
// widgets; every picker opened by name once.
#include "DialogsFixture.h"

#include "dialogs/Dialogs.h"
#include "dialogs/Picker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace dialogstest;
using dialogs::Picker;
using dialogs::PickerSpec;

namespace {

// Fills three catalogs for the picker tests: offices, divisions and cities. The same four names
// serve as offices and divisions, numbered 1 to 4, so one search text can be compared across two
// pickers that sort differently. The extra office and the city of unit 2 must stay out of lists
// filtered by their parents.
class Pickers : public DialogsTest {
protected:
    Pickers() {
        // Offices of building 1 (city 1, unit 1), one of another building;
        // divisions with the same names.
        const char* names[] = {"OFICINA NORTE", "Almacén", "oficina central", "Sala Ofi"};
        for (int i = 0; i < 4; ++i) {
            office(1, 1, 1, i + 1, names[i]);
            add("AF_DIVI", {{"NO_DIVI", Decimal(i + 1)}, {"NOM_DIVI", names[i]}});
        }
        office(1, 1, 2, 1, "OFICINA DE OTRO EDIFICIO");
        // Added before city 2, so a list in code order cannot be mistaken for one in the order of
        // entry.
        city(1, 15, "SUCRE");
        city(1, 2, "ORURO");
        city(2, 1, "POTOSI");
    }
    // Wraps a list of codes in a call, because the commas of a bare braced list would split the
    // arguments of a test macro.
    static std::vector<long long> codes(std::initializer_list<long long> l) { return l; }
};

// The search looks for the trimmed text anywhere in the name, ignoring case, and never widens the
// list past the parents given to the picker. The office list changes order while searching: "ofi"
// gives 3, 1, 4, that is oficina central, OFICINA NORTE, Sala Ofi by name, while the division list
// stays in code order with 1, 3, 4.
TEST_F(Pickers, SearchNarrowsTheListWithinTheFixedFilter) {
    struct Case {
        const char* what;
        PickerSpec setup;
        const char* typed;
        std::vector<long long> listed;
    };
    const Case cases[] = {
        {"office list at opening, code order", dialogs::officePicker(1, 1, 1), "", {1, 2, 3, 4}},
        {"office search, name order", dialogs::officePicker(1, 1, 1), "  ofi  ", {3, 1, 4}},
        {"division search, code order", dialogs::divisionPicker(), "  ofi  ", {1, 3, 4}},
        {"accented name, any case", dialogs::divisionPicker(), "almacÉn", {2}},
        {"at the end of the name", dialogs::divisionPicker(), "norte", {1}},
        {"no name holds it", dialogs::divisionPicker(), "xyz", {}},
        {"blanks only: full list", dialogs::officePicker(1, 1, 1), "   ", {1, 2, 3, 4}},
        {"cities of unit 1 only", dialogs::cityPicker(1), "", {2, 15}},
        {"parents without children", dialogs::officePicker(1, 1, 9), "", {}},
    };
    // Each case gets a new picker, so no search text carries over from one to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picker p(session, c.setup);
        p.show();
        // Kept before typing, to compare with the list once the box is empty again.
        const std::vector<long long> opening = p.codes();
        QTest::keyClicks(p.searchBox(), QString::fromUtf8(c.typed));
        EXPECT_EQ(p.codes(), c.listed);
        EXPECT_EQ(p.grid()->rowCount(), static_cast<int>(c.listed.size()));
        // A list with rows always has its first row current after a search, so Enter has something
        // to choose.
        if (!c.listed.empty()) {
            EXPECT_EQ(p.grid()->currentRow(), 0);
        }
        // Deleting the text character by character brings the full list back.
        while (!p.searchBox()->text().isEmpty()) QTest::keyClick(p.searchBox(), Qt::Key_Backspace);
        EXPECT_EQ(p.codes(), opening);
        p.cancel();
    }
    // The full list after clearing is the opening list in code order.
    Picker p(session, dialogs::officePicker(1, 1, 1));
    // The office list is the one that switches to name order, so it is the one that can show the
    // return to code order. Here the box is emptied in one step, not key by key.
    QTest::keyClicks(p.searchBox(), QStringLiteral("ofi"));
    p.searchBox()->clear();
    EXPECT_EQ(p.codes(), codes({1, 2, 3, 4}));
}

// The picker is not shown: headers and rows are already there after construction. Cities sort by
// number, so 2 (ORURO) is row 0 and 15 (SUCRE) is row 1; sorted as text, 15 would come first.
TEST_F(Pickers, ListShowsHeadersAndCells) {
    Picker p(session, dialogs::cityPicker(1));
    QTableWidget* g = p.grid();
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QStringLiteral("CÓDIGO"));
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("NOMBRE"));
    EXPECT_EQ(g->item(1, 0)->text(), QStringLiteral("15"));
    EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("SUCRE"));
    EXPECT_FALSE(g->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("lbl_hint"))->text(),
              QStringLiteral("Para seleccionar, <<DOBLE CLICK>> en la columna CÓDIGO"));
    EXPECT_EQ(p.searchBox()->toolTip(), QStringLiteral("Ingrese el nombre aproximado"));
}

// A long position is shown whole beside the name.
TEST_F(Pickers, PersonListShowsTheWholePosition) {
    person(2, "JUAN CARLOS VARGAS ROJAS", "JEFE ADMINISTRATIVO FINANCIERO DE LA REGIONAL");
    Picker p(session, dialogs::personPicker(QStringLiteral("RESPONSABLE")));
    p.show();
    // Lets the pending show and layout events run, since the column widths are measured right
    // after.
    QApplication::processEvents();
    QTableWidget* g = p.grid();
    ASSERT_EQ(g->columnCount(), 3);
    const QFontMetrics fm = g->fontMetrics();
    // Columns 1 and 2 hold the name and the position; each must be at least as wide as its text in
    // the list's font.
    for (int c : {1, 2}) {
        const QString text = g->item(0, c)->text();
        EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(text)) << text.toStdString();
    }
    // Wide enough columns are only half of the rule: together they must still fit the visible
    // width, or the position would be reached only by scrolling.
    int total = 0;
    for (int c = 0; c < g->columnCount(); ++c) total += g->columnWidth(c);
    EXPECT_LE(total, g->viewport()->width()) << "no column runs past the list's edge";
}

// The mouse chooses only on the code column, so a double-click on a name is harmless, while Enter
// in the list chooses the current row from either column. Each block uses its own picker, because
// choosing closes it.
TEST_F(Pickers, ADoubleClickChoosesOnTheCodeAndEnterOnAnyCellOfTheRow) {
    // A double-click on a name cell does nothing; on the code cell it chooses.
    {
        Picker p(session, dialogs::cityPicker(1));
        p.show();
        doubleClickCell(p.grid(), 1, 1);
        EXPECT_TRUE(p.isVisible());
        // Until something is chosen or cancelled the result is ten blanks, which differs from both
        // a code and the "*" of a cancel.
        EXPECT_EQ(p.result(), QString(10, QLatin1Char(' ')));
        doubleClickCell(p.grid(), 1, 0);
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(p.result(), QStringLiteral("15"));
        // The chosen code is also left in the session, next to the dialog's own result.
        EXPECT_EQ(session.cod_cta_, QStringLiteral("15"));
    }
    // The keyboard alone: a search, Enter into the list (its name column),
    // Enter again chooses the row found; on a row moved to with the arrows,
    // from the code column as well.
    {
        Picker p(session, dialogs::cityPicker(1));
        p.show();
        // Only SUCRE matches, so the row that Enter chooses is code 15.
        QTest::keyClicks(p.searchBox(), QStringLiteral("sucre"));
        pressEnter(p.searchBox());
        EXPECT_EQ(p.grid()->currentColumn(), 1);
        // The same key press must not both enter the list and choose; it takes a second Enter to
        // close the picker.
        EXPECT_TRUE(p.isVisible()) << "the Enter of the search box chose";
        pressEnter(p.grid());
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(p.result(), QStringLiteral("15"));
    }
    {
        Picker p(session, dialogs::cityPicker(1));
        p.show();
        // Enter lands on the name column of row 0, so Down and Left lead to the code cell of row
        // 1.
        pressEnter(p.searchBox());
        QTest::keyClick(p.grid(), Qt::Key_Down);
        QTest::keyClick(p.grid(), Qt::Key_Left);
        // Stops here if the arrows did not reach row 1, because the comparison below reads the
        // code from that row.
        ASSERT_EQ(p.grid()->currentRow(), 1);
        pressEnter(p.grid());
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(p.result(), p.grid()->item(1, 0)->text().trimmed());
    }
    // An empty list: Enter still moves into it, nothing can be chosen.
    {
        Picker p(session, dialogs::cityPicker(1));
        p.show();
        // No city holds this text, so the list is empty and there is no current row to choose.
        QTest::keyClicks(p.searchBox(), QStringLiteral("xyz"));
        pressEnter(p.searchBox());
        pressEnter(p.grid());
        EXPECT_TRUE(p.isVisible());
        // With nothing to choose, the exit button still leaves the picker, and the result is the
        // cancel mark.
        p.findChild<QPushButton*>(QStringLiteral("salir_busca"))->click();
        EXPECT_EQ(p.result(), QStringLiteral("*"));
    }
}

// Esc, which closes a plain QDialog, must leave a picker open. Closing the window depends on the
// picker: the city picker has a close box and treats it as a cancel, the category picker has none
// and ignores close(), so its exit button is the way out.
TEST_F(Pickers, EscDoesNothingAndTheCloseBoxCancelsWhereThereIsOne) {
    Picker withBox(session, dialogs::cityPicker(1));
    withBox.show();
    QTest::keyClick(withBox.searchBox(), Qt::Key_Escape);
    EXPECT_TRUE(withBox.isVisible());
    withBox.close();
    EXPECT_FALSE(withBox.isVisible());
    EXPECT_EQ(withBox.result(), QStringLiteral("*"));

    Picker noBox(session, dialogs::categoryPicker());
    noBox.show();
    // close() is called in code even though the window offers no close box, to show that the
    // request itself is refused.
    noBox.close();
    EXPECT_TRUE(noBox.isVisible());
    EXPECT_FALSE(noBox.windowFlags() & Qt::WindowCloseButtonHint);
    noBox.findChild<QPushButton*>(QStringLiteral("Cmd_salir"))->click();
    EXPECT_FALSE(noBox.isVisible());
    // The session ends with "*" too, so a caller reading the code from there sees the cancel.
    EXPECT_EQ(session.cod_cta_, QStringLiteral("*"));
}

// Checks how the numbers and flags of a category are displayed: a rate with two decimals, even for
// zero, and the flags as check marks instead of text.
TEST_F(Pickers, CategoryListShowsLifeRateAndFlags) {
    // The mantissa 250 with 2 decimals is 2.50, the rate for a life of 40 years. This row is added
    // first but has the higher code, so it is listed second.
    add("AF_RUBRO", {{"NO_RUBRO", Decimal(12)}, {"NOM_RUBRO", "EDIFICIOS"}, {"VIDAUTIL", 40},
                     {"COEFICIENT", Decimal::fromMantissa(250, 2)}, {"DEPRECIAR", true},
                     {"ACTUALIZAR", true}});
    add("AF_RUBRO", {{"NO_RUBRO", Decimal(3)}, {"NOM_RUBRO", "TERRENOS"}, {"VIDAUTIL", 0},
                     {"COEFICIENT", Decimal(0)}, {"DEPRECIAR", false}, {"ACTUALIZAR", true}});
    Picker p(session, dialogs::categoryPicker());
    QTableWidget* g = p.grid();
    // Settles the row order before the cells are read: row 0 is category 3 and row 1 is category
    // 12.
    ASSERT_EQ(p.codes(), codes({3, 12}));
    const QStringList headers{"CÓDIGO", "NOMBRE RUBRO CONTABLE", "VIDA UTIL", "COEFICIENTE %",
                              "DEPRECIA", "ACTUALIZA"};
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(g->horizontalHeaderItem(i)->text(), headers[i]);
    EXPECT_EQ(g->item(1, 2)->text(), QStringLiteral("40"));
    EXPECT_EQ(g->item(1, 3)->text(), QStringLiteral("2.50"));
    EXPECT_EQ(g->item(1, 4)->checkState(), Qt::Checked);
    EXPECT_EQ(g->item(0, 3)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(g->item(0, 4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(g->item(0, 5)->checkState(), Qt::Checked);
}

// The type list is a temporary copy that the picker empties and fills from the catalog for the
// category it is given. Type codes repeat between categories (both 3 and 4 have a type 1), so rows
// left from another category would show up as wrong codes.
TEST_F(Pickers, TypeListIsRefilledWithTheCategoryAtEveryOpening) {
    auto srubro = open("AF_SRUBRO");
    add(*srubro, {{"NO_RUBRO", Decimal(3)}, {"NO_SRUBRO", 2}, {"NOM_SRUBRO", "SILLAS"}});
    add(*srubro, {{"NO_RUBRO", Decimal(3)}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "MESAS"}});
    add(*srubro, {{"NO_RUBRO", Decimal(4)}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "AUTOS"}});
    // One copy is reused for all the cases, so each opening also has to remove what the one before
    // it left. The last case, category 9, has no types and must leave it empty.
    auto typeList = copyOf("AF_SRUBRO");
    // Left over from another category.
    dialogs::refillTypeList(typeList->table(), *srubro, 4);

    struct Case {
        long long category;
        std::vector<long long> listed;
    } const cases[] = {{3, {1, 2}}, {4, {1}}, {9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // The picker opened by name, left with "Salir".
        std::vector<long long> shown;
        QString title;
        // The picker call further down blocks until the dialog closes, so this block is queued
        // first and runs inside the dialog's event loop. It copies what it sees into locals, which
        // are compared after the call returns.
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<Picker*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            shown = p->codes();
            title = p->findChild<QLabel*>(QStringLiteral("LBL_TIT_FORM"))->text();
            p->findChild<QPushButton*>(QStringLiteral("Cmd_salir"))->click();
        });
        EXPECT_EQ(dialogs::af_bsrubro(session, typeList->table(), c.category),
                  QStringLiteral("*"));
        EXPECT_EQ(shown, c.listed);
        EXPECT_EQ(title, QStringLiteral("BUSCAR TIPO DE BIEN"));
        // The type list keeps exactly the category's types.
        std::vector<long long> kept;
        // Reads the table itself and not the widget, to show that the rows of the other category
        // are gone and not merely filtered out of the list.
        for (int recno : typeList->table().scan())
            kept.push_back(typeList->table().read(recno).num("NO_SRUBRO").toLongLong());
        // The order of the rows in the table is not part of the rule, only which ones are there.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.listed);
    }
}

// The mode decides where the rows come from: 0 and 1 list the whole catalog, 2 lists the table of
// holders passed in. Person 2 is missing from the holders, so mode 2 gives 1 and 3 only.
TEST_F(Pickers, ResponsiblePickerListsHoldersOnlyInHoldersMode) {
    person(1, "ANA PEREZ", "CONTADORA");
    person(2, "LUIS ROJAS", "CHOFER");
    person(3, "EVA QUISPE", "SECRETARIA");
    auto holders = copyOf("AF_RESPO");
    // The names are shortened in the copy, so the first name shown tells which table was read:
    // "ANA P." here, "ANA PEREZ" in the catalog.
    add(holders->table(), {{"NO_RESPO", Decimal(3)}, {"NOM_RESPO", "EVA Q."}, {"CARGO", "SEC."}});
    add(holders->table(), {{"NO_RESPO", Decimal(1)}, {"NOM_RESPO", "ANA P."}, {"CARGO", "CONT."}});

    struct Case {
        int sw;
        std::vector<long long> listed;
        QString firstName;
    } const cases[] = {{0, {1, 2, 3}, "ANA PEREZ"}, {1, {1, 2, 3}, "ANA PEREZ"}, {2, {1, 3}, "ANA P."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        std::vector<long long> shown, searched;
        QString name, position;
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<Picker*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            shown = p->codes();
            name = p->grid()->item(0, 1)->text();
            position = p->grid()->item(0, 2)->text();
            // "eva" matches person 3 in both tables, which is why every mode ends with the same
            // search result and the same choice.
            QTest::keyClicks(p->searchBox(), QStringLiteral("eva"));
            searched = p->codes();
            // After the search row 0 is the only row, so the double-click chooses person 3 and
            // ends the blocking call.
            doubleClickCell(p->grid(), 0, 0);
        });
        EXPECT_EQ(dialogs::af_brespo(session, c.sw, &holders->table()), QStringLiteral("3"));
        EXPECT_EQ(shown, c.listed);
        EXPECT_EQ(name, c.firstName);
        EXPECT_EQ(searched, codes({3}));
        EXPECT_FALSE(position.isEmpty());
    }
    // An empty holders table lists nobody.
    auto empty = copyOf("AF_RESPO");
    QTimer::singleShot(0, [&] {
        auto* p = qobject_cast<Picker*>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->codes().empty());
        p->close();
    });
    EXPECT_EQ(dialogs::af_btrespo(session, 2, &empty->table()), QStringLiteral("*"));
}

TEST_F(Pickers, ReportCopiesListTheAllRowsRow) {
    // The report's copies: the all-rows row first, stamped with the parents,
    // then the catalog's rows.
    auto cities = copyOf("AF_NUCLEO");
    add(cities->table(), {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 9999}, {"NOM_NUCLEO", "<<TODO>>"}});
    add(cities->table(), {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 2}, {"NOM_NUCLEO", "ORURO"}});
    add(cities->table(), {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 15}, {"NOM_NUCLEO", "TODOS SANTOS"}});
    add(cities->table(), {{"NO_DISTR", Decimal(2)}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "POTOSI"}});
    auto offices = copyOf("AF_UBICA");
    add(offices->table(), {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 9999}, {"NO_UGRAL", 9999},
                           {"NO_UBICA", 9999}, {"NOM_UBICA", "<<TODO>>"}});
    // An ordinary office under city 2 and building 1; it must not appear when the parents asked
    // for are 9999.
    add(offices->table(), {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 2}, {"NO_UGRAL", 1},
                           {"NO_UBICA", 1}, {"NOM_UBICA", "CAJA"}});

    struct Case {
        const char* what;
        // The copies are opened through different functions with different parents, so each case
        // carries its own call, made only after the steps that drive the dialog are queued.
        std::function<QString()> open;
        const char* typed;
        std::vector<long long> listed;
    };
    const Case cases[] = {
        {"city copy: all-rows row last", [&] { return dialogs::af_bnucleopoo_tb(session, cities->table(), 1); },
         "", {2, 15, 9999}},
        {"a text <<TODO>> holds keeps it", [&] { return dialogs::af_bnucleopoo_tb(session, cities->table(), 1); },
         " todo ", {15, 9999}},
        {"any other text drops it", [&] { return dialogs::af_bnucleopoo_tb(session, cities->table(), 1); },
         "oru", {2}},
        {"office copy under the all-rows building",
         [&] { return dialogs::af_bubicapoo_tb(session, offices->table(), 1, 9999, 9999); }, "", {9999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<long long> shown;
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<Picker*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            QTest::keyClicks(p->searchBox(), QString::fromUtf8(c.typed));
            shown = p->codes();
            // Choosing the last row picks the all-rows row wherever it is listed, and city 2 in
            // the case that drops it. It is read after typing, when the list has its final length.
            const int last = p->grid()->rowCount() - 1;
            doubleClickCell(p->grid(), last, 0);
        });
        const QString result = c.open();
        EXPECT_EQ(shown, c.listed);
        EXPECT_EQ(result, QString::number(c.listed.back()));
    }
}

// With the catalog erased from the folder the call returns as if the user had cancelled, after
// reporting it through the messenger. No timer is queued to close a dialog, so the call has to
// return by itself.
TEST_F(Pickers, AMissingCatalogIsReportedAndGivesCancel) {
    data::Table::erase(dir.path(), "AF_FINAN");
    EXPECT_EQ(dialogs::af_bfinanpoo(session), QStringLiteral("*"));
    EXPECT_EQ(session.cod_cta_, QStringLiteral("*"));
    EXPECT_FALSE(msg.shown().empty());
}

// Every picker opened by name: its frame, title, caption, where the focus
// starts and whether the close box leaves it.
TEST_F(Pickers, EveryPickerOpensByName) {
    const QString k = QStringLiteral("KELDORA       MODULO : Activos Fijos");
    const QString p7 = QStringLiteral("       MODULO : Activos Fijos");
    // Two tables some pickers need as an argument. They can stay empty, as several of the catalogs
    // are here, because only the frame of each picker is checked.
    auto typeList = copyOf("AF_SRUBRO");
    auto copy = copyOf("AF_NUCLEO");
    // The name is the dialog's object name, compared with its capitals: af_bdivipoo_tb opens a
    // dialog called AF_BDIVIpoo_TB. closeBox tells whether close() leaves the picker, and
    // focusGrid whether it starts in the list instead of the search box.
    struct Case {
        QString name, title, caption;
        bool closeBox, focusGrid;
        std::function<QString()> open;
    };
    shell::Session& s = session;
    // Where a row passes *open(...), the temporary table lives until the end of that expression,
    // which covers the whole time the dialog is open.
    const std::vector<Case> cases = {
        {"af_brubro", "BUSCAR RUBRO CONTABLE", k, false, false, [&] { return dialogs::af_brubro(s); }},
        {"af_bsrubro", "BUSCAR TIPO DE BIEN", k, false, false, [&] { return dialogs::af_bsrubro(s, typeList->table(), 1); }},
        {"af_bnucleopoo", "CIUDAD", p7, true, false, [&] { return dialogs::af_bnucleopoo(s, 1); }},
        {"af_bugralpoo", "EDIFICIO", p7, true, false, [&] { return dialogs::af_bugralpoo(s, 1, 1); }},
        {"af_bubicapoo", "UBICACION", p7, true, false, [&] { return dialogs::af_bubicapoo(s, 1, 1, 1); }},
        {"af_bdivipoo", "DIVISION", p7, true, false, [&] { return dialogs::af_bdivipoo(s); }},
        {"af_bfinanpoo", "PROYECTO", p7, true, false, [&] { return dialogs::af_bfinanpoo(s); }},
        {"af_brespopoo", "RESPONSABLE", p7, true, false, [&] { return dialogs::af_brespopoo(s); }},
        {"af_brespoapoo", "AUTORIZA", p7, true, false, [&] { return dialogs::af_brespoapoo(s); }},
        {"af_bnucleo", "BUSCAR CIUDAD", k, true, true, [&] { return dialogs::af_bnucleo(s, 1); }},
        {"af_bugral", "BUSCAR EDIFICIO", k, false, true, [&] { return dialogs::af_bugral(s, 1, 1); }},
        {"af_bubica", "BUSCAR UBICACION", k, false, true, [&] { return dialogs::af_bubica(s, 1, 1, 1); }},
        {"af_brespo", "RESPONSABLE", k, true, false, [&] { return dialogs::af_brespo(s, 1, nullptr); }},
        {"af_btrespo", "RESPONSABLE", k, true, false, [&] { return dialogs::af_btrespo(s, 0, nullptr); }},
        {"af_bdistr_if", "UNIDAD", k, true, false, [&] { return dialogs::af_bdistr_if(s); }},
        {"af_bnucleo_if", "BUSCAR CIUDAD", k, true, false, [&] { return dialogs::af_bnucleo_if(s, 1); }},
        {"af_bugral_if", "BUSCAR EDIFICIO", k, false, false, [&] { return dialogs::af_bugral_if(s, 1, 1); }},
        {"af_bubica_if", "BUSCAR UBICACION", k, false, false, [&] { return dialogs::af_bubica_if(s, 1, 1, 1); }},
        {"af_brespo_if", "RESPONSABLE", k, true, false, [&] { return dialogs::af_brespo_if(s); }},
        {"af_bsrubror", "BUSCAR TIPO DE BIEN", k, false, false, [&] { return dialogs::af_bsrubror(s, typeList->table(), 1); }},
        {"af_brubro_tb", "BUSCAR RUBRO CONTABLE", k, false, false, [&] { return dialogs::af_brubro_tb(s); }},
        {"af_bsrubro_tb", "BUSCAR TIPO DE BIEN", k, false, false, [&] { return dialogs::af_bsrubro_tb(s, typeList->table(), 1); }},
        {"af_bnucleopoo_tb", "CIUDAD", p7, true, false, [&] { return dialogs::af_bnucleopoo_tb(s, copy->table(), 1); }},
        {"af_bugralpoo_tb", "EDIFICIO", p7, true, false, [&] { return dialogs::af_bugralpoo_tb(s, *open("AF_UGRAL"), 1, 1); }},
        {"af_bubicapoo_tb", "UBICACION", p7, true, false, [&] { return dialogs::af_bubicapoo_tb(s, *open("AF_UBICA"), 1, 1, 1); }},
        {"AF_BRESPORpoo", "RESPONSABLE", p7, true, false, [&] { return dialogs::af_bresporpoo(s); }},
        {"AF_BDIVIpoo_TB", "DIVISION", p7, true, false, [&] { return dialogs::af_bdivipoo_tb(s); }},
        {"AF_BFINANpoo_TB", "PROYECTO", p7, true, false, [&] { return dialogs::af_bfinanpoo_tb(s); }},
        {"AF_BRESPOpoo_TB", "RESPONSABLE", p7, true, false, [&] { return dialogs::af_brespopoo_tb(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString name, title, caption, focus, during;
        bool closed = false;
        // Everything is read before close() is tried, since a picker with a close box is gone
        // after it.
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<Picker*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            name = p->objectName();
            title = p->findChild<QLabel*>(QStringLiteral("LBL_TIT_FORM"))->text();
            caption = p->windowTitle();
            focus = p->focusWidget() ? p->focusWidget()->objectName() : QString();
            // While a picker is open the session code is ten blanks, so the "*" left by the
            // previous case is not mistaken for an answer.
            during = s.cod_cta_;
            p->close();
            closed = !p->isVisible();
            // A picker that refused to close is left by its exit button; otherwise the call below
            // would never return.
            if (!closed) {
                QPushButton* exit = p->findChild<QPushButton*>(QStringLiteral("Cmd_salir"));
                // The exit button has one of two names depending on the picker, so the second is
                // tried when the first is not found.
                if (!exit) exit = p->findChild<QPushButton*>(QStringLiteral("salir_busca"));
                exit->click();
            }
        });
        // Leaving by the close box and by the exit button give the same cancel mark.
        EXPECT_EQ(c.open(), QStringLiteral("*"));
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(focus, c.focusGrid ? QStringLiteral("Grid1") : QStringLiteral("Txt_busca"));
        EXPECT_EQ(closed, c.closeBox);
        EXPECT_EQ(during, QString(10, QLatin1Char(' ')));
    }
}

}  // namespace
