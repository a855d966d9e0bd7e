// Accounting categories: life to rate, the depreciate rule, "Aceptar";
// asset types numbered within their category.
#include "CatalogFixture.h"
#include "catalogs/CategoryRules.h"

using namespace catalogs;
using catalogs::test::YearFolder;
using data::Decimal;

namespace {

// The rate is 100 divided by the life, rounded to two decimals: 100 / 6 = 16.666 gives 16.67 and
// 100 / 7 = 14.2857 gives 14.29. A negative life is first raised to 0, and a life of 0 yields a
// rate of 0.00 rather than a division by zero.
TEST(CategoryRate, LifeToRate) {
    const struct {
        int life;
        const char* rate;
    } cases[] = {{-3, "0.00"}, {0, "0.00"},   {1, "100.00"}, {2, "50.00"}, {3, "33.33"},
                 {6, "16.67"}, {7, "14.29"}, {8, "12.50"},  {40, "2.50"}, {99, "1.01"}};
    for (const auto& c : cases)
        EXPECT_EQ(rateForLife(normalLife(c.life)).toString(2), QString::fromLatin1(c.rate))
            << "life " << c.life;
    EXPECT_EQ(normalLife(-3), 0);
}

TEST(CategoryRate, DepreciateBoxRule) {
    // Life and rate are both missing here, and the message about the life wins, so the life is
    // tested first.
    auto life0 = depreciateRefusal(0, Decimal(0));
    ASSERT_TRUE(life0);
    EXPECT_EQ(life0->text,
              QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"));
    // Called directly, the check uses this title; the same refusal coming out of saveCategory is
    // titled "Entra de datos".
    EXPECT_EQ(life0->title, QStringLiteral("Rubro Contable"));
    // A life kept with a stored rate of 0.
    auto rate0 = depreciateRefusal(5, Decimal(0));
    ASSERT_TRUE(rate0);
    EXPECT_EQ(rate0->text, QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE "
                                          "Coeficiente de Depreciacion"));
    // An empty result means the box may be ticked: 5 years give 100 / 5 = 20.00, so both life and
    // rate are present.
    EXPECT_FALSE(depreciateRefusal(5, rateForLife(5)));
}

// One press of "Aceptar": the fields up to depreciate are the input, and saved, text and focus are
// the expected outcome. An empty focus means that no control is named.
struct SaveCase {
    const char* label;
    long long code;
    QString name;
    int life;
    const char* rate;  // as the rate box holds it
    bool depreciate;
    bool saved;
    QString text;
    QString focus;
};

class CategorySave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(CategorySave, TestsInOrder) {
    const SaveCase& k = GetParam();
    YearFolder year;
    // Code 8 is taken before each case, which gives code_exists its collision. The other cases use
    // different codes or fail on an earlier test.
    year.add("AF_RUBRO", {{"NO_RUBRO", 8}, {"NOM_RUBRO", "EDIFICACIONES"}, {"VIDAUTIL", 40},
                          {"COEFICIENT", Decimal::fromString("2.50")}, {"DEPRECIAR", true}});
    auto t = year.open("AF_RUBRO");
    Category c;
    c.code = k.code;
    c.name = k.name;
    c.life = k.life;
    c.rate = Decimal::fromString(QString::fromLatin1(k.rate));
    c.depreciate = k.depreciate;
    // Revalue stays on in every case, so revalued_not_depreciated shows that a category with no
    // life and no depreciation can still be revalued.
    c.revalue = true;
    shell::RecordingMessenger msg;
    // The third argument selects adding, where an existing code is refused; false means editing.
    SaveResult r = saveCategory(*t, c, true, msg);
    EXPECT_EQ(r.saved, k.saved);
    EXPECT_EQ(r.notice.text, k.text);
    EXPECT_EQ(r.notice.title, QStringLiteral("Entra de datos"));
    EXPECT_EQ(r.notice.focus, k.focus);
    // The seeded row counts too: 2 after a successful save, still 1 after a refusal.
    EXPECT_EQ(t->scan().size(), k.saved ? 2u : 1u);
}

// The label becomes part of the test name, so it must be unique and made of letters, digits and
// underscores. Life 1 gives 100.00, above the maximum of 99.99, while life 2 gives 50.00 and fits;
// the focus therefore goes to the life box.
INSTANTIATE_TEST_SUITE_P(
    Aceptar, CategorySave,
    ::testing::Values(
        SaveCase{"no_code", 0, "X", 5, "20.00", true, false, "Ingrese el Código ", "txtno_NCAMPO"},
        SaveCase{"blank_name", 9, " ", 5, "20.00", true, false, "Ingrese el nombre ", "txtnom_CCAMPO"},
        SaveCase{"life_1_rate_too_wide", 9, "X", 1, "100.00", true, false,
                 "ERROR!!! El Coeficiente de Depreciacion 100.00 % excede el maximo de 99.99 % (Vida "
                 "Util minima 2 años) ",
                 "txtvidautil"},
        SaveCase{"life_without_mark", 9, "X", 5, "20.00", false, false,
                 "ERROR!!! Existe Vida Util, Debe Marcar la casilla de depreciacion ", "chkdepreciar"},
        SaveCase{"mark_without_life", 9, "X", 0, "0.00", true, false,
                 "ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien", "chkdepreciar"},
        SaveCase{"mark_without_rate", 9, "X", 5, "0.00", true, false,
                 "ERROR!!! No Debe depreciarse por que No EXISTE Coeficiente de Depreciacion",
                 "chkdepreciar"},
        SaveCase{"code_exists", 8, "X", 5, "20.00", true, false, "Código  ya existente ", "txtno_NCAMPO"},
        SaveCase{"revalued_not_depreciated", 9, "TERRENOS", 0, "0.00", false, true, "Datos ingresados  ", ""},
        SaveCase{"typed_code_with_gap", 50, "VEHICULOS", 5, "20.00", true, true, "Datos ingresados  ", ""},
        SaveCase{"typed_code_99_is_all_categories", 99, "VEHICULOS", 5, "20.00", true, false,
                 "El Código 99 está reservado: en los reportes representa a todos (>>TODOS<<). No "
                 "se puede adicionar ",
                 "txtno_NCAMPO"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CategorySaveRow, AddStoresEveryFieldEditKeepsPrefix) {
    YearFolder year;
    auto t = year.open("AF_RUBRO");
    // An empty table starts the numbering at 1.
    EXPECT_EQ(nextCategoryCode(*t), 1);
    data::Record other = t->blank();
    other.set("NO_RUBRO", Decimal(98));
    const int otherRow = t->append(other);
    EXPECT_EQ(nextCategoryCode(*t), 100);  // 99 stands for every category in the reports
    // With row 98 gone the proposal falls back to the remaining codes. Left in place, it would
    // make the last proposal after saving code 50 again 100 instead of 51.
    t->markDeleted(otherRow);
    shell::RecordingMessenger msg;
    // Filled by position: code, name, life, rate, depreciate, revalue and last the prefix, which
    // adding must not store.
    Category c{50, " VEHICULOS", 5, rateForLife(5), true, false, "IGNORADO"};
    SaveResult r = saveCategory(*t, c, true, msg);
    ASSERT_TRUE(r.saved);
    data::Record row = t->read(r.recno);
    // The leading blank is kept as typed; a name is refused only when nothing but blanks remain.
    EXPECT_EQ(row.str("NOM_RUBRO"), QStringLiteral(" VEHICULOS"));
    EXPECT_EQ(row.num("VIDAUTIL"), Decimal(5));
    EXPECT_EQ(row.num("COEFICIENT"), Decimal::fromString("20.00"));
    EXPECT_TRUE(row.flag("DEPRECIAR"));
    EXPECT_FALSE(row.flag("ACTUALIZAR"));
    EXPECT_EQ(row.str("PREFIJO_CD"), QString());
    // Category carries no value for this column; the save writes LINEAL itself.
    EXPECT_EQ(row.str("METODO"), QStringLiteral("LINEAL"));
    EXPECT_EQ(nextCategoryCode(*t), 51);

    // Adding left the prefix empty, so it is written straight to the row to give the edit
    // something to preserve.
    t->replace(r.recno, {{"PREFIJO_CD", QStringLiteral("VEH")}});
    Category e = readCategory(t->read(r.recno));
    e.name = "VEHICULOS AUTOMOTORES";
    e.life = 4;
    // Life and rate are changed together: 100 / 4 = 25.00.
    e.rate = rateForLife(4);
    e.revalue = true;
    // In edit mode the row's own code 50 is not reported as already existing.
    r = saveCategory(*t, e, false, msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Datos modificados  "));
    EXPECT_EQ(r.notice.title, QStringLiteral("modificación de datos"));
    row = t->read(r.recno);
    EXPECT_EQ(row.str("PREFIJO_CD"), QStringLiteral("VEH"));
    EXPECT_EQ(row.num("COEFICIENT"), Decimal::fromString("25.00"));
    EXPECT_TRUE(row.flag("ACTUALIZAR"));
}

// --- asset types -------------------------------------------------------

struct Types : YearFolder {
    Types() {
        add("AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "MUEBLES"}});
        add("AF_RUBRO", {{"NO_RUBRO", 2}, {"NOM_RUBRO", "EDIFICIOS"}});
        // The numbers are out of order on purpose of the numbering test: the last row holds 2, so
        // taking the last row plus one would propose 3, which exists.
        for (int n : {1, 3, 2})
            add("AF_SRUBRO", {{"NO_RUBRO", 1}, {"NO_SRUBRO", n}, {"NOM_SRUBRO", "SILLA"},
                              {"NOM_RUBRO", "MUEBLES"}});
    }
};

TEST(AssetTypeNumbering, WithinTheCategory) {
    Types year;
    auto t = year.open("AF_SRUBRO");
    // Category 1 has its highest number at 3, so 4 follows; category 2 has no types yet and starts
    // at 1.
    EXPECT_EQ(nextTypeNumber(*t, 1), 4);
    EXPECT_EQ(nextTypeNumber(*t, 2), 1);
    // The opened table is destroyed at the end of this statement, while the list is read
    // afterwards.
    auto cats = categoriesByName(*year.open("AF_RUBRO"));
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0].name, QStringLiteral("EDIFICIOS"));  // ascending by name
    EXPECT_EQ(cats[0].code, 2);
}

TEST(AssetTypeSave, TestsInOrderAndWrites) {
    Types year;
    auto t = year.open("AF_SRUBRO");
    shell::RecordingMessenger msg;
    // The type is filled by position: category code, a flag, category name, type number, type
    // name. A missing category sends the focus to the combo box when adding, but names no control
    // when editing.
    const struct {
        AssetType type;
        bool adding;
        QString text;
        QString focus;
    } refusals[] = {
        {{1, true, "MUEBLES", 0, "MESA"}, true, "Ingrese el Código ", ""},
        {{1, true, "MUEBLES", 4, "  "}, true, "Ingrese el nombre ", "txtnom_CCAMPO"},
        {{0, false, "", 4, "MESA"}, true, "Seleccione Rubro", "cmbnom_rubro"},
        {{0, true, "", 4, "MESA"}, false, "Seleccione Rubro", ""},
        {{1, true, "MUEBLES", 3, "MESA"}, true, "Código  ya existente ", "cmbnom_rubro"},
        {{1, true, "MUEBLES", 10000, "MESA"}, true,
         "El Código 10000 excede el máximo de 9999 que admite el registro de activos. No se puede adicionar ",
         ""},
    };
    for (const auto& c : refusals) {
        SaveResult r = saveAssetType(*t, c.type, c.adding, msg);
        EXPECT_FALSE(r.saved) << c.text.toStdString();
        EXPECT_EQ(r.notice.text, c.text);
        EXPECT_EQ(r.notice.focus, c.focus);
    }
    // The refusals all ran against the same table, so the three seeded rows show that none of them
    // wrote.
    EXPECT_EQ(t->scan().size(), 3u);

    // Number 1 is already used in category 1 but is free in category 2, since numbers are unique
    // only within a category.
    SaveResult r = saveAssetType(*t, {2, true, " EDIFICIOS ", 1, " OFICINA"}, true, msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Datos ingresados  "));
    data::Record row = t->read(r.recno);
    EXPECT_EQ(row.num("NO_RUBRO"), Decimal(2));
    EXPECT_EQ(row.str("NOM_SRUBRO"), QStringLiteral(" OFICINA"));
    // The category name is stored trimmed, whereas the type name above keeps its leading blank.
    EXPECT_EQ(row.str("NOM_RUBRO"), QStringLiteral("EDIFICIOS"));

    // Editing refreshes the category-name copy; category and number stay.
    r = saveAssetType(*t, {1, true, "MOBILIARIO", 3, "SILLA GIRATORIA"}, false, msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Datos modificados  "));
    row = t->read(findType(*t, 1, 3));
    EXPECT_EQ(row.str("NOM_SRUBRO"), QStringLiteral("SILLA GIRATORIA"));
    EXPECT_EQ(row.str("NOM_RUBRO"), QStringLiteral("MOBILIARIO"));
    // The new category name goes into the edited row alone; type 1 of the same category still
    // holds the old copy.
    EXPECT_EQ(t->read(findType(*t, 1, 1)).str("NOM_RUBRO"), QStringLiteral("MUEBLES"));
}

}  // namespace
