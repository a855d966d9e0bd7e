#pragma once
// The quick-add dialogs of the location, division, project and person
// catalogs: the proposed code (read-only), the parents the row is filed
// under (read-only), the name box and, for a person, the position box;
// "Aceptar" runs the quick-add writer, "Cancelar" and the close box give "*".

#include "Frame.h"
#include "QuickAddRules.h"

class QLineEdit;
class QPushButton;

namespace dialogs {

class QuickAddDialog : public Frame {
    Q_OBJECT
public:
    // af_anucleopoo, af_augralpoo, af_aubicapoo, af_adivipoo, af_afinanpoo,
    // af_arespopoo / af_arespoapoo, by the catalog written. `parents` are the
    // unit, city and building as the calling screen shows them (the division
    // and project dialogs show the unit only).
    QuickAddDialog(shell::Session& session, data::Table& catalog, QuickAddCatalog which,
                   std::vector<Parent> parents, const QString& name = {},
                   QWidget* parent = nullptr);

    long long proposedCode() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* positionBox() const { return position_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;  // "Aceptar"

private:
    data::Table& catalog_;
    QuickAddCatalog which_;
    std::vector<Parent> parents_;
    long long code_ = 0;
    QLineEdit* name_ = nullptr;
    QLineEdit* position_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Shows a refusal or confirmation through the session's messenger and moves
// the focus to the control it names, when the dialog has one.
void showNotice(Frame& dialog, const shell::Notice& n);

}  // namespace dialogs
