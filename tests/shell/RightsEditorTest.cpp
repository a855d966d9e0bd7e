// The rights editor af_usuar and the new-user screen cn_llave, driven
// through their widgets.
#include "ShellFixture.h"
#include "shell/Passwords.h"
#include "shell/UserScreens.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QTest>
#include <QPointer>
#include <gtest/gtest.h>

using namespace shell;
using shelltest::row;
using shelltest::YearFolder;

namespace {

// The callers hold the screen in a QPointer, which turns null when the widget is deleted, so a
// screen counts as closed whether it was hidden or destroyed. The null test has to come first.
bool closed(const QWidget* w) { return !w || !w->isVisible(); }

// Counts calls instead of keeping a state, so a test can tell one release from none or two.
struct Lock : MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

// Users 1 (ADMIN), 2 (JEFE), 3 (Ana, rights "1"), 4 (Ana again, same name),
// and four options: two of module 3, one of module 1, one of module 3.
struct EditorRig {
    YearFolder year;
    RecordingMessenger msg;
    Session session;
    QMainWindow window;
    Lock lock;
    ScreenContext ctx;
    QPointer<RightsEditor> editor;

    // year and msg are declared before session, and session, window and lock before ctx, because
    // each initializer here uses the earlier ones.
    EditorRig() : session(year.session(msg)), ctx{session, &window, &lock, {}, {}, nullptr} {
        // Pepe is record 4 but has user number 5, so code that mixes up the record number and the
        // user number shows itself in the tests.
        auto u = year.open("USUARIO");
        for (auto [name, rights, n] : {std::tuple{"ADMIN", "1111", 1}, {"JEFE", "0000", 2},
                                       {"Ana", "1", 3}, {"Pepe", "0101", 5}})
            u->append(row(*u, {{"USUARIO", name}, {"CLAVE", "x"}, {"CLAVE1", rights}, {"NO_USUARIO", n}}));
        // The third option, Contable, is the only one outside module 3. In a rights string it is
        // the third character.
        auto o = year.open("CN_OPCIO");
        for (auto [opt, mod] : {std::pair{"Altas", 3}, {"Bajas", 3}, {"Contable", 1}, {"Reportes", 3}})
            o->append(row(*o, {{"NOM_MODULO", mod == 3 ? "ACTIVOS" : "CONTABLE"}, {"NOM_OPCION", opt},
                               {"NO_MODULOS", mod}, {"NOM_BAR", "af_abcaf"}, {"NO_BAR", 1}}));
        // The tables are filled before the editor is built, so it finds the users and options in
        // place. The QPointer lets the tests see the editor closed even if it is deleted.
        editor = new RightsEditor(ctx, &window);
        editor->show();
    }
    // Turns the check boxes of column 2 into one character per option row, 1 for ticked, the same
    // form as CLAVE1, so the grid and the stored rights can be compared directly.
    QString ticks() const {
        QString s;
        for (int i = 0; i < editor->grid()->rowCount(); ++i)
            s += editor->grid()->item(i, 2)->checkState() == Qt::Checked ? '1' : '0';
        return s;
    }
    // Opens the table again and reads by record number, so the tests see what was stored and not
    // what the editor holds.
    QString rightsOf(int recno) const {
        return year.open("USUARIO")->value(recno, "CLAVE1").toString();
    }
};

}  // namespace

TEST(RightsEditorTest, OpeningChoosesNobody) {
    // The list takes the focus at the opening, which makes its first row
    // (user 1) current: that is no choice of the user's and says nothing.
    EditorRig rig;
    // Sending the event directly makes the list react as it does to real focus, without depending
    // on the window system to hand the focus over.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(rig.editor->userList(), &focus);
    EXPECT_TRUE(rig.msg.shown().empty());
    EXPECT_EQ(rig.editor->grid()->rowCount(), 0);
    // Choosing row 0 on purpose must bring the refusal, even though the focus had already made
    // that row current.
    rig.editor->userList()->setCurrentRow(0);
    EXPECT_EQ(rig.msg.lastShown(), "Acceso Denegado!!!  ");
}

TEST(RightsEditorTest, UserOneIsRefusedAndNothingStaysHeld) {
    EditorRig rig;
    EXPECT_EQ(rig.lock.inputs, 1);
    // No user is loaded yet, so there is nothing to tick.
    EXPECT_FALSE(rig.editor->selectAll()->isEnabled());
    ASSERT_EQ(rig.editor->userList()->count(), 4);
    // Pepe first, then ADMIN: the refusal forgets Pepe.
    rig.editor->userList()->setCurrentRow(3);
    EXPECT_EQ(rig.editor->nameBox()->text(), QStringLiteral("Pepe"));
    // The number is padded to two digits: 5 is shown as 05.
    EXPECT_EQ(rig.editor->numberBox()->text(), QStringLiteral("05"));
    rig.editor->userList()->setCurrentRow(0);
    EXPECT_EQ(rig.msg.lastShown(), QStringLiteral("Acceso Denegado!!!  "));
    EXPECT_EQ(rig.msg.entries.back().title, QStringLiteral("Acceso Denegado"));
    EXPECT_EQ(rig.msg.entries.back().icon, Icon::Stop);
    // The refusal empties the grid and the boxes as well, so no rights of the user chosen before
    // remain on screen.
    EXPECT_EQ(rig.editor->grid()->rowCount(), 0);
    EXPECT_TRUE(rig.editor->nameBox()->text().isEmpty());
    EXPECT_FALSE(rig.editor->selectAll()->isEnabled());

    // Save and delete must now behave as if nobody had been chosen. Had Pepe still been held,
    // these clicks would have acted on record 4, which is checked below.
    rig.editor->saveButton()->click();
    EXPECT_EQ(rig.msg.lastShown(), QStringLiteral("Seleccione Usuario "));
    EXPECT_EQ(rig.msg.entries.back().title, QStringLiteral("Usuario"));
    rig.editor->deleteButton()->click();
    EXPECT_EQ(rig.msg.lastShown(), QStringLiteral("Seleccione Usuario"));
    EXPECT_EQ(rig.msg.entries.back().title, QStringLiteral("Selección de Usuario"));
    EXPECT_EQ(rig.rightsOf(4), QStringLiteral("0101"));
    EXPECT_FALSE(rig.year.open("USUARIO")->isDeleted(4));
    EXPECT_TRUE(rig.editor->isVisible());
}

TEST(RightsEditorTest, ShortRightsStringAndSelectAll) {
    EditorRig rig;
    rig.editor->userList()->setCurrentRow(2);   // Ana, "1"
    // The stored string has one character for four options. The positions it lacks count as not
    // granted, giving 1000.
    EXPECT_EQ(rig.ticks(), QStringLiteral("1000"));
    EXPECT_TRUE(rig.editor->selectAll()->isEnabled());
    rig.editor->selectAll()->setChecked(true);
    // Changing the select-all box does nothing by itself here; the apply button carries it out, so
    // the box is set first each time.
    rig.editor->applyButton()->click();
    EXPECT_EQ(rig.ticks(), QStringLiteral("1101"));   // module 1 left alone
    // Ticks the module 1 option by hand, giving 1111. Applying the cleared box then removes only
    // the module 3 ticks, which leaves 0010.
    rig.editor->grid()->item(2, 2)->setCheckState(Qt::Checked);
    rig.editor->selectAll()->setChecked(false);
    rig.editor->applyButton()->click();
    EXPECT_EQ(rig.ticks(), QStringLiteral("0010"));
    rig.editor->grid()->item(3, 2)->setCheckState(Qt::Checked);
    rig.editor->saveButton()->click();
    EXPECT_EQ(rig.rightsOf(3), QStringLiteral("0011"));   // as long as the option list
    // Record 4 belongs to another user and must come through the save unchanged.
    EXPECT_EQ(rig.rightsOf(4), QStringLiteral("0101"));
    EXPECT_TRUE(closed(rig.editor));
    // Saving closes the editor, and closing gives the menu back exactly once.
    EXPECT_EQ(rig.lock.outputs, 1);
}

TEST(RightsEditorTest, UserTwoIsEditableButNotDeletable) {
    EditorRig rig;
    rig.editor->userList()->setCurrentRow(1);
    // User 2 is loaded like any other, with four unticked options; only the deletion below is
    // refused.
    EXPECT_EQ(rig.ticks(), QStringLiteral("0000"));
    rig.editor->deleteButton()->click();
    EXPECT_EQ(rig.msg.lastShown(),
              QStringLiteral("Acceso Denegado!!! el usuario seleccionado no debe ser borrado "));
    EXPECT_EQ(rig.msg.entries.back().title, QStringLiteral("Borrado de Usuario"));
    EXPECT_FALSE(rig.year.open("USUARIO")->isDeleted(2));
}

TEST(RightsEditorTest, DeletionAsksWithNoAsDefault) {
    EditorRig rig;
    rig.editor->userList()->setCurrentRow(3);
    rig.editor->deleteButton()->click();   // no answer scripted: No
    // The last entry must be the question itself: after a No, no further message follows.
    ASSERT_EQ(rig.msg.entries.back().kind, RecordingMessenger::Entry::Ask);
    EXPECT_EQ(rig.msg.entries.back().text,
              QStringLiteral("El Usuario Pepe Será Borrado \n\n   Desea Realmente Eliminar ? "));
    EXPECT_EQ(rig.msg.entries.back().title, QStringLiteral("Borrado de Usuario "));
    EXPECT_FALSE(rig.year.open("USUARIO")->isDeleted(4));
    // A No leaves the user loaded, so the second click works without choosing him again.
    EXPECT_EQ(rig.editor->nameBox()->text(), QStringLiteral("Pepe"));
    // The queued answer is used up by the next question, which here means Yes.
    rig.msg.answers.push_back(true);
    rig.editor->deleteButton()->click();
    // The deletion marks record 4 and does not remove it, so it can still be asked about by its
    // number.
    EXPECT_TRUE(rig.year.open("USUARIO")->isDeleted(4));
    EXPECT_EQ(rig.msg.lastShown(), QStringLiteral("El Usuario Pepe Fue Borrado "));
    EXPECT_TRUE(closed(rig.editor));
}

// Another workstation changed the chosen user (Pepe, number 5, rights
// "0101") after the editor loaded it: neither "Grabar" nor "Elimina Usuario"
// writes anything, the editor says why and stays open with the list read
// again.
TEST(RightsEditorTest, WritesRefuseAUserChangedElsewhere) {
    enum class Elsewhere { Deleted, NameGivenToNewUser, RightsChanged };
    struct Case {
        Elsewhere change;
        bool remove;          // "Elimina Usuario" instead of "Grabar"
        const char* text;     // start of the refusal
    };
    const Case cases[] = {
        {Elsewhere::Deleted, false, "El Usuario Pepe ya no existe"},
        {Elsewhere::Deleted, true, "El Usuario Pepe ya no existe"},
        {Elsewhere::NameGivenToNewUser, false, "El Usuario Pepe ya no existe"},
        {Elsewhere::NameGivenToNewUser, true, "El Usuario Pepe ya no existe"},
        {Elsewhere::RightsChanged, false, "Los accesos del Usuario Pepe fueron cambiados"},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure report: Deleted with remove is 0 * 2 + 1 =
        // 1, and RightsChanged without it is 2 * 2 + 0 = 4.
        SCOPED_TRACE(static_cast<int>(c.change) * 2 + c.remove);
        EditorRig rig;
        rig.editor->userList()->setCurrentRow(3);
        ASSERT_EQ(rig.editor->nameBox()->text(), QStringLiteral("Pepe"));
        // Makes the grid 1101 against the loaded 0101, so a save that went through would leave a
        // visible trace in the table.
        rig.editor->grid()->item(0, 2)->setCheckState(Qt::Checked);
        // Record numbers start at 1, so 0 means that this case adds no row.
        int newRow = 0;
        {
            // The block ends the other workstation's use of the table before the editor's button
            // is pressed.
            auto other = rig.year.open("USUARIO");
            if (c.change == Elsewhere::RightsChanged) {
                other->replace(4, {{QStringLiteral("CLAVE1"), data::Value(QStringLiteral("0001"))}});
            } else {
                other->markDeleted(4);
                // The new row has the same name but number 6. An editor that looked the user up by
                // name alone would take this row for the old Pepe and write to it or delete it.
                if (c.change == Elsewhere::NameGivenToNewUser)
                    newRow = other->append(row(*other, {{"USUARIO", "Pepe"}, {"CLAVE", "y"},
                                                        {"CLAVE1", "0000"}, {"NO_USUARIO", 6}}));
            }
        }
        // The question is answered with Yes, so an untouched table cannot be put down to the
        // default No.
        if (c.remove) rig.msg.answers.push_back(true);
        (c.remove ? rig.editor->deleteButton() : rig.editor->saveButton())->click();

        EXPECT_TRUE(rig.msg.lastShown().startsWith(QString::fromUtf8(c.text))) << rig.msg.lastShown().toStdString();
        EXPECT_EQ(rig.msg.entries.back().icon, Icon::Stop);
        EXPECT_FALSE(closed(rig.editor));
        // The editor has let go of the user, so a second click cannot repeat the write with
        // outdated rights.
        EXPECT_TRUE(rig.editor->nameBox()->text().isEmpty());
        EXPECT_EQ(rig.editor->grid()->rowCount(), 0);
        // The editor stays open, so the menu must remain locked.
        EXPECT_EQ(rig.lock.outputs, 0);
        auto u = rig.year.open("USUARIO");
        if (c.change == Elsewhere::RightsChanged) {
            // The other workstation's 0001 has to survive; 1101 here would mean the editor had
            // overwritten it.
            EXPECT_EQ(rig.rightsOf(4), QStringLiteral("0001"));
            EXPECT_EQ(rig.editor->userList()->count(), 4);
        } else {
            // One of four users was deleted, which leaves 3 in the list, or 4 again when a new
            // Pepe was added. The count shows that the list was read again.
            EXPECT_EQ(rig.editor->userList()->count(), c.change == Elsewhere::Deleted ? 3 : 4);
        }
        // The new user who got the old name must be neither deleted nor given the ticks made for
        // the old one.
        if (newRow) {
            EXPECT_FALSE(u->isDeleted(newRow));
            EXPECT_EQ(rig.rightsOf(newRow), QStringLiteral("0000"));
        }
    }
}

TEST(NewUserScreenTest, AddsTheUserAndUnlocksTheMenu) {
    YearFolder year;
    RecordingMessenger msg;
    Session session = year.session(msg);
    QMainWindow window;
    Lock lock;
    ScreenContext ctx{session, &window, &lock, {}, {}, nullptr};
    QPointer<NewUserScreen> s = new NewUserScreen(ctx, &window);
    s->show();
    // Opening the screen takes the menu lock once; the matching release is checked after it
    // closes.
    EXPECT_EQ(lock.inputs, 1);
    s->nameBox()->setText(QStringLiteral("Rosa"));
    s->passwordBox()->setText(QStringLiteral("abc"));
    // One letter differs, so the first OK must be refused without adding a user.
    s->confirmationBox()->setText(QStringLiteral("abd"));
    s->okButton()->click();
    EXPECT_EQ(msg.lastShown(), QStringLiteral(" La confirmación de la contraseña no es igual a la  contraseña    "));
    // The password stays in its box after the refusal, so only the confirmation has to be typed
    // again.
    EXPECT_EQ(s->passwordBox()->text(), QStringLiteral("abc"));
    s->confirmationBox()->setText(QStringLiteral("abc"));
    s->okButton()->click();
    ASSERT_EQ(msg.entries.back().kind, RecordingMessenger::Entry::Wait);
    EXPECT_EQ(msg.entries.back().text, QStringLiteral("USUARIO  Rosa    REGISTRADO"));
    // The message does not wait for a key, so the screen can close at once behind it.
    EXPECT_TRUE(msg.entries.back().noWait);
    EXPECT_TRUE(closed(s));
    EXPECT_EQ(lock.outputs, 1);
    auto u = year.open("USUARIO");
    // A single row shows that the refused first attempt stored nothing.
    ASSERT_EQ(u->scan().size(), 1u);
    // In an empty table the first user gets number 1.
    EXPECT_EQ(u->value(1, "NO_USUARIO").toInt(), 1);
    // The password was typed as abc and is accepted as ABC, so the case of the letters does not
    // count.
    EXPECT_TRUE(verifyPassword(QStringLiteral("ABC"), u->value(1, "CLAVE").toString()));
}

TEST(NewUserScreenTest, RegisteredMessageStaysAfterTheScreenCloses) {
    YearFolder year;
    // The real messenger is used because the test is about the label on the screen, which a
    // recording one would not show.
    QtMessenger qt;
    Session session = year.session(qt);
    QMainWindow window;
    window.show();
    Lock lock;
    ScreenContext ctx{session, &window, &lock, {}, {}, nullptr};
    QPointer<NewUserScreen> s = new NewUserScreen(ctx, &window);
    s->show();
    s->activateWindow();
    // The screen has to be active first, so that its closing is a real change of window for the
    // message to outlast.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->nameBox()->setText(QStringLiteral("Rosa"));
    s->passwordBox()->setText(QStringLiteral("abc"));
    s->confirmationBox()->setText(QStringLiteral("abc"));
    s->okButton()->click();
    // Lets the events left over from closing run before the label is looked for; one of them might
    // otherwise take it away unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed(s));
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() &&
                                               l->text() == QStringLiteral("USUARIO  Rosa    REGISTRADO"))
            shown = true;
    EXPECT_TRUE(shown);
    // Takes the message down, so no label with this text is left over for a later search through
    // the top-level widgets.
    qt.clearWait();
}
