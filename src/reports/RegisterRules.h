#pragma once
// The register reports' rules apart from their screens: the checks, the
// selection of rows from the additions journal (AF_ALTAS), the disposal
// register (AF_BAJAS), the month's valuation rows (AF_ITEMM) and the asset
// register (AF_ITEMS), the catalog names, the orders, the layout variables,
// the barcode labels and the sheets. Work rows have the structure of
// AF_REPOR; sheet rows the structure of each sheet's staging table.

#include "ReportRules.h"
#include "Sheet.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace reports::reg {

// Code 9999 of a city, building or office stands for the "<<TODO>>" row.
constexpr long long kAllPlaces = 9999;

// Object names of the controls that take the focus after a refusal.
namespace focus {
inline const char* const kRangeUnit = "cmbnom_distx";
inline const char* const kRangeCategory = "cmbnom_rubr";
inline const char* const kFromDate = "txtFe_m_ini";
inline const char* const kToDate = "txtFe_m_fin";
inline const char* const kMonth = "cmbnom_mes";
inline const char* const kUnit = "cmbnom_distr";
inline const char* const kOfficeUnit = "cmbnom_Distr";
inline const char* const kCity = "cmbnom_Nucleo";
inline const char* const kBuilding = "cmbnom_Ugral";
inline const char* const kOffice = "CmbNom_Ubica";
inline const char* const kCategory = "cmbnom_rubro";
inline const char* const kRespUnit = "cmbnom_disty";
inline const char* const kTypeButton = "Cmd_Bsrubro";
inline const char* const kRespButton = "Cmd_Brespo";
inline const char* const kTypeUnit = "cmbunidad";
inline const char* const kCategoryButton = "Cmd_Brubro";
inline const char* const kCityButton = "Cmd_BNucleo";
inline const char* const kBuildingButton = "Cmd_BUgral";
}  // namespace focus

// A work row with the fields of `source` copied by name (texts cut to the
// work table's widths).
data::Record copyByName(const std::shared_ptr<const data::TableDef>& def, const data::Record& source);
// Stable sort on fields in turn: numbers by value, dates with the empty date
// first, texts character by character as stored.
void sortOn(Rows& rows, const QStringList& fields);

// --- additions and disposals by date range -----------------------------------

enum class Journal { Additions, Disposals };

struct RangeSelection {
    Choice unit;
    Choice category;        // 99 = every category
    QDate from, to;
    int order = 1;          // 1 "Fecha de Alta", 2 "Fecha de Baja", 3 "Código", 4 "Alfabético"
};

// Leaving the from date: a date outside the fiscal year (or empty).
std::optional<shell::Notice> checkFromDate(const QDate& from, const QDate& yearStart, const QDate& yearEnd);
// Leaving the to date: a date before the from date (an empty date is earlier).
std::optional<shell::Notice> checkToDate(const QDate& from, const QDate& to);
// The checks of both buttons, every one of them again whatever the boxes
// said when they were left: the from date in the fiscal year, the to date
// not before it (a date that is no date counts as empty), unit, category.
std::optional<shell::Notice> checkRange(const RangeSelection& s, const QDate& yearStart, const QDate& yearEnd);

// A report ready for its layout, or its refusal.
struct RegPrepared {
    std::optional<shell::Notice> refusal;
    Rows rows;
    shell::MemoryValues vars;
    QString layout;
};

// The rows of the additions or disposals report in report order, with the
// names, the disposals' recomputed values, the layout and its variables
// (`diario` merged in).
RegPrepared prepareRange(Journal j, const QString& folder, const RangeSelection& s,
                         const shell::MemoryValues& diario = {});
// The staging rows of the sheet and the sheet itself.
Rows rangeStaging(Journal j, const Rows& work);
SheetSpec rangeSheet(Journal j, const RegPrepared& p, const RangeSelection& s);

// --- building report ---------------------------------------------------------

struct BuildingSelection {
    int month = 1;          // 1..12; 0 = none
    Choice unit, city, building, category;
    int order = 1;          // 1 "Fecha de Alta", 2 "Código", 3 "Alfabético"
};
std::optional<shell::Notice> checkBuilding(const BuildingSelection& s);
// The month's valuation rows of the building, named and ordered, NO_ITEMS 1.
RegPrepared prepareBuilding(const QString& folder, const BuildingSelection& s,
                            const shell::MemoryValues& diario = {});

// --- office report -----------------------------------------------------------

struct OfficeSelection {
    Choice unit, city, building, office;
};
std::optional<shell::Notice> checkOffice(const OfficeSelection& s);
// The office's assets in the register's stored order with category and type
// names; the refusal when there are none.
RegPrepared officeRows(const QString& folder, const OfficeSelection& s);
// Ascending on category, then type; equal keys keep their order.
void orderByCategoryType(Rows& rows);
// The report run: ordered rows, NOM_RESPE (holder of the first row), FE_REPE.
RegPrepared prepareOffice(const QString& folder, const OfficeSelection& s, const QDate& today,
                          const shell::MemoryValues& diario = {});

// One barcode label: the trimmed texts the label layout receives.
struct Label {
    QString code, category, type, project;
};
// The labels of the rows in their order (NOM_FINAN filled from AF_FINAN);
// rows with a blank code are left out.
std::vector<Label> officeLabels(const QString& folder, Rows& rows);

// The sheet run: rows by category, type and code, NO_ITEMS 1; staging rows.
Rows officeStaging(Rows& work);
SheetSpec officeSheet(const OfficeSelection& s, const QDate& today);

// --- responsible-person report -----------------------------------------------

struct RespSelection {
    Choice unit;
    Choice category;         // 99 = every category
    long long type = 0;
    QString typeName;
    long long person = 0;
    QString personName;
};
std::optional<shell::Notice> checkResp(const RespSelection& s);
// Which checks the responsible search makes before it opens.
std::optional<shell::Notice> checkRespSearch(const RespSelection& s);
// The selection with names and the header location variables; the refusal
// when the person holds nothing in the unit.
RegPrepared respRows(const QString& folder, const RespSelection& s);
// The print run: extended category names, category-and-type order, FE_REPE.
RegPrepared prepareResp(const QString& folder, const RespSelection& s, const QDate& today,
                        const shell::MemoryValues& diario = {});
// The sheet run.
RegPrepared prepareRespSheet(const QString& folder, const RespSelection& s);
Rows respStaging(const Rows& work);
SheetSpec respSheet(const RegPrepared& p, const RespSelection& s, const QDate& today);

// --- asset-type report -------------------------------------------------------

struct TypeSelection {
    bool unitChosen = false;
    long long unit = 0;      // 99 = every unit
    long long category = 0, type = 0;
    QString categoryName, typeName;
    long long city = 0, building = 0, office = 0, division = 0, project = 0, person = 0;
    // The names shown beside the picks, handed to the layouts.
    QString unitName, cityName, buildingName, officeName, divisionName, projectName, personName;
};
// Scope 1..8 of the selection, 0 when no rule holds.
int typeScope(const TypeSelection& s);
std::optional<shell::Notice> checkType(const TypeSelection& s);
RegPrepared prepareType(const QString& folder, const TypeSelection& s, const QDate& today,
                        const shell::MemoryValues& diario = {});

}  // namespace reports::reg
