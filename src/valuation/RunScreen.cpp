/*
 * Lets the user mark a month and runs its depreciation and index adjustment, leaving the
 * calculation to MonthlyRun. The constructor takes the menu hold, builds the widgets and loads the
 * month states; the month and end-date signals are connected late in the load, so filling the
 * screen starts no look-up. Marking a month calls valuation::chooseMonth() and keeps its kind,
 * year and index values in fields, and an editable end date can replace the closing index.
 * Accepting copies these into a RunInput that goes through prepare, confirmation and execute in
 * that order. A completed run closes the screen.
 */
#include "RunScreen.h"
#include "shell/FieldBoxes.h"
#include "ValuationScreens.h"

#include "MonthControl.h"
#include "MonthlyRun.h"
#include "ScreenRules.h"
#include "rates/RateRules.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QButtonGroup>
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
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace valuation {

using data::Decimal;

namespace {

// Three decimals for exchange rates here and six for UFV below. The text is for the boxes; the run
// takes the Decimal fields.
QString tcText(const Decimal& d) { return d.toString(3); }
QString ufvText(const Decimal& d) { return d.toString(6); }

}  // namespace

// The lambda stores load()'s result in ready_, and the right side of && reads it after
// reportFailures() has returned, so ready_ ends true when both succeed.
RunScreen::RunScreen(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(ctx) {
    // Closing also destroys the object, so a pointer to the screen must not be used after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("af_proc"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    menu_.take(ctx_.menuLock);
    buildUi();
    ready_ = shell::reportFailures(ctx_.session.msg(), [&] { ready_ = load(); }) && ready_;
}

RunScreen::~RunScreen() {
    // The end date's focus-out must not reach a screen being destroyed.
    disconnect(feFin_, nullptr, this, nullptr);
    // The button group is a child object that outlives this destructor's body, so a toggle during
    // teardown would otherwise call chooseMonth() on a half-destroyed screen.
    disconnect(group_, nullptr, this, nullptr);
    menu_.release();
}

// Creates the widgets and wires just the two buttons; load() fills the rest and connects it. This
// must run first, because setIndexValues() and showPair() use the widget pointers unchecked.
void RunScreen::buildUi() {
    setWindowTitle(shell::moduleCaption());

    auto* title = new QLabel(QStringLiteral("PROCESO DE DEPRECIACION Y ACTUALIZACION"), this);
    title->setObjectName(QStringLiteral("lbl_titulo"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    calc_ = new QLabel(this);
    calc_->setObjectName(QStringLiteral("lbl_calculo"));
    calc_->setTextFormat(Qt::PlainText);
    QFont cf = calc_->font();
    cf.setBold(true);
    calc_->setFont(cf);
    calc_->setAlignment(Qt::AlignCenter);

    // The twelve months with their status boxes.
    auto* monthsBox = new QGroupBox(QStringLiteral("MARQUE EL MES A PROCESAR"), this);
    monthsBox->setObjectName(QStringLiteral("grp_meses"));
    auto* grid = new QGridLayout(monthsBox);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // The month number is both the button id and the index into options_ and states_; slot 0 of
    // both arrays stays null.
    for (int m = 1; m <= 12; ++m) {
        auto* o = new QRadioButton(monthCaption(m), monthsBox);
        o->setObjectName(QStringLiteral("opt_mes_%1").arg(m));
        group_->addButton(o, m);
        options_[m] = o;
        auto* s = new QCheckBox(monthsBox);
        s->setObjectName(QStringLiteral("chk_mes_%1").arg(m));
        // Display only: the user cannot change the tick, and load() therefore styles the :disabled
        // look.
        s->setEnabled(false);
        // Room for the widest caption.
        s->setMinimumWidth(s->sizeHint().width() +
                           s->fontMetrics().horizontalAdvance(QStringLiteral("Procesado (sin cierre)")));
        states_[m] = s;
        grid->addWidget(o, m - 1, 0);
        grid->addWidget(s, m - 1, 1);
    }
    grid->setColumnStretch(1, 1);

    // Dates and index values.
    auto box = [this](const char* name, bool readOnly = true) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(110);
        e->setMaximumWidth(120);
        return e;
    };
    const QString today = rates::dmy(QDate::currentDate());
    feIni_ = box("txt_fe_ini");
    feFin_ = box("txt_fe_fin");
    feIni_->setText(today);
    feFin_->setText(today);
    // With a mask set, QLineEdit emits editingFinished only for a complete entry, so a half-typed
    // date does not reach leaveEndDate(). accept() checks the date again for that case.
    feFin_->setInputMask(QStringLiteral("99/99/9999"));
    tcIni_ = box("txt_tc_ini");
    tcFin_ = box("txt_tc_fin");
    ufvIni_ = box("txt_ufv_ini");
    ufvFin_ = box("txt_ufv_fin");
    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    tcIniLabel_ = label(QStringLiteral("Tipo de Cambio de Inicio  :"), "lbl_tc_ini");
    tcFinLabel_ = label(QStringLiteral("Tipo de Cambio de Cierre  :"), "lbl_tc_fin");
    ufvIniLabel_ = label(QStringLiteral("Indice UFV de Inicio  :"), "lbl_ufv_ini");
    ufvFinLabel_ = label(QStringLiteral("Indice UFV de Cierre  :"), "lbl_ufv_fin");

    auto* dataBox = new QGroupBox(this);
    auto* dg = new QGridLayout(dataBox);
    dg->addWidget(label(QStringLiteral("Fecha de Inicio  :"), "lbl_fe_ini"), 0, 0);
    dg->addWidget(feIni_, 0, 1);
    dg->addWidget(label(QStringLiteral("Fecha de Cierre  :"), "lbl_fe_fin"), 1, 0);
    dg->addWidget(feFin_, 1, 1);
    dg->addWidget(tcIniLabel_, 2, 0);
    dg->addWidget(tcIni_, 2, 1);
    dg->addWidget(tcFinLabel_, 3, 0);
    dg->addWidget(tcFin_, 3, 1);
    dg->addWidget(ufvIniLabel_, 4, 0);
    dg->addWidget(ufvIni_, 4, 1);
    dg->addWidget(ufvFinLabel_, 5, 0);
    dg->addWidget(ufvFin_, 5, 1);
    dg->setRowStretch(6, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("bar_progreso"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p %"));
    QSizePolicy keep = progress_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);   // the screen keeps its size while the bar comes and goes
    progress_->setSizePolicy(keep);
    progress_->setVisible(false);

    // acceptCancelRow() sets ok_ and cancel_, so the connections have to come after it.
    QHBoxLayout* buttons = acceptCancelRow(this, ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, &RunScreen::accept);
    connect(cancel_, &QPushButton::clicked, this, &RunScreen::cancel);

    auto* middle = new QHBoxLayout;
    middle->addWidget(monthsBox);
    middle->addWidget(dataBox, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(calc_);
    top->addLayout(middle);
    top->addWidget(progress_);
    top->addLayout(buttons);
}

// Repairs the open month's index kind, then reads the control rows once and derives the states,
// title and first figures from that copy. It has no false return: a failure is left to the
// constructor's reportFailures().
bool RunScreen::load() {
    shell::Session& s = ctx_.session;
    FiscalYearRow fy = readFiscalYear(s.folder);
    // Start and end fall back to the session's dates separately, so a row with one valid date
    // still supplies that one.
    fiscalStart_ = fy.found && fy.start.isValid() ? fy.start : s.fecha_inie;
    fiscalEnd_ = fy.found && fy.end.isValid() ? fy.end : s.fecha_fine;

    setIndexValues(Decimal(0), Decimal(0), Decimal(0), Decimal(0));

    // The open month's index kind is repaired before anything is shown.
    repairOpenIndexKind(s.folder, s.msg());
    std::vector<Month> months;
    {
        auto ctrlm = data::Table::open(s.folder, "AF_CTRLM");
        months = readMonths(*ctrlm);
    }
    // Until a month is chosen, the title carries a filler for the month and the kind of the first
    // control row, or 0 when there are no rows.
    const int firstKind = months.empty() ? 0 : months.front().tcUfv;
    calc_->setText(runTitle(QStringLiteral("XXXXXXX"), firstKind));

    // A negative index means no open month: the zeros set above stay and both pairs are shown.
    // Otherwise the figures are those stored in the month's row, while chooseMonth() looks them up
    // in the rate tables.
    const int open = openMonthIndex(months);
    if (open >= 0) {
        const Month& m = months[open];
        swActFe_ = m.swActFe;
        setIndexValues(m.tcIni, m.tcFin, m.ufvIni, m.ufvFin);
        showPair(m.tcUfv);
    } else {
        showPair(0);
    }

    const auto statuses = monthStatuses(months);
    for (int m = 1; m <= 12; ++m) {
        const MonthStatus& st = statuses[m];
        QCheckBox* b = states_[m];
        b->setText(st.known ? st.caption : QString());
        b->setChecked(st.ticked);
        b->setStyleSheet(st.red ? QStringLiteral("QCheckBox:disabled { color: #8b0000; }")
                                  : QStringLiteral("QCheckBox:disabled { color: palette(window-text); }"));
        // A month without a control row stays selectable, but choosing it finds nothing and leaves
        // the dates and values as they were.
        options_[m]->setEnabled(!st.known || st.selectable);
    }

    // Pre-selection: the first month not yet opened, else January; no
    // look-up until the user chooses.
    int pre = 1;
    // With rows for January closed, February open and March not opened, March is marked.
    for (const auto& m : months)
        if (m.state == kNotOpened && m.noMes >= 1 && m.noMes <= 12) {
            pre = m.noMes;
            break;
        }
    // Marked before the connection below is made, which is what keeps this from starting a
    // look-up.
    options_[pre]->setChecked(true);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The signal comes for the button that loses the mark as well as for the one that gains
        // it; the test keeps it to one look-up per change.
        if (checked) chooseMonth(id);
    });
    connect(feFin_, &QLineEdit::editingFinished, this, &RunScreen::leaveEndDate);

    // The screen keeps the size its contents ask for (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    shell::centerOver(this, ctx_.mainWindow);
    return true;
}

// Fields and boxes are written together so that the display and the run's input cannot drift
// apart. A caller that changes one value passes the other three back in, as leaveEndDate() does.
void RunScreen::setIndexValues(const Decimal& tcIni, const Decimal& tcFin, const Decimal& ufvIni,
                               const Decimal& ufvFin) {
    tcIniValue_ = tcIni;
    tcFinValue_ = tcFin;
    ufvIniValue_ = ufvIni;
    ufvFinValue_ = ufvFin;
    tcIni_->setText(tcText(tcIni));
    tcFin_->setText(tcText(tcFin));
    ufvIni_->setText(ufvText(ufvIni));
    ufvFin_->setText(ufvText(ufvFin));
}

// kExchangeRate shows the TC pair alone and kUfv the UFV pair alone. Another kind, such as the 0
// used without an open month, makes all three flags true and shows both pairs.
void RunScreen::showPair(int kind) {
    const bool tc = kind != kUfv, ufv = kind != kExchangeRate;
    const bool both = kind != kExchangeRate && kind != kUfv;
    for (QWidget* w : {static_cast<QWidget*>(tcIni_), static_cast<QWidget*>(tcFin_), static_cast<QWidget*>(tcIniLabel_),
                       static_cast<QWidget*>(tcFinLabel_)})
        w->setVisible(both || tc);
    for (QWidget* w : {static_cast<QWidget*>(ufvIni_), static_cast<QWidget*>(ufvFin_), static_cast<QWidget*>(ufvIniLabel_),
                       static_cast<QWidget*>(ufvFinLabel_)})
        w->setVisible(both || ufv);
}

// checkedId() is -1 when no button is marked, which becomes 0 here.
int RunScreen::chosenMonth() const {
    int id = group_->checkedId();
    return id >= 1 && id <= 12 ? id : 0;
}

// The month indexes options_ without a range check, so callers must stay within 1 to 12. The
// fields are filled only for the open month; a refused one shows its notice and keeps the earlier
// dates and values.
void RunScreen::chooseMonth(int month) {
    if (options_[month] && !options_[month]->isChecked()) {
        // Chosen from outside the widget (tests): the toggle calls back here.
        options_[month]->setChecked(true);
        // The toggle has already done the whole job in a nested call; going on would repeat the
        // look-up and its notices.
        return;
    }
    shell::Session& s = ctx_.session;
    shell::reportFailures(s.msg(), [&] {
        MonthChoice c = valuation::chooseMonth(s.folder, month, fiscalStart_, fiscalEnd_);
        if (!c.found) return;
        swActFe_ = c.swActFe;
        if (c.refusal) {
            s.msg().show(*c.refusal);
            return;
        }
        tcUfv_ = c.kind;
        calc_->setText(c.title);
        // The session receives the choice as well: an end date of 31 March 2024 gives month 3,
        // year 2024 and day 31.
        s.mes_act_ = month;
        s.aaaa_ = c.year;
        s.dd_ = c.endDate.day();
        year_ = c.year;
        feIni_->setText(rates::dmy(c.startDate));
        feFin_->setText(rates::dmy(c.endDate));
        setIndexValues(c.tcIni, c.tcFin, c.ufvIni, c.ufvFin);
        // The end date opens for typing only in a month whose swActFe is 1; otherwise the derived
        // last day stands.
        feFin_->setReadOnly(swActFe_ != 1);
        showPair(c.kind);
        if (c.kindNotice) s.msg().show(*c.kindNotice);
        if (swActFe_ == 1) {
            // Keeps the derived end date, against which leaveEndDate() compares the month of a
            // typed one.
            feCtrl_ = c.endDate;
            feFin_->setFocus();
        }
    });
}

// Replaces the closing index of the month's kind with the value for the typed date and leaves the
// other three alone. For a UFV month ending on 15 March, ufvFinValue_ takes that day's UFV.
void RunScreen::leaveEndDate() {
    if (swActFe_ != 1 || feFin_->isReadOnly()) return;
    shell::Session& s = ctx_.session;
    if (auto n = shell::invalidDate(feFin_)) {
        s.msg().show(*n);
        return;
    }
    const QDate end = rates::parseDmy(feFin_->text());
    shell::reportFailures(s.msg(), [&] {
        const Decimal v = perDayEndIndex(s.folder, tcUfv_, end);
        // Zero means no value was found for the date, so the previous closing index stays.
        if (!v.isZero()) {
            if (tcUfv_ == kUfv)
                setIndexValues(tcIniValue_, tcFinValue_, ufvIniValue_, v);
            else
                setIndexValues(tcIniValue_, v, ufvIniValue_, ufvFinValue_);
        }
    });
    // This only warns: the typed date stays in its box, and accept() hands feCtrl_ to the run
    // along with it.
    if (end.isValid() && feCtrl_.isValid() && end.month() != feCtrl_.month())
        s.msg().show(QStringLiteral("La actualización y Depreciación por dia debe ser del MES SELECCIONADO"),
                     QStringLiteral("Actualización y Depreciación por Dia"), shell::Icon::Stop);
}

// Collects the input, then prepares, asks and executes inside one reportFailures() call. A refusal
// or a "no" returns from the lambda with finished still false, so the screen stays open for
// another try.
void RunScreen::accept() {
    shell::Session& s = ctx_.session;
    shell::Messenger& msg = s.msg();
    if (auto n = swActFe_ == 1 && !feFin_->isReadOnly() ? shell::invalidDate(feFin_) : std::nullopt) {
        msg.show(*n);
        feFin_->setFocus();
        return;
    }
    RunInput in;
    in.month = chosenMonth();
    in.startDate = rates::parseDmy(feIni_->text());
    in.endDate = rates::parseDmy(feFin_->text());
    // The values as the rate tables hold them, not the boxes' rounded text.
    in.tcIni = tcIniValue_;
    in.tcFin = tcFinValue_;
    in.ufvIni = ufvIniValue_;
    in.ufvFin = ufvFinValue_;
    in.swActFe = swActFe_;
    in.noteKind = tcUfv_;
    in.feCtrl = feCtrl_;
    in.year = year_;

    RunOutcome out;
    bool finished = false;
    shell::reportFailures(msg, [&] {
        MonthlyRun run(s.folder, msg);
        if (auto refusal = run.prepare(in)) {
            msg.show(*refusal);
            return;
        }
        const shell::Notice q = run.confirmation();
        if (!msg.ask(q.text, q.title, q.icon)) return;

        // Off during the run, so that the event processing below cannot start a second run or
        // close the screen under this one.
        ok_->setEnabled(false);
        cancel_->setEnabled(false);
        progress_->setValue(0);
        progress_->setVisible(true);
        msg.wait(MonthlyRun::waitText(), 0, true);
        s.fe_ult_diae = in.endDate;
        QElapsedTimer shown;
        shown.start();
        // -1 matches no percentage, so the first report gets through even at 0.
        int lastPercent = -1;
        out = run.execute([&](int done, int total) {
            // The product is formed in 64 bits because done * 100 overflows a 32-bit int above
            // 21,474,836. One of three rows gives 33; a total of 0 counts as 100.
            const int percent = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
            if (percent == lastPercent) return;
            lastPercent = percent;
            progress_->setValue(percent);
            // Repaints at most about every 50 ms, so that drawing does not slow the run, but lets
            // 100 through at once. User input is held back meanwhile.
            if (shown.elapsed() >= 50 || percent == 100) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                shown.restart();
            }
        });
        msg.clearWait();
        ok_->setEnabled(true);
        cancel_->setEnabled(true);
        progress_->setVisible(false);
        msg.show(out.notice);
        if (out.status == RunOutcome::Status::Done) {
            if (out.compactionNotice) msg.show(*out.compactionNotice);
            finished = true;
        }
    });
    // Repeated outside the lambda, because a failure in the run skips the lines above that enable
    // the buttons.
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    // Kept last and outside the lambda: it closes the screen, and by then the MonthlyRun has been
    // destroyed.
    if (finished) finish();
}

void RunScreen::cancel() { finish(); }

// Shared exit of Cancel and a completed run. The destructor releases the hold again, so release()
// has to accept repeated calls.
void RunScreen::finish() {
    menu_.release();
    close();
}

// The callback releases the menu hold for a close that does not come through finish().
void RunScreen::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, false, [this] {
        menu_.release();
        return true;
    });
}

}  // namespace valuation
