/*
 * Runs the modification of registered assets on top of the steps of AssetForm. The frame displays
 * an asset, then afterDisplay() reads the extra values and keeps the asset's rows as shown in
 * loaded_. edit() settles in newAltaE_ whether the change is full or covers description and
 * picture only, and save() reads the same value to choose its write. editing_ is set by edit() and
 * cleared by readOnly(), so save() acts only between the two. A save that meets a conflict reloads
 * the list and shows the asset from the register.
 */
#include "CambiosScreen.h"

#include "Documents.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace assets {

using shell::Icon;
using shell::Notice;

namespace {
long long integerOf(const QLineEdit* box) { return data::Decimal::fromString(box->text()).toLongLong(); }
}  // namespace

CambiosScreen::CambiosScreen(const shell::ScreenContext& ctx, QWidget* parent) : AssetForm(ctx, parent) {
    setObjectName("af_cambios");
}

QString CambiosScreen::titleText() { return modificationTitle(*ctrlm_); }

void CambiosScreen::addCommandButtons(QHBoxLayout* footer) {
    editButton_ = new QPushButton(QStringLiteral("&Editar"), this);
    editButton_->setObjectName("Cmd_edit");
    editButton_->setToolTip(QStringLiteral("Editar la descripcion"));
    saveButton_ = new QPushButton(QStringLiteral("&Guardar"), this);
    saveButton_->setObjectName("cmd_save");
    saveButton_->setToolTip(QStringLiteral("Guardar los Datos"));
    for (QPushButton* b : {editButton_, saveButton_}) {
        b->setMinimumWidth(90);
        footer->addWidget(b);
    }
    connect(editButton_, &QPushButton::clicked, this, &CambiosScreen::edit);
    connect(saveButton_, &QPushButton::clicked, this, &CambiosScreen::save);
}

// Guardar stays disabled whichever way the frame switches its commands; in this class only edit()
// enables it. The null tests allow a call made before addCommandButtons() has created the buttons.
void CambiosScreen::setCommandsEnabled(bool on) {
    if (editButton_) editButton_->setEnabled(on);
    if (saveButton_) saveButton_->setEnabled(false);
}

// Lets the frame start first and gives up if that fails, before any control is rewired. Until this
// has run, txtOrigen_ is null, which readOnly() and storedPictureText() allow for.
bool CambiosScreen::start() {
    if (!AssetForm::start()) return false;
    setMode(2);
    copyImagen_ = false;
    txtOrigen_ = new QLineEdit(this);
    txtOrigen_->setObjectName("TxtOrigen_");
    txtOrigen_->hide();
    txtOrigen_->setEnabled(false);

    // This screen's own handlers behind the frame's buttons.
    for (QObject* o : std::initializer_list<QObject*>{unitBox_, bof_, skipBack_, skip_, eof_, pictureButton_,
                                                      boxes(Catalog::Srubro).add, actaButton_, docAltaButton_})
        disconnect(o, nullptr, this, nullptr);
    // The old connections to this object had to go first: with both in place one click would run
    // the frame's step twice, once directly and once through the method of this screen that calls
    // it.
    connect(unitBox_, &QComboBox::activated, this, &CambiosScreen::chooseUnit);
    connect(bof_, &QPushButton::clicked, this, &CambiosScreen::first);
    connect(skipBack_, &QPushButton::clicked, this, &CambiosScreen::previous);
    connect(skip_, &QPushButton::clicked, this, &CambiosScreen::next);
    connect(eof_, &QPushButton::clicked, this, &CambiosScreen::last);
    connect(pictureButton_, &QPushButton::clicked, this, &CambiosScreen::choosePicture);
    connect(boxes(Catalog::Srubro).add, &QPushButton::clicked, this, &CambiosScreen::quickAddType);
    connect(actaButton_, &QPushButton::clicked, this, &CambiosScreen::printActa);
    connect(docAltaButton_, &QPushButton::clicked, this, &CambiosScreen::printDocAlta);
    // kind_ is not among the controls disconnected above, so this handler is added to whatever the
    // frame has connected to it.
    connect(kind_, &QComboBox::activated, this, &CambiosScreen::kindRules);
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("Cmd_Acept_go"))) {
        disconnect(ok, nullptr, this, nullptr);
        // A click on it would first leave the code box, which already looks the code up.
        ok->setFocusPolicy(Qt::NoFocus);
        connect(ok, &QPushButton::clicked, this, &CambiosScreen::acceptGoTo);
    }
    // Qt does not call a filter twice when the same object is installed again, so this holds even
    // if the frame has already installed it.
    goCode_->installEventFilter(this);

    code_->setEnabled(false);
    zoomButton_->setEnabled(true);
    barcodeImage_->setEnabled(false);
    // Hidden until an asset is shown; its place is kept so the panel does not move.
    QSizePolicy keep = barcodeImage_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    barcodeImage_->setSizePolicy(keep);
    barcodeImage_->hide();
    return true;
}

// --- states -------------------------------------------------------------------------

void CambiosScreen::readOnly() {
    // The frame's step comes first and the zoom is opened after it, so that the picture can be
    // enlarged while browsing whatever that step did to the button.
    AssetForm::enabledF();
    zoomButton_->setEnabled(true);
    barcodeImage_->setEnabled(false);
    barcodeImage_->show();
    if (txtOrigen_) {
        txtOrigen_->setEnabled(false);
        txtOrigen_->hide();
    }
    // Ends an open edit: from here save() and kindRules() return at once until edit() runs again.
    editing_ = false;
}

// Opens the form for a full change. The code and the prefix are read before enabledT() and written
// back after it, so the asset keeps its own whatever the frame's step puts in those boxes. The
// code box is then locked, since a modification never gives an asset another code.
void CambiosScreen::entryState() {
    const QString code = code_->text(), prefix = prefix_->text();
    AssetForm::enabledT();
    code_->setText(code);
    prefix_->setText(prefix);
    code_->setEnabled(false);
    barcodeImage_->setEnabled(false);
    barcodeImage_->show();
}

QString CambiosScreen::storedPictureText() const { return txtOrigen_ ? txtOrigen_->text() : QString(); }

void CambiosScreen::afterDisplay() {
    if (!swFind_) return;
    const QString want = code_->text().trimmed();
    std::optional<data::Record> row;
    // The callback returns true to go on and false to stop, so the scan ends at the first row of
    // this unit with the shown code. The unit is compared too: the same code in another unit is
    // not taken.
    items_->forEach([&](int, const data::Record& r) {
        if (r.num("NO_DISTR").toLongLong() != unit_ || r.str("CNO_CODIGO").trimmed() != want) return true;
        row = r;
        return false;
    });
    if (!row) return;
    newAltaE_ = static_cast<int>(row->num("NEW_ALTA").toLongLong());
    grupoE_ = static_cast<int>(row->num("GRUPO").toLongLong());
    // The parts are joined as they stand: drive "C:", folder "\IMG\", name "A1" and extension
    // "jpg" give "C:\IMG\A1.jpg". No separator is added, so RUTA_IMAGE has to bring its own. Blank
    // fields leave the drive and a dot, so an asset without a picture does not give an empty text.
    txtOrigen_->setText(drive_ + row->str("RUTA_IMAGE").trimmed() + row->str("NOM_IMAGE").trimmed() +
                        QLatin1Char('.') + row->str("EXT_IMAGE").trimmed());
    // Copied now because edit() empties origen_ and choosePicture() then uses it for the newly
    // chosen file.
    storedFile_ = origen_;
    const long long rubro = row->num("NO_RUBRO").toLongLong();
    bool rubroFound = false;
    // The scan stops when the category is found, so rubroFound is true afterwards only if it ended
    // on a match; an empty catalog leaves it false.
    rubro_->forEach([&](int, const data::Record& r) {
        rubroFound = r.num("NO_RUBRO").toLongLong() == rubro;
        return !rubroFound;
    });
    // rubrox_ moves only to a category that the catalog still holds, and only for an asset open to
    // a full change; otherwise it keeps its earlier value.
    if (rubroFound && mode_ == 2 && newAltaE_ == 1) rubrox_ = rubro;
    // The rows as they are at display time. save() passes them on, so that a change made by
    // another workstation in the meantime comes back as a ModifyConflict.
    loaded_ = loadRows(ModifyTables{*items_, *altas_, *recep_}, want);
}

void CambiosScreen::afterMove() {
    for (QPushButton* b : {go_, editButton_, actaButton_, docAltaButton_, labelButton_, exitButton_})
        b->setEnabled(true);
    // Guardar stays closed after a move until edit() opens the asset now shown.
    saveButton_->setEnabled(false);
    afterDisplay();
}

// --- unit and navigation ------------------------------------------------------------------

void CambiosScreen::chooseUnit(int index) {
    // A combo box with nothing chosen reports -1. The frame deals with that case, and no asset is
    // read here.
    if (index < 0) {
        AssetForm::chooseUnit(index);
        return;
    }
    readOnly();
    AssetForm::chooseUnit(index);
    zoomButton_->setEnabled(true);
    barcodeImage_->show();
    afterDisplay();
}

// True when the shown code, compared trimmed, is in the list of the chosen unit. The const_cast
// lets this const method call unitCodes(). With no unit or a blank correA_ the list is not read at
// all.
bool CambiosScreen::canStep() const {
    if (unit_ == 0 || correA_->text().trimmed().isEmpty()) return false;
    auto* self = const_cast<CambiosScreen*>(this);
    for (const QString& c : self->unitCodes())
        if (c.trimmed() == code_->text().trimmed()) return true;
    return false;
}

void CambiosScreen::first() {
    // readOnly() runs before the frame moves, so an edit still open is ended before another asset
    // takes its place. The other steps keep the same order.
    readOnly();
    AssetForm::first();
    if (unit_ != 0) afterMove();
}

void CambiosScreen::last() {
    readOnly();
    AssetForm::last();
    if (unit_ != 0) afterMove();
}

void CambiosScreen::next() {
    // Asked before the move, because the test is about the code shown now and the frame's step may
    // replace it. When it is false the frame still handles the press, but the extra values are not
    // read again.
    const bool ok = canStep();
    readOnly();
    AssetForm::next();
    if (ok) afterMove();
}

void CambiosScreen::previous() {
    const bool ok = canStep();
    readOnly();
    AssetForm::previous();
    if (ok) afterMove();
}

void CambiosScreen::acceptGoTo() {
    // A message or a focus change during the lookup could bring eventFilter() back here; inGoTo_
    // stops that second run. Reset clears the flag on every way out, the early returns included.
    if (inGoTo_) return;
    inGoTo_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{inGoTo_};
    shell::Session& s = session();
    if (unit_ == 0) {
        s.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        return;
    }
    const QString want = goCode_->text().trimmed();
    if (want.isEmpty()) {
        s.msg().transient(QStringLiteral("Ingrese el Código"));
        return;
    }
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == want; });
    if (it == codes.end()) {
        s.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    // A position in the unit's code list counted from 0: the third code gives 2. It is set before
    // muestra() so that both stand on the same asset.
    listPos_ = static_cast<int>(it - codes.begin());
    readOnly();
    if (!muestra(*it)) {
        s.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(true);
    afterMove();
    focusControl(ctl::kDescription);
}

// --- Editar ------------------------------------------------------------------------

void CambiosScreen::edit() {
    // The refusal is decided before any state is touched, so a refused edit leaves the screen
    // browsing as it was.
    const AssetEntry shown = entry();
    if (auto n = editRefusal(openMonth(*ctrlm_).has_value(), grupoE_, shown)) {
        showNotice(*n);
        return;
    }
    unit_ = shown.unit;
    // A closed month that holds the asset rules out the full change, even if its row has NEW_ALTA
    // 1. The 0 stays until afterDisplay() reads the row again, so save() follows the same choice.
    if (hasClosedMonthRow(*itemm_, shown.unit, shown.code)) newAltaE_ = 0;
    // Drops the file chosen in an earlier edit; pictureChange() would otherwise hand it on for
    // this asset.
    origen_.clear();
    rutaImage_.clear();
    copyImagen_ = false;
    if (newAltaE_ == 1) {
        entryState();
        // The category stays fixed even in a full change, and quickAddType() files new types under
        // it.
        boxes(Catalog::Rubro).pick->setEnabled(false);
        boxes(Catalog::Rubro).add->setEnabled(false);
        // The lives and the depreciation locked or open by the asset's type,
        // its condition kept.
        AssetForm::leaveKind();
    } else {
        // Everything is locked first and the three controls of the short change are opened on top;
        // the other way round readOnly() would close them again.
        readOnly();
        for (QWidget* w : std::initializer_list<QWidget*>{descrip_, pictureButton_, zoomButton_}) w->setEnabled(true);
    }
    // Has to follow the branches above, since readOnly() clears it.
    editing_ = true;
    // With stepping, go-to and prints closed, these buttons cannot replace the asset or print it
    // while its edit is open.
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_, editButton_, actaButton_, docAltaButton_, labelButton_})
        b->setEnabled(false);
    saveButton_->setEnabled(true);
    exitButton_->setEnabled(true);
    focusControl(newAltaE_ == 1 ? ctl::kKind : ctl::kDescription);
}

void CambiosScreen::kindRules() {
    // The rules lock and open boxes, so they run only in a full edit with the type box open; while
    // browsing they would open what readOnly() has locked.
    if (!editing_ || newAltaE_ != 1 || !kind_->isEnabled()) return;
    AssetForm::leaveKind();
}

// --- pictures and the type quick-add -------------------------------------------------------------

void CambiosScreen::choosePicture() {
    const QString folder = imageFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        AssetForm::choosePicture();   // its message; an earlier choice stays pending
        return;
    }
    // A press that accepts no file keeps the file accepted earlier in the edit.
    const QString before = origen_;
    origen_.clear();
    AssetForm::choosePicture();
    // origen_ was emptied above, so a text in it now means a file was accepted. If it is still
    // empty the earlier choice goes back, and copyImagen_ keeps telling whether there was one.
    if (!origen_.isEmpty()) copyImagen_ = true;
    else origen_ = before;
}

void CambiosScreen::quickAddType() {
    // The new type is filed under the shown asset's category.
    rubroU_ = integerOf(boxes(Catalog::Rubro).number);
    rubroUName_ = boxes(Catalog::Rubro).name->text().trimmed();
    AssetForm::quickAdd(Catalog::Srubro);
}

QString CambiosScreen::storedRuta() const {
    QString ruta;
    // Only the first record of the scan counts; an empty table gives an empty text.
    if (auto rows = codig_->scan(); !rows.empty()) ruta = codig_->read(rows.front()).str("RUTA_IMAGE").trimmed();
    return ruta;
}

// Collects the state of the picture for the save. `chosen` tells whether a file was accepted in
// this edit, while storedText and storedFile describe the picture the asset had when it was shown.
PictureChange CambiosScreen::pictureChange() const {
    PictureChange p;
    p.shown = picture_->property("path").toString();
    p.chosen = copyImagen_;
    p.chosenFile = origen_;
    p.storedText = storedPictureText();
    p.storedFile = storedFile_;
    p.imageFolder = imageFolder();
    p.rutaImage = storedRuta();
    return p;
}

// --- prints -------------------------------------------------------------------------

// The prints run while the screen browses: the documents show the amounts the
// register holds (the frame prints those of a shown asset in mode 0).
void CambiosScreen::printActa() {
    setMode(0);
    AssetForm::printActa();
    // Mode 0 lasts for the print only: afterDisplay() sets the category of the type picker only in
    // mode 2.
    setMode(2);
}

void CambiosScreen::printDocAlta() {
    setMode(0);
    AssetForm::printDocAlta();
    setMode(2);
}

// --- Guardar -------------------------------------------------------------------------

void CambiosScreen::save() {
    if (!editing_) return;
    setMode(2);
    shell::Session& s = session();
    const AssetEntry e = entry();
    const ModifyTables tables{*items_, *altas_, *recep_};
    const bool full = newAltaE_ == 1;
    // A full change goes through the entry tests for the fiscal year and the open month; the short
    // one needs only an open month. A refusal returns with editing_ still set, so the entry can be
    // corrected and saved again.
    if (full) {
        const Period period{s.fecha_inie, s.fecha_fine, openMonth(*ctrlm_)};
        if (auto n = modificationRefusal(e, period, QDate::currentDate())) {
            showNotice(*n);
            return;
        }
        unit_ = e.unit;
    } else if (!openMonth(*ctrlm_)) {
        s.msg().show(text::kAllClosed, text::kAdditionDateTitle, Icon::None);
        return;
    }

    SavedModification saved;
    // Both writes answer in one of three ways: a Notice leaves the edit open, a ModifyConflict
    // ends it and reloads, and a SavedModification goes on below. A TableError is shown and leaves
    // the edit open too.
    try {
        auto r = full ? saveModification(tables, e, pictureChange(), loaded_, s.msg())
                      : saveDescription(tables, e.code, e.description, pictureChange(), loaded_, s.msg());
        if (auto* n = std::get_if<Notice>(&r)) {
            showNotice(*n);
            return;
        }
        if (auto* c = std::get_if<ModifyConflict>(&r)) {
            s.msg().show(c->notice);
            reloadAfterConflict(e.code.trimmed());
            return;
        }
        saved = std::get<SavedModification>(r);
    } catch (const data::TableError& err) {
        s.msg().show(err.message(), QStringLiteral("Error"), Icon::Stop);
        return;
    }
    rutaImage_ = saved.picturePath;
    // The data is saved by now; a picture that could not be filed is reported and does not undo
    // it.
    if (saved.pictureNotSaved) s.msg().show(text::kPictureNotSaved, text::kSavedTitle, Icon::None);
    const QString code = e.code.trimmed();

    if (!full) {
        s.msg().show(text::kModifiedDescription, text::kSavedTitle, Icon::None);
        readOnly();
        // Shows the asset again from the register, and afterDisplay() renews loaded_, so that a
        // second edit is not compared with the rows from before this save.
        muestra(code);
        browseButtons();
        afterDisplay();
        return;
    }

    // Offered while the form still holds the asset just saved: entry() supplies the certificate,
    // and further down the first asset of the unit takes its place.
    if (s.msg().ask(QStringLiteral("DESEA VISUALIZAR EL ACTA DE RECEPCION ? "),
                    QStringLiteral("Impresión del Acta de Recepción"))) {
        if (!code.isEmpty())
            if (const QString p = barcode_.make(code, true); !p.isEmpty()) lcImage_ = p;
        runPrint(kActaLayout, actaVariables(entry(), *codig_, lcImage_, rutaImage_), print::Output::PreviewOnly);
    }
    s.msg().wait(QStringLiteral(" \n  Actualizando Datos...Espere por favor  \n"), 0, true);
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    s.msg().clearWait();
    s.msg().show(text::kModified, text::kSavedTitle, Icon::None);
    readOnly();
    if (!codes.empty()) {
        listPos_ = 0;
        muestra(codes.front());
    }
    browseButtons();
    afterDisplay();
}

// Ends the edit, reads the list again and looks for the asset in it. If its code is gone or cannot
// be shown, the first asset of the unit is shown instead, and with an empty list none is. The
// closing afterDisplay() refreshes loaded_, so the next edit starts from the present rows.
void CambiosScreen::reloadAfterConflict(const QString& code) {
    readOnly();
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == code; });
    bool shown = false;
    if (it != codes.end()) {
        listPos_ = static_cast<int>(it - codes.begin());
        shown = muestra(*it);
    }
    if (!shown && !codes.empty()) {
        listPos_ = 0;
        muestra(codes.front());
    }
    browseButtons();
    afterDisplay();
}

// --- leaving controls -------------------------------------------------------------------

bool CambiosScreen::eventFilter(QObject* watched, QEvent* e) {
    // Enter in the go-to box looks the code up as leaving it does; the key
    // goes no further, so that a message it brings up stays.
    if (watched == goCode_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (goPanel_->isVisible()) acceptGoTo();
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Only Tab, Shift+Tab and the mouse count as leaving a box. Focus lost to another window
        // or a popup comes with other reasons and starts neither the rules nor a lookup.
        const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::MouseFocusReason;
        if (watched == kind_ && byUser) kindRules();
        if (watched == goCode_ && byUser && goPanel_->isVisible() && !inGoTo_) acceptGoTo();
    }
    return AssetForm::eventFilter(watched, e);
}

}  // namespace assets
