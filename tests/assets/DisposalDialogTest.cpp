// The date-and-reason dialog af_baja driven through its controls.
#include "DisposalFixture.h"
#include "assets/DisposalDialog.h"

#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace assets;
using namespace assets::test;

// One dialog is taken through its refusals in order, then a refused cancel and an accepted choice.
// Two more dialogs cover a confirmed cancel and a missing reasons table.
TEST(DisposalDialog, ReasonDateAndCancel) {
    YearFolder y;
    addReasons(y);
    Desk desk(y);
    desk.session.fecha_ = QDate(2026, 3, 15);   // the login's working date
    auto ctrlm = y.open(kCtrlm);
    auto baja = y.open(kBaja);
    DisposalDialog d(desk.session, *ctrlm, baja.get(), QDate(2026, 3, 10));
    auto* reasons = d.findChild<QComboBox*>(QStringLiteral("cmbnom_baja"));
    auto* date = d.findChild<QLineEdit*>(QStringLiteral("txtfe_baja"));
    ASSERT_TRUE(reasons && date);
    // This session field reports how the dialog ended: ten blanks while it is open, one blank
    // after an accepted choice, "*" after a confirmed cancel.
    EXPECT_EQ(desk.session.cod_cta_, QString(10, u' '));
    EXPECT_EQ(reasons->count(), 2);
    EXPECT_EQ(reasons->currentIndex(), -1) << "nothing chosen at first";
    // The proposal lies in the open month (March 2026): today, or else the
    // working date.
    const QDate today = QDate::currentDate();
    // The expected proposal depends on the day the test runs. In March 2026 it is that day; at any
    // other time it is the working date 15/03/2026.
    const bool inMarch = today.year() == 2026 && today.month() == 3;
    EXPECT_EQ(date->text(), (inMarch ? today : QDate(2026, 3, 15)).toString(QStringLiteral("dd/MM/yyyy")));

    // accept() stops at the first fault, so each step mends one thing to reach the next check: an
    // impossible date, a date one day before the addition, then no reason. 10/03/2026 equals the
    // addition date and passes, so the limit itself is allowed.
    date->setText(QStringLiteral("31/02/2026"));
    d.accept();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Fecha no válida: 31/02/2026"));
    date->setText(QStringLiteral("09/03/2026"));
    d.accept();
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("!!!ERROR en fecha , La Fecha de baja no debe ser antes de la fecha de alta "));
    date->setText(QStringLiteral("10/03/2026"));
    d.accept();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione motivo de la baja "));
    EXPECT_FALSE(d.choice());

    // Cancelar answered No keeps the entries.
    reasons->setCurrentIndex(0);
    d.reject();
    EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral("Desea Cancelar "));
    EXPECT_EQ(reasons->currentIndex(), 0);
    EXPECT_EQ(date->text(), QStringLiteral("10/03/2026"));

    d.accept();
    ASSERT_TRUE(d.choice());
    EXPECT_EQ(d.choice()->reason, QStringLiteral("OBSOLESCENCIA"));
    // The first entry of the list has index 0 and reason number 1.
    EXPECT_EQ(d.choice()->reasonNumber, 1);
    EXPECT_EQ(d.choice()->date, QDate(2026, 3, 10));
    EXPECT_EQ(desk.session.cod_cta_, QStringLiteral(" "));

    DisposalDialog again(desk.session, *ctrlm, baja.get(), QDate(2026, 3, 10));
    desk.msg.answers = {true};
    again.reject();
    EXPECT_FALSE(again.choice());
    EXPECT_EQ(desk.session.cod_cta_, QStringLiteral("*"));

    // No reasons list: only Cancelar leaves.
    DisposalDialog empty(desk.session, *ctrlm, nullptr, QDate(2026, 3, 10));
    empty.findChild<QLineEdit*>(QStringLiteral("txtfe_baja"))->setText(QStringLiteral("12/03/2026"));
    empty.accept();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione motivo de la baja "));
}

// Tab from the date box onto Aceptar runs the leave check; the check of a
// press on Aceptar gives the same message and puts the focus back alike.
TEST(DisposalDialog, TabOntoAceptarChecksTheDateLikeAceptar) {
    YearFolder y;
    addReasons(y);
    Desk desk(y);
    auto ctrlm = y.open(kCtrlm);
    auto baja = y.open(kBaja);
    DisposalDialog d(desk.session, *ctrlm, baja.get(), QDate(2026, 3, 10));
    auto* date = d.findChild<QLineEdit*>(QStringLiteral("txtfe_baja"));
    auto* ok = d.findChild<QPushButton*>(QStringLiteral("cmd_ok"));
    ASSERT_TRUE(date && ok);
    // The leave check hangs on focus events, so the dialog must be shown and active before the
    // date box is given the focus.
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    date->setFocus(Qt::OtherFocusReason);
    date->setText(QStringLiteral("09/03/2026"));
    ok->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QString early = QStringLiteral("!!!ERROR en fecha , La Fecha de baja no debe ser antes de la fecha de alta ");
    ASSERT_FALSE(desk.msg.shown().empty());
    EXPECT_EQ(desk.msg.lastShown(), early);
    EXPECT_EQ(QApplication::focusWidget(), date);

    // The count shows that the press gives exactly one more message. Focus moved with
    // OtherFocusReason must not run the leave check as Tab does, or the same date would be
    // reported twice.
    const std::size_t before = desk.msg.shown().size();
    ok->setFocus(Qt::OtherFocusReason);
    d.accept();
    EXPECT_EQ(desk.msg.shown().size(), before + 1);
    EXPECT_EQ(desk.msg.lastShown(), early);
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_FALSE(d.choice());
}
