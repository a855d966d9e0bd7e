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

class CambiosScreen : public AssetForm {
    Q_OBJECT
public:
    explicit CambiosScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);

    bool start();

    void edit();    // Editar
    void save();    // Guardar

    // The frame's steps with this screen's states around them.
    void readOnly();              // enabled_f of this screen
    void entryState();            // enabled_t of this screen
    void chooseUnit(int index);
    void first();
    void last();
    void next();
    void previous();
    void acceptGoTo();
    void choosePicture();
    void quickAddType();          // the asset-type quick-add
    void kindRules();             // type of addition changed or left
    // AcTa and Doc.Alta of the shown asset, with its stored amounts.
    void printActa();
    void printDocAlta();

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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Reads what the display of the frame leaves out: NEW_ALTA, GRUPO, the
    // stored picture, the category for the type picker.
    void afterDisplay();
    void afterMove();            // go-to, Editar, prints enabled; Guardar disabled
    bool canStep() const;        // next/previous have a shown asset of the list
    PictureChange pictureChange() const;
    QString storedRuta() const;  // RUTA_IMAGE of AF_CODIG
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
    bool inGoTo_ = false;
    QString storedFile_;               // the stored picture on disk
    LoadedRows loaded_;                // the asset's rows as shown
};

}  // namespace assets
