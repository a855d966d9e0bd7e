// The rules of the modification screen: the tests of Editar and Guardar in
// their order, and the rewrite of an asset in AF_ITEMS, AF_ALTAS and AF_RECEP.
#include "AssetsFixture.h"
#include "assets/ModifyRules.h"

#include <QFile>
#include <QImage>
#include <functional>

using namespace assets;
using namespace assets::test;

namespace {

// A fixed day keeps the results independent of the clock. With it, March 21 is the first date
// refused as later than today.
const QDate kToday(2026, 3, 20);

// The year's limits and the open month are separate rules: a date in March 2025 fits the month but
// not the period, and April 2, 2026 fits the period but not the month.
Period march() { return Period{QDate(2026, 1, 1), QDate(2026, 12, 31), OpenMonth{3, QStringLiteral("Marzo")}}; }

// One change to a good entry and the notice it must lead to. `change` gets the period too, since
// some refusals depend on the open month and not on the entry.
struct Case {
    const char* what;
    std::function<void(AssetEntry&, Period&)> change;
    const char* text;   // nullptr: passes
    const char* title;
    shell::Icon icon;
    // Object name of the field that gets the focus; empty when the notice names none.
    const char* focus;
};

// Adds `e` to the three tables as the addition screen does.
void addAsset(const YearFolder& y, const AssetEntry& e) {
    // The tables are closed again when the helper returns, so the tests open them afterwards with
    // the asset already in the files.
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep), bajas = y.open(kBajas);
    auto r = saveAddition(SaveTables{*items, *altas, *recep, *bajas}, e, y.images(),
                          QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"), data::sleepingWait());
    // The text after << is evaluated just when the check fails. On success std::get<shell::Notice>
    // would throw, because the result then holds a SavedAddition.
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(r)) << std::get<shell::Notice>(r).text.toStdString();
}

// The picture has one plain colour, so a test can tell from a single pixel which file was copied.
// QImage::save() picks the format from the extension, so a path ending in .jpg gets a JPEG in
// spite of this function's name.
void savePng(const QString& path, Qt::GlobalColor c) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(path));
}

}  // namespace

TEST(ModifyRules, FullChangeTestsInOrder) {
    using shell::Icon;
    const char* entryTitle = "Ingreso de datos";
    // A case with one fault shows that the fault is caught; a case with two shows which test comes
    // first. With value 0 and category 0, for example, the notice is about the value. When the
    // order of the rules changes, the cases named "comes before" are the ones to look at.
    const std::vector<Case> cases = {
        {"no open month", [](AssetEntry&, Period& p) { p.open.reset(); },
         "!!!ERROR Todos los meses fueron ya cerrados", "Fecha de Alta", Icon::None, ""},
        {"no open month comes before a bad date", [](AssetEntry& e, Period& p) { p.open.reset(); e.date = {}; },
         "!!!ERROR Todos los meses fueron ya cerrados", "Fecha de Alta", Icon::None, ""},
        {"another month", [](AssetEntry& e, Period&) { e.date = QDate(2026, 4, 2); },
         "!!!ERROR El Mes Vigente es Marzo", "Fecha de Alta", Icon::None, "txtfe_rece"},
        {"empty date", [](AssetEntry& e, Period&) { e.date = {}; },
         "!!!ERROR El Mes Vigente es Marzo", "Fecha de Alta", Icon::None, "txtfe_rece"},
        {"after today", [](AssetEntry& e, Period&) { e.date = QDate(2026, 3, 21); },
         "!!!ERROR en fecha de alta, no debe ser posterior a la fecha de hoy ", "Fecha de Alta", Icon::None, ""},
        {"March of another year", [](AssetEntry& e, Period&) { e.date = QDate(2025, 3, 11); },
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", "Fecha de Compra", Icon::Stop, ""},
        {"no unit", [](AssetEntry& e, Period&) { e.unit = 0; }, "Seleccione unidad ", entryTitle, Icon::None,
         "cmbunidad"},
        {"receipt 0", [](AssetEntry& e, Period&) { e.receipt = 0; }, "Error!!! en número de recepción", entryTitle,
         Icon::None, "txtno_rece"},
        {"no type of addition", [](AssetEntry& e, Period&) { e.kind = 0; }, "Seleccione el tipo de alta ",
         entryTitle, Icon::None, "cmbtipo_alta"},
        {"UFV 0", [](AssetEntry& e, Period&) { e.ufv = Decimal(0); }, "Ingrese el indice UFV ", entryTitle,
         Icon::None, "txtUFV"},
        {"rate 0", [](AssetEntry& e, Period&) { e.rate = Decimal(0); }, "Ingrese tipo de cambio ", entryTitle,
         Icon::None, "txttasa"},
        {"no currency", [](AssetEntry& e, Period&) { e.currency = 0; }, "Seleccione moneda ", "Tipo de moneda",
         Icon::None, "cmbmoneda"},
        {"value 0", [](AssetEntry& e, Period&) { e.value = Decimal(0); }, "Ingrese valor inicial(unitario) ",
         entryTitle, Icon::None, "txtval_bs"},
        {"negative value", [](AssetEntry& e, Period&) { e.value = dec("-500"); e.depreciation = Decimal(0); },
         "ERROR !!! El valor inicial no debe ser negativo ", entryTitle, Icon::None, "txtval_bs"},
        {"depreciation above the value", [](AssetEntry& e, Period&) { e.depreciation = dec("10000.01"); },
         "ERROR !!! La depreciacion no debe ser mayor que el valor inicial ", entryTitle, Icon::None, "txtval_bs"},
        {"depreciation equal to the value passes", [](AssetEntry& e, Period&) { e.depreciation = e.value; },
         nullptr, "", Icon::None, ""},
        {"value 0 comes before the category", [](AssetEntry& e, Period&) { e.value = Decimal(0); e.rubro = 0; },
         "Ingrese valor inicial(unitario) ", entryTitle, Icon::None, "txtval_bs"},
        {"no category", [](AssetEntry& e, Period&) { e.rubroName = QStringLiteral("  "); },
         "Seleccione rubro contable ", entryTitle, Icon::None, "Cmd_Brubro"},
        {"no type", [](AssetEntry& e, Period&) { e.srubro = 0; }, "Seleccione sub-rubro contable ", entryTitle,
         Icon::None, "Cmd_Bsrubro"},
        {"quantity 0", [](AssetEntry& e, Period&) { e.quantity = 0; }, "Ingrese Cantidad ", entryTitle, Icon::None,
         "txtcantidad"},
        {"first correlative blank", [](AssetEntry& e, Period&) { e.corre1.clear(); }, "Error en correlativo ",
         entryTitle, Icon::None, "txtcantidad"},
        {"last correlative blank", [](AssetEntry& e, Period&) { e.corre2.clear(); }, "Error en correlativo ",
         entryTitle, Icon::None, "txtcantidad"},
        {"revalue mark blank", [](AssetEntry& e, Period&) { e.actualizar.clear(); }, "Seleccione rubro contable ",
         entryTitle, Icon::None, "Cmd_Brubro"},
        {"depreciate mark blank", [](AssetEntry& e, Period&) { e.depreciar.clear(); }, "Seleccione rubro contable ",
         entryTitle, Icon::None, "Cmd_Brubro"},
        {"remaining life above the total", [](AssetEntry& e, Period&) { e.remaining = 49; },
         "La VIDA UTIL RESTANTE no debe ser mayor que la VIDA UTIL TOTAL", entryTitle, Icon::None, ""},
        {"remaining life equal to the total passes", [](AssetEntry& e, Period&) { e.remaining = e.life; }, nullptr,
         "", Icon::None, ""},
        {"used goods without a condition", [](AssetEntry& e, Period&) { e.kind = 2; e.estado.clear(); },
         "Seleccione el estado del bien ", entryTitle, Icon::None, "Cmb_estado"},
        {"used goods with their condition pass", [](AssetEntry& e, Period&) { e.kind = 2; e.estado = "BUENO"; },
         nullptr, "", Icon::None, ""},
        {"no city", [](AssetEntry& e, Period&) { e.nucleo = 0; }, "Seleccione Nucleo ", entryTitle, Icon::None,
         "Cmd_BNucleo"},
        {"no building", [](AssetEntry& e, Period&) { e.ugralName.clear(); }, "Seleccione Ubicación General ",
         entryTitle, Icon::None, "Cmd_BUgral"},
        {"no office", [](AssetEntry& e, Period&) { e.ubica = 0; }, "Seleccione Ubicacion", entryTitle, Icon::None,
         "Cmd_Bubica"},
        {"no division", [](AssetEntry& e, Period&) { e.divi = 0; }, "Seleccione Division o Depto.", entryTitle,
         Icon::None, "Cmd_BDivi"},
        {"no project", [](AssetEntry& e, Period&) { e.finanName.clear(); }, "Seleccione financiador ", entryTitle,
         Icon::None, "Cmd_BFinan"},
        {"no description", [](AssetEntry& e, Period&) { e.description = QStringLiteral("   "); },
         "Ingrese descripción ", entryTitle, Icon::None, "txtDescrip"},
        {"description comes before the persons",
         [](AssetEntry& e, Period&) { e.description.clear(); e.respo = 0; }, "Ingrese descripción ", entryTitle,
         Icon::None, "txtDescrip"},
        {"no responsible", [](AssetEntry& e, Period&) { e.respo = 0; }, "Seleccione Responsable ", entryTitle,
         Icon::None, "Cmd_Brespo"},
        {"no authoriser", [](AssetEntry& e, Period&) { e.respoAName.clear(); }, "Seleccione Autorizado ",
         entryTitle, Icon::None, "Cmd_BrespoA"},
        {"no code", [](AssetEntry& e, Period&) { e.code = QStringLiteral(" "); }, "ERROR!! en código ", entryTitle,
         Icon::None, "TxtCno_codigo"},
        {"a good entry passes", [](AssetEntry&, Period&) {}, nullptr, "", Icon::None, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh entry and period, so one change can't carry over into the
        // next case.
        AssetEntry e = goodEntry();
        Period p = march();
        c.change(e, p);
        const auto n = modificationRefusal(e, p, kToday);
        // A case without a text must pass, and there is then no notice to compare. The `continue`
        // keeps the checks below from reading an empty optional.
        if (!c.text) {
            EXPECT_FALSE(n.has_value()) << c.what << ": " << n->text.toStdString();
            continue;
        }
        ASSERT_TRUE(n.has_value()) << c.what;
        // The expected texts hold accented letters as UTF-8. Reading them as Latin-1 would turn
        // each such letter into two and make the comparison fail.
        EXPECT_EQ(n->text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(n->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(n->icon, c.icon) << c.what;
        EXPECT_EQ(n->focus, QString::fromUtf8(c.focus)) << c.what;
    }
}

TEST(ModifyRules, EditTestsInOrderAndClosedMonthHistory) {
    // Adds the two inputs that editRefusal() takes besides the entry: whether a month is open, and
    // the group number. Of the groups used here, 0 and 1 can be edited and 2 is refused.
    struct EditCase {
        const char* what;
        bool open;
        int grupo;
        std::function<void(AssetEntry&)> change;
        const char* text;
        const char* title;
        const char* focus;
    };
    // The first case has an empty entry as well as no open month, and the month must win. The
    // notices for a missing unit and a missing code differ in their title and in one space at the
    // end, so the texts are compared exactly.
    const std::vector<EditCase> cases = {
        {"no open month, even with nothing shown", false, 0, [](AssetEntry& e) { e = AssetEntry{}; },
         "!!!ERROR Todos los meses fueron ya cerrados", "Fecha de Alta", ""},
        {"group addition", true, 2, [](AssetEntry&) {},
         "Las altas en forma grupal(mas de uno), no pueden editarse", "Altas en grupo", ""},
        {"no asset shown", true, 0, [](AssetEntry& e) { e.receipt = 0; }, "Error!!! No existen Bienes (Activo) ",
         "Editar Datos", ""},
        {"no type of addition", true, 1, [](AssetEntry& e) { e.kind = 0; }, "Error!!! No existen Bienes (Activo) ",
         "Editar Datos", ""},
        {"no date", true, 1, [](AssetEntry& e) { e.date = {}; }, "Error!!! No existen Bienes (Activo) ",
         "Editar Datos", ""},
        {"no unit", true, 1, [](AssetEntry& e) { e.unit = 0; }, "Seleccione activo para modificar ",
         "Modificación de datos", "cmd_go"},
        {"no code", true, 1, [](AssetEntry& e) { e.code.clear(); }, "Seleccione activo para modificar",
         "Ingreso de datos", "cmd_go"},
        {"an asset shown", true, 1, [](AssetEntry&) {}, nullptr, "", ""},
    };
    for (const EditCase& c : cases) {
        AssetEntry e = goodEntry();
        c.change(e);
        const auto n = editRefusal(c.open, c.grupo, e);
        if (!c.text) {
            EXPECT_FALSE(n.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(n.has_value()) << c.what;
        EXPECT_EQ(n->text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(n->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(n->focus, QString::fromUtf8(c.focus)) << c.what;
    }

    YearFolder y;
    // The three rows differ in one respect or another from what is asked below: this one is of
    // month 3 and marked "P", the second belongs to unit 2, and the third has its code in small
    // letters.
    y.add("AF_ITEMM", {{"NO_DISTR", 1}, {"CNO_CODIGO", "PC-001"}, {"NO_MES", 3}, {"PROCESADO", "P"}});
    y.add("AF_ITEMM", {{"NO_DISTR", 2}, {"CNO_CODIGO", "PC-001"}, {"NO_MES", 2}, {"PROCESADO", "S"}});
    y.add("AF_ITEMM", {{"NO_DISTR", 1}, {"CNO_CODIGO", "pc-002"}, {"NO_MES", 2}, {"PROCESADO", "S"}});
    auto itemm = y.open(QStringLiteral("AF_ITEMM"));
    // PC-001 also has a row marked "S", but in unit 2. The answer for unit 1 would be wrong if the
    // unit were left out of the comparison.
    EXPECT_FALSE(hasClosedMonthRow(*itemm, 1, QStringLiteral("PC-001"))) << "the open month's run does not count";
    // Spaces around the code asked for don't matter, unlike its letter case.
    EXPECT_TRUE(hasClosedMonthRow(*itemm, 2, QStringLiteral(" PC-001 ")));
    EXPECT_FALSE(hasClosedMonthRow(*itemm, 1, QStringLiteral("PC-002"))) << "letter case counts";

    auto ctrlm = y.open(kCtrlm);
    // The title is joined with exactly 20 spaces, and the month's name from the control table
    // appears in capitals.
    EXPECT_EQ(modificationTitle(*ctrlm),
              QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS") + QString(20, u' ') + QStringLiteral(" MES APERTURADO ---> MARZO"));
}

TEST(ModifySave, FullChangeRewritesTheThreeTablesInPlace) {
    YearFolder y;
    AssetEntry e = goodEntry();
    addAsset(y, e);
    // A second asset with its own code and correlative, there to show that the save finds its rows
    // by code and leaves the neighbour alone.
    AssetEntry other = goodEntry();
    other.code = QStringLiteral("PC-002");
    other.corre1 = other.corre2 = QStringLiteral("00002");
    addAsset(y, other);
    // AF_ITEMM isn't among the tables handed to the save. This row holds the old value, so the
    // check at the end can tell whether it was changed all the same.
    y.add("AF_ITEMM", {{"NO_DISTR", 1}, {"CNO_CODIGO", "PC-001"}, {"NO_MES", 3}, {"PROCESADO", "P"},
                       {"VAL_BS", dec("10000")}});
    {
        auto items = y.open(kItems);
        // Both marks are set to 0 first, so the 1 expected after the save can't be left over from
        // the addition.
        items->replace(items->scan().front(), {{"NEW_ALTA", 0}, {"GEST_ACTUA", 0}});
        // The category's flags changed in the catalog since the addition: the screen shows the new ones.
    }

    AssetEntry m = e;
    // The spaces test that the rows are still found, and the description and condition further
    // down are padded to test that they are stored without them.
    m.code = QStringLiteral(" PC-001 ");
    m.kind = 2;
    m.date = QDate(2026, 3, 10);
    m.ufv = dec("3.051234");
    // Chosen so that the dollar amounts need rounding: 1000.00 / 7.5 = 133.333, stored as 133.33,
    // and 250.00 / 7.5 = 33.333, stored as 33.33.
    m.rate = dec("7.500");
    m.value = dec("1000.00");
    m.depreciation = dec("250.00");
    m.srubro = 2;
    // The mark is text on the screen and a number in the table: "SI" is stored as 1 in ACTUALIZAR.
    m.actualizar = QStringLiteral("SI");
    m.life = 40;
    m.remaining = 30;
    m.estado = QStringLiteral(" REGULAR ");
    m.placa = QStringLiteral("PL-88");
    m.ubica = 2;
    m.respo = 7;
    m.description = QStringLiteral("  Portátil reparada  ");
    // Things the screen cannot change are left alone even when the entry says otherwise.
    m.receipt = 99;
    // Like the receipt, this must not reach the tables. The checks below still expect receipt 1,
    // category 14, correlative 00001 and unit 1.
    m.rubro = 6;
    m.corre1 = m.corre2 = QStringLiteral("00077");
    m.unit = 2;

    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
    // With just the folder set, the change says that no picture is shown, and NOM_IMAGEN is
    // expected to be empty afterwards.
    PictureChange none;
    none.imageFolder = y.images();
    auto r = saveModification(ModifyTables{*items, *altas, *recep}, m, none,
                         loadRows(ModifyTables{*items, *altas, *recep}, m.code), data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<SavedModification>(r)) << std::get<shell::Notice>(r).text.toStdString();
    const auto saved = std::get<SavedModification>(r);
    // One row in each table. A higher count would mean that PC-002 had been matched as well.
    EXPECT_EQ(saved.itemsRows, 1);
    EXPECT_EQ(saved.altasRows, 1);
    EXPECT_EQ(saved.recepRows, 1);
    // Closes the test's own tables, so the rows checked next are read through a new open and not
    // from these objects.
    items.reset();
    altas.reset();
    recep.reset();

    const auto it = y.rows(kItems);
    ASSERT_EQ(it.size(), 2u);
    // PC-001 is still the first of two rows, so the row was rewritten where it stood and not
    // deleted and added again at the end.
    const data::Record& a = it[0];
    EXPECT_EQ(a.num("TIPO_ALTA"), Decimal(2));
    EXPECT_EQ(a.date("FE_HIS"), QDate(2026, 3, 10));
    // One date on the screen goes to two fields here, and as FE_RECE to the receipt table further
    // down.
    EXPECT_EQ(a.date("FE_COMP"), QDate(2026, 3, 10));
    EXPECT_EQ(a.num("TASA"), dec("7.5"));
    EXPECT_EQ(a.num("UFV_HIS"), dec("3.051234"));
    EXPECT_EQ(a.num("VAL_BS"), dec("1000"));
    // Each dollar amount is held twice in AF_ITEMS: VAL_SUS with VALORINIS, and DA_SUS with
    // DEPACUMS. A change to one of a pair must reach the other.
    EXPECT_EQ(a.num("VAL_SUS"), dec("133.33"));
    EXPECT_EQ(a.num("VALORINIS"), dec("133.33"));
    EXPECT_EQ(a.num("DA_SUS"), dec("33.33"));
    EXPECT_EQ(a.num("DEPACUMS"), dec("33.33"));
    EXPECT_EQ(a.num("DEPACUM"), dec("250"));
    EXPECT_EQ(a.num("NO_SRUBRO"), Decimal(2));
    EXPECT_EQ(a.num("ACTUALIZAR"), Decimal(1));
    EXPECT_EQ(a.num("DEPRECIAR"), Decimal(1));
    EXPECT_EQ(a.num("VIDUTILM"), Decimal(40));
    EXPECT_EQ(a.num("VIDRESTM"), Decimal(30));
    // The remaining life goes to both fields. If just VIDRESTM were written, VIDRESTM_H would keep
    // the value from the addition.
    EXPECT_EQ(a.num("VIDRESTM_H"), Decimal(30));
    EXPECT_EQ(a.str("ESTADO"), QStringLiteral("REGULAR"));
    EXPECT_EQ(a.str("CNO_PLACA"), QStringLiteral("PL-88"));
    EXPECT_EQ(a.num("NO_UBICA"), Decimal(2));
    EXPECT_EQ(a.num("NO_RESPO"), Decimal(7));
    EXPECT_EQ(a.str("DESCRIP"), QStringLiteral("Portátil reparada"));
    EXPECT_EQ(a.num("NEW_ALTA"), Decimal(1));
    EXPECT_EQ(a.num("GEST_ACTUA"), Decimal(1));
    EXPECT_TRUE(a.str("NOM_IMAGEN").isEmpty());
    EXPECT_EQ(a.num("NO_RECE"), Decimal(1));
    EXPECT_EQ(a.num("NO_RUBRO"), Decimal(14));
    EXPECT_EQ(a.str("CORRE"), QStringLiteral("00001"));
    EXPECT_EQ(a.num("NO_DISTR"), Decimal(1));
    EXPECT_EQ(it[1].num("VAL_BS"), dec("10000")) << "the other asset is untouched";
    EXPECT_EQ(it[1].str("DESCRIP"), QStringLiteral("Computadora portátil 14 pulgadas"));

    const auto al = y.rows(kAltas);
    // AF_ALTAS repeats the amounts, texts and lives, so it has to follow the same calculation as
    // AF_ITEMS.
    EXPECT_EQ(al[0].num("VAL_SUS"), dec("133.33"));
    EXPECT_EQ(al[0].str("DESCRIP"), QStringLiteral("Portátil reparada"));
    EXPECT_EQ(al[0].num("VIDRESTM_H"), Decimal(30));
    EXPECT_EQ(al[0].num("NO_RECE"), Decimal(1));
    const auto rc = y.rows(kRecep);
    EXPECT_EQ(rc[0].date("FE_RECE"), QDate(2026, 3, 10));
    EXPECT_EQ(rc[0].num("DA_SUS"), dec("33.33"));
    EXPECT_EQ(rc[0].num("NO_UBICA"), Decimal(2));
    // AF_RECEP keeps its first correlative too, although the entry said 00077.
    EXPECT_EQ(rc[0].str("CORRE1"), QStringLiteral("00001"));
    const auto vm = y.rows(QStringLiteral("AF_ITEMM"));
    ASSERT_EQ(vm.size(), 1u);
    EXPECT_EQ(vm[0].num("VAL_BS"), dec("10000")) << "the month's valuation rows wait for the next run";

    // Without accumulated depreciation its dollar twin is 0.
    m.depreciation = Decimal(0);
    // The pointers were reset above, so the tables must be opened again. loadRows() then sees the
    // rows as the first save left them, and the second save meets no conflict.
    items = y.open(kItems);
    altas = y.open(kAltas);
    recep = y.open(kRecep);
    ASSERT_TRUE(std::holds_alternative<SavedModification>(
        saveModification(ModifyTables{*items, *altas, *recep}, m, none,
                         loadRows(ModifyTables{*items, *altas, *recep}, m.code), data::sleepingWait())));
    // The first save left 33.33 here. The save has to write the 0 and not skip the field because
    // there is nothing to convert.
    EXPECT_EQ(items->read(items->scan().front()).num("DA_SUS"), Decimal(0));
    EXPECT_EQ(items->read(items->scan().front()).num("DEPACUMS"), Decimal(0));
}

TEST(ModifySave, PictureStep) {
    // What the table says about the picture, what the form shows and chooses, and what must be in
    // the table and the folder after the save.
    struct PicCase {
        const char* what;
        const char* storedRuta;   // RUTA_IMAGE, NOM_IMAGE, EXT_IMAGE of the asset
        const char* storedName;
        const char* storedExt;
        bool shown;               // the picture box shows a picture
        const char* chosen;       // a file chosen during the edit (in the scratch folder), or nullptr
        const char* wantRuta;
        const char* wantName;
        const char* wantExt;
        const char* wantFile;     // in the picture folder afterwards, or nullptr
        // True when the save succeeds but the picture could not be copied. The texts are written
        // even so.
        bool notSaved;
    };
    // The path as the table stores it, with backslashes. It isn't where the files are: that is
    // y.images(), and the two are passed on separately.
    const QString folder = QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\");
    // The name in the folder follows from the asset's code and the extension from the source file,
    // in capitals: "nueva.jpg" becomes PC-001.JPG and "foto" becomes PC-001.PNG. The last case
    // gets its fields filled although no file was copied.
    const std::vector<PicCase> cases = {
        {"stored at its place: nothing rewritten", "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "PNG", true, nullptr,
         "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "PNG", "PC-001.PNG", false},
        {"stored elsewhere under another name: copied to its place", "\\VOLMINAR\\01-EMPRE\\VIEJO\\", "foto", "PNG",
         true, nullptr, "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "PNG", "PC-001.PNG", false},
        {"a new file with another extension", "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "PNG", true, "nueva.jpg",
         "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "JPG", "PC-001.JPG", false},
        {"no picture: the fields are blank", "", "", "", false, nullptr, "", "", "", nullptr, false},
        {"a picture shown but no stored path: not copied", "", "", "", true, nullptr,
         "\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "PC-001", "PNG", nullptr, true},
    };
    for (const PicCase& c : cases) {
        YearFolder y;
        addAsset(y, goodEntry());
        QDir(y.root()).mkpath(QStringLiteral("../VOLMINAR/01-EMPRE/VIEJO"));
        const QString base = QDir(y.root()).absoluteFilePath(QStringLiteral(".."));
        // Turns the stored path into a real one under the parent of the root. The second case
        // gives base + "/VOLMINAR/01-EMPRE/VIEJO/" + "foto" + "." + "PNG".
        const QString stored = base + QString::fromLatin1(c.storedRuta).replace(u'\\', u'/') +
                               QString::fromLatin1(c.storedName) + QLatin1Char('.') + QString::fromLatin1(c.storedExt);
        // Red marks the file that was stored, green the one chosen below. A case with no stored
        // name gets no file.
        if (*c.storedName) savePng(stored, Qt::red);
        {
            // Writes the case's picture fields straight into the row and closes the table, so they
            // are in place when loadRows() reads it.
            auto items = y.open(kItems);
            items->replace(items->scan().front(), {{"RUTA_IMAGE", QString::fromLatin1(c.storedRuta)},
                                                   {"NOM_IMAGE", QString::fromLatin1(c.storedName)},
                                                   {"EXT_IMAGE", QString::fromLatin1(c.storedExt)}});
        }
        PictureChange p;
        p.imageFolder = y.images();
        p.rutaImage = folder;
        p.storedText = QString::fromLatin1(c.storedRuta) + QString::fromLatin1(c.storedName) + QLatin1Char('.') +
                       QString::fromLatin1(c.storedExt);
        // Must be empty when nothing is stored: `stored` would still be a path, ending in a bare
        // dot.
        p.storedFile = *c.storedName ? stored : QString();
        if (c.chosen) {
            p.chosen = true;
            p.chosenFile = y.scratch(QString::fromLatin1(c.chosen));
            savePng(p.chosenFile, Qt::green);
        }
        // A chosen file comes first, then the stored one. The last case shows x.png, a path at
        // which no file is made; with neither, the box is empty.
        p.shown = c.chosen ? p.chosenFile : (c.shown ? (*c.storedName ? stored : y.scratch("x.png")) : QString());

        auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
        // The short save is enough for this test, since it handles the picture as well as the
        // description.
        auto r = saveDescription(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001"),
                                 QStringLiteral("Nueva"), p,
                                 loadRows(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001")),
                                 data::sleepingWait());
        ASSERT_TRUE(std::holds_alternative<SavedModification>(r)) << c.what;
        const auto saved = std::get<SavedModification>(r);
        // A picture that wasn't copied is a flag in a successful result and not a refusal, which
        // is why the check above expects SavedModification in all the cases.
        EXPECT_EQ(saved.pictureNotSaved, c.notSaved) << c.what;
        const data::Record a = items->read(items->scan().front());
        EXPECT_EQ(a.str("RUTA_IMAGE"), QString::fromLatin1(c.wantRuta)) << c.what;
        EXPECT_EQ(a.str("NOM_IMAGE"), QString::fromLatin1(c.wantName)) << c.what;
        EXPECT_EQ(a.str("EXT_IMAGE"), QString::fromLatin1(c.wantExt)) << c.what;
        EXPECT_EQ(a.str("DESCRIP"), QStringLiteral("Nueva")) << c.what;
        if (c.wantFile) {
            const QString f = QDir(y.images()).filePath(QString::fromLatin1(c.wantFile));
            EXPECT_TRUE(QFile::exists(f)) << c.what;
            EXPECT_EQ(saved.picturePath, f) << c.what;
        } else {
            // Covers both the case without a picture and the one that could not be copied: neither
            // may leave a file behind.
            EXPECT_TRUE(QDir(y.images()).entryList(QDir::Files).isEmpty()) << c.what;
        }
        if (c.chosen) {
            // The new file has another extension and so another name. PC-001.PNG stays beside
            // PC-001.JPG and isn't replaced.
            EXPECT_TRUE(QFile::exists(stored)) << "the old file stays: " << c.what;
        }
        if (c.wantFile) {
            // Compares the two channels instead of an exact colour, because JPEG may shift the
            // values a little. Green wins just when the chosen file was the one copied.
            const QRgb px = QImage(saved.picturePath).pixel(0, 0);
            EXPECT_EQ(qGreen(px) > qRed(px), c.chosen != nullptr) << "the file copied: " << c.what;
        }
    }
}

TEST(ModifySave, DescriptionOnlyTouchesDescriptionAndPicture) {
    YearFolder y;
    addAsset(y, goodEntry());
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
    // Kept from before the save to compare with. The folder holds one asset, so its row is record
    // 1 in each table.
    const data::Record beforeItem = items->read(1);
    const data::Record beforeRecep = recep->read(1);
    PictureChange none;
    none.imageFolder = y.images();
    auto r = saveDescription(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001"), QStringLiteral("   "),
                             none, loadRows(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001")),
                             data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<SavedModification>(r));
    const data::Record a = items->read(1);
    // Blank is allowed here. The full change refuses an entry without a description, but this save
    // doesn't apply that rule.
    EXPECT_TRUE(a.str("DESCRIP").isEmpty()) << "a blank description is written blank";
    EXPECT_TRUE(altas->read(1).str("DESCRIP").isEmpty());
    // The fields that the full change would rewrite, including the two it sets or derives itself,
    // must keep their old values.
    for (const char* f : {"VAL_BS", "TIPO_ALTA", "NO_SRUBRO", "DEPRECIAR", "ACTUALIZAR", "NEW_ALTA"})
        EXPECT_EQ(a.num(f), beforeItem.num(f)) << f;
    EXPECT_EQ(a.str("NOM_IMAGEN"), beforeItem.str("NOM_IMAGEN"));
    EXPECT_EQ(recep->read(1).date("FE_RECE"), beforeRecep.date("FE_RECE"));

    // A code that would leave the picture folder is refused before anything is written.
    PictureChange bad = none;
    // No file is made at this path. The refusal has to come from the code, before the picture is
    // needed.
    bad.shown = y.scratch("x.png");
    bad.chosen = true;
    bad.chosenFile = bad.shown;
    // "../PC-001" used as a file name would lead to the folder above. The rows handed over are
    // empty, and the result must still be a plain Notice and not a ModifyConflict.
    auto refused = saveDescription(ModifyTables{*items, *altas, *recep}, QStringLiteral("../PC-001"),
                                   QStringLiteral("X"), bad, LoadedRows{}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(refused));
    EXPECT_TRUE(QDir(y.images()).entryList(QDir::Files).isEmpty());

    // Takes what follows the last separator, keeps the first dot, drops the later ones and cuts at
    // 15 characters: "mi.foto.de.silla.grande.png" becomes "mi.fotodesillagrandepng" and then
    // "mi.fotodesillag". Backslashes and slashes both count as separators, as the next line shows.
    EXPECT_EQ(shownPictureName(QStringLiteral("C:\\fotos\\mi.foto.de.silla.grande.png")), QStringLiteral("mi.fotodesillag"));
    EXPECT_EQ(shownPictureName(QStringLiteral("/x/PC-001.PNG")), QStringLiteral("PC-001.PNG"));
    EXPECT_TRUE(shownPictureName(QString()).isEmpty());
}

// The screen loaded the asset's rows; another workstation (its own open of
// the folder) disposes of the asset or changes it before the save.
TEST(ModifySave, RowsRemovedOrChangedElsewhereAreNotOverwritten) {
    enum Elsewhere { Nothing, Disposed, PlateChanged, JournalChanged };
    // `full` picks the save to call. `conflict` says whether it must be refused, and `gone`
    // whether the reason is a removed row rather than a changed one.
    struct ConflictCase {
        const char* what;
        Elsewhere elsewhere;
        bool full;
        bool conflict, gone;
    } cases[] = {
        {"untouched: saved", Nothing, true, false, false},
        {"disposed of: refused", Disposed, true, true, true},
        {"disposed of, description only: refused", Disposed, false, true, true},
        {"plate set elsewhere: refused", PlateChanged, true, true, false},
        {"plate set elsewhere, description only: refused", PlateChanged, false, true, false},
        {"journal changed elsewhere: refused", JournalChanged, true, true, false},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.what);
        YearFolder y;
        addAsset(y, goodEntry());
        auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
        const ModifyTables mine{*items, *altas, *recep};
        // Taken before the other workstation acts. The save compares these rows with the tables,
        // so loading them later would hide the change.
        const LoadedRows loaded = loadRows(mine, QStringLiteral("PC-001"));
        ASSERT_TRUE(loaded.items && loaded.altas && loaded.recep);
        {
            // A second set of open tables plays the other workstation. It closes at the end of the
            // block, before the save begins.
            auto oItems = y.open(kItems), oAltas = y.open(kAltas), oRecep = y.open(kRecep);
            switch (c.elsewhere) {
            case Nothing: break;
            case Disposed:
                // Marks the rows in AF_ITEMS and AF_RECEP and leaves the one in AF_ALTAS, so the
                // save can't tell from the journal that the asset is gone.
                oItems->markDeleted(oItems->scan().front());
                oRecep->markDeleted(oRecep->scan().front());
                break;
            case PlateChanged: oItems->replace(oItems->scan().front(), {{"CNO_PLACA", QStringLiteral("XY-123")}}); break;
            // Changes AF_ALTAS alone. Comparing just the item row would miss it.
            case JournalChanged: oAltas->replace(oAltas->scan().front(), {{"ESTADO", QStringLiteral("MALO")}}); break;
            }
        }
        // Read after the other workstation's change, so a difference found later can come from the
        // save alone.
        const auto altasBefore = y.rows(kAltas);
        AssetEntry m = goodEntry();
        // The form still shows no plate. A full save that went through would wipe out the XY-123
        // set elsewhere.
        m.placa.clear();
        m.description = QStringLiteral("Cambiada");
        PictureChange none;
        none.imageFolder = y.images();
        const ModifyResult r = c.full ? saveModification(mine, m, none, loaded, data::sleepingWait())
                                      : saveDescription(mine, m.code, m.description, none, loaded, data::sleepingWait());
        // A conflict is its own kind of result, apart from the plain Notice, and carries the
        // notice to show together with `gone`.
        const auto* conflict = std::get_if<ModifyConflict>(&r);
        ASSERT_EQ(conflict != nullptr, c.conflict);
        if (!conflict) {
            // The untouched case proves that the save works with the same tables and rows, so the
            // refusals of the others are due to the outside change.
            EXPECT_EQ(y.rows(kItems).front().str("DESCRIP"), QStringLiteral("Cambiada"));
            continue;
        }
        EXPECT_EQ(conflict->gone, c.gone);
        EXPECT_EQ(conflict->notice.icon, shell::Icon::Stop);
        EXPECT_TRUE(conflict->notice.text.contains(QStringLiteral("PC-001")));
        // The two reasons have different wording, so the user learns whether the asset is gone or
        // was changed.
        EXPECT_TRUE(conflict->notice.text.contains(c.gone ? QStringLiteral("ya no existe") : QStringLiteral("fue modificado")));
        // Nothing written: the journal row is as it was, the other workstation's plate stays.
        const auto altasAfter = y.rows(kAltas);
        ASSERT_EQ(altasAfter.size(), altasBefore.size());
        // Compares field by field, so even a change outside the fields on the form would be found.
        for (int i = 0; i < altasAfter[0].size(); ++i) EXPECT_TRUE(altasAfter[0].at(i) == altasBefore[0].at(i));
        if (c.elsewhere == PlateChanged) {
            EXPECT_EQ(y.rows(kItems).front().str("CNO_PLACA"), QStringLiteral("XY-123"));
        }
        // Looked at just when the item row was left in place; a disposed asset had it marked
        // deleted above.
        if (!c.gone) {
            EXPECT_NE(y.rows(kItems).front().str("DESCRIP"), QStringLiteral("Cambiada"));
        }
    }
}

TEST(ModifyRules, CurrencyChangesOnlyWhenAnotherIsChosen) {
    // The members are value, depreciation and currency, where 2 is dollars and 1 bolivianos.
    const BoxAmounts usd{dec("1000.00"), dec("100.00"), 2};
    const BoxAmounts bs{dec("6960.00"), Decimal(0), 1};
    const Decimal rate = dec("6.960");
    struct CurrencyCase {
        const char* what;
        BoxAmounts boxes;
        // `chosen` is what the user picks now, and `stored` the currency the asset was recorded
        // in. It decides whether dollars may be chosen: 2 allows them, 1 doesn't.
        int chosen, stored;
        Decimal rate;
        const char* refusal;   // nullptr: accepted
        // For a refusal this repeats the boxes and isn't compared, since the result then holds
        // just a notice.
        BoxAmounts want;
    } cases[] = {
        {"dollars left on dollars: unchanged", usd, 2, 2, rate, nullptr, usd},
        {"dollars to bolivianos: converted at the date's rate", usd, 1, 2, rate, nullptr,
         {dec("6960.00"), dec("696.00"), 1}},
        {"back to dollars for a dollar asset", bs, 2, 2, rate, nullptr, {dec("1000.00"), Decimal(0), 2}},
        {"dollars for a boliviano asset", bs, 2, 1, rate, "Debe seleccionar moneda bolivianos", bs},
        {"nothing chosen", bs, 0, 1, rate, "Seleccione moneda", bs},
        {"no rate to convert with", usd, 1, 2, Decimal(0), "Ingrese tipo de cambio ", usd},
    };
    for (const CurrencyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = currencyChange(c.boxes, c.chosen, c.stored, c.rate);
        // The notice and the amounts are alternatives of one result, so a refusal brings no
        // amounts and the caller keeps the boxes it has.
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<shell::Notice>(r));
            EXPECT_EQ(std::get<shell::Notice>(r).text, QString::fromLatin1(c.refusal));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BoxAmounts>(r));
        const BoxAmounts& got = std::get<BoxAmounts>(r);
        EXPECT_EQ(got.currency, c.want.currency);
        EXPECT_EQ(got.value, c.want.value);
        EXPECT_EQ(got.depreciation, c.want.depreciation);
    }
}

// A name found in the picture folder is copied only when it is a file of
// the folder's own, and nothing is copied into a picture folder that is a
// link: neither the addition nor the modification write then.
TEST(ModifySave, PicturesAreNotCopiedThroughLinks) {
    YearFolder y;
    addAsset(y, goodEntry());
    // Plays a place outside the picture folders. At the end it must hold the same single file.
    testsupport::TempFolder elsewhere;
    savePng(elsewhere.file("privada.png"), Qt::blue);
    const QString base = QDir(y.root()).absoluteFilePath(QStringLiteral(".."));
    QDir(base).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/VIEJO"));
    const QString stored = base + QStringLiteral("/VOLMINAR/01-EMPRE/VIEJO/foto.PNG");
    // Under Unix this makes a symbolic link: the first name is the file it leads to, the second
    // the link. `stored` therefore looks like an ordinary picture of the asset by its path.
    ASSERT_TRUE(QFile::link(elsewhere.file("privada.png"), stored));
    {
        auto items = y.open(kItems);
        items->replace(items->scan().front(), {{"RUTA_IMAGE", QStringLiteral("\\VOLMINAR\\01-EMPRE\\VIEJO\\")},
                                               {"NOM_IMAGE", QStringLiteral("foto")},
                                               {"EXT_IMAGE", QStringLiteral("PNG")}});
    }
    PictureChange p;
    p.imageFolder = y.images();
    p.rutaImage = QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\");
    p.storedText = QStringLiteral("\\VOLMINAR\\01-EMPRE\\VIEJO\\foto.PNG");
    p.storedFile = stored;
    p.shown = stored;
    // Takes `p` by reference, so the second call below sees the changes made to it in between. The
    // tables are opened inside and closed again when the call ends.
    auto modify = [&] {
        auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
        return saveDescription(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001"), QStringLiteral("Nueva"),
                               p, loadRows(ModifyTables{*items, *altas, *recep}, QStringLiteral("PC-001")),
                               data::sleepingWait());
    };
    auto r = modify();
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(r));
    EXPECT_TRUE(std::get<shell::Notice>(r).text.contains("no es un archivo propio")) << std::get<shell::Notice>(r).text.toStdString();
    EXPECT_TRUE(QDir(y.images()).entryList(QDir::Files).isEmpty());
    // The whole save is refused, not just the picture: the description isn't written either. This
    // differs from a picture that can't be found, where the texts are saved.
    EXPECT_NE(y.open(kItems)->read(1).str("DESCRIP"), QStringLiteral("Nueva"));

    // The picture folder itself a link: the chosen file goes nowhere.
    QDir(y.images()).removeRecursively();
    // The real folder had to be removed first, since a link can't take a name that exists.
    ASSERT_TRUE(QFile::link(elsewhere.path(), y.images()));
    // An ordinary file is chosen this time, so the refusal can come from the target folder alone.
    p.chosen = true;
    p.chosenFile = y.scratch("nueva.png");
    savePng(p.chosenFile, Qt::green);
    p.shown = p.chosenFile;
    r = modify();
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(r));
    EXPECT_TRUE(std::get<shell::Notice>(r).text.contains("es un enlace")) << std::get<shell::Notice>(r).text.toStdString();
    AssetEntry e = goodEntry();
    // A new code, so that the addition isn't refused as a duplicate of PC-001 before it reaches
    // the picture.
    e.code = QStringLiteral("PC-002");
    e.picture = p.chosenFile;
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep), bajas = y.open(kBajas);
    auto added = saveAddition(SaveTables{*items, *altas, *recep, *bajas}, e, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(added));
    EXPECT_TRUE(std::get<shell::Notice>(added).text.contains("es un enlace"));
    // A copy made through the link would turn up here as a second file.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"privada.png"});
    // Still just PC-001: the addition was refused before it added its row.
    EXPECT_EQ(items->recordCount(), 1);
}
