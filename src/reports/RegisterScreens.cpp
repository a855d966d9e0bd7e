/*
 * Runs the entry screens of the register reports: each window gathers the user's picks, has the
 * rule functions check them, and sends the resulting rows to a layout, a workbook or barcode
 * labels. A registry factory builds the window and calls start(), which takes the menu lock,
 * creates the temporary work table and lets the derived screen fill its lists. A button handler
 * then takes one selection, checks it and does the rest inside run(), so that a refusal or a
 * failure ends in a message and leaves the window open. The rows pass through the shared work
 * table, which the printing reads. Leaving goes through cancel(), which drops the tables and
 * releases the lock before the window closes.
 */
#include "RegisterScreens.h"
#include "shell/FieldBoxes.h"

#include "Progress.h"
#include "ReportScreen.h"
#include "SideFiles.h"
#include "assets/AdditionRules.h"
#include "dialogs/Dialogs.h"
#include "rates/RateDialogs.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

using data::Decimal;
using data::Record;
using data::Value;

namespace {

// Index 0 is January. The month list stores index + 1 as its data, so "Marzo" at index 2 stands
// for month 3.
const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// A null box or a box without a current row gives back the Choice as constructed, with neither
// code nor name filled in. The rules can so tell "nothing picked" from a picked row whose code
// happens to be 0.
Choice choiceOf(const QComboBox* box) {
    Choice c;
    if (!box || box->currentIndex() < 0) return c;
    c.chosen = true;
    c.code = box->currentData().toLongLong();
    c.name = box->currentText();
    return c;
}

// Qt makes the first item added to an empty combo the current one, so the index is put back to -1
// and the user has to pick. Neither step emits activated(), so refilling a list from code does not
// start the handlers that fill the lists below it.
void fillCombo(QComboBox* box, const std::vector<std::pair<long long, QString>>& rows) {
    box->clear();
    for (const auto& [code, name] : rows) box->addItem(name, code);
    box->setCurrentIndex(-1);
}

QLineEdit* shownName(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(300);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: #f0f0f0; color: black; }"
                                    "QLineEdit:disabled { background: #d8d8d8; color: #808080; }"));
    return e;
}

// The name of the first live catalog row whose fields equal `keys`; nullopt when none.
std::optional<QString> lookup(const QString& folder, const QString& table,
                              const std::vector<std::pair<QString, long long>>& keys, const QString& nameField) {
    std::optional<QString> out;
    auto t = data::Table::open(folder, table);
    t->forEach([&](int, const Record& r) {
        // Every key has to match. One mismatch returns true, which moves on to the next row, while
        // the false below ends the scan at the first match.
        for (const auto& [f, v] : keys)
            if (r.num(f).toLongLong() != v) return true;
        // A matching row with a blank name still counts as found: the result is then an empty
        // string, not nullopt.
        out = r.str(nameField).trimmed();
        return false;
    });
    return out;
}

}  // namespace

// One object serves the whole process and is handed out by a mutable reference, so a function put
// in place of one of these stays in force for every later label run. The initialisers follow the
// member order: print, hasPrinter, choose.
LabelOutput& labelOutput() {
    static LabelOutput o{
        [](const print::Report& r, const print::RowSource& rows) { return print::printDirect(r, rows); },
        [] { return print::hasDirectPrinter(); },
        [](QPrinter& printer, QWidget* parent) {
            // The dialog works on the caller's printer object, so the accepted choices are already
            // in it when this returns true. False means the user declined.
            QPrintDialog dlg(&printer, parent);
            dlg.setWindowTitle(QStringLiteral("Imprimir etiquetas"));
            return dlg.exec() == QDialog::Accepted;
        }};
    return o;
}

// --- the frame ---------------------------------------------------------------

RegScreen::RegScreen(const shell::ScreenContext& ctx, const QString& screen, const QString& title,
                     const QString& panelTitle)
    : QWidget(ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), ctx_(ctx) {
    // The object name is the same text under which the screen is registered, such as "af_rresp".
    setObjectName(screen);
    // An accepted close deletes the window. The one case where the screen is deleted by hand is a
    // failed start(), when it has never been shown.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::moduleCaption());
    const shell::Session& s = ctx_.session;
    auto [body, bl] = buildReportFrame(this, s, title, QStringLiteral("LBL_TIT_FORM"));
    auto* panel = new QGroupBox(panelTitle, body);
    panel->setObjectName("LBL_TIT1");
    grid_ = new QGridLayout(panel);
    // Column 0 holds the labels and column 1 the fields, which take all the spare width.
    grid_->setColumnStretch(1, 1);
    bl->addWidget(panel);
    buttons_ = new QHBoxLayout;
    bl->addLayout(buttons_);
}

RegScreen::~RegScreen() = default;

// Takes the next free grid row and advances row_. Code that puts widgets into grid_ by itself has
// to advance row_ too, or the next combo lands on the same cells.
QComboBox* RegScreen::addCombo(const QString& label, const QString& name) {
    auto* panel = grid_->parentWidget();
    auto* l = new QLabel(label, panel);
    auto* c = new QComboBox(panel);
    c->setObjectName(name);
    c->setMinimumWidth(340);
    l->setBuddy(c);
    grid_->addWidget(l, row_, 0, Qt::AlignRight);
    grid_->addWidget(c, row_, 1);
    ++row_;
    return c;
}

QPushButton* RegScreen::addButton(const QString& caption, const QString& name) {
    // The parent is the frame's body, two levels above the grid, because the button row lies below
    // the panel and not inside it. Buttons stand from left to right in the order of the calls.
    auto* b = new QPushButton(caption, grid_->parentWidget()->parentWidget());
    b->setObjectName(name);
    buttons_->addWidget(b);
    return b;
}

// Call this after the other buttons: the stretch pushes what follows to the right edge.
// closeEvent() finds this button by the name "CMD_Salir", so the two names must stay the same.
void RegScreen::addCancel() {
    buttons_->addStretch(1);
    auto* b = addButton(QStringLiteral("&Cancelar"), QStringLiteral("CMD_Salir"));
    connect(b, &QPushButton::clicked, this, &RegScreen::cancel);
}

// `buttons` must have room for every text, and there must be at least one text because the first
// button is checked at the end. Button i gets the name "Option" and the number i + 1, which is
// also the order number the rules expect.
void RegScreen::addOrderBox(const std::vector<const char*>& texts, QRadioButton** buttons) {
    auto* box = new QGroupBox(QStringLiteral("Reporte ordenado por :"), grid_->parentWidget());
    box->setObjectName("Op");
    auto* h = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < texts.size(); ++i) {
        buttons[i] = new QRadioButton(QString::fromUtf8(texts[i]), box);
        buttons[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        group->addButton(buttons[i], static_cast<int>(i) + 1);
        h->addWidget(buttons[i]);
    }
    h->addStretch(1);
    buttons[0]->setChecked(true);
    // The box spans both columns and uses up one grid row.
    grid_->addWidget(box, row_++, 0, 1, 2);
}

// Turns the checked position into the 1-based order number: the third button of the range screen
// gives 3, "Código". Order 1 is the result if no button is checked.
int RegScreen::chosenOrder(QRadioButton* const* buttons, int count) {
    int order = 1;
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked()) order = i + 1;
    return order;
}

// Called once after construction and before the window is shown. The menu lock taken here is held
// until cancel(), or until the failure branch below gives it back.
bool RegScreen::start() {
    menu_.take(ctx_.menuLock);
    started_ = true;
    const bool ok = shell::reportFailures(msg(), [this] {
        const QString& folder = ctx_.session.folder;
        // AF_REPOR is opened just for its structure. The definition is copied, so the table can be
        // let go before the temporary work table is created from it.
        auto repor = data::Table::open(folder, QStringLiteral("AF_REPOR"));
        data::TableDef def = repor->def();
        repor.reset();
        work_ = std::make_unique<data::TempTable>(folder, def);
        // Each derived screen supplies its own fill(). It is called from here because a virtual
        // call made in the base constructor would not reach the derived class.
        fill();
    });
    // A failure undoes everything start() has set up, so the menu is not left locked behind a
    // screen that will not appear. The false result makes the factory delete the object.
    if (!ok) {
        work_.reset();
        dropTables();
        menu_.release();
        started_ = false;
        return false;
    }
    if (ctx_.mainWindow) {
        // The screen keeps the size its contents ask for (no resize handle).
        if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
        // The final size has to be settled first, since centring works from the window's size.
        adjustSize();
        shell::centerOver(this, ctx_.mainWindow);
    }
    return true;
}

// The one way out of a started screen. leaving_ must be set before close(), because close() runs
// closeEvent(), which passes the flag on to tell this close from one that comes from outside the
// screen.
void RegScreen::cancel() {
    for (QComboBox* c : findChildren<QComboBox*>()) c->clear();
    work_.reset();
    dropTables();
    menu_.release();
    started_ = false;
    leaving_ = true;
    close();
}

// A close that does not come from cancel() arrives with leaving_ still false. closeScreen() is
// given the Cancel button's press as the screen's own way out, so the tables and the menu lock are
// released by the same path.
void RegScreen::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "CMD_Salir"));
}

// A notice may name no control, one this screen does not have, or one that is disabled. In these
// cases the focus stays where it is.
void RegScreen::focusOn(const QString& objectName) {
    if (objectName.isEmpty()) return;
    if (auto* w = findChild<QWidget*>(objectName); w && w->isEnabled()) w->setFocus();
}

// Usable both before run() and inside it. The wait text is cleared first because inside run() it
// is still showing, and the focus moves after the message so that it ends on the control to be
// corrected.
void RegScreen::refuse(const shell::Notice& n) {
    msg().clearWait();
    msg().show(n);
    focusOn(n.focus);
}

shell::MemoryValues RegScreen::diario() const {
    return shell::reportHeader(ctx_.session);
}

// Reads the code and name of each row that `keep` accepts, or of every row when no filter is
// given. Rows come in the order of the scan and names are not trimmed; sorting is left to the
// callers, and some of them keep the stored order.
std::vector<std::pair<long long, QString>> RegScreen::catalog(const QString& table, const QString& codeField,
                                                              const QString& nameField,
                                                              const std::function<bool(const Record&)>& keep) {
    std::vector<std::pair<long long, QString>> out;
    auto t = data::Table::open(ctx_.session.folder, table);
    t->forEach([&](int, const Record& r) {
        if (!keep || keep(r)) out.emplace_back(r.num(codeField).toLongLong(), r.str(nameField));
        return true;
    });
    return out;
}

// Shows the wait text around an action and routes its failures to a message. True means that no
// failure was reported; a refusal inside the action is an ordinary return and gives true as well.
bool RegScreen::run(const std::function<void()>& action) {
    const bool ok = shell::reportFailures(msg(), [&] {
        msg().wait(processingText(), 0, true);
        action();
        msg().clearWait();
    });
    // A failing action leaves the lambda before its own clearWait(), so the wait text is removed
    // here.
    if (!ok) msg().clearWait();
    return ok;
}

// Puts the rows into the work table and prints from that table, not from p.rows. The result is
// false only when the user cancelled. A layout that does not load, or a print that fails without
// being cancelled, shows its notice and gives true, so a caller that has more to do goes on.
bool RegScreen::printRows(const reg::RegPrepared& p) {
    store(work_->table(), p.rows);
    msg().clearWait();
    print::Report report = print::Report::load(p.layout);
    if (!report.ok()) {
        msg().show(report.notice());
        return true;
    }
    report.setVariables(p.vars);
    // A long print shows its pages and can be cancelled.
    WorkProgress progress(this, windowTitle().trimmed());
    // Has to be connected before the print starts, so that the pages are counted and a cancel can
    // reach the run.
    report.setProgress(progress.pages());
    print::TableRows rows(work_->table());
    const print::Result r = reportOutputs().print(report, rows, this);
    // The progress display ends before a message about the result can come up.
    progress.finish();
    if (!r.ok) msg().show(r.notice());
    return !r.cancelled;
}

// The setup gives the sheet name and the form of the sheet, `rows` its staging rows. The lambda
// writes to whatever file name writeAndOpenWorkbook() passes in. An empty path back means there is
// no new workbook, and lastWorkbook_ then keeps the previous one.
void RegScreen::writeSheet(const SheetSpec& setup, const Rows& rows) {
    msg().clearWait();
    const QString path = writeAndOpenWorkbook(msg(), setup.sheetName, [&](const QString& file, QString* error) {
        return writeWorkbook(setup, rows, file, error);
    });
    if (!path.isEmpty()) lastWorkbook_ = path;
}

// --- additions and disposals -------------------------------------------------------

RangeReportScreen::RangeReportScreen(const shell::ScreenContext& ctx, reg::Journal journal)
    : RegScreen(ctx, journal == reg::Journal::Additions ? "af_ralta" : "af_rbaja",
                journal == reg::Journal::Additions ? "REPORTE DE ALTAS" : "REPORTE DE BAJAS",
                QStringLiteral("Opciones para Reporte por Rubros Contables")),
      journal_(journal) {
    // The object names come from reg::focus, the same constants the rules have for a notice.
    // focusOn() looks the control up by that name, so a box named otherwise would not get the
    // focus after a refusal.
    units_ = addCombo(QStringLiteral("Unidad  Ejecutora :"), reg::focus::kRangeUnit);
    categories_ = addCombo(QStringLiteral("Rubro Contable  :"), reg::focus::kRangeCategory);
    currency_ = addCombo(QStringLiteral("Moneda :"), "cmbmoneda");
    currency_->addItems({QStringLiteral("Bs."), QStringLiteral("$us")});
    currency_->setCurrentIndex(0);
    // The currency is shown but fixed on "Bs."; selection() does not read it.
    currency_->setEnabled(false);
    currency_->setMinimumWidth(120);
    QWidget* panel = grid_->parentWidget();
    const shell::Session& s = ctx_.session;
    auto addDate = [&](const QString& label, const QString& name, const QDate& value) {
        auto* l = new QLabel(label, panel);
        QLineEdit* e = rates::newDateBox(value, panel);
        e->setObjectName(name);
        e->setMaximumWidth(110);
        l->setBuddy(e);
        grid_->addWidget(l, row_, 0, Qt::AlignRight);
        grid_->addWidget(e, row_, 1, Qt::AlignLeft);
        ++row_;
        return e;
    };
    // The boxes start with the session's fecha_inie and fecha_fine, the same two dates that go to
    // the checks as the bounds of the fiscal year.
    from_ = addDate(QStringLiteral("Desde Fecha :"), reg::focus::kFromDate, s.fecha_inie);
    to_ = addDate(QStringLiteral("Hasta Fecha :"), reg::focus::kToDate, s.fecha_fine);
    addOrderBox({"Fecha de Alta", "Fecha de Baja", "Código", "Alfabético"}, order_);
    auto* ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("CMD_Aceptar"));
    auto* xls = addButton(QStringLiteral("&Exportar a XLS"), QStringLiteral("CMD_ExpXLS"));
    addCancel();
    connect(ok, &QPushButton::clicked, this, &RangeReportScreen::printReport);
    connect(xls, &QPushButton::clicked, this, &RangeReportScreen::exportSheet);
    // Return in a box checks it; so does leaving it (a masked box that
    // does not hold a whole date gives no editingFinished of its own).
    connect(from_, &QLineEdit::returnPressed, this, &RangeReportScreen::checkFrom);
    connect(to_, &QLineEdit::returnPressed, this, &RangeReportScreen::checkTo);
    from_->installEventFilter(this);
    to_->installEventFilter(this);
}

// Sees the events of both date boxes before they do. The base result is returned in every case, so
// a check does not swallow the event and the box still handles losing the focus.
bool RangeReportScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == from_ || watched == to_)) {
        // The cast holds because the event type has been tested above.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Not when another window (a message, another screen) takes the focus.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == from_) checkFrom();
            else checkTo();
        }
    }
    return RegScreen::eventFilter(watched, event);
}

void RangeReportScreen::fill() {
    // Sorted by code here, whereas the building and office screens show the units in stored order.
    auto units = catalog("AF_DISTR", "NO_DISTR", "NOM_DISTR");
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    fillCombo(units_, units);
    // The category list by name, character by character: ">>TODOS<<" comes first.
    auto rows = catalog("AF_RUBRO", "NO_RUBRO", "NOM_RUBRO");
    // Added before the sort so that it finds its place by name: ">" is character 62 and "A" is 65,
    // which puts it ahead of names that begin with a letter.
    rows.emplace_back(kAll, QStringLiteral(">>TODOS<<"));
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    fillCombo(categories_, rows);
}

reg::RangeSelection RangeReportScreen::selection() const {
    reg::RangeSelection s;
    s.unit = choiceOf(units_);
    s.category = choiceOf(categories_);
    s.from = rates::dateOfBox(from_);
    s.to = rates::dateOfBox(to_);
    s.order = chosenOrder(order_, 4);
    return s;
}

// refuse() shows a message and moves the focus, which can bring a second check in before the first
// has ended. The flag is shared with checkTo(), so while one box is being checked neither box
// starts another check. The date's form is tested first, since the year check needs a real date.
void RangeReportScreen::checkFrom() {
    if (checking_) return;
    checking_ = true;
    if (auto n = shell::invalidDate(from_))
        refuse(*n);
    else if (auto n = reg::checkFromDate(rates::dateOfBox(from_), ctx_.session.fecha_inie, ctx_.session.fecha_fine))
        refuse(*n);
    checking_ = false;
}

// Compares with whatever the from box holds at this moment, so a later change of the from date is
// not noticed here. The buttons test the pair again.
void RangeReportScreen::checkTo() {
    if (checking_) return;
    checking_ = true;
    if (auto n = shell::invalidDate(to_))
        refuse(*n);
    else if (auto n = reg::checkToDate(rates::dateOfBox(from_), rates::dateOfBox(to_)))
        refuse(*n);
    checking_ = false;
}

// The selection is taken once, so the values that were checked are the values the report uses. The
// form of both dates is tested before checkRange(), because a malformed date would reach the rules
// as an empty one and get a less fitting message.
void RangeReportScreen::printReport() {
    const reg::RangeSelection s = selection();
    if (auto n = shell::invalidDate({from_, to_})) return refuse(*n);
    if (auto n = reg::checkRange(s, ctx_.session.fecha_inie, ctx_.session.fecha_fine)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p = reg::prepareRange(journal_, ctx_.session.folder, s, diario());
        // Returns from the lambda alone. The work table has not been touched yet, so after a
        // refusal it still holds the rows of the previous run.
        if (p.refusal) return refuse(*p.refusal);
        printRows(p);
    });
}

// Makes the same checks as the print. The rows are prepared without the header variables, which
// serve the printed layouts, and the sheet gets staging rows derived from the same work rows that
// are stored.
void RangeReportScreen::exportSheet() {
    const reg::RangeSelection s = selection();
    if (auto n = shell::invalidDate({from_, to_})) return refuse(*n);
    if (auto n = reg::checkRange(s, ctx_.session.fecha_inie, ctx_.session.fecha_fine)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p = reg::prepareRange(journal_, ctx_.session.folder, s);
        if (p.refusal) return refuse(*p.refusal);
        store(work_->table(), p.rows);
        writeSheet(reg::rangeSheet(journal_, p, s), reg::rangeStaging(journal_, p.rows));
    });
}

// --- building report -----------------------------------------------------------

BuildingReportScreen::BuildingReportScreen(const shell::ScreenContext& ctx)
    : RegScreen(ctx, "af_rugral", "REPORTE POR EDIFICIO", "Opciones para Reporte por Edificio") {
    months_ = addCombo(QStringLiteral("Reporte  Mes:"), reg::focus::kMonth);
    months_->setMinimumWidth(160);
    units_ = addCombo(QStringLiteral("U. Ejecutora :"), reg::focus::kUnit);
    cities_ = addCombo(QStringLiteral("Ciudad:"), reg::focus::kCity);
    buildings_ = addCombo(QStringLiteral("Edificio:"), reg::focus::kBuilding);
    categories_ = addCombo(QStringLiteral("Rubro Contable  :"), reg::focus::kCategory);
    currency_ = addCombo(QStringLiteral("Moneda :"), "cmbmoneda");
    currency_->addItems({QStringLiteral("Bs."), QStringLiteral("$us")});
    currency_->setCurrentIndex(0);
    currency_->setEnabled(false);
    addOrderBox({"Fecha de Alta", "Código", "Alfabético"}, order_);
    auto* ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("CMD_Aceptar"));
    addCancel();
    connect(ok, &QPushButton::clicked, this, &BuildingReportScreen::printReport);
    // activated() comes from the user's choice and not from fillCombo(). A new unit makes both
    // lower lists stale: the buildings are emptied, since no city is picked yet, and the cities
    // are read again for the unit.
    connect(units_, qOverload<int>(&QComboBox::activated), this, [this] {
        shell::reportFailures(msg(), [this] {
            const long long unit = units_->currentData().toLongLong();
            std::vector<std::pair<long long, QString>> none;
            fillCombo(buildings_, none);
            auto rows = catalog("AF_NUCLEO", "NO_NUCLEO", "NOM_NUCLEO",
                                [&](const Record& r) { return r.num("NO_DISTR").toLongLong() == unit; });
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            fillCombo(cities_, rows);
        });
    });
    connect(cities_, qOverload<int>(&QComboBox::activated), this, [this] {
        shell::reportFailures(msg(), [this] {
            const long long unit = units_->currentData().toLongLong(), city = cities_->currentData().toLongLong();
            // A building belongs to a city within a unit, so both codes must match: city 3 of unit
            // 1 is not city 3 of unit 2.
            auto rows = catalog("AF_UGRAL", "NO_UGRAL", "NOM_UGRAL", [&](const Record& r) {
                return r.num("NO_DISTR").toLongLong() == unit && r.num("NO_NUCLEO").toLongLong() == city;
            });
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            fillCombo(buildings_, rows);
        });
    });
}

void BuildingReportScreen::fill() {
    for (int m = 0; m < 12; ++m) months_->addItem(QString::fromUtf8(kMonths[m]), m + 1);
    // January is preselected, so unlike the other lists this one starts with a valid pick.
    months_->setCurrentIndex(0);
    fillCombo(units_, catalog("AF_DISTR", "NO_DISTR", "NOM_DISTR"));
    auto rows = catalog("AF_RUBRO", "NO_RUBRO", "NOM_RUBRO");
    rows.emplace_back(kAll, QStringLiteral(">>TODOS<<"));
    fillCombo(categories_, rows);
}

reg::BuildingSelection BuildingReportScreen::selection() const {
    reg::BuildingSelection s;
    // Index 2 gives month 3. An empty list has index -1, which gives 0, the rules' value for no
    // month.
    s.month = months_->currentIndex() + 1;
    s.unit = choiceOf(units_);
    s.city = choiceOf(cities_);
    s.building = choiceOf(buildings_);
    s.category = choiceOf(categories_);
    s.order = chosenOrder(order_, 3);
    return s;
}

// Prints first and then writes the side file, so that a cancelled print leaves no file behind.
// p.rows is the source of both outputs.
void BuildingReportScreen::printReport() {
    const reg::BuildingSelection s = selection();
    if (auto n = reg::checkBuilding(s)) return refuse(*n);
    run([&] {
        const QString& folder = ctx_.session.folder;
        const reg::RegPrepared p = reg::prepareBuilding(folder, s, diario());
        if (p.refusal) return refuse(*p.refusal);
        if (!printRows(p)) return;  // cancelled: nothing more is written
        // The side file of the listing, regrouped by category; the work
        // table keeps the side-file rows.
        std::vector<DeprecRow> listing;
        // `listing` comes back filled with the side file's rows, while p.rows stays in print
        // order. The kind of index is looked up for the chosen month in the same data folder.
        const SideFileResult written =
            ExportDeprecListing(p.rows, monthIndexKind(folder, s.month), ctx_.session.rootFolder, &listing);
        Rows rows;
        for (const auto& d : listing) rows.push_back(d.row);
        // The rows are stored before the write result is looked at, so the work table changes over
        // to them even when the file could not be written.
        store(work_->table(), rows);
        if (!written.ok) msg().show(written.notice());
    });
}

// --- office report ---------------------------------------------------------------

OfficeReportScreen::OfficeReportScreen(const shell::ScreenContext& ctx)
    : RegScreen(ctx, "af_ofic_resp", "REPORTE POR OFICINA", "Opciones para Reporte por Oficina") {
    units_ = addCombo(QStringLiteral("U. Ejecutora :"), reg::focus::kOfficeUnit);
    cities_ = addCombo(QStringLiteral("Ciudad:"), reg::focus::kCity);
    buildings_ = addCombo(QStringLiteral("Edificio:"), reg::focus::kBuilding);
    offices_ = addCombo(QStringLiteral("Oficina:"), reg::focus::kOffice);
    auto* ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("CMD_Aceptar"));
    auto* xls = addButton(QStringLiteral("&Exportar a XLS"), QStringLiteral("CMD_ExpXLS"));
    auto* labels = addButton(QStringLiteral("Código de Barras"), QStringLiteral("Command1"));
    addCancel();
    connect(ok, &QPushButton::clicked, this, &OfficeReportScreen::printReport);
    connect(xls, &QPushButton::clicked, this, &OfficeReportScreen::exportSheet);
    connect(labels, &QPushButton::clicked, this, &OfficeReportScreen::printLabels);
    // Takes the list by value and gives back the sorted copy, so a catalog result can be passed
    // straight through to fillCombo().
    auto byCode = [](std::vector<std::pair<long long, QString>> rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return rows;
    };
    const std::vector<std::pair<long long, QString>> none;
    // byCode and none are captured by value because they are locals of the constructor, which has
    // ended by the time the user picks a unit. The inner lambda may capture by reference, since it
    // runs at once.
    connect(units_, qOverload<int>(&QComboBox::activated), this, [this, byCode, none] {
        shell::reportFailures(msg(), [&] {
            const long long unit = units_->currentData().toLongLong();
            fillCombo(cities_, byCode(catalog("AF_NUCLEO", "NO_NUCLEO", "NOM_NUCLEO", [&](const Record& r) {
                          return r.num("NO_DISTR").toLongLong() == unit;
                      })));
            // Each level empties every list below it, so an office of the former unit cannot stay
            // selected under the new one.
            fillCombo(buildings_, none);
            fillCombo(offices_, none);
        });
    });
    connect(cities_, qOverload<int>(&QComboBox::activated), this, [this, byCode, none] {
        shell::reportFailures(msg(), [&] {
            const long long unit = units_->currentData().toLongLong(), city = cities_->currentData().toLongLong();
            fillCombo(buildings_, byCode(catalog("AF_UGRAL", "NO_UGRAL", "NOM_UGRAL", [&](const Record& r) {
                          return r.num("NO_DISTR").toLongLong() == unit && r.num("NO_NUCLEO").toLongLong() == city;
                      })));
            fillCombo(offices_, none);
        });
    });
    connect(buildings_, qOverload<int>(&QComboBox::activated), this, [this, byCode] {
        shell::reportFailures(msg(), [&] {
            const long long unit = units_->currentData().toLongLong(), city = cities_->currentData().toLongLong(),
                            building = buildings_->currentData().toLongLong();
            // An office is identified by its unit, city and building together with its own code,
            // so all three parents have to match.
            fillCombo(offices_, byCode(catalog("AF_UBICA", "NO_UBICA", "NOM_UBICA", [&](const Record& r) {
                          return r.num("NO_DISTR").toLongLong() == unit &&
                                 r.num("NO_NUCLEO").toLongLong() == city &&
                                 r.num("NO_UGRAL").toLongLong() == building;
                      })));
        });
    });
}

// The lower lists stay empty until the user picks a unit and works down from there.
void OfficeReportScreen::fill() { fillCombo(units_, catalog("AF_DISTR", "NO_DISTR", "NOM_DISTR")); }

// The order has to follow the members of OfficeSelection. All four have the same type, so two
// swapped entries would still compile.
reg::OfficeSelection OfficeReportScreen::selection() const {
    return {choiceOf(units_), choiceOf(cities_), choiceOf(buildings_), choiceOf(offices_)};
}

void OfficeReportScreen::printReport() {
    const reg::OfficeSelection s = selection();
    if (auto n = reg::checkOffice(s)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p =
            reg::prepareOffice(ctx_.session.folder, s, QDate::currentDate(), diario());
        if (p.refusal) return refuse(*p.refusal);
        // Tells printLabels() that the work table now follows category and type. It is set before
        // printing because printRows() stores the ordered rows first, even if the user then
        // cancels the print.
        ordered_ = true;
        printRows(p);
    });
}

void OfficeReportScreen::exportSheet() {
    const reg::OfficeSelection s = selection();
    if (auto n = reg::checkOffice(s)) return refuse(*n);
    run([&] {
        reg::RegPrepared p = reg::officeRows(ctx_.session.folder, s);
        if (p.refusal) return refuse(*p.refusal);
        // officeStaging() works on p.rows by reference, putting them in the sheet's order and
        // setting NO_ITEMS. It therefore runs before the store, or the work table would get the
        // rows in their earlier state.
        const Rows staged = reg::officeStaging(p.rows);
        store(work_->table(), p.rows);
        writeSheet(reg::officeSheet(s, QDate::currentDate()), staged);
    });
}

// Prints one label for each row with a code, each by its own print call with its own variables.
// There are three ways out: straight to the label printer when there is one, else into one PDF
// file or as separate jobs on the printer picked in the dialog.
void OfficeReportScreen::printLabels() {
    const reg::OfficeSelection s = selection();
    if (auto n = reg::checkOffice(s)) return refuse(*n);
    run([&] {
        reg::RegPrepared p = reg::officeRows(ctx_.session.folder, s);
        if (p.refusal) return refuse(*p.refusal);
        // The rows come in the work table's current order: the register's,
        // or category and type after a report in this screen.
        if (ordered_) reg::orderByCategoryType(p.rows);
        // Besides making the labels this fills the project names in p.rows, so the rows are stored
        // after it.
        const std::vector<reg::Label> labels = reg::officeLabels(ctx_.session.folder, p.rows);
        store(work_->table(), p.rows);
        const shell::MemoryValues header = diario();
        msg().clearWait();
        QStringList codes;
        for (const reg::Label& l : labels) codes << l.code;
        // A warning only: the labels are printed all the same after the message.
        if (auto n = assets::labelScanWarning(codes)) msg().show(*n);
        print::Report report = print::Report::load(QStringLiteral("AF_LABEL_N"));
        if (!report.ok()) return msg().show(report.notice());
        report.setVariables(header);
        // No printer to go to: the print dialog, once, for every label.
        std::unique_ptr<QPrinter> chosen;
        std::unique_ptr<print::PdfDocument> file;  // a PDF file takes every label as one page
        // From here on a null `chosen` means the direct printer. The dialog comes before the loop,
        // so the user answers once however many labels follow.
        if (!labelOutput().hasPrinter()) {
            chosen = std::make_unique<QPrinter>(QPrinter::HighResolution);
            chosen->setDocName(report.name());
            // Declining ends the run before anything is printed. The work table already holds the
            // office's rows by then.
            if (!labelOutput().choose(*chosen, this)) return;
            // Set after the dialog so that the layout's own page takes precedence over what was
            // picked there. With the full page and no margins, positions count from the edge of
            // the paper.
            chosen->setFullPage(true);
            chosen->setPageSize(report.layout()->pageSize);
            chosen->setPageOrientation(report.layout()->orientation);
            chosen->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        }
        const QString cannotPrint = QStringLiteral("No se puede imprimir en \"%1\"");
        for (const reg::Label& l : labels) {
            const QString picture = barcodes_.make(l.code, true);
            // A code for which no barcode can be made is passed over and the remaining labels
            // still print.
            if (picture.isEmpty()) continue;
            // The five label variables are set afresh each time round, while the header variables
            // set before the loop stay as they are.
            report.setVariable(QStringLiteral("cNo_CodigoE"), l.code);
            report.setVariable(QStringLiteral("Nom_RubroE"), l.category);
            report.setVariable(QStringLiteral("Nom_SRubroE"), l.type);
            report.setVariable(QStringLiteral("Nom_FinanE"), l.project);
            report.setVariable(QStringLiteral("lcImage_"), picture);
            // A source with a single row makes the layout run once for the label. The texts
            // themselves come from the variables above.
            print::MemoryRows row(QStringList{QStringLiteral("CNO_CODIGO")});
            row.add({l.code});
            print::Result r;
            if (!chosen) {
                r = labelOutput().print(report, row);
            } else if (chosen->outputFormat() == QPrinter::PdfFormat) {
                // Created at the first label that has a picture, so a run in which every label is
                // passed over makes no file. The file name is known only once the dialog has been
                // accepted.
                if (!file) file = std::make_unique<print::PdfDocument>(chosen->outputFileName(), report);
                r = file->add(report, row);
            } else {
                QPainter job;  // one print job per label
                if (!job.begin(chosen.get()))
                    return msg().show(cannotPrint.arg(chosen->printerName()), QStringLiteral("Etiquetas"),
                                      shell::Icon::Stop);
                r = print::paint(report, row, job, *chosen);
                // The job is closed before the next label, because the same printer object can
                // take a new painter only when the former one has ended.
                job.end();
            }
            // The first failure ends the whole run. Labels already sent to a printer stay printed.
            if (!r.ok) return msg().show(r.notice());
        }
        // The pages were only added inside the loop; the file is completed here. `file` is null on
        // the other two routes, and also when no label had a picture.
        if (file && !file->finish().ok)
            msg().show(cannotPrint.arg(chosen->outputFileName()), QStringLiteral("Etiquetas"), shell::Icon::Stop);
    });
}

// --- responsible-person report ---------------------------------------------------

RespReportScreen::RespReportScreen(const shell::ScreenContext& ctx)
    : RegScreen(ctx, "af_rresp", "REPORTE POR RESPONSABLE", "Opciones para Reporte por Responsable") {
    units_ = addCombo(QStringLiteral("Unidad  Ejecutora :"), reg::focus::kRespUnit);
    categories_ = addCombo(QStringLiteral("Rubro Contable :"), reg::focus::kCategory);
    QWidget* panel = grid_->parentWidget();
    // Adds one search line: a label, a name box and its "..." button in a shared cell. The new
    // widgets are handed back through the two reference parameters, which are members of the
    // screen.
    auto addSearch = [&](const QString& label, const QString& nameBox, const QString& button, const QString& tip,
                         QLineEdit*& box, QPushButton*& b) {
        auto* l = new QLabel(label, panel);
        box = shownName(panel, nameBox);
        b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName(button);
        b->setToolTip(tip);
        b->setMaximumWidth(36);
        auto* h = new QHBoxLayout;
        h->addWidget(box, 1);
        h->addWidget(b);
        grid_->addWidget(l, row_, 0, Qt::AlignRight);
        grid_->addLayout(h, row_, 1);
        ++row_;
    };
    addSearch(QStringLiteral("Tipo de Bien :"), "TxtNom_srubro", reg::focus::kTypeButton,
              QStringLiteral("Busca Tipo de Bien"), typeName_, typeButton_);
    addSearch(QStringLiteral("Responsable :"), "TxtNom_respo", reg::focus::kRespButton,
              QStringLiteral("Busca Responsable"), personName_, personButton_);
    // A type number has meaning only within a category, so the search stays closed until
    // categoryChosen() opens it.
    typeButton_->setEnabled(false);
    auto* ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("CMD_Aceptar"));
    auto* xls = addButton(QStringLiteral("&Exportar a XLS"), QStringLiteral("CMD_ExpXLS"));
    addCancel();
    connect(ok, &QPushButton::clicked, this, &RespReportScreen::printReport);
    connect(xls, &QPushButton::clicked, this, &RespReportScreen::exportSheet);
    connect(typeButton_, &QPushButton::clicked, this, &RespReportScreen::searchType);
    connect(personButton_, &QPushButton::clicked, this, &RespReportScreen::searchPerson);
    connect(categories_, qOverload<int>(&QComboBox::activated), this, &RespReportScreen::categoryChosen);
}

void RespReportScreen::fill() {
    fillCombo(units_, catalog("AF_DISTR", "NO_DISTR", "NOM_DISTR"));
    auto rows = catalog("AF_RUBRO", "NO_RUBRO", "NOM_RUBRO");
    rows.emplace_back(kAll, QStringLiteral(">>TODOS<<"));
    fillCombo(categories_, rows);
    // An empty table with the structure of AF_SRUBRO, passed to the type search as its working
    // table. The definition is dereferenced at once, so it must exist under that name.
    types_ = std::make_unique<data::TempTable>(ctx_.session.folder, *data::findTableDef(QStringLiteral("AF_SRUBRO")));
}

// Keeps the picks in order: the unit comes first, then the category. Without a unit the category
// is unselected again, so the user has to repeat that pick after choosing the unit.
void RespReportScreen::categoryChosen() {
    if (units_->currentIndex() < 0) {
        categories_->setCurrentIndex(-1);
        refuse({QStringLiteral("Seleccione unidad "), QStringLiteral("Selección de datos"), shell::Icon::None,
                QString::fromLatin1(reg::focus::kRespUnit)});
        return;
    }
    if (categories_->currentIndex() < 0) {
        refuse({QStringLiteral("Seleccione rubro contable "), QStringLiteral("Selección de datos"), shell::Icon::None,
                QString::fromLatin1(reg::focus::kCategory)});
        return;
    }
    // The type belonged to the former category and its number could mean another type in the new
    // one, so code and name are dropped together.
    type_ = 0;
    typeName_->clear();
    // With every category selected no single type applies, so the search is closed and the type
    // stays 0.
    const bool all = categories_->currentData().toLongLong() == kAll;
    typeButton_->setEnabled(!all);
    typeName_->setEnabled(!all);
}

reg::RespSelection RespReportScreen::selection() const {
    reg::RespSelection s;
    s.unit = choiceOf(units_);
    s.category = choiceOf(categories_);
    s.type = type_;
    s.typeName = typeName_->text();
    s.person = person_;
    s.personName = personName_->text();
    return s;
}

// A cancelled search leaves the earlier pick as it was. Otherwise the number is looked up under
// the current category, and code and name change together.
void RespReportScreen::pickType(const QString& result) {
    if (dialogs::isCancelled(result)) return;
    shell::reportFailures(msg(), [&] {
        const long long category = categories_->currentData().toLongLong();
        const long long number = dialogs::resultNumber(result);
        auto name = lookup(ctx_.session.folder, "AF_SRUBRO", {{"NO_RUBRO", category}, {"NO_SRUBRO", number}},
                           "NOM_SRUBRO");
        // A number that is not in the catalog gives code 0 and an empty name, so the screen cannot
        // show one type and report on another.
        type_ = name ? number : 0;
        typeName_->setText(name.value_or(QString()));
    });
}

// Works like pickType() but looks the person up by number alone, without regard to the unit.
// Whether the person holds anything there comes out when the rows are prepared.
void RespReportScreen::pickPerson(const QString& result) {
    if (dialogs::isCancelled(result)) return;
    shell::reportFailures(msg(), [&] {
        const long long number = dialogs::resultNumber(result);
        auto name = lookup(ctx_.session.folder, "AF_RESPO", {{"NO_RESPO", number}}, "NOM_RESPO");
        person_ = name ? number : 0;
        personName_->setText(name.value_or(QString()));
    });
}

void RespReportScreen::searchType() {
    if (categories_->currentIndex() < 0)
        return refuse({QStringLiteral("Seleccione rubro contable "), QStringLiteral("Selección de datos"),
                       shell::Icon::None, QString::fromLatin1(reg::focus::kCategory)});
    // The call returns when the search window is done. The focus goes back to the button in either
    // case, after a pick or a cancel.
    const QString r = dialogs::af_bsrubror(ctx_.session, types_->table(), categories_->currentData().toLongLong(), this);
    pickType(r);
    typeButton_->setFocus();
}

void RespReportScreen::searchPerson() {
    // The search has conditions of its own, apart from those of the report, since at this point
    // there may be no person yet.
    if (auto n = reg::checkRespSearch(selection())) return refuse(*n);
    pickPerson(dialogs::af_bresporpoo(ctx_.session, this));
    personButton_->setFocus();
}

void RespReportScreen::printReport() {
    const reg::RespSelection s = selection();
    if (auto n = reg::checkResp(s)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p = reg::prepareResp(ctx_.session.folder, s, QDate::currentDate(), diario());
        if (p.refusal) return refuse(*p.refusal);
        printRows(p);
    });
}

// Prepares its rows with prepareRespSheet(), not with the print's prepareResp(), so a change to
// the order or the names of one output does not carry over to the other.
void RespReportScreen::exportSheet() {
    const reg::RespSelection s = selection();
    if (auto n = reg::checkResp(s)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p = reg::prepareRespSheet(ctx_.session.folder, s);
        if (p.refusal) return refuse(*p.refusal);
        store(work_->table(), p.rows);
        writeSheet(reg::respSheet(p, s, QDate::currentDate()), reg::respStaging(p.rows));
    });
}

// --- asset-type report -------------------------------------------------------------

namespace {

// The texts of one search line. The label and the tip are read as UTF-8 and may have accents; the
// two object names are read as Latin-1.
struct PickSpec {
    const char* label;
    const char* nameBox;
    const char* button;
    const char* tip;
};
// The position is the Pick value: search() receives Pick(i), so the entry at index 2 has to be the
// city. Moving a row here without changing the enumeration would join a button to another pick's
// search.
const PickSpec kPicks[8] = {
    {"Grupo de activo", "Txtnom_rubro", "Cmd_Brubro", "Busca Rubro Contable"},
    {"Tipo de activo", "TxtNom_srubro", "Cmd_Bsrubro", "Busca Tipo de Bien"},
    {"Ciudad ", "Txtnom_nucleo", "Cmd_BNucleo", "Busca Ciudad"},
    {"Edificio", "Txtnom_ugral", "Cmd_BUgral", "Busca Edificio"},
    {"Oficina", "TxtNom_ubica", "Cmd_Bubica", "Busca oficina"},
    {"Division", "TxtNom_Divi", "Cmd_BDivi", "Busca Division (o Departamento)"},
    {"Proyecto", "TxtNom_Finan", "Cmd_BFinan", "Busca proyecto"},
    {"Responsable del activo", "TxtNom_respo", "Cmd_Brespo", "Busca Responsable"},
};

}  // namespace

TypeReportScreen::TypeReportScreen(const shell::ScreenContext& ctx)
    : RegScreen(ctx, "af_tipo_bien", "REPORTE POR TIPO DE BIEN", "Opciones para Reporte por Tipo de Bien") {
    units_ = addCombo(QStringLiteral("Unidad (Departamento)"), reg::focus::kTypeUnit);
    QWidget* panel = grid_->parentWidget();
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(QString::fromUtf8(kPicks[i].label), panel);
        names_[i] = shownName(panel, QString::fromLatin1(kPicks[i].nameBox));
        buttons_[i] = new QPushButton(QStringLiteral("..."), panel);
        buttons_[i]->setObjectName(QString::fromLatin1(kPicks[i].button));
        buttons_[i]->setToolTip(QString::fromUtf8(kPicks[i].tip));
        buttons_[i]->setMaximumWidth(36);
        auto* h = new QHBoxLayout;
        h->addWidget(names_[i], 1);
        h->addWidget(buttons_[i]);
        grid_->addWidget(l, row_, 0, Qt::AlignRight);
        grid_->addLayout(h, row_, 1);
        ++row_;
        // i is captured by value, since the loop variable is gone when the button is clicked.
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { search(Pick(i)); });
    }
    auto* ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("CMD_Aceptar"));
    addCancel();
    connect(ok, &QPushButton::clicked, this, &TypeReportScreen::printReport);
    connect(units_, qOverload<int>(&QComboBox::activated), this, &TypeReportScreen::unitChosen);
}

void TypeReportScreen::fill() {
    const QString& folder = ctx_.session.folder;
    auto rows = catalog("AF_DISTR", "NO_DISTR", "NOM_DISTR");
    rows.insert(rows.begin(), {kAll, QStringLiteral("<<TODO>>")});
    // Names are cut to 40 characters, and the shortened text is also what selection() passes on as
    // the unit's name.
    for (auto& r : rows) r.second = r.second.left(40);
    fillCombo(units_, rows);
    types_ = std::make_unique<data::TempTable>(folder, *data::findTableDef(QStringLiteral("AF_SRUBRO")));
    // The location copies: the "<<TODO>>" row first, then every catalog row.
    auto copy = [&](const char* table, const char* codeField, const char* nameField) {
        auto t = std::make_unique<data::TempTable>(folder, *data::findTableDef(QString::fromLatin1(table)));
        Record all = t->table().blank();
        // The row starts blank except for its code 9999 and its name. Its parent codes are not
        // known yet; search() writes them in before each use.
        all.set(QString::fromLatin1(codeField), Value(Decimal(reg::kAllPlaces)));
        all.set(QString::fromLatin1(nameField), QStringLiteral("<<TODO>>"));
        t->table().append(all);
        auto source = data::Table::open(folder, QString::fromLatin1(table));
        source->forEach([&](int, const Record& r) {
            // Rows of every unit are copied once, when the screen starts. The searches get the
            // current unit, city and building as arguments.
            t->table().append(r);
            return true;
        });
        return t;
    };
    cities_ = copy("AF_NUCLEO", "NO_NUCLEO", "NOM_NUCLEO");
    buildings_ = copy("AF_UGRAL", "NO_UGRAL", "NOM_UGRAL");
    offices_ = copy("AF_UBICA", "NO_UBICA", "NOM_UBICA");
}

// Code 0 means no pick. The code and the shown name are changed together, here and in setPick(),
// so the two agree.
void TypeReportScreen::clearPick(Pick which) {
    codes_[which] = 0;
    names_[which]->clear();
}

void TypeReportScreen::setPick(Pick which, long long code, const QString& name) {
    codes_[which] = code;
    names_[which]->setText(name);
}

// Drops all eight picks, category and type among them, even when the same unit is chosen again.
void TypeReportScreen::unitChosen() {
    for (int i = 0; i < 8; ++i) clearPick(Pick(i));
    if (units_->currentIndex() < 0) {
        msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), shell::Icon::Information);
        return;
    }
    const bool all = units_->currentData().toLongLong() == kAll;
    // Relies on City to Person being consecutive, the positions 2 to 7. With every unit selected
    // (code 99) these searches are closed, while category and type remain open.
    for (int i = City; i <= Person; ++i) buttons_[i]->setEnabled(!all);
}

reg::TypeSelection TypeReportScreen::selection() const {
    reg::TypeSelection s;
    s.unitChosen = units_->currentIndex() >= 0;
    // Without a unit the code is 0 and the name empty; unitChosen says outright that nothing was
    // picked.
    s.unit = s.unitChosen ? units_->currentData().toLongLong() : 0;
    s.unitName = s.unitChosen ? units_->currentText() : QString();
    s.category = codes_[Category];
    s.categoryName = names_[Category]->text();
    s.type = codes_[Type];
    s.typeName = names_[Type]->text();
    s.city = codes_[City];
    s.cityName = names_[City]->text();
    s.building = codes_[Building];
    s.buildingName = names_[Building]->text();
    s.office = codes_[Office];
    s.officeName = names_[Office]->text();
    s.division = codes_[Division];
    s.divisionName = names_[Division]->text();
    s.project = codes_[Project];
    s.projectName = names_[Project]->text();
    s.person = codes_[Person];
    s.personName = names_[Person]->text();
    return s;
}

// Serves all eight searches: checks that the parents are there, runs the dialog, looks up the name
// and sets or clears the pick. With `given` that text stands in for the dialog's answer, so the
// dialog and the stamping are skipped while all checks and lookups stay the same.
void TypeReportScreen::search(Pick which, const QString* given) {
    shell::Session& session = ctx_.session;
    const QString& folder = session.folder;
    const long long unit = units_->currentIndex() >= 0 ? units_->currentData().toLongLong() : 0;
    const bool hasUnit = units_->currentIndex() >= 0;
    // The lower picks go before any check or dialog, so they stay cleared even if this search is
    // then refused or cancelled.
    if (which == City) clearPick(Building), clearPick(Office);
    if (which == Building) clearPick(Office);
    auto refuseWith = [&](const char* text, const char* title, const char* focusOn) {
        refuse({QString::fromUtf8(text), QString::fromUtf8(title), shell::Icon::None, QString::fromLatin1(focusOn)});
    };
    if (which == Type && (codes_[Category] == 0 || names_[Category]->text().trimmed().isEmpty()))
        return refuse({QStringLiteral("ERROR!!! Debe Seleccionar el Rubro Contable "), QStringLiteral("Entrada de Datos"),
                       shell::Icon::Information, QString::fromLatin1(reg::focus::kCategoryButton)});
    // Depends on the order of the enumeration: Category and Type come before City and can be
    // searched without a unit.
    if (which >= City && !hasUnit) return refuseWith("Seleccione unidad ", "Ingreso de datos", reg::focus::kTypeUnit);
    if (which == Building && codes_[City] == 0)
        return refuseWith("Seleccione Ciudad ", "Ingreso de datos", reg::focus::kCityButton);
    if (which == Office && (codes_[City] == 0 || codes_[Building] == 0))
        return refuseWith("Seleccione Edificio ", "Ingreso de datos", reg::focus::kBuildingButton);
    shell::reportFailures(msg(), [&] {
        // The "<<TODO>>" row of a location copy carries the current parents.
        auto stamp = [&](data::Table& t, const char* codeField,
                         const std::vector<std::pair<QString, Value>>& parents) {
            // A copy has one row with code 9999 from fill(), so the scan stops once that row has
            // been rewritten.
            for (int recno : t.scan())
                if (t.value(recno, QString::fromLatin1(codeField)).toDecimal() == Decimal(reg::kAllPlaces)) {
                    t.replace(recno, parents);
                    break;
                }
        };
        // The parent codes are turned into table values once, ready for whichever stamp the chosen
        // search needs.
        const Value u{Decimal(unit)}, c{Decimal(codes_[City])}, b{Decimal(codes_[Building])};
        QString result;
        if (given) {
            result = *given;
        } else {
            switch (which) {
            case Category: result = dialogs::af_brubro_tb(session, this); break;
            case Type: result = dialogs::af_bsrubro_tb(session, types_->table(), codes_[Category], this); break;
            case City:
                stamp(cities_->table(), "NO_NUCLEO", {{"NO_DISTR", u}});
                result = dialogs::af_bnucleopoo_tb(session, cities_->table(), unit, this);
                break;
            case Building:
                stamp(buildings_->table(), "NO_UGRAL", {{"NO_DISTR", u}, {"NO_NUCLEO", c}});
                result = dialogs::af_bugralpoo_tb(session, buildings_->table(), unit, codes_[City], this);
                break;
            case Office:
                stamp(offices_->table(), "NO_UBICA", {{"NO_DISTR", u}, {"NO_NUCLEO", c}, {"NO_UGRAL", b}});
                result = dialogs::af_bubicapoo_tb(session, offices_->table(), unit, codes_[City], codes_[Building],
                                                  this);
                break;
            case Division: result = dialogs::af_bdivipoo_tb(session, this); break;
            case Project: result = dialogs::af_bfinanpoo_tb(session, this); break;
            case Person: result = dialogs::af_brespopoo_tb(session, this); break;
            }
        }
        // Leaves only the lambda, so the pick keeps its earlier value and the focus still returns
        // to the button.
        if (dialogs::isCancelled(result)) return;
        const long long number = dialogs::resultNumber(result);
        // Code 9999 was added to the temporary copies and is not taken from the catalog, so its
        // name is set directly instead of being looked up.
        if ((which == City || which == Building || which == Office) && number == reg::kAllPlaces) {
            setPick(which, number, QStringLiteral("<<TODO>>"));
            return;
        }
        std::optional<QString> name;
        // Codes of the lower levels repeat from parent to parent, so each lookup has the parents
        // among its keys: an office needs unit, city and building besides its own number.
        switch (which) {
        case Category: name = lookup(folder, "AF_RUBRO", {{"NO_RUBRO", number}}, "NOM_RUBRO"); break;
        case Type:
            name = lookup(folder, "AF_SRUBRO", {{"NO_RUBRO", codes_[Category]}, {"NO_SRUBRO", number}}, "NOM_SRUBRO");
            break;
        case City: name = lookup(folder, "AF_NUCLEO", {{"NO_DISTR", unit}, {"NO_NUCLEO", number}}, "NOM_NUCLEO"); break;
        case Building:
            name = lookup(folder, "AF_UGRAL", {{"NO_DISTR", unit}, {"NO_NUCLEO", codes_[City]}, {"NO_UGRAL", number}},
                          "NOM_UGRAL");
            break;
        case Office:
            name = lookup(folder, "AF_UBICA",
                          {{"NO_DISTR", unit}, {"NO_NUCLEO", codes_[City]}, {"NO_UGRAL", codes_[Building]},
                           {"NO_UBICA", number}},
                          "NOM_UBICA");
            break;
        case Division: name = lookup(folder, "AF_DIVI", {{"NO_DIVI", number}}, "NOM_DIVI"); break;
        case Project: name = lookup(folder, "AF_FINAN", {{"NO_FINAN", number}}, "NOM_FINAN"); break;
        case Person: name = lookup(folder, "AF_RESPO", {{"NO_RESPO", number}}, "NOM_RESPO"); break;
        }
        // A number the catalog does not have clears the pick; the old value is not kept.
        if (name) setPick(which, number, *name);
        else clearPick(which);
        // Any answer other than a cancel clears the type, even if the same category was picked
        // again. This differs from building and office, which are cleared before the dialog opens.
        if (which == Category) clearPick(Type);
    });
    // Reached after a pick, a cancel or a reported failure. The refusals above return earlier,
    // because each of them puts the focus on the control that is still lacking.
    buttons_[which]->setFocus();
}

void TypeReportScreen::printReport() {
    const reg::TypeSelection s = selection();
    if (auto n = reg::checkType(s)) return refuse(*n);
    run([&] {
        const reg::RegPrepared p = reg::prepareType(ctx_.session.folder, s, QDate::currentDate(), diario());
        if (p.refusal) return refuse(*p.refusal);
        printRows(p);
    });
}

// --- registration --------------------------------------------------------------

namespace {

// Makes a factory that builds a new screen at each call. The extra arguments are copied into the
// closure, since it is called long after registration has ended.
template <class Screen, class... Args>
shell::ScreenFactory factory(Args... args) {
    return [=](shell::ScreenContext& ctx) {
        auto* screen = new Screen(ctx, args...);
        // Once shown, the window deletes itself when it closes. A screen whose start() failed has
        // already given back its lock and tables and is deleted on the spot.
        if (screen->start()) shell::showScreen(screen, ctx.mainWindow);
        else delete screen;
    };
}

}  // namespace

// The names given here match the ones the constructors set as object names. Additions and
// disposals share one class and differ in the journal passed to it.
void registerRegisterReports(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_ralta"), factory<RangeReportScreen>(reg::Journal::Additions));
    registry.add(QStringLiteral("af_rbaja"), factory<RangeReportScreen>(reg::Journal::Disposals));
    registry.add(QStringLiteral("af_rugral"), factory<BuildingReportScreen>());
    registry.add(QStringLiteral("af_ofic_resp"), factory<OfficeReportScreen>());
    registry.add(QStringLiteral("af_rresp"), factory<RespReportScreen>());
    registry.add(QStringLiteral("af_tipo_bien"), factory<TypeReportScreen>());
}

}  // namespace reports
