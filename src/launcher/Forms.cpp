/*
 * Builds the modal forms that add, modify or delete a company or add a fiscal year, and passes
 * accepted entries to functions such as createCompany() and modifyCompany(), which do the register
 * work. The base constructor lays out the shared widgets; a derived constructor then adds its year
 * widget, if it has one, and loads the data of its company. Aceptar runs the form's aceptar(),
 * which asks for confirmation and checks the entries before it starts the work. A refusal leaves
 * the form open, success ends in changed(), and giving up ends in cancel(). The caller learns the
 * outcome from the dialog result and the shared LauncherState.
 */
#include "Forms.h"

#include "launcher/Company.h"
#include "shell/Procs.h"
#include "shell/Look.h"

#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace launcher {

using shell::Icon;
using shell::Notice;

namespace {

const QString kNetworkWarning = QStringLiteral(
    "Si el SOFTWARE CONTABLE \"KELDORA\" está trabajando en RED de Computadoras, deben abandonar "
    "los demas usuarios.");
const QString kProcessing = QStringLiteral("P R O C E S A N D O...\n");

// The width of a field of the company register, as its definition says.
int registerWidth(const char* field) {
    const data::TableDef* def = data::findTableDef(kRegisterTable);
    const int i = def ? def->fieldIndex(QString::fromLatin1(field)) : -1;
    // An unknown table or field gives 0. As a maximum length that makes a box which takes no text,
    // so a misspelled field name shows up as a dead entry.
    return i < 0 ? 0 : def->fields[i].width;
}

// A box that writes the register field `field`, as wide as that field.
QLineEdit* textBox(const char* name, const char* field, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(registerWidth(field));
    return e;
}

// Builds on textBox(), so the register width limits the length, while the validator admits digits
// alone: a width of 8 gives \d{0,8}. The pattern accepts an empty box as well, which entries()
// later reads as 0.
QLineEdit* numberBox(const char* name, const char* field, QWidget* parent) {
    auto* e = textBox(name, field, parent);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(registerWidth(field))), e));
    e->setText(QStringLiteral("0"));
    return e;
}

QLabel* mark(QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("*"), parent);
    l->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    return l;
}

QSpinBox* yearSpinner(QWidget* parent) {
    auto* s = new QSpinBox(parent);
    // The forms with a spinner pass this same name to checkCompanyEntries(), and focusField()
    // finds widgets by object name, so the strings must stay equal.
    s->setObjectName(QStringLiteral("Spinner1"));
    s->setRange(1900, 2100);
    s->setSingleStep(1);
    return s;
}

}  // namespace

// --- the shared frame ------------------------------------------------------------

AdminFormBase::AdminFormBase(FormContext ctx, const QString& title, const QStringList& warnings,
                             bool yearGroup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setModal(true);
    setWindowTitle(shell::moduleCaption());
    setStyleSheet(QStringLiteral(
        "QDialog { background: #f2f6fb; }"
        "QLabel { color: #1a1a1a; }"
        "QLineEdit[readOnly=\"true\"] { background: #e9edf2; color: #333333; }"
        "QLabel#titulo { color: white; background: #003a66; font-size: 13pt; font-weight: bold;"
        " padding: 8px; }"
        "QLabel#advertencia { color: #8b0000; }"
        "QGroupBox { font-weight: bold; color: #003a66; border: 1px solid #2f5bae; margin-top: 10px;"
        " padding-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }"));

    auto* top = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("titulo"));
    heading->setAlignment(Qt::AlignCenter);
    top->addWidget(heading);
    for (const QString& w : warnings) {
        auto* l = new QLabel(w, this);
        l->setObjectName(QStringLiteral("advertencia"));
        l->setWordWrap(true);
        top->addWidget(l);
    }

    auto* group = new QGroupBox(QStringLiteral("Ingrese información de su empresa ó institución"), this);
    if (!yearGroup) group->setTitle(QStringLiteral("Datos de la empresa ó institución"));
    auto* grid = new QGridLayout(group);
    name_ = textBox("TXTEMPRESA", "EMPRESA", group);
    address_ = textBox("TXTDIRECCION", "DIRECCION", group);
    phone_ = numberBox("TXTNO_TELF", "NO_TELF", group);
    nit_ = numberBox("TXTNO_RUC", "NO_RUC", group);
    city_ = textBox("TXTCIUDAD", "CIUDAD", group);
    patronal_ = textBox("TXTPTRONAL", "PTRONAL", group);
    struct Row {
        const char* label;
        QLineEdit* box;
        bool required;
    };
    const Row rows[] = {{"Nombre empresa :", name_, true}, {"Dirección :", address_, false},
                        {"Teléfono :", phone_, false},     {"NIT :", nit_, false},
                        {"Ciudad :", city_, true},         {"No. Patronal :", patronal_, false}};
    int r = 0;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), r, 0, Qt::AlignRight);
        grid->addWidget(row.box, r, 1);
        if (row.required && yearGroup) grid->addWidget(mark(group), r, 2);
        ++r;
    }
    name_->setMinimumWidth(420);
    top->addWidget(group);

    if (yearGroup) {
        auto* yg = new QGroupBox(QStringLiteral("Seleccione año y periodo"), this);
        yg->setObjectName(QStringLiteral("grupoPeriodo"));
        auto* yl = new QGridLayout(yg);
        yl->addWidget(new QLabel(QStringLiteral("Año (Inicio Periodo):"), yg), 0, 0, Qt::AlignRight);
        // An empty holder keeps the place in the grid, because the year widget differs by form and
        // is made only after this constructor has run. setYearWidget() fills it.
        yearHolder_ = new QWidget(yg);
        auto* hl = new QHBoxLayout(yearHolder_);
        hl->setContentsMargins(0, 0, 0, 0);
        yl->addWidget(yearHolder_, 0, 1);
        yl->addWidget(mark(yg), 0, 2);
        yl->addWidget(new QLabel(QStringLiteral("Periodo :"), yg), 1, 0, Qt::AlignRight);
        period_ = new QComboBox(yg);
        period_->setObjectName(QStringLiteral("cmbPeriodo"));
        period_->setEditable(false);
        // Items go in the order of fiscalPeriods(), so periodIndex, read straight from the list
        // row, is also a position there. Sorting or filtering the list would break that.
        for (const FiscalPeriod& p : fiscalPeriods()) period_->addItem(p.text);
        yl->addWidget(period_, 1, 1);
        yl->addWidget(mark(yg), 1, 2);
        yl->setColumnStretch(3, 1);
        top->addWidget(yg);
        auto* legend = new QHBoxLayout;
        legend->addWidget(mark(this));
        legend->addWidget(new QLabel(QStringLiteral("Datos requeridos"), this));
        legend->addStretch();
        top->addLayout(legend);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok_->setObjectName(QStringLiteral("CMD_Aceptar"));
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("CMD_Cancelar"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] {
        shell::reportFailures(ctx_.msg, [this] { aceptar(); });
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

// Needs a frame built with yearGroup true, because otherwise yearHolder_ and period_ are null. The
// holder takes over ownership from the form; as a descendant of the form, the widget stays within
// reach of setAllEnabled() and focusField().
void AdminFormBase::setYearWidget(QWidget* w) {
    w->setParent(yearHolder_);
    yearHolder_->layout()->addWidget(w);
    // Tab order: the company entries, the year, the period, the buttons.
    QWidget::setTabOrder(patronal_, w);
    QWidget::setTabOrder(w, period_);
    QWidget::setTabOrder(period_, ok_);
    QWidget::setTabOrder(ok_, cancel_);
}

// Leaves the year for the caller to fill, because the year widget belongs to the derived form.
// Text that does not parse as a number becomes 0, so "" and "0" read alike. Without a period list
// the index is -1.
CompanyEntries AdminFormBase::entries() const {
    CompanyEntries e;
    e.data.name = name_->text();
    e.data.address = address_->text();
    e.data.phone = phone_->text().toLongLong();
    e.data.nit = nit_->text().toLongLong();
    e.data.city = city_->text();
    e.data.patronal = patronal_->text();
    e.periodIndex = period_ ? period_->currentIndex() : -1;
    return e;
}

void AdminFormBase::setEntries(const CompanyData& d) {
    name_->setText(d.name);
    address_->setText(d.address);
    phone_->setText(QString::number(d.phone));
    nit_->setText(QString::number(d.nit));
    city_->setText(d.city);
    patronal_->setText(d.patronal);
}

void AdminFormBase::clearEntries() { setEntries(CompanyData{}); }

// Searches the whole widget tree, so it reaches the year widget and both buttons too. A caller
// that switches everything off and leaves the form open must enable Cancelar again, or no button
// is left to close it.
void AdminFormBase::setAllEnabled(bool on) {
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSpinBox*>(w) ||
            qobject_cast<QPushButton*>(w))
            w->setEnabled(on);
}

void AdminFormBase::focusField(const QString& objectName) {
    // An empty name means that the notice concerns no field. A name that matches no widget moves
    // no focus either.
    if (objectName.isEmpty()) return;
    // Back from a message box: the form takes the keyboard again.
    if (isVisible()) activateWindow();
    if (auto* w = findChild<QWidget*>(objectName)) w->setFocus();
}

void AdminFormBase::refuse(const Notice& n) {
    ctx_.msg.show(n);
    focusField(n.focus);
}

// Escape and a close box arrive here too, by way of reject(). The form must end with done(),
// because calling reject() would come straight back here. rutax keeps its value.
void AdminFormBase::cancel() {
    clearEntries();
    setAllEnabled(false);
    ctx_.state.sw_crea_ = 0;
    done(QDialog::Rejected);
}

// Last step of a successful aceptar(). It comes after the closing messages because done() hides
// the form and ends its modal loop.
void AdminFormBase::changed() {
    ctx_.state.rutax = QStringLiteral("*");
    ctx_.state.sw_crea_ = 1;
    done(QDialog::Accepted);
}

// --- AF_Add_Emp -------------------------------------------------------------------

NewCompanyForm::NewCompanyForm(FormContext ctx, QWidget* parent)
    : AdminFormBase(ctx, QStringLiteral("ADICIÓN DE UNA NUEVA EMPRESA Ó INSTITUCIÓN"),
                    {QStringLiteral("ADVERTENCIA !!!, para adicionar una nueva EMPRESA ó INSTITUCION..."),
                     kNetworkWarning},
                    true, parent) {
    setObjectName(QStringLiteral("AF_Add_Emp"));
    // This form alone has a close box.
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    year_ = yearSpinner(this);
    year_->setValue(QDate::currentDate().year());
    setYearWidget(year_);
    periodList()->setCurrentIndex(0);
    nameBox()->setFocus();
}

// The confirmation comes before the checks, so a refusal there leaves even incomplete entries as
// they were. The checks in turn precede createCompany(), so an entry they reject never reaches it.
void NewCompanyForm::aceptar() {
    if (!ctx_.msg.ask(newCompanyQuestion(), QStringLiteral("ADICION DE UNA NUEVA EMPRESA ó INSTITUCION"),
                      Icon::Stop))
        return;
    CompanyEntries e = entries();
    e.year = year_->value();
    if (auto n = checkCompanyEntries(e, QStringLiteral("Creación de una nueva empresa"),
                                     QStringLiteral("Spinner1"))) {
        refuse(*n);
        return;
    }
    const FiscalYear year = entriesYear(e);
    ctx_.msg.wait(kProcessing + QStringLiteral("Espere por Favor"), 0, true);
    auto made = createCompany(ctx_.rootDir, ctx_.reg, ctx_.msg, e.data, year);
    // The result holds either a Notice, meaning refusal, or a MadeYear with notices of its own. On
    // refusal the wait message is removed before the reason is shown, and the form stays open with
    // its entries for another try.
    if (auto* n = std::get_if<Notice>(&made)) {
        ctx_.msg.clearWait();
        refuse(*n);
        return;
    }
    setAllEnabled(false);
    ctx_.msg.clearWait();
    for (const Notice& n : std::get<MadeYear>(made).notices) ctx_.msg.show(n);
    ctx_.msg.show(QStringLiteral("Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la adición de la "
                                 "Empresa o Institución "),
                  QStringLiteral("Adición de una Empresa o Intitución"), Icon::Information);
    changed();
}

// --- AF_Add_Gest ------------------------------------------------------------------

NewYearForm::NewYearForm(FormContext ctx, const QString& code, QWidget* parent)
    : AdminFormBase(ctx, QStringLiteral("ADICIÓN DE UNA NUEVA GESTIÒN"),
                    {QStringLiteral("ADVERTENCIA !!!, para adicionar una nueva GESTIÓN..."),
                     kNetworkWarning},
                    true, parent) {
    setObjectName(QStringLiteral("AF_Add_Gest"));
    code_ = code.trimmed();
    years_ = new QComboBox(this);
    years_->setObjectName(QStringLiteral("CMB_Gestion"));
    years_->setEditable(false);
    years_->installEventFilter(this);
    setYearWidget(years_);
    periodList()->setEnabled(false);

    setup_ = openNewYear(ctx_.reg, code_);
    if (!setup_.hasYears) {
        disableAll(*setup_.notice);
        return;
    }
    setEntries(setup_.entries.data);
    // List rows follow setup_.years one for one. leaveYearList() and aceptar() use the current row
    // as an index into it, so both must keep the same order.
    for (const YearEntry& y : setup_.years) years_->addItem(QString::number(y.year), y.gestion);
    years_->setCurrentIndex(setup_.selected);
    // This mark stands until the list is left for the first time, so accepting without touching
    // the list passes it to checkYearChoice(). After that, leaveYearList() works it out from the
    // chosen row.
    mark_ = QStringLiteral("SIGU");
    periodList()->setCurrentIndex(setup_.entries.periodIndex);
    if (setup_.notice) ctx_.msg.show(*setup_.notice);
    nameBox()->setFocus();
}

// Reduces the form to Cancelar alone. That button must be enabled again before it can take the
// focus. The disabled list also makes leaveYearList() return at once, so a check still pending has
// no effect.
void NewYearForm::disableAll(const Notice& n) {
    clearEntries();
    years_->clear();
    setAllEnabled(false);
    periodList()->setCurrentIndex(-1);
    cancelButton()->setEnabled(true);
    ctx_.msg.show(n);
    cancelButton()->setFocus();
}

bool NewYearForm::eventFilter(QObject* o, QEvent* e) {
    if (o == years_ && e->type() == QEvent::FocusOut) {
        // Opening the drop-down list and switching to another window also send FocusOut, but the
        // choice is not finished then, so neither counts as leaving.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Checked once the focus has moved on: a message box opened while
        // the focus is changing would leave it with the wrong widget.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !pendingLeave_) {
            // The flag stays up until the check has run, so a second FocusOut queues no other
            // timer. aceptar() can run the check early, which lowers the flag and leaves the timer
            // nothing to do. With the form as context, the timer cannot fire after the form is
            // gone.
            pendingLeave_ = true;
            QTimer::singleShot(0, this, [this] {
                if (pendingLeave_) leaveYearList();
            });
        }
    }
    return AdminFormBase::eventFilter(o, e);
}

// The mark is emptied first and set again only when yearMark() gives one for the chosen row. After
// a notice, or with no row selected, it therefore stays empty.
void NewYearForm::leaveYearList() {
    pendingLeave_ = false;
    // leaving_ stops a second run while the message of the first is still up, since events go on
    // being handled meanwhile.
    if (leaving_ || !years_->isEnabled()) return;
    leaving_ = true;
    mark_.clear();
    const int i = years_->currentIndex();
    if (i >= 0 && i < static_cast<int>(setup_.years.size())) {
        auto m = yearMark(setup_.years[i]);
        if (auto* n = std::get_if<Notice>(&m)) {
            ctx_.msg.show(*n);
            activateWindow();
            years_->setFocus();
        } else {
            mark_ = std::get<QString>(m);
        }
    }
    leaving_ = false;
}

void NewYearForm::aceptar() {
    // The list left by this very click is checked first.
    if (pendingLeave_) leaveYearList();
    const int i = years_->currentIndex();
    // With three years in setup_, rows 0 to 2 are valid; no selection gives row -1 and hence year
    // 0.
    const int year = i >= 0 && i < static_cast<int>(setup_.years.size()) ? setup_.years[i].year : 0;
    if (auto n = checkYearChoice(mark_, year)) {
        refuse(*n);
        return;
    }
    if (!ctx_.msg.ask(newYearQuestion(), QStringLiteral("ADICION DE UNA NUEVA GESTION"), Icon::Stop))
        return;
    // The register is open shared, so the company's rows may have gone since the constructor read
    // them. Looking again keeps a year from being added to a company that is no longer there.
    if (!companyYears(ctx_.reg, code_).hasYears) {
        disableAll({QStringLiteral("No existe gestión de la empresa "),
                    QStringLiteral("Adición de una nueva Gestión"), Icon::Information, {}});
        return;
    }
    CompanyEntries e = entries();
    e.year = year;
    if (auto n = checkCompanyEntries(e, QStringLiteral("Creación de una nueva Gestión"),
                                     QStringLiteral("CMB_Gestion"))) {
        refuse(*n);
        return;
    }
    ctx_.msg.wait(kProcessing + QStringLiteral("Espere por favor"), 0, true);
    auto made = createFiscalYear(ctx_.rootDir, ctx_.reg, ctx_.msg, code_, e.data, entriesYear(e));
    if (auto* n = std::get_if<Notice>(&made)) {
        ctx_.msg.clearWait();
        refuse(*n);
        return;
    }
    setAllEnabled(false);
    ctx_.msg.clearWait();
    for (const Notice& n : std::get<MadeYear>(made).notices) ctx_.msg.show(n);
    ctx_.msg.show(QStringLiteral("Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la adición de la Gestión "),
                  QStringLiteral("Adición de una Gestión"), Icon::None);
    changed();
}

// --- AF_Mod_Emp -------------------------------------------------------------------

ModifyCompanyForm::ModifyCompanyForm(FormContext ctx, const QString& code, QWidget* parent)
    : AdminFormBase(ctx, QStringLiteral("MODIFICACIÓN DE DATOS DE LA  EMPRESA Ó INSTITUCIÓN"),
                    {QStringLiteral("ADVERTENCIA !!!, para modificar datos de la EMPRESA ó INSTITUCION..."),
                     kNetworkWarning},
                    true, parent) {
    setObjectName(QStringLiteral("AF_Mod_Emp"));
    code_ = code.trimmed();
    year_ = yearSpinner(this);
    setYearWidget(year_);
    // Found by object name, as the base keeps no pointer to the group. Disabling it disables the
    // year and period inside, which are shown here but cannot be changed.
    if (auto* g = findChild<QWidget*>(QStringLiteral("grupoPeriodo"))) g->setEnabled(false);

    const ModifySetup s = openModify(ctx_.reg, code_);
    if (!s.found) {
        notFound(*s.notice);
        return;
    }
    setEntries(s.entries.data);
    year_->setValue(s.entries.year);
    periodList()->setCurrentIndex(s.entries.periodIndex);
    // aceptar() passes on just the name and the NIT, so the other company boxes are read-only.
    // Their contents still go through checkCompanyEntries().
    for (QLineEdit* b : {addressBox(), phoneBox(), cityBox(), patronalBox()}) b->setReadOnly(true);
    if (s.notice) {
        ctx_.msg.show(*s.notice);
        return;
    }
    nameBox()->setFocus();
}

void ModifyCompanyForm::notFound(const Notice& n) {
    clearEntries();
    // A spinner with the range 1900 to 2100 cannot hold 0. It is set to its minimum, and the
    // special text makes that minimum show as "0". The text also tells aceptar() that there is no
    // year.
    year_->setValue(year_->minimum());
    year_->setSpecialValueText(QStringLiteral("0"));
    periodList()->clear();
    setAllEnabled(false);
    cancelButton()->setEnabled(true);
    ctx_.msg.show(n);
    cancelButton()->setFocus();
}

void ModifyCompanyForm::aceptar() {
    if (!ctx_.msg.ask(modifyQuestion(), QStringLiteral("MODIFICAR DATOS DE LA EMPRESA"), Icon::Stop)) return;
    if (liveTitleRow(ctx_.reg, code_, QStringLiteral("Sdir1")) == 0) {
        notFound({QStringLiteral("No existen datos de la empresa "), QStringLiteral("Modificación de Datos"),
                  Icon::Information, {}});
        return;
    }
    CompanyEntries e = entries();
    // After notFound() value() would still say 1900 while the box shows 0, so the special text
    // decides: when it is set, the year is 0.
    e.year = year_->specialValueText().isEmpty() ? year_->value() : 0;
    if (auto n = checkCompanyEntries(e, QStringLiteral("Creación de una nueva empresa"),
                                     QStringLiteral("Spinner1"))) {
        refuse(*n);
        return;
    }
    ctx_.msg.wait(kProcessing + QStringLiteral("Espere por favor"), 0, true);
    modifyCompany(ctx_.reg, ctx_.msg, code_, e.data.name, e.data.nit);
    setAllEnabled(false);
    ctx_.msg.clearWait();
    ctx_.msg.show(QStringLiteral("Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar la modificacion de "
                                 "datos la Empresa o Institución "),
                  QStringLiteral("Modificacion de datos de una Empresa o Intitución"), Icon::Information);
    changed();
}

// --- AF_Del_Emp -------------------------------------------------------------------

DeleteCompanyForm::DeleteCompanyForm(FormContext ctx, const QString& code, QWidget* parent)
    : AdminFormBase(
          ctx, QStringLiteral("BORRADO DE EMPRESA Ó INSTITUCIÓN"),
          {QStringLiteral("ADVERTENCIA !!!, para borrar  datos de la EMPRESA ó INSTITUCION..."),
           kNetworkWarning, QStringLiteral("     ADVERTENCIA  ! ! !     "),
           QStringLiteral("ANTES DE BORRAR EMPRESA, DEBE OBTENER UN  BACKUP (COPIA DE RESPALDO) . LA COPIA DE "
                          "RESPALDO DEBE SER DE TODAS LAS GESTIONES (Ejem. 2015, 2016, 2017 ...201X)"),
           QStringLiteral("EL BORRAR EMPRESA  SIGNIFICA ELIMINAR TODAS LAS GESTIONES (AÑOS) ,  Y NO PODRÁ "
                          "RECUPERAR NUNCA SI USTED NO CUENTA CON LA COPIA DE RESPALDO COMPROBADO DE TODAS "
                          "LAS GESTIONES QUE TIENE LA EMPRESA.")},
          false, parent) {
    setObjectName(QStringLiteral("AF_Del_Emp"));
    code_ = code.trimmed();
    // This form is built without the year group, so periodList() is null here and setYearWidget()
    // must not be called.
    for (QLineEdit* b : {nameBox(), addressBox(), phoneBox(), nitBox(), cityBox(), patronalBox()})
        b->setReadOnly(true);
    setup_ = openDelete(ctx_.reg, code_);
    setEntries(setup_.data);
    if (setup_.notice) {
        // With a notice, hasYears decides what is left. False clears the boxes and leaves only
        // Cancelar; true keeps the data on view and Aceptar enabled, so the deletion can still go
        // on.
        if (!setup_.hasYears) clearEntries();
        setAllEnabled(false);
        cancelButton()->setEnabled(true);
        okButton()->setEnabled(setup_.hasYears);
        ctx_.msg.show(*setup_.notice);
        cancelButton()->setFocus();
    }
}

void DeleteCompanyForm::lockFields() {
    clearEntries();
    setAllEnabled(false);
    cancelButton()->setEnabled(true);
}

void DeleteCompanyForm::aceptar() {
    const QString title = QStringLiteral("BORRAR EMPRESA");
    if (!ctx_.msg.ask(deleteQuestion1(), title, Icon::Stop)) return;
    if (!ctx_.msg.ask(deleteQuestion2(), title, Icon::Stop)) return;
    // Looked up again after both questions, because the shared register may have changed while the
    // form was open. Row 0 means that no live row was found.
    if (liveTitleRow(ctx_.reg, code_, QStringLiteral("Sdir1")) == 0) {
        lockFields();
        ctx_.msg.show(QStringLiteral("No existen datos de la empresa "), title, Icon::Information);
        return;
    }
    if (nameBox()->text().trimmed().isEmpty()) {
        ctx_.msg.transient(QStringLiteral("Ingrese Nombre de la Empresa"));
        return;
    }
    if (cityBox()->text().trimmed().isEmpty()) {
        ctx_.msg.transient(QStringLiteral("Ingrese Nombre de la Ciudad"));
        return;
    }
    ctx_.msg.wait(kProcessing + QStringLiteral("Espere por favor"), 0, true);
    // Works with the years read when the form opened, not with a fresh list.
    auto done = deleteCompany(ctx_.rootDir, ctx_.reg, ctx_.msg, code_, setup_.years);
    // Removed before the result is examined, so both outcomes have it gone. After a refusal the
    // form is still enabled and the user can try again.
    ctx_.msg.clearWait();
    if (auto* n = std::get_if<Notice>(&done)) {
        ctx_.msg.show(*n);
        return;
    }
    setAllEnabled(false);
    for (const Notice& n : std::get<Deleted>(done).notices) ctx_.msg.show(n);
    ctx_.msg.show(QStringLiteral("Reinicie el SISTEMA DE ACTIVOS FIJOS para confirmar el borrado de la "
                                 "Empresa o Institución "),
                  QStringLiteral("Borrado de datos de una Empresa o Intitución"), Icon::Information);
    changed();
}

}  // namespace launcher
