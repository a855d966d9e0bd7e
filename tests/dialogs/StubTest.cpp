/*
 * Checks that a returned code converts to its number and the cancel mark to 0.
 */
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

TEST(DialogResult, NumberOfAReturnedCode) {
    EXPECT_EQ(dialogs::resultNumber(QStringLiteral("15")), 15);
    EXPECT_EQ(dialogs::resultNumber(QStringLiteral("*")), 0);
    EXPECT_TRUE(dialogs::isCancelled(QStringLiteral("*")));
}
