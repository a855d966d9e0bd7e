// Numbering within parents, the parent lists, the checks and the name
// copies of the city, building and office levels.
#include "CatalogFixture.h"
#include "catalogs/CatalogRules.h"
#include "catalogs/HierarchyRules.h"

using namespace catalogs;
using catalogs::test::YearFolder;

namespace {

using Choice = Hierarchy::Choice;

// Two units, cities 1, 2 and 5 under unit 1, city 1 under unit 2, buildings
// under (1,1), offices under (1,1,1).
struct Places : YearFolder {
    // The numbers have gaps, and city 1 exists under both units, so a rule that ignored the parent
    // or filled gaps would give a wrong result in the tests below.
    Places() {
        add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}});
        add("AF_DISTR", {{"NO_DISTR", 2}, {"NOM_DISTR", "REGIONAL"}});
        // Stored as 1, 5, 2 so that number order differs from stored order.
        for (int n : {1, 5, 2})
            add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", n},
                              {"NOM_NUCLEO", QStringLiteral("CIUDAD %1").arg(n)}});
        add("AF_NUCLEO", {{"NO_DISTR", 2}, {"NOM_DISTR", "REGIONAL"}, {"NO_NUCLEO", 1},
                          {"NOM_NUCLEO", "SUCRE"}});
        for (int n : {1, 3})
            add("AF_UGRAL", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 1},
                             {"NOM_NUCLEO", "CIUDAD 1"}, {"NO_UGRAL", n},
                             {"NOM_UGRAL", QStringLiteral("EDIF %1").arg(n)}});
        for (int n : {1, 2, 5})
            add("AF_UBICA", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}, {"NO_NUCLEO", 1},
                             {"NOM_NUCLEO", "CIUDAD 1"}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIF 1"},
                             {"NO_UBICA", n}, {"NOM_UBICA", QStringLiteral("OF %1").arg(n)}});
    }
};

TEST(HierarchyNumbering, WithinTheParentOnly) {
    Places year;
    struct Case {
        int depth;
        // Numbers of the levels above, from the unit down: one for a city, two for a building,
        // three for an office.
        std::vector<long long> parents;
        long long proposal;
    } cases[] = {
        {Hierarchy::kCity, {1}, 6},          // cities 1, 2, 5
        {Hierarchy::kCity, {2}, 2},          // another unit's own city 1
        {Hierarchy::kCity, {3}, 1},          // a unit without cities
        {Hierarchy::kBuilding, {1, 1}, 4},   // buildings 1 and 3
        {Hierarchy::kBuilding, {1, 2}, 1},
        {Hierarchy::kBuilding, {2, 1}, 1},   // same city number, other unit
        {Hierarchy::kOffice, {1, 1, 1}, 6},  // offices 1, 2, 5
        {Hierarchy::kOffice, {1, 1, 3}, 1},
    };
    // The proposal is the highest number under that exact parent plus one, not the first gap:
    // buildings 1 and 3 give 4, not 2. A parent without rows gives 1, even if the same city number
    // has buildings under another unit.
    for (const Case& c : cases) {
        Hierarchy h(c.depth);
        auto t = year.open(h.table());
        EXPECT_EQ(h.propose(*t, c.parents), c.proposal) << "depth " << c.depth;
    }
    // 9999 stands for every city, building or office in the reports: the
    // number after 9998 is refused, and so is 9999 itself.
    year.add("AF_NUCLEO", {{"NO_DISTR", 3}, {"NOM_DISTR", "NORTE"}, {"NO_NUCLEO", 9998},
                           {"NOM_NUCLEO", "ULTIMA"}});
    Hierarchy city(Hierarchy::kCity);
    auto cities = year.open("AF_NUCLEO");
    // propose returns the reserved number as it is; the refusal comes from add.
    EXPECT_EQ(city.propose(*cities, {3}), 9999);
    shell::RecordingMessenger msg;
    const SaveResult r = city.add(*cities, {{true, 3, "NORTE"}}, 9999, "OTRA", msg);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("El Código 9999 está reservado: en los reportes representa "
                                            "a todos (>>TODOS<<). No se puede adicionar "));
}

TEST(HierarchyChoices, UnitsInStoredOrderChildrenInNumberOrder) {
    Places year;
    // Level 0 has no parents, hence the empty list.
    auto units = Hierarchy::choices(*year.open("AF_DISTR"), 0, {});
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].names.back(), QStringLiteral("CENTRAL"));
    // The last entry of `numbers` and `names` belongs to the listed level itself, the ones before
    // it to its parents. The cities stored as 1, 5, 2 must come back as 1, 2, 5.
    auto cities = Hierarchy::choices(*year.open("AF_NUCLEO"), 1, {1});
    ASSERT_EQ(cities.size(), 3u);
    EXPECT_EQ(cities[0].numbers.back(), 1);
    EXPECT_EQ(cities[1].numbers.back(), 2);
    EXPECT_EQ(cities[2].numbers.back(), 5);
    // City 1 of unit 1 has buildings, but city 1 of unit 2 has none, so the filter must use both
    // numbers.
    EXPECT_TRUE(Hierarchy::choices(*year.open("AF_UGRAL"), 2, {2, 1}).empty());
}

// One refused entry: what was chosen in each parent list, the number and name typed, and the
// notice expected. There is no flag for success, because each case here must be refused.
struct AddCase {
    const char* label;
    int depth;
    std::vector<Choice> parents;
    long long number;
    QString name;
    QString text;
    QString title;
    QString focus;
};

class HierarchyAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(HierarchyAdd, RefusalsInOrder) {
    const AddCase& k = GetParam();
    Places year;
    Hierarchy h(k.depth);
    auto t = year.open(h.table());
    // Counted before the attempt, so the last check can show that a refusal appended nothing.
    const size_t before = t->scan().size();
    shell::RecordingMessenger msg;
    SaveResult r = h.add(*t, k.parents, k.number, k.name, msg);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.notice.text, k.text);
    EXPECT_EQ(r.notice.title, k.title);
    EXPECT_EQ(r.notice.focus, k.focus);
    EXPECT_EQ(t->scan().size(), before);
}

// A parent list in which nothing has been chosen.
const Choice none{};
const Choice unit1{true, 1, "CENTRAL"};
const Choice city1{true, 1, "CIUDAD 1"};
const Choice bldg1{true, 1, "EDIF 1"};
// Title for a missing parent choice; kEntry is the title once the number and the name are being
// checked.
const QString kInput = QStringLiteral("Ingreso de datos");
const QString kEntry = QStringLiteral("Entra de datos");

// Several cases break more than one rule, to fix the order: "city_no_unit" also lacks a number and
// a name, yet the unit is asked for first, and "office_no_city" lacks the building too but asks
// for the city. Parents come first from the top down, then the number, then the name. The same
// city list is called "Nucleo" in the building notice and "Ciudad" in the office notice, with the
// focus on cmbnom_Nucleo in both.
INSTANTIATE_TEST_SUITE_P(
    Levels, HierarchyAdd,
    ::testing::Values(
        AddCase{"city_no_unit", 1, {none}, 0, "", "Seleccione Unidad ", kInput, "cmbnom_Distr"},
        AddCase{"city_no_number", 1, {unit1}, 0, "X", "Ingrese el Código ", kEntry, ""},
        AddCase{"city_blank_name", 1, {unit1}, 6, "  ", "Ingrese el nombre ", kEntry, "txtnom_CCAMPO"},
        AddCase{"city_exists", 1, {unit1}, 5, "X", "Código  ya existente ", kEntry, ""},
        AddCase{"city_10000", 1, {unit1}, 10000, "X",
                "El Código 10000 excede el máximo de 9999 que admite el registro de activos. No se puede adicionar ",
                kEntry, ""},
        AddCase{"building_no_unit", 2, {none, none}, 4, "X", "Seleccione Unidad ", kInput, "cmbnom_Distr"},
        AddCase{"building_no_city", 2, {unit1, none}, 4, "X", "Seleccione Nucleo ", kInput, "cmbnom_Nucleo"},
        AddCase{"building_exists", 2, {unit1, city1}, 3, "X", "Código  ya existente ", kEntry, ""},
        AddCase{"office_no_city", 3, {unit1, none, none}, 1, "X", "Seleccione Ciudad ", kInput, "cmbnom_Nucleo"},
        AddCase{"office_no_building", 3, {unit1, city1, none}, 1, "X", "Seleccione Edificio ", kInput,
                "cmbnom_Ugral"},
        AddCase{"office_exists", 3, {unit1, city1, bldg1}, 2, "X", "Código  ya existente ", kEntry, ""},
        AddCase{"office_10000", 3, {unit1, city1, bldg1}, 10000, "X",
                "El Código 10000 excede el máximo de 9999 que admite el registro de activos. No se puede adicionar ",
                kEntry, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HierarchyAddRow, StoresKeyTrimmedParentNamesAndTheNameAsTyped) {
    Places year;
    Hierarchy h(Hierarchy::kOffice);
    auto t = year.open("AF_UBICA");
    shell::RecordingMessenger msg;
    // Office 1 exists under building 1 but not under building 3, so this key is free. The blanks
    // around " CENTRAL " must be dropped from the parent's copy, while those before "  ARCHIVO"
    // are kept.
    SaveResult r = h.add(*t, {{true, 1, " CENTRAL "}, {true, 1, "CIUDAD 1"}, {true, 3, "EDIF 3"}},
                         1, "  ARCHIVO", msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Datos ingresados  "));
    const data::Record row = t->read(r.recno);
    EXPECT_EQ(row.num("NO_UGRAL").toLongLong(), 3);
    EXPECT_EQ(row.num("NO_UBICA").toLongLong(), 1);
    EXPECT_EQ(row.str("NOM_DISTR"), QStringLiteral("CENTRAL"));
    EXPECT_EQ(row.str("NOM_UGRAL"), QStringLiteral("EDIF 3"));
    EXPECT_EQ(row.str("NOM_UBICA"), QStringLiteral("  ARCHIVO"));
}

TEST(HierarchyEdit, RefusalsInOrder) {
    Places year;
    struct Case {
        int depth;
        // Parent names as the edited row carries them, one for each level above it.
        std::vector<QString> copies;
        // The full key, ending with the row's own number, so it is one longer than `copies`.
        std::vector<long long> key;
        QString name;
        QString text;
        shell::Icon icon;
    } cases[] = {
        {1, {""}, {1, 1}, "X", "No existe Unidad ", shell::Icon::None},
        {2, {"CENTRAL", " "}, {1, 1, 1}, "X", "No existe  Nucleo ", shell::Icon::None},
        {3, {"CENTRAL", "", "EDIF"}, {1, 1, 1, 1}, "X", "No existe  Ciudad ", shell::Icon::None},
        {3, {"CENTRAL", "C", ""}, {1, 1, 1, 1}, "X", "No existe  Edificio ", shell::Icon::None},
        {1, {"CENTRAL"}, {1, 0}, "X", "No existe el Código ", shell::Icon::Information},
        {3, {"A", "B", "C"}, {1, 1, 1, 1}, "   ", "Ingrese el nombre ", shell::Icon::Information},
    };
    // Blank parent names are refused first, then a code of 0, then a blank name. A copy of only
    // blanks counts as missing. In the last case "A", "B" and "C" match no stored name and still
    // get as far as the name check, so up to there the copies need only be filled in.
    for (const Case& c : cases) {
        Hierarchy h(c.depth);
        auto t = year.open(h.table());
        shell::RecordingMessenger msg;
        SaveResult r = h.rename(*t, c.key, c.copies, c.name, msg);
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(r.notice.text, c.text);
        EXPECT_EQ(r.notice.title, QStringLiteral("Modificacion de Datos"));
        EXPECT_EQ(r.notice.icon, c.icon);
    }
}

TEST(HierarchyEdit, RenamesOnlyTheRowOfTheFullKey) {
    Places year;
    Hierarchy h(Hierarchy::kCity);
    auto t = year.open("AF_NUCLEO");
    shell::RecordingMessenger msg;
    // City 1 of unit 2 ("SUCRE"); city 1 of unit 1 stays as it was.
    SaveResult r = h.rename(*t, {2, 1}, {"REGIONAL"}, "SUCRE NORTE", msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Datos modificados  "));
    EXPECT_EQ(r.notice.title, QStringLiteral("modificación de datos"));
    // find turns a full key into the record number that read expects. Both cities have number 1,
    // so only the unit tells them apart.
    EXPECT_EQ(t->read(h.find(*t, {2, 1})).str("NOM_NUCLEO"), QStringLiteral("SUCRE NORTE"));
    EXPECT_EQ(t->read(h.find(*t, {1, 1})).str("NOM_NUCLEO"), QStringLiteral("CIUDAD 1"));
}

TEST(HierarchyCopies, ParentRenameLeavesCopiesNewRowsTakeTheNewName) {
    Places year;
    shell::RecordingMessenger msg;
    auto units = year.open("AF_DISTR");
    // Unit and city are both renamed before anything else is read, so each old name met below must
    // come from a copy made earlier.
    ASSERT_TRUE(renameFlat(*units, unitCatalog(), 1, "CASA MATRIZ", {}, msg).saved);
    auto cities = year.open("AF_NUCLEO");
    // The unit is already "CASA MATRIZ", but its old name, as held in the city's row, is still
    // accepted here.
    ASSERT_TRUE(Hierarchy(Hierarchy::kCity).rename(*cities, {1, 1}, {"CENTRAL"}, "EL ALTO", msg).saved);

    // Existing rows below keep the names of their creation.
    Hierarchy cityLevel(Hierarchy::kCity), officeLevel(Hierarchy::kOffice);
    for (const Place& p : cityLevel.listRows(*cities))
        if (p.numbers[0] == 1) {
            EXPECT_EQ(p.names[0], QStringLiteral("CENTRAL"));
        }
    auto offices = year.open("AF_UBICA");
    // The offices of the fixture all lie under unit 1 and city 1, the two places just renamed, so
    // no filter is needed.
    for (const Place& p : officeLevel.listRows(*offices)) {
        EXPECT_EQ(p.names[0], QStringLiteral("CENTRAL"));
        EXPECT_EQ(p.names[1], QStringLiteral("CIUDAD 1"));
    }

    // A city added now under the unit takes the unit's present name, as the
    // unit list shows it.
    auto choices = Hierarchy::choices(*units, 0, {});
    // Units come in stored order, so the first one is the renamed unit 1.
    const Place& unit = choices[0];
    // Cities 1, 2 and 5 exist under unit 1, so "ORURO" is saved as number 6.
    SaveResult r = cityLevel.add(*cities, {{true, unit.numbers.back(), unit.names.back()}},
                                 cityLevel.propose(*cities, {1}), "ORURO", msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(cities->read(r.recno).str("NOM_DISTR"), QStringLiteral("CASA MATRIZ"));
    // The building list offers the city's present name for new buildings.
    auto cityChoices = Hierarchy::choices(*cities, 1, {1});
    // City 1 still comes first, because the new city 6 sorts to the end.
    EXPECT_EQ(cityChoices[0].names.back(), QStringLiteral("EL ALTO"));
}

TEST(HierarchyConcurrency, SecondWorkstationSavingTheSameNumberIsRefused) {
    Places year;
    Hierarchy h(Hierarchy::kBuilding);
    auto a = year.open("AF_UGRAL");
    auto b = year.open("AF_UGRAL");
    // Buildings 1 and 3 exist, so both handles propose 4.
    const long long pa = h.propose(*a, {1, 1});
    const long long pb = h.propose(*b, {1, 1});
    ASSERT_EQ(pa, pb);
    shell::RecordingMessenger msg;
    EXPECT_TRUE(h.add(*b, {unit1, city1}, pb, "DE B", msg).saved);
    // Nobody holds the lock any more when A saves. A's number is simply out of date, and add must
    // look at the table again instead of relying on the earlier proposal.
    SaveResult r = h.add(*a, {unit1, city1}, pa, "DE A", msg);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Código  ya existente "));
    // Choosing the city again proposes the next free number.
    EXPECT_EQ(h.propose(*a, {1, 1}), pa + 1);
}

TEST(HierarchyList, KeyOrderNamesCutTo50) {
    YearFolder year;
    // Five characters over the limit, so the cut to 50 is visible.
    const QString longName = QString(55, QChar('N'));
    year.add("AF_NUCLEO", {{"NO_DISTR", 2}, {"NOM_DISTR", "B"}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "X"}});
    year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "A"}, {"NO_NUCLEO", 10}, {"NOM_NUCLEO", "Y"}});
    year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "A"}, {"NO_NUCLEO", 2}, {"NOM_NUCLEO", longName}});
    auto rows = Hierarchy(Hierarchy::kCity).listRows(*year.open("AF_NUCLEO"));
    ASSERT_EQ(rows.size(), 3u);
    // The keys compare as numbers, level by level: (1, 2) comes before (1, 10), which sorting as
    // text would reverse, and both come before (2, 1), which was stored first.
    EXPECT_EQ(rows[0].numbers, (std::vector<long long>{1, 2}));
    // names[0] is the unit's name, names[1] the city's own.
    EXPECT_EQ(rows[0].names[1], longName.left(50));
    EXPECT_EQ(rows[1].numbers, (std::vector<long long>{1, 10}));
    EXPECT_EQ(rows[2].numbers, (std::vector<long long>{2, 1}));
}

}  // namespace
