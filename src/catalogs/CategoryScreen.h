#pragma once
// The accounting-category editor af_rubro and the annex window af_anexo22.

#include "CatalogScreen.h"
#include "CategoryRules.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace catalogs {

// "ANEXO 22": the legal depreciation table of the income-tax regulation.
class Anexo22Window : public QDialog {
    Q_OBJECT
public:
    explicit Anexo22Window(QWidget* parent = nullptr);
    // The picture shown, found beside the program or in the installation.
    static QString picturePath();
};

class CategoryScreen : public CatalogScreen {
    Q_OBJECT
public:
    explicit CategoryScreen(const shell::ScreenContext& ctx);
    ~CategoryScreen() override;

    data::Table* table() const { return table_.get(); }
    QLineEdit* lifeBox() const { return life_; }
    QLineEdit* rateBox() const { return rate_; }
    QCheckBox* depreciateBox() const { return depreciate_; }
    QCheckBox* revalueBox() const { return revalue_; }
    QPushButton* annexButton() const { return annex_; }

    // Leaving the life box: the rate follows the life.
    void lifeLeft();
    // Using the "Deprecia:" box.
    void depreciateUsed();
    // Opens the annex window (modal).
    void openAnnex();
    // Shows the annex window modelessly and returns it (for tests and the
    // screenshot tool); the caller owns it.
    Anexo22Window* makeAnnex();

protected:
    void openTables() override;
    void closeTables() override;
    QStringList columns() const override;
    void fillList() override;
    void beginAdd() override;
    bool beginEdit(int row) override;
    SaveResult save() override;
    void clearPanel() override;
    void print() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::unique_ptr<data::Table> table_;
    std::vector<long long> codes_;
    QString prefix_;
    data::Decimal rateValue_;
    QLineEdit *life_ = nullptr, *rate_ = nullptr, *prefixBox_ = nullptr;
    QLabel* prefixLabel_ = nullptr;
    QLabel* prefixNote_ = nullptr;
    QCheckBox *depreciate_ = nullptr, *revalue_ = nullptr;
    QPushButton* annex_ = nullptr;
};

}  // namespace catalogs
