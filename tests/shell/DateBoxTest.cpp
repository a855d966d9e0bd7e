// The check every date box makes first, and the date the movement screens
// propose.
#include "ShellFixture.h"
#include "shell/FieldBoxes.h"
#include "shell/MonthTitle.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Checks two functions that work on dates without opening a screen. invalidDate takes either a
// text and a box name or the box itself, and returns a notice with message, icon and the box to
// focus, or nothing when the date exists or is blank. proposedDate picks a date from the open
// month, the working date, the fiscal year and today, which is passed in so that the results do
// not depend on the clock.
TEST(DateBox, ADateThatDoesNotExistIsToldAsSuch) {
    struct Case {
        const char* typed;   // the text as the masked box shows it
        bool refused;
    } cases[] = {
        {"31/02/2026", true}, {"29/02/2026", true}, {"29/02/2028", false}, {"31/04/2026", true},
        {"00/01/2026", true}, {"15/13/2026", true}, {"12/  /2026", true},  {"1 /01/2026", true},
        {"31/12/2026", false}, {"  /  /    ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto n = shell::invalidDate(QString::fromLatin1(c.typed), QStringLiteral("txtfecha"));
        // Must stop the test on a mismatch, since the lines below read the notice. Past this point
        // an empty result can only be an accepted date.
        ASSERT_EQ(n.has_value(), c.refused);
        if (!n) continue;
        EXPECT_EQ(n->text, QStringLiteral("Fecha no válida: ") + QString::fromLatin1(c.typed).trimmed());
        EXPECT_EQ(n->icon, shell::Icon::Stop);
        EXPECT_EQ(n->focus, QStringLiteral("txtfecha"));
    }
    // A masked box, typed as a user types it.
    shelltest::app();
    QLineEdit box;
    box.setObjectName(QStringLiteral("txtfe_rece"));
    box.setInputMask(QStringLiteral("99/99/9999"));
    box.setText(QStringLiteral("31022026"));
    const auto n = shell::invalidDate(&box);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, QStringLiteral("Fecha no válida: 31/02/2026"));
    EXPECT_EQ(n->focus, QStringLiteral("txtfe_rece"));
    // Clearing removes the digits but not the slashes of the mask, so the blank box still has to
    // be recognised as blank.
    box.clear();
    EXPECT_FALSE(shell::invalidDate(&box)) << "a blank date is for each screen to judge";
}

TEST(DateBox, TheProposedDateLiesInTheOpenMonth) {
    const QDate jan1(2026, 1, 1), dec31(2026, 12, 31);
    const shell::OpenMonth january{1, QStringLiteral("ENERO")};
    struct Case {
        const char* what;
        std::optional<shell::OpenMonth> open;
        // The working date comes after the year's limits here but before them in the call to
        // proposedDate; all are QDate, so the compiler would not notice a swap.
        QDate start, end, working, today, proposed;
    } cases[] = {
        {"today in the open month", january, jan1, dec31, QDate(2026, 1, 31), QDate(2026, 1, 20), QDate(2026, 1, 20)},
        {"today later: the working date", january, jan1, dec31, QDate(2026, 1, 31), QDate(2026, 12, 28),
         QDate(2026, 1, 31)},
        {"working date outside too: the month's last day", january, jan1, dec31, QDate(2026, 5, 2),
         QDate(2026, 12, 28), QDate(2026, 1, 31)},
        {"today earlier: the month's first day", shell::OpenMonth{3, QStringLiteral("MARZO")}, jan1, dec31, QDate(),
         QDate(2026, 1, 5), QDate(2026, 3, 1)},
        {"February of a fiscal year from April", shell::OpenMonth{2, QStringLiteral("FEBRERO")}, QDate(2027, 4, 1),
         QDate(2028, 3, 31), QDate(2028, 2, 29), QDate(2026, 12, 28), QDate(2028, 2, 29)},
        {"no open month: today", std::nullopt, jan1, dec31, QDate(2026, 1, 31), QDate(2026, 12, 28),
         QDate(2026, 12, 28)},
    };
    // Today wins if it lies in the open month, then the working date if it does; otherwise the end
    // of the month nearer to today is taken. In the April year, month 2 falls in 2028, so 29
    // February is a valid working date and is kept although today is earlier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell::proposedDate(c.open, c.working, c.start, c.end, c.today), c.proposed);
    }
}

}  // namespace
