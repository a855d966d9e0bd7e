#pragma once
// The location hierarchy unit > city > building > office: numbering within
// the parent, the parent choice lists, and the checks and writes of the
// city, building and office editors. One class over the depth of the level
// edited: 1 city, 2 building, 3 office.

#include "CatalogRules.h"

#include <vector>

namespace catalogs {

// A row of a level as a choice list or the editor's list shows it.
struct Place {
    std::vector<long long> numbers;  // unit first, then city, building, office
    std::vector<QString> names;      // the same order: ancestors' copies, own name
};

class Hierarchy {
public:
    static constexpr int kCity = 1, kBuilding = 2, kOffice = 3;

    explicit Hierarchy(int depth);

    int depth() const { return depth_; }
    // The widest number of this level the asset register holds.
    long long maxNumber() const;
    // Table, number field and name field of a level (0 unit ... 3 office).
    static QString levelTable(int level);
    static QString numberField(int level);
    static QString nameField(int level);
    QString table() const { return levelTable(depth_); }

    // The entries of a parent level that a choice list offers: units in
    // stored order; cities of a unit, buildings of a city in number order.
    static std::vector<Place> choices(data::Table& levelTable, int level,
                                      const std::vector<long long>& parentNumbers);
    // Highest own number among the rows under the parents, plus 1 (never
    // the reports' "all" number 9999).
    long long propose(data::Table& own, const std::vector<long long>& parentNumbers) const;
    // Row with the full key (parents and own number); 0 when none.
    int find(data::Table& own, const std::vector<long long>& key) const;
    // The row's copies of its parents' names (unit ... the level above)
    // replaced by each parent's current name in its own table, `parents`
    // from the unit down; a copy whose parent is missing stays.
    void currentParentNames(const std::vector<data::Table*>& parents, data::Record& row) const;
    // Every live row of the table, in key order, names cut to `nameWidth`;
    // with `parents` (the unit down), each parent's name as its own table
    // holds it now (currentParentNames).
    std::vector<Place> listRows(data::Table& own, int nameWidth = 50,
                                const std::vector<data::Table*>& parents = {}) const;

    // A parent chosen in the panel (nullopt-like: chosen == false).
    struct Choice {
        bool chosen = false;
        long long number = 0;
        QString name;  // as the list shows it
    };
    // "Aceptar" while adding: tests in order, key look-up and append under the lock.
    SaveResult add(data::Table& own, const std::vector<Choice>& parents, long long number,
                   const QString& name, data::LockWait& wait) const;
    // "Aceptar" while editing: `key` is the full key taken at "Editar",
    // `parentCopies` the names shown in the panel's parent boxes.
    SaveResult rename(data::Table& own, const std::vector<long long>& key,
                      const std::vector<QString>& parentCopies, const QString& name,
                      data::LockWait& wait, const data::Record* loaded = nullptr) const;

    // Messages of the missing parents while adding and editing, per level.
    QString missingParentOnAdd(int level) const;
    QString missingParentOnEdit(int level) const;
    // Object name of the choice list of a parent level.
    static QString comboName(int level);
    static QString copyBoxName(int level);

private:
    bool underParents(const data::Record& r, const std::vector<long long>& parents) const;
    int depth_;
};

}  // namespace catalogs
