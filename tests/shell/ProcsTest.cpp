// The procedure library: fiscal month, text comparison, centred wait message.
#include "ShellFixture.h"
#include "shell/Procs.h"

#include <QElapsedTimer>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;

// Months from the start month onward belong to the year of ini, earlier ones to the year of fin.
// With April 2021 to March 2022, month 12 gives 2021 and month 2 gives 2022, and the day count
// follows that year, so February has 28 days.
TEST(FiscalMonth, YearAndDaysForEveryStartMonth) {
    struct Case {
        QDate ini, fin;
        int month, year, days;
    } cases[] = {
        {{2021, 4, 1}, {2022, 3, 31}, 4, 2021, 30},
        {{2021, 4, 1}, {2022, 3, 31}, 12, 2021, 31},
        {{2021, 4, 1}, {2022, 3, 31}, 2, 2022, 28},
        {{2021, 4, 1}, {2022, 3, 31}, 3, 2022, 31},
        {{2024, 1, 1}, {2024, 12, 31}, 2, 2024, 29},
        {{2100, 1, 1}, {2100, 12, 31}, 2, 2100, 28},   // not a leap year
        {{2000, 1, 1}, {2000, 12, 31}, 2, 2000, 29},   // divisible by 400
        {{2023, 7, 1}, {2024, 6, 30}, 7, 2023, 31},
        {{2023, 7, 1}, {2024, 6, 30}, 6, 2024, 30},
        {{2023, 7, 1}, {2024, 6, 30}, 2, 2024, 29},
        {{2023, 10, 1}, {2024, 9, 30}, 10, 2023, 31},
        {{2023, 10, 1}, {2024, 9, 30}, 9, 2024, 30},
        {{2099, 10, 1}, {2100, 9, 30}, 2, 2100, 28},
    };
    for (const Case& c : cases) {
        int year = 0, days = 0;
        fiscalMonth(c.ini, c.fin, c.month, year, days);
        EXPECT_EQ(year, c.year) << c.ini.toString().toStdString() << " month " << c.month;
        EXPECT_EQ(days, c.days) << c.ini.toString().toStdString() << " month " << c.month;
    }
}

TEST(FiscalMonth, OtherStartMonthKeepsYearAndOddMonthsHaveThirtyDays) {
    // 1999 is a marker that shows whether year gets written. A period starting in February leaves
    // it alone, and the days are then those of February 1999, 28; February 2024 would have given
    // 29.
    int year = 1999, days = 0;
    fiscalMonth(QDate(2024, 2, 1), QDate(2025, 1, 31), 2, year, days);
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(days, 28);   // from the year it kept
    fiscalMonth(QDate(2024, 1, 1), QDate(2025, 1, 31), 13, year, days);
    // Month 13 is outside the calendar and falls back to 30 days instead of failing.
    EXPECT_EQ(days, 30);
}

TEST(Environment, TextsCompareExactlyIgnoringTrailingBlanks) {
    // A comparison that stops at the end of the shorter text would call these equal. Only blanks
    // at the end are ignored; the leading blank two lines below counts.
    EXPECT_FALSE(sameText(QStringLiteral("ABC"), QStringLiteral("AB")));
    EXPECT_TRUE(sameText(QStringLiteral("AB   "), QStringLiteral("AB")));
    EXPECT_FALSE(sameText(QStringLiteral(" AB"), QStringLiteral("AB")));
    EXPECT_FALSE(sameText(QStringLiteral("AB"), QString()));
}

TEST(WaitWindow, DefaultsAndOptions) {
    RecordingMessenger m;
    waitWindowsCentrado(m);
    // The time is given in seconds and recorded in milliseconds, so 2 becomes 2000 below.
    waitWindowsCentrado(m, QStringLiteral("Generando"), QStringLiteral("nowait"), 2);
    // The number 5 stands where the option text belongs and the text "3" where the seconds belong.
    // Both are dropped, so the entry keeps the defaults, 0 ms and no nowait.
    waitWindowsCentrado(m, QStringLiteral("X"), 5, QStringLiteral("3"));  // wrong kinds ignored
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].text, QStringLiteral("Presione una tecla para continuar..."));
    EXPECT_EQ(m.entries[0].ms, 0);
    EXPECT_FALSE(m.entries[0].noWait);
    EXPECT_EQ(m.entries[1].ms, 2000);
    EXPECT_TRUE(m.entries[1].noWait);
    EXPECT_EQ(m.entries[2].ms, 0);
    EXPECT_FALSE(m.entries[2].noWait);
}

TEST(Mouse, RightButtonActsAsEnter) {
    shelltest::app();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    // The click and the Enter it turns into should reach an edit that really has the focus, so the
    // test waits for the window to become active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    int enters = 0;
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++enters; });
    {
        // The filter works from its construction to its destruction, so the inner block sets
        // exactly how long the right button counts as Enter.
        RightButtonEnter filter;
        QTest::mouseClick(&edit, Qt::RightButton);
        EXPECT_EQ(enters, 1);
    }
    QTest::mouseClick(&edit, Qt::RightButton);   // only while the filter lives
    EXPECT_EQ(enters, 1);
}

TEST(WaitWindow, WaitsForAKeyOrTheTimeOut) {
    shelltest::app();
    QtMessenger m;
    QWidget target;
    // The wait below blocks, so the key press has to be queued beforehand; the timer fires from
    // the event loop that runs inside the wait.
    QTimer::singleShot(30, &target, [&] { QTest::keyClick(&target, Qt::Key_X); });
    // The pressed key comes back as its text, while a wait that runs out returns an empty string.
    EXPECT_EQ(waitWindowsCentrado(m, QStringLiteral("Listo")), QStringLiteral("x"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(waitWindowsCentrado(m, QStringLiteral("Listo"), QString(), 0.2), QString());
    // The time-out is 0.2 s, or 200 ms. The bound of 150 leaves room for a timer that fires a
    // little early, and there is no upper bound, so a slow machine does not fail the test.
    EXPECT_GE(t.elapsed(), 150);
}

TEST(Failures, StoreErrorsOfAButtonAreShown) {
    RecordingMessenger m;
    // A TableError thrown by the action is caught, its text is shown and false is returned; an
    // action that ends normally gives true.
    EXPECT_FALSE(reportFailures(m, [] { throw data::TableError(QStringLiteral("USUARIO.DBF dañado")); }));
    EXPECT_EQ(m.lastShown(), QStringLiteral("USUARIO.DBF dañado"));
    EXPECT_TRUE(reportFailures(m, [] {}));
}

TEST(WaitWindow, TransientMessageGoesAtTheNextKey) {
    shelltest::app();
    QtMessenger m;
    QWidget target;
    m.transient(QStringLiteral("USUARIO  Rosa    REGISTRADO"));
    // The label is looked up by its text among the top-level widgets, and a hidden one counts as
    // gone.
    auto shownLabel = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() &&
                                                   l->text() == QStringLiteral("USUARIO  Rosa    REGISTRADO"))
                return true;
        return false;
    };
    EXPECT_TRUE(shownLabel());
    // The key goes to a widget that has nothing to do with the message, so the message must notice
    // keys anywhere in the application.
    QTest::keyClick(&target, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shownLabel());

    // A move of the mouse makes it go as well.
    target.resize(200, 200);
    target.show();
    // The pointer is placed before the message appears, so the step from (10, 10) to (60, 60)
    // below is a real movement made while the message is up.
    QCursor::setPos(target.mapToGlobal(QPoint(10, 10)));
    m.transient(QStringLiteral("USUARIO  Rosa    REGISTRADO"));
    EXPECT_TRUE(shownLabel());
    QCursor::setPos(target.mapToGlobal(QPoint(60, 60)));
    QTest::mouseMove(&target, QPoint(60, 60));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shownLabel());
}
