#pragma once
// af_cierr: the monthly closing screen. Shows the month to close with the
// dates and index values of its last run and the twelve month states;
// "Aceptar" closes the month (MonthClosing), "Cancelar" leaves.

#include "shell/Screens.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace valuation {

class ClosingScreen : public QWidget {
    Q_OBJECT
public:
    ClosingScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~ClosingScreen() override;

    // Shows the month and states (and their messages); call after show().
    void start();
    void accept();   // "Aceptar"
    void cancel();   // "Cancelar"

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void finish();
    void showPair(int kind);

    shell::ScreenContext ctx_;
    shell::MenuHold menu_;
    QLabel* month_ = nullptr;
    QLineEdit* feIni_ = nullptr;
    QLineEdit* feFin_ = nullptr;
    std::array<QLineEdit*, 4> index_{};   // TC start, TC end, UFV start, UFV end
    std::array<QLabel*, 4> indexLabel_{};
    std::array<QCheckBox*, 13> states_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace valuation
