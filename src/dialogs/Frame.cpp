/*
 * Holds the window and the answer shared by the dialogs built on it. The constructor stacks a
 * title band, a body band and a button band; a derived class then fills the last two through
 * body() and addButton(). run() blocks in the modal loop until finish() or cancel() stores the
 * answer and calls done(). A close request from the window manager goes from closeEvent() through
 * reject() to cancel(), and stops on the way when the dialog has no close box.
 */
#include "Frame.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace dialogs {

// A widget that is not a QLineEdit skips the read-only step but still refuses focus and takes the
// shading.
void displayOnly(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(236, 238, 242));
    p.setColor(QPalette::Text, QColor(20, 20, 20));
    box->setPalette(p);
}

Frame::Frame(shell::Session& session, const QString& name, const QString& caption,
             const QString& title, bool closeBox, QWidget* parent, bool clearsAnswer)
    : QDialog(parent), session_(session), result_(QString(10, QLatin1Char(' '))),
      closeBox_(closeBox) {
    setObjectName(name);
    setModal(true);
    setWindowTitle(caption);
    // CustomizeWindowHint drops the default title bar buttons, so a close button appears only when
    // it is added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    if (clearsAnswer) session_.cod_cta_ = result_;

    // Border line (Shp_Margen1) in the frame colour around the bands.
    setAutoFillBackground(true);
    // The dialog's own background shows only in the outer margins, which makes the border
    // margengros_ pixels thick.
    QPalette edge = palette();
    edge.setColor(QPalette::Window, session.af_backcolor_);
    setPalette(edge);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(session.margengros_, session.margengros_, session.margengros_,
                              session.margengros_);
    outer->setSpacing(0);

    // Header band with the title label.
    auto* head = new QFrame(this);
    head->setObjectName(QStringLiteral("SHP_Cabeza_Pie"));
    head->setAutoFillBackground(true);
    QPalette hp = head->palette();
    hp.setColor(QPalette::Window, session.af_backpiecab_);
    head->setPalette(hp);
    auto* headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(10, 6, 10, 6);
    title_ = new QLabel(title, head);
    title_->setObjectName(QStringLiteral("LBL_TIT_FORM"));
    QFont tf = title_->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.25);
    title_->setFont(tf);
    QPalette tp = title_->palette();
    tp.setColor(QPalette::WindowText, session.af_backcolor_);
    title_->setPalette(tp);
    title_->setAlignment(Qt::AlignCenter);
    headLayout->addWidget(title_);
    outer->addWidget(head);

    // Body band.
    auto* bodyFrame = new QFrame(this);
    bodyFrame->setObjectName(QStringLiteral("SHP_Cuerpo"));
    bodyFrame->setAutoFillBackground(true);
    QPalette bp = bodyFrame->palette();
    bp.setColor(QPalette::Window, session.af_backcuerpo_);
    bodyFrame->setPalette(bp);
    body_ = new QVBoxLayout(bodyFrame);
    body_->setContentsMargins(12, 10, 12, 10);
    outer->addWidget(bodyFrame, 1);

    // Button band.
    auto* foot = new QFrame(this);
    foot->setObjectName(QStringLiteral("Shp_Margen1"));
    foot->setAutoFillBackground(true);
    foot->setPalette(hp);
    buttons_ = new QHBoxLayout(foot);
    buttons_->setContentsMargins(10, 6, 10, 6);
    // The stretch comes first, so buttons added later line up at the right in the order they are
    // added.
    buttons_->addStretch(1);
    outer->addWidget(foot);
}

QPushButton* Frame::addButton(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // A QPushButton inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press it from another control.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(90);
    buttons_->addWidget(b);
    return b;
}

void Frame::finish(const QString& code) {
    // The answer must be stored before done(), which ends the loop in run() that goes on to return
    // result_.
    result_ = code;
    session_.cod_cta_ = code;
    done(QDialog::Accepted);
}

void Frame::cancel() {
    result_ = QStringLiteral("*");
    session_.cod_cta_ = result_;
    // Calls done() and not reject(), because reject() leads back here.
    done(QDialog::Rejected);
}

QString Frame::run() {
    exec();
    return result_;
}

void Frame::reject() {
    // Reached by Esc (filtered out in keyPressEvent) and by the close box.
    if (closeBox_) cancel();
}

void Frame::closeEvent(QCloseEvent* e) {
    if (!closeBox_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void Frame::keyPressEvent(QKeyEvent* e) {
    // Esc does nothing. Enter presses the button that has the focus and
    // elsewhere moves to the next control, as Tab does; it never presses a
    // default button.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own key handler would turn Esc into reject(), which answers "*" where there is
        // a close box.
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Frame::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (centred_) return;
    centred_ = true;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen()) screen = parentWidget()->screen();
    if (!screen) return;
    // Measures the window with its title bar. A 560 by 440 frame on a free area of 1920 by 1040 at
    // 0, 0 gets its corner at 680, 300.
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
}

}  // namespace dialogs
