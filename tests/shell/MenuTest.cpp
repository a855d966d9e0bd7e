// The main menu: numbering, live bars, the menu lock and the rights.
#include "ShellFixture.h"
#include "shell/MainMenu.h"
#include "shell/UserScreens.h"

#include <QLabel>

#include <QMainWindow>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Each name given to the constructor becomes a stub screen that logs itself in opened, takes the
// menu lock and shows an empty window. The stubs capture this, so the rig has to stay where it was
// built. Members are declared in the order they depend on each other: ctx is made from session and
// window, and menu from ctx and registry, so menu is destroyed before them.
struct MenuRig {
    QApplication& app = shelltest::app();
    RecordingMessenger msg;
    Session session;
    QMainWindow window;
    ScreenRegistry registry;
    ScreenContext ctx{session, &window, nullptr, {}, {}, nullptr};
    std::vector<QString> opened;
    std::vector<std::unique_ptr<QWidget>> shown;
    std::unique_ptr<MainMenu> menu;
    bool showsNothing = false;  // the screens take the menu and never appear

    explicit MenuRig(std::initializer_list<const char*> screens) {
        shelltest::app();
        session.messenger = &msg;
        for (const char* s : screens) {
            const QString name = QString::fromLatin1(s);
            registry.add(name, [this, name](ScreenContext& c) {
                opened.push_back(name);
                // The lock is read from the context when the screen is opened, not when it is
                // registered; at registration menuLock is still null.
                c.menuLock->input();
                if (showsNothing) return;
                shown.push_back(std::make_unique<QWidget>(nullptr, Qt::Window));
                showScreen(shown.back().get(), c.mainWindow);
            });
        }
        menu = std::make_unique<MainMenu>(window.menuBar(), ctx, registry);
        // The menu needs the context to be built and the context needs the menu as its lock, so
        // the pointer can only be filled in afterwards.
        ctx.menuLock = menu.get();
    }
};

}  // namespace

TEST(MainMenuTest, PadsPopupsAndNumbering) {
    MenuRig rig({});
    QList<QAction*> pads = rig.window.menuBar()->actions();
    ASSERT_EQ(pads.size(), 3);
    EXPECT_EQ(pads[0]->text(), QStringLiteral(" &ACTIVOS FIJOS"));
    EXPECT_EQ(pads[1]->text(), QStringLiteral(" Acerca de &KELDORA..."));
    EXPECT_EQ(pads[2]->text(), QStringLiteral(" SA&LIR"));
    // Every popup's bars are numbered from 1 with the separators counted.
    for (const MenuBarDef& d : menuDefinition()) {
        QMenu* m = rig.menu->popup(d.popup);
        ASSERT_NE(m, nullptr);
        ASSERT_GE(m->actions().size(), d.bar);
        // Bar numbers start at 1 and actions() at 0, so bar 1 is index 0. The size check above
        // keeps at() inside the list.
        QAction* a = m->actions().at(d.bar - 1);
        EXPECT_EQ(a, rig.menu->action(d.popup, d.bar));
        EXPECT_EQ(a->isSeparator(), d.separator()) << d.popup.toStdString() << d.bar;
        if (!d.separator()) {
            EXPECT_EQ(a->text(), d.prompt);
        }
    }
    EXPECT_EQ(rig.menu->popup("activos")->actions().size(), 15);
    EXPECT_EQ(rig.menu->popup("af_reporte")->actions().size(), 23);
    EXPECT_EQ(rig.menu->popup("af_tablas")->actions().size(), 14);
}

TEST(MainMenuTest, OnlyBarsWithARegisteredScreenAreLive) {
    MenuRig rig({"af_rubro", "af_ubica"});
    EXPECT_TRUE(rig.menu->reachable("af_rubros", 1));
    EXPECT_FALSE(rig.menu->reachable("af_rubros", 3));    // af_srubro not there
    EXPECT_FALSE(rig.menu->action("af_rubros", 3)->isEnabled());
    // Rights cannot bring a missing screen to life.
    rig.menu->setBarAllowed("af_rubros", 3, true);
    // A bar is live only when its screen is registered and its right is given; either one missing
    // keeps it off.
    EXPECT_FALSE(rig.menu->action("af_rubros", 3)->isEnabled());
    // Bar 5 of af_deprecia has no action and can be chosen.
    EXPECT_TRUE(rig.menu->reachable("af_deprecia", 5));
    rig.menu->action("af_deprecia", 5)->trigger();
    EXPECT_TRUE(rig.opened.empty());
    // The office editor through either bar, each with its own right.
    rig.menu->setBarAllowed("af_ubica", 1, false);
    EXPECT_FALSE(rig.menu->reachable("af_ubica", 1));
    // Both bars lead to the screen af_ubica. A right kept per screen instead of per popup and bar
    // would have switched this one off too.
    EXPECT_TRUE(rig.menu->reachable("af_tablas", 9));
    rig.menu->action("af_tablas", 9)->trigger();
    EXPECT_EQ(rig.opened, std::vector<QString>{"af_ubica"});
}

TEST(MainMenuTest, LockIsAPairOfStatesAndKeepsTheRights) {
    MenuRig rig({"af_rubro", "af_srubro"});
    rig.menu->setBarAllowed("af_rubros", 3, false);
    rig.menu->input();
    // Locked twice and unlocked once below: a counter would still stand at 1 after output(), while
    // a state is simply cleared.
    rig.menu->input();
    EXPECT_TRUE(rig.menu->locked());
    EXPECT_FALSE(rig.menu->pad("padsalir")->isEnabled());
    EXPECT_FALSE(rig.menu->reachable("af_rubros", 1));
    rig.menu->output();
    EXPECT_FALSE(rig.menu->locked());
    EXPECT_TRUE(rig.menu->pad("padsalir")->isEnabled());
    EXPECT_TRUE(rig.menu->reachable("af_rubros", 1));
    // Bar 3 has a registered screen and was refused before the lock, so unlocking must restore the
    // rights and not just enable every bar.
    EXPECT_FALSE(rig.menu->reachable("af_rubros", 3));
    // A screen started from a bar locks the menu.
    rig.menu->action("af_rubros", 1)->trigger();
    // The stub called input() itself and its window is still held open in shown, so nothing has
    // given the menu back.
    EXPECT_TRUE(rig.menu->locked());
}

TEST(MainMenuTest, AScreenThatTakesTheMenuAndNeverAppearsGivesItBackWithAMessage) {
    MenuRig rig({"af_rubro"});
    rig.showsNothing = true;
    rig.menu->action("af_rubros", 1)->trigger();
    EXPECT_EQ(rig.opened, std::vector<QString>{"af_rubro"});
    // The stub returned straight after input(), so the unlocking has to come from the menu's side
    // once the screen function is done.
    EXPECT_FALSE(rig.menu->locked());
    EXPECT_EQ(rig.msg.lastShown(), screenNotOpenedText());
}

TEST(MainMenuTest, AboutBoxLeavesTheLockAsItFindsIt) {
    shelltest::app();
    RecordingMessenger msg;
    Session session;
    session.messenger = &msg;
    QMainWindow window;
    ScreenRegistry registry;
    shell::registerScreens(registry);
    ScreenContext ctx{session, &window, nullptr, {}, {}, nullptr};
    MainMenu menu(window.menuBar(), ctx, registry);
    ctx.menuLock = &menu;
    menu.input();
    // Under the lock this pad stays enabled, unlike padsalir, which is why the box can be opened
    // from a locked menu at all.
    ASSERT_TRUE(menu.pad("acerca_de")->isEnabled());
    menu.pad("acerca_de")->trigger();
    AboutBox* box = window.findChild<AboutBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // Being modeless, the box lets trigger() return while it is still open, and the test can go on
    // to press its button.
    EXPECT_FALSE(box->isModal());
    EXPECT_NE(box->findChild<QLabel*>("version"), nullptr);
    EXPECT_EQ(box->findChild<QLabel*>("version")->text(), QStringLiteral("Versión :   09.21.01"));
    box->okButton()->click();
    EXPECT_FALSE(box->isVisible());
    // The lock was taken before the box opened; a box that called output() on closing would have
    // released it here.
    EXPECT_TRUE(menu.locked());
}

TEST(MainMenuTest, ExitPadOpensTheExitScreenOrEndsTheRunWithoutIt) {
    for (bool withExitScreen : {false, true}) {
        MenuRig rig({});
        int quits = 0;
        // The callback is set after the rig has built its menu, so the pass without an exit screen
        // also needs the menu to see a later change to the context.
        rig.ctx.quit = [&] { ++quits; };
        if (withExitScreen) {
            rig.registry.add("af_backs", [&](ScreenContext&) { rig.opened.push_back("af_backs"); });
            // The rig's own menu was built over an empty registry, so another is built once the
            // exit screen has been added.
            rig.menu = std::make_unique<MainMenu>(rig.window.menuBar(), rig.ctx, rig.registry);
        }
        rig.menu->pad("padsalir")->trigger();
        EXPECT_EQ(quits, withExitScreen ? 0 : 1);
        EXPECT_EQ(rig.opened.size(), withExitScreen ? 1u : 0u);
    }
}
