#pragma once
// The footer-line editor af_piepag: the signature lines and positions of
// the addition, disposal, reception and transfer documents in AF_CODIG.

#include "Footer.h"
#include "shell/Screens.h"

#include <QWidget>
#include <map>
#include <memory>

class QLineEdit;

namespace catalogs {

class FooterScreen : public QWidget {
    Q_OBJECT
public:
    explicit FooterScreen(const shell::ScreenContext& ctx);
    ~FooterScreen() override;

    bool start();
    // The box of a field ("NOMPPSF1"), or of a disabled slot.
    QLineEdit* box(const QString& objectName) const;
    void accept();
    void cancel();

protected:
    // Only "Aceptar" and "Cancelar" close the screen.
    void closeEvent(QCloseEvent* e) override;

private:
    void finish();

    shell::ScreenContext ctx_;
    shell::MenuHold menu_;
    bool leaving_ = false;
    std::unique_ptr<data::Table> codig_;
    FieldTexts loaded_;  // the lines as the screen opened with them
    std::map<QString, QLineEdit*> boxes_;  // field name -> box (enabled boxes)
};

}  // namespace catalogs
