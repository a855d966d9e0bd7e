/*
 * Lists catalog rows in a grid, narrows them as the user types and hands the chosen row's code to
 * finish(). Both constructors set source_ and then call build(), which lays out the controls and
 * does the first fill. After that each text change runs rebuild(), which gets rows from rowsFor()
 * and passes them to fill(). rows_ keeps the records in grid order, so a grid row number is also
 * the index that choose() uses to find the code.
 */
#include "Picker.h"
#include "shell/GridWidth.h"

#include "shell/Procs.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

namespace dialogs {

// The base is initialised before spec_, so the texts of setup are read before it is moved from.
// owned_ keeps the opened table alive as long as the picker, since source_ is only a plain pointer
// to it.
Picker::Picker(shell::Session& session, PickerSpec setup, QWidget* parent)
    : Frame(session, setup.name, setup.caption, setup.title, setup.closeBox, parent),
      spec_(std::move(setup)) {
    owned_ = data::Table::open(session.folder, spec_.table);
    source_ = owned_.get();
    build();
}

// owned_ stays empty here: the caller keeps ownership, and source must outlive the picker because
// each search reads it again.
Picker::Picker(shell::Session& session, PickerSpec setup, data::Table& source, QWidget* parent)
    : Frame(session, setup.name, setup.caption, setup.title, setup.closeBox, parent),
      spec_(std::move(setup)), source_(&source) {
    build();
}

Picker::~Picker() = default;

void Picker::build() {
    auto* searchRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Buscar (Por Nombre)"), this);
    label->setObjectName(QStringLiteral("lbl_busca"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Txt_busca"));
    search_->setToolTip(QStringLiteral("Ingrese el nombre aproximado"));
    label->setBuddy(search_);
    searchRow->addWidget(label);
    searchRow->addWidget(search_, 1);
    body()->addLayout(searchRow);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setColumnCount(static_cast<int>(spec_.columns.size()));
    QStringList headers;
    for (const auto& c : spec_.columns) headers << c.header;
    grid_->setHorizontalHeaderLabels(headers);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setTabKeyNavigation(false);
    grid_->setWordWrap(false);
    grid_->setMinimumHeight(260);
    body()->addWidget(grid_, 1);

    // Column widths: the name column takes what the others leave.
    auto* header = grid_->horizontalHeader();
    for (int i = 0; i < grid_->columnCount(); ++i) {
        const QString& mask = spec_.columns[i].mask;
        // Column 1 stretches whatever its mask is. Another column without a mask starts at 200
        // pixels and may be widened by fill(); masked columns follow their contents.
        if (i == 1 || mask.isEmpty()) {
            header->setSectionResizeMode(i, i == 1 ? QHeaderView::Stretch : QHeaderView::Interactive);
            if (i != 1) grid_->setColumnWidth(i, 200);
        } else {
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
        }
    }

    if (!spec_.hint.isEmpty()) {
        auto* hint = new QLabel(spec_.hint, this);
        hint->setObjectName(QStringLiteral("lbl_hint"));
        QFont f = hint->font();
        f.setBold(true);
        hint->setFont(f);
        body()->addWidget(hint);
    }

    QPushButton* exit =
        addButton(spec_.formBase ? QStringLiteral("salir_busca") : QStringLiteral("Cmd_salir"),
                  QStringLiteral("&Salir"));
    connect(exit, &QPushButton::clicked, this, &Frame::cancel);

    search_->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &Picker::choose);

    resize(spec_.columns.size() > 4 ? 960 : spec_.columns.size() > 3 ? 820 : 560, 440);
    // This runs inside the constructor, so a rowsFor() override in a derived class is not reached
    // yet; it takes effect from the first text change.
    fill(rowsFor({}));
    if (spec_.focusGrid) {
        if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
        grid_->setFocus();
    } else {
        search_->setFocus();
    }
}

std::vector<data::Record> Picker::rowsFor(const QString& text) {
    return pickerRows(*source_, spec_, text);
}

void Picker::rebuild() {
    shell::reportFailures(session().msg(), [this] { fill(rowsFor(search_->text())); });
}

void Picker::fill(const std::vector<data::Record>& rows) {
    // The records and the grid contents are replaced together and must stay in step. A smaller row
    // count deletes the surplus items, and setting an item deletes the one it replaces.
    rows_ = rows;
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < grid_->rowCount(); ++r) {
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const Column& col = spec_.columns[c];
            const data::Value& v = rows_[r].get(col.field);
            auto* item = new QTableWidgetItem(cellText(v, col.mask));
            // Without ItemIsUserCheckable, a click cannot toggle the check mark of an "L" column.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (col.mask == QLatin1String("L")) {
                item->setData(Qt::CheckStateRole, v.toBool() ? Qt::Checked : Qt::Unchecked);
            } else if (!col.mask.isEmpty() && col.mask != QLatin1String("X")) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            grid_->setItem(r, c, item);
        }
    }
    // Free-text columns beside the name (a position) widen to their longest
    // value; the list, and so the dialog, widens with them while the name
    // keeps a readable width.
    const QHeaderView* header = grid_->horizontalHeader();
    auto widest = [this](int c) {
        int w = 0;
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (const QTableWidgetItem* item = grid_->item(r, c))
                w = std::max(w, grid_->fontMetrics().horizontalAdvance(item->text()));
        return w + 12;   // the cell's margins
    };
    // The current width takes part in the maximum, so this loop widens a column but does not
    // narrow it: at 200 pixels under a narrower heading, a longest text of 240 gives 252, and a
    // later list of shorter texts keeps 252.
    for (int c = 0; c < grid_->columnCount(); ++c)
        if (c != 1 && spec_.columns[c].mask.isEmpty())
            grid_->setColumnWidth(c, std::max({grid_->columnWidth(c), widest(c), header->sectionSizeHint(c)}));
    // The width asked for the name is capped: a longest text of 400 pixels gives 412 and is cut to
    // 360, while one of 150 gives 162.
    if (grid_->columnCount() > 1) shell::fitListWidth(grid_, 80, 1, std::min(widest(1), 360));
    if (grid_->rowCount() > 0) {
        // A refill makes the first row current, so Enter in the list takes the top match. The
        // column is kept, or set to 0 when no cell was current.
        int column = grid_->currentColumn() < 0 ? 0 : grid_->currentColumn();
        grid_->setCurrentCell(0, column);
        grid_->scrollToTop();
    }
}

std::vector<long long> Picker::codes() const {
    std::vector<long long> out;
    for (const auto& r : rows_) out.push_back(r.num(spec_.codeField()).toLongLong());
    return out;
}

void Picker::choose(int row, int column) {
    // Double-clicks outside column 0 end here. The row number indexes rows_ directly, which holds
    // only while the grid does not sort its rows itself.
    if (column != 0 || row < 0 || row >= static_cast<int>(rows_.size())) return;
    finish(codeText(rows_[row].get(spec_.codeField())));
}

bool Picker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == search_) {
            grid_->setFocus();
            int row = grid_->currentRow() < 0 ? 0 : grid_->currentRow();
            if (grid_->rowCount() > 0) grid_->setCurrentCell(row, 1);
            return true;
        }
        if (enter && watched == grid_) {
            // Enter chooses the current row, whichever of its cells has the
            // focus (a double-click only on the code).
            if (grid_->currentRow() >= 0) choose(grid_->currentRow(), 0);
            // The key is consumed even when the list is empty and nothing was chosen; otherwise
            // Frame would move the focus to the next control.
            return true;
        }
    }
    return Frame::eventFilter(watched, event);
}

}  // namespace dialogs
