/*
 * Runs one window that works in two modes: it records a move of assets from an origin place and
 * holder to a destination, or looks up a recorded move and prints it again. start() builds the
 * widgets, opens the tables and must succeed before anything else is used; choosing a unit then
 * unlocks the rest. The pickers write codes and names into text boxes, and side() and input() read
 * those boxes back, so the boxes are the entry state. Assets pass through the temporary table
 * doc_, which the grid mirrors and which listing, recording, lookup and printing share. Both modes
 * end in printDocument(), which leaves the screen, closing the tables and releasing the menu.
 */
#include "TransferScreen.h"
#include "shell/MonthTitle.h"
#include "shell/FieldBoxes.h"

#include "NumberPicker.h"
#include "TransferDocument.h"
#include "catalogs/Footer.h"
#include "dialogs/Dialogs.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace transfers {

using data::Decimal;
using data::Table;
using shell::Icon;
using shell::Notice;

namespace {

const QString kInputTitle = QStringLiteral("Ingreso de datos");
const QString kTransfersTitle = QStringLiteral("Transferencias");

// Forwards each lookup to its dialog function, so the screen only deals with the TransferDialogs
// interface. The returned text is a result code: callers test it with isCancelled() first and take
// the number out with resultNumber() only afterwards. The session is held by reference and must
// outlive this object.
class QtTransferDialogs : public TransferDialogs {
public:
    explicit QtTransferDialogs(shell::Session& s) : s_(s) {}
    QString city(long long unit, QWidget* p) override { return dialogs::af_bnucleo(s_, unit, p); }
    QString building(long long unit, long long city, QWidget* p) override {
        return dialogs::af_bugral(s_, unit, city, p);
    }
    QString office(long long unit, long long city, long long building, QWidget* p) override {
        return dialogs::af_bubica(s_, unit, city, building, p);
    }
    QString person(int sw, Table* holders, QWidget* p) override { return dialogs::af_brespo(s_, sw, holders, p); }
    QString staff(QWidget* p) override { return dialogs::af_btrespo(s_, 1, nullptr, p); }
    // The year travels back through the pointer as a second result beside the returned text.
    // findNumber() starts it at 0 and passes both on to loadTransfer().
    QString number(Table& list, int& year, QWidget* p) override { return af_bno_trans(s_, list, p, &year); }

private:
    shell::Session& s_;
};

// Codes live as text in hidden boxes, so this is the way back from box to number. The code boxes
// are filled with "0" when they are built, which gives this something to parse before a pick has
// been made.
long long numberOf(const QLineEdit* box) { return Decimal::fromString(box->text()).toLongLong(); }

using data::dmy;

}  // namespace

// Without an explicit parent the window belongs to the main window. CustomizeWindowHint with only
// the title hint switches off the default title bar buttons, so the user leaves through Cancelar
// or Esc, both of which ask first.
TransferScreen::TransferScreen(const shell::ScreenContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent ? parent : ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx), mode_(mode) {
    // Qt deletes the object after an accepted close, and does so later from the event loop. Code
    // that is still returning from leave() therefore runs on a live object, but the tables are
    // already gone by then.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(mode == Mode::Transfer ? QStringLiteral("af_trans") : QStringLiteral("af_reptrans"));
    setWindowTitle(shell::moduleCaption());
    setStyleSheet(QStringLiteral("QLineEdit:disabled, QLineEdit:read-only, QComboBox:disabled "
                                 "{ color: #1a1a1a; background: #eef2f7; }"));
    dialogs_ = std::make_unique<QtTransferDialogs>(ctx_.session);
}

TransferScreen::~TransferScreen() {
    // Covers a screen destroyed without passing through leave() or closeEvent(). Both of those set
    // leaving_ and close the tables themselves.
    if (started_ && !leaving_) closeTables();
}

// --- building ------------------------------------------------------------------

QWidget* TransferScreen::buildSide(bool destination) {
    // Origin and destination controls share one set of object names, told apart by a trailing D:
    // Txtno_nucleo for the origin, Txtno_nucleoD for the destination. The names matter at run time
    // because notices name the control to focus and focusControl() searches by object name.
    const QString sfx = destination ? QStringLiteral("D") : QString();
    auto* box = new QGroupBox(destination ? QStringLiteral("Ubicación destino") : QStringLiteral("Ubicación origen"),
                              this);
    box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #1f3f73; }"));
    auto* g = new QGridLayout(box);
    // Boxes are read-only and out of the tab order, so their text changes only from code. That
    // keeps each hidden code in step with the name shown beside it; setPlace() writes the two
    // together.
    auto line = [this](const QString& name, bool shown) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setVisible(shown);
        return e;
    };
    auto button = [this](const QString& name) {
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(name);
        b->setFixedWidth(30);
        b->setEnabled(false);
        return b;
    };
    SideBoxes& s = boxes(destination);
    s.cityNo = line(QStringLiteral("Txtno_nucleo") + sfx, false);
    s.cityName = line(QStringLiteral("Txtnom_nucleo") + sfx, true);
    s.buildingNo = line(QStringLiteral("Txtno_ugral") + sfx, false);
    s.buildingName = line(QStringLiteral("Txtnom_ugral") + sfx, true);
    s.officeNo = line(QStringLiteral("TxtNo_ubica") + sfx, false);
    s.officeName = line(QStringLiteral("TxtNom_ubica") + sfx, true);
    s.holderNo = line(QStringLiteral("TxtNo_respo") + sfx, false);
    s.holderName = line(QStringLiteral("TxtNom_respo") + sfx, true);
    s.cargo = line(QStringLiteral("TxtCargo") + sfx, false);
    s.city = button(destination ? ctl::kCityD : ctl::kCity);
    s.building = button(destination ? ctl::kBuildingD : ctl::kBuilding);
    s.office = button(destination ? ctl::kOfficeD : ctl::kOffice);
    s.holder = button(destination ? ctl::kHolderD : ctl::kHolder);
    const struct {
        const char* label;
        QLineEdit* name;
        QPushButton* b;
    } rows[] = {{"Ciudad", s.cityName, s.city},
                {"Edificio", s.buildingName, s.building},
                {"Oficina", s.officeName, s.office},
                {"Responsable", s.holderName, s.holder}};
    int r = 0;
    for (const auto& row : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
        g->addWidget(row.name, r, 1);
        g->addWidget(row.b, r, 2);
        ++r;
    }
    // The staff search exists only on the destination side of a new transfer, which is why
    // setPickersEnabled() tests the pointer before using it. Row 3, column 3 puts it to the right
    // of the holder's own button.
    if (destination && mode_ == Mode::Transfer) {
        staffButton_ = new QToolButton(this);
        staffButton_->setObjectName(ctl::kStaff);
        staffButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        staffButton_->setToolTip(QStringLiteral("Buscar en todo el personal"));
        staffButton_->setEnabled(false);   // with the other pickers, once a unit is chosen
        g->addWidget(staffButton_, 3, 3);
        connect(staffButton_, &QToolButton::clicked, this, &TransferScreen::pickStaff);
    }
    // Zero is the "nothing chosen" code that pickHolder() and pickStaff() test for with <= 0.
    for (QLineEdit* e : {s.cityNo, s.buildingNo, s.officeNo, s.holderNo}) e->setText(QStringLiteral("0"));
    g->setColumnStretch(1, 1);
    // The side is captured by value because these handlers run long after buildSide() has
    // returned.
    connect(s.city, &QPushButton::clicked, this, [this, destination] { pickCity(destination); });
    connect(s.building, &QPushButton::clicked, this, [this, destination] { pickBuilding(destination); });
    connect(s.office, &QPushButton::clicked, this, [this, destination] { pickOffice(destination); });
    connect(s.holder, &QPushButton::clicked, this, [this, destination] { pickHolder(destination); });
    return box;
}

void TransferScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(6);

    title_ = shell::formTitleBand(this, ctx_.session.af_backcolor_);
    outer->addWidget(title_);

    auto* bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(12, 0, 12, 0);
    outer->addLayout(bodyLayout, 1);

    // Number, date, unit and authoriser.
    auto* head = new QGroupBox(QStringLiteral("Datos  transfer."), this);
    head->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #1f3f73; }") + shell::disabledBoxesSheet());
    auto* hg = new QGridLayout(head);
    unitBox_ = new QComboBox(this);
    unitBox_->setObjectName(ctl::kUnit);
    unitBox_->setMinimumWidth(280);
    number_ = new QLineEdit(this);
    number_->setObjectName(ctl::kNumber);
    number_->setEnabled(false);
    number_->setAlignment(Qt::AlignRight);
    number_->setMaximumWidth(120);
    date_ = new QLineEdit(this);
    date_->setObjectName(ctl::kDate);
    // The mask keeps the slashes in the text even when no digit has been typed, so an untouched
    // box is not an empty string. Date checks go through shell::invalidDate() rather than an
    // isEmpty() test.
    date_->setInputMask(QStringLiteral("99/99/9999"));
    date_->setMaximumWidth(120);
    date_->setEnabled(false);
    // Lets eventFilter() see the focus leaving this box, which is when the date is checked.
    date_->installEventFilter(this);
    authNo_ = new QLineEdit(this);
    authNo_->setObjectName(QStringLiteral("TxtNo_respoA"));
    authNo_->setVisible(false);
    authNo_->setText(QStringLiteral("0"));
    authName_ = new QLineEdit(this);
    authName_->setObjectName(QStringLiteral("TxtNom_respoA"));
    authName_->setReadOnly(true);
    authName_->setFocusPolicy(Qt::NoFocus);
    authCargo_ = new QLineEdit(this);
    authCargo_->setObjectName(QStringLiteral("TxtcargoA"));
    authCargo_->setVisible(false);
    authButton_ = new QPushButton(QStringLiteral("..."), this);
    authButton_->setObjectName(ctl::kAuthoriser);
    authButton_->setFixedWidth(30);
    authButton_->setEnabled(false);
    hg->addWidget(new QLabel(QStringLiteral("Unidad"), this), 0, 0);
    hg->addWidget(unitBox_, 0, 1, 1, 3);
    hg->addWidget(new QLabel(QStringLiteral("Nº transferencia"), this), 0, 4);
    hg->addWidget(number_, 0, 5);
    hg->addWidget(new QLabel(QStringLiteral("Fecha "), this), 0, 6);
    hg->addWidget(date_, 0, 7);
    hg->addWidget(new QLabel(QStringLiteral("Autorizado por "), this), 1, 0);
    hg->addWidget(authName_, 1, 1, 1, 6);
    hg->addWidget(authButton_, 1, 7, Qt::AlignLeft);
    hg->setColumnStretch(3, 1);
    bodyLayout->addWidget(head);

    auto* sides = new QHBoxLayout;
    sides->addWidget(buildSide(false), 1);
    sides->addWidget(buildSide(true), 1);
    bodyLayout->addLayout(sides);

    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(ctl::kGrid);
    grid_->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("RUBRO CONTABLE"),
                                      QStringLiteral("DESCRIPCIÓN"), QStringLiteral("TRANSFERIR")});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setColumnWidth(0, 150);
    grid_->setColumnWidth(1, 220);
    grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grid_->setColumnWidth(3, 95);
    grid_->setMinimumHeight(220);
    bodyLayout->addWidget(grid_, 1);
    // itemChanged also fires for changes made by code. filling_ silences it while refreshGrid() or
    // setTick() is writing, and the column test leaves only the tick column, so just a user's
    // click reaches the table.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (filling_ || it->column() != 3) return;
        setTick(it->row(), it->checkState() == Qt::Checked);
    });

    auto* hint = new QLabel(QStringLiteral("Puede transferir uno o varios bienes de la unicación ORIGEN a la ubicación "
                                           "DESTINO. Marque los bienes a ser trasferidos en la columna \"TRASFERIR\""),
                            this);
    hint->setObjectName(QStringLiteral("Label3"));
    hint->setWordWrap(true);
    bodyLayout->addWidget(hint);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(12, 0, 12, 0);
    auto button = [this, foot](const QString& name, const QString& caption, int width = 110) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumWidth(width);
        foot->addWidget(b);
        return b;
    };
    findButton_ = button(ctl::kFind, QStringLiteral("Buscar Nº Transf. "), 130);
    showButton_ = button(ctl::kShow, QStringLiteral("Mostrar Activos"));
    foot->addStretch(1);
    okButton_ = button(ctl::kOk, QStringLiteral("&Transferir"));
    reportButton_ = button(ctl::kReport, QStringLiteral("Reporte"));
    cancelButton_ = button(ctl::kCancel, QStringLiteral("&Cancelar"));
    outer->addLayout(foot);

    // activated is emitted for a user's choice only. Adding the items, setting the index to -1 and
    // clearing the box in leave() therefore do not run chooseUnit(); with currentIndexChanged they
    // would call it.
    connect(unitBox_, &QComboBox::activated, this, &TransferScreen::chooseUnit);
    connect(authButton_, &QPushButton::clicked, this, &TransferScreen::pickAuthoriser);
    connect(showButton_, &QPushButton::clicked, this, &TransferScreen::showAssets);
    connect(okButton_, &QPushButton::clicked, this, &TransferScreen::transfer);
    connect(cancelButton_, &QPushButton::clicked, this, &TransferScreen::cancel);
    connect(reportButton_, &QPushButton::clicked, this, &TransferScreen::report);
    connect(findButton_, &QPushButton::clicked, this, &TransferScreen::findNumber);
    // The window context makes Esc work whichever control of this window has the focus, and it
    // goes through the same question as the button.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &TransferScreen::cancel);
}

// Opens the shared tables first, then four temporary ones: doc_ with its own structure, list_
// shaped like the transfer table, and one holder list per side shaped like AF_RESPO. A failure
// part way returns false with the earlier tables still open, so the caller has to run
// closeTables().
bool TransferScreen::openTables() {
    const QString& f = ctx_.session.folder;
    try {
        items_ = Table::open(f, assets::kItems);
        itemm_ = Table::open(f, QStringLiteral("AF_ITEMM"));
        trans_ = Table::open(f, kTrans);
        distr_ = Table::open(f, QStringLiteral("AF_DISTR"));
        rubro_ = Table::open(f, QStringLiteral("AF_RUBRO"));
        nucleo_ = Table::open(f, QStringLiteral("AF_NUCLEO"));
        ugral_ = Table::open(f, QStringLiteral("AF_UGRAL"));
        ubica_ = Table::open(f, QStringLiteral("AF_UBICA"));
        respo_ = Table::open(f, QStringLiteral("AF_RESPO"));
        codig_ = Table::open(f, assets::kCodig);
        ctrlm_ = Table::open(f, assets::kCtrlm);
        const data::TableDef& transDef = *data::findTableDef(kTrans);
        const data::TableDef& respoDef = *data::findTableDef(QStringLiteral("AF_RESPO"));
        doc_ = std::make_unique<data::TempTable>(f, documentDef());
        list_ = std::make_unique<data::TempTable>(f, transDef);
        holdersO_ = std::make_unique<data::TempTable>(f, respoDef);
        holdersD_ = std::make_unique<data::TempTable>(f, respoDef);
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return false;
    }
    return true;
}

// May be called at any point and more than once, since resetting an empty pointer does nothing.
// start() relies on this after a partial open. No table may be dereferenced after this call.
void TransferScreen::closeTables() {
    doc_.reset();
    list_.reset();
    holdersO_.reset();
    holdersD_.reset();
    for (auto* t : {&items_, &itemm_, &trans_, &distr_, &rubro_, &nucleo_, &ugral_, &ubica_, &respo_, &codig_,
                    &ctrlm_})
        t->reset();
}

bool TransferScreen::start() {
    build();
    menu_.take(ctx_.menuLock);
    // Set once the menu lock is held and before the tables open. From here on the destructor
    // closes the tables unless leaving_ says it has been done.
    started_ = true;
    if (!openTables()) {
        // This path undoes the steps by hand instead of calling leave(), so the window is not
        // closed here. Setting leaving_ keeps later cancel or leave calls from repeating the work.
        closeTables();
        menu_.release();
        leaving_ = true;
        return false;
    }
    // Reading the next number, the title and the units can each fail in the store. The failure is
    // reported to the user and comes back as false, and the half-filled screen is then left. Each
    // unit's code is stored as item data, where unitCode() finds it.
    bool ok = shell::reportFailures(ctx_.session.msg(), [&] {
        number_->setText(QString::number(nextTransferNumber(*trans_)));
        title_->setText(transferTitle(*ctrlm_));
        distr_->forEach([&](int, const data::Record& r) {
            unitBox_->addItem(r.str(QStringLiteral("NOM_DISTR")).trimmed(),
                              r.num(QStringLiteral("NO_DISTR")).toLongLong());
            return true;
        });
    });
    if (!ok) {
        leave();
        return false;
    }
    // A combo box selects its first item by itself when it is filled. Going back to -1 forces a
    // deliberate choice and keeps the "Seleccione unidad" checks meaningful.
    unitBox_->setCurrentIndex(-1);
    // A transfer proposes a date its checks accept; the reprint shows today
    // until a lookup shows a transfer's own date.
    const shell::Session& s = ctx_.session;
    date_->setText(dmy(mode_ == Mode::Transfer ? shell::proposedDate(*ctrlm_, s.fecha_, s.fecha_inie, s.fecha_fine)
                                               : QDate::currentDate()));
    okButton_->setEnabled(false);
    showButton_->setEnabled(false);
    reportButton_->setEnabled(false);
    findButton_->setVisible(mode_ == Mode::Reprint);
    findButton_->setEnabled(mode_ == Mode::Reprint);
    resize(1060, 720);
    shell::centerOver(this, ctx_.mainWindow);
    return true;
}

// --- helpers ---------------------------------------------------------------------

void TransferScreen::showNotice(const Notice& n) {
    ctx_.session.msg().show(n);
    if (!n.focus.isEmpty()) focusControl(n.focus);
}

void TransferScreen::focusControl(const QString& name) {
    if (auto* w = findChild<QWidget*>(name)) w->setFocus();
}

// staffButton_ is tested because a reprint screen does not create it. chooseUnit() passes false in
// a reprint, where places come from the lookup and not from picking.
void TransferScreen::setPickersEnabled(bool on) {
    for (bool d : {false, true}) {
        const SideBoxes& s = boxes(d);
        for (QPushButton* b : {s.city, s.building, s.office, s.holder}) b->setEnabled(on);
    }
    authButton_->setEnabled(on);
    if (staffButton_) staffButton_->setEnabled(on);
}

// Returns 0 when no unit is selected, and pickHolder() treats 0 as missing.
long long TransferScreen::unitCode() const {
    return unitBox_->currentIndex() >= 0 ? unitBox_->currentData().toLongLong() : 0;
}

QString TransferScreen::unitName() const { return unitBox_->currentIndex() >= 0 ? unitBox_->currentText() : QString(); }

QDate TransferScreen::dateValue() const {
    return data::parseDmy(date_->text());
}

// Takes a copy of what the boxes hold at this moment. A caller that keeps the result, as
// transfer() does, is not affected by later changes to the boxes.
Side TransferScreen::side(bool destination) const {
    const SideBoxes& s = boxes(destination);
    Side out;
    out.city = {numberOf(s.cityNo), s.cityName->text()};
    out.building = {numberOf(s.buildingNo), s.buildingName->text()};
    out.office = {numberOf(s.officeNo), s.officeName->text()};
    out.holder = {numberOf(s.holderNo), s.holderName->text()};
    out.cargo = s.cargo->text();
    return out;
}

TransferInput TransferScreen::input() const {
    TransferInput in;
    in.unit = static_cast<int>(unitCode());
    in.unitName = unitName();
    in.number = numberOf(number_);
    in.date = dateValue();
    in.origin = side(false);
    in.destination = side(true);
    in.authoriser = {numberOf(authNo_), authName_->text()};
    in.cargoA = authCargo_->text();
    return in;
}

// The only way the pickers and showHeader() fill a code and name pair, so the two cannot drift
// apart. A default Place{} is passed to reset a pair. Moving the cursor to 0 makes a long name
// show its beginning, because setText() leaves the cursor at the end.
void TransferScreen::setPlace(QLineEdit* no, QLineEdit* name, const Place& p) {
    no->setText(QString::number(p.code));
    name->setText(p.name);
    name->setCursorPosition(0);
}

// Rebuilds the grid from doc_, so it has to be called after each step that changes that table.
// Every cell keeps its record number in UserRole, because grid row and record number need not
// match: if scan() gives records 2 and 5, they become rows 0 and 1, and a tick on row 1 must be
// written to record 5.
void TransferScreen::refreshGrid() {
    filling_ = true;
    const std::vector<int> rows = doc_->table().scan();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const data::Record r = doc_->table().read(rows[i]);
        const char* fields[] = {"CNO_CODIGO", "NOM_RUBRO", "DESCRIP"};
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(r.str(QString::fromLatin1(fields[c])).trimmed());
            it->setFlags(Qt::ItemIsEnabled);
            it->setData(Qt::UserRole, rows[i]);
            grid_->setItem(i, c, it);
        }
        auto* tick = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Once a lookup has locked the ticks the boxes stay visible but cannot be toggled. The
        // flag is read while the items are made, so a change of ticksLocked_ shows only after
        // another refresh.
        if (!ticksLocked_) flags |= Qt::ItemIsUserCheckable;
        tick->setFlags(flags);
        tick->setCheckState(r.num(QStringLiteral("S_N")).toLongLong() == 1 ? Qt::Checked : Qt::Unchecked);
        tick->setData(Qt::UserRole, rows[i]);
        grid_->setItem(i, 3, tick);
    }
    if (!rows.empty()) grid_->setCurrentCell(0, 3);
    filling_ = false;
}

// Writes the tick to the record first and then brings the grid into line if it differs. When the
// call comes from itemChanged the box already agrees and the second part is skipped; a call from
// code goes through it, with filling_ set so that setCheckState() does not lead back here.
void TransferScreen::setTick(int row, bool on) {
    if (ticksLocked_ || row < 0 || row >= grid_->rowCount()) return;
    const int rec = grid_->item(row, 3)->data(Qt::UserRole).toInt();
    doc_->table().replace(rec, {{QStringLiteral("S_N"), on ? 1 : 0}});
    if ((grid_->item(row, 3)->checkState() == Qt::Checked) != on) {
        filling_ = true;
        grid_->item(row, 3)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    }
}

// --- unit and date ---------------------------------------------------------------

void TransferScreen::chooseUnit(int index) {
    // The unit can be chosen once per screen: the box is disabled at the end, and a later call
    // stops here. Assets, places and holders are looked up by unit, so a change halfway would mix
    // data of two units.
    if (index < 0 || index >= unitBox_->count() || !unitBox_->isEnabled()) return;
    unitBox_->setCurrentIndex(index);
    shell::reportFailures(ctx_.session.msg(), [&] {
        const bool transferMode = mode_ == Mode::Transfer;
        if (!assets::openMonth(*ctrlm_)) {
            ctx_.session.msg().show(QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados"),
                                    QStringLiteral("Fecha de Alta"), Icon::None);
            // Nothing can be transferred: the screen stays refused, with
            // only Cancelar (and Esc) to leave it. The reprint goes on.
            if (transferMode) {
                unitBox_->setEnabled(false);
                cancelButton_->setFocus();
                return;
            }
        }
        pc_.unit = unitCode();
        setPickersEnabled(transferMode);
        showButton_->setEnabled(true);
        okButton_->setEnabled(true);
        date_->setEnabled(transferMode);
        reportButton_->setEnabled(false);
        // Fills list_ with the transfers that findNumber() later hands to the number dialog. It is
        // built here once, so the lookup shows the transfers as they were when the unit was
        // chosen.
        buildTransferList(*trans_, list_->table());
        unitBox_->setEnabled(false);
        if (transferMode) date_->setFocus();
    });
}

// A date that cannot be read stops at once, since the range checks need a real value. Otherwise
// all notices are shown one after another, and true is returned only when there are none.
bool TransferScreen::leaveDate() {
    if (auto n = shell::invalidDate(date_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    const auto notices = dateNotices(dateValue(), ctx_.session.fecha_inie, ctx_.session.fecha_fine,
                                     assets::openMonth(*ctrlm_));
    for (const Notice& n : notices) ctx_.session.msg().show(n);
    return notices.empty();
}

bool TransferScreen::eventFilter(QObject* watched, QEvent* e) {
    // checking_ blocks a second check while the first one still has its message on screen, as the
    // message itself moves the focus. leaving_ matters because the tables that leaveDate() reads
    // are closed by then.
    if (watched == date_ && e->type() == QEvent::FocusOut && !checking_ && !leaving_ && date_->isEnabled()) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        const bool user = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // Only a focus change made by tab, mouse or shortcut counts; switching to another window
        // does not trigger the check. Qt has already set the new focus widget when FocusOut
        // arrives, so going to Cancelar can be recognised and a wrong date does not hold the user
        // back.
        if (user && QApplication::focusWidget() != cancelButton_) {
            checking_ = true;
            const bool ok = leaveDate();
            checking_ = false;
            // The focus change is still in progress inside this event, so the return to the date
            // waits for the next turn of the event loop. Using date_ as context drops the call if
            // the box is destroyed first.
            if (!ok) QTimer::singleShot(0, date_, [this] { date_->setFocus(); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

// --- pickers ---------------------------------------------------------------------

void TransferScreen::pickCity(bool destination) {
    SideBoxes& s = boxes(destination);
    shell::reportFailures(ctx_.session.msg(), [&] {
        if (unitBox_->currentIndex() < 0) {
            showNotice({QStringLiteral("Seleccione unidad "), kInputTitle, Icon::None, ctl::kUnit});
        } else {
            pc_.unit = unitCode();
            const QString r = dialogs_->city(pc_.unit, this);
            if (!dialogs::isCancelled(r)) {
                // City numbers are looked up together with the unit. The dialog gives only the
                // number, and the name is read from the table so that the boxes show what is
                // stored.
                setPlace(s.cityNo, s.cityName,
                         findPlace(*nucleo_, {{"NO_DISTR", pc_.unit}, {"NO_NUCLEO", dialogs::resultNumber(r)}},
                                   QStringLiteral("NO_NUCLEO"), QStringLiteral("NOM_NUCLEO")));
                s.city->setFocus();
            }
        }
        // Building and office are looked up under a city, so they cannot outlive a change of city.
        // The reset stands outside the branches: it also happens after a cancelled dialog or a
        // missing unit, while the city itself is then kept. The holder is not touched.
        setPlace(s.buildingNo, s.buildingName, Place{});
        setPlace(s.officeNo, s.officeName, Place{});
    });
}

void TransferScreen::pickBuilding(bool destination) {
    SideBoxes& s = boxes(destination);
    shell::reportFailures(ctx_.session.msg(), [&] {
        const Side sd = side(destination);
        if (unitBox_->currentIndex() < 0) {
            showNotice({QStringLiteral("Seleccione unidad "), kInputTitle, Icon::None, ctl::kUnit});
        } else {
            pc_.unit = unitCode();
            if (!sd.city.complete()) {
                // Takes the name from this side's own button, so the focus goes to the origin or
                // the destination button as fits, without testing the side.
                showNotice({QStringLiteral("Seleccione Ciudad "), kInputTitle, Icon::None, s.city->objectName()});
            } else {
                pc_.city = sd.city.code;
                const QString r = dialogs_->building(pc_.unit, pc_.city, this);
                if (!dialogs::isCancelled(r)) {
                    setPlace(s.buildingNo, s.buildingName,
                             findPlace(*ugral_,
                                       {{"NO_DISTR", pc_.unit}, {"NO_NUCLEO", sd.city.code},
                                        {"NO_UGRAL", dialogs::resultNumber(r)}},
                                       QStringLiteral("NO_UGRAL"), QStringLiteral("NOM_UGRAL")));
                    s.building->setFocus();
                }
            }
        }
        // Same rule one level down: the office depends on the building and is reset on every
        // outcome, including a cancelled dialog.
        setPlace(s.officeNo, s.officeName, Place{});
    });
}

// Checks unit, city and building in that order and copies each into pc_ only once it has passed,
// so pc_ never takes an unfinished choice from here. Unlike the two pickers above it returns
// early, and a cancelled dialog leaves the current office as it was.
void TransferScreen::pickOffice(bool destination) {
    SideBoxes& s = boxes(destination);
    shell::reportFailures(ctx_.session.msg(), [&] {
        const Side sd = side(destination);
        if (unitBox_->currentIndex() < 0) {
            showNotice({QStringLiteral("Seleccione unidad "), kInputTitle, Icon::None, ctl::kUnit});
            return;
        }
        pc_.unit = unitCode();
        if (!sd.city.complete()) {
            showNotice({QStringLiteral("Seleccione Ciudad "), kInputTitle, Icon::None, s.city->objectName()});
            return;
        }
        pc_.city = sd.city.code;
        if (!sd.building.complete()) {
            showNotice({QStringLiteral("Seleccione Edificio "), kInputTitle, Icon::None, s.building->objectName()});
            return;
        }
        pc_.building = sd.building.code;
        const QString r = dialogs_->office(pc_.unit, pc_.city, pc_.building, this);
        if (dialogs::isCancelled(r)) return;
        // An office is identified by four numbers together: unit, city, building and office.
        // Looking it up by office number alone could match a room in another building.
        const Place p = findPlace(*ubica_,
                                  {{"NO_DISTR", pc_.unit}, {"NO_NUCLEO", sd.city.code},
                                   {"NO_UGRAL", sd.building.code}, {"NO_UBICA", dialogs::resultNumber(r)}},
                                  QStringLiteral("NO_UBICA"), QStringLiteral("NOM_UBICA"));
        setPlace(s.officeNo, s.officeName, p);
        pc_.office = p.code;
        s.office->setFocus();
    });
}

void TransferScreen::pickHolder(bool destination) {
    SideBoxes& s = boxes(destination);
    shell::reportFailures(ctx_.session.msg(), [&] {
        // The holders of this side's own office, whichever office was
        // picked last.
        const Side sd = side(destination);
        const long long unit = unitBox_->currentIndex() >= 0 ? unitCode() : 0;
        // Any missing level gives the same notice, because the holder list can only be built for a
        // complete office.
        if (unit <= 0 || sd.city.code <= 0 || sd.building.code <= 0 || sd.office.code <= 0) {
            showNotice(chooseOriginNotice());
            return;
        }
        Table& holders = this->holders(destination);
        // Fills this side's own temporary table with the people to offer, or gives back a notice
        // when it refuses. The dialog receives that same table, so it must be filled before
        // person() is called.
        if (auto n = buildHolders(*items_, *respo_, holders, static_cast<int>(unit), sd.city.code, sd.building.code,
                                  sd.office.code, destination)) {
            showNotice(*n);
            return;
        }
        pc_.swBperso = 2;
        const QString r = dialogs_->person(2, &holders, this);
        if (dialogs::isCancelled(r)) return;
        const Person p = findPerson(*respo_, dialogs::resultNumber(r));
        setPlace(s.holderNo, s.holderName, Place{p.code, p.name});
        s.cargo->setText(p.cargo);
        s.holder->setFocus();
    });
}

// Fills the same destination boxes as pickHolder(true) but is not limited to the holders list of
// the office. The office must still be complete first, although its codes are not passed to the
// dialog.
void TransferScreen::pickStaff() {
    shell::reportFailures(ctx_.session.msg(), [&] {
        const Side sd = side(true);
        if (unitBox_->currentIndex() < 0 || sd.city.code <= 0 || sd.building.code <= 0 || sd.office.code <= 0) {
            showNotice(chooseOriginNotice());
            return;
        }
        pc_.swBperso = 1;
        const QString r = dialogs_->staff(this);
        if (dialogs::isCancelled(r)) return;
        const Person p = findPerson(*respo_, dialogs::resultNumber(r));
        setPlace(dest_.holderNo, dest_.holderName, Place{p.code, p.name});
        dest_.cargo->setText(p.cargo);
        dest_.holder->setFocus();
    });
}

// Needs no place, so it has no checks of its own; its button is enabled together with the other
// pickers. It passes no holder table, in contrast to pickHolder().
void TransferScreen::pickAuthoriser() {
    shell::reportFailures(ctx_.session.msg(), [&] {
        pc_.swBperso = 1;
        const QString r = dialogs_->person(1, nullptr, this);
        if (dialogs::isCancelled(r)) return;
        const Person p = findPerson(*respo_, dialogs::resultNumber(r));
        setPlace(authNo_, authName_, Place{p.code, p.name});
        authCargo_->setText(p.cargo);
        authButton_->setFocus();
    });
}

// --- listing and the transfer ---------------------------------------------------------

void TransferScreen::showAssets() {
    shell::Session& s = ctx_.session;
    shell::reportFailures(s.msg(), [&] {
        const Side origin = side(false);
        // Comes before dateValue() is used, so the range check below works on a date that could be
        // read.
        if (auto n = shell::invalidDate(date_)) return showNotice(*n);
        int passed = 0;
        const auto refusal = showRefusal(dateValue(), s.fecha_inie, s.fecha_fine, origin, &passed);
        if (!refusal || passed > 0) pc_.unit = unitCode();
        const long long codes[] = {origin.city.code, origin.building.code, origin.office.code, origin.holder.code};
        long long* ctxSlots[] = {&pc_.city, &pc_.building, &pc_.office, &pc_.respo};
        // passed says how many of the origin codes, in the order city, building, office, holder,
        // may go into the shared context. With passed at 2, city and building are stored while
        // office and holder keep their earlier values, even though a refusal follows. It must not
        // exceed 4, the length of both arrays.
        for (int i = 0; i < passed; ++i) *ctxSlots[i] = codes[i];
        if (refusal) {
            showNotice(*refusal);
            return;
        }
        s.msg().wait(QStringLiteral("P R O C E S A N D O\n\n           Espere..."), 0, true);
        const int n = listAssets(*items_, *rubro_, doc_->table(), static_cast<int>(pc_.unit), origin);
        // Remembers which origin the list belongs to. transfer() compares it with the boxes later,
        // since the user can pick another origin while the old list is still displayed.
        listedOrigin_ = origin;
        s.msg().clearWait();
        // Redrawn before the zero test, so the grid follows the table when nothing was found as
        // well.
        refreshGrid();
        if (n == 0) {
            s.msg().show(noAssetsNotice({}));
            return;
        }
        grid_->setFocus();
    });
}

void TransferScreen::transfer() {
    shell::Session& s = ctx_.session;
    shell::reportFailures(s.msg(), [&] {
        // One snapshot serves the checks, the recording and the printed header, so all of them
        // speak of the same entry. The open month is likewise read once, and the month that was
        // checked is the month passed to recordTransfer().
        const TransferInput in = input();
        if (auto n = shell::invalidDate(date_)) return showNotice(*n);
        int passed = 0;
        const auto open = assets::openMonth(*ctrlm_);
        const auto refusal = transferRefusal(in, s.fecha_inie, s.fecha_fine, open, &passed);
        if (passed > 0) pc_.unit = unitCode();
        const long long codes[] = {in.origin.city.code, in.origin.building.code, in.origin.office.code,
                                   in.origin.holder.code};
        long long* ctxSlots[] = {&pc_.city, &pc_.building, &pc_.office, &pc_.respo};
        for (int i = 0; i < passed; ++i) *ctxSlots[i] = codes[i];
        if (refusal) {
            showNotice(*refusal);
            return;
        }
        // The list belongs to the origin it was made for.
        if (!doc_->table().scan().empty())
            if (auto n = originChangedRefusal(listedOrigin_, in.origin)) {
                showNotice(*n);
                return;
            }
        // Cuts the working list down to the ticked assets and returns how many are left. With 10
        // listed and 3 ticked, left is 3 and the grid shows 3. This happens before the question,
        // so answering no leaves the short list, and Mostrar Activos has to be used to see the
        // others again.
        const int left = dropUnticked(doc_->table());
        refreshGrid();
        if (left == 0) {
            showNotice(noAssetsNotice(ctl::kCity));
            return;
        }
        // Every ticked asset moved away meanwhile: refused before the
        // question, with the list kept; some of them: named in the question.
        const auto gone = notAtOrigin(*items_, doc_->table(), in);
        // With 3 assets left and 3 gone there is nothing to move and the transfer is refused; with
        // 1 gone the user is asked about the rest.
        if (static_cast<int>(gone.size()) == left) {
            showNotice(noneLeftNotice(gone));
            return;
        }
        // Names the register keeps only in part are said before the question.
        if (const auto cut = valuesTheRegisterCuts(in, doc_->table()); !cut.empty())
            s.msg().show(cutValuesNotice(cut));
        if (!s.msg().ask(transferQuestion(gone, left), QStringLiteral("Trasferencia")))
            return;
        // The result holds either a Notice, meaning it was refused, or a Recorded. After a refusal
        // the grid is redrawn, as the working table was passed in for the recording, and the
        // screen stays open.
        auto r = recordTransfer(*items_, *itemm_, *trans_, doc_->table(), in, open ? open->month : 0, s.msg());
        if (auto* n = std::get_if<Notice>(&r)) {
            refreshGrid();
            showNotice(*n);
            return;
        }
        const Recorded rec = std::get<Recorded>(r);
        // The number comes from the recording and not from the box, which was filled when the
        // screen opened.
        number_->setText(QString::number(rec.number));
        // printDocument() prints from header_ and not from the boxes, so it has to be set before
        // that call.
        header_ = headerOf(in);
        refreshGrid();
        s.msg().clearWait();
        s.msg().show(transferredNotice(rec));
        // Has to stay last: it ends by leaving the screen, after which doc_ and the other tables
        // no longer exist.
        printDocument();
    });
    // A failure of the store leaves the screen open; after a transfer it closes.
}

// --- reprint ---------------------------------------------------------------------------

void TransferScreen::findNumber() {
    if (mode_ != Mode::Reprint) return;
    shell::Session& s = ctx_.session;
    okButton_->setEnabled(false);
    showButton_->setEnabled(false);
    // "Reporte" prints only a transfer that a lookup has loaded.
    auto loaded = [this](bool on) {
        loaded_ = on;
        reportButton_->setEnabled(on);
    };
    reportButton_->setEnabled(loaded_);
    shell::reportFailures(s.msg(), [&] {
        if (unitBox_->currentIndex() < 0) {
            showNotice({QStringLiteral("Seleccione unidad "), kInputTitle, Icon::None, ctl::kUnit});
            return;
        }
        const int unit = static_cast<int>(unitCode());
        // A recorded transfer is shown, not edited. Nothing here unlocks the ticks again, and the
        // refresh applies the lock to rows already in the grid.
        ticksLocked_ = true;
        refreshGrid();
        int year = 0;
        const QString r = dialogs_->number(list_->table(), year, this);
        // Cancelling returns before anything is reset, so a transfer loaded earlier stays on
        // screen and can still be printed.
        if (dialogs::isCancelled(r)) return;
        // Reporte is switched off and the header emptied before loading starts. If the load then
        // fails, the rows of one transfer cannot be printed under the header of another.
        loaded(false);
        header_ = Header{};
        const Lookup l = loadTransfer(*trans_, doc_->table(), unit, dialogs::resultNumber(r), year);
        if (!l.found) {
            // Nothing was found, so the rows of an earlier lookup are removed, and number and date
            // are reset with them.
            for (int rec : doc_->table().scan()) doc_->table().markDeleted(rec);
            refreshGrid();
            number_->setText(QStringLiteral("0"));
            date_->setText(QString());
            findButton_->setFocus();
            return;
        }
        number_->setText(QString::number(l.number));
        date_->setText(dmy(l.date));
        refreshGrid();
        // The transfer exists but has no asset rows. Its number and date are shown, yet loaded_
        // stays false and Reporte stays off.
        if (l.rows == 0) {
            showNotice(noAssetsNotice(ctl::kFind));
            return;
        }
        header_ = l.header;
        // Completes names that the register holds only in part, using the catalogue tables. It is
        // given both the header and the rows, so the grid is redrawn a second time and the boxes
        // are filled only afterwards.
        restoreCutNames(header_, doc_->table(), unit, {*nucleo_, *ugral_, *ubica_, *respo_, *rubro_});
        refreshGrid();
        showHeader(header_);
        loaded(true);
        grid_->setFocus();
    });
}

// Fills the boxes for display; the printout takes its data from header_ itself.
void TransferScreen::showHeader(const Header& h) {
    for (bool d : {false, true}) {
        SideBoxes& b = boxes(d);
        const Side& sd = d ? h.destination : h.origin;
        setPlace(b.cityNo, b.cityName, sd.city);
        setPlace(b.buildingNo, b.buildingName, sd.building);
        setPlace(b.officeNo, b.officeName, sd.office);
        setPlace(b.holderNo, b.holderName, sd.holder);
        b.cargo->setText(sd.cargo);
    }
    setPlace(authNo_, authName_, h.authoriser);
    authCargo_->setText(h.cargoA);
}

void TransferScreen::report() {
    // Repeats the button's condition for calls that do not come from a click. A reprint also needs
    // a loaded transfer, since otherwise header_ would be empty.
    if (!reportButton_->isEnabled() || (mode_ == Mode::Reprint && !loaded_)) return;
    printDocument();
}

void TransferScreen::printDocument() {
    shell::Session& s = ctx_.session;
    shell::reportFailures(s.msg(), [&] {
        // Starts with empty footer values; the real ones are read from the table only if the user
        // wants to see the document.
        catalogs::FooterVariables footer = catalogs::emptyFooterVariables(catalogs::FooterDocument::Transfer);
        if (s.msg().ask(QStringLiteral("DESEA VISUALIZAR LA TRANSFERENCIA ? "),
                        QStringLiteral("Impresión de la Transferencia"))) {
            footer = catalogs::footerVariables(catalogs::FooterDocument::Transfer, *codig_);
            const print::Variables vars = documentVariables(s, header_, footer);
            const print::TableRows rows(doc_->table());
            // When a print function has been set it receives the layout, rows and variables in
            // place of the preview, and its failure is shown as a notice.
            if (printer_) {
                const print::Result r = printer_(kLayout, rows, vars);
                if (!r.ok) s.msg().show(r.notice());
            } else {
                print::printLayout(kLayout, rows, vars, print::Output::PreviewThenPrint, s.msg(), this);
            }
        }
    });
    // Stands outside the guarded block, so the screen closes after printing, after a "no" and
    // after a reported failure alike. It must follow the printing, because the rows are read from
    // doc_, which leave() destroys.
    leave();
}

// --- leaving -------------------------------------------------------------------------------

void TransferScreen::cancel() {
    // Stops Esc or the button from asking again once the screen is on its way out.
    if (leaving_) return;
    if (!ctx_.session.msg().ask(QStringLiteral("Desea Salir "), QStringLiteral("Transferencia de Activos Fijos")))
        return;
    leave();
}

void TransferScreen::leave() {
    if (leaving_) return;
    // Set before anything is taken down: the date check in eventFilter() then keeps quiet, and a
    // second call returns at once. close() comes last and reaches closeEvent(), which sees from
    // the flag that the leaving has been done.
    leaving_ = true;
    unitBox_->clear();
    closeTables();
    menu_.release();
    close();
}

// The callback takes the same steps as leave() but does not call close(), because a close is
// already under way. Returning true lets it go ahead.
void TransferScreen::closeEvent(QCloseEvent* e) {
    // Closed from outside (the program ends): no question.
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, leaving_, [this] {
        leaving_ = true;
        closeTables();
        menu_.release();
        return true;
    });
}

}  // namespace transfers
