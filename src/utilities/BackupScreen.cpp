/*
 * Shows the backup screen, lets the user pick the default folder or another one, and hands the
 * choice to makeBackup. The constructor only builds the controls; start() must follow, as it takes
 * the menu, fills in the name, selects option 1 and fixes the size. While an archive is made,
 * control stays inside copyNow, and the progress callback paints the screen and passes on a cancel
 * request. Leaving goes through leave(), which in exit mode also ends the program.
 */
#include "BackupScreen.h"
#include "shell/Desktop.h"

#include "Backup.h"
#include "Frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace utilities {

namespace {

const QString kWarning = QStringLiteral(
    "ADVERTENCIA!!!          ,para obtener una copia completa de la Informacion Contable            "
    "(Asientos, Mayores, Balance... Etc.), si el SISTEMA CONTABLE KELDORA está siendo           "
    "utilizado por otros USUARIOS, deben abandonar el SISTEMA CONTABLE");
const QString kChooseText = QStringLiteral(
    "Seleccione la Carpeta para la Copia de Respaldo de la Información del Módulo CONTABLE del Programa "
    "\"KELDORA\"");
const QString kChooseCaption = QStringLiteral("COPIA DE RESPALDO (BACKUP)");

// The object name is optional; it serves to find the label again or to address it in a style
// sheet.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

// The mode changes only the window's name and the caption of the copy button here; its real effect
// is in start() and leave().
BackupScreen::BackupScreen(const shell::ScreenContext& ctx, Mode mode)
    : QWidget(ctx.mainWindow), ctx_(ctx), mode_(mode) {
    setupWindow(this, mode == Mode::Exit ? QStringLiteral("af_backs") : QStringLiteral("af_backn"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->addWidget(titleBand(this, QStringLiteral("COPIA DE SEGURIDAD")));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 6, 14, 0);
    body->setSpacing(8);
    outer->addLayout(body);

    auto* head = label(this, QStringLiteral("RESPALDO DE LA INFORMACION"), "lbl_respaldo");
    head->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #1f3f73; font-size: 11pt; }"));
    head->setAlignment(Qt::AlignCenter);
    body->addWidget(head);

    auto* group = new QGroupBox(QStringLiteral("¿ Que desea hacer ?"), this);
    group->setObjectName(QStringLiteral("OPG_BACKUP"));
    auto* g = new QGridLayout(group);
    opt1_ = new QRadioButton(QStringLiteral("Copiar la Información Contable en la Carpeta por Defecto"), group);
    opt1_->setObjectName(QStringLiteral("OPG_BACKUP_1"));
    opt2_ = new QRadioButton(QStringLiteral("Seleccionar la Carpeta para copiar la Información Contable"), group);
    opt2_->setObjectName(QStringLiteral("OPG_BACKUP_2"));
    // The ids 1 and 2 are the option numbers that setOption expects, so the signal can pass them
    // on unchanged.
    auto* buttons = new QButtonGroup(group);
    buttons->addButton(opt1_, 1);
    buttons->addButton(opt2_, 2);
    g->addWidget(opt1_, 0, 0, 1, 3);
    lblDefecto_ = label(group, QStringLiteral("Carpeta por defecto--->"), "lbl_defecto");
    lblRuta_ = label(group, QString(), "lbl_ruta");
    lblRuta_->setStyleSheet(QStringLiteral("QLabel { color: #1f3f73; font-weight: bold; }"));
    lblRuta_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(lblDefecto_, 1, 1);
    g->addWidget(lblRuta_, 1, 2);
    g->addWidget(opt2_, 2, 0, 1, 3);
    examinar_ = new QPushButton(QStringLiteral("&Examinar"), group);
    examinar_->setObjectName(QStringLiteral("cmd_examinar"));
    lblSeleccion_ = label(group, QStringLiteral("Carpeta ---> "), "lbl_seleccion");
    rutae_ = new QLineEdit(group);
    rutae_->setObjectName(QStringLiteral("txt_rutae_"));
    shell::keepTypedCase(rutae_);   // a folder path
    g->addWidget(examinar_, 3, 0);
    g->addWidget(lblSeleccion_, 3, 1);
    g->addWidget(rutae_, 3, 2);
    // The rows keep their place when their widgets are hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{lblDefecto_, lblRuta_, examinar_, lblSeleccion_, rutae_}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    g->setColumnMinimumWidth(0, 100);
    g->setColumnStretch(2, 1);
    body->addWidget(group);
    // idClicked comes from a user's click and not from setChecked, so setOption can check a button
    // without being called again.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { setOption(id); });
    connect(examinar_, &QPushButton::clicked, this, &BackupScreen::chooseFolder);

    auto* nameBox = new QGroupBox(QStringLiteral("  Nombre del Archivo  "), this);
    nameBox->setObjectName(QStringLiteral("grp_nombre"));
    auto* nb = new QGridLayout(nameBox);
    nb->addWidget(label(nameBox, QStringLiteral("Nombre del Archivo"), "lbl_nombre"), 0, 0);
    nomArch_ = new QLineEdit(nameBox);
    nomArch_->setObjectName(QStringLiteral("txt_nom_arch"));
    // The name is computed, never typed: start() shows a first one and the backup replaces it with
    // the name really used.
    nomArch_->setReadOnly(true);
    nomArch_->setFocusPolicy(Qt::NoFocus);
    nb->addWidget(nomArch_, 0, 1);
    auto* pattern = label(nameBox,
                          QStringLiteral("Contabilidad  + Nro. de Empresa + periodo + tipo de cierre_ ddmmaa_hhmmss"),
                          "lbl_formato");
    pattern->setStyleSheet(QStringLiteral("QLabel { color: #555555; }"));
    nb->addWidget(pattern, 1, 1);
    nb->setColumnStretch(1, 1);
    body->addWidget(nameBox);

    auto* warn = new QFrame(this);
    warn->setObjectName(QStringLiteral("pnl_advertencia"));
    warn->setFrameShape(QFrame::StyledPanel);
    warn->setStyleSheet(QStringLiteral("QFrame#pnl_advertencia { background: #fff4e0; border: 1px solid #d08000; }"));
    auto* wv = new QVBoxLayout(warn);
    auto* wt = label(warn, QStringLiteral("  ADVERTENCIA!!!"), "lbl_advertencia");
    wt->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    wv->addWidget(wt);
    auto* wx = label(warn, kWarning, "lbl_texto_advertencia");
    // Wrapping makes the needed height depend on the width, which is why start() measures the
    // layout again before it fixes the size.
    wx->setWordWrap(true);
    wv->addWidget(wx);
    body->addWidget(warn);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    copy_ = new QPushButton(mode == Mode::Exit ? QStringLiteral("Obtener copia") : QStringLiteral("Obtener copia ahora"),
                            this);
    copy_->setObjectName(QStringLiteral("CMDCopy_ahora"));
    later_ = new QPushButton(QStringLiteral("No ahora"), this);
    later_->setObjectName(QStringLiteral("CMDMas_tarde"));
    for (auto* b : {copy_, later_}) {
        b->setMinimumWidth(150);
        b->setMinimumHeight(30);
        row->addWidget(b);
    }
    row->addStretch(1);
    body->addLayout(row);
    connect(copy_, &QPushButton::clicked, this, &BackupScreen::copyNow);
    connect(later_, &QPushButton::clicked, this, &BackupScreen::notNow);

    body->addStretch(1);
    // A first size only; start() keeps this width and works out the height from it.
    resize(720, sizeHint().height());
}

// Takes the menu before anything can fail, so the failure path has to release it again. False
// means that the screen must not be used.
bool BackupScreen::start() {
    menu_.take(ctx_.menuLock);
    shell::Messenger& msg = ctx_.session.msg();
    // An error while erasing the old file or reading the company is caught here and comes back as
    // false, with the name box left empty.
    const bool ok = guarded(msg, [&] {
        prepareBackupFolder(ctx_.session.folder);
        const YearCompany c = yearCompany(ctx_.session.folder);
        // A preview with the opening time. makeBackup computes the name again when the button is
        // pressed, so the time in it will differ.
        nomArch_->setText(archiveName(c.code, ctx_.session.fecha_inie, QDateTime::currentDateTime()) +
                          kArchiveExtension);
    });
    if (!ok && mode_ == Mode::Backup) {
        menu_.release();
        return false;
    }
    // The exit screen opens even then: it is the way out of the program.
    setOption(1);
    // The height the wrapped texts need at the screen's width, then the
    // place in the middle of the main window.
    layout()->activate();
    // A layout with wrapped text reports its height for a given width. The largest of the three
    // heights is taken below, so that no text is cut off once the size is fixed.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    resize(width(), std::max({h, sizeHint().height(), minimumSizeHint().height()}));
    // The screen keeps that size (no resize handle).
    setFixedSize(size());
    centre(this);
    copy_->setFocus();
    return true;
}

// Any value other than 2 counts as 1. Both start() and the radio buttons come through here, so the
// checked button, option_ and the visible controls stay in step.
void BackupScreen::setOption(int option) {
    option_ = option == 2 ? 2 : 1;
    (option_ == 1 ? opt1_ : opt2_)->setChecked(true);
    applyOption();
}

// Shows the controls of one option and hides those of the other. The folder box stays hidden under
// both options until chooseFolder has a folder to put in it.
void BackupScreen::applyOption() {
    const bool first = option_ == 1;
    lblDefecto_->setVisible(first);
    lblRuta_->setVisible(first);
    lblRuta_->setText(defaultBackupFolder(ctx_.session.folder));
    examinar_->setVisible(!first);
    examinar_->setEnabled(!first);
    // Every selection of option 2 starts without a folder.
    rutae_->clear();
    lblSeleccion_->setVisible(false);
    rutae_->setVisible(false);
    rutae_->setEnabled(false);
}

void BackupScreen::chooseFolder() {
    // The chooser opens in BACKUP if that folder is already there, else in the year folder.
    QString start = QDir(ctx_.session.folder).filePath(QStringLiteral("BACKUP"));
    if (!QFileInfo(start).isDir()) start = ctx_.session.folder;
    const QString chosen = folderChooser()(this, start, kChooseText, kChooseCaption).trimmed();
    rutae_->setText(chosen);
    // An empty answer clears an earlier choice and hides the box again; pressing the copy button
    // then brings the message that a folder must be selected.
    const bool has = !chosen.isEmpty();
    lblSeleccion_->setVisible(has);
    rutae_->setVisible(has);
    rutae_->setEnabled(has);
}

// Runs the whole backup inside the click. The callbacks capture local variables by reference,
// which holds because makeBackup calls them only before it returns.
void BackupScreen::copyNow() {
    shell::Messenger& msg = ctx_.session.msg();
    BackupRequest rq;
    rq.yearFolder = ctx_.session.folder;
    rq.fiscalStart = ctx_.session.fecha_inie;
    rq.defaultFolder = option_ == 1;
    rq.chosenFolder = rutae_->text();
    // The name the archive gets is in the box before the archiver starts.
    rq.named = [this](const QString& name) { nomArch_->setText(name); };
    // The archiver's progress, with "Cancelar" that stops it.
    QPointer<QProgressDialog> progress;
    rq.progress = [&](int percent) {
        // The dialog is created at the first call, when the archiver is already running, so a
        // refusal before that point never shows it. By then the name box holds the final name,
        // which the label repeats.
        if (!progress) {
            progress = new QProgressDialog(this);
            progress->setObjectName(QStringLiteral("progreso_copia"));
            progress->setWindowTitle(QStringLiteral("COPIA DE SEGURIDAD"));
            progress->setLabelText(text::kCompressing + QStringLiteral("\n") + nomArch_->text());
            progress->setCancelButtonText(QStringLiteral("Cancelar"));
            progress->setRange(0, 100);
            progress->setWindowModality(Qt::WindowModal);
            // Without these two settings the dialog would reset and hide itself on reaching 100,
            // although the archiver may still be finishing the file.
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->setMinimumDuration(0);
            progress->setMinimumWidth(360);
            progress->show();
        }
        progress->setValue(percent);
        // makeBackup blocks the normal event loop, so the click on "Cancelar" and any repainting
        // get through only here. The answer below then tells it to go on or to stop.
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    // Nothing of the screen can be changed while the archive is made (the
    // progress dialog, a window of its own, stays usable).
    const QList<QWidget*> controls{copy_, later_, findChild<QGroupBox*>(QStringLiteral("OPG_BACKUP"))};
    // The group box is looked up by name and may come back null, hence the test. Disabling it also
    // disables the radio buttons, the browse button and the folder box inside it.
    for (QWidget* w : controls)
        if (w) w->setEnabled(false);
    const BackupOutcome out = makeBackup(rq, msg);
    // Removed before the closing message, so the two do not stand on the screen together. If the
    // dialog was never created the pointer is null and the delete does nothing.
    delete progress;
    for (QWidget* w : controls)
        if (w) w->setEnabled(true);
    // The name stays empty when the backup ended before computing it, and the box then keeps what
    // it showed.
    if (!out.archiveName.isEmpty()) nomArch_->setText(out.archiveName);
    msg.show(out.notice);
    // After a refusal, failure or cancel the screen stays open for another try. The focus can go
    // to the browse button because the controls were enabled again above.
    if (out.status != BackupOutcome::Status::Done) {
        if (out.notice.focus == QLatin1String("cmd_examinar")) examinar_->setFocus();
        return;
    }
    leave();
}

void BackupScreen::notNow() { leave(); }

// leaving_ must be set before close(), since closeEvent passes it on and the policy there refuses
// any other closing.
void BackupScreen::leave() {
    leaving_ = true;
    close();
    if (mode_ == Mode::Exit) {
        // In exit mode the menu stays held while the program ends; in the other mode it is given
        // back for further work.
        menu_.keep();
        if (ctx_.quit) ctx_.quit();
    } else {
        menu_.release();
    }
}

void BackupScreen::closeEvent(QCloseEvent* e) {
    // No close box: only the two buttons lead out.
    shell::closeScreen(this, e, shell::ClosePolicy::Refused, leaving_);
}

}  // namespace utilities
