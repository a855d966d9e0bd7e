#pragma once
// af_bno_trans, "BUSCAR NÚMERO DE TRANSFERENCIA": the recorded transfers of
// the caller's list (one row per year and number, all units), ordered by
// number. A double-click or Enter on a number cell returns that number as
// text without blanks; "Salir" returns "*". No close box, no search box.

#include "TransferRules.h"
#include "dialogs/Frame.h"

class QTableWidget;

namespace transfers {

class NumberPicker : public dialogs::Frame {
    Q_OBJECT
public:
    NumberPicker(shell::Session& session, data::Table& list, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    // Chooses the row when `column` is the number column.
    void choose(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ListedTransfer> rows_;
    QTableWidget* grid_ = nullptr;
};

// Opens the picker modally and returns its answer (also in cod_cta_).
QString af_bno_trans(shell::Session& session, data::Table& list, QWidget* parent = nullptr);

}  // namespace transfers
