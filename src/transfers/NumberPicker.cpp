/*
 * Shows the recorded transfers in a three-column grid and hands back the number of the chosen one
 * as text. The rows are read once, in the constructor, and grid row i stands for rows_[i], so the
 * grid must not be sorted or changed on its own. Double-click and Enter both end in choose, which
 * notes the year and finishes the dialog; af_bno_trans runs the dialog modally and fetches the
 * year afterwards.
 */
#include "NumberPicker.h"
#include "shell/Look.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace transfers {

NumberPicker::NumberPicker(shell::Session& session, data::Table& list, QWidget* parent)
    : dialogs::Frame(session, QStringLiteral("af_bno_trans"), shell::productModuleCaption(),
                     QStringLiteral("BUSCAR NÚMERO DE TRANSFERENCIA"), false, parent),
      rows_(listedTransfers(list)) {
    grid_ = new QTableWidget(static_cast<int>(rows_.size()), 3, this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Nº TRANSFERENCIA"), QStringLiteral("FECHA"), QStringLiteral("AÑO")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    // The number column at least as wide as its heading.
    grid_->setColumnWidth(0, std::max(120, grid_->horizontalHeader()->sectionSizeHint(0) + 8));
    grid_->setColumnWidth(1, 100);
    grid_->setColumnWidth(2, 70);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const ListedTransfer& t = rows_[i];
        auto* n = new QTableWidgetItem(QString::number(t.number));
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The grid takes ownership of the items set into it.
        grid_->setItem(i, 0, n);
        grid_->setItem(i, 1, new QTableWidgetItem(data::dmy(t.date)));
        auto* y = new QTableWidgetItem(QString::number(t.year));
        y->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(i, 2, y);
    }
    // Makes Enter work at once on the first row. An empty list has no current row, and choose then
    // receives -1.
    if (!rows_.empty()) grid_->setCurrentCell(0, 0);
    grid_->setMinimumSize(320, 260);
    // The filter sees Enter before the grid handles the key itself.
    grid_->installEventFilter(this);
    body()->addWidget(grid_);
    auto* hint = new QLabel(QStringLiteral("Para seleccionar, <<DOBLE CLICK>> en la columna Nº TRANSFERENCIA"), this);
    hint->setObjectName(QStringLiteral("lbl_hint"));
    body()->addWidget(hint);
    QPushButton* exit = addButton(QStringLiteral("Cmd_salir"), QStringLiteral("&Salir"));
    connect(exit, &QPushButton::clicked, this, &NumberPicker::cancel);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &NumberPicker::choose);
}

void NumberPicker::choose(int row, int column) {
    // Tested before rows_ is indexed; this also stops the -1 that an empty grid reports as its
    // current row.
    if (column != 0 || row < 0 || row >= static_cast<int>(rows_.size())) return;
    year_ = rows_[row].year;
    // The number written in 15 characters and stripped of blanks.
    finish(QStringLiteral("%1").arg(rows_[row].number, 15).trimmed());
}

bool NumberPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(grid_->currentRow(), 0);   // from any cell of the row
            // Returning true keeps the key from going on to the grid.
            return true;
        }
    }
    return dialogs::Frame::eventFilter(watched, event);
}

QString af_bno_trans(shell::Session& session, data::Table& list, QWidget* parent, int* year) {
    NumberPicker picker(session, list, parent);
    const QString r = picker.run();
    // Leaving with "Salir" makes no choice, so the caller gets year 0.
    if (year) *year = picker.chosenYear();
    return r;
}

}  // namespace transfers
