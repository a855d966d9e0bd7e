/*
 * Runs two modal dialogs that write rates into a table the caller has open. The one-date dialog
 * hands its entry to acceptOneDate and ends only through its two buttons, leaving a one-character
 * result both in itself and in the session. The range dialog tests each date box after the focus
 * has left it, tests everything again on saving, and then has generateRange write the days. Its
 * refusals all pass through showRefusal, whose checking_ flag keeps the message itself from
 * setting off another test.
 */
#include "RateDialogs.h"
#include "shell/FieldBoxes.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rates {

using data::Decimal;

namespace {

const QString kProcessing = QStringLiteral("P R O C E S A N D O  \n\nEspere por Favor     ");

// Builds a validator for plain decimals with at most the given digits on each side of the point.
// With 2 and 6, "12.345678" and ".5" pass while "123" is refused; an empty text passes too, so
// callers must cope with a blank box. The parent owns the validator.
QValidator* numberValidator(int integerDigits, int decimals, QObject* parent) {
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,%1}(\\.\\d{0,%2})?$").arg(integerDigits).arg(decimals)),
        parent);
}

Qt::WindowFlags noCloseBox() {
    // CustomizeWindowHint turns off the default title bar buttons, so the title is all that is
    // asked for and the user has to leave through the dialog's own buttons.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

void centreOn(QWidget* w, QWidget* parent) {
    // The size is settled first, because centring depends on it. Centring is over the parent's
    // top-level window, since the parent may be a small widget inside a screen; without a parent,
    // a null pointer is passed on.
    w->adjustSize();
    QWidget* p = parent ? parent->window() : nullptr;
    shell::centerOver(w, p);
}

}  // namespace

QLineEdit* newDateBox(const QDate& value, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    // The mask lets in digits only and keeps the slashes in place, but it does not stop a
    // half-filled or impossible date. Callers therefore test the box with shell::invalidDate or
    // look at what dateOfBox returns.
    box->setInputMask(QStringLiteral("99/99/9999"));
    box->setText(dmy(value));
    return box;
}

QDate dateOfBox(const QLineEdit* box) { return parseDmy(box->text()); }

// ---------------------------------------------------------------------------

OneDateDialog::OneDateDialog(Series series, shell::Session& session, data::Table& table,
                             const QDate& date, const Decimal& value, QWidget* parent)
    : QDialog(parent, noCloseBox()), series_(series), session_(session), table_(table), date_(date) {
    // One dialog serves both series; this flag picks the captions, the object names and the number
    // of decimals. The table passed in must be the one that belongs to the series, as nothing here
    // compares them.
    const bool ufv = series == Series::Ufv;
    setObjectName(ufv ? QStringLiteral("af_adufv") : QStringLiteral("af_adtc"));
    setModal(true);
    setWindowTitle(ufv ? QStringLiteral("           Indice UFV")
                       : QStringLiteral("             Tipo de Cambio"));
    result_ = QStringLiteral(" ");

    // The date order is set before the table is read for the mode label and for the list further
    // down.
    useDateOrder(table_);
    auto* mode = new QLabel(oneDateModeLabel(table_, date, value), this);
    mode->setObjectName(QStringLiteral("lbl_tit"));
    QFont f = mode->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    mode->setFont(f);

    auto* dateLabel = new QLabel(QStringLiteral("Fecha :"), this);
    dateLabel->setObjectName(QStringLiteral("lbl_fecha"));
    auto* dateBox = new QLineEdit(dmy(date), this);
    dateBox->setObjectName(QStringLiteral("txtfecha_"));
    dateBox->setEnabled(false);

    auto* valueLabel = new QLabel(ufv ? QStringLiteral("Indice UFV :") : QStringLiteral("Tipo Cambio :"), this);
    valueLabel->setObjectName(QStringLiteral("lbl_tc"));
    valueBox_ = new QLineEdit(this);
    valueBox_->setObjectName(ufv ? QStringLiteral("txtufv_") : QStringLiteral("txttc_"));
    // The digits allowed here match the rounding of the text set next: six decimals for the UFV,
    // two for the exchange rate. Change both together.
    valueBox_->setValidator(numberValidator(2, ufv ? 6 : 2, valueBox_));
    valueBox_->setText(value.rounded(ufv ? 6 : 2).toString());
    valueBox_->setAlignment(Qt::AlignRight);

    auto* list = new QTableWidget(this);
    list->setObjectName(QStringLiteral("Grid2"));
    list->setColumnCount(2);
    list->setHorizontalHeaderLabels({QStringLiteral("Fecha"),
                                     ufv ? QStringLiteral("Indice UFV") : QStringLiteral("Tipo Cambio")});
    // The call is qualified because the constructor's parameter, also named series, hides the
    // function.
    std::vector<DatedValue> all = rates::series(table_, fieldName(series));
    // The rows must exist before the items are set, as setItem does nothing for a cell outside the
    // table.
    list->setRowCount(static_cast<int>(all.size()));
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        list->setItem(i, 0, new QTableWidgetItem(dmy(all[i].fecha)));
        auto* v = new QTableWidgetItem(all[i].value.rounded(ufv ? 6 : 3).toString());
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list->setItem(i, 1, v);
    }
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(20);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list->setMinimumWidth(220);
    list->setMinimumHeight(220);

    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("cmd_ok"));
    // With autoDefault off on both buttons, Enter in the value box does not pick one of them as
    // the dialog's default, so a value is not stored by a stray key.
    ok->setAutoDefault(false);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cmd_nok"));
    cancelButton->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &OneDateDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &OneDateDialog::cancel);

    auto* form = new QGridLayout;
    form->addWidget(mode, 0, 0, 1, 2, Qt::AlignHCenter);
    form->addWidget(dateLabel, 1, 0);
    form->addWidget(dateBox, 1, 1);
    form->addWidget(valueLabel, 2, 0);
    form->addWidget(valueBox_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    form->addLayout(buttons, 3, 0, 1, 2);
    form->setRowStretch(4, 1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(form);
    top->addWidget(list, 1);

    valueBox_->setFocus();
    centreOn(this, parent);
}

void OneDateDialog::accept() {
    Decimal value = Decimal::fromString(valueBox_->text());
    // The notice is shown whether or not the value was saved. After a refusal the dialog stays
    // open with the typed text, and the focus goes back to the value box if the notice names a box
    // at all.
    OneDateResult r = acceptOneDate(series_, table_, date_, value, session_.msg());
    session_.msg().show(r.notice);
    if (!r.saved) {
        if (!r.notice.focus.isEmpty()) valueBox_->setFocus();
        return;
    }
    result_ = QStringLiteral(" ");
    session_.cod_cta_ = result_;
    done(QDialog::Accepted);
}

// QDialog sends both Esc and a close request here, so the empty body keeps the dialog open for
// either. Cancelling therefore has to call done itself instead of going through reject.
void OneDateDialog::reject() {}

// Sets the result in the dialog and in the session before done ends the modal loop, so that both
// are in place when the caller goes on.
void OneDateDialog::cancel() {
    result_ = QStringLiteral("*");
    session_.cod_cta_ = result_;
    done(QDialog::Rejected);
}

namespace {
QString runOneDate(Series s, shell::Session& session, data::Table& t, const QDate& d,
                   const Decimal& v, QWidget* parent) {
    OneDateDialog dlg(s, session, t, d, v, parent);
    dlg.exec();
    // This is the dialog's own text result, which hides QDialog::result(); the accepted or
    // rejected code from exec is not used. It is copied out before the dialog goes out of scope.
    return dlg.result();
}
}  // namespace

QString af_adufv(shell::Session& session, data::Table& cnUfv, const QDate& date, const Decimal& value,
                 QWidget* parent) {
    return runOneDate(Series::Ufv, session, cnUfv, date, value, parent);
}

QString af_adtc(shell::Session& session, data::Table& cnTc, const QDate& date, const Decimal& value,
                QWidget* parent) {
    return runOneDate(Series::ExchangeRate, session, cnTc, date, value, parent);
}

// ---------------------------------------------------------------------------

RangeDialog::RangeDialog(shell::Session& session, data::Table& cnTc, QWidget* parent)
    : QDialog(parent, noCloseBox()), session_(session), table_(cnTc) {
    setObjectName(QStringLiteral("cn_gentc"));
    setModal(true);
    setWindowTitle(shell::moduleCaption());

    auto* heading = new QLabel(QStringLiteral("REGISTRO DE TIPO DE CAMBIO"), this);
    heading->setObjectName(QStringLiteral("LBL_TIT_FORM"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    heading->setFont(f);

    auto* frame = new QGroupBox(QStringLiteral(" Rango de Fechas "), this);
    frame->setObjectName(QStringLiteral("LBLFechas"));
    start_ = newDateBox(session.fecha_inie, frame);
    start_->setObjectName(QStringLiteral("txtFe_m_ini"));
    end_ = newDateBox(session.fecha_fine, frame);
    end_->setObjectName(QStringLiteral("txtFe_m_fin"));
    auto* fl = new QGridLayout(frame);
    fl->addWidget(new QLabel(QStringLiteral("Desde :"), frame), 0, 0);
    fl->addWidget(start_, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("Hasta :"), frame), 1, 0);
    fl->addWidget(end_, 1, 1);

    rate_ = new QLineEdit(QStringLiteral("0.00000"), this);
    rate_->setObjectName(QStringLiteral("txttasa"));
    rate_->setValidator(numberValidator(2, 5, rate_));
    rate_->setAlignment(Qt::AlignRight);

    auto* ok = new QPushButton(QStringLiteral("&Grabar"), this);
    ok->setObjectName(QStringLiteral("cmd_ok"));
    ok->setAutoDefault(false);
    // Kept as a member because the event filter has to recognise this button when it takes the
    // focus.
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("cmd_nok"));
    cancel_->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &RangeDialog::save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("Tipo de Cambio"), this));
    rateRow->addWidget(rate_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel_);
    auto* top = new QVBoxLayout(this);
    top->addWidget(heading, 0, Qt::AlignHCenter);
    top->addWidget(frame);
    top->addLayout(rateRow);
    top->addLayout(buttons);

    start_->installEventFilter(this);
    end_->installEventFilter(this);
    centreOn(this, parent);
}

// Returns true when there is nothing to refuse. Otherwise it shows the notice and moves the focus
// to the box whose object name the notice carries, so the names given in the constructor must
// match those used by the rules. checking_ covers both steps, because the message and setFocus
// each move the focus and would otherwise start a second test on top of the first.
bool RangeDialog::showRefusal(const std::optional<shell::Notice>& n) {
    if (!n) return true;
    checking_ = true;
    session_.msg().show(*n);
    if (auto* w = findChild<QWidget*>(n->focus)) w->setFocus();
    checking_ = false;
    return false;
}

bool RangeDialog::leaveStart() {
    // The date itself is tested first, so the range rule is not asked about a date already
    // refused.
    if (auto n = shell::invalidDate(start_)) return showRefusal(n);
    return showRefusal(checkRangeStart(dateOfBox(start_), session_.fecha_inie, session_.fecha_fine));
}

bool RangeDialog::leaveEnd() {
    if (auto n = shell::invalidDate(end_)) return showRefusal(n);
    // The end is judged together with the start box as it reads now, so a later change of the
    // start can make a passed end wrong; save tests the pair again.
    return showRefusal(checkRangeEnd(dateOfBox(start_), dateOfBox(end_), session_.fecha_inie,
                                     session_.fecha_fine));
}

bool RangeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !checking_ && (watched == start_ || watched == end_)) {
        // Checked once the focus has moved, so that "Cancelar" always leads out.
        QTimer::singleShot(0, this, [this, watched] {
            // By the time this runs, a message may be up, the dialog may have closed or the focus
            // may be on "Cancelar"; in each case the test is dropped. The timer is tied to this
            // dialog and does not fire once it is destroyed.
            if (checking_ || !isVisible() || QApplication::focusWidget() == cancel_) return;
            if (watched == start_) leaveStart();
            else leaveEnd();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void RangeDialog::save() {
    // The values are read before the boxes are tested but not used until the tests have passed.
    const QDate s = dateOfBox(start_), e = dateOfBox(end_);
    const Decimal rate = Decimal::fromString(rate_->text());
    if (auto n = shell::invalidDate({start_, end_})) {
        showRefusal(n);
        return;
    }
    if (!showRefusal(checkRangeSave(s, e, rate, session_.fecha_inie, session_.fecha_fine))) return;
    session_.msg().wait(kProcessing, 0, true);
    try {
        generateRange(table_, s, e, rate, session_.msg());
    } catch (const data::TableError& err) {
        // The wait panel is taken down before the error is shown. The dialog then stays open with
        // its entries, so the user can try again or cancel.
        session_.msg().clearWait();
        session_.msg().show(err.message(), QStringLiteral("Registro de Tipo de Cambio"), shell::Icon::Stop);
        return;
    }
    session_.msg().clearWait();
    accept();
}

}  // namespace rates
