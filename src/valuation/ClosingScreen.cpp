/*
 * Lets the user see which month is due for closing and run that closing. The constructor locks the
 * menu and lays out widgets that only display values; start(), called once the window is visible,
 * fills them from closingView(). accept() works out the fiscal year's last month and hands the
 * closing to closeMonth(), which asks and reports through the session's messenger. A completed
 * closing and a cancel both leave through finish(), while a refused, cancelled or failed closing
 * keeps the screen open for another try.
 */
#include "ClosingScreen.h"
#include "ValuationScreens.h"

#include "Closing.h"
#include "ScreenRules.h"
#include "data/TableReplace.h"
#include "rates/RateRules.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valuation {

using data::Decimal;

ClosingScreen::ClosingScreen(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(ctx) {
    // close() also destroys the object, so the screen must be created with new and not be used
    // after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("af_cierr"));
    // With only the title hint given, the window asks for no close button or system menu, which
    // leaves the two buttons as the ordinary way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    menu_.take(ctx_.menuLock);
    buildUi();
}

// Covers a screen destroyed without being closed; finish() and closeEvent() give the menu back on
// the ordinary ways out.
ClosingScreen::~ClosingScreen() {
    menu_.release();
}

void ClosingScreen::buildUi() {
    setWindowTitle(shell::moduleCaption());
    auto* title = new QLabel(QStringLiteral("CIERRE MENSUAL"), this);
    title->setObjectName(QStringLiteral("lbl_titulo"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    month_ = new QLabel(QStringLiteral("Seleccione el mes"), this);
    month_->setObjectName(QStringLiteral("lbl_mes"));
    month_->setTextFormat(Qt::PlainText);
    QFont mf = month_->font();
    mf.setBold(true);
    month_->setFont(mf);
    month_->setAlignment(Qt::AlignCenter);

    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(110);
        e->setMaximumWidth(120);
        return e;
    };
    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // Today's date and zero indexes stand in the boxes until start() has values; they stay there
    // when the view has no data to show.
    const QString today = rates::dmy(QDate::currentDate());
    feIni_ = box("txt_fe_ini");
    feFin_ = box("txt_fe_fin");
    feIni_->setText(today);
    feFin_->setText(today);
    // The order is relied on elsewhere: showPair() takes positions 0 and 1 as the exchange rate
    // pair and 2 and 3 as the UFV pair, start() writes by the same positions, and indexLabel_ must
    // run parallel.
    index_ = {box("txt_tc_ini"), box("txt_tc_fin"), box("txt_ufv_ini"), box("txt_ufv_fin")};
    indexLabel_ = {label(QStringLiteral("Tipo de Cambio de Inicio  :"), "lbl_tc_ini"),
                   label(QStringLiteral("Tipo de Cambio de Cierre  :"), "lbl_tc_fin"),
                   label(QStringLiteral("Indice UFV de Inicio  :"), "lbl_ufv_ini"),
                   label(QStringLiteral("Indice UFV de Cierre  :"), "lbl_ufv_fin")};
    // Exchange rates show 3 decimals and UFV indexes 6, the same places start() uses when it
    // overwrites these zeros.
    index_[0]->setText(Decimal(0).toString(3));
    index_[1]->setText(Decimal(0).toString(3));
    index_[2]->setText(Decimal(0).toString(6));
    index_[3]->setText(Decimal(0).toString(6));

    auto* dataBox = new QGroupBox(this);
    auto* dg = new QGridLayout(dataBox);
    dg->addWidget(label(QStringLiteral("Fecha de Inicio  :"), "lbl_fe_ini"), 0, 0);
    dg->addWidget(feIni_, 0, 1);
    dg->addWidget(label(QStringLiteral("Fecha de Cierre  :"), "lbl_fe_fin"), 1, 0);
    dg->addWidget(feFin_, 1, 1);
    // The dates take grid rows 0 and 1, so the four indexes land on rows 2 to 5 and the stretch
    // goes to row 6 below them.
    for (int i = 0; i < 4; ++i) {
        dg->addWidget(indexLabel_[i], 2 + i, 0);
        dg->addWidget(index_[i], 2 + i, 1);
    }
    dg->setRowStretch(6, 1);

    auto* monthsBox = new QGroupBox(this);
    monthsBox->setObjectName(QStringLiteral("grp_meses"));
    auto* grid = new QGridLayout(monthsBox);
    // states_ is indexed by month number, so slot 0 stays null and every loop over it has to begin
    // at 1.
    for (int m = 1; m <= 12; ++m) {
        auto* name = new QLabel(monthCaption(m), monthsBox);
        name->setObjectName(QStringLiteral("lbl_mes_%1").arg(m));
        auto* s = new QCheckBox(monthsBox);
        s->setObjectName(QStringLiteral("chk_mes_%1").arg(m));
        // The box reports a state and is never an input, hence the ":disabled" selectors in the
        // style sheets start() applies.
        s->setEnabled(false);
        // Room for the widest caption.
        s->setMinimumWidth(s->sizeHint().width() +
                           s->fontMetrics().horizontalAdvance(QStringLiteral("Procesado (sin cierre)")));
        states_[m] = s;
        grid->addWidget(name, m - 1, 0);
        grid->addWidget(s, m - 1, 1);
    }
    grid->setColumnStretch(1, 1);

    QHBoxLayout* buttons = acceptCancelRow(this, ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, &ClosingScreen::accept);
    connect(cancel_, &QPushButton::clicked, this, &ClosingScreen::cancel);

    auto* middle = new QHBoxLayout;
    middle->addWidget(monthsBox);
    middle->addWidget(dataBox, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(month_);
    top->addLayout(middle);
    top->addLayout(buttons);
    // The screen keeps the size its contents ask for (no resize handle).
    top->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

// Hides the pair that does not belong to the month's kind. With kUfv, position 0 fails the first
// condition and is hidden while position 2 passes both; with kExchangeRate it is the reverse.
// Another kind leaves all four visible.
void ClosingScreen::showPair(int kind) {
    for (int i = 0; i < 4; ++i) {
        const bool tc = i < 2;
        const bool visible = (kind != kUfv || !tc) && (kind != kExchangeRate || tc);
        index_[i]->setVisible(visible);
        indexLabel_[i]->setVisible(visible);
    }
}

void ClosingScreen::start() {
    shell::centerOver(this, ctx_.mainWindow);
    shell::Session& s = ctx_.session;
    shell::Messenger& msg = s.msg();
    shell::reportFailures(msg, [&] {
        // The register is used exclusively while the month is closed; tell
        // at once when another workstation still holds it.
        std::vector<std::unique_ptr<data::Table>> probe;
        const QString busy = data::openAllExclusive(s.folder, {QStringLiteral("AF_ITEMS"), QStringLiteral("AF_ITEMSM")}, probe);
        // The exclusive opens served only as a test and are dropped before anything else is read;
        // MonthClosing::prepare() takes the tables again for the closing itself. A busy table
        // gives a warning here and the screen still loads.
        probe.clear();
        if (!busy.isEmpty()) msg.show(data::busyTableText(busy), QStringLiteral("Cierre Mensual"), shell::Icon::Stop);

        const ClosingView v = closingView(s.folder, msg);
        if (v.repaired) msg.show(*v.repaired);
        month_->setText(v.label);
        if (v.notice) msg.show(*v.notice);
        if (v.showData) {
            feIni_->setText(rates::dmy(v.startDate));
            feFin_->setText(rates::dmy(v.endDate));
            if (v.kind == kUfv) {
                index_[2]->setText(v.startIndex.toString(6));
                index_[3]->setText(v.endIndex.toString(6));
            } else if (v.kind == kExchangeRate) {
                index_[0]->setText(v.startIndex.toString(3));
                index_[1]->setText(v.endIndex.toString(3));
            }
            showPair(v.kind);
        }
        // Leaves only the lambda; the twelve boxes then keep their empty, unticked look.
        if (!v.showStates) return;
        const auto statuses = monthStatuses(v.months);
        for (int m = 1; m <= 12; ++m) {
            const MonthStatus& st = statuses[m];
            states_[m]->setText(st.known ? st.caption : QString());
            states_[m]->setChecked(st.ticked);
            states_[m]->setStyleSheet(st.red ? QStringLiteral("QCheckBox:disabled { color: red; }")
                                                : QStringLiteral("QCheckBox:disabled { color: palette(window-text); }"));
        }
    });
}

void ClosingScreen::accept() {
    shell::Session& s = ctx_.session;
    shell::Messenger& msg = s.msg();
    bool done = false;
    shell::reportFailures(msg, [&] {
        const FiscalYearRow fy = readFiscalYear(s.folder);
        // The stored fiscal year end wins, with the session's date as the fallback. If neither is
        // valid, month 0 is passed, meaning unknown. A year ending 31/12 passes 12, so closing
        // December opens no further month.
        const QDate end = fy.found && fy.end.isValid() ? fy.end : s.fecha_fine;
        // closeMonth() shows messages and lets events run, so the buttons are off to keep a second
        // closing or a leave from starting here midway.
        ok_->setEnabled(false);
        cancel_->setEnabled(false);
        // The wait message and the windows repaint while the register is read and written.
        QElapsedTimer painted;
        painted.start();
        ClosingOutcome out = closeMonth(s.folder, end.isValid() ? end.month() : 0, msg, std::nullopt, [&] {
            // The callback comes far more often than a repaint is useful, so events run at most
            // once every 50 ms. Keyboard and mouse input is held back, so that the user cannot act
            // on a window while the tables are half written.
            if (painted.elapsed() < 50) return;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted.restart();
        });
        // Stays false after a refusal, a "no" to the question or an exception, and the screen then
        // remains open.
        done = out.status == ClosingOutcome::Status::Done;
    });
    // Placed outside the lambda so that the buttons also come back when reportFailures() has dealt
    // with an exception.
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    if (done) finish();
}

void ClosingScreen::cancel() { finish(); }

void ClosingScreen::finish() {
    menu_.release();
    close();
}

// Reached through finish() and also when the window is closed from outside, so the menu is
// released here too before the close is allowed.
void ClosingScreen::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, false, [this] {
        menu_.release();
        return true;
    });
}

}  // namespace valuation
