/*
 * Builds and drives the frameless picker window: two search boxes filter the company grid, a
 * chosen company fills the year grid, and the administration buttons open forms on the same open
 * register. Entering a company cell sets code_; entering a year cell writes sdir1x and sdir2x into
 * the shared LauncherState and sets yearChosen_, but the window closes only when the year grid is
 * then left. Leaving the picker, or a form that reports a change, puts "*" in rutax instead. Every
 * one of these ends goes through finish(), which sets closed_ so that handlers still to come
 * return without effect. Grids are filled with their signals blocked, because those signals are
 * what makes a choice.
 */
#include "Picker.h"

#include "shell/Procs.h"
#include "shell/Session.h"

#include <algorithm>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace launcher {

using shell::Notice;

// A temporary Session with nothing but its root folder set does the lookup, so pictures can be
// found before a year is open.
QString installationPicture(const QString& rootDir, const QString& fileName) {
    shell::Session s;
    s.rootFolder = rootDir;
    return s.picture(fileName);
}

namespace {

// An administration button with the bar that grows beside it while the
// mouse is over it (one pixel every 3 ms, up to 204 pixels).
class HoverBar : public QObject {
public:
    // The button is the parent of this object and deletes it, which is why the caller keeps no
    // pointer; the bar itself belongs to the picker.
    HoverBar(QPushButton* button, QWidget* bar) : QObject(button), bar_(bar) {
        bar_->setFixedWidth(0);
        timer_.setInterval(3);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // From 0 to 204 pixels takes 204 ticks of 3 ms, a little over 0.6 s; the tick after
            // that stops the timer.
            if (bar_->width() >= 204) timer_.stop();
            else bar_->setFixedWidth(bar_->width() + 1);
        });
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) {
            timer_.start();
        } else if (e->type() == QEvent::Leave) {
            // Leaving before the bar is full must stop the timer as well, or the emptied bar would
            // start growing again.
            timer_.stop();
            bar_->setFixedWidth(0);
        }
        // The event is only watched: the button still gets it and draws its own hover style.
        return false;
    }

private:
    QWidget* bar_;
    QTimer timer_;
};

QTableWidget* grid(const char* name, const QStringList& headers, QWidget* parent) {
    auto* g = new QTableWidget(0, headers.size(), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(22);
    // Tab leaves the grid instead of walking its cells; eventFilter relies on this to see focus
    // arrive and go by Tab.
    g->setTabKeyNavigation(false);
    return g;
}

}  // namespace

// The register is opened before any widget is made, so a missing one ends construction early. The
// layout follows, then the signals, and the company grid is filled last, since that reads both
// search boxes.
PickerScreen::PickerScreen(const QString& rootDir, shell::Messenger& msg, LauncherState& state,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), root_(rootDir), msg_(msg), state_(state) {
    setObjectName(QStringLiteral("main1p"));
    runModal = [](QDialog& d) { return d.exec(); };
    reg_ = data::Table::open(root_, kRegisterTable);
    // Read once: the searches filter this list and do not go back to the register, so it must not
    // outlive a change to the register (see the end of admin()).
    list_ = companyList(*reg_);

    const QString picture = installationPicture(root_, QStringLiteral("menu3_principal_517_966.png"));
    if (!picture.isEmpty()) background_.load(picture);
    // A picture 1000 pixels high gives a window of 517 by 900, and paintEvent draws only its top
    // 900 rows.
    setFixedSize(background_.isNull() ? QSize(517, 900) : QSize(517, std::min(background_.height(), 900)));
    setStyleSheet(QStringLiteral(
        "QLabel#encabezado, QLabel#rotulo { color: white; }"
        "QLabel#encabezado { font-size: 9pt; font-weight: bold; }"
        "QTableWidget { background: white; selection-background-color: #2f5bae; }"
        "QPushButton#admin { text-align: left; padding: 4px 8px; color: #003a66; background: #dfecff;"
        " border: 1px solid #2f5bae; border-radius: 3px; }"
        "QPushButton#admin:hover { background: #ffffff; }"
        "QPushButton#admin:focus { background: #f2a900; }"
        "QPushButton#salir { padding: 5px 14px; color: white; background: #8b0000; border-radius: 3px; }"
        "QPushButton#salir:hover, QPushButton#salir:focus { background: #c62828; }"));

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 78, 16, 16);
    auto* heading = new QLabel(QStringLiteral("Sistema de Información Contable  \"KELDORA\"   Módulo: Activos Fijos"),
                               this);
    heading->setObjectName(QStringLiteral("encabezado"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    top->addWidget(heading);

    auto* search = new QGridLayout;
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setToolTip(QStringLiteral("Ingrese el nombre aproximado"));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setToolTip(QStringLiteral("Ingrese el NITaproximado"));
    text2_->setMaxLength(13);
    text2_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,13}")), text2_));
    auto label = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QStringLiteral("rotulo"));
        return l;
    };
    search->addWidget(label("Buscar Empresa"), 0, 0);
    search->addWidget(text1_, 0, 1);
    search->addWidget(label("Buscar NIT"), 1, 0);
    search->addWidget(text2_, 1, 1);
    top->addLayout(search);

    grid1_ = grid("Grid1", {QStringLiteral("NOMBRE DE LA EMPRESA O INSTITUCIÓN"), QStringLiteral("Nº DE NIT")}, this);
    grid1_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Room for a NIT of the register's full width (15 digits) and for the heading.
    grid1_->setColumnWidth(1, std::max({120, grid1_->fontMetrics().horizontalAdvance(QString(15, u'9')) + 16,
                                        grid1_->horizontalHeader()->sectionSizeHint(1)}));
    top->addWidget(grid1_, 3);

    auto* bottom = new QHBoxLayout;
    grid2_ = grid("Grid2", {QStringLiteral("GESTIÓN")}, this);
    grid2_->setFixedWidth(110);
    grid2_->horizontalHeader()->setStretchLastSection(true);
    bottom->addWidget(grid2_);

    auto* buttons = new QGridLayout;
    struct Btn {
        const char* name;
        const char* text;
        const char* picture;
        const char* tip;
    };
    const Btn defs[] = {
        {"CMD_Add_Emp", "Nueva empresa", "application_add.BMP", "Adiciona una nueva empresa"},
        {"CMD_Add_Gest", "Nueva gestión", "Calendario16.BMP", nullptr},
        {"CMD_Mod_Emp", "Modificar empresa", "application_Edit.BMP", nullptr},
        {"CMD_Del_Emp", "Borrar empresa", "application_Delete.BMP", nullptr},
        {"CMD_Act_Ver", "Actualizar versión", "Adm_Tablas15.BMP", nullptr},
    };
    int row = 0;
    for (const Btn& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), this);
        // The buttons of this loop share one object name so that a single style rule covers them.
        // What tells them apart is the "control" property, which button() searches.
        b->setObjectName(QStringLiteral("admin"));
        b->setProperty("control", QString::fromLatin1(d.name));
        b->setAccessibleName(QString::fromLatin1(d.name));
        const QString pic = installationPicture(root_, QString::fromLatin1(d.picture));
        if (!pic.isEmpty()) b->setIcon(QIcon(pic));
        if (d.tip) b->setToolTip(QString::fromUtf8(d.tip));
        b->setFixedWidth(170);
        auto* bar = new QWidget(this);
        bar->setFixedHeight(4);
        bar->setStyleSheet(QStringLiteral("background: #f2a900;"));
        new HoverBar(b, bar);
        buttons->addWidget(b, row, 0);
        buttons->addWidget(bar, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // Room for a full bar is reserved from the start, so a growing bar does not push the layout
    // about.
    buttons->setColumnMinimumWidth(1, 204);
    // After the loop `row` is the first free row; giving it the stretch keeps the buttons together
    // at the top.
    buttons->setRowStretch(row, 1);
    bottom->addLayout(buttons);
    bottom->addStretch();
    top->addLayout(bottom, 2);

    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch();
    auto* exit = new QPushButton(QStringLiteral("Salir"), this);
    exit->setObjectName(QStringLiteral("salir"));
    exit->setAccessibleName(QStringLiteral("Command3"));
    exitRow->addWidget(exit);
    top->addLayout(exitRow);

    // A failure of the table store (a damaged register, a full disk) is
    // shown instead of ending the program.
    auto guarded = [this](int form) {
        return [this, form] { shell::reportFailures(msg_, [this, form] { admin(form); }); };
    };
    // The value -1 is no AdminForm member; admin() takes it as a new company and skips adminCheck
    // for it.
    connect(button("CMD_Add_Emp"), &QPushButton::clicked, this, guarded(-1));
    connect(button("CMD_Add_Gest"), &QPushButton::clicked, this, guarded(static_cast<int>(AdminForm::AddYear)));
    connect(button("CMD_Mod_Emp"), &QPushButton::clicked, this, guarded(static_cast<int>(AdminForm::Modify)));
    connect(button("CMD_Del_Emp"), &QPushButton::clicked, this, guarded(static_cast<int>(AdminForm::Delete)));
    connect(exit, &QPushButton::clicked, this, [this] { exitLauncher(); });

    // Both signals are needed. After fillCompanies the first row is already current, so pressing
    // it changes no cell and only cellPressed reports it, while arrow keys only give
    // currentCellChanged. When one click gives both, the second call finds the company already
    // chosen and returns.
    connect(grid1_, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { enterCompanyCell(r, c); });
    connect(grid1_, &QTableWidget::cellPressed, this, [this](int r, int c) { enterCompanyCell(r, c); });
    connect(grid2_, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) { enterYearCell(r); });
    connect(grid2_, &QTableWidget::cellPressed, this, [this](int r, int) { enterYearCell(r); });
    // A double-click on a year starts it, as Enter on the year does.
    connect(grid2_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        // The first press of the double-click has normally chosen the year, and then this call
        // returns at once. If the year was refused, yearChosen_ is still false and leaveYearCell
        // does nothing.
        enterYearCell(r);
        leaveYearCell();
    });
    connect(text1_, &QLineEdit::textChanged, this, [this] { searchChanged(text1_); });
    connect(text2_, &QLineEdit::textChanged, this, [this] { searchChanged(text2_); });
    for (QWidget* w : {static_cast<QWidget*>(grid1_), static_cast<QWidget*>(grid2_),
                       static_cast<QWidget*>(text1_), static_cast<QWidget*>(text2_)})
        w->installEventFilter(this);

    fillCompanies();
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    focusNameColumn();
}

PickerScreen::~PickerScreen() = default;

// "Command3" is looked up apart because the exit button has no "control" property. An unknown name
// gives null, and the constructor connects the result unchecked, so a name changed in its button
// table must be changed in the connections too.
QPushButton* PickerScreen::button(const char* objectName) const {
    const QString name = QString::fromLatin1(objectName);
    if (name == QLatin1String("Command3")) return findChild<QPushButton*>(QStringLiteral("salir"));
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("control").toString() == name) return b;
    return nullptr;
}

void PickerScreen::run() {
    // quit() has no effect on a loop that is not running yet, so without this check a picker
    // closed beforehand would wait here for good.
    if (!closed_) loop_.exec();
}

void PickerScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull()) p.fillRect(rect(), QColor(0, 64, 128));
    else p.drawPixmap(rect(), background_, QRect(QPoint(0, 0), size()));
}

void PickerScreen::fillCompanies() {
    const std::vector<CompanyEntry> shown = searchCompanies(list_, text1_->text(), text2_->text());
    // Without the block, making the first row current would enter it and choose a company nobody
    // picked.
    QSignalBlocker block(grid1_);
    grid1_->setRowCount(0);
    grid1_->setRowCount(static_cast<int>(shown.size()));
    for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
        grid1_->setItem(r, 0, new QTableWidgetItem(shown[r].label));
        auto* nit = new QTableWidgetItem(nitText(shown[r].nit));
        nit->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid1_->setItem(r, 1, nit);
    }
    // The first row becomes current but not selected: keyboard movement has a starting point while
    // no company looks chosen. With no matches the row is -1 and there is no current cell.
    grid1_->setCurrentCell(shown.empty() ? -1 : 0, 0, QItemSelectionModel::NoUpdate);
    grid1_->clearSelection();
}

// The code, the row it came from and the years shown go together; keeping one without the others
// would show years that do not belong to code_.
void PickerScreen::clearChoice() {
    code_.clear();
    lastRow_ = -1;
    QSignalBlocker block(grid2_);
    grid2_->setRowCount(0);
}

void PickerScreen::focusNameColumn() {
    if (isVisible()) activateWindow();
    // The current cell moves back to the name column with signals blocked, so returning the focus
    // does not choose a company. With no current cell, row and column are both -1 and it becomes
    // row 0, column 0.
    if (grid1_->rowCount() > 0 && grid1_->currentColumn() != 0) {
        QSignalBlocker block(grid1_);
        grid1_->setCurrentCell(std::max(grid1_->currentRow(), 0), 0, QItemSelectionModel::NoUpdate);
    }
    grid1_->setFocus();
}

// Only the name column chooses a company; entering the NIT column drops the choice. The code is
// taken from the text of the name cell by companyFromCell, which may answer with a notice instead.
void PickerScreen::enterCompanyCell(int row, int column) {
    if (closed_ || yearChosen_ || row < 0 || row >= grid1_->rowCount() || !grid1_->item(row, 0)) return;
    if (column != 0) {
        clearChoice();
        return;
    }
    if (row == lastRow_ && !code_.isEmpty()) return;
    auto chosen = companyFromCell(grid1_->item(row, 0)->text());
    if (auto* n = std::get_if<Notice>(&chosen)) {
        clearChoice();
        msg_.show(*n);
        focusNameColumn();
        return;
    }
    // Both are set before selectRow, so a cell change that it signals for this row ends at the
    // check above instead of loading the years twice.
    code_ = std::get<QString>(chosen);
    lastRow_ = row;
    grid1_->selectRow(row);
    std::vector<QString> years;
    // If the reading fails, the failure is shown and the year grid stays empty, but the company
    // remains chosen.
    shell::reportFailures(msg_, [&] { years = yearList(*reg_, code_); });
    {
        QSignalBlocker block(grid2_);
        grid2_->setRowCount(0);
        grid2_->setRowCount(static_cast<int>(years.size()));
        for (int r = 0; r < static_cast<int>(years.size()); ++r) {
            auto* it = new QTableWidgetItem(years[r]);
            it->setTextAlignment(Qt::AlignCenter);
            grid2_->setItem(r, 0, it);
        }
        // No year is current after filling, so a year counts as chosen only once the user enters
        // its cell.
        grid2_->setCurrentCell(-1, -1);
    }
    // Emptying the search boxes does not clear the choice just made.
    inSearch_ = true;
    // With inSearch_ set, searchChanged returns at once, so the company grid also keeps its
    // filtered rows and lastRow_ still points at the chosen one.
    text1_->clear();
    text2_->clear();
    inSearch_ = false;
}

// One box filters at a time. With "123" in the NIT box, typing "A" in the name box empties the NIT
// box; the signal this causes comes back here and is stopped by inSearch_. The grid is then filled
// once, with both boxes settled.
void PickerScreen::searchChanged(QLineEdit* box) {
    if (inSearch_) return;
    inSearch_ = true;
    clearChoice();
    if (!box->text().trimmed().isEmpty()) (box == text1_ ? text2_ : text1_)->clear();
    fillCompanies();
    inSearch_ = false;
}

// Chooses a year without starting it. A notice from chooseYear leaves the state untouched, and the
// user can pick another year.
void PickerScreen::enterYearCell(int row) {
    if (closed_ || yearChosen_ || row < 0 || row >= grid2_->rowCount() || !grid2_->item(row, 0)) return;
    auto chosen = chooseYear(code_, grid2_->item(row, 0)->text());
    if (auto* n = std::get_if<Notice>(&chosen)) {
        msg_.show(*n);
        if (n->focus == QLatin1String("Grid1")) focusNameColumn();
        return;
    }
    const YearChoice& c = std::get<YearChoice>(chosen);
    state_.sdir1x = c.sdir1;
    state_.sdir2x = c.sdir2;
    // Set before selectRow, so a cell change signalled from there cannot choose again.
    yearChosen_ = true;
    grid2_->selectRow(row);
    // From here on admin() stops at its reg_ checks, and enterCompanyCell stops at yearChosen_
    // before it would use the closed register.
    reg_.reset();
}

// Starts the chosen year by closing the picker. Unlike exitLauncher it leaves rutax alone; the
// year is carried by sdir1x and sdir2x.
void PickerScreen::leaveYearCell() {
    if (!yearChosen_ || closed_) return;
    msg_.wait(QStringLiteral("Espere...."), 0, true);
    finish();
}

void PickerScreen::finish() {
    // This must come before hide(): hiding takes the focus from the year grid, and the resulting
    // FocusOut would otherwise enter leaveYearCell a second time.
    closed_ = true;
    reg_.reset();
    hide();
    loop_.quit();
}

void PickerScreen::exitLauncher() {
    // A year chosen and left by this very click starts that year.
    if (closed_) return;
    // The same mark that admin() leaves after a change.
    state_.rutax = QStringLiteral("*");
    finish();
}

void PickerScreen::closeEvent(QCloseEvent* e) {
    // A close request from the window system counts as leaving, unless the picker has already
    // ended with a result.
    if (!closed_) exitLauncher();
    e->accept();
}

// Works in two stages. Once a year is chosen, events of the year grid only decide whether it is
// being left; before that, the filter handles focus arriving in a grid and keys typed in the
// search boxes.
bool PickerScreen::eventFilter(QObject* o, QEvent* e) {
    const auto type = e->type();
    if (o == grid2_ && yearChosen_) {
        if (type == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // The key that would move off the chosen cell starts the year instead. It is consumed,
            // so the grid does not move to another year: Down on a chosen year starts that year,
            // not the next one.
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Backtab ||
                k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right) {
                leaveYearCell();
                return true;
            }
        } else if (type == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            // Switching to another program or opening a popup menu does not count as leaving; a
            // mouse click elsewhere in the picker does.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leaveYearCell();
        }
        return false;
    }
    if (type == QEvent::FocusIn && (o == grid1_ || o == grid2_)) {
        // Entering a grid by the keyboard enters its current cell.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            // Without a current cell the year grid uses row 0, so tabbing into it chooses the
            // first year. An empty grid is refused by the row checks of the enter methods.
            auto* g = static_cast<QTableWidget*>(o);
            if (g == grid1_) enterCompanyCell(g->currentRow(), std::max(g->currentColumn(), 0));
            else enterYearCell(g->currentRow() < 0 ? 0 : g->currentRow());
        }
    }
    if (type == QEvent::KeyPress && (o == text1_ || o == text2_)) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // With no match there is no row to go to; the key is swallowed and the focus stays in
            // the box.
            if (grid1_->rowCount() == 0) return true;
            // Enter in the name box goes to column 0, which chooses the company. Enter in the NIT
            // box goes to column 1, which clears the choice and leaves the user on the row found.
            const int column = o == text1_ ? 0 : 1;
            {
                // Blocked so that the cell is entered once, by the direct call below.
                QSignalBlocker block(grid1_);
                grid1_->setCurrentCell(std::max(grid1_->currentRow(), 0), column);
            }
            grid1_->setFocus();
            enterCompanyCell(grid1_->currentRow(), column);
            return true;
        }
        // Other keys, cursor keys and Tab included, drop the chosen company even if the text stays
        // the same.
        clearChoice();
    }
    return QWidget::eventFilter(o, e);
}

// Checks first, then builds the form, runs it and looks at what it left in the state. Each refusal
// shows its notice and returns the focus to the name column with the picker still open.
void PickerScreen::admin(int form) {
    if (closed_) return;
    if (form >= 0) {
        if (!reg_) return;
        if (auto n = adminCheck(static_cast<AdminForm>(form), *reg_, code_, list_.empty())) {
            msg_.show(*n);
            focusNameColumn();
            return;
        }
    }
    if (!reg_) return;
    if (form < 0) {
        // No company code left: said before the form is filled in, not at
        // its "Aceptar".
        if (auto code = nextCompanyCode(*reg_); std::holds_alternative<shell::Notice>(code)) {
            msg_.show(std::get<shell::Notice>(code));
            focusNameColumn();
            return;
        }
    }
    FormContext ctx{root_, *reg_, msg_, state_};
    std::unique_ptr<AdminFormBase> dialog;
    switch (form) {
    case -1: dialog = std::make_unique<NewCompanyForm>(ctx, this); break;
    case static_cast<int>(AdminForm::AddYear): dialog = std::make_unique<NewYearForm>(ctx, code_, this); break;
    case static_cast<int>(AdminForm::Modify): dialog = std::make_unique<ModifyCompanyForm>(ctx, code_, this); break;
    default: dialog = std::make_unique<DeleteCompanyForm>(ctx, code_, this); break;
    }
    runModal(*dialog);
    // The form was built on the open register, so it is destroyed before finish() closes that
    // register.
    dialog.reset();
    // list_ is not read again here, so after a change the picker ends rather than go on with an
    // outdated company list.
    if (state_.sw_crea_ == 1) {
        state_.rutax = QStringLiteral("*");
        finish();
    } else {
        focusNameColumn();
    }
}

}  // namespace launcher
