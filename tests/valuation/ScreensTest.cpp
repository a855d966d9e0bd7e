// The run, closing and opening screens driven through their widgets,
// offscreen, with the messages recorded.
#include "Fixture.h"

#include "rates/RateRules.h"
#include "shell/Screens.h"
#include "valuation/Closing.h"
#include "valuation/ClosingScreen.h"
#include "valuation/MonthControl.h"
#include "valuation/OpeningScreen.h"
#include "valuation/RunScreen.h"
#include "valuation/ValuationScreens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace vt;
using shell::Icon;
using Entry = shell::RecordingMessenger::Entry;

namespace {

// QApplication keeps a reference to argc and goes on using argv for as long as it lives, so both
// stand at namespace scope instead of inside the set-up function. The array ends in a null
// pointer, as main's does.
int argc = 1;
char arg0[] = "valuation_tests";
char* argv[] = {arg0, nullptr};

// Counts how often the menu is taken and given back. A screen adds one input when it is built and
// one output when it goes, so equal counts at the end of a test show that the menu was returned.
struct CountingLock : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

// A year folder with its company row, rate tables and module settings, and
// a session over it.
struct Desk {
    // The kind goes both to the year folder and to AF_CODIG: 1 values by exchange rate (TC), 2 by
    // UFV. The company row and the session take the same start and end, so the screens see one
    // consistent fiscal year wherever they look it up.
    explicit Desk(int openMonth = 1, int kind = 2, QDate start = QDate(2024, 1, 1), const QString& at = {})
        : year(openMonth, kind, at) {
        // Tables already in the folder are left as they are; creation covers just the ones that
        // are absent. The definition is dereferenced directly, so a name added to this list must
        // be known to findTableDef.
        for (const char* t : {"CN_TC", "CN_UFV", "AF_CODIG"})
            if (!Table::exists(year.path, t)) Table::create(year.path, *data::findTableDef(t));
        // A fiscal year ends the day before its first anniversary: a start of 01/04/2024 gives
        // 31/03/2025, a start of 01/01/2024 gives 31/12/2024.
        const QDate end = start.addYears(1).addDays(-1);
        {
            auto emp = year.open("EMPRESAS");
            Record r = emp->blank();
            r.set("DIR1", "VOLMINAR");
            r.set("SDIR1", "01-EMPRE");
            // The folder name of the year follows the fiscal start, not the end. The opening tests
            // rely on it: with 2024 here they expect the source path to end in 2023.
            r.set("SDIR2", QString::number(start.year()));
            r.set("FECHA_INI", start);
            r.set("FECHA_FIN", end);
            emp->append(r);
        }
        {
            auto codig = year.open("AF_CODIG");
            Record r = codig->blank();
            r.set("TC_UFV", kind);
            codig->append(r);
        }
        session.folder = year.path;
        // The session holds the address of this desk's own recorder, so the desk has to stay in
        // place and outlive the screens opened over it.
        session.messenger = &msg;
        session.fecha_inie = start;
        session.fecha_fine = end;
        session.mes_inicio = start.month();
    }
    // Session, recorder and menu lock are the working parts here; there is no main window, no tool
    // bars and no quit handler, so a screen driven through this context has to do its work without
    // them.
    shell::ScreenContext context() {
        return shell::ScreenContext{.session = session, .mainWindow = nullptr, .menuLock = &menu, .quit = {},
                                    .endProcess = {}, .bars = nullptr};
    }
    // Adds one day's row to CN_TC or CN_UFV. The value column is picked by table name, and
    // anything other than CN_TC is taken as a UFV table.
    void rate(const char* table, QDate d, const char* value, const char* previousYear = nullptr) const {
        auto t = year.open(table);
        Record r = t->blank();
        r.set("FECHA", d);
        r.set(QString::fromLatin1(table) == "CN_TC" ? "TC" : "UFV", dec(value));
        // Set for UFV rows alone: it is the closing UFV of the year before, which the first fiscal
        // month takes as its start value.
        if (previousYear) r.set("UFV_GESANT", dec(previousYear));
        t->append(r);
    }

    // Declared first, so it is destroyed last: the folder outlives the session, recorder and lock
    // declared after it.
    YearFolder year;
    shell::Session session;
    shell::RecordingMessenger msg;
    CountingLock menu;
};

class Screens : public ::testing::Test {
protected:
    // Widgets need an application object and a process may hold just one, hence the test on qApp.
    // It is not deleted, so it stays for whatever runs later in the same process.
    static void SetUpTestSuite() {
        if (!qApp) new QApplication(argc, argv);
    }
    // Finds a widget by object name, which makes these names part of what the tests fix. EXPECT is
    // used because ASSERT cannot return from a function that has a result. Callers use the pointer
    // at once, so the name must exist in the screen.
    template <typename W>
    static W* child(QWidget* w, const QString& name) {
        W* c = w->findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static QString text(QWidget* w, const char* name) { return child<QLineEdit>(w, name)->text(); }
    // Asks whether the widget was hidden explicitly. isVisible() would be false for every child of
    // a screen that has not been shown, and several tests never call show().
    static bool shown(QWidget* w, const char* name) { return !child<QWidget>(w, name)->isHidden(); }
    // The number is the calendar month, 1 for January, whatever month the fiscal year starts in.
    // The same holds for the option buttons.
    static QCheckBox* status(QWidget* w, int m) { return child<QCheckBox>(w, QStringLiteral("chk_mes_%1").arg(m)); }
    static QRadioButton* option(QWidget* w, int m) {
        return child<QRadioButton>(w, QStringLiteral("opt_mes_%1").arg(m));
    }
    // Keeps the plain messages and drops questions and wait notices, so a test can count what the
    // user was told without counting what was asked.
    static std::vector<Entry> shownEntries(const shell::RecordingMessenger& msg) {
        std::vector<Entry> out;
        for (const auto& e : msg.entries)
            if (e.kind == Entry::Show) out.push_back(e);
        return out;
    }
};

}  // namespace

// Opens the screen over a year with January and February closed and March open, where the index
// kind is missing (0) in both the open month and the module settings. January still holds kind 2,
// the value both end up with.
TEST_F(Screens, RunScreenOpensWithTheMonthStatesAndRepairsTheIndexKind) {
    Desk desk(3, 2);
    desk.year.setMonth(1, {{"PROCESADO", "S"}});
    desk.year.setMonth(2, {{"PROCESADO", "S"}});
    // The stored UFV pair lets the test tell values read from the month control from values looked
    // up in CN_UFV, which has no rows here.
    desk.year.setMonth(3, {{"TC_UFV", 0}, {"UFV_INI", dec("2.400000")}, {"UFV_FIN", dec("2.410000")}});
    {
        auto codig = desk.year.open("AF_CODIG");
        codig->replace(codig->scan().front(), {{"TC_UFV", 0}});
    }
    auto ctx = desk.context();
    // A QPointer turns null when its widget is destroyed, which is how the tests see that a screen
    // has closed and deleted itself.
    QPointer<valuation::RunScreen> s = new valuation::RunScreen(ctx);
    ASSERT_TRUE(s->isReady());
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(s->windowTitle(), "       MODULO : Activos Fijos");
    EXPECT_EQ(child<QLabel>(s, "lbl_titulo")->text(), "PROCESO DE DEPRECIACION Y ACTUALIZACION");
    // The title line follows January's kind (2) until a month is chosen.
    EXPECT_EQ(child<QLabel>(s, "lbl_calculo")->text(),
              "CALCULO AL MES DE XXXXXXX  EL INDICE PARA LA ACTUALIZACION ES UFV");

    // The open month's kind 0 became 2, in AF_CTRLM and AF_CODIG.
    auto months = valuation::readMonths(*desk.year.open("AF_CTRLM"));
    // The vector starts at zero, so index 2 is March.
    EXPECT_EQ(months[2].tcUfv, 2);
    EXPECT_EQ(desk.year.open("AF_CODIG")->read(1).get("TC_UFV").toInt(), 2);

    // States: closed months cannot be chosen; the open one is red.
    EXPECT_EQ(status(s, 1)->text(), "Procesado");
    EXPECT_TRUE(status(s, 1)->isChecked());
    EXPECT_FALSE(option(s, 1)->isEnabled());
    EXPECT_EQ(status(s, 3)->text(), "Procesado (sin cierre)");
    // The box is ticked for closed and open months alike; the text and the red colour tell them
    // apart. The label follows the month's state, not its valuation rows: nothing has been run
    // here, and AF_ITEMM is still empty at the end.
    EXPECT_TRUE(status(s, 3)->isChecked());
    EXPECT_TRUE(status(s, 3)->styleSheet().contains("#8b0000"));
    EXPECT_EQ(status(s, 4)->text(), "No fué Procesado");
    EXPECT_FALSE(status(s, 4)->isChecked());
    EXPECT_TRUE(option(s, 4)->isEnabled());
    for (int m = 1; m <= 12; ++m) EXPECT_FALSE(status(s, m)->isEnabled());

    // The first month not yet opened is pre-selected, nothing looked up: the
    // dates show today, the UFV pair the open month's stored values.
    EXPECT_TRUE(option(s, 4)->isChecked());
    // Pre-selecting a month does not count as choosing it. The clock's date stays in both boxes
    // until the open month is clicked.
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(text(s, "txt_fe_ini"), today);
    EXPECT_EQ(text(s, "txt_fe_fin"), today);
    EXPECT_EQ(text(s, "txt_ufv_ini"), "2.400000");
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.410000");
    EXPECT_TRUE(shown(s, "txt_ufv_ini"));
    EXPECT_FALSE(shown(s, "txt_tc_ini"));
    EXPECT_FALSE(shown(s, "lbl_tc_fin"));
    EXPECT_TRUE(desk.msg.entries.empty());

    // Choosing a month that is not open: message, boxes unchanged.
    option(s, 5)->click();
    ASSERT_EQ(desk.msg.entries.size(), 1u);
    EXPECT_EQ(desk.msg.entries[0].text, "Seleccione el mes pendiente de Cierre ");
    EXPECT_EQ(desk.msg.entries[0].title, "Mes a Actualizar");
    EXPECT_EQ(text(s, "txt_fe_ini"), today);

    // Cancelar: nothing written but the repair, the menu given back.
    const auto ctrlBefore = desk.year.rows("AF_CTRLM");
    // The control rows were read after the repair, so the comparison below covers what cancelling
    // does and leaves the repair out.
    child<QPushButton>(s, "cmd_cancelar")->click();
    // The screen is deleted through a posted event and no event loop runs in a test, so the event
    // has to be delivered by hand before the pointer can be seen to be null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 1);
    const auto ctrlAfter = desk.year.rows("AF_CTRLM");
    for (size_t i = 0; i < ctrlAfter.size(); ++i) expectSameRow(ctrlAfter[i], ctrlBefore[i], "AF_CTRLM");
    EXPECT_EQ(desk.year.count("AF_ITEMM"), 0);
}

// Clicks the open month under different fiscal years and index kinds, and checks the dates, the
// index pair and the title that result. The start date is the last day of the month before; the
// end date is the last day of the month itself.
TEST_F(Screens, RunScreenDerivesTheMonthsDatesAndIndexValues) {
    struct Case {
        const char* name;
        QDate fiscalStart;
        int month, kind;
        const char *feIni, *feFin, *iIni, *iFin;
        const char* title;
    };
    // April 2024 as first fiscal month starts at 2.450000, the previous year's closing UFV, and
    // not at the 2.440000 of 31/03. May starts at the 2.460000 of 30/04. By exchange rate, May
    // starts at 6.960, the rate of 01/05, although its start date reads 30/04/2024. Months without
    // rate rows show zeros, with 6 decimals for UFV and 3 for TC.
    const std::vector<Case> cases = {
        {"first fiscal month, UFV: the previous year's closing UFV", QDate(2024, 4, 1), 4, 2, "31/03/2024",
         "30/04/2024", "2.450000", "2.460000", "CALCULO AL MES DE ABRIL  EL INDICE PARA LA ACTUALIZACION ES UFV"},
        {"a later month, UFV: the UFV of the day before", QDate(2024, 4, 1), 5, 2, "30/04/2024", "31/05/2024",
         "2.460000", "2.470000", "CALCULO AL MES DE MAYO  EL INDICE PARA LA ACTUALIZACION ES UFV"},
        {"exchange rate: the rate of the month's first day", QDate(2024, 4, 1), 5, 1, "30/04/2024", "31/05/2024",
         "6.960", "6.980", "CALCULO AL MES DE MAYO  EL INDICE PARA LA ACTUALIZACION ES TC"},
        {"January of the next calendar year", QDate(2024, 4, 1), 1, 2, "31/12/2024", "31/01/2025", "0.000000",
         "0.000000", "CALCULO AL MES DE ENERO  EL INDICE PARA LA ACTUALIZACION ES UFV"},
        {"February of a leap year", QDate(2024, 1, 1), 2, 1, "31/01/2024", "29/02/2024", "0.000", "0.000",
         "CALCULO AL MES DE FEBRERO  EL INDICE PARA LA ACTUALIZACION ES TC"},
        {"February of a common year", QDate(2023, 1, 1), 2, 1, "31/01/2023", "28/02/2023", "0.000", "0.000",
         "CALCULO AL MES DE FEBRERO  EL INDICE PARA LA ACTUALIZACION ES TC"},
    };
    for (const auto& c : cases) {
        Desk desk(c.month, c.kind, c.fiscalStart);
        // The same rows serve all the cases. Neighbouring days hold different values, so a lookup
        // one day off, such as 6.95 for 6.96, shows up as a wrong text.
        desk.rate("CN_UFV", QDate(2024, 3, 31), "2.440000", "2.450000");
        desk.rate("CN_UFV", QDate(2024, 4, 30), "2.460000", "2.450000");
        desk.rate("CN_UFV", QDate(2024, 5, 31), "2.470000", "2.450000");
        desk.rate("CN_TC", QDate(2024, 4, 30), "6.95000");
        desk.rate("CN_TC", QDate(2024, 5, 1), "6.96000");
        desk.rate("CN_TC", QDate(2024, 5, 31), "6.98000");
        auto ctx = desk.context();
        auto* s = new valuation::RunScreen(ctx);
        ASSERT_TRUE(s->isReady()) << c.name;
        option(s, c.month)->click();
        EXPECT_TRUE(desk.msg.entries.empty()) << c.name;
        EXPECT_EQ(child<QLabel>(s, "lbl_calculo")->text(), c.title) << c.name;
        EXPECT_EQ(text(s, "txt_fe_ini"), c.feIni) << c.name;
        EXPECT_EQ(text(s, "txt_fe_fin"), c.feFin) << c.name;
        // The kind decides which pair of boxes is filled and shown; the other pair must be hidden.
        const char* ini = c.kind == 2 ? "txt_ufv_ini" : "txt_tc_ini";
        const char* fin = c.kind == 2 ? "txt_ufv_fin" : "txt_tc_fin";
        EXPECT_EQ(text(s, ini), c.iIni) << c.name;
        EXPECT_EQ(text(s, fin), c.iFin) << c.name;
        EXPECT_TRUE(shown(s, ini)) << c.name;
        EXPECT_FALSE(shown(s, c.kind == 2 ? "txt_tc_ini" : "txt_ufv_ini")) << c.name;
        // The end date is fixed unless the month is set to per-day valuation, which has its own
        // test below.
        EXPECT_TRUE(child<QLineEdit>(s, "txt_fe_fin")->isReadOnly()) << c.name;
        // The session's year follows the month's end date, not the fiscal start: January in the
        // year begun in April 2024 gives 2025.
        EXPECT_EQ(desk.session.aaaa_, rates::parseDmy(c.feFin).year()) << c.name;
        // Deleted inside the loop, while the desk whose session, recorder and menu lock the screen
        // uses is still alive.
        delete s;
    }
}

// Takes the run from the question through a refusal, then an acceptance, to the stored rows.
TEST_F(Screens, RunScreenRunsTheMonthWithProgressAndCloses) {
    Desk desk(1, 2);
    desk.year.add("ACT-0001");
    desk.year.add("ACT-0002", {{"CORRE", "00002"}, {"NO_RUBRO", kLand}});
    // One row feeds both boxes: January is the first fiscal month, so its start is the previous
    // year's 2.300000, and its end is this day's 2.311500.
    desk.rate("CN_UFV", QDate(2024, 1, 31), "2.311500", "2.300000");
    auto ctx = desk.context();
    QPointer<valuation::RunScreen> s = new valuation::RunScreen(ctx);
    ASSERT_TRUE(s->isReady());
    s->show();
    option(s, 1)->click();
    EXPECT_EQ(text(s, "txt_ufv_ini"), "2.300000");
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.311500");

    // No at the question: the screen stays, no valuation row.
    child<QPushButton>(s, "cmd_aceptar")->click();
    // No answer was queued, and the recorder takes an unanswered question as No.
    ASSERT_FALSE(desk.msg.entries.empty());
    EXPECT_EQ(desk.msg.entries.back().kind, Entry::Ask);
    EXPECT_EQ(desk.msg.entries.back().text,
              "Verifique los datos : (Fecha Inicio y Final) (UFV Inicio y Final) \n\n"
              "Fecha Inicio : 31/12/2023    Fecha Final : 31/01/2024\n"
              "UFV Inicio : 2.300000    UFV Final : 2.311500\n\n Desea Continuar ?");
    EXPECT_EQ(desk.msg.entries.back().title, "Verificación de Datos");
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(desk.year.count("AF_ITEMM"), 0);
    // A refused run must leave the button usable, since the same screen is used for the second
    // try.
    EXPECT_TRUE(child<QPushButton>(s, "cmd_aceptar")->isEnabled());

    // Yes: the month is run, the completion shown, the screen closed.
    desk.msg.entries.clear();
    // One queued answer for the one question. The entries were cleared just before, so the
    // question is entry 0, the wait notice entry 1 and the completion message the last.
    desk.msg.answers = {true};
    auto* bar = child<QWidget>(s, "bar_progreso");
    EXPECT_TRUE(bar->isHidden());
    child<QPushButton>(s, "cmd_aceptar")->click();
    ASSERT_GE(desk.msg.entries.size(), 3u);
    EXPECT_EQ(desk.msg.entries[1].kind, Entry::Wait);
    EXPECT_EQ(desk.msg.entries[1].text, "P R O C E S A N D O\n\n           Espere...");
    EXPECT_TRUE(desk.msg.entries[1].noWait);
    EXPECT_EQ(desk.msg.lastShown(), "Proceso de actualizacion y Depreciacion Concluido");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 1);
    const auto rows = desk.year.rows("AF_ITEMM");
    // Both assets get a row, the one in the land group included.
    ASSERT_EQ(rows.size(), 2u);
    // The factor is 2.311500 / 2.300000 = 1.005, and 12000.00 times 1.005 is 12060.00.
    EXPECT_EQ(rows[0].num("VALORINIA"), dec("12060.00"));
    EXPECT_EQ(rows[0].get("ANIO_GEST").toInt(), 2024);
    // The row keeps the same dates as the boxes, so its start is the day before the month begins.
    EXPECT_EQ(rows[0].date("FE_INI"), QDate(2023, 12, 31));
    EXPECT_EQ(rows[0].date("FE_FIN"), QDate(2024, 1, 31));
}

// The boxes show an exchange rate with 3 decimals; the month control and the
// assets take the rate as the rate table holds it.
TEST_F(Screens, RunScreenStoresTheRateTablesPrecision) {
    Desk desk(1, 1);
    desk.year.add("ACT-0001");
    // Five decimals on purpose. 6.97543 shows as 6.975 and 6.98467 as 6.985, so the boxes round
    // rather than cut, and a value read back from them would no longer match the table.
    desk.rate("CN_TC", QDate(2024, 1, 1), "6.97543");
    desk.rate("CN_TC", QDate(2024, 1, 31), "6.98467");
    auto ctx = desk.context();
    QPointer<valuation::RunScreen> s = new valuation::RunScreen(ctx);
    ASSERT_TRUE(s->isReady());
    option(s, 1)->click();
    EXPECT_EQ(text(s, "txt_tc_ini"), "6.975");
    EXPECT_EQ(text(s, "txt_tc_fin"), "6.985");
    desk.msg.answers = {true};
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "Proceso de actualizacion y Depreciacion Concluido");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto months = desk.year.rows("AF_CTRLM");
    ASSERT_FALSE(months.empty());
    // Fails if the run takes its rates from the text of the boxes, which would store 6.975 and
    // 6.985.
    EXPECT_EQ(months[0].num("TC_INI"), dec("6.97543"));
    EXPECT_EQ(months[0].num("TC_FIN"), dec("6.98467"));
    // The assets' own fields hold 3 decimals, as the valuation takes them.
    const auto rows = desk.year.rows("AF_ITEMM");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].num("TC_INI"), dec("6.975"));
    EXPECT_EQ(rows[0].num("TC_FIN"), dec("6.985"));
    // Does nothing when the screen has already deleted itself, as the QPointer is then null;
    // otherwise it frees the screen.
    delete s;
}

// Two refusals in a row on one screen: first a month that is not the open one, then the open month
// without index values. Neither may close the screen or give the menu back.
TEST_F(Screens, RunScreenRefusalsKeepTheScreenOpen) {
    Desk desk(1, 2);
    desk.year.add("ACT-0001");
    auto ctx = desk.context();
    QPointer<valuation::RunScreen> s = new valuation::RunScreen(ctx);
    // Pre-selected February is not open: the run names the open month.
    child<QPushButton>(s, "cmd_aceptar")->click();
    // January is open, so the screen pre-selects February, and accepting without a click tries to
    // run that month.
    auto shownNow = shownEntries(desk.msg);
    ASSERT_EQ(shownNow.size(), 1u);
    EXPECT_EQ(shownNow[0].text, "El mes de  ENERO  no fué cerrado, cierre para procesar el siguiente mes");
    // January chosen without UFV values in CN_UFV.
    option(s, 1)->click();
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "Indice UFV Inexistente, Registre en Indice UFV ");
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 0);
    // Destroying the screen without Cancelar also returns the menu, so the release does not hang
    // on the button.
    delete s;
    EXPECT_EQ(desk.menu.outputs, 1);
}

// With SW_ACT_FE set to 1 the month may be valued up to a chosen day, so the end date can be
// edited and its UFV follows the day typed.
TEST_F(Screens, RunScreenPerDayMonth) {
    Desk desk(3, 2);
    desk.year.setMonth(3, {{"SW_ACT_FE", 1}});
    // 29/02/2024 is the day before March begins and supplies the start value; the rows of 15/03
    // and 31/03 are the two possible end values.
    desk.rate("CN_UFV", QDate(2024, 2, 29), "2.400000", "2.300000");
    desk.rate("CN_UFV", QDate(2024, 3, 31), "2.420000", "2.300000");
    desk.rate("CN_UFV", QDate(2024, 3, 15), "2.410000", "2.300000");
    auto ctx = desk.context();
    auto* s = new valuation::RunScreen(ctx);
    s->show();
    QApplication::setActiveWindow(s);
    option(s, 3)->click();
    auto* end = child<QLineEdit>(s, "txt_fe_fin");
    EXPECT_FALSE(end->isReadOnly());
    EXPECT_EQ(end->text(), "31/03/2024");
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.420000");

    // A day of the month: its UFV becomes the end value.
    end->setText("15/03/2024");
    // setText does not raise the signal that ends an edit, so the handler for leaving the box is
    // called directly.
    s->leaveEndDate();
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.410000");
    EXPECT_TRUE(desk.msg.entries.empty());
    // A day without a UFV row keeps the end value; a day of another month
    // is told, and the run refuses it.
    end->setText("02/04/2024");
    s->leaveEndDate();
    // 02/04/2024 has no row in CN_UFV, so the 2.410000 of 15/03 stays in the box. The wrong month
    // is reported separately and does not clear it.
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.410000");
    ASSERT_EQ(desk.msg.entries.size(), 1u);
    EXPECT_EQ(desk.msg.entries[0].text, "La actualización y Depreciación por dia debe ser del MES SELECCIONADO");
    EXPECT_EQ(desk.msg.entries[0].icon, Icon::Stop);
    // With an asset on file, the empty AF_ITEMM below shows that the run was refused, and not that
    // there was nothing to value.
    desk.year.add("ACT-0001");
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "La actualización y Depreciación por dia debe ser del MES SELECCIONADO");
    EXPECT_EQ(desk.year.count("AF_ITEMM"), 0);
    // A day that does not exist is told as such, on leaving and at the run.
    end->setText("31/02/2024");
    // Cleared so that the count covers this one departure from the box. An impossible date gets
    // its own message rather than the one about another month.
    desk.msg.entries.clear();
    s->leaveEndDate();
    ASSERT_EQ(desk.msg.entries.size(), 1u);
    EXPECT_EQ(desk.msg.lastShown(), "Fecha no válida: 31/02/2024");
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "Fecha no válida: 31/02/2024");
    EXPECT_EQ(desk.year.count("AF_ITEMM"), 0);
    delete s;
}

// With all twelve months closed there is no open month to take an index kind or values from:
// January stays selected though it cannot be chosen, both index pairs are shown at zero, and the
// title falls back on January's kind, here TC.
TEST_F(Screens, RunScreenOfAClosedYear) {
    Desk desk(1, 1);
    for (int m = 1; m <= 12; ++m) desk.year.setMonth(m, {{"PROCESADO", "S"}});
    auto ctx = desk.context();
    auto* s = new valuation::RunScreen(ctx);
    for (int m = 1; m <= 12; ++m) EXPECT_FALSE(option(s, m)->isEnabled()) << m;
    EXPECT_TRUE(option(s, 1)->isChecked());
    for (const char* b : {"txt_tc_ini", "txt_tc_fin", "txt_ufv_ini", "txt_ufv_fin"}) EXPECT_TRUE(shown(s, b)) << b;
    EXPECT_EQ(text(s, "txt_tc_ini"), "0.000");
    EXPECT_EQ(text(s, "txt_ufv_fin"), "0.000000");
    EXPECT_EQ(child<QLabel>(s, "lbl_calculo")->text(),
              "CALCULO AL MES DE XXXXXXX  EL INDICE PARA LA ACTUALIZACION ES TC");
    delete s;
}

// Covers closing without a run, then a refused and an accepted closing after one. The context is
// shared, so the menu counts add up over both screens.
TEST_F(Screens, ClosingScreenShowsTheRunMonthAndClosesIt) {
    Desk desk(1, 2);
    desk.year.add("ACT-0001");
    auto ctx = desk.context();

    // Before any run: no month to close.
    {
        QPointer<valuation::ClosingScreen> s = new valuation::ClosingScreen(ctx);
        s->show();
        // Called by hand after show(). The single entry checked below means that the warning is
        // given once for the opening.
        s->start();
        EXPECT_EQ(desk.menu.inputs, 1);
        EXPECT_EQ(child<QLabel>(s, "lbl_titulo")->text(), "CIERRE MENSUAL");
        ASSERT_EQ(desk.msg.entries.size(), 1u);
        EXPECT_EQ(desk.msg.entries[0].text, "Advertencia!  No existe Mes Abierto para el Cierre del mes ");
        EXPECT_EQ(desk.msg.entries[0].title, "Mes de Proceso Abierto ");
        EXPECT_EQ(child<QLabel>(s, "lbl_mes")->text(), "Seleccione el mes");
        // January is open but has no valuation rows. The state label alone does not make a month
        // ready to close, and accepting is refused.
        EXPECT_EQ(status(s, 1)->text(), "Procesado (sin cierre)");
        child<QPushButton>(s, "cmd_aceptar")->click();
        EXPECT_EQ(desk.msg.lastShown(), "ERROR! Debe Actualizar y Depreciar el mes ");
        EXPECT_FALSE(s.isNull());
        child<QPushButton>(s, "cmd_cancelar")->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(s.isNull());
        EXPECT_EQ(desk.menu.outputs, 1);
    }

    ASSERT_EQ(runYes(desk.year, monthInput(1, 2, "2.300000", "2.311500")).status,
              valuation::RunOutcome::Status::Done);
    desk.msg.entries.clear();
    QPointer<valuation::ClosingScreen> s = new valuation::ClosingScreen(ctx);
    s->show();
    s->start();
    // CN_UFV has no rows in this test, so the dates and UFV values shown below come from what the
    // run stored and not from a lookup.
    EXPECT_TRUE(desk.msg.entries.empty());
    EXPECT_EQ(child<QLabel>(s, "lbl_mes")->text(), "MES DE CIERRE ENERO");
    EXPECT_EQ(text(s, "txt_fe_ini"), "31/12/2023");
    EXPECT_EQ(text(s, "txt_fe_fin"), "31/01/2024");
    EXPECT_EQ(text(s, "txt_ufv_ini"), "2.300000");
    EXPECT_EQ(text(s, "txt_ufv_fin"), "2.311500");
    EXPECT_TRUE(shown(s, "lbl_ufv_ini"));
    EXPECT_FALSE(shown(s, "txt_tc_ini"));
    EXPECT_FALSE(shown(s, "lbl_tc_fin"));
    EXPECT_EQ(status(s, 2)->text(), "No fué Procesado");

    // No at the question, then Yes.
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.entries.back().text, "Desea Cerrar Realmente el Mes  ?");
    // One letter for each month from January to December: P is open, S closed, N not yet started.
    // After the No, January is still P.
    EXPECT_EQ(desk.year.states(), "PNNNNNNNNNNN");
    desk.msg.answers = {true};
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "Se realizó el Proceso de cierre al mes de  ENERO");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 2);
    // Closing January also opens February, so the P moves one place to the right.
    EXPECT_EQ(desk.year.states(), "SPNNNNNNNNNN");
    // Closing carries the updated value over to the asset itself, where it is the starting value
    // for the next month: 12000.00 times 1.005.
    EXPECT_EQ(desk.year.rows("AF_ITEMS").at(0).num("VALORINI"), dec("12060.00"));
}

// Builds the state left by a closing that stopped halfway: the month control has moved on to
// February while the valuation row of January is not yet marked closed.
TEST_F(Screens, ClosingScreenWithRowsOfAMonthNotOpen) {
    Desk desk(1, 1);
    desk.year.add("ACT-0001");
    desk.rate("CN_TC", QDate(2024, 1, 1), "6.96000");
    ASSERT_EQ(runYes(desk.year, monthInput(1, 1, "6.960", "6.970")).status, valuation::RunOutcome::Status::Done);
    // Changes the month control alone. The row written by the run keeps its old mark, which is the
    // mismatch the screen has to find when it starts.
    desk.year.setMonth(1, {{"PROCESADO", "S"}});
    desk.year.setMonth(2, {{"PROCESADO", "P"}});
    auto ctx = desk.context();
    auto* s = new valuation::ClosingScreen(ctx);
    s->show();
    s->start();
    // A closing interrupted after its month roll: opening the screen finishes
    // it and says so; then no month is waiting to be closed.
    ASSERT_EQ(desk.msg.entries.size(), 2u);
    EXPECT_EQ(desk.msg.entries[0].text.toStdString(),
              "El cierre del mes anterior fue interrumpido; se completó ahora (1 registros de AF_ITEMM quedaron cerrados).");
    EXPECT_EQ(desk.msg.entries[1].text, "Advertencia!  No existe Mes Abierto para el Cierre del mes ");
    // The repair is checked in the table as well as in the message, which counts one completed
    // row.
    for (const auto& r : desk.year.rows("AF_ITEMM")) EXPECT_EQ(r.str("PROCESADO"), "S");
    EXPECT_EQ(text(s, "txt_tc_ini"), "0.000");
    delete s;
}

namespace {

// An installation root with the company's fiscal years 2023 and 2024.
struct TwoYearDesk {
    testsupport::TempFolder tmp;
    QString prevPath, curPath;
    // Held by pointer because the folders must exist before a desk is built in them. Being
    // declared after the temporary folder, both desks are destroyed before it.
    std::unique_ptr<Desk> prev, cur;
    TwoYearDesk() {
        QDir(tmp.path()).mkpath("VOLMINAR/01-EMPRE/2023");
        QDir(tmp.path()).mkpath("VOLMINAR/01-EMPRE/2024");
        prevPath = tmp.file("VOLMINAR/01-EMPRE/2023");
        curPath = tmp.file("VOLMINAR/01-EMPRE/2024");
        // The previous year stands at an open December with one asset, eleven months closed. It
        // cannot be carried over until a test has run and closed that month.
        prev = std::make_unique<Desk>(12, 2, QDate(2023, 1, 1), prevPath);
        for (int m = 1; m <= 11; ++m) prev->year.setMonth(m, {{"PROCESADO", "S"}});
        prev->year.add("ACT-0001");
        cur = std::make_unique<Desk>(1, 2, QDate(2024, 1, 1), curPath);
        // The root is the VOLMINAR folder itself, although the path shown on the screen also
        // begins with that name.
        cur->session.rootFolder = tmp.file("VOLMINAR");
        auto list = cur->year.open("AF_DBFS");
        Record r = list->blank();
        r.set("CAMPO", "AF_RUBRO");
        list->append(r);
    }
};

}  // namespace

// Checks the first kind of opening, which needs no previous year: the register is started in a
// month picked from the list. A second screen then shows that it refuses once assets exist.
TEST_F(Screens, OpeningScreenLayoutAndFirstOpening) {
    Desk desk(1, 2);
    // February is marked closed beforehand, so the states read at the end also prove that opening
    // resets the other months.
    desk.year.setMonth(2, {{"PROCESADO", "S"}});
    auto ctx = desk.context();
    QPointer<valuation::OpeningScreen> s = new valuation::OpeningScreen(ctx);
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(s->windowTitle(), "       MODULO : Activos Fijos");
    EXPECT_EQ(child<QLabel>(s, "lbl_titulo")->text(), "APERTURA DE ACTIVOS FIJOS");
    EXPECT_EQ(child<QLabel>(s, "lbl_periodo")->text(), "PERIODO  :  01/01/2024  -  31/12/2024");
    // The day before the fiscal start, and the path takes the year before the one in the company
    // row.
    EXPECT_EQ(text(s, "txt_fecha_ant"), "31/12/2023");
    EXPECT_EQ(text(s, "txt_ruta"), "\\VOLMINAR\\01-EMPRE\\2023\\");
    auto* month = child<QComboBox>(s, "cbo_mes");
    EXPECT_EQ(month->count(), 12);
    // The list counts from zero, so today's month less one is its index.
    EXPECT_EQ(month->currentIndex(), QDate::currentDate().month() - 1);

    // Option 1 is chosen: the month list is enabled, Examinar not.
    EXPECT_TRUE(child<QRadioButton>(s, "opt_tipo_1")->isChecked());
    EXPECT_TRUE(month->isEnabled());
    EXPECT_FALSE(child<QPushButton>(s, "cmd_examinar")->isEnabled());
    EXPECT_TRUE(child<QLabel>(s, "lbl_tit_1")->isEnabled());
    EXPECT_FALSE(child<QLabel>(s, "lbl_tit_2")->isEnabled());
    child<QRadioButton>(s, "opt_tipo_2")->click();
    EXPECT_FALSE(month->isEnabled());
    EXPECT_TRUE(child<QPushButton>(s, "cmd_examinar")->isEnabled());
    EXPECT_TRUE(child<QLabel>(s, "lbl_tit_2")->isEnabled());
    child<QRadioButton>(s, "opt_tipo_1")->click();

    // Index 4 is May, which is why the P ends up in fifth place in the states.
    month->setCurrentIndex(4);
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "ACTIFO FIJO INICIALIZADO ");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_EQ(desk.year.states(), "NNNNPNNNNNNN");

    // A register with rows refuses, and the screen stays.
    desk.year.add("ACT-0001");
    desk.msg.entries.clear();
    // The same QPointer now follows a second screen; the first one has deleted itself.
    s = new valuation::OpeningScreen(ctx);
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(desk.msg.lastShown(), "ERROR!!! Existen Datos, ya fue inicializado ");
    EXPECT_FALSE(s.isNull());
    child<QPushButton>(s, "cmd_cancelar")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(desk.menu.outputs, 2);
}

// Leads the carry-over through its two refusals, an unclosed December and a folder without the
// year 2023, before the previous year is closed and the opening succeeds. The screen stays open
// throughout, so each refusal must leave it usable.
TEST_F(Screens, OpeningScreenCarriesThePreviousYearOver) {
    TwoYearDesk f;
    auto ctx = f.cur->context();
    QPointer<valuation::OpeningScreen> s = new valuation::OpeningScreen(ctx);
    EXPECT_EQ(text(s, "txt_ruta"), "\\VOLMINAR\\01-EMPRE\\2023\\");
    // Canonical paths are compared because the two may spell the same folder differently.
    EXPECT_EQ(QDir(s->sourceFolder()).canonicalPath(), QDir(f.prevPath).canonicalPath());
    child<QRadioButton>(s, "opt_tipo_2")->click();

    // The previous year's December is not closed yet.
    f.cur->msg.answers = {true};
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(f.cur->msg.lastShown(), "Debe actualizar el periodo anterior y realizar el cierre");
    EXPECT_FALSE(s.isNull());

    // A folder chosen through Examinar is shown ending in a separator.
    s->setSourceFolder(f.tmp.path());
    EXPECT_EQ(text(s, "txt_ruta"), QDir::toNativeSeparators(QDir::cleanPath(f.tmp.path()) + "/"));
    child<QPushButton>(s, "cmd_aceptar")->click();
    EXPECT_EQ(f.cur->msg.lastShown(), "ERROR!!! No Existe La Gestión.. 2023");
    // Back to the real previous year, since the folder set just before holds no year data of its
    // own.
    s->setSourceFolder(f.prevPath);

    ASSERT_EQ(runYes(f.prev->year, monthInput(12, 2, "2.300000", "2.311500")).status,
              valuation::RunOutcome::Status::Done);
    {
        shell::RecordingMessenger msg;
        // A recorder of its own keeps the question and messages of this closing out of the entries
        // counted for the screen.
        msg.answers = {true};
        ASSERT_EQ(valuation::closeMonth(f.prevPath, 12, msg).status, valuation::ClosingOutcome::Status::Done);
    }
    f.cur->msg.entries.clear();
    // The current year already has an open month, so the opening asks before it starts again and
    // needs one Yes. The copying notice and the completion message follow.
    f.cur->msg.answers = {true};
    child<QPushButton>(s, "cmd_aceptar")->click();
    ASSERT_GE(f.cur->msg.entries.size(), 3u);
    EXPECT_EQ(f.cur->msg.entries[0].text, "Ya fue inicializado el Activo Fijo desea inicializar nuevamente ");
    EXPECT_EQ(f.cur->msg.entries[1].text, "COPIANDO DATOS ");
    EXPECT_EQ(f.cur->msg.lastShown(), "ACTIFO FIJO INICIALIZADO ");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    const auto items = f.cur->year.rows("AF_ITEMS");
    ASSERT_EQ(items.size(), 1u);
    // The closing value of December 2023 becomes the opening value of 2024, and January is the
    // month left open.
    EXPECT_EQ(items[0].num("VALORINI"), dec("12060.00"));
    EXPECT_EQ(f.cur->year.states(), "PNNNNNNNNNNN");
}

// Opens the run, closing and opening screens by the names the registry knows, so a changed name or
// a screen that fails to open is caught here.
TEST_F(Screens, RegisteredUnderTheirNames) {
    shell::ScreenRegistry registry;
    valuation::registerScreens(registry);
    for (const char* name : {"af_proc", "af_cierr", "af_inic"}) EXPECT_TRUE(registry.has(name)) << name;
    Desk desk(1, 2);
    auto ctx = desk.context();
    for (const char* name : {"af_proc", "af_cierr", "af_inic"}) {
        ASSERT_TRUE(registry.open(name, ctx)) << name;
        QWidget* screen = nullptr;
        // The registry does not hand back the widget, so it is looked for among the top-level
        // windows; the object name must equal the registered name. Hidden windows are passed over.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == name && t->isVisible()) screen = t;
        ASSERT_NE(screen, nullptr) << name;
        screen->close();
        // Delivers the deletion posted on closing, so one screen is gone and its menu lock
        // returned before the next is opened. The counts of 3 and 3 rest on this.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(desk.menu.inputs, 3);
    EXPECT_EQ(desk.menu.outputs, 3);
}
