#pragma once
// cn_bctac, the chart-of-accounts picker of the category quick-add: the
// accounts of CN_PCTAS of one group (first digit of the code), searched by
// name (detail accounts only) or by code; detail accounts in blue.

#include "Frame.h"

#include "data/Table.h"

#include <memory>

class QLineEdit;
class QTableWidget;

namespace dialogs {

class AccountPicker : public Frame {
    Q_OBJECT
public:
    AccountPicker(shell::Session& session, const QString& group, QWidget* parent = nullptr);
    ~AccountPicker() override;

    QTableWidget* grid() const { return grid_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* codeBox() const { return code_; }
    // The codes listed, in list order.
    QStringList codes() const;
    // Chooses the row when `column` is the code column.
    void choose(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();

    QString group_;
    std::unique_ptr<data::Table> pctas_;
    std::vector<data::Record> rows_;
    QTableWidget* grid_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* code_ = nullptr;
    bool clearing_ = false;
};

}  // namespace dialogs
