// The calendar date picker: the month sheet and its two results.
#include "ShellFixture.h"
#include "shell/Calendar.h"

#include <QLayout>
#include <QTimer>
#include <optional>
#include <gtest/gtest.h>

using namespace shell;

// Checks the date arithmetic behind the month sheet, then the dialog that draws it. calendarButton
// places a date on a numbered grid of 42 buttons with Sunday first, and returns 0 for a date that
// does not exist. The dialog tests change year and month, then read the buttons back. A choice or
// an exit travels both through run()'s return value and through sw_calen_ and fe_calen_ in the
// Session.
TEST(CalendarTest, WeekdayButtons) {
    struct Case {
        int y, m, d, button;
    } cases[] = {
        {1901, 1, 1, 3}, {1905, 1, 1, 1}, {2100, 1, 1, 6}, {2021, 5, 1, 7},
        {2021, 5, 30, 36}, {2021, 5, 31, 37}, {2022, 5, 1, 1}, {2024, 2, 29, 33},
        {2100, 2, 29, 0}, {2100, 12, 31, 34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarButton(c.y, c.m, c.d), c.button) << c.y << "-" << c.m << "-" << c.d;
}

namespace {

// Counts the buttons a user could press. It asks isHidden() and not isVisible(), because the
// children of a dialog that was never shown are not visible, while isHidden() tells only what was
// hidden on purpose.
int visibleDays(const CalendarDialog& cal) {
    int n = 0;
    for (int i = 1; i <= 42; ++i)
        if (!cal.dayButton(i)->isHidden() && cal.dayButton(i)->isEnabled()) ++n;
    return n;
}

}  // namespace

TEST(CalendarTest, SheetFollowsMonthAndYear) {
    shelltest::app();
    Session s;
    CalendarDialog cal(s, 10, 20);
    EXPECT_EQ(cal.yearSpinner()->value(), QDate::currentDate().year());
    EXPECT_EQ(cal.monthList()->currentIndex() + 1, QDate::currentDate().month());
    EXPECT_EQ(cal.monthList()->count(), 12);
    EXPECT_EQ(cal.monthList()->itemText(8), QStringLiteral("Septiembre"));
    cal.yearSpinner()->setValue(2024);
    cal.monthList()->setCurrentIndex(1);
    EXPECT_EQ(visibleDays(cal), 29);
    EXPECT_EQ(cal.dayButton(33)->text(), QStringLiteral("29"));
    cal.yearSpinner()->setValue(2100);
    EXPECT_EQ(visibleDays(cal), 28);
    cal.yearSpinner()->setValue(1800);
    EXPECT_EQ(cal.yearSpinner()->value(), 1901);
    cal.yearSpinner()->setValue(2500);
    EXPECT_EQ(cal.yearSpinner()->value(), 2100);
    cal.yearSpinner()->setValue(2021);
    cal.monthList()->setCurrentIndex(4);
    EXPECT_EQ(cal.dayButton(7)->text(), QStringLiteral("1"));
    // 1 May 2021 is a Saturday, so it takes button 7, and day 31 lands on 7 + 30 = 37.
    EXPECT_EQ(cal.dayButton(37)->text(), QStringLiteral("31"));
    EXPECT_TRUE(cal.dayButton(1)->isHidden());
}

TEST(CalendarTest, ChoosingADayAndLeaving) {
    shelltest::app();
    Session s;
    const QDate before(2020, 6, 6);
    s.fe_calen_ = before;
    {
        CalendarDialog cal(s, 0, 0);
        // Queued before run(), which does not return until the dialog is left; the click arrives
        // while it is waiting.
        QTimer::singleShot(0, &cal, [&] { cal.exitButton()->click(); });
        EXPECT_EQ(cal.run(), QStringLiteral("*"));
        EXPECT_EQ(s.sw_calen_, QStringLiteral("*"));
        EXPECT_EQ(s.fe_calen_, before);
    }
    {
        CalendarDialog cal(s, 0, 0);
        // Building the second dialog already replaces the "*" left by the first one.
        EXPECT_EQ(s.sw_calen_, QStringLiteral(" "));
        QTimer::singleShot(0, &cal, [&] {
            cal.yearSpinner()->setValue(2024);
            cal.monthList()->setCurrentIndex(1);
            cal.dayButton(33)->click();
        });
        EXPECT_EQ(cal.run(), QString());
        EXPECT_EQ(s.sw_calen_, QString());
        EXPECT_EQ(s.fe_calen_, QDate(2024, 2, 29));
    }
}

TEST(CalendarTest, SheetKeepsItsShapeInEveryMonth) {
    shelltest::app();
    Session s;
    CalendarDialog cal(s, 10, 20);
    cal.show();
    auto* caption = cal.findChild<QWidget*>(QStringLiteral("titulo"));
    ASSERT_NE(caption, nullptr);
    struct Case {
        int year, month;
    } const cases[] = {{2021, 5}, {2026, 2}, {2024, 2}, {2026, 3}};  // six, four, five, five rows
    std::optional<QRect> first, salir;
    for (const Case& c : cases) {
        cal.yearSpinner()->setValue(c.year);
        cal.monthList()->setCurrentIndex(c.month - 1);
        // Applies the new month's layout now, so the geometry read below is not the previous
        // month's.
        cal.layout()->activate();
        QCoreApplication::processEvents();
        SCOPED_TRACE(c.year * 100 + c.month);
        EXPECT_EQ(caption->height(), caption->sizeHint().height());
        // The first month, the one with six rows, sets the reference; shorter months must leave
        // the title and the exit button exactly there.
        if (!first) {
            first = caption->geometry();
            salir = cal.findChild<QWidget*>(QStringLiteral("salir"))->geometry();
        }
        EXPECT_EQ(caption->geometry(), *first);
        EXPECT_EQ(cal.findChild<QWidget*>(QStringLiteral("salir"))->geometry(), *salir);
    }
}
