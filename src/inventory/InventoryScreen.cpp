/*
 * Lets the user count one office's assets, store the result as a numbered inventory, and reload a
 * stored one for editing. start() builds the controls and then opens the tables; add() or edit()
 * sets the mode, count() or reopen() fills the temporary working list, readCode() marks codes in
 * it, and save() writes it to the register. The state decides which controls are enabled.
 * placeFixed_ ties the chosen place to the list already built from it, and reloaded_ tells an edit
 * save which register rows it replaces.
 */
#include "InventoryScreen.h"
#include "shell/FieldBoxes.h"

#include "CountSheet.h"
#include "Inventory.h"
#include "dialogs/Dialogs.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace inventory {

using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;

namespace {

const QColor kText(0, 36, 153);
// Background of a row whose CONTEO is 1; other rows, missing or surplus, get kOther.
const QColor kCounted(227, 239, 254);
const QColor kOther(255, 255, 250);

using data::dmy;

// Text that does not parse to a valid date becomes a null QDate, which is how Header marks an
// empty date. Callers that must tell bad text from an empty box run shell::invalidDate on the box
// first.
QDate dateOf(const QLineEdit* box) {
    const QDate d = data::parseDmy(box->text());
    return d.isValid() ? d : QDate();
}

}  // namespace

// --- the grid ---------------------------------------------------------------------

void WorkingListModel::reload(Table* working) {
    // Copies the shown fields out of the table between the two reset calls, so views drop their
    // old indexes. The model keeps no pointer to the table: a change in the list shows after the
    // next reload, and a null table simply empties the grid.
    beginResetModel();
    rows_.clear();
    if (working) {
        working->forEach([this](int recno, const Record& r) {
            Row row;
            // The record number links a grid row to its table row. gridColor() uses it to find the
            // same asset again after a reload, when row positions may have moved.
            row.recno = recno;
            row.cells[0] = r.str(QStringLiteral("CNO_CODIGO")).trimmed();
            row.cells[1] = r.str(QStringLiteral("NOM_RUBRO")).trimmed();
            row.cells[2] = r.str(QStringLiteral("DESCRIP")).trimmed();
            row.flags[0] = r.num(QStringLiteral("CONTEO")).toLongLong();
            row.flags[1] = r.num(QStringLiteral("FALTANTE")).toLongLong();
            row.flags[2] = r.num(QStringLiteral("SOBRANTE")).toLongLong();
            rows_.push_back(row);
            // Returning true goes on to the next record; returning false ends the walk, as the
            // catalog searches further down do.
            return true;
        });
    }
    endResetModel();
}

// Gives -1 when the record was not in the last reload, so the caller must test the result before
// making an index from it.
int WorkingListModel::rowOf(int recno) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].recno == recno) return static_cast<int>(i);
    return -1;
}

QVariant WorkingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Columns 0 to 2 are texts and 3 to 5 are the flags, so column 4 reads flags[1], FALTANTE.
        // The order must match the captions in headerData().
        if (c < 3) return r.cells[c];
        // A zero flag shows as an empty cell and other values as their last two digits: 1 gives
        // "1", 0 gives nothing.
        return r.flags[c - 3] == 0 ? QString() : QString::number(r.flags[c - 3] % 100);
    case Qt::TextAlignmentRole:
        return c == 0 || c >= 3 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: return kText;
    case Qt::BackgroundRole: return r.flags[0] == 1 ? kCounted : kOther;
    default: return {};
    }
}

QVariant WorkingListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // One caption for each of the six columns, indexed without a range check, so a new column
    // needs its caption here too. They are decoded as UTF-8 because of the accented letters.
    static const char* const captions[] = {"CÓDIGO", "RUBRO CONTABLE", "DESCRIPCIÓN", "CONTEO", "FALTANTE",
                                           "SOBRANTE"};
    return QString::fromUtf8(captions[section]);
}

// --- building ------------------------------------------------------------------------

InventoryScreen::InventoryScreen(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent ? parent : ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx) {
    setObjectName(QStringLiteral("af_ifisico"));
    // Qt deletes the screen once a close is accepted, so no one else may delete it or keep using
    // it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::productModuleCaption());
    setStyleSheet(QStringLiteral("QLineEdit:read-only:enabled { color: #1a1a1a; background: #eef2f7; }") +
                  shell::disabledBoxesSheet());
    dialogs_ = std::make_unique<QtInventoryDialogs>(ctx_.session);
}

InventoryScreen::~InventoryScreen() = default;

// Creates every control and connection but reads no table. It has to run before openTables(),
// which writes to title_ and number_, and before closeTables(), which reloads model_.
void InventoryScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    outer->setSpacing(6);

    title_ = shell::formTitleBand(this, ctx_.session.af_backcolor_);
    outer->addWidget(title_);

    auto button = [this](const char* name, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        // These object names are more than labels: the focus constants of the inventory rules
        // repeat them and focusControl() looks controls up by them. Renaming one silently stops a
        // refusal from moving the focus to it.
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    };
    auto pickButton = [&](const char* name, const QString& tip = {}) {
        QPushButton* b = button(name, QStringLiteral("..."), tip);
        b->setFixedWidth(30);
        return b;
    };
    // A box that shows a value without letting it be typed. The codes live in the Choice members,
    // so typed text would part the name on screen from the code that gets stored.
    auto nameBox = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMinimumWidth(280);
        return e;
    };
    auto group = [this](const QString& caption) {
        auto* g = new QGroupBox(caption, this);
        g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #1f3f73; }"));
        return g;
    };
    auto label = [](const QString& caption, QWidget* parent) {
        auto* l = new QLabel(caption, parent);
        l->setStyleSheet(QStringLiteral("QLabel { font-weight: normal; color: black; }"));
        return l;
    };

    // The command buttons.
    auto* commands = new QHBoxLayout;
    commands->setContentsMargins(10, 0, 10, 0);
    addButton_ = button("cmd_add", QStringLiteral("&Adicionar"), QStringLiteral("Adiciona un Activo"));
    editButton_ = button("Cmd_edit", QStringLiteral("&Editar"), QStringLiteral("Editar la descripcion"));
    delButton_ = button("Cmd_del", QStringLiteral("&Baja"), QStringLiteral("Baja de Activo"));
    saveButton_ = button("cmd_save", QStringLiteral("&Guardar"), QStringLiteral("Guardar los Datos"));
    viewButton_ = button("cmd_VER", QStringLiteral("&Visualizar"), QStringLiteral("Visualiza la Hoja de Conteo"));
    setupButton_ = button("cmdPsetup", QStringLiteral("Elegir Im&P."), QStringLiteral("Configura Impresora"));
    exitButton_ = button("Cmd_exit", QStringLiteral("&Salir"), QStringLiteral("Salir del Formulario"));
    for (QPushButton* b : {addButton_, editButton_, delButton_, saveButton_, viewButton_, setupButton_}) {
        b->setMinimumWidth(96);
        commands->addWidget(b);
    }
    commands->addStretch(1);
    exitButton_->setMinimumWidth(96);
    commands->addWidget(exitButton_);
    outer->addLayout(commands);

    // The header.
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(10, 0, 10, 0);
    headerRow->setSpacing(10);
    auto* datos = group(QStringLiteral("DATOS INVENTARIACIÓN"));
    auto* dg = new QGridLayout(datos);
    number_ = nameBox("TxtNo_IFisico");
    number_->setMinimumWidth(90);
    number_->setMaximumWidth(110);
    number_->setAlignment(Qt::AlignRight);
    searchButton_ = pickButton("Cmd_BInventariacion", QStringLiteral("Busca Inventariación"));
    date_ = new QLineEdit(this);
    date_->setObjectName(focus::kDate);
    // With this mask an empty box still returns its separators as text, so emptiness cannot be
    // tested with isEmpty(); dateOf() turns such text into a null date.
    date_->setInputMask(QStringLiteral("99/99/9999"));
    date_->setMaximumWidth(110);
    dateButton_ = pickButton("Cmd_fecha", QStringLiteral("Busca Fecha"));
    counterName_ = nameBox("TxtNom_respo");
    counterButton_ = pickButton("Cmd_Brespo", QStringLiteral("Busca Responsable"));
    authoriserName_ = nameBox("TxtNom_respoA");
    authoriserButton_ = pickButton("Cmd_BrespoA", QStringLiteral("Busca Autorizado por"));
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(number_);
    numberRow->addWidget(searchButton_);
    numberRow->addStretch(1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(date_);
    dateRow->addWidget(dateButton_);
    dateRow->addWidget(label(QStringLiteral("(dd/mm/aaaa)"), datos));
    dateRow->addStretch(1);
    dg->addWidget(label(QStringLiteral("Nº de Inventariación"), datos), 0, 0);
    dg->addLayout(numberRow, 0, 1, 1, 2);
    dg->addWidget(label(QStringLiteral("Fecha Inventariación"), datos), 1, 0);
    dg->addLayout(dateRow, 1, 1, 1, 2);
    dg->addWidget(label(QStringLiteral("Responsable Inventariación"), datos), 2, 0);
    dg->addWidget(counterName_, 2, 1);
    dg->addWidget(counterButton_, 2, 2);
    dg->addWidget(label(QStringLiteral("Autorizado por"), datos), 3, 0);
    dg->addWidget(authoriserName_, 3, 1);
    dg->addWidget(authoriserButton_, 3, 2);
    headerRow->addWidget(datos, 1);

    auto* ubicacion = group(QStringLiteral("UBICACION"));
    auto* ug = new QGridLayout(ubicacion);
    unitName_ = nameBox("TxtNom_Distr");
    unitButton_ = pickButton("Cmd_BDistr", QStringLiteral("Busca Unidad"));
    cityName_ = nameBox("Txtnom_nucleo");
    cityButton_ = pickButton("Cmd_BNucleo", QStringLiteral("Busca Ciudad"));
    buildingName_ = nameBox("Txtnom_ugral");
    buildingButton_ = pickButton("Cmd_BUgral", QStringLiteral("Busca Edificio"));
    officeName_ = nameBox("TxtNom_ubica");
    officeButton_ = pickButton("Cmd_Bubica", QStringLiteral("Busca oficina"));
    // From the widest place to the narrowest, the order in which pickPlace() asks for them.
    const std::pair<QString, std::pair<QLineEdit*, QPushButton*>> levels[] = {
        {QStringLiteral("Unidad "), {unitName_, unitButton_}},
        {QStringLiteral("Ciudad "), {cityName_, cityButton_}},
        {QStringLiteral("Edificio"), {buildingName_, buildingButton_}},
        {QStringLiteral("Oficina"), {officeName_, officeButton_}},
    };
    int row = 0;
    for (const auto& [caption, boxes] : levels) {
        ug->addWidget(label(caption, ubicacion), row, 0);
        ug->addWidget(boxes.first, row, 1);
        ug->addWidget(boxes.second, row, 2);
        ++row;
    }
    headerRow->addWidget(ubicacion, 1);
    outer->addLayout(headerRow);

    // "Conteo de Activos" and the code-reading panel.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0);
    countButton_ = button("CMD_MUESTRA", QStringLiteral("Conteo de Activos"));
    countButton_->setMinimumWidth(150);
    countButton_->setMinimumHeight(34);
    middle->addWidget(countButton_);
    middle->addSpacing(20);
    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("Shp_go"));
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(8, 4, 8, 4);
    auto* codeLabel = new QLabel(QStringLiteral("Código de Barras :"), panel);
    codeLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    code_ = new QLineEdit(panel);
    code_->setObjectName(QStringLiteral("TxtCno_codigob"));
    code_->setMinimumWidth(220);
    acceptButton_ = new QPushButton(QStringLiteral("&Aceptar"), panel);
    acceptButton_->setObjectName(QStringLiteral("Cmd_Acept_go"));
    acceptButton_->setAutoDefault(false);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancelar"), panel);
    cancelButton_->setObjectName(QStringLiteral("Cmd_Cancel_go"));
    cancelButton_->setAutoDefault(false);
    codeLabel->setBuddy(code_);
    pl->addWidget(codeLabel);
    pl->addWidget(code_, 1);
    pl->addWidget(acceptButton_);
    pl->addWidget(cancelButton_);
    middle->addWidget(panel, 1);
    outer->addLayout(middle);

    // The grid.
    model_ = new WorkingListModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    // The model is attached before the header is set up below, because the width and resize mode
    // of a single column need that column to exist.
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setWordWrap(false);
    grid_->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #9cc3f0; selection-color: #002499; }"));
    QHeaderView* h = grid_->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::Fixed);
    // Must follow the call that fixes all the columns, which would otherwise override it. The
    // description takes whatever width the others leave, so the grid can do without a horizontal
    // scroll bar.
    h->setSectionResizeMode(2, QHeaderView::Stretch);
    grid_->setColumnWidth(0, 150);
    grid_->setColumnWidth(1, 230);
    for (int c = 3; c < 6; ++c) grid_->setColumnWidth(c, 82);
    auto* gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(10, 0, 10, 0);
    gridBox->addWidget(grid_);
    outer->addLayout(gridBox, 1);

    connect(addButton_, &QPushButton::clicked, this, &InventoryScreen::add);
    connect(editButton_, &QPushButton::clicked, this, &InventoryScreen::edit);
    connect(saveButton_, &QPushButton::clicked, this, &InventoryScreen::save);
    connect(viewButton_, &QPushButton::clicked, this, &InventoryScreen::print);
    connect(setupButton_, &QPushButton::clicked, this, &InventoryScreen::printerSetup);
    connect(exitButton_, &QPushButton::clicked, this, &InventoryScreen::exit);
    connect(countButton_, &QPushButton::clicked, this, &InventoryScreen::count);
    connect(searchButton_, &QPushButton::clicked, this, &InventoryScreen::reopen);
    connect(dateButton_, &QPushButton::clicked, this, &InventoryScreen::pickDate);
    connect(counterButton_, &QPushButton::clicked, this, [this] { pickPerson(false); });
    connect(authoriserButton_, &QPushButton::clicked, this, [this] { pickPerson(true); });
    connect(unitButton_, &QPushButton::clicked, this, [this] { pickPlace(Level::Unit); });
    connect(cityButton_, &QPushButton::clicked, this, [this] { pickPlace(Level::City); });
    connect(buildingButton_, &QPushButton::clicked, this, [this] { pickPlace(Level::Building); });
    connect(officeButton_, &QPushButton::clicked, this, [this] { pickPlace(Level::Office); });
    connect(acceptButton_, &QPushButton::clicked, this, &InventoryScreen::readCode);
    connect(cancelButton_, &QPushButton::clicked, this, &InventoryScreen::cancelCode);
    // A barcode reader ends the code with Enter: that reads it.
    connect(code_, &QLineEdit::returnPressed, this, &InventoryScreen::readCode);
    // Lets eventFilter() see the date box lose the focus, which is when the date is checked.
    date_->installEventFilter(this);
}

// --- tables ----------------------------------------------------------------------------

bool InventoryScreen::openTables() {
    const QString& f = ctx_.session.folder;
    try {
        items_ = Table::open(f, kItems);
        working_ = std::make_unique<data::TempTable>(f, workingListDef());
        printTable_ = std::make_unique<data::TempTable>(f, printTableDef());
        numberList_ = std::make_unique<data::TempTable>(f, numberListDef());
        rubro_ = Table::open(f, QStringLiteral("AF_RUBRO"));
        srubro_ = Table::open(f, QStringLiteral("AF_SRUBRO"));
        distr_ = Table::open(f, QStringLiteral("AF_DISTR"));
        nucleo_ = Table::open(f, QStringLiteral("AF_NUCLEO"));
        ugral_ = Table::open(f, QStringLiteral("AF_UGRAL"));
        ubica_ = Table::open(f, QStringLiteral("AF_UBICA"));
        respo_ = Table::open(f, QStringLiteral("AF_RESPO"));
        reg_ = Table::open(f, kRegister);
        ctrlm_ = Table::open(f, kCtrlm);
        // This table may be absent from the folder; codig_ then stays empty, so code that uses it
        // must test it first.
        if (Table::exists(f, QStringLiteral("AF_CODIG"))) codig_ = Table::open(f, QStringLiteral("AF_CODIG"));
        // Needs the register and the persons' table, so it comes after both are open. The number
        // list is built this once, so an inventory stored later is not added to it while the
        // screen stays open.
        buildNumberList(*reg_, *respo_, numberList_->table());
        title_->setText(screenTitle(*ctrlm_));
        // A proposal and not a reservation: with 41 as the highest stored number the box shows 42,
        // but another workstation may store 42 first. save() puts the number really used in the
        // box.
        number_->setText(QString::number(proposedNumber(*reg_)));
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return false;
    }
    return true;
}

void InventoryScreen::closeTables() {
    // Empties the grid before its table goes. The method also serves a start that failed halfway,
    // since resetting a pointer that was never filled does nothing.
    model_->reload(nullptr);
    working_.reset();
    printTable_.reset();
    numberList_.reset();
    for (auto* t : {&items_, &reg_, &ctrlm_, &distr_, &nucleo_, &ugral_, &ubica_, &respo_, &rubro_, &srubro_, &codig_})
        t->reset();
}

// Blank before the tables are open and again after closeTables().
QString InventoryScreen::workingListName() const { return working_ ? working_->name() : QString(); }

// The order matters: controls first, then the menu lock, then the tables. When the tables fail to
// open, the lock is released again and leaving_ is set, so a later close is treated as a leave
// already settled.
bool InventoryScreen::start() {
    build();
    menu_.take(ctx_.menuLock);
    started_ = true;
    if (!openTables()) {
        closeTables();
        leaving_ = true;
        menu_.release();
        return false;
    }
    model_->reload(&working_->table());
    gridColor();
    applyState(State::Opening);
    resize(1180, 760);
    shell::centerOver(this, ctx_.mainWindow);
    return true;
}

// --- states ----------------------------------------------------------------------------

void InventoryScreen::applyState(State s) {
    // The one place that enables controls by state. Add alone allows a new count and Edit alone
    // the search for a stored inventory; both open the header and code boxes. After Saved, what
    // remains is viewing, the printer setup and leaving.
    state_ = s;
    const bool opening = s == State::Opening, entering = s == State::Add || s == State::Edit;
    for (QPushButton* b : {addButton_, editButton_, delButton_}) b->setEnabled(opening);
    saveButton_->setEnabled(s != State::Saved);
    // Off while entering. In Edit, reopen() switches it on once an inventory has loaded and passed
    // its checks.
    viewButton_->setEnabled(opening || s == State::Saved);
    exitButton_->setEnabled(true);
    setupButton_->setEnabled(true);
    countButton_->setEnabled(s == State::Add);
    searchButton_->setEnabled(s == State::Edit);
    for (QWidget* w : std::initializer_list<QWidget*>{date_, dateButton_, counterButton_, authoriserButton_,
                                                      unitButton_, cityButton_, buildingButton_, officeButton_,
                                                      code_, acceptButton_, cancelButton_})
        w->setEnabled(entering);
    if (opening) date_->clear();
}

// Clears codes and names together, so that no box shows a name whose code is gone. The number and
// the date are left alone.
void InventoryScreen::clearHeaderChoices() {
    counter_ = authoriser_ = unit_ = city_ = building_ = office_ = Choice{};
    for (QLineEdit* e : {counterName_, authoriserName_, unitName_, cityName_, buildingName_, officeName_}) e->clear();
}

void InventoryScreen::showChoice(QLineEdit* box, const Choice& c) {
    box->setText(c.name.trimmed());
    // Setting the text leaves the cursor at the end, which would scroll a long name and hide its
    // beginning.
    box->setCursorPosition(0);
}

// Collects the header from the screen. Number and date are read from their boxes, the number being
// 0 if its text is not numeric; the rest comes from the Choice members, because the boxes hold
// names without codes.
Header InventoryScreen::header() const {
    Header h;
    h.number = number_->text().trimmed().toLongLong();
    h.date = dateOf(date_);
    h.counter = counter_;
    h.authoriser = authoriser_;
    h.unit = unit_;
    h.city = city_;
    h.building = building_;
    h.office = office_;
    return h;
}

// The reverse of header(), used after a reload. Members and boxes are set together, so the next
// header() returns what was loaded.
void InventoryScreen::setHeader(const Header& h) {
    number_->setText(QString::number(h.number));
    date_->setText(dmy(h.date));
    counter_ = h.counter;
    authoriser_ = h.authoriser;
    unit_ = h.unit;
    city_ = h.city;
    building_ = h.building;
    office_ = h.office;
    showChoice(counterName_, counter_);
    showChoice(authoriserName_, authoriser_);
    showChoice(unitName_, unit_);
    showChoice(cityName_, city_);
    showChoice(buildingName_, building_);
    showChoice(officeName_, office_);
}

Period InventoryScreen::period() const { return Period{ctx_.session.fecha_inie, ctx_.session.fecha_fine}; }

Catalogs InventoryScreen::catalogs() { return Catalogs{distr_.get(), nucleo_.get(), ugral_.get(), ubica_.get(), respo_.get()}; }

void InventoryScreen::showNotice(const Notice& n) {
    ctx_.session.msg().show(n);
    if (!n.focus.isEmpty()) focusControl(n.focus);
}

void InventoryScreen::focusControl(const QString& objectName) {
    // A disabled control cannot take the focus, so the request is dropped and the focus stays
    // where it is. This happens when a notice names a control the current state has switched off.
    if (auto* w = findChild<QWidget*>(objectName); w && w->isEnabled()) w->setFocus();
}

// Called after a wait box is cleared, to make this window the active one again. A hidden window is
// left alone.
void InventoryScreen::takeKeyboardBack() {
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// Reloads the grid from the working list and puts the current row back. 0 means keep the present
// row; another value names the record to make current, as after a code is read.
void InventoryScreen::gridColor(int currentRecno) {
    // Without a row to show, the current row stays where it was.
    if (!currentRecno) {
        // Has to be read before the reload, because a model reset clears the view's current index.
        // If row 4 showed record 9, the 9 is kept and looked up afterwards, even if it now stands
        // in another row.
        const QModelIndex at = grid_->currentIndex();
        if (at.isValid()) currentRecno = model_->recnoAt(at.row());
    }
    model_->reload(working_ ? &working_->table() : nullptr);
    if (currentRecno) {
        const int row = model_->rowOf(currentRecno);
        // The record may have left the list, for instance after a new count; the grid then has no
        // current row.
        if (row >= 0) {
            grid_->setCurrentIndex(model_->index(row, 0));
            grid_->scrollTo(model_->index(row, 0));
        }
    }
    grid_->viewport()->update();
}

// --- the modes --------------------------------------------------------------------------

void InventoryScreen::add() {
    // Without an open month nothing can be entered, so the mode and state stay as they were.
    if (!openMonth(*ctrlm_)) {
        ctx_.session.msg().show(text::kAllClosed, text::kDateTitle, Icon::None);
        return;
    }
    mode_ = 1;
    placeFixed_ = false;
    date_->setText(dmy(QDate::currentDate()));
    clearHeaderChoices();
    // Comes before the focus call because the unit button is disabled until now, and Qt ignores a
    // focus request on a disabled widget.
    applyState(State::Add);
    unitButton_->setFocus();
}

void InventoryScreen::edit() {
    if (!openMonth(*ctrlm_)) {
        ctx_.session.msg().show(text::kAllClosed, text::kDateTitle, Icon::None);
        return;
    }
    // Mode 2 makes save() hand over the rows that were reloaded. The date set below is today's
    // until reopen() replaces it with the stored one.
    mode_ = 2;
    placeFixed_ = false;
    date_->setText(dmy(QDate::currentDate()));
    clearHeaderChoices();
    applyState(State::Edit);
    searchButton_->setFocus();
}

void InventoryScreen::count() {
    // Rebuilding the list belongs to a new inventory; in Edit the list comes from reopen().
    if (state_ != State::Add) return;
    const Header h = header();
    if (auto n = countRefusal(h, period(), openMonth(*ctrlm_))) {
        showNotice(*n);
        return;
    }
    shell::Messenger& msg = ctx_.session.msg();
    bool read = false;
    // Codes already read would be lost in a rebuild, so their presence is checked first and the
    // user is asked only when there are some. A failed check stops the count with the list
    // untouched.
    if (!shell::reportFailures(msg, [&] { read = hasReads(working_->table()); })) return;
    if (read && !msg.ask(text::kDiscardReads, text::kScreenTitle, Icon::Question)) return;
    noDistrU_ = h.unit.code;
    noNucleoU_ = h.city.code;
    noUgralU_ = h.building.code;
    noUbicaU_ = h.office.code;
    int taken = 0;
    msg.wait(text::kProcessing, 0, true);
    const bool ran = shell::reportFailures(msg, [&] {
        taken = buildWorkingList(*items_, *rubro_, working_->table(), h);
    });
    // Runs after success and failure alike, since the wait box must not outlive the work.
    msg.clearWait();
    takeKeyboardBack();
    reloaded_ = {};
    // The place is tied to the list once the build succeeds with at least one asset. With 0 rows,
    // or after a failure, another place can be picked without the discard question. The reloaded
    // rows were forgotten just above because the list no longer comes from them.
    placeFixed_ = ran && taken > 0;
    gridColor();
    if (!ran) return;
    if (taken == 0) {
        showNotice(Notice{text::kNoAssets, text::kScreenTitle, Icon::None, focus::kUnit});
        return;
    }
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    grid_->scrollToTop();
    grid_->setFocus();
}

void InventoryScreen::save() {
    if (state_ == State::Saved) return;
    shell::Session& s = ctx_.session;
    const Header h = header();
    // Checked ahead of the other rules because header() has already turned unreadable text into a
    // null date, which would look like an empty box. A disabled date box is not checked.
    if (auto n = date_->isEnabled() ? shell::invalidDate(date_) : std::nullopt) {
        showNotice(*n);
        return;
    }
    if (auto n = saveRefusal(mode_, h, openMonth(*ctrlm_), period(), QDate::currentDate())) {
        showNotice(*n);
        return;
    }
    noDistrU_ = h.unit.code;
    noNucleoU_ = h.city.code;
    noUgralU_ = h.building.code;
    noUbicaU_ = h.office.code;
    // Storing needs a chosen mode; this keeps any other value from reaching the register, whatever
    // saveRefusal() answered.
    if (mode_ != 1 && mode_ != 2) return;
    // Tested before the question, so the user is not asked to confirm a save with nothing in it.
    if (working_->table().scan().empty()) {
        showNotice(Notice{text::kNoAssets, text::kScreenTitle, Icon::None, focus::kUnit});
        return;
    }
    if (!s.msg().ask(text::kAskSave, text::kScreenTitle, Icon::Question)) return;
    Stored stored;
    const bool ran = shell::reportFailures(s.msg(), [&] {
        // An edit passes the number and rows it was reloaded from, so that storeInventory() can
        // replace them or notice that another workstation saved meanwhile. An add passes an empty
        // Replaced and so replaces nothing.
        stored = storeInventory(*reg_, working_->table(), h, mode_ == 2 ? reloaded_ : Replaced{}, s.msg());
    });
    s.msg().clearWait();
    takeKeyboardBack();
    if (!ran) {
        // The grid is refreshed even though the save failed, as storing stamps the header on the
        // working rows. Mode, state and header stay, so the user can try again.
        gridColor();
        return;
    }
    // A refusal is no failure: the call ran but wrote nothing. The mode and the list remain as
    // they were.
    if (stored.refused) {
        gridColor();
        showNotice(*stored.refused);
        return;
    }
    s.msg().show(savedNotice(h, stored));
    // May differ from the number shown before: if 42 was taken meanwhile and 43 is free, the
    // inventory is stored under 43 and the box now says so.
    number_->setText(QString::number(stored.number));
    placeFixed_ = false;
    reloaded_ = Replaced{};
    date_->setText(dmy(QDate::currentDate()));
    // Clears the header but not the working list, which stays for "Visualizar". The printed sheet
    // takes its names from the codes stamped on the rows, so it does not need these choices.
    clearHeaderChoices();
    applyState(State::Saved);
    gridColor();
    // The focus rests on the screen, never on a button that a keystroke
    // meant for a box would press.
    setFocus(Qt::OtherFocusReason);
}

void InventoryScreen::exit() {
    shell::Session& s = ctx_.session;
    // A no leaves the tables, the menu lock and the screen untouched.
    if (!s.msg().ask(QStringLiteral("Desea Salir "), text::kScreenTitle, Icon::Question)) return;
    s.msg().wait(QStringLiteral(" \n  Cerrando Archivos...Espere por favor  \n"), 0, true);
    closeTables();
    // Set before close(), because closeEvent() passes it on to tell a settled leave from a fresh
    // request. It also stops the date check from running while the window goes away.
    leaving_ = true;
    menu_.release();
    s.msg().clearWait();
    close();
}

void InventoryScreen::closeEvent(QCloseEvent* e) {
    // Closing the window by other means goes through exit(), so the question and the release of
    // tables and menu are not skipped.
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, [this] {
        exit();
        return true;
    });
}

// --- printing ----------------------------------------------------------------------------

void InventoryScreen::print() {
    shell::Session& s = ctx_.session;
    shell::reportFailures(s.msg(), [&] {
        // The print table is refilled for each view, so the sheet follows the latest reads. It is
        // filled before headerNames(), which takes the codes from its first row.
        fillPrintTable(working_->table(), printTable_->table(), *rubro_, *srubro_);
        print::Report report = countSheetReport(s, headerNames(printTable_->table(), catalogs()));
        if (!report.ok()) {
            s.msg().show(report.notice());
            return;
        }
        // Walks the rows by category and then type, the order given by the print table's tag.
        print::TableRows rows(printTable_->table(), kPrintOrder);
        const print::Result r = dialogs_->printSheet(report, rows, this);
        if (!r.ok) s.msg().show(r.notice());
    });
}

void InventoryScreen::printerSetup() { dialogs_->printerSetup(this); }

// --- the header ------------------------------------------------------------------------------

void InventoryScreen::pickDate() {
    const QPoint at = dateButton_->mapTo(this, QPoint(0, 0));
    QDate chosen;
    // Opens the calendar near its button, at window position plus offset: a window at (100, 50)
    // with the button at (400, 150) gives (500, 230). A cancelled calendar leaves the box as it
    // was.
    if (!dialogs_->calendar(x() + at.x(), y() + 30 + at.y(), chosen, this)) return;
    date_->setText(dmy(chosen));
    date_->setFocus();
}

// Returns true when the focus may leave the box. Unreadable text holds it; a notice from
// checkDateBox() holds it only if it blocks, so some messages are shown and the user still moves
// on.
bool InventoryScreen::leaveDate() {
    if (auto n = shell::invalidDate(date_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    const DateCheck c = checkDateBox(dateOf(date_), openMonth(*ctrlm_), period());
    if (c.notice) ctx_.session.msg().show(*c.notice);
    return !c.blocks;
}

bool InventoryScreen::eventFilter(QObject* watched, QEvent* e) {
    // checking_ guards against re-entry: the message shown by leaveDate() moves the focus itself
    // and could start a second check inside the first.
    if (watched == date_ && e->type() == QEvent::FocusOut && !checking_ && !leaving_ && date_->isEnabled()) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Reacts to moves made by the user. A plain setFocus() in the code, or a switch to another
        // window, carries other reasons and must not bring up a message.
        const bool user = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // By now Qt already reports the widget that gains the focus. The exit button is exempt, so
        // a wrong date cannot keep the user on the screen.
        if (user && QApplication::focusWidget() != exitButton_) {
            checking_ = true;
            const bool ok = leaveDate();
            checking_ = false;
            // Queued rather than done at once, because the focus change is still under way here
            // and would overrule an immediate call.
            if (!ok) QTimer::singleShot(0, date_, [this] { date_->setFocus(); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

void InventoryScreen::pickPerson(bool authoriser) {
    const QString r = dialogs_->pickPerson(this);
    QPushButton* b = authoriser ? authoriserButton_ : counterButton_;
    // Cancelling keeps the person chosen before, whereas a code that is not found replaces that
    // choice with an empty one.
    if (dialogs::isCancelled(r)) return;
    Choice c;
    shell::reportFailures(ctx_.session.msg(), [&] {
        const long long code = dialogs::resultNumber(r);
        const QString name = personName(*respo_, code);
        // Tracked apart from the name, since personName() gives a blank both for a missing person
        // and for one stored without a name.
        bool found = false;
        respo_->forEach([&](int, const Record& row) {
            if (row.num(QStringLiteral("NO_RESPO")).toLongLong() != code) return true;
            found = true;
            return false;
        });
        if (found) c = Choice{code, name};
    });
    (authoriser ? authoriser_ : counter_) = c;
    showChoice(authoriser ? authoriserName_ : counterName_, c);
    b->setFocus();
}

void InventoryScreen::pickPlace(Level level) {
    shell::Session& s = ctx_.session;
    QPushButton* own = level == Level::Unit ? unitButton_
                       : level == Level::City ? cityButton_
                       : level == Level::Building ? buildingButton_
                                                  : officeButton_;
    // Drops the choices that hang from the level being picked: Unit clears city, building and
    // office, City clears building and office, Building clears the office, and Office clears
    // nothing. The comparisons need Level to run from Unit down to Office.
    auto clearBelow = [&] {
        if (level == Level::Unit) city_ = Choice{}, cityName_->clear();
        if (level <= Level::City) building_ = Choice{}, buildingName_->clear();
        if (level <= Level::Building) office_ = Choice{}, officeName_->clear();
    };
    // Reports the missing parent level, puts the focus on its button and also empties the levels
    // below the requested one.
    auto refuse = [&](const QString& message, const QString& focusOn) {
        showNotice(Notice{message, text::kEntryTitle, Icon::None, focusOn});
        clearBelow();
    };
    // The counted place stays the header's until the list is discarded.
    if (placeFixed_) {
        if (!s.msg().ask(text::kDiscardPlace, text::kScreenTitle, Icon::Question)) {
            own->setFocus();
            return;
        }
        // If the list cannot be emptied, the method stops with placeFixed_ still set, so the
        // header keeps matching the rows that are there.
        if (!shell::reportFailures(s.msg(), [&] { working_->table().zap(); })) return;
        placeFixed_ = false;
        // The reloaded rows left with the list; forgetting them keeps a later save from replacing
        // that inventory with a list from another place.
        reloaded_ = {};
        gridColor();
    }
    // Each level needs its parents because its key includes their codes. A unit counts by code
    // alone, as it can be accepted with a blank name below; city and building need a name too.
    if (level >= Level::City && !unit_.chosen(true))
        return refuse(QStringLiteral("Seleccione unidad "), focus::kUnit);
    if (level >= Level::Building && !city_.chosen())
        return refuse(QStringLiteral("Seleccione Ciudad "), focus::kCity);
    if (level >= Level::Office && !building_.chosen())
        return refuse(QStringLiteral("Seleccione Edificio "), focus::kBuilding);
    // Brings the parent codes up to date for the dialog, as far down as the requested level needs
    // them.
    if (level >= Level::City) noDistrU_ = unit_.code;
    if (level >= Level::Building) noNucleoU_ = city_.code;
    if (level >= Level::Office) noUgralU_ = building_.code;

    const QString r = dialogs_->pickPlace(level, noDistrU_, noNucleoU_, noUgralU_, this);
    if (!dialogs::isCancelled(r)) {
        const long long code = dialogs::resultNumber(r);
        Choice c;
        shell::reportFailures(s.msg(), [&] {
            switch (level) {
            case Level::Unit: {
                const QString name = unitName(*distr_, code);
                // Found is kept apart from the name, so a unit whose name is blank can still be
                // chosen.
                bool found = false;
                distr_->forEach([&](int, const Record& row) {
                    found = row.num(QStringLiteral("NO_DISTR")).toLongLong() == code;
                    return !found;
                });
                if (found) c = Choice{code, name};
                break;
            }
            case Level::City:
                // Looked up by the full key: city 3 of unit 1 and city 3 of unit 2 are different
                // rows.
                c.name = cityName(*nucleo_, unit_.code, code);
                break;
            case Level::Building:
                c.name = buildingName(*ugral_, unit_.code, city_.code, code);
                break;
            case Level::Office:
                c.name = officeName(*ubica_, unit_.code, city_.code, building_.code, code);
                break;
            }
            // Below the unit, a blank name stands for a missing row. The code then stays 0, the
            // choice counts as not made, and the next level down is refused.
            if (level != Level::Unit && !c.name.isEmpty()) c.code = code;
        });
        switch (level) {
        case Level::Unit:
            unit_ = c;
            noDistrU_ = c.code;
            showChoice(unitName_, c);
            break;
        case Level::City: city_ = c; showChoice(cityName_, c); break;
        case Level::Building: building_ = c; showChoice(buildingName_, c); break;
        case Level::Office: office_ = c; showChoice(officeName_, c); break;
        }
    }
    own->setFocus();
    clearBelow();
}

// --- reading codes ----------------------------------------------------------------------------

void InventoryScreen::readCode() {
    if (!code_->isEnabled()) return;
    shell::Session& s = ctx_.session;
    ReadResult r;
    // The qualifier is needed because this method has the same name as the free function and hides
    // it.
    shell::reportFailures(s.msg(), [&] { r = inventory::readCode(working_->table(), *items_, *rubro_, code_->text()); });
    if (r.outcome == ReadOutcome::NotFound) s.msg().show(notFound());
    // Makes the row just read current. For a code that was not found the record number is 0, which
    // keeps the present row.
    gridColor(r.recno);
    code_->clear();
    // Empties the box and keeps the focus in it, so a barcode reader can send the next code
    // without a key or a click.
    code_->setFocus();
}

void InventoryScreen::cancelCode() {
    code_->clear();
    code_->setFocus();
}

// --- reopening ------------------------------------------------------------------------------------

void InventoryScreen::reopen() {
    if (state_ != State::Edit) return;
    shell::Session& s = ctx_.session;
    const QString r = dialogs_->pickNumber(numberList_->table(), this);
    if (dialogs::isCancelled(r)) return;
    const long long number = dialogs::resultNumber(r);
    Reloaded loaded;
    if (!shell::reportFailures(s.msg(), [&] {
            // Replaces the working list with the stored rows, but leaves it as it was when the
            // number has none.
            loaded = reloadInventory(*reg_, working_->table(), number, catalogs());
        })) {
        gridColor();
        return;
    }
    if (loaded.rows == 0) {
        // Nothing was loaded: the list and the header stay as they were.
        showNotice(Notice{text::kInventoryMissing, text::kInventoryMissingTitle, Icon::None, focus::kSearch});
        return;
    }
    // Set as soon as the rows are in the list, before the checks below: even if those refuse the
    // inventory, the list already belongs to this number and place.
    reloaded_ = loaded.replaced();
    placeFixed_ = true;
    setHeader(loaded.header);
    // Stays off if the checks refuse; the last lines switch it on again once everything is loaded.
    viewButton_->setEnabled(false);
    if (auto n = reloadRefusal(loaded.header, period())) {
        // A refused inventory stays visible with its header, so the user can see what the notice
        // is about.
        gridColor();
        if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
        showNotice(*n);
        return;
    }
    s.msg().wait(text::kProcessing, 0, true);
    if (loaded.rows == 0) {
        s.msg().clearWait();
        takeKeyboardBack();
        gridColor();
        showNotice(Notice{text::kNoAssets, text::kScreenTitle, Icon::None, focus::kUnit});
        return;
    }
    // Takes the category names from the current catalog instead of trusting those on the stored
    // rows. If this fails, the loaded rows stay in use.
    shell::reportFailures(s.msg(), [&] { fillCategoryNames(working_->table(), *rubro_); });
    s.msg().clearWait();
    takeKeyboardBack();
    gridColor();
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    grid_->scrollToTop();
    viewButton_->setEnabled(true);
    grid_->setFocus();
}

// --- registration ------------------------------------------------------------------------------------

void registerScreens(shell::ScreenRegistry& registry) {
    // The factory can return a plain pointer: the constructor makes the main window the parent,
    // and the screen deletes itself when closed.
    registry.add(QStringLiteral("af_ifisico"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new InventoryScreen(ctx); }));
}

}  // namespace inventory
