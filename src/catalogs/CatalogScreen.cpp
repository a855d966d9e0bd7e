/*
 * Frame window shared by the catalog editors: a list with its buttons, and below it a panel for
 * adding or editing one row. The constructor builds the widgets, and start has to follow it to
 * open the tables and fill the list through the virtual methods. From then on mode_ decides what
 * is allowed: add and edit leave Browse and open the panel, while cancel or a successful accept
 * goes back to it. The loading, saving and printing steps run inside guarded, which turns
 * exceptions into messages. The exit button closes the tables before the window.
 */
#include "CatalogScreen.h"
#include "shell/GridWidth.h"
#include "shell/Look.h"
#include "shell/Desktop.h"
#include "shell/Keyboard.h"

#include <QApplication>
#include <QFormLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace catalogs {

// The title hint together with Qt::CustomizeWindowHint asks for a caption without the system menu
// and close button. With WA_DeleteOnClose the object goes away once the window closes, so no
// pointer to it may be used after that.
CatalogScreen::CatalogScreen(const shell::ScreenContext& ctx, const QString& screenName,
                             const QString& header)
    : QWidget(ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx),
      screenName_(screenName) {
    setObjectName(screenName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::moduleCaption());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);

    // Header band.
    header_ = shell::centredHeaderBand(this, header, 36);
    outer->addWidget(header_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    outer->addLayout(body, 1);

    grid_ = new QTableWidget(this);
    grid_->setObjectName("Grid1");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);   // Tab leaves the list for the buttons
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setSectionsClickable(false);
    {
        // The current row stays highlighted when the list loses the focus.
        QPalette p = grid_->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
        grid_->setPalette(p);
    }
    grid_->installEventFilter(this);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (mode_ == Mode::Browse && editColumn(column)) edit();
    });
    body->addWidget(grid_, 1);

    buttons_ = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("&Adicionar"), this);
    add_->setObjectName("cmd_add");
    add_->setToolTip(QStringLiteral("Adiciona una Cuenta"));
    edit_ = new QPushButton(QStringLiteral("&Editar"), this);
    edit_->setObjectName("cmd_mod");
    edit_->setToolTip(QStringLiteral("Editar"));
    del_ = new QPushButton(QStringLiteral("&Baja"), this);
    del_->setObjectName("cmd_del");
    del_->setToolTip(QStringLiteral("Borrar"));
    del_->setEnabled(false);
    print_ = new QPushButton(QStringLiteral("&Visualizar"), this);
    print_->setObjectName("cmd_VER");
    exit_ = new QPushButton(QStringLiteral("&Salir"), this);
    exit_->setObjectName("Cmd_salir");
    for (auto* b : {add_, edit_, del_, print_, exit_}) buttons_->addWidget(b);
    buttons_->addStretch(1);
    body->addLayout(buttons_);
    connect(add_, &QPushButton::clicked, this, &CatalogScreen::add);
    connect(edit_, &QPushButton::clicked, this, &CatalogScreen::edit);
    connect(print_, &QPushButton::clicked, this, &CatalogScreen::visualize);
    connect(exit_, &QPushButton::clicked, this, &CatalogScreen::exit);

    // The edit panel.
    panel_ = new QWidget(this);
    panel_->setObjectName("panel");
    auto* pv = new QVBoxLayout(panel_);
    pv->setContentsMargins(0, 6, 0, 0);
    title_ = new QLabel(panel_);
    title_->setObjectName("lbl_tit");
    title_->setStyleSheet("QLabel { font-weight: bold; color: #1f3f73; }");
    pv->addWidget(title_);
    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignRight);
    codeLabel_ = new QLabel(panel_);
    codeLabel_->setObjectName("lblno_NCAMPO");
    code_ = new QLineEdit(panel_);
    // Same text as focus::kCode: focusField finds the box by it after a refusal, so the two have
    // to change together. The name box is tied to focus::kName in the same way.
    code_->setObjectName("txtno_NCAMPO");
    code_->setMaxLength(10);
    // Ten digits at most, so the largest entry, 9999999999, fits the long long that codeValue
    // returns.
    code_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), code_));
    code_->setMaximumWidth(120);
    code_->setReadOnly(true);
    nameLabel_ = new QLabel(panel_);
    nameLabel_->setObjectName("lblnom_CCAMPO");
    name_ = new QLineEdit(panel_);
    name_->setObjectName("txtnom_CCAMPO");
    name_->setMaxLength(60);
    form_->addRow(codeLabel_, code_);
    form_->addRow(nameLabel_, name_);
    pv->addLayout(form_);
    auto* pb = new QHBoxLayout;
    pb->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("&Aceptar"), panel_);
    ok_->setObjectName("cmd_ok");
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), panel_);
    cancel_->setObjectName("cmd_nok");
    pb->addWidget(ok_);
    pb->addWidget(cancel_);
    pv->addLayout(pb);
    connect(ok_, &QPushButton::clicked, this, &CatalogScreen::accept);
    connect(cancel_, &QPushButton::clicked, this, &CatalogScreen::cancel);
    // The panel takes its own height; the list is shortened to make room.
    panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    body->addWidget(panel_);
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: #ececec; }"));

    resize(900, 600);
}

CatalogScreen::~CatalogScreen() = default;

// Returns true when f ran to its end; false means the user has already been told. Qt does not
// support exceptions thrown out of a slot, so the button handlers do their table work through
// here. TableError comes first so that its own message text is used.
bool CatalogScreen::guarded(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const data::TableError& e) {
        msg().show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
    } catch (const std::exception& e) {
        msg().show(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), shell::Icon::Stop);
    }
    return false;
}

// Virtual calls made in the constructor would not reach the derived class, so this work waits
// until the object is complete. The columns are set before the rows because setRows drops cells
// beyond the column count.
bool CatalogScreen::start() {
    menu_.take(ctx_.menuLock);
    grid_->setColumnCount(columns().size());
    grid_->setHorizontalHeaderLabels(columns());
    bool ok = guarded([this] {
        openTables();
        fillList();
    });
    if (!ok) {
        // openTables may have stopped halfway, so closeTables has to cope with tables that were
        // not opened.
        closeTables();
        return false;
    }
    clearPanel();
    setBrowse();
    setCurrentRow(0);
    // The members add their boxes after the frame's buttons: Tab follows
    // the screen as it reads, and Enter in the panel's last box accepts it.
    shell::tabInReadingOrder(this);
    shell::enterAccepts(panel_, ok_);
    grid_->setFocus();
    if (ctx_.mainWindow) {
        shell::centerOver(this, ctx_.mainWindow);
    }
    return true;
}

void CatalogScreen::setRows(const std::vector<QStringList>& rows,
                            const std::vector<int>& rightAligned) {
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < rows[r].size() && c < grid_->columnCount(); ++c) {
            // setItem hands the item over to the grid, which deletes it when the contents are next
            // cleared.
            auto* item = new QTableWidgetItem(rows[r][c]);
            if (std::find(rightAligned.begin(), rightAligned.end(), c) != rightAligned.end())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
    // Every column shows its heading and values whole: the columns take
    // their contents' width and the list is made as wide as they are; the
    // last column then stretches so that the list keeps filling its width.
    QHeaderView* header = grid_->horizontalHeader();
    // Stretching is off while measuring; otherwise the last column would count spare width as its
    // own.
    header->setStretchLastSection(false);
    grid_->resizeColumnsToContents();
    shell::fitListWidth(grid_);
    header->setStretchLastSection(true);
}

void CatalogScreen::setCurrentRow(int row) {
    // A row out of range falls back to the first: 7 in a list of 5 gives 0. An empty list has
    // nothing to select and is left alone.
    if (row < 0 || row >= grid_->rowCount()) row = grid_->rowCount() ? 0 : -1;
    if (row < 0) return;
    grid_->setCurrentCell(row, 0);
    grid_->selectRow(row);
}

int CatalogScreen::currentRow() const {
    int r = grid_->currentRow();
    if (r < 0 && grid_->rowCount() > 0) r = 0;
    return r;
}

void CatalogScreen::setPanelTitle(const QString& t) { title_->setText(t); }
void CatalogScreen::setCodeLabel(const QString& t) { codeLabel_->setText(t); }
void CatalogScreen::setNameLabel(const QString& t) { nameLabel_->setText(t); }

// An empty box gives 0, which addFlat and renameFlat refuse as NoCode.
long long CatalogScreen::codeValue() const { return code_->text().trimmed().toLongLong(); }
void CatalogScreen::setCodeEditable(bool editable) {
    code_->setReadOnly(!editable);
    // Qt does not re-evaluate a style sheet's property selector when the property changes;
    // polishing again makes the readOnly background follow.
    code_->style()->unpolish(code_);
    code_->style()->polish(code_);
}

void CatalogScreen::setCodeValue(long long code) { code_->setText(QString::number(code)); }

void CatalogScreen::focusField(const QString& objectName) {
    if (objectName.isEmpty()) return;
    if (auto* w = findChild<QWidget*>(objectName); w && w->isEnabled()) w->setFocus();
}

void CatalogScreen::showNotice(const shell::Notice& n) { msg().show(n); }

void CatalogScreen::clearPanel() {
    code_->clear();
    name_->clear();
}

// Changes mode_ and the widgets together so that they agree: Browse has the list live and the
// panel hidden, Add and Edit the reverse. With the list disabled, the user cannot move to another
// row while one is being edited.
void CatalogScreen::setPanelMode(Mode m) {
    mode_ = m;
    const bool browse = m == Mode::Browse;
    for (auto* b : {add_, edit_, print_, exit_}) b->setEnabled(browse);
    del_->setEnabled(false);
    grid_->setEnabled(browse);
    panel_->setVisible(!browse);
    ok_->setEnabled(!browse);
    cancel_->setEnabled(!browse);
}

void CatalogScreen::setBrowse() { setPanelMode(Mode::Browse); }

void CatalogScreen::add() {
    if (mode_ != Mode::Browse) return;
    std::optional<shell::Notice> refusal;
    // Asked before the panel opens, so a refusal leaves the screen in Browse. The answer travels
    // through the captured variable because guarded returns only whether the call ran through.
    if (!guarded([&] { refusal = addRefusal(); })) return;
    if (refusal) {
        showNotice(*refusal);
        return;
    }
    clearPanel();
    setPanelMode(Mode::Add);
    guarded([this] { beginAdd(); });
}

void CatalogScreen::edit() {
    if (mode_ != Mode::Browse) return;
    clearPanel();
    setPanelMode(Mode::Edit);
    bool found = false;
    // An empty list gives row -1, and beginEdit is then not called.
    bool ok = guarded([&] { found = currentRow() >= 0 && beginEdit(currentRow()); });
    if (!ok || !found) {
        // After an exception guarded has already shown a message, so the not-found text is for the
        // other case alone. cancel then takes the screen from Edit back to Browse.
        if (ok) msg().wait(text::kNotFound, 1500, true);
        cancel();
    }
}

void CatalogScreen::accept() {
    if (mode_ == Mode::Browse) return;
    SaveResult r;
    // An exception or a refusal leaves the panel open with what the user typed, ready for another
    // try.
    if (!guarded([&] { r = save(); })) return;
    if (!r.notice.text.isEmpty()) showNotice(r.notice);  // empty: the user declined
    if (!r.saved) {
        focusField(r.notice.focus);
        return;
    }
    // Browse comes first because the list is disabled in the other modes and could not take the
    // focus below. The boxes are cleared after afterSave, so an override can still read them.
    setBrowse();
    guarded([&] { afterSave(r); });
    clearPanel();
    // The next entry starts from the list, never from a button that a
    // keystroke meant for a box would press.
    grid_->setFocus();
}

// Goes back to the first row; a member that wants the saved row selected overrides this and can
// use the result's recno.
void CatalogScreen::afterSave(const SaveResult&) {
    fillList();
    setCurrentRow(0);
}

void CatalogScreen::cancel() {
    // isHidden asks about the panel itself, where isVisible would also be false while the window
    // is not shown.
    if (mode_ == Mode::Browse && panel_->isHidden()) return;
    const int row = grid_->currentRow();
    clearPanel();
    setBrowse();
    if (row >= 0) grid_->setCurrentCell(row, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
    grid_->setFocus();
}

void CatalogScreen::visualize() {
    if (mode_ != Mode::Browse) return;
    guarded([this] { print(); });
}

void CatalogScreen::exit() {
    if (mode_ != Mode::Browse) return;
    closeTables();
    menu_.release();
    // Has to be set before close, which runs closeEvent at once, and closeEvent passes the flag
    // on.
    leaving_ = true;
    close();
}

void CatalogScreen::closeEvent(QCloseEvent* e) {
    // The text is the object name the constructor gives to exit_, so a change there has to be made
    // here too.
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "Cmd_salir"));
}

bool CatalogScreen::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // currentColumn is -1 when no cell is current; max turns that into column 0.
            if (mode_ == Mode::Browse && editColumn(std::max(0, grid_->currentColumn()))) edit();
            // Enter is consumed even when no edit opens, so the table does not act on it.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace catalogs
