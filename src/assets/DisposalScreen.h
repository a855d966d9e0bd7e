#pragma once
// af_bajas, "Baja de Activos Fijos ": the disposal screen. The asset form
// held read-only, working on one unit per opening, with one action, "Baja":
// the date and reason asked in af_baja, the asset recorded in AF_BAJAS and
// removed from AF_ITEMS, from the open month's AF_ITEMM rows and from
// AF_RECEP (AF_ALTAS keeps it), and the disposal document offered.

#include "AssetForm.h"
#include "DisposalRules.h"

#include <functional>
#include <optional>

namespace assets {

class DisposalScreen : public AssetForm {
    Q_OBJECT
public:
    explicit DisposalScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);

    // The date-and-reason dialog, replaceable for tests: gets the asset's
    // addition date, returns the choice or nothing when cancelled.
    using DisposalAsker = std::function<std::optional<DisposalChoice>(const QDate& additionDate)>;
    void setDisposalAsker(DisposalAsker a) { asker_ = std::move(a); }

    void dispose();                 // Baja

protected:
    QString titleText() override;
    void addCommandButtons(QHBoxLayout* footer) override;
    void setCommandsEnabled(bool on) override;
    void startScreen() override;
    void readOnlyState() override;
    void assetShown(int kindBefore) override;
    // One unit per opening, unless the one chosen has no asset left.
    bool unitChoiceOpen() const override;
    // The prints stay off after the find panel until the next step.
    bool printsAfterFind() const override { return false; }

private:
    std::optional<DisposalChoice> askInDialog(const QDate& additionDate);
    void printDocument(const DisposalDocument& d);
    // After a refusal for an asset another workstation removed: the unit's
    // list `codes` (read again) shown from the asset after `gone`.
    void showUnitWithout(const QString& gone, const std::vector<QString>& codes);

    QPushButton* bajaButton_ = nullptr;
    std::unique_ptr<data::Table> baja_;   // AF_BAJA, the reasons
    DisposalAsker asker_;
    MonthState month_;                    // read at the start
};

}  // namespace assets
