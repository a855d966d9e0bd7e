/*
 * Runs the login: it proposes a working date and the day's rates, checks what is typed and hands
 * the result to the session. The free functions in `login` work without widgets, and LoginScreen
 * shows their notices and acts on their outcomes. The constructor opens the tables and fills the
 * boxes; eventFilter() moves the focus and calls leaveDate(), which reads the rates again for the
 * date; accept() checks the user, applies the rights, stores the rates and sets the session's
 * date. Both buttons leave through finish(), and menu_ settles whether the menu is unlocked
 * afterwards.
 */
#include "Login.h"
#include "Startup.h"
#include "shell/FieldBoxes.h"

#include "data/Rates.h"
#include "shell/Procs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

using data::Decimal;
using data::dmy;
using data::Table;

namespace login {

std::optional<QDate> proposeDate(const QDate& inie, const QDate& fine, const QDate& today) {
    const int s = inie.isValid() ? inie.month() : 0;
    if (inie.isValid() && fine.isValid() && inie <= today && today <= fine) {
        if (s == 1) return today;
        if (s == 4 || s == 7 || s == 10) {
            if (inie.year() == today.year()) return today;
            // For a period of 01/04/2023 to 31/03/2024 and today 10/02/2024 the start year is not
            // today's, so the date is rebuilt in the end year, which here gives 10/02/2024 again.
            QDate d(fine.year(), today.month(), today.day());
            // 29 February of a year that has none: the last day of that February.
            if (!d.isValid()) d = QDate(fine.year(), today.month(), 28);
            return d;
        }
        return std::nullopt;
    }
    // Reached when today is outside the period or a limit is invalid; the start month no longer
    // matters here. A period of 01/01/2023 to 31/12/2023 opened on 05/02/2024 proposes 01/01/2023.
    if (s == 0) return std::nullopt;
    return inie;
}

Notice gestionError() {
    return Notice{QStringLiteral("ERROR!!! En Gestion  "), QStringLiteral("Gestion"), Icon::None, {}};
}

// Both ends of the period count as inside it. An invalid date or limit gives the same notice, so
// nullopt also tells the caller that all three dates are valid.
std::optional<Notice> periodCheck(const QDate& inie, const QDate& fine, const QDate& date) {
    if (date.isValid() && inie.isValid() && fine.isValid() && inie <= date && date <= fine)
        return std::nullopt;
    return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + dmy(inie) +
                      QStringLiteral("  -  ") + dmy(fine),
                  QStringLiteral("Fecha del Comprobante"), Icon::Stop, QStringLiteral("fecha")};
}

Proposal propose(Table& cnTc, Table& cnUfv, const QDate& date) {
    Proposal p;
    p.tc = rates::latestExchangeRate(cnTc, date);
    Decimal u = rates::ufvOn(cnUfv, date);
    p.ufv = u.sign() > 0 ? u : Decimal();
    return p;
}

// The first test that fails fills the notice and returns with accepted still false. `accepted` and
// the rights are set only after the user's row has been read, so an exception on the way accepts
// nobody.
Outcome check(Session& s, Table& usuario, const Attempt& a, data::LockWait& wait) {
    Outcome o;
    if (auto n = periodCheck(s.fecha_inie, s.fecha_fine, a.date)) {
        o.notice = *n;
        return o;
    }
    if (a.user.trimmed().isEmpty()) {
        o.notice = Notice{QStringLiteral("Ingrese el Nombre del Usuario "), QStringLiteral("Usuario"),
                          Icon::None, QStringLiteral("usuario")};
        return o;
    }
    if (a.password.trimmed().isEmpty()) {
        o.notice = Notice{QStringLiteral("Ingrese la Clave "), QStringLiteral("Clave"), Icon::None,
                          QStringLiteral("clave")};
        return o;
    }
    // The name stays in the session even when the tests below refuse the attempt. The lookup
    // itself gets the text as typed, without this trimming.
    s.name_usu_ = a.user.trimmed().toUpper();
    const QString blanks8(8, QLatin1Char(' ')), blanks17(17, QLatin1Char(' '));
    if (findUser(usuario, a.user) == 0) {
        o.notice = Notice{blanks8 + QStringLiteral("El usuario no esta registrado") + blanks17,
                          QStringLiteral("Error"), Icon::Information, QStringLiteral("usuario")};
        o.clearUser = true;
        return o;
    }
    // The result is a record number, with 0 for a refused password; the same number then picks the
    // row that holds the rights.
    const int recno = checkPassword(usuario, a.user, a.password, wait);
    if (recno == 0) {
        o.notice = Notice{blanks8 + QStringLiteral("Contraseña incorrecta") + blanks17,
                          QStringLiteral("Error"), Icon::Information, QStringLiteral("usuario")};
        o.clearUser = true;
        return o;
    }
    data::Record r = usuario.read(recno);
    o.accepted = true;
    o.rights = r.str(QStringLiteral("CLAVE1")).trimmed();
    return o;
}

QString carryRateQuestion(const Decimal& rate, const QDate& date) {
    return QStringLiteral("El Tipo de Cambio %1 es el de una fecha anterior; el %2 no tiene "
                          "Tipo de Cambio registrado.\n\n¿Desea registrar %1 como Tipo de Cambio "
                          "del %2?")
        .arg(rate.toString(), dmy(date));
}

void storeDayValues(Table& cnTc, Table& cnUfv, const QDate& date, const Decimal& tc,
                    const Decimal& ufv, data::LockWait& wait) {
    rates::storeExchangeRate(cnTc, date, tc, wait);
    rates::storeUfv(cnUfv, date, ufv, wait);
}

}  // namespace login

namespace {

QLabel* picture(const Session& s, const QString& file, QWidget* parent) {
    auto* l = new QLabel(parent);
    QString path = s.picture(file);
    if (!path.isEmpty()) {
        QPixmap pm(path);
        if (!pm.isNull()) l->setPixmap(pm);
    }
    return l;
}

}  // namespace

LoginScreen::LoginScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), ctx_(ctx) {
    setObjectName(QStringLiteral("cn_pwytc3"));
    // Closing deletes the screen through deleteLater(), so its members can still be used after
    // close() until control is back in the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sistema de Información Contable  \"KELDORA\"     MÓDULO Activos Fijos"));
    const QString icon = ctx.session.picture(QStringLiteral("icono.ico"));
    if (!icon.isEmpty()) setWindowIcon(QIcon(icon));

    // --- controls -----------------------------------------------------------
    fecha_ = new QLineEdit(this);
    fecha_->setObjectName(QStringLiteral("fecha"));
    fecha_->setInputMask(QStringLiteral("99/99/9999"));
    fecha_->setToolTip(QStringLiteral("Fecha del comprobante"));
    tc_ = new QLineEdit(QStringLiteral("0.00"), this);
    tc_->setObjectName(QStringLiteral("tc"));
    // Up to two digits before the point and two after it: 99.99 is the highest value that can be
    // typed, and 100 is refused. An empty box is accepted too.
    tc_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,2}(\\.\\d{0,2})?$")), tc_));
    ufv_ = new QLineEdit(QStringLiteral("0.000000"), this);
    ufv_->setObjectName(QStringLiteral("ufv"));
    ufv_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,2}(\\.\\d{0,6})?$")), ufv_));
    usuario_ = new QLineEdit(this);
    usuario_->setObjectName(QStringLiteral("usuario"));
    usuario_->setMaxLength(12);
    clave_ = new QLineEdit(this);
    clave_->setObjectName(QStringLiteral("clave"));
    clave_->setMaxLength(12);
    clave_->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {tc_, ufv_}) e->setAlignment(Qt::AlignRight);
    for (QLineEdit* e : {fecha_, tc_, ufv_, usuario_, clave_}) e->setFixedWidth(130);
    ingresar_ = new QPushButton(QStringLiteral("&Ingresar"), this);
    ingresar_->setObjectName(QStringLiteral("ingresar"));
    ingresar_->setToolTip(QStringLiteral("Aceptar"));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    cancelar_->setToolTip(QStringLiteral("Cancelar"));

    // --- layout -----------------------------------------------------------
    const Session& s = ctx.session;
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("cabecera"));
    // A child widget paints the Window colour of its palette only with this set; otherwise the
    // parent's background would show through.
    head->setAutoFillBackground(true);
    QPalette hp = head->palette();
    hp.setColor(QPalette::Window, s.af_backcolor_);
    hp.setColor(QPalette::WindowText, Qt::white);
    head->setPalette(hp);
    auto* headRow = new QHBoxLayout(head);
    headRow->addWidget(picture(s, QStringLiteral("icono0_2.png"), head));
    auto* headText = new QLabel(QStringLiteral("Introduzca usuario y contraseña para acceder"), head);
    QFont hf = headText->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 1);
    headText->setFont(hf);
    headRow->addWidget(headText, 1);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Fecha :", fecha_}, {"Tipo de Cambio :", tc_}, {"Indice UFV :", ufv_},
        {"Usuario :", usuario_}, {"Contraseña :", clave_}};
    int r = 0;
    for (const auto& [label, edit] : rows) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(edit);
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    auto* lock = picture(s, QStringLiteral("candado_llave_50.png"), this);
    lock->setAlignment(Qt::AlignCenter);
    grid->addWidget(lock, 3, 2, 2, 1);
    grid->setColumnStretch(2, 1);
    auto* hint = new QLabel(QStringLiteral("Si no cuenta con  datos de  T/C y UFV,  registre cero(0)"), this);
    hint->setObjectName(QStringLiteral("nota"));
    QPalette np = hint->palette();
    np.setColor(QPalette::WindowText, QColor(160, 0, 0));
    hint->setPalette(np);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ingresar_);
    buttons->addWidget(cancelar_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->addLayout(grid);
    body->addSpacing(6);
    body->addWidget(hint);
    body->addSpacing(6);
    body->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(head);
    outer->addLayout(body);

    // eventFilter() moves with focusNextChild() and focusPreviousChild(), so this order also
    // decides where Enter and the arrow keys lead.
    setTabOrder(fecha_, tc_);
    setTabOrder(tc_, ufv_);
    setTabOrder(ufv_, usuario_);
    setTabOrder(usuario_, clave_);
    setTabOrder(clave_, ingresar_);
    setTabOrder(ingresar_, cancelar_);

    for (QWidget* w : std::initializer_list<QWidget*>{fecha_, tc_, ufv_, usuario_, clave_,
                                                      ingresar_, cancelar_})
        w->installEventFilter(this);
    // textEdited is sent for typing but not for setText(), so the values that fillRates() puts in
    // the boxes do not count as edited.
    connect(tc_, &QLineEdit::textEdited, this, [this] { tcEdited_ = true; });
    connect(ufv_, &QLineEdit::textEdited, this, [this] { ufvEdited_ = true; });
    connect(ingresar_, &QPushButton::clicked, this,
            [this] { reportFailures(ctx_.session.msg(), [this] { accept(); }); });
    connect(cancelar_, &QPushButton::clicked, this, &LoginScreen::cancel);

    // --- opening ------------------------------------------------------------
    // Only a login that succeeds gives the menu back: a run that ends here
    // (a refused year, a table that cannot be opened) leaves it locked.
    menu_.take(ctx.menuLock);
    std::optional<QDate> date = login::proposeDate(s.fecha_inie, s.fecha_fine, QDate::currentDate());
    if (!date) {
        // The run ends (the caller sees yearRefused()); a launcher that
        // started this run takes over again.
        ctx.session.msg().show(login::gestionError());
        yearRefused_ = true;
        menu_.keep();
        return;
    }
    // The box must hold the date before fillRates() is called, which reads it back from there.
    fecha_->setText(dmy(*date));
    try {
        cnTc_ = Table::open(s.folder, rates::kTcTable);
        cnUfv_ = Table::open(s.folder, rates::kUfvTable);
        // A TableError of the users' table is handled here, and the constructor returns normally
        // with yearRefused_ set; an error of another table goes to the outer catch and on to the
        // caller.
        try {
            usuario_t = Table::open(s.folder, QStringLiteral("USUARIO"));
            data::requireIntact(*usuario_t, {QStringLiteral("USUARIO"), QStringLiteral("CLAVE")});
        } catch (const data::TableError& e) {
            // The users' table is told like any damaged table, and the run
            // ends: nobody can be let in without it.
            ctx.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
            yearRefused_ = true;
            menu_.keep();
            return;
        }
        cnOpcio_ = Table::open(s.folder, QStringLiteral("CN_OPCIO"));
        fillRates();
    } catch (...) {
        // ~LoginScreen() does not run when the constructor throws, but menu_ is still destroyed,
        // so it is told first to leave the menu locked.
        menu_.keep();
        throw;
    }
    opened_ = true;

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    if (QScreen* scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
    // The first field of the tab order; the user box refuses to be left by
    // a click once typed into, so it does not take the focus first.
    fecha_->setFocus(Qt::OtherFocusReason);
}

LoginScreen::~LoginScreen() = default;

QDate LoginScreen::typedDate() const {
    return data::parseDmy(fecha_->text());
}

// Gives up anything typed in the two boxes, since the values belong to the date. The unrounded
// proposals are kept beside the shown text, and the flags are cleared so that rateValue() and
// ufvValue() return them.
void LoginScreen::fillRates() {
    login::Proposal p = login::propose(*cnTc_, *cnUfv_, typedDate());
    proposedTc_ = p.tc;
    proposedUfv_ = p.ufv;
    tc_->setText(p.tc.toString(2));
    ufv_->setText(p.ufv.toString(6));
    tcEdited_ = ufvEdited_ = false;
}

Decimal LoginScreen::rateValue() const {
    return tcEdited_ ? Decimal::fromString(tc_->text()) : proposedTc_;
}

// A proposal of 2.4312345 appears in the box with six decimals but is returned with all seven, as
// long as the user has not typed there.
Decimal LoginScreen::ufvValue() const {
    return ufvEdited_ ? Decimal::fromString(ufv_->text()) : proposedUfv_;
}

// The date itself is tested before the period. A refusal leaves the rate boxes as they were, and
// bringing the focus back is left to eventFilter().
bool LoginScreen::leaveDate() {
    const Session& s = ctx_.session;
    if (auto n = invalidDate(fecha_)) {
        s.msg().show(*n);
        return false;
    }
    if (auto n = login::periodCheck(s.fecha_inie, s.fecha_fine, typedDate())) {
        s.msg().show(*n);
        return false;
    }
    fillRates();
    return true;
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Recorded before the focus is moved, because focusNextChild() sends the FocusOut at once
        // and the test for the user box below reads this key.
        lastKey_ = ke->key();
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        // Outside a dialog a push button does not react to Enter unless it is made a default
        // button, so it is clicked here and the key is consumed.
        if (auto* b = qobject_cast<QPushButton*>(watched); b && enter) {
            b->click();
            return true;
        }
        if (qobject_cast<QLineEdit*>(watched)) {
            if (enter || ke->key() == Qt::Key_Down) {
                focusNextChild();
                return true;
            }
            if (ke->key() == Qt::Key_Up) {
                focusPreviousChild();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && !closing_) {
        auto* fe = static_cast<QFocusEvent*>(event);
        const Qt::FocusReason why = fe->reason();
        // Leaving the window (a message, the menu, the about box) is no leave.
        const bool leavesField = why == Qt::MouseFocusReason || why == Qt::TabFocusReason ||
                                 why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason ||
                                 why == Qt::OtherFocusReason;
        if (watched == usuario_ && leavesField) {
            // A click on the password box goes there: what is typed next is
            // the password and must not land in the user box in clear.
            const bool toPassword = why == Qt::MouseFocusReason && QApplication::focusWidget() == clave_;
            // While FocusOut is handled, focusWidget() already names the box that receives the
            // focus. After typing "ana", a click on the date box finds a letter as the last key
            // and is refused; Enter, Tab, Up or Down lets the focus go.
            const bool allowed = toPassword || lastKey_ == Qt::Key_Return ||
                                 lastKey_ == Qt::Key_Enter || lastKey_ == Qt::Key_Tab ||
                                 lastKey_ == Qt::Key_Up || lastKey_ == Qt::Key_Down;
            userRefused_ = !allowed;
            if (!allowed) {
                // The focus change is still under way, so the return waits for the event loop. Its
                // reason is not among those of leavesField, so the box that loses the focus this
                // way is not checked in its turn.
                QTimer::singleShot(0, usuario_, [this] { usuario_->setFocus(Qt::ActiveWindowFocusReason); });
            }
        } else if (watched == fecha_ && leavesField && !checkingDate_) {
            // leaveDate() can show a message, and a FocusOut of the date box arriving meanwhile
            // must not start a second check.
            checkingDate_ = true;
            const bool ok = leaveDate();
            checkingDate_ = false;
            dateRefused_ = !ok;
            if (!ok) {
                QTimer::singleShot(0, fecha_, [this] { fecha_->setFocus(Qt::ActiveWindowFocusReason); });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::accept() {
    // A click that tried to leave a field that refused it does nothing.
    if (userRefused_ || dateRefused_) {
        userRefused_ = dateRefused_ = false;
        return;
    }
    Session& s = ctx_.session;
    if (auto n = invalidDate(fecha_)) {
        s.msg().show(*n);
        fecha_->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    login::Attempt a{typedDate(), usuario_->text(), clave_->text()};
    login::Outcome o = login::check(s, *usuario_t, a, s.msg());
    if (!o.accepted) {
        s.msg().show(o.notice);
        if (o.clearUser) {
            usuario_->clear();
            clave_->clear();
        }
        if (o.notice.focus == QLatin1String("usuario")) usuario_->setFocus(Qt::ActiveWindowFocusReason);
        else if (o.notice.focus == QLatin1String("clave")) clave_->setFocus(Qt::ActiveWindowFocusReason);
        else if (o.notice.focus == QLatin1String("fecha")) fecha_->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    s.binario_ = o.rights;
    if (ctx_.bars) applyRights(readOptions(*cnOpcio_), s.binario_, *ctx_.bars);
    const Decimal tc = rateValue(), ufv = ufvValue();
    // Only what the user typed is stored, or a rate proposed from another
    // date that the user confirms for the working date; a proposal left as
    // it is stores nothing.
    Decimal storeTc = tcEdited_ ? tc : Decimal();
    // The question comes only for a positive proposal that is not the date's own rate. With 6.96
    // found on 03/05 and none on 05/05, working on 05/05 asks; had 05/05 its own 6.96, the two
    // would be equal and nothing would be asked or stored.
    if (!tcEdited_ && tc.sign() > 0 && rates::exchangeRateOn(*cnTc_, a.date) != tc &&
        s.msg().ask(login::carryRateQuestion(tc, a.date), QStringLiteral("Tipo de Cambio")))
        storeTc = tc;
    login::storeDayValues(*cnTc_, *cnUfv_, a.date, storeTc, ufvEdited_ ? ufv : Decimal(), s.msg());
    s.fecha_ = a.date;
    // What an ended run of this or another workstation left goes now that
    // its program is surely gone.
    removeProgramLeftovers(s.folder);
    // The screen is closed before the menu is given back. menu_ can still be used here because the
    // deletion is deferred.
    finish();
    menu_.release();
}

void LoginScreen::finish() {
    // Set before the tables go: a FocusOut caused by closing would otherwise run leaveDate() and
    // reach fillRates() with null pointers.
    closing_ = true;
    cnTc_.reset();
    cnUfv_.reset();
    usuario_t.reset();
    cnOpcio_.reset();
    close();
}

void LoginScreen::cancel() {
    finish();
    menu_.keep();
    if (ctx_.quit) ctx_.quit();
}

// finish() sets closing_ before it calls close(), so its request arrives here with true; a close
// from the window system arrives with false.
void LoginScreen::closeEvent(QCloseEvent* event) {
    // Only the two buttons leave the screen.
    closeScreen(this, event, ClosePolicy::Refused, closing_);
}

}  // namespace shell
