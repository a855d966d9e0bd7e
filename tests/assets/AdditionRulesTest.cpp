// The rules of the addition: the tests of Guardar and of the prints in
// their order, numbering, code checks and picture names.
#include "AssetsFixture.h"
#include "catalogs/CategoryRules.h"

#include <functional>

using namespace assets;
using namespace assets::test;
using shell::Icon;

namespace {

// The accounting year 2026 with March as the open month; the expected texts about the month and
// the period rest on these values.
Period march() {
    return Period{QDate(2026, 1, 1), QDate(2026, 12, 31), OpenMonth{3, QStringLiteral("Marzo")}};
}

// One way to spoil a good entry or its period, and the complete notice expected for it. An empty
// `focus` means that the notice must name no control to go to.
struct Case {
    const char* what;
    std::function<void(AssetEntry&, Period&)> change;
    const char* text;
    const char* title;
    Icon icon;
    QString focus;
};

}  // namespace

// Checks the order of the tests as well as their texts. Many cases also spoil a field that is
// tested later: "no unit" sets the receipt to 0 too, yet the unit's message must come out. Moving
// a test inside additionRefusal therefore shows up here even when each message stays the same.
TEST(AdditionChecks, FirstFailingTestInOrder) {
    const char* entry = "Ingreso de datos";
    const Case cases[] = {
        {"date of another month", [](AssetEntry& e, Period&) { e.date = QDate(2026, 4, 1); },
         "!!!ERROR El Mes Vigente es Marzo", "Fecha de Alta", Icon::Stop, ctl::kDate},
        {"empty date: month 0 before the empty-date test", [](AssetEntry& e, Period&) { e.date = QDate(); },
         "!!!ERROR El Mes Vigente es Marzo", "Fecha de Alta", Icon::Stop, ctl::kDate},
        {"no open month", [](AssetEntry&, Period& p) { p.open.reset(); },
         "!!!ERROR Todos los meses fueron ya cerrados", "Fecha de Alta", Icon::Stop, {}},
        {"March of another year", [](AssetEntry& e, Period&) { e.date = QDate(2027, 3, 1); },
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", "Fecha de Alta", Icon::Stop, {}},
        {"no unit", [](AssetEntry& e, Period&) { e.unit = 0; e.receipt = 0; }, "Seleccione unidad ", entry,
         Icon::None, ctl::kUnit},
        {"no receipt", [](AssetEntry& e, Period&) { e.receipt = 0; e.kind = 0; },
         "Error!!! en número de recepción", entry, Icon::None, ctl::kReceipt},
        {"no kind", [](AssetEntry& e, Period&) { e.kind = 0; e.ufv = Decimal(0); }, "Seleccione el tipo de alta ",
         entry, Icon::None, ctl::kKind},
        {"date left without its rates", [](AssetEntry& e, Period&) { e.ufv = Decimal(0); e.rate = Decimal(0); },
         "Ingrese el indice UFV ", entry, Icon::None, ctl::kUfv},
        {"no rate", [](AssetEntry& e, Period&) { e.rate = Decimal(0); e.currency = 0; }, "Ingrese tipo de cambio ",
         entry, Icon::None, ctl::kRate},
        {"no currency", [](AssetEntry& e, Period&) { e.currency = 0; e.value = Decimal(0); }, "Seleccione moneda ",
         "Tipo de moneda", Icon::None, ctl::kCurrency},
        {"value 0", [](AssetEntry& e, Period&) { e.value = Decimal(0); e.depreciation = Decimal(0); },
         "Ingrese valor inicial(unitario) ", entry, Icon::None, ctl::kValue},
        {"negative value", [](AssetEntry& e, Period&) { e.value = dec("-500"); e.depreciation = Decimal(0); },
         "ERROR !!! El valor inicial no debe ser negativo ", entry, Icon::None, ctl::kValue},
        {"negative depreciation", [](AssetEntry& e, Period&) { e.depreciation = dec("-1"); },
         "ERROR !!! La depreciacion acumulada no debe ser negativa ", entry, Icon::None, ctl::kDepreciation},
        {"depreciation above value", [](AssetEntry& e, Period&) { e.depreciation = dec("10000.01"); },
         "ERROR !!! La depreciacion no debe ser mayor que el valor inicial ", entry, Icon::None, ctl::kValue},
        {"category name blank", [](AssetEntry& e, Period&) { e.rubroName = QStringLiteral(" "); e.srubro = 0; },
         "Seleccione rubro contable ", entry, Icon::None, ctl::kPickRubro},
        {"no type", [](AssetEntry& e, Period&) { e.srubro = 0; e.quantity = 0; }, "Seleccione sub-rubro contable ",
         entry, Icon::None, ctl::kPickSrubro},
        {"quantity 0", [](AssetEntry& e, Period&) { e.quantity = 0; e.corre1.clear(); }, "Ingrese Cantidad ", entry,
         Icon::None, ctl::kQuantity},
        {"no correlative", [](AssetEntry& e, Period&) { e.corre2.clear(); e.actualizar.clear(); },
         "Error en correlativo ", entry, Icon::None, ctl::kQuantity},
        {"revalue flag blank", [](AssetEntry& e, Period&) { e.actualizar.clear(); e.remaining = 99; },
         "Seleccione rubro contable ", entry, Icon::None, ctl::kPickRubro},
        {"remaining above total life", [](AssetEntry& e, Period&) { e.remaining = 49; e.nucleo = 0; },
         "La VIDA UTIL RESTANTE no debe ser mayor que la VIDA UTIL TOTAL", entry, Icon::None, ctl::kLife},
        {"life wider than the register's 999 months", [](AssetEntry& e, Period&) { e.life = e.remaining = 1188; },
         "ERROR !!! La VIDA UTIL no debe ser mayor que 999 meses", entry, Icon::None, ctl::kLife},
        {"used goods without a condition", [](AssetEntry& e, Period&) { e.kind = 2; e.estado = QStringLiteral(" "); },
         "Seleccione el estado del bien ", entry, Icon::None, ctl::kCondition},
        {"no city", [](AssetEntry& e, Period&) { e.nucleo = 0; e.ugral = 0; }, "Seleccione Nucleo ", entry,
         Icon::None, ctl::kPickNucleo},
        {"no building", [](AssetEntry& e, Period&) { e.ugralName.clear(); e.ubica = 0; },
         "Seleccione Ubicación General ", entry, Icon::None, ctl::kPickUgral},
        {"no office", [](AssetEntry& e, Period&) { e.ubica = 0; e.divi = 0; }, "Seleccione Ubicacion", entry,
         Icon::None, ctl::kPickUbica},
        {"no division", [](AssetEntry& e, Period&) { e.divi = 0; e.finan = 0; }, "Seleccione Division o Depto.",
         entry, Icon::None, ctl::kPickDivi},
        {"no project", [](AssetEntry& e, Period&) { e.finan = 0; e.description.clear(); },
         "Seleccione financiador ", entry, Icon::None, ctl::kPickFinan},
        {"no description", [](AssetEntry& e, Period&) { e.description = QStringLiteral("   "); e.respo = 0; },
         "Ingrese descripción ", entry, Icon::None, ctl::kDescription},
        {"no responsible", [](AssetEntry& e, Period&) { e.respo = 0; e.respoA = 0; }, "Seleccione Responsable ",
         entry, Icon::None, ctl::kPickRespo},
        {"no authoriser", [](AssetEntry& e, Period&) { e.respoAName.clear(); e.code.clear(); },
         "Seleccione Autorizado ", entry, Icon::None, ctl::kPickRespoA},
        {"no code", [](AssetEntry& e, Period&) { e.code = QStringLiteral("  "); }, "Ingrese el Codigo", entry,
         Icon::None, ctl::kCode},
    };
    // Entry and period are built anew for each case, because a change may alter either one: "no
    // open month" empties the period and leaves the entry alone.
    for (const Case& c : cases) {
        AssetEntry e = goodEntry();
        Period p = march();
        c.change(e, p);
        const auto n = additionRefusal(e, p);
        // The ASSERT ends the test before an empty optional would be read; the case's description
        // in the failure tells which row it was.
        ASSERT_TRUE(n.has_value()) << c.what;
        // The expected texts hold accented letters, such as "recepción", so they are decoded as
        // UTF-8.
        EXPECT_EQ(n->text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(n->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(n->icon, c.icon) << c.what;
        EXPECT_EQ(n->focus, c.focus) << c.what;
    }
    // The accepted side of two limits from the table. A depreciation may equal the value, and a
    // life of 999 months is allowed, while the case with 1188 months is refused.
    AssetEntry equal = goodEntry();
    equal.depreciation = equal.value;
    EXPECT_FALSE(additionRefusal(equal, march())) << "a depreciation equal to the value is accepted";
    AssetEntry widest = goodEntry();
    widest.life = widest.remaining = 999;
    EXPECT_FALSE(additionRefusal(widest, march()));

    // The limit in years follows from the 999 months the register holds: 83 years are 996 months,
    // while 84 would be 1008.
    EXPECT_FALSE(categoryLifeRefusal(83));
    const auto tooLong = categoryLifeRefusal(99);
    ASSERT_TRUE(tooLong);
    // The same limit and text as the category panel and its quick-add.
    EXPECT_FALSE(categoryLifeRefusal(catalogs::category::maxLifeYears()));
    EXPECT_EQ(tooLong->text, QStringLiteral("ERROR!!! La Vida Util 99 años excede el maximo de 83 años (996 meses) "));
    EXPECT_EQ(tooLong->text, catalogs::category::lifeTooLongText(99));
}

// The second argument of printRefusal chooses the document: with true, for the certificate, a
// blank division is refused, and with false the same entry passes.
TEST(PrintChecks, DivisionOnlyForTheCertificate) {
    AssetEntry e = goodEntry();
    e.divi = 0;
    const auto acta = printRefusal(e, true);
    ASSERT_TRUE(acta);
    EXPECT_EQ(acta->text, QStringLiteral("Seleccione Division o Departamento"));
    EXPECT_FALSE(printRefusal(e, false));

    // A unit without assets: blank fields stop at the receipt number.
    AssetEntry empty;
    empty.unit = 1;
    const auto n = printRefusal(empty, true);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, QStringLiteral("Error en Número de recepción"));
    // Order: the project comes before the category, the building after the authoriser.
    AssetEntry order = goodEntry();
    // Two fields are blanked at once, so the text that comes back tells which of them is tested
    // first.
    order.finan = 0;
    order.rubro = 0;
    EXPECT_EQ(printRefusal(order, true)->text, QStringLiteral("Seleccione financiador "));
    // Starts again from a good entry; otherwise the project blanked above could answer before the
    // authoriser.
    order = goodEntry();
    order.respoA = 0;
    order.ugral = 0;
    EXPECT_EQ(printRefusal(order, false)->text, QStringLiteral("Seleccione Autorizado "));
}

// The next number is one above the highest in both tables, whatever the year of the row. The year
// must not restart the count, and a disposal that deletes a reception must not free its number.
TEST(Numbering, ReceiptIsOneAboveTheHighestOfReceptionsAndJournal) {
    YearFolder y;
    auto recep = y.open(kRecep), altas = y.open(kAltas);
    // With no rows in either table the numbering starts at 1.
    EXPECT_EQ(nextReceiptNumber(*recep, *altas), 1);
    y.add(kRecep, {{"ANIO", 2026}, {"NO_RECE", 3}});
    y.add(kRecep, {{"ANIO", 2025}, {"NO_RECE", 9}});
    const int deleted = y.add(kRecep, {{"ANIO", 2026}, {"NO_RECE", 4}});
    y.add(kAltas, {{"CNO_CODIGO", "B"}, {"NO_RECE", 4}});
    // The receptions now hold 3, 9 and 4 and the journal holds 4. The highest is the 9 of 2025, so
    // the next is 10.
    recep = y.open(kRecep);
    altas = y.open(kAltas);
    EXPECT_EQ(nextReceiptNumber(*recep, *altas), 10) << "numbers run on across the years";
    // The disposal of receipt 12 deleted its reception record; the journal keeps it.
    y.add(kAltas, {{"CNO_CODIGO", "C"}, {"NO_RECE", 12}});
    altas = y.open(kAltas);
    // The row deleted here is reception 4, which leaves 9 as the highest reception. The 13
    // therefore comes from the journal's 12 alone.
    recep->markDeleted(deleted);
    EXPECT_EQ(nextReceiptNumber(*recep, *altas), 13) << "a disposed asset's receipt number is not given again";
}

// The correlative is counted apart for each pair of unit and category, over the current items and
// the disposals together, and comes back as five digits with leading zeros.
TEST(Numbering, CorrelativePerUnitAndCategoryAcrossDisposals) {
    YearFolder y;
    auto items = y.open(kItems);
    auto bajas = y.open(kBajas);
    // correlative returns either the number as text or a notice. std::get<QString> throws on a
    // notice, so an unexpected refusal fails the test.
    auto corre = [&](int unit, long long cat, int q = 1) { return correlative(*items, *bajas, unit, cat, q); };
    EXPECT_EQ(std::get<QString>(corre(1, 14)), QStringLiteral("00001"));
    y.add(kItems, {{"NO_DISTR", 1}, {"NO_RUBRO", 14}, {"CORRE", "00004"}});
    y.add(kItems, {{"NO_DISTR", 2}, {"NO_RUBRO", 14}, {"CORRE", "00040"}});
    y.add(kBajas, {{"NO_DISTR", 1}, {"NO_RUBRO", 14}, {"CORRE", "00007"}});
    y.add(kBajas, {{"NO_DISTR", 1}, {"NO_RUBRO", 6}, {"CORRE", "00090"}});
    // For unit 1 and category 14 the items reach 4 and the disposals 7, which gives 00008. The 40
    // belongs to unit 2 and the 90 to category 6, so neither counts.
    EXPECT_EQ(std::get<QString>(corre(1, 14)), QStringLiteral("00008")) << "a disposed asset's number is not reused";
    EXPECT_EQ(std::get<QString>(corre(2, 14)), QStringLiteral("00041"));
    // 99999 uses up the five digits for unit 1 and category 14, so the last refusal below can be
    // reached with otherwise valid arguments.
    y.add(kItems, {{"NO_DISTR", 1}, {"NO_RUBRO", 14}, {"CORRE", "99999"}});

    // Unit, quantity and category go in, and the notice's text and title are expected back. A
    // quantity of 0 and one above 1 have different texts.
    struct Refusal {
        int unit, quantity;
        long long cat;
        const char* text;
        const char* title;
    } refusals[] = {
        {0, 1, 14, "Seleccione Distrito ", "Distrito"},
        {1, 0, 14, "Ingrese Cantidad  ", "Cantidad"},
        {1, 2, 14, "La Cantidad debe ser 1  ", "Cantidad"},
        {1, 1, 14, "ERROR!!! En Generacion de Correlativo...", "Correlativo"},
    };
    for (const auto& r : refusals) {
        auto got = corre(r.unit, r.cat, r.quantity);
        ASSERT_TRUE(std::holds_alternative<shell::Notice>(got)) << r.text;
        EXPECT_EQ(std::get<shell::Notice>(got).text, QString::fromLatin1(r.text));
        EXPECT_EQ(std::get<shell::Notice>(got).title, QString::fromLatin1(r.title));
    }
}

// The check at the code box and the one at the save must agree: both trim the code, ignore letter
// case and look beyond the current items. A-01 exists only in the additions journal and is still
// taken.
TEST(CodeChecks, BoxAndSaveIgnoreCase) {
    YearFolder y;
    y.add(kAltas, {{"CNO_CODIGO", "A-01"}});   // a disposed asset's addition record
    y.add(kItems, {{"CNO_CODIGO", "B-02"}});
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);

    // The notice shows the code without its outer blanks but in the letter case typed, not as it
    // is stored.
    const auto box = codeBoxCheck(QStringLiteral("  a-01 "), *items, *altas, *recep);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, QStringLiteral("El Codigo  a-01  ya existe "));
    EXPECT_EQ(box->title, QStringLiteral("Codigo ya existente"));
    EXPECT_EQ(box->icon, Icon::Stop);
    EXPECT_EQ(codeBoxCheck(QString(), *items, *altas, *recep)->text, QStringLiteral("Ingrese el Codigo"));
    EXPECT_FALSE(codeBoxCheck(QStringLiteral("C-03"), *items, *altas, *recep));

    const auto save = codeInUse(QStringLiteral("a-01"), *items, *altas, *recep);
    ASSERT_TRUE(save) << "the save refuses a code that differs only in letter case";
    EXPECT_EQ(save->text, QStringLiteral("El Codigo  a-01  ya existe "));
    // Found in the items this time, with blanks around it and in the other letter case.
    EXPECT_TRUE(codeInUse(QStringLiteral(" b-02 "), *items, *altas, *recep));
    EXPECT_FALSE(codeInUse(QStringLiteral("C-03"), *items, *altas, *recep));
    EXPECT_TRUE(codeInUse(QStringLiteral("A-01"), *items, *altas, *recep));
}

// Only what a Code 128 reader types back (printable ASCII) makes a new code;
// an existing code outside it is warned of at its label print.
TEST(CodeChecks, CharactersABarcodeReaderTypesBack) {
    YearFolder y;
    // The three tables stay empty, so a refusal in this test can only come from the characters of
    // the code.
    auto items = y.open(kItems), altas = y.open(kAltas), recep = y.open(kRecep);
    struct Case { const char* code; bool ok; };
    // Two cases are less plain than the accented ones: the tab is ASCII but not printable, and the
    // blanks around PC-9 are dropped by the box, so that code is accepted.
    for (const Case c : {Case{"AF-01 x/~!", true}, Case{"ÑANDÚ-01", false}, Case{"caño", false},
                         Case{"A\tB", false}, Case{"A€1", false}, Case{"  PC-9  ", true}}) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(codeScansBack(code.trimmed()), c.ok) << c.code;
        const auto box = codeBoxCheck(code, *items, *altas, *recep);
        EXPECT_EQ(box.has_value(), !c.ok) << c.code;
        if (box) {
            EXPECT_EQ(box->focus, ctl::kCode);
            EXPECT_EQ(box->icon, Icon::Stop);
        }
        // Gets the code as it was written, blanks included; PC-9 must still bring no warning.
        EXPECT_EQ(labelScanWarning({code}).has_value(), !c.ok) << c.code;
    }
    // Only the codes that cannot be read back are listed, joined by commas; A-1 is left out of the
    // text.
    const auto many = labelScanWarning({QStringLiteral("A-1"), QStringLiteral("Ñ-1"), QStringLiteral("É-2")});
    ASSERT_TRUE(many);
    EXPECT_TRUE(many->text.startsWith(QStringLiteral("Los Codigos  Ñ-1, É-2  tienen letras"))) << many->text.toStdString();
}

TEST(Pictures, NamesAndDestination) {
    // The name ends at the first dot and the dots after it are dropped: Foto.Casa.jpg splits into
    // Foto and Casa.jpg, which becomes Casajpg.
    const PictureName p = pictureName(QStringLiteral("/home/u/Fotos/Foto.Casa.jpg"));
    EXPECT_EQ(p.name, QStringLiteral("Foto"));
    EXPECT_EQ(p.ext, QStringLiteral("Casajpg"));
    EXPECT_EQ(p.stored(), QStringLiteral("Foto.Casajpg"));
    EXPECT_EQ(pictureName(QString()).stored(), QString());
    // Unlike pictureName, this takes the end of the file name, in upper case. For a.jpeg the last
    // three characters are PEG, which is not an accepted extension, whereas a.pNg gives PNG.
    EXPECT_EQ(pictureExtension(QStringLiteral("x/Foto.Casa.jpg")), QStringLiteral("JPG"));
    EXPECT_FALSE(isPictureExtension(pictureExtension(QStringLiteral("a.jpeg"))));
    EXPECT_TRUE(isPictureExtension(pictureExtension(QStringLiteral("a.pNg"))));

    testsupport::TempFolder dir;
    // The code is trimmed before it becomes the file name.
    EXPECT_EQ(pictureDestination(dir.path(), QStringLiteral(" A-01 "), QStringLiteral("JPG")),
              QDir(dir.path()).absoluteFilePath(QStringLiteral("A-01.JPG")));
    // Codes that could leave the picture folder, through separators, a drive letter or two dots,
    // or that hold characters Windows does not allow in file names. An empty path is the refusal.
    for (const char* bad : {"../A", "A/B", "..\\..\\A", "C:A", "..", "A*1", "A?", "A\"B", "A<B>", "A|B"})
        EXPECT_TRUE(pictureDestination(dir.path(), QString::fromLatin1(bad), QStringLiteral("JPG")).isEmpty())
            << bad;
}

// Walks the control table through its three states: an open month, whose name is shown, a closed
// year, and a year that was not opened.
TEST(Title, MonthStatus) {
    YearFolder y;
    auto ctrlm = y.open(kCtrlm);
    EXPECT_EQ(additionTitle(*ctrlm), QStringLiteral("ADICIÓN DE ACTIVOS FIJOS") + QString(20, u' ') +
                                         QStringLiteral(" MES APERTURADO ---> MARZO"));
    const std::vector<int> rows = ctrlm->scan();
    // Index 2 is March, the third month row. With it marked S no open month is left to show, and
    // the year counts as closed.
    ctrlm->replace(rows[2], {{QStringLiteral("PROCESADO"), QStringLiteral("S")}});
    EXPECT_EQ(monthStatus(*ctrlm), QStringLiteral(" GESTION ---> CERRADA"));
    // With N in all the rows no month has been opened at all, which gives a text of its own.
    for (int r : rows) ctrlm->replace(r, {{QStringLiteral("PROCESADO"), QStringLiteral("N")}});
    EXPECT_EQ(monthStatus(*ctrlm), QStringLiteral(" GESTION ---> NO FUE APERTURADA"));
}
