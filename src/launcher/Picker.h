#pragma once
// The company and fiscal-year picker main1p: the companies of the root
// register, found by name or NIT, the years of the chosen company, and the
// buttons of the administration forms. It runs its own event loop until a
// year is chosen and left, the user leaves, or a form changed the register.

#include "launcher/Forms.h"

#include <QEventLoop>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>

namespace launcher {

// A picture of the installation's picture folder (bmp under the root) by
// file name, matched without regard to letter case; empty when missing.
QString installationPicture(const QString& rootDir, const QString& fileName);

class PickerScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the root register of `rootDir` (throws data::TableError when it
    // is missing) and takes the company list.
    PickerScreen(const QString& rootDir, shell::Messenger& msg, LauncherState& state,
                 QWidget* parent = nullptr);
    ~PickerScreen() override;

    // Runs the picker's event loop until it is closed (returns at once when
    // it closed already).
    void run();
    bool isClosed() const { return closed_; }

    // How a form is run modal; exec() unless replaced (tests drive the form
    // and return).
    std::function<int(QDialog&)> runModal;

    QTableWidget* companyGrid() const { return grid1_; }
    QTableWidget* yearGrid() const { return grid2_; }
    QLineEdit* nameSearch() const { return text1_; }
    QLineEdit* nitSearch() const { return text2_; }
    QPushButton* button(const char* objectName) const;
    QString chosenCode() const { return code_; }   // TxtCod_Emp

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void fillCompanies();
    void enterCompanyCell(int row, int column);
    void enterYearCell(int row);
    void leaveYearCell();
    void clearChoice();
    void searchChanged(QLineEdit* box);
    void focusNameColumn();
    void admin(int form);   // AdminForm, or -1 for a new company
    void finish();          // closes the picker and ends its event loop
    void exitLauncher();

    QString root_;
    shell::Messenger& msg_;
    LauncherState& state_;
    std::unique_ptr<data::Table> reg_;
    std::vector<CompanyEntry> list_;
    QString code_;
    int lastRow_ = -1;      // the name cell last entered with success
    bool yearChosen_ = false;
    bool closed_ = false;
    bool inSearch_ = false;
    QEventLoop loop_;
    QPixmap background_;

    QTableWidget* grid1_;
    QTableWidget* grid2_;
    QLineEdit* text1_;
    QLineEdit* text2_;
};

}  // namespace launcher
