/*
 * Shows assets one at a time and reopens the shown one for change, at one of two depths: newAltaE_
 * equal to 1 opens the whole form, another value only the description and the picture.
 * assetShown() gathers what the later steps rest on: newAltaE_, grupoE_, the stored picture and
 * loaded_, the rows as they stood when shown. edit() turns that into an open form and sets
 * editing_; save() does nothing without it. save() hands the entry and loaded_ to the rules, and a
 * conflict they report leads to a reload of the list.
 */
#include "ModifyScreen.h"

#include "Documents.h"
#include "FormHelpers.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace assets {

using shell::Icon;
using shell::Notice;

using form::integerOf;

ModifyScreen::ModifyScreen(const shell::ScreenContext& ctx, QWidget* parent) : AssetForm(ctx, parent) {
    setObjectName("af_cambios");
}

QString ModifyScreen::titleText() { return modificationTitle(*ctrlm_); }

void ModifyScreen::addCommandButtons(QHBoxLayout* footer) {
    editButton_ =
        addFooterButton(footer, "Cmd_edit", QStringLiteral("&Editar"), QStringLiteral("Editar la descripcion"));
    saveButton_ = addFooterButton(footer, "cmd_save", QStringLiteral("&Guardar"), QStringLiteral("Guardar los Datos"));
    connect(editButton_, &QPushButton::clicked, this, &ModifyScreen::edit);
    connect(saveButton_, &QPushButton::clicked, this, &ModifyScreen::save);
}

// Guardar goes off whatever `on` says; edit() alone turns it on here. The null tests allow a call
// before addCommandButtons() has made the buttons.
void ModifyScreen::setCommandsEnabled(bool on) {
    if (editButton_) editButton_->setEnabled(on);
    if (saveButton_) saveButton_->setEnabled(false);
}

void ModifyScreen::startScreen() {
    setMode(2);
    copyImagen_ = false;
    // A hidden box used only to hold text: assetShown() writes the stored picture's path into it
    // and pictureChange() reads it back.
    txtOrigen_ = new QLineEdit(this);
    txtOrigen_->setObjectName("TxtOrigen_");
    txtOrigen_->hide();
    txtOrigen_->setEnabled(false);
    // Qt sends activated only for a choice by the user, so filling the list from a shown asset
    // does not set off the rules of the type.
    connect(kind_, &QComboBox::activated, this, &ModifyScreen::kindRules);
    hideBarcodeUntilShown();
}

// --- states -------------------------------------------------------------------------

void ModifyScreen::readOnlyState() {
    zoomButton_->setEnabled(true);
    barcodeImage_->show();
    if (txtOrigen_) {
        txtOrigen_->setEnabled(false);
        txtOrigen_->hide();
    }
    editing_ = false;
}

// Code and prefix are copied out before enabledT() and written back after it, so the entry state
// opens on the shown asset. The code stays locked because the save finds the rows to rewrite by
// it.
void ModifyScreen::entryState() {
    const QString code = code_->text(), prefix = prefix_->text();
    enabledT();
    code_->setText(code);
    prefix_->setText(prefix);
    code_->setEnabled(false);
    barcodeImage_->show();
}

QString ModifyScreen::storedPictureText() const { return txtOrigen_ ? txtOrigen_->text() : QString(); }

// What the frame's display leaves out: NEW_ALTA, GRUPO, the stored picture,
// the category for the type picker, the rows as shown.
void ModifyScreen::assetShown(int) {
    const QString want = code_->text().trimmed();
    std::optional<data::Record> row;
    // Looked up by its code (the register may hold many thousands of rows).
    for (int recno : rowsOfCode(*items_, want)) {
        const data::Record r = items_->read(recno);
        if (r.num("NO_DISTR").toLongLong() != unit_) continue;
        row = r;
        break;
    }
    if (!row) return;
    newAltaE_ = static_cast<int>(row->num("NEW_ALTA").toLongLong());
    grupoE_ = static_cast<int>(row->num("GRUPO").toLongLong());
    // With drive_ "C:", folder "\IMG\", name "A12" and extension "JPG" the text is
    // "C:\IMG\A12.JPG". A row without a picture still leaves the drive and a lone point, so the
    // text is not empty then.
    txtOrigen_->setText(drive_ + row->str("RUTA_IMAGE").trimmed() + row->str("NOM_IMAGE").trimmed() +
                        QLatin1Char('.') + row->str("EXT_IMAGE").trimmed());
    // Copied now because edit() clears origen_ to make room for a newly chosen file.
    storedFile_ = origen_;
    const long long rubro = row->num("NO_RUBRO").toLongLong();
    bool rubroFound = false;
    // The flag is set anew for each row, so the walk has to stop at the match; going on would
    // overwrite it with false.
    rubro_->forEach([&](int, const data::Record& r) {
        rubroFound = r.num("NO_RUBRO").toLongLong() == rubro;
        return !rubroFound;
    });
    if (rubroFound && mode_ == 2 && newAltaE_ == 1) rubrox_ = rubro;
    // The state that the save compares with the tables. It must be taken when the asset is shown:
    // read at save time, it would hide a change made by another workstation in between.
    loaded_ = loadRows(ModifyTables{*items_, *altas_, *recep_}, want);
}

// --- Editar ------------------------------------------------------------------------

void ModifyScreen::edit() {
    const AssetEntry shown = entry();
    if (auto n = editRefusal(openMonth(*ctrlm_).has_value(), grupoE_, shown)) {
        showNotice(*n);
        return;
    }
    unit_ = shown.unit;
    // A closed month lowers a full change to the description and picture. newAltaE_ keeps that
    // decision, and save() chooses its path by it.
    if (hasClosedMonthRow(*itemm_, shown.unit, shown.code)) newAltaE_ = 0;
    origen_.clear();
    rutaImage_.clear();
    copyImagen_ = false;
    if (newAltaE_ == 1) {
        entryState();
        // A full change leaves the category as recorded, so its picker and its quick-add stay
        // shut.
        boxes(Catalog::Rubro).pick->setEnabled(false);
        boxes(Catalog::Rubro).add->setEnabled(false);
        // The lives and the depreciation locked or open by the asset's type,
        // its condition kept.
        AssetForm::leaveKind();
    } else {
        enabledF();
        for (QWidget* w : std::initializer_list<QWidget*>{descrip_, pictureButton_, zoomButton_}) w->setEnabled(true);
    }
    // Only from here can kindRulesApply() be true. That is why the full branch above calls
    // AssetForm::leaveKind() itself: kindRules() would have returned without doing it.
    editing_ = true;
    // Moving to another asset during the edit would replace loaded_ and the picture state under
    // the open entry.
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_, editButton_, actaButton_, docAltaButton_, labelButton_})
        b->setEnabled(false);
    saveButton_->setEnabled(true);
    exitButton_->setEnabled(true);
    focusControl(newAltaE_ == 1 ? ctl::kKind : ctl::kDescription);
}

void ModifyScreen::kindRules() {
    if (!kindRulesApply()) return;
    AssetForm::leaveKind();
}

bool ModifyScreen::kindRulesApply() const { return editing_ && newAltaE_ == 1 && kind_->isEnabled(); }

// --- pictures, the type quick-add and the prints ------------------------------------------------

void ModifyScreen::beforeQuickAdd(Catalog c) {
    // A new type is filed under the shown asset's category.
    if (c != Catalog::Srubro) return;
    rubroU_ = integerOf(boxes(Catalog::Rubro).number);
    rubroUName_ = boxes(Catalog::Rubro).name->text().trimmed();
}

// The print buttons run while the screen browses: the documents show the
// amounts the register holds; the certificate after a full change shows
// the new ones.
Amounts ModifyScreen::documentAmounts(const AssetEntry& e) const { return editing_ ? amounts(e) : shownAmounts_; }

PictureChange ModifyScreen::pictureChange() const {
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

// --- Guardar -------------------------------------------------------------------------

void ModifyScreen::save() {
    if (!editing_) return;
    setMode(2);
    shell::Session& s = session();
    const AssetEntry e = entry();
    const ModifyTables tables{*items_, *altas_, *recep_};
    const bool full = newAltaE_ == 1;
    if (full) {
        const Period period{s.fecha_inie, s.fecha_fine, openMonth(*ctrlm_)};
        // The date check speaks first; only when it finds nothing does the assignment put the
        // rules' refusal into n, so a single notice is shown.
        if (auto n = invalidDate(); n || (n = modificationRefusal(e, period, QDate::currentDate()))) {
            showNotice(*n);
            return;
        }
        unit_ = e.unit;
    } else if (!openMonth(*ctrlm_)) {
        // The description path skips the tests of a full change but still needs an open month,
        // which may have closed since Editar.
        s.msg().show(text::kAllClosed, text::kAdditionDateTitle, Icon::None);
        return;
    }

    SavedModification saved;
    try {
        auto r = full ? saveModification(tables, e, pictureChange(), loaded_, s.msg())
                      : saveDescription(tables, e.code, e.description, pictureChange(), loaded_, s.msg());
        // A notice, like a table error below, returns with editing_ still set, so the entry can be
        // corrected and saved again.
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
    // The rows are already rewritten at this point; the message is a warning and the save goes on
    // to its normal end.
    if (saved.pictureNotSaved) s.msg().show(text::kPictureNotSaved, text::kSavedTitle, Icon::None);
    const QString code = e.code.trimmed();

    if (!full) {
        s.msg().show(text::kModifiedDescription, text::kSavedTitle, Icon::None);
        enabledF();
        muestra(code);
        browseButtons();
        return;
    }

    // editing_ has not been cleared here, so documentAmounts() gives the certificate the amounts
    // just entered and not shownAmounts_.
    offerActaAfterSave(code);
    showUnitAfterSave(QStringLiteral(" \n  Actualizando Datos...Espere por favor  \n"), text::kModified);
}

void ModifyScreen::reloadAfterConflict(const QString& code) {
    enabledF();
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    // The asset may have been removed, so it is looked for in the fresh list. listPos_ is set
    // before muestra() so that position and shown asset agree.
    auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == code; });
    bool shown = false;
    if (it != codes.end()) {
        listPos_ = static_cast<int>(it - codes.begin());
        shown = muestra(*it);
    }
    // Reached when the code is gone or could not be shown: the first asset of the unit takes its
    // place. A unit left without assets shows none.
    if (!shown && !codes.empty()) {
        listPos_ = 0;
        muestra(codes.front());
    }
    browseButtons();
}

}  // namespace assets
