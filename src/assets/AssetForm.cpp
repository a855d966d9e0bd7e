// The asset form's frame: its tables, its states, the small setters the
// screens share, and leaving the screen.
#include "AssetForm.h"
#include "shell/MonthTitle.h"
#include "FormHelpers.h"

#include "data/Rates.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace assets {

using namespace form;

// Only the window frame is set up here. start() builds the controls and opens the tables, and
// tells by its result whether the form can be used.
AssetForm::AssetForm(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent ? parent : ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx) {
    // Closing destroys the form, so no pointer to it may be used once the close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    // Values shown in disabled boxes stay readable, and the boxes look disabled.
    setStyleSheet(shell::disabledBoxesSheet());
    setWindowTitle(shell::productModuleCaption());
    dialogs_ = std::make_unique<QtFormDialogs>(ctx_.session);
    const QString cur = QDir::currentPath();
    // For a working directory "C:/data" this keeps "C:"; a path without a drive letter leaves it
    // empty. The picture folder box shows this prefix and imageFolder() takes it off again.
    if (cur.size() >= 2 && cur.at(1) == u':') drive_ = cur.left(2);
}

AssetForm::~AssetForm() {
}

// --- tables ------------------------------------------------------------------

bool AssetForm::openTables() {
    const QString& f = ctx_.session.folder;
    try {
        cnCodig_ = Table::open(f, QStringLiteral("CN_CODIG"));
        // CN_PCTAS, AF_LOCAL and AF_ESTADO may be absent in a company folder. Their pointers then
        // stay null and have to be tested before use.
        if (Table::exists(f, QStringLiteral("CN_PCTAS"))) cnPctas_ = Table::open(f, QStringLiteral("CN_PCTAS"));
        items_ = Table::open(f, kItems);
        itemm_ = Table::open(f, QStringLiteral("AF_ITEMM"));
        recep_ = Table::open(f, kRecep);
        altas_ = Table::open(f, kAltas);
        bajas_ = Table::open(f, kBajas);
        distr_ = Table::open(f, QStringLiteral("AF_DISTR"));
        rubro_ = Table::open(f, QStringLiteral("AF_RUBRO"));
        srubro_ = Table::open(f, QStringLiteral("AF_SRUBRO"));
        nucleo_ = Table::open(f, QStringLiteral("AF_NUCLEO"));
        ugral_ = Table::open(f, QStringLiteral("AF_UGRAL"));
        ubica_ = Table::open(f, QStringLiteral("AF_UBICA"));
        divi_ = Table::open(f, QStringLiteral("AF_DIVI"));
        finan_ = Table::open(f, QStringLiteral("AF_FINAN"));
        respo_ = Table::open(f, QStringLiteral("AF_RESPO"));
        if (Table::exists(f, QStringLiteral("AF_LOCAL"))) local_ = Table::open(f, QStringLiteral("AF_LOCAL"));
        ctrlm_ = Table::open(f, kCtrlm);
        // Has to wait for ctrlm_, which titleText() reads; in the same way storedRuta() below
        // needs codig_.
        title_->setText(titleText());
        codig_ = Table::open(f, kCodig);
        rutaBox_->setText(drive_ + storedRuta());
        cnTc_ = Table::open(f, rates::kTcTable);
        cnUfv_ = Table::open(f, rates::kUfvTable);
        if (Table::exists(f, kEstado)) estado_ = Table::open(f, kEstado);

        // The temporary list takes the fields of AF_ITEMS, but its tags are replaced by a single
        // one on CNO_CODIGO. The definition is copied first, so the shared one stays unchanged.
        data::TableDef list = *data::findTableDef(kItems);
        list.tags = {data::TagDef{QStringLiteral("CNO_CODIGO"), QStringLiteral("CNO_CODIGO")}};
        unitList_ = std::make_unique<data::TempTable>(f, list);
        data::TableDef types = *data::findTableDef(QStringLiteral("AF_SRUBRO"));
        types.tags = {data::TagDef{QStringLiteral("NO_SRUBRO"), QStringLiteral("NO_SRUBRO")}};
        typeList_ = std::make_unique<data::TempTable>(f, types);
        // A damaged table is told now, not after a whole form was typed.
        for (const Table* t : {items_.get(), itemm_.get(), recep_.get(), altas_.get(), bajas_.get(), codig_.get(),
                               ctrlm_.get()})
            data::requireIntact(*t);
    } catch (const data::TableError& e) {
        // Tables opened before the failure are still open here; start() closes them when it gets
        // false.
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return false;
    }
    // These are bare pointers into the tables held by the members, valid only until closeTables().
    // The block comes after typeList_ is made because it takes the address of that list's table.
    tables_ = FormTables{cnCodig_.get(), cnPctas_.get(), rubro_.get(), srubro_.get(), nucleo_.get(), ugral_.get(),
                         ubica_.get(), divi_.get(), finan_.get(), respo_.get(), cnTc_.get(), cnUfv_.get(),
                         &typeList_->table()};

    distr_->forEach([this](int, const Record& r) {
        // The visible name is cut to 40 characters, while the unit number travels as the item's
        // data, which is where correlativo() reads it.
        unitBox_->addItem(r.str("NOM_DISTR").left(40), QVariant(r.num("NO_DISTR").toLongLong()));
        return true;
    });
    // A combo box selects its first item as soon as one is added. Without this line the first unit
    // would count as chosen.
    unitBox_->setCurrentIndex(-1);
    if (estado_)
        estado_->forEach([this](int, const Record& r) {
            estadoList_->addItem(r.str("NOM_ESTADO"), QVariant(r.num("NO_ESTADO").toLongLong()));
            return true;
        });
    estadoList_->setCurrentIndex(-1);
    return true;
}

// Also works after an openTables() that stopped halfway, since resetting an empty pointer does
// nothing.
void AssetForm::closeTables() {
    unitList_.reset();
    typeList_.reset();
    for (auto* t : {&cnCodig_, &cnPctas_, &items_, &itemm_, &recep_, &altas_, &bajas_, &ctrlm_, &codig_, &cnTc_,
                    &cnUfv_, &distr_, &rubro_, &srubro_, &nucleo_, &ugral_, &ubica_, &divi_, &finan_, &respo_,
                    &local_, &estado_})
        t->reset();
    // Drops the bare pointers, which would otherwise point at closed tables.
    tables_ = FormTables{};
}

QString AssetForm::storedRuta() const {
    QString ruta;
    // Only the first row counts; an empty AF_CODIG gives a blank folder. codig_ must be open.
    if (auto rows = codig_->scan(); !rows.empty()) ruta = codig_->read(rows.front()).str("RUTA_IMAGE").trimmed();
    return ruta;
}

QString AssetForm::unitListName() const { return unitList_ ? unitList_->name() : QString(); }

// The controls are built before the tables are opened, because openTables() writes the title, the
// folder box and the unit and condition lists. On failure the tables and the menu lock are given
// back, and false is returned.
bool AssetForm::start() {
    build();
    menu_.take(ctx_.menuLock);
    started_ = true;
    ctx_.session.cod_cta_ = QString(10, u' ');
    if (!openTables()) {
        closeTables();
        menu_.release();
        leaving_ = true;
        return false;
    }
    // The start state shows no asset.
    cereaCampos();
    // cereaCampos() leaves the kind unchosen; the start state selects the first one instead.
    kind_->setCurrentIndex(0);
    enabledF();
    // enabledF() has just locked the unit list, and a unit must be chosen before anything else can
    // be done.
    unitBox_->setEnabled(true);
    // The form keeps its size (no resize handle): 1220 x 720 where the
    // screen has room, never less than its contents need.
    QSize size(1220, 720);
    // The smaller measure wins in each direction: an available area of 1280 x 720 gives 1220 x
    // 660. The minimum size below prevails even over the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    setFixedSize(size.expandedTo(minimumSizeHint()));
    shell::centerOver(this, ctx_.mainWindow);
    startScreen();
    return true;
}

// The hidden image keeps its place in the layout, so the controls around it do not move when a
// barcode appears.
void AssetForm::hideBarcodeUntilShown() {
    QSizePolicy keep = barcodeImage_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    barcodeImage_->setSizePolicy(keep);
    barcodeImage_->hide();
}

QString AssetForm::titleText() { return additionTitle(*ctrlm_); }

// --- states --------------------------------------------------------------------

QDate AssetForm::proposedDate() const {
    const Session& s = ctx_.session;
    // Falls back to today while AF_CTRLM is not open.
    return ctrlm_ ? shell::proposedDate(*ctrlm_, s.fecha_, s.fecha_inie, s.fecha_fine) : QDate::currentDate();
}

// Blanks the asset's values but leaves the chosen unit and the enabled states alone, so a new
// entry continues in the same unit.
void AssetForm::cereaCampos() {
    code_->clear();
    prefix_->clear();
    setReceipt(0);
    kind_->setCurrentIndex(-1);
    date_->setText(dmy(proposedDate()));
    ufv_ = Decimal(0);
    rate_ = Decimal(0);
    ufvBox_->setText(QStringLiteral("0.000000"));
    rateBox_->setText(QStringLiteral("0.00"));
    currency_->setCurrentIndex(0);
    // Both currency fields return to 1, bolivianos, together with the list. Otherwise the dollar
    // setting of the previous asset would outlive its amounts.
    boxCurrency_ = storedCurrency_ = 1;
    kindApplied_ = 0;
    for (QLineEdit* e : {value_, depreciation_, residual_}) setAmountBox(e, Decimal(0));
    // Relies on the Catalog values running from 0 to 8.
    for (int i = 0; i < 9; ++i) emptyCatalog(static_cast<Catalog>(i));
    actualizar_->clear();
    depreciar_->clear();
    coef_->setText(QStringLiteral("0.00"));
    life_->setText(QStringLiteral("0"));
    remaining_->setText(QStringLiteral("0"));
    estado_box_->clear();
    estadoList_->setCurrentIndex(-1);
    placa_->clear();
    descrip_->clear();
    quantity_->setText(QStringLiteral("1"));
    setCorrelatives(QString());
    setPictureShown(QString());
    // No asset shown: no barcode of one either.
    barcodeImage_->clear();
    lcImage_.clear();
}

// Everything is locked first, so nothing left open by an earlier state carries over into
// readOnlyState().
void AssetForm::enabledF() {
    disableAll();
    readOnlyState();
}

// The common starting point of the form's states. Salir is enabled again at the end, so every
// state built on this one can be left.
void AssetForm::disableAll() {
    const QList<QWidget*> entries = {unitBox_, code_, receipt_, kind_, date_, dateButton_, ufvBox_, ufvButton_,
                                     rateBox_, rateButton_, currency_, value_, depreciation_, residual_,
                                     actualizar_, depreciar_, coef_, life_, remaining_, estado_box_, estadoList_,
                                     placa_, descrip_, pictureButton_, zoomButton_, rutaBox_,
                                     bof_, skipBack_, go_, skip_, eof_, actaButton_,
                                     docAltaButton_, labelButton_};
    for (QWidget* w : entries) w->setEnabled(false);
    // Some catalogue boxes have no cargo field and hold null there, hence the test of each
    // pointer.
    for (auto& b : boxes_)
        for (QWidget* w : {static_cast<QWidget*>(b.name), static_cast<QWidget*>(b.cargo),
                           static_cast<QWidget*>(b.pick), static_cast<QWidget*>(b.add)})
            if (w) w->setEnabled(false);
    goPanel_->hide();
    setCommandsEnabled(false);
    exitButton_->setEnabled(true);
}

// Opens the form for typing a new asset. What is not listed here stays locked from disableAll():
// the unit, the receipt number, the UFV and rate boxes (though their buttons work), the residual
// value, both lives and the browse buttons.
void AssetForm::enabledT() {
    disableAll();
    code_->clear();
    prefix_->clear();
    code_->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{kind_, date_, dateButton_, ufvButton_, rateButton_, currency_,
                                                      value_, depreciation_, estadoList_, placa_, descrip_,
                                                      pictureButton_, zoomButton_})
        w->setEnabled(true);
    for (auto& b : boxes_) {
        b.pick->setEnabled(true);
        b.add->setEnabled(true);
    }
    exitButton_->setEnabled(true);
}

// Only adds to the current state and locks nothing, so entry boxes that should be closed have to
// be locked beforehand.
void AssetForm::browseButtons() {
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_, actaButton_, docAltaButton_, labelButton_})
        b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
}

// --- small setters --------------------------------------------------------------

void AssetForm::setReceipt(long long n) { receipt_->setText(QString::number(n)); }

void AssetForm::setCorrelatives(const QString& c) {
    correA_->setText(c);
    correB_->setText(c);
}

void AssetForm::setAmountBox(QLineEdit* box, const Decimal& v) { box->setText(money(v)); }

// The "path" property names the picture really shown: it is blanked first and set only once the
// file has loaded, so an unreadable file leaves both the image and the property empty.
void AssetForm::setPictureShown(const QString& path) {
    picture_->clear();
    picture_->setProperty("path", QString());
    if (path.isEmpty()) return;
    QPixmap p(path);
    if (p.isNull()) return;
    // The picture keeps its proportions and stays 4 pixels smaller than the label each way: a 300
    // x 200 label gives it at most 296 x 196.
    picture_->setPixmap(p.scaled(picture_->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture_->setProperty("path", path);
}

// Long texts then show their beginning. The focused box is passed over, so the cursor does not
// jump while someone types.
void AssetForm::homeCursors() {
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!e->hasFocus()) e->setCursorPosition(0);
}

// Takes effect only where the catalogue has a number box; one without it is skipped whole.
void AssetForm::emptyCatalog(Catalog c) {
    CatalogBoxes& b = boxes(c);
    if (!b.number) return;
    b.number->setText(QStringLiteral("0"));
    b.name->clear();
    if (b.cargo) b.cargo->clear();
}

void AssetForm::showNotice(const Notice& n) {
    ctx_.session.msg().show(n);
    if (!n.focus.isEmpty()) focusControl(n.focus);
}

void AssetForm::focusControl(const QString& objectName) {
    // A control that is missing, disabled or hidden is passed over in silence, and the focus stays
    // where it was.
    if (auto* w = findChild<QWidget*>(objectName); w && w->isEnabled() && w->isVisible()) w->setFocus();
}

// Maps a stored picture path onto the disk this program runs from. The drive is dropped and the
// rest is hung under the parent of the root folder: with root "D:/apps/main", the stored
// "C:\SAF\IMAGES\A1.JPG" becomes "D:/apps/SAF/IMAGES/A1.JPG". A path that cannot be used gives an
// empty string.
QString AssetForm::storedPictureOnDisk(const QString& stored) const {
    QString p = stored.trimmed();
    p.replace(u'/', u'\\');
    if (p.size() >= 2 && p.at(1) == u':') p = p.mid(2);
    // After the drive is cut off, another colon cannot belong to a plain folder or file name.
    if (p.contains(u':')) return {};
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    QString root = ctx_.session.rootFolder;
    // Without a root folder, the one two levels above the company folder stands in:
    // "/srv/app/data/c1" gives "/srv/app", and the line below then goes up to "/srv".
    if (root.isEmpty()) root = QDir(ctx_.session.folder).absoluteFilePath(QStringLiteral("../.."));
    QString out = QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral("..")));
    for (const QString& part : parts) {
        // A ".." would climb out of the base folder. One bad part refuses the whole path rather
        // than being left out, which would name a different file.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.trimmed().isEmpty()) return {};
        out += QLatin1Char('/') + part;
    }
    return out;
}

QString AssetForm::imageFolder() const {
    QString t = rutaBox_->text().trimmed();
    // Undoes the prefix that openTables() put before the stored folder, so "C:\SAF" goes on as
    // "\SAF".
    if (!drive_.isEmpty() && t.startsWith(drive_)) t = t.mid(drive_.size());
    return storedPictureOnDisk(t);
}

// --- leaving ------------------------------------------------------------------------------------

void AssetForm::exit() {
    if (!ctx_.session.msg().ask(QStringLiteral("Desea Salir "), kFormTitle, Icon::Question)) return;
    ctx_.session.msg().wait(QStringLiteral(" \n  Cerrando Archivos...Espere por favor  \n"), 0, true);
    closeTables();
    // Must be set before close(): closeEvent() passes it on, and eventFilter() uses it to skip the
    // leaving checks, which would otherwise reach tables already closed.
    leaving_ = true;
    menu_.release();
    ctx_.session.msg().clearWait();
    close();
}

void AssetForm::closeEvent(QCloseEvent* e) {
    // leaving_ tells a close made by exit() from one asked of the window itself, for which the
    // Salir button is handed over.
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "Cmd_exit"));
}

void AssetForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;   // the "esc" shortcut presses Salir
    QWidget::keyPressEvent(e);
}

// Swallows Enter where it has a meaning of its own, and runs a box's check when the user leaves
// it. A check that refuses sends the focus back to its box.
bool AssetForm::eventFilter(QObject* watched, QEvent* e) {
    // The description takes no line breaks from the keyboard; returning true ends the key here.
    if (watched == descrip_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    // Enter in the find panel's box searches, as leaving it does; the key
    // goes no further, so that a message it brings up stays.
    if (watched == goCode_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!goPanel_->isHidden()) acceptGoTo();
            return true;
        }
    }
    if (watched == goCode_ && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A click on Cancelar or Salir abandons the search (Tab still looks
        // the code up on the way).
        const QWidget* to = QApplication::focusWidget();
        const bool abandoning = reason == Qt::MouseFocusReason &&
                                (to == exitButton_ || (to && to->objectName() == QLatin1String("Cmd_Cancel_go")));
        // Switching to another program or opening a popup also takes the focus, but is not leaving
        // the box, so no search starts.
        if (goPanel_->isVisible() && !leaving_ && !abandoning && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            acceptGoTo();
        return false;
    }
    // Entering the unit list blanks the form only while no unit has been taken; later visits keep
    // the values.
    if (watched == unitBox_ && e->type() == QEvent::FocusIn && unitBox_->isEnabled() && unit_ == 0) cereaCampos();
    // A message brought up by a check takes the focus too and would start a second check inside
    // the first; checking_ stops that.
    if (e->type() != QEvent::FocusOut || checking_ || leaving_) return QWidget::eventFilter(watched, e);
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // Only Tab, Shift+Tab and the mouse count as leaving. Focus moved by the program itself or by
    // a window switch runs no check.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::MouseFocusReason)
        return QWidget::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    // On the way to Salir nothing is checked, so a wrong value cannot hold the user in the form.
    if (!w || !w->isEnabled() || QApplication::focusWidget() == exitButton_) return QWidget::eventFilter(watched, e);
    // A click on the calendar, UFV or rate button goes to that button: its
    // own checks of the date run there (the date box checks again when left).
    if (watched == date_ && reason == Qt::MouseFocusReason) {
        const QWidget* to = QApplication::focusWidget();
        if (to == dateButton_ || to == ufvButton_ || to == rateButton_) return QWidget::eventFilter(watched, e);
    }
    checking_ = true;
    bool ok = true;
    // One branch per box. leaveLife() has no result and so cannot hold the focus, and the kind is
    // checked only when kindRulesApply().
    if (watched == date_) ok = leaveDate();
    else if (watched == currency_) ok = leaveCurrency();
    else if (watched == kind_) ok = kindRulesApply() ? leaveKind() : true;
    else if (watched == code_) ok = leaveCode();
    else if (watched == life_ || watched == remaining_) leaveLife();
    else if (watched == value_ || watched == depreciation_) ok = leaveAmount();
    else if (watched == unitBox_ && unit_ == 0) {
        // No choice at all is refused, and `ok` brings the focus back to the list.
        if (unitBox_->currentIndex() < 0) {
            ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"),
                                    Icon::Information);
            ok = false;
        } else {
            // A unit shown in the list but not yet taken is taken on leaving it.
            chooseUnit(unitBox_->currentIndex());
        }
    }
    checking_ = false;
    // The focus change is still under way here, so the return waits for the next turn of the event
    // loop. Passing `w` as context drops the call if the box is destroyed first.
    if (!ok) QTimer::singleShot(0, w, [w] { w->setFocus(); });
    return QWidget::eventFilter(watched, e);
}

}  // namespace assets
