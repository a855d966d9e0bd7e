/*
 * Builds three windows and registers each under a name: one adds a user, one edits a user's access
 * rights or deletes the user, and one is an about box. The two user screens take the menu lock and
 * open their tables in the constructor and give both up in leave(), which every normal exit goes
 * through. Rights travel as a string in CLAVE1 with one character per option: listUsers() reads
 * it, workingCopy() spreads it over the option rows, the grid edits the ticks, and rightsString()
 * joins them for storeRights(). The functions that change existing users lock USUARIO and look the
 * user up again before writing, because another workstation may have changed the table since the
 * list was read.
 */
#include "UserScreens.h"

#include "shell/Procs.h"
#include "shell/Look.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

using data::Table;
using data::TableLock;

namespace {

// CustomizeWindowHint switches off the default title-bar buttons, so with only the title hint
// beside it the window has a caption but no close box. The user leaves by the screen's own
// buttons.
const Qt::WindowFlags kScreenFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;


// The size is settled first because the move subtracts half of it. On a free area of 1920 by 1040,
// a widget of 400 by 300 lands at 760, 370. Without a primary screen the position is left as it
// was.
void centre(QWidget* w) {
    w->adjustSize();
    if (QScreen* scr = QGuiApplication::primaryScreen())
        w->move(scr->availableGeometry().center() - w->rect().center());
}

QLabel* heading(const QString& text, const Session& s, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    // A child label does not fill its background by default. Without this the Window colour set
    // below would not show, and the white text would stand on the parent's colour.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, s.af_backcolor_);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    l->setMargin(6);
    return l;
}

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

// --- new user -----------------------------------------------------------------

NewUserScreen::NewUserScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, kScreenFlags), ctx_(ctx) {
    setObjectName(QStringLiteral("cn_llave"));
    // The registered opener keeps no pointer to the screen, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(moduleCaption());
    const Session& s = ctx.session;

    nombre_ = new QLineEdit(this);
    // The object names matter at run time: accept() finds the field to focus by the name the
    // notice carries, and closeEvent() refers to the cancel button by its name.
    nombre_->setObjectName(QStringLiteral("nombre"));
    clave_ = new QLineEdit(this);
    clave_->setObjectName(QStringLiteral("clave"));
    confirma_ = new QLineEdit(this);
    confirma_->setObjectName(QStringLiteral("confirma"));
    for (QLineEdit* e : {nombre_, clave_, confirma_}) {
        e->setMaxLength(12);
        e->setFixedWidth(160);
    }
    clave_->setEchoMode(QLineEdit::Password);
    confirma_->setEchoMode(QLineEdit::Password);
    aceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar_->setObjectName(QStringLiteral("aceptar"));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));

    auto* pic = new QLabel(this);
    QPixmap pm(s.picture(QStringLiteral("usuario_44.bmp")));
    // A picture that cannot be loaded gives a null pixmap; the label then stays empty and the
    // screen still opens.
    if (!pm.isNull()) pic->setPixmap(pm);
    auto* sub = new QLabel(QStringLiteral("AGREGAR USUARIO"), this);
    QFont sf = sub->font();
    sf.setBold(true);
    sub->setFont(sf);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre de usuario"), nombre_);
    form->addRow(QStringLiteral("Contraseña "), clave_);
    form->addRow(QStringLiteral("Confirmar contraseña "), confirma_);
    auto* side = new QHBoxLayout;
    side->addWidget(pic, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(sub);
    right->addLayout(form);
    side->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(aceptar_);
    buttons->addWidget(cancelar_);
    auto* col = new QVBoxLayout(this);
    // The outer layout has no side margins so that the heading runs the full width of the window;
    // the body below brings its own.
    col->setContentsMargins(0, 0, 0, 10);
    col->addWidget(heading(QStringLiteral("NUEVO USUARIO"), s, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addLayout(side);
    body->addLayout(buttons);
    col->addLayout(body);

    // accept() works on a table and may throw, and an exception must not escape from a slot into
    // the Qt event loop, so it runs through reportFailures().
    connect(aceptar_, &QPushButton::clicked, this,
            [this] { reportFailures(ctx_.session.msg(), [this] { accept(); }); });
    connect(cancelar_, &QPushButton::clicked, this, &NewUserScreen::leave);

    menu_.take(ctx.menuLock);
    usuario_ = Table::open(s.folder, QStringLiteral("USUARIO"));
    // Centring measures the widget, so it has to wait until the layouts are complete.
    centre(this);
    nombre_->setFocus();
}

NewUserScreen::~NewUserScreen() = default;

// Leaves all checks to createUser() and judges the outcome by the notice alone: an empty text
// means success. Any other text is shown and the screen stays open, with the entries kept except
// for the name when clearName asks for that.
void NewUserScreen::accept() {
    Messenger& m = ctx_.session.msg();
    NewUserResult r = createUser(*usuario_, nombre_->text(), clave_->text(), confirma_->text(), m);
    if (!r.notice.text.isEmpty()) {
        m.show(r.notice);
        if (r.clearName) nombre_->clear();
        if (QLineEdit* f = findChild<QLineEdit*>(r.notice.focus)) f->setFocus();
        return;
    }
    // The screen closes first, so that the message stays on the window below.
    const QString name = nombre_->text().trimmed();
    leave();
    m.transient(QStringLiteral("USUARIO  ") + name + QStringLiteral("    REGISTRADO"));
}

// closing_ must be set before close(), because closeEvent() runs inside that call and passes the
// flag on to tell this exit from a close that came from elsewhere.
void NewUserScreen::leave() {
    closing_ = true;
    // From here on usuario_ is empty, so accept(), which dereferences it, must not run again on
    // this screen.
    usuario_.reset();
    close();
    // Still valid after close(): WA_DeleteOnClose deletes the widget later, from the event loop,
    // and not inside the call.
    menu_.release();
}

void NewUserScreen::closeEvent(QCloseEvent* e) {
    closeScreen(this, e, ClosePolicy::Asks, closing_, pressButton(this, "cancelar"));
}

// --- rights rules -----------------------------------------------------------------

namespace rights {

// The order of the result matters: the editor fills its list widget from it and uses the list row
// as an index into it. CLAVE1 is trimmed here in the same way as in storeRights(), otherwise
// trailing blanks would look like a change made elsewhere.
std::vector<UserEntry> listUsers(Table& usuario) {
    std::vector<UserEntry> out;
    usuario.forEach([&](int, const data::Record& r) {
        out.push_back({r.str(QStringLiteral("USUARIO")).trimmed(),
                       r.str(QStringLiteral("CLAVE1")).trimmed(),
                       r.get(QStringLiteral("NO_USUARIO")).toInt()});
        return true;
    });
    return out;
}

// Position i of the string belongs to option i. With three options, "1x" gives the ticks 1, 0, 0:
// a character that is no digit and a position past the end both count as 0. Characters beyond the
// last option are ignored.
std::vector<WorkRow> workingCopy(const std::vector<OptionRow>& options, const QString& rights) {
    std::vector<WorkRow> rows;
    for (std::size_t i = 0; i < options.size(); ++i) {
        int tick = 0;
        if (static_cast<qsizetype>(i) < rights.size() && rights.at(i).isDigit())
            tick = rights.at(i).digitValue();
        rows.push_back({options[i], tick});
    }
    return rows;
}

// Works in both directions, but only on rows whose modulos is 3. Ticks 1, 0, 1 on rows with
// modulos 1, 3, 3 become 1, 1, 1 when on and 1, 0, 0 when off.
void applyFixedAssets(std::vector<WorkRow>& rows, bool on) {
    for (WorkRow& r : rows)
        if (r.option.modulos == 3) r.tick = on ? 1 : 0;
}

// Writes one character for each row, unticked ones included, so that positions keep matching the
// options. Only a tick of exactly 1 counts: 1, 0, 2 gives "100".
QString rightsString(const std::vector<WorkRow>& rows) {
    QString s;
    for (const WorkRow& r : rows) s += r.tick == 1 ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

namespace {

// The live rows of the chosen user: the same trimmed name (letter case
// counting) and the same number.
std::vector<int> rowsOf(Table& usuario, const UserEntry& chosen) {
    // Several rows may match, and the callers treat them together as one user. Since the number
    // must match too, a user deleted and entered again under the same name with another number
    // does not pass for the chosen one.
    std::vector<int> out;
    for (int recno : usuario.scan()) {
        const data::Record r = usuario.read(recno);
        if (r.str(QStringLiteral("USUARIO")).trimmed() == chosen.name &&
            r.get(QStringLiteral("NO_USUARIO")).toInt() == chosen.number)
            out.push_back(recno);
    }
    return out;
}

}  // namespace

// Saves only if the table still holds the rights the editor started from. If the list was read
// with "110" and a row now holds "100", the result is Changed and the other workstation's edit
// survives.
Written storeRights(Table& usuario, const UserEntry& chosen, const QString& rights,
                    data::LockWait& wait) {
    // The lock comes before the lookup; otherwise another workstation could write between the
    // comparison and the replacement.
    TableLock lock(usuario, wait);
    const std::vector<int> rows = rowsOf(usuario, chosen);
    if (rows.empty()) return Written::Gone;
    // Every matching row is compared before the first one is written, so a refusal leaves none of
    // them altered.
    for (int recno : rows)
        if (usuario.value(recno, QStringLiteral("CLAVE1")).toString().trimmed() != chosen.rights)
            return Written::Changed;
    for (int recno : rows) usuario.replace(recno, {{QStringLiteral("CLAVE1"), data::Value(rights)}});
    lock.release();
    return Written::Done;
}

// Requires only that the user still exists. Rights changed elsewhere do not stop a deletion, so
// Changed is never returned here.
Written deleteUser(Table& usuario, const UserEntry& chosen, data::LockWait& wait) {
    TableLock lock(usuario, wait);
    const std::vector<int> rows = rowsOf(usuario, chosen);
    if (rows.empty()) return Written::Gone;
    for (int recno : rows) usuario.markDeleted(recno);
    lock.release();
    return Written::Done;
}

// Has two texts only: whatever is not Gone gets the one about changed rights. Call it only for a
// result other than Done.
Notice writeRefusal(Written w, const QString& name) {
    const QString text =
        w == Written::Gone
            ? QStringLiteral("El Usuario ") + name +
                  QStringLiteral(" ya no existe: fue borrado en otra estación de trabajo. "
                                 "No se guardó ningún cambio ")
            : QStringLiteral("Los accesos del Usuario ") + name +
                  QStringLiteral(" fueron cambiados en otra estación de trabajo. No se guardó "
                                 "ningún cambio; seleccione el usuario otra vez ");
    return Notice{text, QStringLiteral("Usuario"), Icon::Stop, {}};
}

}  // namespace rights

// --- rights editor ---------------------------------------------------------------

RightsEditor::RightsEditor(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, kScreenFlags), ctx_(ctx) {
    setObjectName(QStringLiteral("af_usuar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(moduleCaption());
    const Session& s = ctx.session;

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("usuarios"));
    list_->setFixedWidth(180);
    nombre_ = new QLineEdit(this);
    nombre_->setObjectName(QStringLiteral("nombre"));
    nombre_->setReadOnly(true);
    // Together with read-only this makes the field pure display: neither Tab nor a click stops in
    // it.
    nombre_->setFocusPolicy(Qt::NoFocus);
    numero_ = new QLineEdit(this);
    numero_->setObjectName(QStringLiteral("numero"));
    numero_->setReadOnly(true);
    numero_->setFocusPolicy(Qt::NoFocus);
    numero_->setFixedWidth(40);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("opciones"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("MÓDULO"), QStringLiteral("OPCIÓN"), QString()});
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The third column holds only the check box, so its width is fixed and the option text takes
    // the remaining space.
    grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    grid_->setColumnWidth(2, 30);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setMinimumSize(520, 300);
    todos_ = new QCheckBox(QStringLiteral("Marca ó Desmarca todas las opciones de Activos Fijos"), this);
    todos_->setObjectName(QStringLiteral("todos"));
    aplicar_ = new QPushButton(QStringLiteral("Aplicar Activo Fijo"), this);
    aplicar_->setObjectName(QStringLiteral("aplicar"));
    elimina_ = new QPushButton(QStringLiteral("Elimina Usuario"), this);
    elimina_->setObjectName(QStringLiteral("elimina"));
    grabar_ = new QPushButton(QStringLiteral("&Grabar"), this);
    grabar_->setObjectName(QStringLiteral("grabar"));
    grabar_->setToolTip(QStringLiteral("Imprimir y Guardar (no visualiza)"));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    cancelar_->setToolTip(QStringLiteral("Salir "));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Seleccione Usuario :"), this));
    left->addWidget(list_, 1);
    auto* delBox = new QVBoxLayout;
    auto* delHead = new QLabel(QStringLiteral("Eliminar Usuario"), this);
    QFont bf = delHead->font();
    bf.setBold(true);
    delHead->setFont(bf);
    delBox->addWidget(delHead);
    delBox->addWidget(elimina_);
    left->addLayout(delBox);

    auto* chosenRow = new QHBoxLayout;
    chosenRow->addWidget(new QLabel(QStringLiteral("Usuario Seleccionado:"), this));
    chosenRow->addWidget(nombre_, 1);
    chosenRow->addWidget(numero_);
    auto* right = new QVBoxLayout;
    right->addLayout(chosenRow);
    right->addWidget(new QLabel(QStringLiteral("OPCIONES:"), this));
    right->addWidget(grid_, 1);
    auto* hint = new QLabel(QStringLiteral("Para habilitar ó deshabilitar las diferentes opciones marque "
                                           "en la CASILLA DE VERIFICACION."),
                            this);
    hint->setWordWrap(true);
    right->addWidget(hint);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(todos_, 1);
    allRow->addWidget(aplicar_);
    right->addLayout(allRow);

    auto* cols = new QHBoxLayout;
    cols->addLayout(left);
    cols->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(grabar_);
    buttons->addWidget(cancelar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 10);
    body->addLayout(cols, 1);
    body->addLayout(buttons);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(heading(QStringLiteral("USUARIOS"), s, this));
    col->addLayout(body, 1);

    // Opening.
    menu_.take(ctx.menuLock);
    // Both tables stay open until leave(): USUARIO for saving, deleting and reloading, CN_OPCIO
    // because the options are read again at each choice.
    usuario_ = Table::open(s.folder, QStringLiteral("USUARIO"));
    cnOpcio_ = Table::open(s.folder, QStringLiteral("CN_OPCIO"));
    // These act on the rows of a chosen user, so they stay disabled until choose() has options to
    // show.
    todos_->setEnabled(false);
    aplicar_->setEnabled(false);
    users_ = rights::listUsers(*usuario_);
    // Filled in the order of users_, so list row n is users_[n]. The signals are connected further
    // down, so filling the list here cannot set off a choice.
    for (const rights::UserEntry& u : users_) list_->addItem(u.name);
    list_->setCurrentRow(-1);

    // A user is chosen by selecting it: the list taking the focus makes its
    // first row current without choosing it.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when a selection is dropped. Nothing is picked then, and the
        // current choice is left alone.
        const QList<QListWidgetItem*> picked = list_->selectedItems();
        if (picked.isEmpty()) return;
        const int row = list_->row(picked.front());
        reportFailures(ctx_.session.msg(), [this, row] { choose(row); });
    });
    // Connected directly, unlike save and remove, since apply() touches only the grid and the rows
    // in memory.
    connect(aplicar_, &QPushButton::clicked, this, &RightsEditor::apply);
    connect(grabar_, &QPushButton::clicked, this,
            [this] { reportFailures(ctx_.session.msg(), [this] { save(); }); });
    connect(elimina_, &QPushButton::clicked, this,
            [this] { reportFailures(ctx_.session.msg(), [this] { remove(); }); });
    connect(cancelar_, &QPushButton::clicked, this, &RightsEditor::leave);

    centre(this);
    list_->setFocus();
}

RightsEditor::~RightsEditor() = default;

// Turns a list row into the edited user: the user is copied to chosen_, the options are paired
// with the rights in work_, and the grid is filled from that. User number 1 is refused, which also
// drops a user chosen earlier.
void RightsEditor::choose(int row) {
    if (row < 0 || row >= static_cast<int>(users_.size())) return;
    const rights::UserEntry& u = users_[static_cast<std::size_t>(row)];
    Messenger& m = ctx_.session.msg();
    if (u.number == 1) {
        m.show(QStringLiteral("Acceso Denegado!!!  "), QStringLiteral("Acceso Denegado"), Icon::Stop);
        // No user stays held after a refusal: the buttons act only on a
        // user chosen and shown.
        clearChoice();
        list_->setFocus();
        return;
    }
    // A copy, so it does not depend on users_. Its rights stay as they were when the list was
    // read, which is what storeRights() compares with the table.
    chosen_ = u;
    nombre_->setText(u.name);
    numero_->setText(twoDigits(u.number));
    work_ = rights::workingCopy(readOptions(*cnOpcio_), u.rights);
    if (work_.empty()) {
        grid_->setRowCount(0);
        m.transient(QStringLiteral("No existen Datos"));
        return;
    }
    todos_->setEnabled(true);
    aplicar_->setEnabled(true);
    fillGrid();
}

// Grid row i shows work_[i]; readTicks() and apply() depend on this pairing, so the grid must not
// be sorted. The table owns its items and deletes the old ones when new ones take their cells.
void RightsEditor::fillGrid() {
    grid_->setRowCount(static_cast<int>(work_.size()));
    for (int i = 0; i < static_cast<int>(work_.size()); ++i) {
        const rights::WorkRow& w = work_[static_cast<std::size_t>(i)];
        auto* mod = new QTableWidgetItem(w.option.modulo.trimmed());
        // Leaving out ItemIsEditable keeps the text from being changed in place.
        mod->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* opt = new QTableWidgetItem(w.option.opcion.trimmed());
        opt->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(w.tick == 1 ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(i, 0, mod);
        grid_->setItem(i, 1, opt);
        grid_->setItem(i, 2, tick);
    }
    if (!work_.empty()) grid_->scrollToTop();
}

// Clicks on the boxes change only the grid, so work_ is out of date until this runs. Call it
// before using the ticks. A missing item counts as unticked.
void RightsEditor::readTicks() {
    for (int i = 0; i < static_cast<int>(work_.size()) && i < grid_->rowCount(); ++i) {
        QTableWidgetItem* t = grid_->item(i, 2);
        work_[static_cast<std::size_t>(i)].tick = t && t->checkState() == Qt::Checked ? 1 : 0;
    }
}

void RightsEditor::apply() {
    // Boxes ticked by hand must be collected first, or refilling the grid would put back their
    // earlier state.
    readTicks();
    rights::applyFixedAssets(work_, todos_->isChecked());
    fillGrid();
    // fillGrid() has scrolled back to the top, so the first of the affected rows is made current
    // to lead the user to it. If there is none, the view stays at the top.
    for (int i = 0; i < static_cast<int>(work_.size()); ++i) {
        if (work_[static_cast<std::size_t>(i)].option.modulos == 3) {
            grid_->setCurrentCell(i, 2);
            break;
        }
    }
}

void RightsEditor::save() {
    Messenger& m = ctx_.session.msg();
    if (!chosen_ || nombre_->text().isEmpty()) {
        m.show(QStringLiteral("Seleccione Usuario "), QStringLiteral("Usuario"), Icon::None);
        return;
    }
    readTicks();
    // The messenger also serves as the LockWait that the table lock is given.
    const rights::Written w = rights::storeRights(*usuario_, *chosen_, rights::rightsString(work_), m);
    if (w != rights::Written::Done) {
        m.show(rights::writeRefusal(w, chosen_->name));
        // The chosen copy no longer matches the table, so trying again with it would only be
        // refused again. The user has to choose from a fresh list, and the unsaved ticks are
        // dropped.
        reloadUsers();
        return;
    }
    leave();
}

// With chosen_ empty, save() and remove() stop at their first test. The list and users_ are not
// touched, so a refused choice leaves the names in place.
void RightsEditor::clearChoice() {
    chosen_.reset();
    work_.clear();
    nombre_->clear();
    numero_->clear();
    todos_->setEnabled(false);
    aplicar_->setEnabled(false);
    grid_->setRowCount(0);
}

void RightsEditor::reloadUsers() {
    // The list as the table holds it now, and no user chosen.
    clearChoice();
    users_ = rights::listUsers(*usuario_);
    // The signals are already connected at this point. Clearing and refilling the list could
    // otherwise report a selection and start choose() on a half-filled list.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const rights::UserEntry& u : users_) list_->addItem(u.name);
    list_->setCurrentRow(-1);
    list_->setFocus();
}

void RightsEditor::remove() {
    Messenger& m = ctx_.session.msg();
    if (!chosen_ || nombre_->text().isEmpty()) {
        m.show(QStringLiteral("Seleccione Usuario"), QStringLiteral("Selección de Usuario"),
               Icon::Information);
        list_->setFocus();
        return;
    }
    // Number 2 can be chosen and edited but not deleted. Number 1 is already refused by choose();
    // testing it here keeps the rule valid even if a choice were ever made another way.
    if (chosen_->number == 1 || chosen_->number == 2) {
        m.show(QStringLiteral("Acceso Denegado!!! el usuario seleccionado no debe ser borrado "),
               QStringLiteral("Borrado de Usuario"), Icon::Stop);
        list_->setFocus();
        return;
    }
    const QString name = chosen_->name;
    // The question comes before deleteUser() takes the lock, so other workstations do not wait
    // while the user decides. The user may vanish in the meantime, hence the lookup under the lock
    // afterwards.
    if (!m.ask(QStringLiteral("El Usuario ") + name + QStringLiteral(" Será Borrado ") +
                   QStringLiteral("\n\n") + QStringLiteral("   Desea Realmente Eliminar ? "),
               QStringLiteral("Borrado de Usuario "), Icon::Question)) {
        list_->setFocus();
        return;
    }
    const rights::Written w = rights::deleteUser(*usuario_, *chosen_, m);
    if (w != rights::Written::Done) {
        m.show(rights::writeRefusal(w, name));
        reloadUsers();
        return;
    }
    m.show(QStringLiteral("El Usuario ") + name + QStringLiteral(" Fue Borrado "),
           QStringLiteral("Borrado de Usuario"), Icon::Information);
    leave();
}

// Follows the order used by the new-user screen: flag, tables, close, menu. Both table pointers
// are empty afterwards, so choose(), save() and remove() must not run again.
void RightsEditor::leave() {
    closing_ = true;
    usuario_.reset();
    cnOpcio_.reset();
    work_.clear();
    close();
    menu_.release();
}

void RightsEditor::closeEvent(QCloseEvent* e) {
    closeScreen(this, e, ClosePolicy::Asks, closing_, pressButton(this, "cancelar"));
}

// --- about box ---------------------------------------------------------------------

AboutBox::AboutBox(const Session& s, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("cn_acerc"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The dialog is frameless and has no title bar, so it needs a close button of its own.
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cerrar"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    auto* pic = new QLabel(this);
    pic->setAlignment(Qt::AlignCenter);
    QPixmap pm(s.picture(QStringLiteral("acerca_de.bmp")));
    // Without the picture the minimum size keeps the box from shrinking to little more than its
    // buttons.
    if (!pm.isNull()) pic->setPixmap(pm);
    else pic->setMinimumSize(320, 180);
    auto* version = new QLabel(QStringLiteral("Versión :   09.21.01"), this);
    version->setObjectName(QStringLiteral("version"));
    aceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar_->setObjectName(QStringLiteral("aceptar"));

    auto* topRow = new QHBoxLayout;
    topRow->addStretch(1);
    topRow->addWidget(close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(version, 1);
    bottom->addWidget(aceptar_);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 4, 10, 10);
    col->addLayout(topRow);
    col->addWidget(pic, 1);
    col->addLayout(bottom);
    // Draws the border that the missing frame would give. The selector names the dialog's object
    // name, so the child widgets do not inherit the border, and it must change along with that
    // name.
    setStyleSheet(QStringLiteral("QDialog#cn_acerc { border: 1px solid #2f5bae; background: white; }"));

    connect(close, &QToolButton::clicked, this, &QDialog::close);
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::close);
    centre(this);
}

// --- registration -----------------------------------------------------------------

void registerScreens(ScreenRegistry& registry) {
    // Each opening builds a new screen with the main window as parent, and the screen deletes
    // itself on closing. The key equals the object name the screen gives itself.
    registry.add(QStringLiteral("cn_llave"), [](ScreenContext& ctx) {
        showScreen(new NewUserScreen(ctx, ctx.mainWindow), ctx.mainWindow);
    });
    registry.add(QStringLiteral("af_usuar"), [](ScreenContext& ctx) {
        showScreen(new RightsEditor(ctx, ctx.mainWindow), ctx.mainWindow);
    });
    // The about box receives only the session: it takes no menu lock and opens no table.
    registry.add(QStringLiteral("cn_acerc"), [](ScreenContext& ctx) {
        showScreen(new AboutBox(ctx.session, ctx.mainWindow), ctx.mainWindow);
    });
}

}  // namespace shell
