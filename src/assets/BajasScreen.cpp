/*
 * Lets the user choose a unit, walk through or search its assets, and dispose of the one shown.
 * Once the base form has started, start() replaces the handlers of the navigation, search and unit
 * controls. Choosing, stepping and searching then follow one path: readOnly() locks the form,
 * showAsset() fills it, and the usable buttons are switched on again. They share unit_, the unit's
 * list of codes and listPos_. dispose() reloads that list before recording, to check the asset,
 * and afterwards, to show the following one.
 */
#include "BajasScreen.h"

#include "DisposalDialog.h"
#include "Documents.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace assets {

using shell::Icon;
using shell::Notice;

namespace {
const QString kSeleccioneUnidad = QStringLiteral("\n Seleccione Unidad Ejecutora\n");
const QString kNoneSelectedWait = QStringLiteral("\n No existe ningún activo seleccionado \n");
}  // namespace

BajasScreen::BajasScreen(const shell::ScreenContext& ctx, QWidget* parent) : AssetForm(ctx, parent) {
    setObjectName("af_bajas");
}

// The title depends on the month state, which is read from ctrlm_ on each call.
QString BajasScreen::titleText() { return disposalTitle(monthState(*ctrlm_)); }

void BajasScreen::addCommandButtons(QHBoxLayout* footer) {
    bajaButton_ = new QPushButton(QStringLiteral("&Baja"), this);
    bajaButton_->setObjectName("Cmd_Del");
    bajaButton_->setToolTip(QStringLiteral("Dar de baja el Activo"));
    bajaButton_->setMinimumWidth(90);
    footer->addWidget(bajaButton_);
    connect(bajaButton_, &QPushButton::clicked, this, &BajasScreen::dispose);
}

void BajasScreen::setCommandsEnabled(bool on) {
    // The test covers a call made before addCommandButtons() has created the button.
    if (bajaButton_) bajaButton_->setEnabled(on);
}

bool BajasScreen::start() {
    if (!AssetForm::start()) return false;
    try {
        // The table is optional: if it is missing or fails to open, baja_ stays null, the screen
        // still starts, and the disposal dialog is given a null pointer.
        if (data::Table::exists(ctx_.session.folder, kBaja)) baja_ = data::Table::open(ctx_.session.folder, kBaja);
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
    }
    month_ = monthState(*ctrlm_);

    // This screen's own handlers in place of the frame's entry handlers.
    for (QPushButton* b : {bof_, eof_, skip_, skipBack_}) disconnect(b, &QPushButton::clicked, this, nullptr);
    // Qt adds connections and does not replace them. Without the disconnect above, one click would
    // run the base form's handler as well as this one.
    connect(bof_, &QPushButton::clicked, this, &BajasScreen::stepFirst);
    connect(eof_, &QPushButton::clicked, this, &BajasScreen::stepLast);
    connect(skip_, &QPushButton::clicked, this, &BajasScreen::stepNext);
    connect(skipBack_, &QPushButton::clicked, this, &BajasScreen::stepPrevious);
    goAccept_ = findChild<QPushButton*>(QStringLiteral("Cmd_Acept_go"));
    goCancel_ = findChild<QPushButton*>(QStringLiteral("Cmd_Cancel_go"));
    if (goAccept_) {
        disconnect(goAccept_, &QPushButton::clicked, this, nullptr);
        connect(goAccept_, &QPushButton::clicked, this, [this] {
            // Clicking this button while the search box has the focus already searches through
            // eventFilter(). The flag swallows that one click so the search does not run twice.
            if (skipAccept_) {
                skipAccept_ = false;
                return;
            }
            search();
        });
    }
    disconnect(unitBox_, &QComboBox::activated, this, nullptr);
    connect(unitBox_, &QComboBox::activated, this, &BajasScreen::chooseUnit);
    goCode_->installEventFilter(this);
    // Enter in the search box searches, as leaving it does.
    connect(goCode_, &QLineEdit::returnPressed, this, [this] {
        if (!goPanel_->isHidden()) search();
    });
    // Esc presses "Salir" through the form's own shortcut.

    // The read-only state; only the unit combo, Salir and Zoom are usable,
    // and the barcode picture waits for the first asset.
    readOnly();
    unitBox_->setEnabled(true);
    // The hidden picture keeps its space, so the layout does not jump when it appears. hide() must
    // come after readOnly(), which shows the picture.
    QSizePolicy keep = barcodeImage_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    barcodeImage_->setSizePolicy(keep);
    barcodeImage_->hide();
    return true;
}

// --- states ---------------------------------------------------------------------------

void BajasScreen::readOnly() {
    // Runs first, so that the settings below have the last word on the zoom button and the unit
    // combo.
    enabledF();
    zoomButton_->setEnabled(true);
    barcodeImage_->show();
    // While the chosen unit holds no asset (none from the start, or its last
    // one disposed of) another unit can be chosen: nothing else is left to
    // do on this one.
    unitBox_->setEnabled(unit_ == 0 || unitCodes().empty());
}

void BajasScreen::enableStepping(bool on) {
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(on);
}

bool BajasScreen::showAsset(const QString& code) {
    // Remembered because the base method sets the index to -1 for a type it cannot place.
    const int kindBefore = kind_->currentIndex();
    if (!AssetForm::muestra(code)) return false;
    // A type of addition other than 1 or 2 leaves the type shown before.
    if (kind_->currentIndex() < 0) kind_->setCurrentIndex(kindBefore);
    // No barcode picture for this code: none shown, none kept.
    if (code_->text().trimmed().isEmpty() || barcode_.make(code_->text(), false).isEmpty()) {
        // The base method clears the label but leaves lcImage_ with the former path, so it is
        // emptied here; a later certificate could otherwise carry the barcode of another asset.
        barcodeImage_->clear();
        lcImage_.clear();
    }
    return true;
}

// --- the unit --------------------------------------------------------------------------

void BajasScreen::chooseUnit(int index) {
    if (index < 0) {
        ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
        unitBox_->setFocus();
        return;
    }
    // One unit per opening, unless the one chosen has no asset left.
    if (unit_ != 0 && !unitCodes().empty()) return;
    // Set before the calls below: readOnly() and the lookup in muestra() both read unit_.
    unit_ = static_cast<int>(unitBox_->itemData(index).toLongLong());
    // Stays up during the reload and is taken down by clearWait() at the end.
    ctx_.session.msg().wait(QStringLiteral(" \n  PROCESANDO...Espere por favor  \n"), 0, true);
    reloadUnitList();
    readOnly();
    const std::vector<QString> codes = unitCodes();
    if (codes.empty()) cereaCampos();   // nothing of another unit stays shown
    showAsset(codes.empty() ? QString() : codes.front().trimmed());
    browseButtons();
    ctx_.session.msg().clearWait();
}

// --- navigation ---------------------------------------------------------------------------

void BajasScreen::stepFirst() { step(Step::First); }
void BajasScreen::stepLast() { step(Step::Last); }
void BajasScreen::stepNext() { step(Step::Next); }
void BajasScreen::stepPrevious() { step(Step::Previous); }

// First and Last need only a chosen unit; Next and Previous also need an asset on show, which is
// judged by correA_ holding text.
void BajasScreen::step(Step s) {
    // A refused step leaves the buttons as they were: the user can still
    // step, search, dispose of or print what is shown.
    QPushButton* const kept[] = {bof_, skipBack_, go_, skip_, eof_, actaButton_, docAltaButton_, labelButton_,
                                 bajaButton_};
    // The states must be noted before readOnly() changes them, since refuse() puts them back. A
    // button that does not exist is noted as off and skipped when restoring.
    std::vector<bool> before;
    for (QPushButton* b : kept) before.push_back(b && b->isEnabled());
    auto refuse = [&](const QString& text) {
        for (std::size_t i = 0; i < std::size(kept); ++i)
            if (kept[i]) kept[i]->setEnabled(before[i]);
        ctx_.session.msg().transient(text);
    };
    readOnly();
    if (s == Step::First || s == Step::Last) {
        if (unit_ == 0) {
            refuse(kSeleccioneUnidad);
            return;
        }
    } else if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
        refuse(kNoneSelectedWait);
        return;
    }
    const std::vector<QString> codes = unitCodes();
    const int count = static_cast<int>(codes.size());
    if (count > 0) enableStepping(true);
    int pos = -1;
    switch (s) {
    case Step::First:
        bof_->setEnabled(false);
        skipBack_->setEnabled(false);
        // An empty list gives -1, here and for Last (count - 1), which later becomes an empty
        // code.
        pos = count > 0 ? 0 : -1;
        break;
    case Step::Last:
        skip_->setEnabled(false);
        eof_->setEnabled(false);
        pos = count - 1;
        break;
    case Step::Next:
    case Step::Previous: {
        // The position is looked up from the code on show, not taken from listPos_, so it stays
        // right after a reload has moved the assets.
        const QString shown = code_->text();
        const auto it = std::find(codes.begin(), codes.end(), shown);
        if (it == codes.end()) {
            ctx_.session.msg().transient(kNoneSelectedWait);
            return;
        }
        // With 5 codes, Next from position 3 shows 4 and leaves the forward buttons on. Next from
        // 4 gives 5, which is brought back to 4, and only then do skip_ and eof_ go off. Previous
        // from 0 works the same way at the other end.
        pos = static_cast<int>(it - codes.begin()) + (s == Step::Next ? 1 : -1);
        if (pos >= count) {
            skip_->setEnabled(false);
            eof_->setEnabled(false);
            pos = count - 1;
        } else if (pos < 0) {
            bof_->setEnabled(false);
            skipBack_->setEnabled(false);
            pos = 0;
        }
        break;
    }
    }
    listPos_ = pos;
    showAsset(pos >= 0 ? codes[static_cast<std::size_t>(pos)].trimmed() : QString());
    for (QPushButton* b : {go_, actaButton_, docAltaButton_, labelButton_, exitButton_}) b->setEnabled(true);
    setCommandsEnabled(true);
    // swFind_ was set by muestra() during the display above. The message waits until the buttons
    // are on again.
    if (!swFind_) ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
}

// --- the find panel --------------------------------------------------------------------------

void BajasScreen::search() {
    // A message shown from here can take the focus from the search box, and that focus loss calls
    // search() again; the flag stops the second run.
    if (searching_) return;
    searching_ = true;
    // Resets the flag on every way out, early returns included.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{searching_};
    if (unit_ == 0) {
        ctx_.session.msg().transient(kSeleccioneUnidad);
        return;
    }
    if (code_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(QStringLiteral("Ingrese el Código"));
        return;
    }
    // Only the chosen unit's list is searched, for the whole trimmed code. A miss returns before
    // readOnly(), so the asset on show and its buttons stay as they are.
    const QString want = goCode_->text().trimmed();
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == want; });
    if (it == codes.end()) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    readOnly();
    listPos_ = static_cast<int>(it - codes.begin());
    const bool found = showAsset(it->trimmed());
    // The print buttons stay off until the next step; after a display that
    // found nothing the navigation still lets the user go on.
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_, exitButton_}) b->setEnabled(true);
    setCommandsEnabled(true);
    if (!found) ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
}

bool BajasScreen::eventFilter(QObject* watched, QEvent* e) {
    // Coming back to the search box drops a leftover flag, so that a later click on accept is not
    // swallowed.
    if (watched == goCode_ && e->type() == QEvent::FocusIn) skipAccept_ = false;
    if (watched == goCode_ && e->type() == QEvent::FocusOut && goPanel_->isVisible() && !leaving_) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Switching to another window or opening a popup does not count as leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // At this point Qt already reports the widget that receives the focus, so a move to
            // the accept button can be recognised and its coming click ignored.
            if (QApplication::focusWidget() == goAccept_) skipAccept_ = true;
            search();
        }
        // Returning false lets the line edit still handle its own focus loss.
        return false;
    }
    // Leaving the combo by Tab or mouse takes the unit it displays, because activated is not
    // emitted when the user picks nothing. It applies only while no unit is chosen, and leaving
    // for the exit button chooses none.
    if (watched == unitBox_ && e->type() == QEvent::FocusOut && unit_ == 0 && unitBox_->currentIndex() >= 0 &&
        unitBox_->isEnabled()) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
            if (QApplication::focusWidget() != exitButton_) chooseUnit(unitBox_->currentIndex());
            return false;
        }
    }
    return AssetForm::eventFilter(watched, e);
}

// --- the disposal -----------------------------------------------------------------------------------

std::optional<DisposalChoice> BajasScreen::askInDialog(const QDate& additionDate) {
    // An asker_ set on the screen answers in place of the dialog. An empty result means no choice
    // was made, and dispose() then stops without a message.
    if (asker_) return asker_(additionDate);
    DisposalDialog d(ctx_.session, *ctrlm_, baja_.get(), additionDate, this);
    d.exec();
    return d.choice();
}

void BajasScreen::dispose() {
    shell::Session& s = session();
    const AssetEntry shown = entry();
    // The month state is read again here, so the check does not rely on the one kept at start().
    if (auto n = disposalRefusal(monthState(*ctrlm_), shown)) {
        showNotice(*n);
        return;
    }
    const QDate additionDate = shown.date;   // TxtFe_Rece_
    const QString code = shown.code.trimmed();

    // The unit's assets again: the shown one must still be there.
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == code; });
    if (it == codes.end()) {
        s.msg().transient(text::kNoneSelected);
        return;
    }
    // Worked out now, while the asset is still in the list. With A, B and C, disposing of B leads
    // to C and disposing of C leads back to A. A single asset leads to itself, which the last step
    // below handles.
    const QString following = (it + 1 != codes.end() ? *(it + 1) : codes.front()).trimmed();

    // Showing the asset switched the catalog buttons off; the authoriser's is needed again for the
    // disposal.
    boxes(Catalog::RespoA).pick->setEnabled(true);
    const std::optional<DisposalChoice> choice = askInDialog(additionDate);
    if (!choice) return;
    if (!s.msg().ask(QStringLiteral("Desea dar de baja  Realmente ?"), QStringLiteral("Activos fijos"))) {
        s.msg().show(QStringLiteral("NO FUE DADO DE BAJA EL ACTIVO FIJO "), QStringLiteral("Baja de Datos"), Icon::None);
        return;
    }
    const AssetEntry atDisposal = entry();   // the authoriser may have been picked again

    // 0 stands for no open month.
    const int openMonthNo = month_.open ? month_.open->month : 0;
    RecordedDisposal done;
    try {
        // The result is either a notice, which is shown and ends the disposal, or the recorded
        // disposal with its number and row.
        auto r = recordDisposal(DisposalTables{*bajas_, *itemm_, *items_, *recep_}, atDisposal, *choice, openMonthNo,
                                s.msg());
        if (auto* n = std::get_if<Notice>(&r)) {
            s.msg().show(*n);
            return;
        }
        done = std::get<RecordedDisposal>(r);
    } catch (const data::TableError& err) {
        s.msg().show(err.message(), QStringLiteral("Error"), Icon::Stop);
        return;
    }
    s.msg().show(QStringLiteral("Activo dado de Baja"), QStringLiteral("Activo Fijo"), Icon::None);

    // The row just appended: the register may hold an older disposal of a
    // reused code.
    data::Record row;
    // Without a row number the record stays empty, and the document is built from the entry, the
    // choice and the number.
    if (done.bajasRecno > 0) row = bajas_->read(done.bajasRecno);
    const DisposalDocument doc = documentAfterDisposal(atDisposal, *choice, done.number, row);
    // The disposal is already recorded; answering no only skips the document.
    if (s.msg().ask(QStringLiteral("DESEA VISUALIZAR EL DOCUMENTO DE BAJA ? "),
                    QStringLiteral("Impresión del Documento de Baja")))
        printDocument(doc);
    raise();
    activateWindow();

    // The list must be fresh before readOnly(), which unlocks the unit combo when no code is left.
    reloadUnitList();
    readOnly();
    // The unit's last asset gone: nothing is left to show.
    if (!showAsset(following)) cereaCampos();
    browseButtons();
}

// Fills the layout with the header and disposal variables and takes its rows from codig_. As in
// runPrint(), a printer_ set on the form replaces the layout engine.
void BajasScreen::printDocument(const DisposalDocument& d) {
    print::Variables vars = headerVariables(ctx_.session);
    vars.merge(disposalVariables(d, codig_.get()));
    print::TableRows rows(*codig_);
    if (printer_) printer_(kDocBajaLayout, rows, vars, print::Output::PreviewThenPrint);
    else print::printLayout(kDocBajaLayout, rows, vars, print::Output::PreviewThenPrint, ctx_.session.msg(), this);
}

}  // namespace assets
