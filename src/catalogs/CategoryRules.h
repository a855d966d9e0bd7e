#pragma once
// Accounting categories (AF_RUBRO) and asset types (AF_SRUBRO): the
// life-to-rate rule, the depreciate rule, numbering and writes.

#include "CatalogRules.h"
#include "data/Decimal.h"

#include <optional>
#include <vector>

namespace catalogs {

namespace category {
inline const QString kTable = QStringLiteral("AF_RUBRO");
inline const QString kTitle = QStringLiteral("Rubro Contable");
// Object names of the panel controls.
inline const QString kLifeBox = QStringLiteral("txtvidautil");
inline const QString kRateBox = QStringLiteral("txtcoeficient");
inline const QString kDepreciate = QStringLiteral("chkdepreciar");
inline const QString kRevalue = QStringLiteral("chkactualizar");
// The widest category code the asset register holds (its NO_RUBRO).
long long maxCode();
// The widest rate the asset register holds (N(5,2)).
data::Decimal maxRate();
// The longest life in years whose months the asset register's VIDUTILM holds.
int maxLifeYears();
// The refusal's text of a life in years longer than that, the same for the
// category panel, its quick-add and the asset form.
QString lifeTooLongText(long long years);
}  // namespace category

// A negative life counts as 0.
int normalLife(int years);
// 100 / life with 2 decimals (half away from zero); 0.00 for a life of 0.
data::Decimal rateForLife(int years);
// The rule of the "Deprecia:" box: a refusal when the category cannot be
// depreciated (no life, or no rate). `title` is the box's own title or the
// title of "Aceptar".
std::optional<shell::Notice> depreciateRefusal(int life, const data::Decimal& rate,
                                               const QString& title = category::kTitle);

struct Category {
    long long code = 0;
    QString name;
    int life = 0;
    data::Decimal rate;
    bool depreciate = false;
    bool revalue = false;
    QString prefix;  // written back unchanged when editing; blank when adding
};

// Highest code plus 1, 1 for an empty table; never the reports' "all" code 99.
long long nextCategoryCode(data::Table& rubro);
Category readCategory(const data::Record& r);
// "Aceptar" of the category editor (adding when `adding`).
SaveResult saveCategory(data::Table& rubro, const Category& c, bool adding,
                        data::LockWait& wait, const data::Record* loaded = nullptr);

// The assets of the register (AF_ITEMS, live rows) of category `code`.
int assetsOfCategory(data::Table& items, long long code);
// The question asked before a change of a category that `assets` assets
// use: what the change does to them. nullopt when nothing the assets take
// from the category changes, or no asset uses it. `dPorItem` is the
// company's D_POR_ITEM (0: the valuation takes the category's switches and
// rate at every run).
std::optional<QString> inUseQuestion(const Category& before, const Category& after, int assets,
                                     int dPorItem);

// Asset types.
namespace assetType {
inline const QString kTable = QStringLiteral("AF_SRUBRO");
inline const QString kCombo = QStringLiteral("cmbnom_rubro");
// The widest type number the asset register holds.
long long maxNumber();
}  // namespace assetType

struct CategoryChoice {
    long long code = 0;
    QString name;  // trimmed
};
// Every category ascending by name (for the asset-type editor's list).
std::vector<CategoryChoice> categoriesByName(data::Table& rubro);
// The category name a type row shows and prints: the category's current
// name in AF_RUBRO (the row's NOM_RUBRO is a copy taken when the type was
// filed, and a renamed category leaves it behind); the copy when the
// category is missing.
QString currentCategoryName(data::Table& rubro, const data::Record& typeRow);
// Highest type number of the category plus 1.
long long nextTypeNumber(data::Table& srubro, long long category);
int findType(data::Table& srubro, long long category, long long number);

struct AssetType {
    long long category = 0;
    bool categoryShown = false;  // a category is shown in the panel
    QString categoryName;        // as the panel shows it
    long long number = 0;
    QString name;
};
SaveResult saveAssetType(data::Table& srubro, const AssetType& t, bool adding,
                         data::LockWait& wait, const data::Record* loaded = nullptr);

}  // namespace catalogs
