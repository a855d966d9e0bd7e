/*
 * Runs the entry of one new fixed asset on top of the shared asset form. add() opens an empty
 * entry in mode 1, choosing a category then brings the correlative, and save() tests the values,
 * hands them to saveAddition and puts the stored numbers back on the screen. The inherited mode_
 * gates correlativo() and save(), so add() has to come first. A refusal ends the save with the
 * entry still on screen and still in mode 1, ready to be corrected.
 */
#include "AdditionScreen.h"

#include "Documents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace assets {

using shell::Icon;
using shell::Notice;

AdditionScreen::AdditionScreen(const shell::ScreenContext& ctx, QWidget* parent) : AssetForm(ctx, parent) {
    setObjectName("af_altas");
}

void AdditionScreen::addCommandButtons(QHBoxLayout* footer) {
    addButton_ = addFooterButton(footer, "cmd_add", QStringLiteral("&Adicionar"), QStringLiteral("Adiciona un Activo"));
    saveButton_ = addFooterButton(footer, "cmd_save", QStringLiteral("&Guardar"), QStringLiteral("Guardar los Datos"));
    connect(addButton_, &QPushButton::clicked, this, &AdditionScreen::add);
    connect(saveButton_, &QPushButton::clicked, this, &AdditionScreen::save);
}

// Guardar stays off whatever `on` says; add() turns it on itself, after enabledT() has passed
// through here.
void AdditionScreen::setCommandsEnabled(bool on) {
    if (addButton_) addButton_->setEnabled(on);
    if (saveButton_) saveButton_->setEnabled(false);
}

void AdditionScreen::add() {
    // Tested before anything changes, so a refusal leaves the shown asset as it was.
    if (!openMonth(*ctrlm_)) {
        session().msg().show(text::kAllClosed, text::kAdditionDateTitle, Icon::None);
        return;
    }
    setMode(1);
    origen_.clear();
    rutaImage_.clear();
    cereaCampos();
    enabledT();
    unitBox_->setEnabled(false);
    // Has to follow cereaCampos(), which zeroes the receipt box. With 120 highest in AF_RECEP and
    // 125 in AF_ALTAS it proposes 126.
    setReceipt(nextReceiptNumber(*recep_, *altas_));
    saveButton_->setEnabled(true);
    code_->setFocus();
}

bool AdditionScreen::correlativo() {
    if (mode_ != 1) return true;
    // An empty choice has index -1 and goes on as unit 0, which correlative() refuses.
    const int unit = unitBox_->currentIndex() >= 0 ? static_cast<int>(unitBox_->currentData().toLongLong()) : 0;
    const int quantity = static_cast<int>(data::Decimal::fromString(quantity_->text()).toLongLong());
    auto r = correlative(*items_, *bajas_, unit, rubrox_, quantity);
    if (auto* n = std::get_if<Notice>(&r)) {
        session().msg().show(*n);
        return false;
    }
    setCorrelatives(std::get<QString>(r));
    return true;
}

void AdditionScreen::afterCategory() {
    if (!correlativo())
        session().msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
}

bool AdditionScreen::afterTypeQuickAdd() {
    if (correlativo()) return true;
    session().msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
    return false;
}

void AdditionScreen::save() {
    if (mode_ != 1) return;
    shell::Session& s = session();
    const AssetEntry e = entry();
    const Period period{s.fecha_inie, s.fecha_fine, openMonth(*ctrlm_)};
    // The second test runs only when the first found nothing, so one message at most appears.
    if (auto n = invalidDate(); n || (n = additionRefusal(e, period))) {
        showNotice(*n);
        return;
    }
    if (auto n = codeInUse(e.code, *items_, *altas_, *recep_)) {
        showNotice(*n);
        return;
    }
    SavedAddition saved;
    try {
        auto r = saveAddition(SaveTables{*items_, *altas_, *recep_, *bajas_}, e, imageFolder(), storedRuta(), s.msg());
        if (auto* n = std::get_if<Notice>(&r)) {
            showNotice(*n);
            return;
        }
        saved = std::get<SavedAddition>(r);
    } catch (const data::TableError& err) {
        s.msg().show(QStringLiteral("El activo fijo NO fue dado de alta; no se guardó nada.\n") + err.message(),
                      QStringLiteral("Error"), Icon::Stop);
        return;
    }
    // The numbers written can differ from those shown, so the boxes are refreshed before the
    // certificate is offered.
    setReceipt(saved.receipt);
    setCorrelatives(saved.corre);
    rutaImage_ = saved.picturePath;

    offerActaAfterSave(e.code);
    setMode(0);
    showUnitAfterSave(QStringLiteral("  Actualizando Datos...Espere por favor  "),
                      savedAdditionText(e.receipt, saved.receipt));
    saveButton_->setEnabled(false);
}

}  // namespace assets
