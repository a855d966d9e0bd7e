#pragma once
// The editors of the catalogs of a code and a name: units (af_distr),
// divisions (af_divi), projects (af_finan) and responsible persons
// (af_respo, with the position beside the name).

#include "CatalogScreen.h"

class QLabel;
class QLineEdit;

namespace catalogs {

class FlatScreen : public CatalogScreen {
    Q_OBJECT
public:
    FlatScreen(const shell::ScreenContext& ctx, const FlatCatalog& catalog);
    ~FlatScreen() override;

    data::Table* table() const { return table_.get(); }

protected:
    void openTables() override;
    void closeTables() override;
    QStringList columns() const override;
    void fillList() override;
    std::optional<shell::Notice> addRefusal() override;
    void beginAdd() override;
    bool beginEdit(int row) override;
    SaveResult save() override;
    void clearPanel() override;
    void print() override;

private:
    const FlatCatalog& c_;
    std::unique_ptr<data::Table> table_;
    std::vector<long long> codes_;  // code of each list row
    QLabel* extraLabel_ = nullptr;
    QLineEdit* extra_ = nullptr;
};

}  // namespace catalogs
