#pragma once
// af_bno_trans, "BUSCAR NÚMERO DE TRANSFERENCIA": the recorded transfers of
// the caller's list (one row per year and number, all units), ordered by
// number. A double-click on a number cell, or Enter on any cell of a row,
// returns that number as text without blanks; "Salir" returns "*". No
// close box, no search box.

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
    // The year of the row chosen (0 before a choice).
    int chosenYear() const { return year_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ListedTransfer> rows_;
    int year_ = 0;
    QTableWidget* grid_ = nullptr;
};

// Opens the picker modally and returns its answer (also in cod_cta_); the
// chosen row's year goes to `year` (a number may recur in another year).
QString af_bno_trans(shell::Session& session, data::Table& list, QWidget* parent = nullptr, int* year = nullptr);

}  // namespace transfers
