/*
 * Asks for the date and the reason of a disposal and keeps the accepted answer for the caller.
 * accept() checks the date, then the reason, and fills choice_ only when both pass; eventFilter()
 * runs the same date check when the user leaves the date box. The session's cod_cta_ carries the
 * outcome too: ten spaces while the dialog is open, one space once accepted, an asterisk once
 * cancelled.
 */
#include "DisposalDialog.h"
#include "shell/MonthTitle.h"
#include "shell/FieldBoxes.h"

#include "rates/RateDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace assets {

// The session and the month table are kept by reference and must outlive the dialog; `baja` is
// read here only. The window flags leave out the close button, so the mouse ends the dialog
// through its two buttons.
DisposalDialog::DisposalDialog(shell::Session& s, data::Table& ctrlm, data::Table* baja, const QDate& additionDate,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      s_(s), ctrlm_(ctrlm), addition_(additionDate) {
    setObjectName("af_baja");
    setWindowTitle(text::kDialogTitle);
    setModal(true);
    s_.cod_cta_ = QString(10, u' ');
    auto* v = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Datos para la Baja"), this);
    heading->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; padding: 6px; }")
                               .arg(s.af_backcolor_.name()));
    v->addWidget(heading);
    auto* g = new QGridLayout;
    reasonBox_ = new QComboBox(this);
    reasonBox_->setObjectName("cmbnom_baja");
    reasonBox_->setEditable(false);
    reasonBox_->setMinimumWidth(320);
    if (baja) reasons_ = disposalReasons(*baja);
    // Items go in the order of reasons_, so an index of the box is also an index of that vector;
    // accept() relies on this, and sorting the box would break it.
    for (const Reason& r : reasons_) reasonBox_->addItem(r.name, QVariant(r.number));
    // Nothing is preselected, so a reason has to be picked before accept() lets the dialog close.
    reasonBox_->setCurrentIndex(-1);
    dateBox_ = rates::newDateBox(shell::proposedDate(ctrlm_, s_.fecha_, s_.fecha_inie, s_.fecha_fine), this);
    dateBox_->setObjectName("txtfe_baja");
    g->addWidget(new QLabel(QStringLiteral("Motivo de la Baja :"), this), 0, 0);
    g->addWidget(reasonBox_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha de Baja :"), this), 1, 0);
    g->addWidget(dateBox_, 1, 1, Qt::AlignLeft);
    v->addLayout(g);
    auto* row = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok_->setObjectName("cmd_ok");
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel_->setObjectName("cmd_nok");
    // Keeps Enter in a field from pressing either button.
    for (QPushButton* b : {ok_, cancel_}) b->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    v->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, &DisposalDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &DisposalDialog::reject);
    dateBox_->installEventFilter(this);
    // A form of fixed contents: it keeps their size (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    reasonBox_->setFocus();
}

bool DisposalDialog::checkDate() {
    // A box without a valid date is reported first. The month control is read again at each check,
    // so a month closed while the dialog is open counts.
    auto n = shell::invalidDate(dateBox_);
    if (!n) n = disposalDateRefusal(rates::dateOfBox(dateBox_), addition_, s_.fecha_inie, s_.fecha_fine,
                                    monthState(ctrlm_));
    if (!n) return true;
    s_.msg().show(*n);
    return false;
}

void DisposalDialog::accept() {
    if (!checkDate()) {
        dateBox_->setFocus();
        return;
    }
    std::optional<Reason> r;
    // With nothing picked the index is -1 and r stays empty; the reason check refuses that, so r
    // holds a value where it is read below.
    if (const int i = reasonBox_->currentIndex(); i >= 0 && i < static_cast<int>(reasons_.size()))
        r = reasons_[static_cast<std::size_t>(i)];
    if (auto n = disposalReasonRefusal(r)) {
        s_.msg().show(*n);
        reasonBox_->setFocus();
        return;
    }
    choice_ = DisposalChoice{rates::dateOfBox(dateBox_), r->name.trimmed(), r->number};
    s_.cod_cta_ = QStringLiteral(" ");
    QDialog::accept();
}

void DisposalDialog::reject() {
    if (!s_.msg().ask(QStringLiteral("Desea Cancelar "), text::kDialogTitle)) return;
    choice_.reset();
    s_.cod_cta_ = QStringLiteral("*");
    QDialog::reject();
}

bool DisposalDialog::eventFilter(QObject* watched, QEvent* e) {
    // checking_ keeps the message of a running check, which can move the focus itself, from
    // starting another one.
    if (watched == dateBox_ && e->type() == QEvent::FocusOut && !checking_) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        QWidget* to = QApplication::focusWidget();
        // A click on Aceptar checks the date itself (the same check, message
        // and focus); Tab onto Aceptar leaves the box like any other move.
        // Cancelar leaves without it.
        const bool clickOnOk = to == ok_ && reason == Qt::MouseFocusReason;
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
            !clickOnOk && to != cancel_) {
            checking_ = true;
            const bool ok = checkDate();
            checking_ = false;
            // The focus returns through a zero timer, once the present focus change is over; set
            // at once, it could be lost to the move under way. With dateBox_ as context the call
            // is dropped if the box is destroyed first.
            if (!ok) QTimer::singleShot(0, dateBox_, [this] { dateBox_->setFocus(); });
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace assets
