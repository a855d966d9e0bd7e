#pragma once
// The editors of the location levels below the unit: cities (af_nucleo),
// buildings (af_ugral) and offices (af_ubica). One screen over the depth:
// cascading parent lists while adding, the parents' name copies while
// editing, numbering within the last parent, a list kept in a copy.

#include "CatalogScreen.h"
#include "HierarchyRules.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace catalogs {

class HierarchyScreen : public CatalogScreen {
    Q_OBJECT
public:
    HierarchyScreen(const shell::ScreenContext& ctx, int depth);
    ~HierarchyScreen() override;

    static QString screenName(int depth);
    const Hierarchy& hierarchy() const { return h_; }
    data::Table* table() const { return own_.get(); }
    QComboBox* parentList(int level) const { return combos_[level]; }
    // A user's choice in a parent list (also the same entry again).
    void choose(int level, int index);

protected:
    void openTables() override;
    void closeTables() override;
    QStringList columns() const override;
    bool editColumn(int) const override { return true; }
    void fillList() override;
    // The parent levels' tables, the unit down.
    std::vector<data::Table*> parentTables() const;
    void beginAdd() override;
    bool beginEdit(int row) override;
    SaveResult save() override;
    void afterSave(const SaveResult& r) override;
    void clearPanel() override;
    void print() override;

private:
    void showList(int current);
    void fillCombo(int level, const std::vector<Place>& entries);
    void showParentsAs(bool lists);

    Hierarchy h_;
    std::unique_ptr<data::Table> own_;
    std::vector<std::unique_ptr<data::Table>> parents_;  // unit ... the level above
    std::vector<Place> list_;                            // the list copy, key order
    std::vector<Place> units_;                           // read when the screen opens
    std::vector<std::vector<Place>> entries_;            // per parent level
    std::vector<Hierarchy::Choice> chosen_;
    std::vector<long long> editKey_;
    QComboBox* combos_[3] = {nullptr, nullptr, nullptr};
    QLineEdit* copies_[3] = {nullptr, nullptr, nullptr};
    QLabel* labels_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace catalogs
