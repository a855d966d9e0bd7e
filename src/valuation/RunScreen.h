#pragma once
// af_proc: the monthly run screen. Shows the twelve month states, takes the
// open month, derives its start and end dates and index values from CN_TC
// or CN_UFV, and runs the revaluation and depreciation (MonthlyRun) with a
// progress bar.

#include "data/Decimal.h"
#include "shell/Screens.h"

#include <QDate>
#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace valuation {

class RunScreen : public QWidget {
    Q_OBJECT
public:
    RunScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~RunScreen() override;

    // False when AF_CTRLM could not be read (reported; the screen closes).
    bool isReady() const { return ready_; }

    void chooseMonth(int month);   // the user marks a month
    void leaveEndDate();           // the focus leaves the end date (per-day month)
    void accept();                 // "Aceptar"
    void cancel();                 // "Cancelar"

    int chosenMonth() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    bool load();
    void showPair(int kind);
    // Shows the index values and keeps them as the tables hold them: the run
    // takes these, never the boxes' formatted text.
    void setIndexValues(const data::Decimal& tcIni, const data::Decimal& tcFin, const data::Decimal& ufvIni,
                        const data::Decimal& ufvFin);
    void finish();

    shell::ScreenContext ctx_;
    bool ready_ = false;
    shell::MenuHold menu_;
    QDate fiscalStart_, fiscalEnd_;

    // What the run takes from the screen.
    int swActFe_ = 0;
    int tcUfv_ = 0;
    QDate feCtrl_;
    int year_ = 0;
    data::Decimal tcIniValue_, tcFinValue_, ufvIniValue_, ufvFinValue_;

    QLabel* calc_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<QRadioButton*, 13> options_{};
    std::array<QCheckBox*, 13> states_{};
    QLineEdit* feIni_ = nullptr;
    QLineEdit* feFin_ = nullptr;
    QLineEdit* tcIni_ = nullptr;
    QLineEdit* tcFin_ = nullptr;
    QLineEdit* ufvIni_ = nullptr;
    QLineEdit* ufvFin_ = nullptr;
    QLabel* tcIniLabel_ = nullptr;
    QLabel* tcFinLabel_ = nullptr;
    QLabel* ufvIniLabel_ = nullptr;
    QLabel* ufvFinLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace valuation
