#pragma once
// form_base, the dialog form every picker and quick-add is built on: a
// modal window centred on the screen, the title label LBL_TIT_FORM over a
// body band, a button band along the bottom, painted in the session's
// colours. The answer of the dialog is its result(): the chosen or created
// code, or "*" (also left in session.cod_cta_). Esc does nothing; the
// close box, where the dialog has one, gives "*", and a dialog without one
// cannot be closed by the window manager. Opening sets cod_cta_ to ten
// blanks (the picture viewer leaves it).

#include "shell/Session.h"

#include <QDialog>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dialogs {

// A box that only shows a value: read-only, out of the tab order, shaded.
void displayOnly(QWidget* box);

class Frame : public QDialog {
    Q_OBJECT
public:
    Frame(shell::Session& session, const QString& name, const QString& caption,
          const QString& title, bool closeBox, QWidget* parent = nullptr,
          bool clearsAnswer = true);

    // The dialog's answer (ten blanks while it is open).
    QString result() const { return result_; }
    shell::Session& session() const { return session_; }

    // Ends the dialog with an answer.
    void finish(const QString& code);
    // "Salir", "Cancelar", the close box: the answer "*".
    void cancel();
    // Runs the dialog modally, centred, and returns its answer.
    QString run();

    void reject() override;  // Esc and the close box

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* buttons() const { return buttons_; }
    QLabel* titleLabel() const { return title_; }
    // A button of the button band that never acts as the default button.
    QPushButton* addButton(const QString& name, const QString& caption);

private:
    shell::Session& session_;
    QString result_;
    bool closeBox_;
    bool centred_ = false;
    QLabel* title_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace dialogs
