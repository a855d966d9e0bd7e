// The keyboard on a form: Tab in reading order whatever the order the boxes
// were made in, Enter on a focused button, Enter in a form's last box.
#include "ShellFixture.h"
#include "shell/Keyboard.h"
#include "support/Hands.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// A panel as the catalog editors build it: two boxes, the buttons, and a
// third box added to the form after the buttons were made.
struct Form {
    QWidget window;
    QLineEdit *name = nullptr, *position = nullptr, *late = nullptr;
    QPushButton *ok = nullptr, *cancel = nullptr;
    int accepted = 0, cancelled = 0;
    Form() {
        auto* v = new QVBoxLayout(&window);
        auto* form = new QFormLayout;
        v->addLayout(form);
        name = new QLineEdit(&window);
        name->setObjectName("name");
        position = new QLineEdit(&window);
        position->setObjectName("position");
        form->addRow("Nombre", name);
        form->addRow("Cargo", position);
        auto* row = new QHBoxLayout;
        ok = new QPushButton("&Aceptar", &window);
        ok->setObjectName("ok");
        cancel = new QPushButton("&Cancelar", &window);
        cancel->setObjectName("cancel");
        row->addWidget(ok);
        row->addWidget(cancel);
        v->addLayout(row);
        late = new QLineEdit(&window);
        late->setObjectName("late");
        form->insertRow(0, "Unidad", late);   // shown first, made last
        QObject::connect(ok, &QPushButton::clicked, [this] { ++accepted; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
    }
};

QStringList tabWalk(QWidget& window, QWidget* from, int steps) {
    QStringList out;
    from->setFocus(Qt::TabFocusReason);
    testsupport::settle();
    for (int i = 0; i < steps; ++i) {
        out << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        testsupport::settle();
    }
    (void)window;
    return out;
}

TEST(ReadingOrder, TabFollowsTheRowsOfTheFormThenTheButtons) {
    shelltest::app();
    Form f;
    testsupport::showActive(&f.window);
    // Made after the buttons, the first box comes last.
    EXPECT_EQ(tabWalk(f.window, f.name, 5), QStringList({"name", "position", "ok", "cancel", "late"}));
    tabInReadingOrder(&f.window);
    EXPECT_EQ(tabWalk(f.window, f.late, 6), QStringList({"late", "name", "position", "ok", "cancel", "late"}));
    EXPECT_EQ(nextByTab(f.position), f.ok);
    f.ok->setEnabled(false);
    EXPECT_EQ(nextByTab(f.position), f.cancel) << "a disabled control is passed over";
}

TEST(EnterKeys, EnterPressesTheFocusedButtonAndAcceptsFromTheLastBoxOnly) {
    shelltest::app();
    EnterPressesButton enterOnButtons;
    struct Case {
        const char* focus;
        bool okEnabled;
        bool autoRepeat;
        int accepted, cancelled;
    } cases[] = {
        {"ok", true, false, 1, 0},
        {"cancel", true, false, 0, 1},
        {"ok", false, false, 0, 0},        // a disabled button stays unpressed
        {"ok", true, true, 0, 0},          // a held-down key presses once, on its first press
        {"position", true, false, 1, 0},   // the last box: Enter accepts
        {"position", false, false, 0, 0},
        {"name", true, false, 0, 0},       // another box: nothing
        {"late", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        Form f;
        tabInReadingOrder(&f.window);
        enterAccepts(&f.window, f.ok);
        testsupport::showActive(&f.window);
        f.ok->setEnabled(c.okEnabled);
        QWidget* w = f.window.findChild<QWidget*>(c.focus);
        w->setFocus(Qt::TabFocusReason);
        testsupport::settle();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), c.autoRepeat);
        QApplication::sendEvent(w, &press);
        testsupport::settle();
        EXPECT_EQ(f.accepted, c.accepted);
        EXPECT_EQ(f.cancelled, c.cancelled);
    }
}

}  // namespace
