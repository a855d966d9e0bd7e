// The menu holder and the close policies every screen states.
#include "ShellFixture.h"
#include "shell/Screens.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace shell;

namespace {

struct Lock : MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

TEST(MenuHoldTest, GivesTheLockBackOnceAndNotAfterTheLockIsGone) {
    Lock lock;
    {
        MenuHold hold;
        hold.take(&lock);
        EXPECT_EQ(lock.inputs, 1);
        hold.release();
        hold.release();
    }
    EXPECT_EQ(lock.outputs, 1);

    {
        MenuHold hold;
        hold.take(&lock);
        hold.keep();   // the run ends with the menu locked
    }
    EXPECT_EQ(lock.outputs, 1);

    // A screen deleted after the run's menu went (the main window's
    // children at the end) gives nothing back to it.
    auto hold = std::make_unique<MenuHold>();
    {
        Lock gone;
        hold->take(&gone);
        EXPECT_TRUE(hold->held());
    }
    EXPECT_FALSE(hold->held());
    hold.reset();
}

TEST(ClosePolicyTest, EachPolicyDecidesACloseFromOutside) {
    shelltest::app();
    struct Case {
        ClosePolicy policy;
        bool leaving;
        bool wayOutAgrees;
        bool accepted;
        int wayOutRunsAtOnce;
        int wayOutRunsLater;
    } cases[] = {
        {ClosePolicy::Refused, false, true, false, 0, 0},
        {ClosePolicy::Refused, true, true, true, 0, 0},
        {ClosePolicy::Leaves, false, true, true, 1, 0},
        {ClosePolicy::Leaves, false, false, false, 1, 0},   // a question answered No
        {ClosePolicy::Leaves, true, true, true, 0, 0},
        {ClosePolicy::Asks, false, true, false, 0, 1},
        {ClosePolicy::Asks, true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        QWidget screen;
        int runs = 0;
        QCloseEvent e;
        closeScreen(&screen, &e, c.policy, c.leaving, [&] {
            ++runs;
            return c.wayOutAgrees;
        });
        EXPECT_EQ(e.isAccepted(), c.accepted) << int(c.policy) << c.leaving << c.wayOutAgrees;
        EXPECT_EQ(runs, c.wayOutRunsAtOnce) << int(c.policy);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, c.wayOutRunsAtOnce + c.wayOutRunsLater) << int(c.policy);
    }
}

}  // namespace
