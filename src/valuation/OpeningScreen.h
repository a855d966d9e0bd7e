#pragma once
// af_inic: the opening of the asset module for the fiscal year, either a
// first opening at a chosen month or the carry-over of the previous fiscal
// year's closing values (Opening.h).

#include "shell/Screens.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace valuation {

class OpeningScreen : public QWidget {
    Q_OBJECT
public:
    OpeningScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~OpeningScreen() override;

    void chooseKind(int option);            // 1 first opening, 2 carry-over
    void browse();                           // "Examinar"
    void setSourceFolder(const QString& dir);   // what the folder dialog returns
    void accept();                           // "Aceptar"
    void cancel();                           // "Cancelar"

    // The folder the carry-over reads (a path on disk; empty when none).
    QString sourceFolder() const { return sourceDisk_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void finish();

    shell::ScreenContext ctx_;
    shell::MenuHold menu_;
    QDate fiscalStart_, fiscalEnd_;
    QString previousYear_;
    QString sourceDisk_;

    QRadioButton* opt1_ = nullptr;
    QRadioButton* opt2_ = nullptr;
    QLabel* head1_ = nullptr;
    QLabel* head2_ = nullptr;
    QComboBox* month_ = nullptr;
    QLineEdit* lastDay_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace valuation
