#pragma once
// af_baja, "Baja de Activos Fijos": the date and the reason of a disposal.
// The date must lie in the open month, in the fiscal year and not before the
// asset's addition date; the reason is one of the rows of AF_BAJA. Writes
// nothing.

#include "DisposalRules.h"
#include "shell/Session.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace assets {

class DisposalDialog : public QDialog {
    Q_OBJECT
public:
    // `baja` may be null (no reasons listed).
    DisposalDialog(shell::Session& s, data::Table& ctrlm, data::Table* baja, const QDate& additionDate,
                   QWidget* parent = nullptr);

    // The date check, with its message; false when refused.
    bool checkDate();
    // Aceptar: the date check, the reason check, then closes accepted.
    void accept() override;
    // Cancelar and Esc: "Desea Cancelar "; Yes closes.
    void reject() override;
    // The accepted date and reason.
    const std::optional<DisposalChoice>& choice() const { return choice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    shell::Session& s_;
    data::Table& ctrlm_;
    QDate addition_;
    std::vector<Reason> reasons_;
    std::optional<DisposalChoice> choice_;
    QComboBox* reasonBox_ = nullptr;
    QLineEdit* dateBox_ = nullptr;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr;
    bool checking_ = false;
};

}  // namespace assets
