#pragma once
// af_arubro, the category quick-add with its seven ledger accounts, and
// af_asrubro, the asset-type quick-add.

#include "CategoryAddRules.h"
#include "Frame.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dialogs {

class CategoryQuickAdd : public Frame {
    Q_OBJECT
public:
    CategoryQuickAdd(shell::Session& session, data::Table& rubro, data::Table& cnCodig,
                     data::Table& cnPctas, QWidget* parent = nullptr);

    // Opens the chart-of-accounts picker for a group; cn_bctac by default
    // (tests put a script here).
    std::function<QString(const QString& group)> accountPicker;

    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* lifeBox() const { return life_; }
    QLineEdit* rateBox() const { return rate_; }
    QCheckBox* revalueBox() const { return revalue_; }
    QCheckBox* depreciateBox() const { return depreciate_; }
    QLineEdit* accountCode(int row) const { return accountCodes_[row]; }
    QLineEdit* accountName(int row) const { return accountNames_[row]; }
    QPushButton* searchButton(int row) const { return searches_[row]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Leaving the life box: a negative life becomes 0, the rate follows.
    void lifeLeft();
    // The user changed "Deprecia:".
    void depreciateChanged();
    // The search button of a ledger-account row.
    void pickAccount(int row);
    void accept() override;  // "Aceptar"

private:
    int life() const;

    data::Table& rubro_;
    data::Table& cnCodig_;
    data::Table& cnPctas_;
    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* life_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QCheckBox* revalue_ = nullptr;
    QCheckBox* depreciate_ = nullptr;
    std::array<QLineEdit*, kLedgerRows> accountCodes_{};
    std::array<QLineEdit*, kLedgerRows> accountNames_{};
    std::array<QPushButton*, kLedgerRows> searches_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class AssetTypeQuickAdd : public Frame {
    Q_OBJECT
public:
    // A new type of `category` (named `categoryName`) in the caller's open
    // AF_SRUBRO; `typeList`, when given, is refilled with the category's
    // types.
    AssetTypeQuickAdd(shell::Session& session, data::Table& srubro, long long category,
                      const QString& categoryName, data::Table* typeList = nullptr,
                      QWidget* parent = nullptr);

    long long proposedCode() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* categoryBox() const { return categoryBox_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;  // "Aceptar"

private:
    data::Table& srubro_;
    long long category_;
    long long code_ = 0;
    QLineEdit* name_ = nullptr;
    QLineEdit* categoryBox_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace dialogs
