/*
 * Shows the accounts of CN_PCTAS for one group in a grid and returns the code of the one chosen.
 * Typing in either search box empties the other and calls fill(), which reloads rows_ and redraws
 * the grid from it. Grid row r always stands for rows_[r], and choose() relies on that to find the
 * code it passes to finish(). Keyboard moves between the boxes and the grid go through
 * eventFilter().
 */
#include "AccountPicker.h"
#include "shell/FieldBoxes.h"

#include "PickerRules.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dialogs {

namespace {
const QString kAccountsCaption =
    QString(43, QLatin1Char(' ')) + QStringLiteral("P L A N   D E  C U E N T AS ");
// Grid column numbers. They must keep the order of the header labels and of the cells array in
// fill(), which also centres every column from kLevel on.
enum { kCode, kName, kLevel, kCurrency };
}  // namespace

AccountPicker::AccountPicker(shell::Session& session, const QString& group, QWidget* parent)
    : Frame(session, QStringLiteral("cn_bctac"), kAccountsCaption,
            QStringLiteral("PLAN DE CUENTAS"), false, parent),
      group_(group.trimmed()) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    pctas_ = data::Table::open(session.folder, QStringLiteral("CN_PCTAS"));

    auto* boxes = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Nombre Cuenta"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Txt_busca"));
    name_->setToolTip(QStringLiteral("Ingrese el nombre aproximado"));
    nameLabel->setBuddy(name_);
    auto* codeLabel = new QLabel(QStringLiteral("Código"), this);
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("Txt_buscac"));
    code_->setToolTip(QStringLiteral("Ingrese Código aproximado"));
    shell::limitToField(code_, QStringLiteral("CN_PCTAS"), QStringLiteral("CODIGO"));
    codeLabel->setBuddy(code_);
    boxes->addWidget(codeLabel, 0, 0);
    boxes->addWidget(code_, 0, 1);
    boxes->addWidget(nameLabel, 0, 2);
    boxes->addWidget(name_, 0, 3);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 3);
    body()->addLayout(boxes);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Cuenta"),
                                      QStringLiteral("Nivel"), QStringLiteral("Moneda")});
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(kLevel, QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(kCurrency, QHeaderView::ResizeToContents);
    grid_->setColumnWidth(kCode, 150);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setWordWrap(false);
    grid_->setMinimumHeight(300);
    body()->addWidget(grid_, 1);

    QPushButton* exit = addButton(QStringLiteral("Cmd_salir"), QStringLiteral("&Salir"));
    exit->setToolTip(QStringLiteral("Cancela Búsqueda"));
    connect(exit, &QPushButton::clicked, this, &Frame::cancel);

    // Each box empties the other when the user changes it.
    connect(name_, &QLineEdit::textChanged, this, [this] {
        // clear() emits textChanged at once, so it runs the other box's handler before returning.
        // Without the flag, typing a name while a code is present would clear the code, and that
        // handler would then wipe the name being typed. With it, the nested call returns here and
        // fill() runs once, after both boxes have settled.
        if (clearing_) return;
        clearing_ = true;
        code_->clear();
        clearing_ = false;
        fill();
    });
    connect(code_, &QLineEdit::textChanged, this, [this] {
        if (clearing_) return;
        clearing_ = true;
        name_->clear();
        clearing_ = false;
        fill();
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &AccountPicker::choose);
    // The filter sees the keys of these three widgets before they do, which is what lets Enter and
    // Tab be redirected.
    name_->installEventFilter(this);
    code_->installEventFilter(this);
    grid_->installEventFilter(this);

    resize(760, 480);
    // Needs the table, both boxes and the grid in place. Both boxes are still empty, so the first
    // list is narrowed by the group and not by any search text.
    fill();
    code_->setFocus();
}

AccountPicker::~AccountPicker() = default;

// Replaces rows_ and the grid contents together so that their indexes stay matched. Sorting or
// hiding rows in the grid alone would make choose() return another account's code.
void AccountPicker::fill() {
    rows_ = accountRows(*pctas_, group_, name_->text(), code_->text());
    grid_->setRowCount(static_cast<int>(rows_.size()));
    const QColor blue(0, 0, 200);
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const data::Record& row = rows_[r];
        // The cells follow the column enum. The level shows only the first character of CLV, and
        // the currency only the last digit of MONEDA: 12 would show as 2.
        const QString cells[] = {
            row.str(QStringLiteral("CODIGO")), row.str(QStringLiteral("NOMBRE")),
            row.str(QStringLiteral("CLV")).left(1),
            QString::number(row.num(QStringLiteral("MONEDA")).toLongLong() % 10)};
        const bool detail = isDetailAccount(row);
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (detail) item->setForeground(blue);
            if (c >= kLevel) item->setTextAlignment(Qt::AlignCenter);
            // The grid takes ownership of the item and deletes the one it replaces, so refilling
            // needs no clean-up.
            grid_->setItem(r, c, item);
        }
    }
    if (grid_->rowCount() > 0) {
        // Every refill goes back to the first row but keeps the column the user was in. A current
        // column of -1, as in a grid with no current cell yet, becomes the code column.
        grid_->setCurrentCell(0, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
        grid_->scrollToTop();
    }
}

QStringList AccountPicker::codes() const {
    QStringList out;
    for (const auto& r : rows_) out << r.str(QStringLiteral("CODIGO")).trimmed();
    return out;
}

// A double click on the name, level or currency is ignored. The row is checked against rows_,
// since that is what gets indexed; the code goes to finish() without its padding.
void AccountPicker::choose(int row, int column) {
    if (column != kCode || row < 0 || row >= static_cast<int>(rows_.size())) return;
    finish(rows_[row].str(QStringLiteral("CODIGO")).trimmed());
}

// Returning true consumes the key. Whatever is not handled here goes on to Frame.
bool AccountPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in a box moves to the list instead of choosing: the current row is kept, or the
        // first taken if there is none, on the column that box searches. With an empty list only
        // the focus moves.
        if (enter && (watched == name_ || watched == code_)) {
            grid_->setFocus();
            if (grid_->rowCount() > 0)
                grid_->setCurrentCell(grid_->currentRow() < 0 ? 0 : grid_->currentRow(),
                                      watched == name_ ? kName : kCode);
            return true;
        }
        if (watched == grid_) {
            if (enter) {
                // Enter chooses the current row from any of its cells.
                if (grid_->currentRow() >= 0) choose(grid_->currentRow(), kCode);
                return true;
            }
            // Tab on the last column goes back to the code box instead of on through the cells. On
            // the other columns the grid handles Tab itself.
            if (key->key() == Qt::Key_Tab && grid_->currentColumn() == kCurrency) {
                code_->setFocus();
                return true;
            }
        }
    }
    return Frame::eventFilter(watched, event);
}

}  // namespace dialogs
