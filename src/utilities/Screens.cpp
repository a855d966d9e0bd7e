/*
 * Builds the import, company-data and index-maintenance screens and links their buttons to the
 * functions that do the work. Each start() takes the menu lock, fills or centres the window and
 * reports whether the screen may open. The accepting methods pass the session's folder to a worker
 * function, show the notice it returns, and then either stay open or leave. Leaving goes through
 * the shared base, whose flag tells a deliberate close from any other. Widgets are found by object
 * name, so those names are part of how the screens work.
 */
#include "Screens.h"
#include "data/FieldLimits.h"
#include "shell/Desktop.h"
#include "shell/FieldBoxes.h"

#include "Frame.h"
#include "Import.h"
#include "Reindex.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace utilities {

namespace {

// The object name is more than a label: closeEvent looks for the cancel button under the name
// Cmd_nOk.
QPushButton* button(QWidget* parent, const QString& text, const char* name, const QString& tip = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setMinimumWidth(120);
    b->setMinimumHeight(28);
    return b;
}

// The name given here is what focusField searches for when a notice asks for the focus to go to a
// box.
QLineEdit* box(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// A box of the company-data editor: as wide as its field of the year row.
QLineEdit* yearRowBox(QWidget* parent, const char* name, const char* field) {
    // The length of 1 is only a starting value; the limit comes from the table field on the next
    // line.
    QLineEdit* e = box(parent, name, 1);
    shell::limitToField(e, QStringLiteral("EMPRESAS"), QString::fromLatin1(field));
    return e;
}

// Limits both the length and the characters: with 8 digits the pattern is [0-9]{0,8}, which also
// accepts an empty box. The validator belongs to the box and is destroyed with it.
void digitsOnly(QLineEdit* e, int digits) {
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
}

QLabel* wrapped(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

}  // namespace

// --- the frame -------------------------------------------------------------

UtilityScreen::UtilityScreen(const shell::ScreenContext& ctx, const QString& screen)
    : QWidget(ctx.mainWindow), ctx_(ctx) {
    setupWindow(this, screen);
}

void UtilityScreen::leave() {
    // Set before close(), because close() runs closeEvent at once and that reads the flag.
    leaving_ = true;
    close();
}

// Passes on whether the close came from leave(), together with the cancel button as the way out
// for other closes. A screen relying on this must therefore name its cancel button Cmd_nOk.
void UtilityScreen::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "Cmd_nOk"));
}

// Does nothing for an empty or unknown name. The search covers nested widgets, such as boxes
// inside a group, and is case-sensitive.
void UtilityScreen::focusField(const QString& objectName) {
    if (objectName.isEmpty()) return;
    if (auto* w = findChild<QWidget*>(objectName)) w->setFocus();
}

// --- af_ddos -----------------------------------------------------------------

ImportScreen::ImportScreen(const shell::ScreenContext& ctx) : UtilityScreen(ctx, QStringLiteral("af_ddos")) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->addWidget(titleBand(this, QStringLiteral("IMPORTACION DE DATOS")));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->setSpacing(10);
    outer->addLayout(body);

    body->addWidget(wrapped(this,
                            QStringLiteral("Esta opción permite importar Datos del anterior SISTEMA DE INFORMACION "
                                           "\"KELDORA\",  por ejemplo de   \"C:\\QUESTRAL\\01-EMPRE\\2007\\\" a la "
                                           "NUEVA VERSION , que está en el directorio    "
                                           "\"C:\\TRELUSK\\01-EMPRE\\2007 \".  "),
                            "lbl_ayuda1"));
    auto* second = wrapped(this, QStringLiteral("Tambien RECUPERA los DATOS de la COPIA de SEGURIDAD (BACKUP)"),
                           "lbl_ayuda2");
    second->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #1f3f73; }"));
    body->addWidget(second);
    body->addWidget(wrapped(this,
                            QStringLiteral("Ingrese la ubicación en la cual se encuentra LOS DATOS DE LA VERSION "
                                           "ANTERIOR  ó LA CARPETA Donde se encuenta EL BACKUP DESCOMPRIMIDO"),
                            "lbl_ayuda3"));

    auto* row = new QHBoxLayout;
    path_ = box(this, "txtrutae_", 254);
    shell::keepTypedCase(path_);   // a folder path
    auto* browse = button(this, QStringLiteral("&Examinar"), "cmd_examinar");
    row->addWidget(path_, 1);
    row->addWidget(browse);
    body->addLayout(row);
    body->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = button(this, QStringLiteral("&Importa  Datos"), "Cmd_Ok");
    auto* no = button(this, QStringLiteral("&Cancelar"), "Cmd_nOk");
    buttons->addWidget(ok);
    buttons->addWidget(no);
    buttons->addStretch(1);
    body->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &ImportScreen::browse);
    connect(ok, &QPushButton::clicked, this, &ImportScreen::import);
    connect(no, &QPushButton::clicked, this, &ImportScreen::cancel);
    resize(640, std::max(300, sizeHint().height()));
}

// The lock is held from here until import() succeeds or cancel() runs.
bool ImportScreen::start() {
    menu_.take(ctx_.menuLock);
    centre(this);
    path_->setFocus();
    return true;
}

// The chooser starts one level above the session's folder, so that a session in 01-EMPRE/2007
// starts in 01-EMPRE, where the other years lie side by side.
void ImportScreen::browse() {
    QDir start(ctx_.session.folder);
    start.cdUp();
    path_->setText(folderChooser()(this, start.path(), QString(), QStringLiteral("IMPORTACION DE DATOS")).trimmed());
}

void ImportScreen::import() {
    // Disabled while the import runs, so a second click cannot start another one while its
    // questions are on screen.
    setEnabled(false);
    const ImportOutcome out = importData(ctx_.session.folder, path_->text(), msg());
    // Enabled again before focusField below, since a disabled widget cannot take the focus.
    setEnabled(true);
    if (!out.notice.text.isEmpty()) msg().show(out.notice);
    // Only a finished import closes the screen. After a No, a refusal or a failure it stays open
    // with the typed path, and the menu stays locked.
    if (out.status == ImportOutcome::Status::Done) {
        leave();
        menu_.release();
        return;
    }
    focusField(out.notice.focus);
}

void ImportScreen::cancel() {
    leave();
    menu_.release();
}

// --- cn_empre ----------------------------------------------------------------

CompanyScreen::CompanyScreen(const shell::ScreenContext& ctx) : UtilityScreen(ctx, QStringLiteral("cn_empre")) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->addWidget(titleBand(this, QStringLiteral("EDITAR DATOS GENERALES DE LA EMPRESA O INSTITUCION")));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->setSpacing(8);
    outer->addLayout(body);

    auto* company = new QGroupBox(QStringLiteral("EMPRESA o INSTITUCION"), this);
    company->setObjectName(QStringLiteral("grp_empresa"));
    auto* cf = new QFormLayout(company);
    cf->setLabelAlignment(Qt::AlignRight);
    empresa_ = yearRowBox(company, "txtempresa", "EMPRESA");
    direccion_ = yearRowBox(company, "txtdireccion", "DIRECCION");
    // The length of 1 is replaced straight away by digitsOnly with the number of digits the field
    // can hold.
    telf_ = box(company, "txtno_telf", 1);
    digitsOnly(telf_, data::integerDigits(QStringLiteral("EMPRESAS"), QStringLiteral("NO_TELF")));
    ruc_ = box(company, "txtno_ruc", 1);
    digitsOnly(ruc_, data::integerDigits(QStringLiteral("EMPRESAS"), QStringLiteral("NO_RUC")));
    ciudad_ = yearRowBox(company, "txtciudad", "CIUDAD");
    ptronal_ = yearRowBox(company, "txtptronal", "PTRONAL");
    telf_->setMaximumWidth(160);
    ruc_->setMaximumWidth(200);
    ciudad_->setMaximumWidth(200);
    ptronal_->setMaximumWidth(240);
    cf->addRow(QStringLiteral("Nombre"), empresa_);
    cf->addRow(QStringLiteral("Dirección "), direccion_);
    cf->addRow(QStringLiteral("Teléfono "), telf_);
    cf->addRow(QStringLiteral("NIT"), ruc_);
    cf->addRow(QStringLiteral("Ciudad "), ciudad_);
    cf->addRow(QStringLiteral("No. Patronal "), ptronal_);
    body->addWidget(company);

    auto* person = new QGroupBox(QStringLiteral("RESPONSABLE"), this);
    person->setObjectName(QStringLiteral("grp_responsable"));
    auto* pf = new QFormLayout(person);
    pf->setLabelAlignment(Qt::AlignRight);
    nombre_ = yearRowBox(person, "txtnombre1", "NOM_RESP");
    doc_ = yearRowBox(person, "txtno_doc1", "NO_CI_RESP");
    doc_->setMaximumWidth(200);
    pf->addRow(QStringLiteral("Nombre del responsable"), nombre_);
    pf->addRow(QStringLiteral("Nro. Doc. (C.I.)"), doc_);
    body->addWidget(person);

    auto* period = new QGroupBox(QStringLiteral("AÑO Y PERIODO"), this);
    period->setObjectName(QStringLiteral("grp_periodo"));
    auto* yf = new QHBoxLayout(period);
    year_ = new QSpinBox(period);
    year_->setObjectName(QStringLiteral("spn_anio"));
    year_->setRange(1899, 2100);        // 1899: no year
    // Shown in place of the minimum, 1899. It must be a blank and not an empty string, because an
    // empty one turns the feature off and 1899 would appear.
    year_->setSpecialValueText(QStringLiteral(" "));
    // Year and period are for display only, yet values() reads them back and hands them to the
    // save.
    year_->setReadOnly(true);
    year_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    year_->setMinimumWidth(80);
    period_ = new QComboBox(period);
    period_->setObjectName(QStringLiteral("cbo_periodo"));
    // The order of these texts is the meaning of CompanyData::period, which is used directly as
    // the index.
    period_->addItems(periodTexts());
    period_->setEnabled(false);
    yf->addWidget(new QLabel(QStringLiteral("Año :"), period));
    yf->addWidget(year_);
    yf->addSpacing(24);
    yf->addWidget(new QLabel(QStringLiteral("Periodo :"), period));
    yf->addWidget(period_);
    yf->addStretch(1);
    body->addWidget(period);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = button(this, QStringLiteral("&Aceptar"), "Cmd_Ok", QStringLiteral("Aceptar"));
    auto* no = button(this, QStringLiteral("&Cancelar"), "Cmd_nOk", QStringLiteral("Cancelar"));
    buttons->addWidget(ok);
    buttons->addWidget(no);
    buttons->addStretch(1);
    body->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CompanyScreen::accept);
    connect(no, &QPushButton::clicked, this, &CompanyScreen::cancel);
    resize(680, sizeHint().height());
}

bool CompanyScreen::start() {
    menu_.take(ctx_.menuLock);
    CompanyData d;
    // If loading fails the lock taken above is given back here, since a screen that does not start
    // has no later way out to do it.
    if (!guarded(msg(), [&] { d = loadCompanyData(ctx_.session.folder, ctx_.session.fecha_inie); })) {
        menu_.release();
        return false;
    }
    // Kept unchanged as the state before editing; accept() gives it to the save next to the
    // current values.
    loaded_ = d;
    empresa_->setText(d.empresa);
    direccion_->setText(d.direccion);
    telf_->setText(d.telefono);
    ruc_->setText(d.nit);
    ciudad_->setText(d.ciudad);
    ptronal_->setText(d.ptronal);
    // A year outside 1900 to 2100 becomes 1899, the blank display, and values() turns that into 0.
    // So 1850 is read back as 0, while 2007 stays 2007.
    year_->setValue(d.year >= 1900 && d.year <= 2100 ? d.year : 1899);
    // An index of -1 leaves the combo box without a selection, and values() then returns -1 again.
    period_->setCurrentIndex(d.period);
    centre(this);
    if (d.period < 0) {
        msg().transient(text::kPeriodError);
        return true;
    }
    nombre_->setText(d.nomResp);
    doc_->setText(d.docResp);
    empresa_->setFocus();
    return true;
}

// Texts are returned exactly as typed, without trimming or checking; that is left to the caller.
CompanyData CompanyScreen::values() const {
    CompanyData d;
    d.empresa = empresa_->text();
    d.direccion = direccion_->text();
    d.telefono = telf_->text();
    d.nit = ruc_->text();
    d.ciudad = ciudad_->text();
    d.ptronal = ptronal_->text();
    d.nomResp = nombre_->text();
    d.docResp = doc_->text();
    d.year = year_->value() >= 1900 ? year_->value() : 0;
    d.period = period_->currentIndex();
    return d;
}

void CompanyScreen::accept() {
    // A returned notice means the save did not go through: the screen stays open with its entries
    // and the focus moves to the box the notice names. No notice means success.
    if (auto n = saveCompanyData(ctx_.session.folder, values(), msg(), &loaded_, ctx_.session.fecha_inie)) {
        // A notice without a title is shown as a passing message, one with a title as a full
        // message.
        if (n->title.isEmpty()) msg().transient(n->text);
        else msg().show(*n);
        focusField(n->focus);
        return;
    }
    msg().show(text::kRestart, text::kRestartTitle, shell::Icon::Information);
    leave();
    // The lock is kept and not released, because the program is about to end and the menu should
    // not come back in between.
    menu_.keep();
    // The quit callback may be unset, and calling an empty one would throw.
    if (ctx_.quit) ctx_.quit();
}

// Drops the edits; nothing has been written before accept().
void CompanyScreen::cancel() {
    leave();
    menu_.release();
}

// --- af_index ----------------------------------------------------------------

ReindexScreen::ReindexScreen(const shell::ScreenContext& ctx) : UtilityScreen(ctx, QStringLiteral("af_index")) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->addWidget(titleBand(this, text::kReindexTitle));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->setSpacing(10);
    outer->addLayout(body);

    auto* panel = new QGroupBox(QStringLiteral("Instrucción"), this);
    panel->setObjectName(QStringLiteral("pnl_instruccion"));
    auto* pv = new QVBoxLayout(panel);
    auto* l = wrapped(panel, text::kReindexInstruction, "lbl_instruccion");
    l->setStyleSheet(QStringLiteral("QLabel { font-size: 11pt; }"));
    pv->addWidget(l);
    body->addWidget(panel);
    body->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = button(this, QStringLiteral("&Aceptar"), "Cmd_Ok");
    auto* no = button(this, QStringLiteral("&Cancelar"), "Cmd_nOk");
    buttons->addWidget(ok);
    buttons->addWidget(no);
    buttons->addStretch(1);
    body->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ReindexScreen::accept);
    connect(no, &QPushButton::clicked, this, &ReindexScreen::cancel);
    resize(560, std::max(220, sizeHint().height()));
}

// Nothing is loaded, so this start cannot fail.
bool ReindexScreen::start() {
    menu_.take(ctx_.menuLock);
    centre(this);
    return true;
}

// Runs the rebuild inside this call, so the screen is disabled and the wait cursor shown until it
// returns.
void ReindexScreen::accept() {
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReindexOutcome out = rebuildIndexes(ctx_.session.folder, msg());
    // Each override needs its own restore. It comes before the notice so that the message appears
    // with the normal cursor.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!out.notice.text.isEmpty()) msg().show(out.notice);
    // After a refusal the screen stays open, so the user can try again once the tables are free. A
    // run that finished with problems closes it like a clean one.
    if (out.status == ReindexOutcome::Status::Refused) return;
    leave();
    menu_.release();
}

void ReindexScreen::cancel() {
    leave();
    menu_.release();
}

}  // namespace utilities
