#pragma once
// af_cambios, "Modificaciones de datos de Activos Fijos ": the modification
// screen. The asset form in mode 2 with "Editar" (the shown asset opened in
// full while the month of its addition is open and no closed month holds it,
// else its description and picture only) and "Guardar" (the tests in order,
// the rewrite of AF_ITEMS, AF_ALTAS and AF_RECEP, the picture filed under the
// asset's code, the reception certificate offered after a full change).

#include "AssetForm.h"
#include "ModifyRules.h"

namespace assets {

class ModifyScreen : public AssetForm {
    Q_OBJECT
public:
    explicit ModifyScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);

    void edit();    // Editar
    void save();    // Guardar
    void kindRules();             // type of addition changed or left

    // Screen-wide values.
    int newAlta() const { return newAltaE_; }      // new_altaE_
    int grupo() const { return grupoE_; }          // grupoe_
    bool pictureChosen() const { return copyImagen_; }   // CopyImagen_
    bool editing() const { return editing_; }
    long long rubroOfTypes() const { return rubrox_; }   // No_rubrox_
    QString storedPictureText() const;             // TxtOrigen_

protected:
    QString titleText() override;
    void addCommandButtons(QHBoxLayout* footer) override;
    void setCommandsEnabled(bool on) override;
    void startScreen() override;
    void readOnlyState() override;
    void assetShown(int kindBefore) override;
    bool kindRulesApply() const override;
    void beforeQuickAdd(Catalog c) override;
    void pictureTaken() override { copyImagen_ = true; }
    Amounts documentAmounts(const AssetEntry& e) const override;

private:
    void entryState();           // the entry state of a full change
    PictureChange pictureChange() const;
    // After a save refused because another workstation removed or changed
    // the asset: the list reloaded and the asset shown from the register.
    void reloadAfterConflict(const QString& code);

    QPushButton* editButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLineEdit* txtOrigen_ = nullptr;   // TxtOrigen_
    int newAltaE_ = 0;
    int grupoE_ = 0;
    bool copyImagen_ = false;
    bool editing_ = false;
    QString storedFile_;               // the stored picture on disk
    LoadedRows loaded_;                // the asset's rows as shown
};

}  // namespace assets
