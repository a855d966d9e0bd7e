// The location, division, project and person quick-adds: numbering, the
// writer's checks in order, the row written, leaving without a result.
#include "DialogsFixture.h"

#include "dialogs/Dialogs.h"
#include "dialogs/QuickAdd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace dialogstest;
using dialogs::Parent;
using dialogs::QuickAddCatalog;
using dialogs::QuickAddDialog;
using Entry = shell::RecordingMessenger::Entry;

namespace {

// Gives the table each catalog is stored in, so one loop can run cases from several catalogs. The
// empty string after the switch is reached only by a value outside the enumerators.
QString tableOf(QuickAddCatalog c) {
    switch (c) {
    case QuickAddCatalog::City: return "AF_NUCLEO";
    case QuickAddCatalog::Building: return "AF_UGRAL";
    case QuickAddCatalog::Office: return "AF_UBICA";
    case QuickAddCatalog::Division: return "AF_DIVI";
    case QuickAddCatalog::Project: return "AF_FINAN";
    case QuickAddCatalog::Person: return "AF_RESPO";
    }
    return {};
}

// Rows chosen so that the next number is known for each catalog: city 4 in unit 1, office 3 in
// building 1, division 3, person 8. AF_FINAN gets no row, so projects start at 1. Adding a row
// here shifts the codes and row counts the tests below expect.
class QuickAdds : public DialogsTest {
protected:
    QuickAdds() {
        city(1, 1, "LA PAZ");
        city(1, 2, "EL ALTO");
        city(1, 3, "VIACHA");
        city(2, 1, "SUCRE");
        // The one building stands in city 1 of unit 1, which leaves city 2 without any and lets a
        // test ask for its first building.
        add("AF_UGRAL", {{"NO_DISTR", Decimal(1)}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "CENTRAL"}});
        office(1, 1, 1, 1, "GERENCIA");
        office(1, 1, 1, 2, "CAJA");
        // Building 2 holds more offices than building 1. A search over the whole table would
        // propose 4 for building 1 instead of 3, so these rows prove that the parents narrow the
        // search.
        office(1, 1, 2, 1, "PORTERIA");
        office(1, 1, 2, 2, "DEPOSITO");
        office(1, 1, 2, 3, "ARCHIVO");
        add("AF_DIVI", {{"NO_DIVI", 1}, {"NOM_DIVI", "ADMINISTRACION"}});
        add("AF_DIVI", {{"NO_DIVI", 2}, {"NOM_DIVI", "OPERACIONES"}});
        person(7, "ANA PEREZ", "CONTADORA");
    }
    // These parents match rows seeded above by number and name. The dialogs receive both parts,
    // and either a 0 number or a blank name is enough for a refusal.
    const Parent unit{1, "OFICINA NACIONAL"};
    const Parent laPaz{1, "LA PAZ"};
    const Parent central{1, "CENTRAL"};
};

// The proposal is the highest number under the given parents plus one, or 1 when there is none.
// Divisions ignore the unit passed in: unit 5 has no rows of its own, yet the answer is 3 because
// divisions 1 and 2 exist.
TEST_F(QuickAdds, ProposedCodeIsTheNextUnderTheParents) {
    struct Case {
        const char* what;
        QuickAddCatalog which;
        std::vector<Parent> parents;
        long long proposed;
    };
    const Case cases[] = {
        {"a unit with cities 1, 2, 3", QuickAddCatalog::City, {unit}, 4},
        {"the first city of a unit", QuickAddCatalog::City, {{3, "OTRA"}}, 1},
        {"the first building of a city", QuickAddCatalog::Building, {unit, {2, "EL ALTO"}}, 1},
        {"offices of another building do not count", QuickAddCatalog::Office, {unit, laPaz, central}, 3},
        {"divisions over the whole catalog", QuickAddCatalog::Division, {{5, "OTRA UNIDAD"}}, 3},
        {"an empty catalog", QuickAddCatalog::Project, {unit}, 1},
        {"persons", QuickAddCatalog::Person, {}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is declared before the dialog and so is destroyed after it; the dialog works
        // on this same open table.
        auto t = open(tableOf(c.which));
        QuickAddDialog dlg(session, *t, c.which, c.parents);
        EXPECT_EQ(dlg.proposedCode(), c.proposed);
        auto* code = dlg.findChild<QLineEdit*>("txtno_NCAMPO");
        EXPECT_EQ(code->text(), QString::number(c.proposed));
        // The user can read the code but not alter it, which is why typing starts in the name box.
        EXPECT_TRUE(code->isReadOnly());
        EXPECT_EQ(dlg.focusWidget(), dlg.nameBox());
    }
}

// Each case breaks one condition and must end with a single message, no new row and the dialog
// still open for correction. A name made of blanks counts as missing, and so does a parent name
// made of blanks.
TEST_F(QuickAdds, RefusalsKeepTheDialogOpen) {
    struct Case {
        const char* what;
        QuickAddCatalog which;
        std::vector<Parent> parents;
        const char* name;
        QString text;
        shell::Icon icon;
    };
    const QString noUnit = "Error!!! No existe unidad ", noCity = "Error!!! No existe ciudad ",
                  noBuilding = "Error!!! No existe edificio ";
    // The two kinds of refusal differ in their icon: a missing name shows Information, a missing
    // parent shows none.
    const auto info = shell::Icon::Information, plain = shell::Icon::None;
    const Case cases[] = {
        {"blank name", QuickAddCatalog::Division, {unit}, "", "Ingrese el nombre ", info},
        {"name of blanks", QuickAddCatalog::Person, {}, "   ", "Ingrese el nombre ", info},
        {"city under unit 0", QuickAddCatalog::City, {{0, "X"}}, "ORURO", noUnit, plain},
        {"city under a unit without name", QuickAddCatalog::City, {{1, "  "}}, "ORURO", noUnit, plain},
        {"building under city 0", QuickAddCatalog::Building, {unit, {0, "LA PAZ"}}, "ANEXO", noCity, plain},
        {"office under city without name", QuickAddCatalog::Office, {unit, {1, ""}, central}, "SALA", noCity, plain},
        {"office under building 0", QuickAddCatalog::Office, {unit, laPaz, {0, "CENTRAL"}}, "SALA", noBuilding, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The messenger keeps its entries from case to case, so without this the count of exactly
        // one would fail from the second case on.
        msg.entries.clear();
        auto t = open(tableOf(c.which));
        // Counted before the dialog exists, so that a row written despite the refusal would show
        // up as a difference.
        const size_t before = t->scan().size();
        QuickAddDialog dlg(session, *t, c.which, c.parents);
        dlg.show();
        dlg.nameBox()->setText(QString::fromUtf8(c.name));
        dlg.okButton()->click();
        ASSERT_EQ(msg.entries.size(), 1u);
        EXPECT_EQ(msg.entries[0].text, c.text);
        EXPECT_EQ(msg.entries[0].title, QStringLiteral("Entrada de datos"));
        EXPECT_EQ(msg.entries[0].icon, c.icon);
        EXPECT_TRUE(dlg.isVisible());
        // The text stays as typed, blanks included: a refusal does not trim or clear the box.
        EXPECT_EQ(dlg.nameBox()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(t->scan().size(), before);
        dlg.cancel();
    }
}

// The code is fixed when the dialog is built but checked again on OK. Here 4 is proposed, 4 is
// then filed by other means, and accepting must refuse instead of writing a second city 4.
TEST_F(QuickAdds, ACodeFiledMeanwhileIsRefused) {
    auto t = open("AF_NUCLEO");
    QuickAddDialog dlg(session, *t, QuickAddCatalog::City, {unit});
    dlg.show();
    // Another workstation files city 4 of the unit after the dialog opened.
    city(1, 4, "PATACAMAYA");
    dlg.nameBox()->setText("ACHOCALLA");
    dlg.okButton()->click();
    // The message is compared whole, including the double blank after the accented word.
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Error !!! Código  ya existente "));
    EXPECT_EQ(msg.entries.back().icon, shell::Icon::Information);
    EXPECT_TRUE(dlg.isVisible());
    dlg.cancel();
    // Opened again it proposes the next code.
    QuickAddDialog again(session, *t, QuickAddCatalog::City, {unit});
    // Cities 1 to 4 now exist, so a new dialog on the same open table moves on to 5.
    EXPECT_EQ(again.proposedCode(), 5);
}

// Names, positions and parent names are stored without their outer blanks. Both person cases
// expect code 8 because the row of the first is marked deleted before the second starts, which
// frees its number again.
TEST_F(QuickAdds, AcceptedRowIsWrittenTrimmedUnderItsParents) {
    struct Case {
        const char* what;
        QuickAddCatalog which;
        std::vector<Parent> parents;
        const char* name;
        const char* position;
        // Only the fields worth checking are listed, not the full row. The unit missing from the
        // division row is told by the case name and is not itself compared.
        std::vector<std::pair<QString, Value>> written;
    };
    const Case cases[] = {
        {"city", QuickAddCatalog::City, {{1, "  OFICINA NACIONAL "}}, "  ORURO  ", nullptr,
         {{"NO_DISTR", Decimal(1)}, {"NOM_DISTR", "OFICINA NACIONAL"}, {"NO_NUCLEO", Decimal(4)},
          {"NOM_NUCLEO", "ORURO"}}},
        {"office", QuickAddCatalog::Office, {unit, laPaz, central}, "SALA 3", nullptr,
         {{"NO_DISTR", Decimal(1)}, {"NOM_NUCLEO", "LA PAZ"}, {"NO_UGRAL", Decimal(1)},
          {"NOM_UGRAL", "CENTRAL"}, {"NO_UBICA", Decimal(3)}, {"NOM_UBICA", "SALA 3"}}},
        {"division: the unit is not stored", QuickAddCatalog::Division, {unit}, "LEGAL", nullptr,
         {{"NO_DIVI", Decimal(3)}, {"NOM_DIVI", "LEGAL"}}},
        {"person with a blank position", QuickAddCatalog::Person, {}, " LUIS ROJAS", "   ",
         {{"NO_RESPO", Decimal(8)}, {"NOM_RESPO", "LUIS ROJAS"}, {"CARGO", ""}}},
        {"person with a position", QuickAddCatalog::Person, {}, "EVA", " CHOFER ",
         {{"NO_RESPO", Decimal(8)}, {"CARGO", "CHOFER"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder other;
        msg.entries.clear();
        auto t = open(tableOf(c.which));
        QuickAddDialog dlg(session, *t, c.which, c.parents);
        dlg.show();
        dlg.nameBox()->setText(QString::fromUtf8(c.name));
        // The position is null for catalogs other than persons, and the position box is then left
        // alone. A blank position is a different case: it is typed in and must be stored as empty
        // text.
        if (c.position) dlg.positionBox()->setText(QString::fromUtf8(c.position));
        dlg.okButton()->click();
        // Exactly one message means the confirmation alone; on failure the last text shown is
        // printed, which tells which check refused.
        ASSERT_EQ(msg.entries.size(), 1u) << msg.lastShown().toStdString();
        EXPECT_EQ(msg.entries[0].text, QStringLiteral("     Datos ingresados  "));
        EXPECT_EQ(msg.entries[0].title, QStringLiteral("Entra de datos"));
        EXPECT_EQ(msg.entries[0].icon, shell::Icon::Information);
        EXPECT_FALSE(dlg.isVisible());
        // The result is the code as text, so city 4 comes back as "4".
        EXPECT_EQ(dlg.result(), QString::number(dlg.proposedCode()));
        // The caller's own open table sees the new row at once: the last one.
        const std::vector<int> rows = t->scan();
        const data::Record r = t->read(rows.back());
        // Values are compared as text, so the expected number type need not match the type the
        // table gives back.
        for (const auto& [field, value] : c.written)
            EXPECT_EQ(r.get(field).toString(), value.toString()) << field.toStdString();
        // Undo for the next case.
        t->markDeleted(rows.back());
    }
}

// Enter goes from name to position to OK without accepting anything. Only the third Enter, with OK
// already focused, presses it and writes person 8.
TEST_F(QuickAdds, EnterMovesOnAndPressesOnlyAFocusedButton) {
    auto t = open("AF_RESPO");
    QuickAddDialog dlg(session, *t, QuickAddCatalog::Person, {});
    dlg.show();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.nameBox()->setFocus();
    QTest::keyClicks(dlg.nameBox(), "EVA");
    pressEnter(dlg.nameBox());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.positionBox());
    pressEnter(dlg.positionBox());
    EXPECT_EQ(QApplication::focusWidget(), dlg.okButton());
    // No message yet shows that the first two Enters did not try to accept the form.
    EXPECT_TRUE(msg.entries.empty());
    pressEnter(dlg.okButton());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QStringLiteral("8"));
}

// Both ways out must behave alike: the typed name is dropped and * is left in the dialog's result
// and in the session. Unlike the picture viewer, this dialog does obey close().
TEST_F(QuickAdds, CancelAndCloseBoxWriteNothing) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        auto t = open("AF_RESPO");
        QuickAddDialog dlg(session, *t, QuickAddCatalog::Person, {});
        dlg.show();
        dlg.nameBox()->setText("NADIE");
        if (closeBox) dlg.close();
        else dlg.cancelButton()->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QStringLiteral("*"));
        EXPECT_EQ(session.cod_cta_, QStringLiteral("*"));
        // The one row is the person seeded by the fixture.
        EXPECT_EQ(t->scan().size(), 1u);
        EXPECT_TRUE(msg.entries.empty());
    }
}

// Opened by name: the titles, captions and parent boxes of the six dialogs,
// and the caller's look-up of the returned code.
// A catalog (or a parent) with no code left is refused before the dialog
// opens, not after the name is typed; the "all" code of the reports is
// passed over or refused the same way.
TEST_F(QuickAdds, NoCodeLeftIsRefusedBeforeTheDialogOpens) {
    // The last numbers are placed just below each limit: city 9998 leads to the reserved 9999,
    // project 999 to 1000, which is too wide, and division 98 to 99, which is skipped in favour of
    // 100.
    city(1, 9998, "ULTIMA");
    add("AF_DIVI", {{"NO_DIVI", Decimal(98)}, {"NOM_DIVI", "OTRA"}});
    add("AF_FINAN", {{"NO_FINAN", Decimal(999)}, {"NOM_FINAN", "ULTIMO"}});
    auto nucleo = open("AF_NUCLEO"), divi = open("AF_DIVI"), finan = open("AF_FINAN");
    const QString reserved = QStringLiteral(
        "El Código 9999 está reservado: en los reportes representa a todos (>>TODOS<<). No se "
        "puede adicionar ");
    const QString tooWide = QStringLiteral(
        "El Código 1000 excede el máximo de 999 que admite el registro de activos. No se puede "
        "adicionar ");
    struct Case {
        const char* what;
        // The call is wrapped in a function so that it runs only after the timer below is set;
        // once a dialog opens, the call does not return until it is closed.
        std::function<QString()> open;
        QString refusal;  // empty: the dialog opens, with `proposed`
        long long proposed;
    };
    shell::Session& s = session;
    const Case cases[] = {
        {"city after 9998", [&] { return dialogs::af_anucleopoo(s, *nucleo, unit); }, reserved, 0},
        {"project after 999", [&] { return dialogs::af_afinanpoo(s, *finan, unit); }, tooWide, 0},
        {"division after 98", [&] { return dialogs::af_adivipoo(s, *divi, unit); }, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool opened = false;
        long long proposed = 0;
        // Queued before the call so that it fires inside the dialog's own event loop, reads the
        // proposed code and cancels. If the dialog was refused there is no modal widget, and it
        // returns with opened still false.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QuickAddDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            opened = true;
            proposed = d->proposedCode();
            d->cancelButton()->click();
        });
        // The entries are not cleared between cases here, so a refusal is measured as one more
        // than before.
        const int before = static_cast<int>(msg.entries.size());
        const QString result = c.open();
        // Runs the timer if no dialog ever did. Left pending, it would fire in a later pass with
        // references to variables that no longer exist.
        QApplication::processEvents();
        EXPECT_EQ(result, QStringLiteral("*"));
        EXPECT_EQ(opened, c.refusal.isEmpty());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(proposed, c.proposed);
        } else {
            ASSERT_EQ(static_cast<int>(msg.entries.size()), before + 1);
            EXPECT_EQ(msg.lastShown(), c.refusal);
        }
    }
    // Three cities of unit 1, one of unit 2 and city 9998: the refused and cancelled calls added
    // nothing.
    EXPECT_EQ(nucleo->scan().size(), 5u);
}

// The loop accepts one new row through each entry function. The two person functions share
// AF_RESPO, so that table grows from one row to three.
TEST_F(QuickAdds, EveryQuickAddOpensByName) {
    auto nucleo = open("AF_NUCLEO"), ugral = open("AF_UGRAL"), ubica = open("AF_UBICA"),
         divi = open("AF_DIVI"), finan = open("AF_FINAN"), respo = open("AF_RESPO");
    // Only the building dialog uses the longer caption; the other six cases share the shorter one.
    const QString k = "KELDORA       MODULO : Activos Fijos", p7 = "       MODULO : Activos Fijos";
    struct Case {
        QString name, title, caption;
        QStringList parentBoxes;
        std::function<QString()> open;
    };
    shell::Session& s = session;
    const std::vector<Case> cases = {
        {"af_anucleopoo", "ADICIONAR CIUDAD (Localidad)", p7, {"TxtNom_Distr"},
         [&] { return dialogs::af_anucleopoo(s, *nucleo, unit); }},
        {"af_augralpoo", "ADICIONAR EDIFICIO", k, {"TxtNom_Distr", "TxtNom_Nucleo"},
         [&] { return dialogs::af_augralpoo(s, *ugral, unit, laPaz); }},
        {"af_aubicapoo", "ADICIONAR UBICACION", p7, {"TxtNom_Distr", "TxtNom_Nucleo", "TxtNom_UGral"},
         [&] { return dialogs::af_aubicapoo(s, *ubica, unit, laPaz, central); }},
        {"af_adivipoo", "ADICIONAR DIVISION (Departamento)", p7, {"TxtNom_Distr"},
         [&] { return dialogs::af_adivipoo(s, *divi, unit); }},
        {"af_afinanpoo", "ADICIONAR PROYECTO", p7, {"TxtNom_Distr"},
         [&] { return dialogs::af_afinanpoo(s, *finan, unit); }},
        {"af_arespopoo", "ADICIONAR RESPONSABLE", p7, {}, [&] { return dialogs::af_arespopoo(s, *respo); }},
        {"af_arespoapoo", "ADICIONAR RESPONSABLE", p7, {}, [&] { return dialogs::af_arespoapoo(s, *respo); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString name, title, caption;
        QStringList shownParents;
        // Fills in and accepts the dialog from within its event loop. The texts are copied out
        // here because the checks run after the call has returned.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QuickAddDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test; the copied texts then stay
            // empty and the checks below fail as well.
            ASSERT_NE(d, nullptr);
            name = d->objectName();
            title = d->findChild<QLabel*>("LBL_TIT_FORM")->text();
            caption = d->windowTitle();
            // The boxes are probed in a fixed order, from unit to building, so the list can be
            // compared directly with parentBoxes.
            for (const char* box : {"TxtNom_Distr", "TxtNom_Nucleo", "TxtNom_UGral"})
                if (d->findChild<QLineEdit*>(box)) shownParents << box;
            d->nameBox()->setText("NUEVO");
            d->okButton()->click();
        });
        const QString result = c.open();
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(shownParents, c.parentBoxes);
        // The code travels two ways, as return value and in cod_cta_, and both must agree. A
        // cancelled call would give *, which counts as 0 and fails the next check.
        EXPECT_EQ(session.cod_cta_, result);
        EXPECT_GT(dialogs::resultNumber(result), 0);
    }
    // The caller finds the new rows in its own tables.
    EXPECT_EQ(nucleo->read(nucleo->scan().back()).str("NOM_NUCLEO"), QStringLiteral("NUEVO"));
    EXPECT_EQ(respo->scan().size(), 3u);
}

}  // namespace
