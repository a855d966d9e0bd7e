// The one-date dialogs af_adufv / af_adtc and the range generator cn_gentc,
// driven through their widgets.
#include "RatesFixture.h"

#include "rates/RateDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace ratestest;
using Entry = shell::RecordingMessenger::Entry;

namespace {

class Dialogs : public RatesTest {
protected:
    // Finds a widget by object name and type, so renaming a widget in the dialogs breaks these
    // tests. A miss is reported with its name before the caller uses the pointer.
    template <class T>
    static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

TEST_F(Dialogs, UfvOfADateAddedThenChanged) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    // The earlier row holds 2.4681 as its previous-year value, the figure the row added for 4
    // March is expected to take over.
    addUfv(*ufv, d(2024, 1, 2), "2.46", "2.4681");

    {
        // The default Decimal is 0, meaning no value is known for the date, so the dialog opens to
        // add.
        rates::OneDateDialog dlg(rates::Series::Ufv, session, *ufv, d(2024, 3, 4), Decimal());
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("           Indice UFV"));
        EXPECT_EQ(child<QLabel>(&dlg, "lbl_tit")->text(), QStringLiteral("Adicionar"));
        EXPECT_EQ(child<QLineEdit>(&dlg, "txtfecha_")->text(), QStringLiteral("04/03/2024"));
        // The date is fixed by the caller and only shown; the user can change nothing but the
        // value.
        EXPECT_FALSE(child<QLineEdit>(&dlg, "txtfecha_")->isEnabled());
        auto* list = child<QTableWidget>(&dlg, "Grid2");
        ASSERT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("2.460000"));

        // 0 is refused and the dialog stays open.
        child<QPushButton>(&dlg, "cmd_ok")->click();
        EXPECT_EQ(msg.lastShown(), QStringLiteral("Registre el indice UFV "));
        EXPECT_TRUE(dlg.isVisible());
        // Still one row: the refused 0 wrote nothing.
        EXPECT_EQ(ufv->scan().size(), 1u);

        child<QLineEdit>(&dlg, "txtufv_")->setText(QStringLiteral("2.471234"));
        child<QPushButton>(&dlg, "cmd_ok")->click();
        EXPECT_EQ(msg.entries.back().text, QStringLiteral("     Datos Grabados  "));
        EXPECT_EQ(msg.entries.back().title, QStringLiteral("Entra de datos"));
        // A single space is the answer after saving, and it is also left in session.cod_cta_.
        // Cancelling answers "*" instead, as the exchange rate test shows.
        EXPECT_EQ(dlg.result(), QStringLiteral(" "));
        EXPECT_EQ(session.cod_cta_, QStringLiteral(" "));
        EXPECT_FALSE(dlg.isVisible());
    }
    // The new row carries the previous-year UFV.
    std::vector<int> rows = rates::rowsOfDate(*ufv, d(2024, 3, 4));
    // ASSERT, because rows[0] is read next and an empty list must end the test here.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ufv->value(rows[0], QStringLiteral("UFV")).toDecimal(), dec("2.471234"));
    EXPECT_EQ(ufv->value(rows[0], QStringLiteral("UFV_GESANT")).toDecimal(), dec("2.4681"));

    // Opened again for the date with its value: modify, the list shows it.
    rates::OneDateDialog dlg(rates::Series::Ufv, session, *ufv, d(2024, 3, 4), dec("2.471234"));
    EXPECT_EQ(child<QLabel>(&dlg, "lbl_tit")->text(), QStringLiteral("Modificar"));
    EXPECT_EQ(child<QTableWidget>(&dlg, "Grid2")->rowCount(), 2);
    // Only the sixth decimal changes, so the check below also shows that the value is stored
    // without rounding it away.
    child<QLineEdit>(&dlg, "txtufv_")->setText(QStringLiteral("2.471235"));
    child<QPushButton>(&dlg, "cmd_ok")->click();
    EXPECT_EQ(msg.entries.back().text, QStringLiteral("Datos modificados  "));
    EXPECT_EQ(msg.entries.back().title, QStringLiteral("modificación de datos"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 3, 4)), dec("2.471235"));
    // Two rows as before: the second save changed the row of 4 March in place.
    EXPECT_EQ(ufv->scan().size(), 2u);
}

TEST_F(Dialogs, RateOfADateOnEveryRowAndCancel) {
    // The three rows give each case below its ground: a date whose only row holds 0, and a date
    // with two rows of different rates.
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 5, 6), "0");
    addTc(*tc, d(2024, 5, 7), "6.91");
    addTc(*tc, d(2024, 5, 7), "6.92");

    struct Case {
        QDate date;
        const char* passed;
        const char* label;
    } labels[] = {
        {d(2024, 5, 6), "0", "Adicionar"},      // a row holding 0 counts as missing
        {d(2024, 5, 7), "6.91", "Modificar"},
        {d(2024, 5, 7), "0", "Adicionar"},      // the label follows the value passed in
        {d(2024, 5, 8), "6.9", "Adicionar"},
    };
    // "Modificar" appears only where the date has a row and the value passed is not 0. 8 May
    // passes 6.9 but has no row, and 7 May passed with 0 has rows but no value, so both read
    // "Adicionar". These dialogs are never saved, so the table keeps its three rows for the blocks
    // that follow.
    for (const Case& c : labels) {
        rates::OneDateDialog dlg(rates::Series::ExchangeRate, session, *tc, c.date, dec(c.passed));
        EXPECT_EQ(child<QLabel>(&dlg, "lbl_tit")->text(), QString::fromLatin1(c.label)) << c.label;
    }

    {   // The row holding 0 is changed, none added.
        rates::OneDateDialog dlg(rates::Series::ExchangeRate, session, *tc, d(2024, 5, 6), Decimal());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("             Tipo de Cambio"));
        child<QLineEdit>(&dlg, "txttc_")->setText(QStringLiteral("6.96"));
        child<QPushButton>(&dlg, "cmd_ok")->click();
        // The label for this date says "Adicionar", yet the save reports a change: writing goes by
        // the rows found for the date, not by the label.
        EXPECT_EQ(msg.entries.back().text, QStringLiteral("Datos modificados  "));
        EXPECT_EQ(tc->scan().size(), 3u);
    }
    {   // Two rows of one date both get the value.
        rates::OneDateDialog dlg(rates::Series::ExchangeRate, session, *tc, d(2024, 5, 7), dec("6.91"));
        child<QLineEdit>(&dlg, "txttc_")->setText(QStringLiteral("6.97"));
        child<QPushButton>(&dlg, "cmd_ok")->click();
        // The rows come in the order they were added, so index 0 is 6 May and indexes 1 and 2 are
        // the two rows of 7 May.
        auto rows = rowsOf(*tc, QStringLiteral("TC"));
        EXPECT_EQ(rows[1].second, dec("6.97"));
        EXPECT_EQ(rows[2].second, dec("6.97"));
    }
    {   // 0, then "Cancelar": nothing written, "*".
        rates::OneDateDialog dlg(rates::Series::ExchangeRate, session, *tc, d(2024, 5, 9), Decimal());
        dlg.show();
        child<QPushButton>(&dlg, "cmd_ok")->click();
        EXPECT_EQ(msg.lastShown(), QStringLiteral("Registre Tipo de Cambio "));
        // QDialog calls reject when Esc is pressed, so calling it directly stands for the key.
        dlg.reject();   // Esc does not close it
        EXPECT_TRUE(dlg.isVisible());
        // The button is the way out that sets the "*" answer, which tells the caller that nothing
        // was saved.
        child<QPushButton>(&dlg, "cmd_nok")->click();
        EXPECT_EQ(dlg.result(), QStringLiteral("*"));
        EXPECT_FALSE(dlg.isVisible());
        // Neither the refused 0, the Esc nor the cancel added a row.
        EXPECT_EQ(tc->scan().size(), 3u);
    }
    {   // No date.
        // The rate is valid here, so the message can only come from the null date.
        rates::OneDateDialog dlg(rates::Series::ExchangeRate, session, *tc, QDate(), dec("6.9"));
        child<QPushButton>(&dlg, "cmd_ok")->click();
        EXPECT_EQ(msg.lastShown(), QStringLiteral("No existe Fecha "));
        EXPECT_EQ(msg.entries.back().title, QStringLiteral("Fecha"));
    }
}

// --- cn_gentc ---------------------------------------------------------------

TEST_F(Dialogs, GeneratorChecksInOrder) {
    // The period crosses a year end, so a date has to be compared with both limits and not by its
    // year alone.
    const QDate ini = d(2023, 7, 1), fin = d(2024, 6, 30);
    const QString per = QStringLiteral("01/07/2023  -  30/06/2024");
    const QString greater = QStringLiteral("La fecha inicial del rango, no debe ser mayor a la fecha final  (periodo  :  ") + per + QStringLiteral(")");
    const QString equal = QStringLiteral("La fecha inicial del rango, no debe ser igual a la fecha final  (periodo  :  ") + per + QStringLiteral(")");
    // Several cases break more than one rule, and the message expected shows which is tested
    // first. "start outside" also has a bad end and rate 0, yet the start is told. The order is
    // start in period, end in period, start after end, rate, equal dates. Each notice also names
    // the box to focus.
    struct Case {
        const char* what;
        QDate start, end;
        const char* rate;
        QString text;
        QString focus;
        shell::Icon icon;
    } cases[] = {
        {"start outside", d(2023, 6, 30), d(2023, 5, 1), "0", QStringLiteral("La fecha inicial no corresponde al periodo   ") + per,
         QStringLiteral("txtFe_m_ini"), shell::Icon::Stop},
        {"start empty", QDate(), fin, "6.96", QStringLiteral("La fecha inicial no corresponde al periodo   ") + per,
         QStringLiteral("txtFe_m_ini"), shell::Icon::Stop},
        {"end outside", ini, d(2024, 7, 1), "0", QStringLiteral("La fecha final no corresponde al periodo   ") + per,
         QStringLiteral("txtFe_m_fin"), shell::Icon::Stop},
        {"end before start", d(2024, 1, 2), d(2024, 1, 1), "0", greater, QStringLiteral("txtFe_m_ini"), shell::Icon::Stop},
        {"equal and rate 0: the rate first", ini, ini, "0", QStringLiteral("Registre Tipo de Cambio "),
         QStringLiteral("txttasa"), shell::Icon::Exclamation},
        {"equal", ini, ini, "6.96", equal, QStringLiteral("txtFe_m_ini"), shell::Icon::Stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional means the range may be saved. The ASSERT comes before the notice is
        // dereferenced.
        auto n = rates::checkRangeSave(c.start, c.end, dec(c.rate), ini, fin);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->text, c.text);
        EXPECT_EQ(n->focus, c.focus);
        EXPECT_EQ(n->icon, c.icon);
        EXPECT_EQ(n->title, QStringLiteral("Registro de Tipo de Cambio"));
    }
    // The limits belong to the period: a range running from its first to its last day passes.
    EXPECT_FALSE(rates::checkRangeSave(ini, fin, dec("6.96"), ini, fin).has_value());

    // Leaving the boxes: the start box is not compared with the end box.
    EXPECT_FALSE(rates::checkRangeStart(d(2024, 2, 1), ini, fin).has_value());
    EXPECT_EQ(rates::checkRangeStart(QDate(), ini, fin)->text,
              QStringLiteral("La fecha no corresponde al periodo   ") + per);
    EXPECT_EQ(rates::checkRangeEnd(d(2024, 2, 1), d(2024, 1, 1), ini, fin)->text, greater);
    // The checks made on leaving a box carry this title, while the save check uses "Registro de
    // Tipo de Cambio", even where the text is the same.
    EXPECT_EQ(rates::checkRangeEnd(d(2024, 2, 1), d(2024, 1, 1), ini, fin)->title,
              QStringLiteral("Fecha del Comprobante"));
}

TEST_F(Dialogs, GeneratorWritesEveryDayOfTheRange) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 3, 3), "6.50");
    addTc(*tc, d(2024, 3, 3), "6.51");   // a second row of the date

    // Both ends are counted: 28 and 29 February and 1 March make 3 days in 2024, while 2023 has no
    // 29 February and gives 2.
    struct Case {
        QDate start, end;
        int days;
    } cases[] = {
        {d(2024, 2, 28), d(2024, 3, 1), 3},   // leap year: 29 February
        {d(2023, 2, 28), d(2023, 3, 1), 2},
    };
    // The 2023 range leaves two rows outside 2024, which is why the count further down filters by
    // year.
    for (const Case& c : cases) EXPECT_EQ(rates::generateRange(*tc, c.start, c.end, dec("6.9"), wait), c.days);
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 2, 29)), dec("6.9"));

    // The whole fiscal year through the dialog: one row a day, 366 in 2024.
    rates::RangeDialog dlg(session, *tc);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "txtFe_m_ini")->text(), QStringLiteral("01/01/2024"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "txtFe_m_fin")->text(), QStringLiteral("31/12/2024"));
    // The refusal must leave the dialog open, since the same one is filled in and saved just
    // below.
    child<QPushButton>(&dlg, "cmd_ok")->click();   // rate 0
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Registre Tipo de Cambio "));
    EXPECT_TRUE(dlg.isVisible());
    child<QLineEdit>(&dlg, "txttasa")->setText(QStringLiteral("6.96"));
    child<QPushButton>(&dlg, "cmd_ok")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    int in2024 = 0;
    for (int recno : tc->scan()) {
        data::Record r = tc->read(recno);
        if (r.date(QStringLiteral("FECHA")).year() != 2024) continue;
        ++in2024;
    }
    // 2024 has 366 days, and the second row of 3 March makes 367. Five rows of that year were
    // there before the dialog ran, so adding a row for each day without looking for existing ones
    // would have given 371.
    EXPECT_EQ(in2024, 367);   // every day once, plus the second row of 3 March
    // The last day of the range is written too.
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 12, 31)), dec("6.96"));
    auto rows = rates::rowsOfDate(*tc, d(2024, 3, 3));
    EXPECT_EQ(tc->value(rows[0], QStringLiteral("TC")).toDecimal(), dec("6.96"));
    EXPECT_EQ(tc->value(rows[1], QStringLiteral("TC")).toDecimal(), dec("6.96"));  // every row
}

TEST_F(Dialogs, GeneratorBoxesKeepTheFocusUntilValid) {
    auto tc = create(QStringLiteral("CN_TC"));
    rates::RangeDialog dlg(session, *tc);
    dlg.show();
    auto* start = child<QLineEdit>(&dlg, "txtFe_m_ini");
    auto* end = child<QLineEdit>(&dlg, "txtFe_m_fin");
    start->clear();
    // leaveStart and leaveEnd are called directly, so the test does not depend on real focus
    // events. False means the box keeps the focus.
    EXPECT_FALSE(dlg.leaveStart());
    // An empty start box is refused with the title of the box checks, not that of the save check.
    EXPECT_EQ(msg.entries.back().title, QStringLiteral("Fecha del Comprobante"));
    start->setText(QStringLiteral("01/06/2024"));
    EXPECT_TRUE(dlg.leaveStart());
    // 1 May lies inside the period, so what is refused is the end coming before the 1 June start.
    end->setText(QStringLiteral("01/05/2024"));
    EXPECT_FALSE(dlg.leaveEnd());
    EXPECT_TRUE(msg.lastShown().startsWith(QStringLiteral("La fecha inicial del rango, no debe ser mayor")));
    // A day that does not exist is told as such, in either box and at "Grabar".
    end->setText(QStringLiteral("29/02/2023"));
    // 29/02/2023 is outside the period as well, but the message names the invalid date, so the
    // text is checked as a date before any range rule applies.
    EXPECT_FALSE(dlg.leaveEnd());
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Fecha no válida: 29/02/2023"));
    start->setText(QStringLiteral("31/02/2024"));
    EXPECT_FALSE(dlg.leaveStart());
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Fecha no válida: 31/02/2024"));
    // With a valid rate in place, the save below can only be stopped by the dates.
    child<QLineEdit>(&dlg, "txttasa")->setText(QStringLiteral("6.96"));
    // Both boxes now hold impossible dates. The save tells the start first and puts the focus
    // there, the same order as in checkRangeSave.
    dlg.save();
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Fecha no válida: 31/02/2024"));
    EXPECT_EQ(dlg.focusWidget(), start);

    // "Cancelar" after editing writes nothing.
    child<QPushButton>(&dlg, "cmd_nok")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The table began empty and still is, so none of the refused attempts wrote a row either.
    EXPECT_TRUE(tc->scan().empty());
}

}  // namespace
