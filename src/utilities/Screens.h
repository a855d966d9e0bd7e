#pragma once
// The import (af_ddos), company-data (cn_empre) and index-maintenance
// (af_index) screens. Each takes the menu lock when it starts and gives it
// back on its ways out (the company-data editor ends the program after a
// save instead).

#include "CompanyData.h"
#include "shell/Screens.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace utilities {

// A maintenance screen: no close box; leave() closes it for good.
class UtilityScreen : public QWidget {
    Q_OBJECT
public:
    UtilityScreen(const shell::ScreenContext& ctx, const QString& screen);

protected:
    shell::Messenger& msg() const { return ctx_.session.msg(); }
    void leave();                        // closes the screen
    void closeEvent(QCloseEvent* e) override;
    void focusField(const QString& objectName);

    shell::ScreenContext ctx_;
    shell::MenuHold menu_;

private:
    bool leaving_ = false;
};

// af_ddos
class ImportScreen : public UtilityScreen {
    Q_OBJECT
public:
    explicit ImportScreen(const shell::ScreenContext& ctx);
    bool start();
    void browse();     // "Examinar"
    void import();     // "Importa  Datos"
    void cancel();     // "Cancelar"

private:
    QLineEdit* path_ = nullptr;
};

// cn_empre
class CompanyScreen : public UtilityScreen {
    Q_OBJECT
public:
    explicit CompanyScreen(const shell::ScreenContext& ctx);
    bool start();
    void accept();     // "Aceptar"
    void cancel();     // "Cancelar"
    CompanyData values() const;

private:
    QLineEdit *empresa_ = nullptr, *direccion_ = nullptr, *telf_ = nullptr, *ruc_ = nullptr,
              *ciudad_ = nullptr, *ptronal_ = nullptr, *nombre_ = nullptr, *doc_ = nullptr;
    QSpinBox* year_ = nullptr;
    QComboBox* period_ = nullptr;
    CompanyData loaded_;  // as the screen opened with it
};

// af_index
class ReindexScreen : public UtilityScreen {
    Q_OBJECT
public:
    explicit ReindexScreen(const shell::ScreenContext& ctx);
    bool start();
    void accept();     // "Aceptar": the rebuild
    void cancel();     // "Cancelar"
};

}  // namespace utilities
