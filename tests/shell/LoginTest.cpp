// The login: proposed date and rates, the checks of "Ingresar" in order,
// the storing of the day's values and the rights applied to the menu.
#include "ShellFixture.h"
#include "shell/Login.h"
#include "shell/MainMenu.h"
#include "shell/Passwords.h"
#include "shell/UserScreens.h"
#include "data/Rates.h"

#include <QPointer>
#include <deque>

#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;
using data::Decimal;
using shelltest::row;
using shelltest::YearFolder;

namespace {

// Drives the login screen over a temporary year folder and checks what it leaves behind in the
// messages, the session, the menu lock and the rate tables. LoginRig builds everything the screen
// needs; a test fills the tables, calls open(), types, and presses a button or calls leaveDate().
// Leaving the date box loads the rates for that date, and "Ingresar" then runs its checks, stores
// the rates and unlocks the menu. The rows must therefore be in the tables before the date is
// left.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }
using data::dmy;

// A running login over a year folder with one user "ANA" / "clave" whose
// rights allow the first option only (utilidad 1) and refuse utilidad 2.
struct LoginRig {
    // The order of these members matters, since they are built in it: the session needs the folder
    // and the messenger, ctx needs the session and the window, and the menu needs ctx and the
    // registry.
    YearFolder year;
    RecordingMessenger msg;
    Session session;
    QMainWindow window;
    ScreenRegistry registry;
    ScreenContext ctx;
    std::unique_ptr<MainMenu> menu;
    int quits = 0;
    // Stays -1 until endProcess is called, so a test can tell "not called" from an exit code of 0.
    int ended = -1;
    // The window owns the screen. This pointer turns null if a test deletes the screen earlier.
    QPointer<LoginScreen> login;

    explicit LoginRig(QDate ini = QDate(2024, 1, 1), QDate fin = QDate(2024, 12, 31))
        : year(ini, fin), session(year.session(msg)), ctx{session, &window, nullptr, {}, {}, nullptr} {
        // The name is stored as "Ana" while the tests type "ana", so the lookup has to ignore
        // case. In CLAVE1 the "1" grants the first option and the "0" refuses the second.
        auto u = year.open("USUARIO");
        u->append(row(*u, {{"USUARIO", "Ana"}, {"CLAVE", hashPassword("clave")},
                           {"CLAVE1", "10"}, {"NO_USUARIO", 4}}));
        auto o = year.open("CN_OPCIO");
        o->append(row(*o, {{"NOM_MODULO", "AF"}, {"NOM_OPCION", "Nuevo usuario"}, {"NO_MODULOS", 3},
                           {"NOM_BAR", "utilidad"}, {"NO_BAR", 1}}));
        o->append(row(*o, {{"NOM_MODULO", "AF"}, {"NOM_OPCION", "Acceso"}, {"NO_MODULOS", 3},
                           {"NOM_BAR", "UTILIDAD"}, {"NO_BAR", 2}}));
        shell::registerScreens(registry);
        // Quitting is only counted here, so a cancelled login does not end the test program.
        ctx.quit = [this] { ++quits; };
        ctx.endProcess = [this](int code) { ended = code; };
        menu = std::make_unique<MainMenu>(window.menuBar(), ctx, registry);
        // ctx can point to the menu only once the menu exists, and both links are set before
        // input() runs.
        ctx.menuLock = menu.get();
        ctx.bars = menu.get();
        menu->input();
    }
    LoginScreen& open() {
        login = new LoginScreen(ctx, &window);
        return *login;
    }
    // Needs open() first, as it writes through the login pointer. It only fills the boxes: the
    // date is not left and no check runs until a test asks for it.
    void type(const QString& date, const QString& user, const QString& pw) {
        login->dateBox()->setText(date);
        login->userBox()->setText(user);
        login->passwordBox()->setText(pw);
    }
};

}  // namespace

// Whether today lies in the fiscal year is asked first. Outside it, the first day is proposed
// whatever the starting month; inside it, today is proposed for years starting in month 1, 4, 7 or
// 10 and nothing for one starting in month 2. The year from 1 February 2024 thus gives its first
// day in May 2026, but no date in May 2024.
TEST(LoginDate, Proposal) {
    struct Case {
        QDate ini, fin, today;
        std::optional<QDate> expected;
    } cases[] = {
        {{2024, 1, 1}, {2024, 12, 31}, {2024, 5, 6}, QDate(2024, 5, 6)},
        {{2024, 4, 1}, {2025, 3, 31}, {2024, 5, 6}, QDate(2024, 5, 6)},
        {{2024, 4, 1}, {2025, 3, 31}, {2025, 2, 6}, QDate(2025, 2, 6)},
        {{2024, 7, 1}, {2025, 6, 30}, {2025, 1, 9}, QDate(2025, 1, 9)},
        {{2024, 10, 1}, {2025, 9, 30}, {2024, 12, 31}, QDate(2024, 12, 31)},
        {{2024, 1, 1}, {2024, 12, 31}, {2026, 5, 6}, QDate(2024, 1, 1)},    // outside: first day
        {{2024, 2, 1}, {2025, 1, 31}, {2026, 5, 6}, QDate(2024, 2, 1)},     // whatever the month
        {{2024, 2, 1}, {2025, 1, 31}, {2024, 5, 6}, std::nullopt},          // inside, month 2
        {QDate(), QDate(), {2024, 5, 6}, std::nullopt},                     // no start date
    };
    for (const Case& c : cases)
        EXPECT_EQ(login::proposeDate(c.ini, c.fin, c.today), c.expected) << dmy(c.today).toStdString();
}

TEST(LoginScreenTest, UnusableFiscalYearIsRefused) {
    const QDate today = QDate::currentDate();
    QDate ini(today.year(), 2, 1);
    // The screen reads the real clock, so the year must start in February and still contain today.
    // On 15 January 2026 the first guess, 1 February 2026, lies ahead, and the year becomes 1
    // February 2025 to 31 January 2026.
    if (ini > today) ini = ini.addYears(-1);
    LoginRig rig(ini, ini.addYears(1).addDays(-1));
    LoginScreen& l = rig.open();
    EXPECT_FALSE(l.opened());
    EXPECT_TRUE(l.yearRefused());
    EXPECT_EQ(rig.ended, -1);  // the run ends, not the process
    ASSERT_EQ(rig.msg.shown().size(), 1u);
    EXPECT_EQ(rig.msg.entries[0].text, QStringLiteral("ERROR!!! En Gestion  "));
    EXPECT_EQ(rig.msg.entries[0].title, QStringLiteral("Gestion"));
    EXPECT_EQ(rig.msg.entries[0].icon, Icon::None);
    delete &l;
}

TEST(LoginScreenTest, ChecksInOrder) {
    LoginRig rig;
    LoginScreen& l = rig.open();
    ASSERT_TRUE(l.opened());
    // Padding that belongs to the two messages, which are compared in full.
    const QString e8(8, ' '), e17(17, ' ');
    struct Case {
        const char *date, *user, *pw;
        QString text, title;
        Icon icon;
        bool cleared;
    } cases[] = {
        {"01/01/2025", "ana", "clave", "La fecha no corresponde al periodo   01/01/2024  -  31/12/2024",
         "Fecha del Comprobante", Icon::Stop, false},
        {"31/12/2024", " ", "clave", "Ingrese el Nombre del Usuario ", "Usuario", Icon::None, false},
        {"31/12/2024", "ana", "  ", "Ingrese la Clave ", "Clave", Icon::None, false},
        {"31/12/2024", "anita", "clave", e8 + "El usuario no esta registrado" + e17, "Error",
         Icon::Information, true},
        {"31/12/2024", "ana", "clave1", e8 + "Contraseña incorrecta" + e17, "Error", Icon::Information, true},
    };
    // Each row passes the checks before its own and fails there. The same screen serves all rows,
    // so every box is typed again.
    for (const Case& c : cases) {
        // Without this the messages of earlier rows would still be counted below.
        rig.msg.entries.clear();
        rig.type(c.date, c.user, c.pw);
        l.okButton()->click();
        ASSERT_EQ(rig.msg.shown().size(), 1u) << c.user;
        EXPECT_EQ(rig.msg.entries[0].text, c.text);
        EXPECT_EQ(rig.msg.entries[0].title, c.title);
        EXPECT_EQ(rig.msg.entries[0].icon, c.icon);
        // A blank name or password leaves the boxes as typed, even a single space; an unknown user
        // or a wrong password empties both.
        EXPECT_EQ(l.userBox()->text(), c.cleared ? QString() : QString(c.user)) << c.user;
        if (c.cleared) {
            EXPECT_TRUE(l.passwordBox()->text().isEmpty());
        }
        EXPECT_TRUE(rig.menu->locked());
    }
    EXPECT_EQ(rig.session.name_usu_, QStringLiteral("ANA"));   // taken before the lookup
    EXPECT_EQ(rig.quits, 0);
    delete &l;
}

// The exchange rate and the UFV follow different rules. The rate comes from the latest row up to
// the date that is not 0, so 6.96 of 2 March wins over the 0 of 3 March; with no such row the
// earliest later row is used, even if it holds 0. The UFV comes from the day's own row only. A
// carried rate is stored after a yes, a typed one without a question, and a 0 not at all.
TEST(LoginScreenTest, AcceptedLoginStoresTheDayAndAppliesRights) {
    struct Case {
        const char* name;
        std::vector<std::pair<QDate, const char*>> tc;   // rows of CN_TC
        std::vector<std::pair<QDate, const char*>> ufv;  // rows of CN_UFV
        QDate date;
        const char* typedTc;    // nullptr: left as proposed
        const char* typedUfv;
        const char* shownTc;
        const char* shownUfv;
        const char* storedTc;   // nullptr: no row for the date
        const char* storedUfv;
        std::deque<bool> answers = {};  // to "store the carried rate?"
        // Tells whether the question must appear at all, so that an unexpected question fails as
        // well as a missing one.
        bool asked = false;
    } cases[] = {
        {"carried forward, left as proposed", {{{2024, 3, 2}, "6.96"}, {{2024, 3, 3}, "0"}}, {},
         {2024, 3, 5}, nullptr, nullptr, "6.96", "0.000000", nullptr, nullptr, {false}, true},
        {"carried forward, confirmed", {{{2024, 3, 2}, "6.96"}, {{2024, 3, 3}, "0"}}, {},
         {2024, 3, 5}, nullptr, nullptr, "6.96", "0.000000", "6.96", nullptr, {true}, true},
        {"earliest row after the date", {{{2024, 3, 9}, "6.97"}, {{2024, 3, 10}, "6.98"}}, {},
         {2024, 3, 5}, nullptr, nullptr, "6.97", "0.000000", nullptr, nullptr, {false}, true},
        {"earliest row holds 0", {{{2024, 3, 9}, "0"}, {{2024, 3, 10}, "6.98"}}, {}, {2024, 3, 5},
         nullptr, nullptr, "0.00", "0.000000", nullptr, nullptr},
        {"the day's own rate asks nothing", {{{2024, 3, 5}, "6.96"}}, {}, {2024, 3, 5}, nullptr,
         nullptr, "6.96", "0.000000", "6.96", nullptr},
        {"empty tables, typed values", {}, {}, {2024, 3, 5}, "6.86", "2.5", "6.86", "2.5", "6.86", "2.5"},
        {"typed over a carried rate", {{{2024, 3, 2}, "6.96"}}, {}, {2024, 3, 5}, "6.96", nullptr,
         "6.96", "0.000000", "6.96", nullptr},
        {"UFV of the day before only", {}, {{{2024, 3, 4}, "2.512345"}}, {2024, 3, 5}, nullptr, nullptr,
         "0.00", "0.000000", nullptr, nullptr},
        {"UFV of the day replaced", {}, {{{2024, 3, 5}, "2.512345"}}, {2024, 3, 5}, nullptr, "2.6",
         "0.00", "2.6", nullptr, "2.6"},
        {"all decimals kept", {{{2024, 3, 1}, "6.96512"}}, {{{2024, 3, 5}, "2.123456"}}, {2024, 3, 5},
         nullptr, nullptr, "6.97", "2.123456", "6.96512", "2.123456", {true}, true},
    };
    for (const Case& c : cases) {
        // A new folder for each case, as a rate stored by one case would be found by the next.
        LoginRig rig;
        {
            // The inner block closes both tables before the login screen opens them.
            auto tc = rig.year.open("CN_TC");
            for (const auto& [d, v] : c.tc) tc->append(row(*tc, {{"FECHA", d}, {"TC", dec(v)}}));
            auto ufv = rig.year.open("CN_UFV");
            for (const auto& [d, v] : c.ufv) ufv->append(row(*ufv, {{"FECHA", d}, {"UFV", dec(v)}}));
        }
        LoginScreen& l = rig.open();
        l.dateBox()->setText(dmy(c.date));
        // setText does not move the focus, so the step that loads the rates is called directly. It
        // comes before the typing below because it would replace typed rates.
        ASSERT_TRUE(l.leaveDate()) << c.name;
        if (c.typedTc) {
            l.rateBox()->setText(QString::fromLatin1(c.typedTc));
            // setText does not emit textEdited, which Qt sends only for a user's edits. Sending it
            // by hand marks the value as typed, which is why 6.96 typed over a carried 6.96 is
            // stored without a question.
            emit l.rateBox()->textEdited(l.rateBox()->text());
        }
        if (c.typedUfv) {
            l.ufvBox()->setText(QString::fromLatin1(c.typedUfv));
            emit l.ufvBox()->textEdited(l.ufvBox()->text());
        }
        // Compared before the login. The box shows the rate with two decimals, 6.97 for 6.96512,
        // while the table must later hold all five.
        EXPECT_EQ(l.rateBox()->text(), QString::fromLatin1(c.shownTc)) << c.name;
        EXPECT_EQ(l.ufvBox()->text(), QString::fromLatin1(c.shownUfv)) << c.name;
        l.userBox()->setText(QStringLiteral("ana"));
        // The stored hash was made from "clave", so a password in capitals must be accepted too.
        l.passwordBox()->setText(QStringLiteral("CLAVE"));
        rig.msg.answers = c.answers;
        l.okButton()->click();
        // Questions are not part of shown(), so this holds even for the cases that ask; they are
        // looked for among all entries below.
        EXPECT_TRUE(rig.msg.shown().empty()) << c.name;
        bool asked = false;
        for (const auto& e : rig.msg.entries) {
            if (e.kind != RecordingMessenger::Entry::Ask) continue;
            asked = true;
            EXPECT_TRUE(e.text.contains(dmy(c.date))) << c.name;
        }
        EXPECT_EQ(asked, c.asked) << c.name;

        auto tc = rig.year.open("CN_TC");
        auto ufv = rig.year.open("CN_UFV");
        std::vector<int> tcRows = rates::rowsOfDate(*tc, c.date);
        std::vector<int> ufvRows = rates::rowsOfDate(*ufv, c.date);
        if (c.storedTc) {
            // Exactly one row: a new value for a day that already has one must replace it, as 2.6
            // does with 2.512345, and not add a second.
            ASSERT_EQ(tcRows.size(), 1u) << c.name;
            EXPECT_EQ(tc->value(tcRows[0], "TC").toDecimal(), dec(c.storedTc)) << c.name;
        } else {
            EXPECT_TRUE(tcRows.empty()) << c.name;
        }
        if (c.storedUfv) {
            ASSERT_EQ(ufvRows.size(), 1u) << c.name;
            EXPECT_EQ(ufv->value(ufvRows[0], "UFV").toDecimal(), dec(c.storedUfv)) << c.name;
        } else {
            EXPECT_TRUE(ufvRows.empty()) << c.name;
        }
    }
}

TEST(LoginScreenTest, AcceptedLoginSetsTheUserAndUnlocksTheMenu) {
    LoginRig rig;
    LoginScreen& l = rig.open();
    l.show();
    rig.type(QStringLiteral("05/03/2024"), QStringLiteral(" ana "), QStringLiteral("clave"));
    l.okButton()->click();
    EXPECT_TRUE(rig.msg.shown().empty());
    // The spaces around the typed name are dropped and the rest is put in capitals.
    EXPECT_EQ(rig.session.name_usu_, QStringLiteral("ANA"));
    EXPECT_EQ(rig.session.binario_, QStringLiteral("10"));
    EXPECT_FALSE(rig.menu->locked());
    EXPECT_TRUE(rig.menu->reachable("utilidad", 1));
    EXPECT_FALSE(rig.menu->reachable("utilidad", 2));
    // A refused option stays visible in the menu and only stops being reachable.
    EXPECT_TRUE(rig.menu->action("UTILIDAD", 2)->isVisible());
    EXPECT_FALSE(l.isVisible());
    EXPECT_EQ(rig.quits, 0);
}

TEST(LoginScreenTest, ALoginRemovesTheWorkTablesOfEndedRunsAndKeepsHeldOnes) {
    LoginRig rig;
    data::TableDef d;
    d.name = "_LEFT123";
    d.fields = {{"CNO_CODIGO", 'C', 10, 0}};
    data::Table::create(rig.year.folder(), d);   // left by a program that ended after this one started
    // Made from the same definition but under a name of its own, read through name(). It stays
    // open during the login, while nothing holds _LEFT123.
    data::TempTable held(rig.year.folder(), d);  // open on another workstation
    LoginScreen& l = rig.open();
    l.show();
    rig.type(QStringLiteral("05/03/2024"), QStringLiteral("ana"), QStringLiteral("clave"));
    l.okButton()->click();
    EXPECT_FALSE(rig.menu->locked());
    EXPECT_FALSE(data::Table::exists(rig.year.folder(), "_LEFT123"));
    EXPECT_TRUE(data::Table::exists(rig.year.folder(), held.name()));
}

TEST(LoginScreenTest, CancelEndsTheRun) {
    LoginRig rig;
    LoginScreen& l = rig.open();
    l.show();
    l.cancelButton()->click();
    EXPECT_EQ(rig.quits, 1);
    EXPECT_TRUE(rig.menu->locked());
    EXPECT_FALSE(l.isVisible());
}

TEST(LoginScreenTest, LeavingTheDateBoxReplacesTypedRates) {
    LoginRig rig;
    {
        auto tc = rig.year.open("CN_TC");
        tc->append(row(*tc, {{"FECHA", QDate(2024, 3, 1)}, {"TC", dec("6.96")}}));
    }
    LoginScreen& l = rig.open();
    l.dateBox()->setText(QStringLiteral("05/03/2024"));
    ASSERT_TRUE(l.leaveDate());
    l.rateBox()->setText(QStringLiteral("7.10"));
    emit l.rateBox()->textEdited(l.rateBox()->text());
    // The date has not changed, yet leaving the box loads the rate again: the 6.96 of 1 March
    // replaces the typed 7.10.
    ASSERT_TRUE(l.leaveDate());
    EXPECT_EQ(l.rateBox()->text(), QStringLiteral("6.96"));
    // A date outside the year is refused and the boxes keep their values.
    l.rateBox()->setText(QStringLiteral("7.10"));
    l.dateBox()->setText(QStringLiteral("05/03/2023"));
    EXPECT_FALSE(l.leaveDate());
    EXPECT_EQ(rig.msg.lastShown(),
              QStringLiteral("La fecha no corresponde al periodo   01/01/2024  -  31/12/2024"));
    // The refusal comes before the rates are loaded, so 7.10 is still there.
    EXPECT_EQ(l.rateBox()->text(), QStringLiteral("7.10"));
    // A day that does not exist is told as such, before the period.
    l.dateBox()->setText(QStringLiteral("30/02/2024"));
    EXPECT_FALSE(l.leaveDate());
    EXPECT_EQ(rig.msg.lastShown(), QStringLiteral("Fecha no válida: 30/02/2024"));
    delete &l;
}

TEST(LoginScreenTest, UserBoxIsLeftOnlyWithEnterTabOrArrows) {
    LoginRig rig;
    LoginScreen& l = rig.open();
    l.show();
    l.activateWindow();
    // The focus checks below need an active window, since focusWidget() follows the window that
    // has the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&l));
    l.dateBox()->setText(QStringLiteral("05/03/2024"));
    // With the password already filled in, a click that got through would log in, so the locked
    // menu proves that it was held back.
    l.passwordBox()->setText(QStringLiteral("clave"));
    l.userBox()->setFocus();
    QTest::keyClicks(l.userBox(), QStringLiteral("ana"));
    // A click on "Ingresar" right after typing leaves the focus in the box
    // and does not log in.
    QTest::mouseClick(l.okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), l.userBox());
    EXPECT_TRUE(rig.menu->locked());
    EXPECT_TRUE(l.isVisible());
    // A click on the password box takes the focus there, and the password
    // typed next never shows in clear.
    l.passwordBox()->clear();
    QTest::mouseClick(l.passwordBox(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), l.passwordBox());
    // Typed into whichever box has the focus, as a user would. Had the focus stayed behind, the
    // password would appear in the user box, which the next check would catch.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("clave"));
    EXPECT_EQ(l.userBox()->text(), QStringLiteral("ana"));
    EXPECT_EQ(l.passwordBox()->text(), QStringLiteral("clave"));
    EXPECT_EQ(l.passwordBox()->echoMode(), QLineEdit::Password);
    // Tab first, then the click logs in.
    l.userBox()->setFocus();
    // Tab is an accepted way out of the user box, so the same click that was ignored before now
    // reaches the button.
    QTest::keyClick(l.userBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), l.passwordBox());
    QTest::mouseClick(l.okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.menu->locked());
    EXPECT_TRUE(rig.msg.shown().empty());
}
