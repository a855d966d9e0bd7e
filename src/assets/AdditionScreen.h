#pragma once
// af_altas, "Alta de Activos Fijos ": the addition screen. The asset form
// with "Adicionar" (a new entry with the next receipt number), the
// correlative of the chosen category, and "Guardar" (the tests in order,
// the write into AF_ITEMS, AF_ALTAS and AF_RECEP, the picture filed in the
// company's picture folder, the reception certificate offered).

#include "AssetForm.h"

namespace assets {

class AdditionScreen : public AssetForm {
    Q_OBJECT
public:
    explicit AdditionScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);

    void add();           // Adicionar
    void save();          // Guardar
    // The correlative of the unit and chosen category into both hidden
    // boxes; false (after its message) when none could be made.
    bool correlativo();

protected:
    void addCommandButtons(QHBoxLayout* footer) override;
    void setCommandsEnabled(bool on) override;
    void afterCategory() override;
    bool afterTypeQuickAdd() override;

private:
    QPushButton* addButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace assets
