#pragma once
// The asset-type editor af_srubro: types numbered within their category,
// the list kept in a copy in category and type order.

#include "CatalogScreen.h"
#include "CategoryRules.h"

class QComboBox;

namespace catalogs {

class AssetTypeScreen : public CatalogScreen {
    Q_OBJECT
public:
    explicit AssetTypeScreen(const shell::ScreenContext& ctx);
    ~AssetTypeScreen() override;

    data::Table* table() const { return types_.get(); }
    QComboBox* categoryList() const { return combo_; }
    // The user leaves the category list (a choice made or not).
    void categoryLeft();

protected:
    void openTables() override;
    void closeTables() override;
    QStringList columns() const override;
    void fillList() override;
    void beginAdd() override;
    bool beginEdit(int row) override;
    SaveResult save() override;
    void afterSave(const SaveResult& r) override;
    void clearPanel() override;
    void print() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Row {
        long long number, category;
        QString name, categoryName;
    };
    void loadCategories();
    void readList();
    void showList(int current);

    std::unique_ptr<data::Table> rubro_, types_;
    std::vector<Row> list_;
    std::vector<CategoryChoice> categories_;
    long long editCategory_ = 0;
    QComboBox* combo_ = nullptr;
};

}  // namespace catalogs
