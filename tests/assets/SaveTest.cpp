// The addition's write into AF_ITEMS, AF_ALTAS and AF_RECEP.
#include "AssetsFixture.h"

#include <QFile>
#include <QImage>

using namespace assets;
using namespace assets::test;

namespace {

// Holds one workstation's open handles on the four tables. Each test declares its YearFolder
// first, and since locals are destroyed in reverse order, the handles go before the folder object
// does.
struct Opened {
    explicit Opened(const YearFolder& y)
        : items(y.open(kItems)), altas(y.open(kAltas)), recep(y.open(kRecep)), bajas(y.open(kBajas)) {}
    // The braces fill SaveTables by position, so the order items, altas, recep, bajas has to match
    // its fields.
    SaveTables tables() { return SaveTables{*items, *altas, *recep, *bajas}; }
    std::unique_ptr<data::Table> items, altas, recep, bajas;
};

}  // namespace

TEST(Save, WritesTheThreeTables) {
    YearFolder y;
    Opened t(y);
    AssetEntry e = goodEntry();
    // The blank in front is left for the save to trim; the entry is passed on just as it stands
    // here.
    e.code = QStringLiteral(" PC-001");
    auto r = saveAddition(t.tables(), e, y.images(), QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"),
                          data::sleepingWait());
    // std::get throws on the wrong alternative, but the streamed part is evaluated only when the
    // assertion fails, that is, when the result holds no SavedAddition.
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(r)) << std::get<shell::Notice>(r).text.toStdString();
    const SavedAddition s = std::get<SavedAddition>(r);
    // No row precedes this save, so receipt and correlative both start at one; the correlative is
    // text, padded with zeros to five characters.
    EXPECT_EQ(s.receipt, 1);
    EXPECT_EQ(s.corre, QStringLiteral("00001"));
    EXPECT_TRUE(s.picturePath.isEmpty());

    const auto items = y.rows(kItems);
    ASSERT_EQ(items.size(), 1u);
    const data::Record& a = items[0];
    EXPECT_EQ(a.str("CNO_CODIGO"), QStringLiteral("PC-001"));
    // The journal and the reception keep the same trimmed code.
    for (const QString& t : {kAltas, kRecep}) EXPECT_EQ(y.rows(t).at(0).str("CNO_CODIGO"), QStringLiteral("PC-001")) << t.toStdString();
    EXPECT_EQ(a.num("NO_DISTR"), Decimal(1));
    EXPECT_EQ(a.str("CORRE"), QStringLiteral("00001"));
    EXPECT_EQ(a.num("NO_RECE"), Decimal(1));
    EXPECT_EQ(a.num("ANIO"), Decimal(2026));
    EXPECT_EQ(a.date("FE_HIS"), QDate(2026, 3, 11));
    EXPECT_EQ(a.date("FE_COMP"), QDate(2026, 3, 11));
    // The rate is stored with three decimals, 6.971, while the dollar amounts below are divided by
    // the full 6.97125.
    EXPECT_EQ(a.num("TASA_HIS"), dec("6.971"));
    EXPECT_EQ(a.num("TASA"), dec("6.971"));
    EXPECT_EQ(a.num("UFV_HIS"), dec("3.0519"));
    EXPECT_EQ(a.num("UFV"), dec("3.0519"));
    // Dollar twins: the amounts divided by the date's full rate, rounded to 2 decimals.
    EXPECT_EQ(a.num("VAL_BS"), dec("10000"));
    // 10000 / 6.97125 = 1434.46297, which rounds to 1434.46. Dividing by the stored 6.971 would
    // give 1434.51, so the two rates are not interchangeable here.
    EXPECT_EQ(a.num("VAL_SUS"), data::round2(Decimal::divide(dec("10000"), dec("6.97125"), 8)));
    EXPECT_EQ(a.num("VAL_SUS"), dec("1434.46"));
    EXPECT_EQ(a.num("DA_BS"), dec("1234.56"));
    // 1234.56 / 6.97125 = 177.0931, hence 177.09; the stored rate 6.971 would lead to 177.10.
    EXPECT_EQ(a.num("DA_SUS"), dec("177.09"));
    EXPECT_EQ(a.num("VALORINI"), dec("10000"));
    EXPECT_EQ(a.num("VALORINIS"), dec("1434.46"));
    EXPECT_EQ(a.num("DEPACUM"), dec("1234.56"));
    EXPECT_EQ(a.num("DEPACUMS"), dec("177.09"));
    // Category copies.
    EXPECT_EQ(a.num("NO_RUBRO"), Decimal(14));
    EXPECT_EQ(a.num("NO_SRUBRO"), Decimal(1));
    EXPECT_EQ(a.num("DEPRECIAR"), Decimal(1));
    EXPECT_EQ(a.num("ACTUALIZAR"), Decimal(0));
    EXPECT_EQ(a.num("COEFICIENT"), dec("25"));
    // At 25 percent a year the value is used up in four years, and 4 x 12 gives 48 months.
    EXPECT_EQ(a.num("VIDUTILM"), Decimal(48));
    // The remaining life starts at the full 48 months, although the entry already brings 1234.56
    // of depreciation.
    EXPECT_EQ(a.num("VIDRESTM_H"), Decimal(48));
    EXPECT_EQ(a.num("VIDRESTM"), Decimal(48));
    EXPECT_EQ(a.str("DESCRIP"), QStringLiteral("Computadora portátil 14 pulgadas"));
    EXPECT_EQ(a.num("NEW_ALTA"), Decimal(1));
    EXPECT_EQ(a.num("GEST_ACTUA"), Decimal(1));
    EXPECT_EQ(a.num("GRUPO"), Decimal(1));
    EXPECT_EQ(a.num("CANTIDAD"), Decimal(1));
    EXPECT_EQ(a.num("MONEDA"), Decimal(1));
    EXPECT_EQ(a.num("TIPO_ALTA"), Decimal(1));
    EXPECT_EQ(a.str("ESTADO"), QStringLiteral("NUEVO"));
    EXPECT_EQ(a.str("CNO_PLACA"), QStringLiteral("PL-77"));
    for (const char* f : {"NO_NUCLEO", "NO_UGRAL", "NO_UBICA", "NO_FINAN"}) EXPECT_EQ(a.num(f), Decimal(1)) << f;
    // Three different numbers, so values swapped between NO_DIVI, NO_RESPO and NO_RESPOA would
    // show up.
    EXPECT_EQ(a.num("NO_DIVI"), Decimal(3));
    EXPECT_EQ(a.num("NO_RESPO"), Decimal(5));
    EXPECT_EQ(a.num("NO_RESPOA"), Decimal(7));
    // What the addition does not set stays empty.
    for (const char* f : {"VALORINIA", "VALORINIAS", "TDEPACUM", "TDEPACUMS", "SW_VAL_LIB", "TC_INI", "NMESES",
                          "ANIO_GEST", "NO_MES", "TC_UFV", "NO_LOCAL", "NO_TRANS", "NRO"})
        EXPECT_EQ(a.num(f), Decimal(0)) << f;
    EXPECT_FALSE(a.date("FE_INI").isValid());
    // The save was given an image route, yet it stays out of the row because this entry has no
    // picture.
    EXPECT_TRUE(a.str("RUTA_IMAGE").isEmpty());
    EXPECT_FALSE(a.flag("COD_AUTO"));

    const auto altas = y.rows(kAltas);
    ASSERT_EQ(altas.size(), 1u);
    // The journal row repeats the computed dollar amount and the category's life, not just the
    // typed fields.
    EXPECT_EQ(altas[0].num("VAL_SUS"), dec("1434.46"));
    EXPECT_EQ(altas[0].num("NEW_ALTA"), Decimal(1));
    EXPECT_EQ(altas[0].str("DESCRIP"), QStringLiteral("Computadora portátil 14 pulgadas"));
    EXPECT_EQ(altas[0].num("VIDRESTM"), Decimal(48));

    const auto recep = y.rows(kRecep);
    ASSERT_EQ(recep.size(), 1u);
    EXPECT_EQ(recep[0].date("FE_RECE"), QDate(2026, 3, 11));
    // This addition creates a single item, so CORRE1 and CORRE2 hold the same correlative.
    EXPECT_EQ(recep[0].str("CORRE1"), QStringLiteral("00001"));
    EXPECT_EQ(recep[0].str("CORRE2"), QStringLiteral("00001"));
    EXPECT_EQ(recep[0].num("NO_RECE"), Decimal(1));
    EXPECT_EQ(recep[0].num("DA_SUS"), dec("177.09"));

    // The same code again is refused under the lock, and nothing more is written.
    auto again = saveAddition(t.tables(), goodEntry(), y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(again));
    // goodEntry() brings its own code, which collides with the trimmed PC-001 stored by the first
    // save. The message puts two blanks on either side of the code's left and right edges.
    EXPECT_EQ(std::get<shell::Notice>(again).text, QStringLiteral("El Codigo  PC-001  ya existe "));
    EXPECT_EQ(y.rows(kItems).size(), 1u);
    EXPECT_EQ(y.rows(kAltas).size(), 1u);
}

TEST(Save, ZeroDepreciationAndNumbersTakenMeanwhile) {
    YearFolder y;
    Opened t(y);
    // Another workstation saved receipt 1 and correlative 00001 after this entry started.
    y.add(kRecep, {{"ANIO", 2026}, {"NO_RECE", 1}, {"CNO_CODIGO", "OTRO"}});
    // This row shares NO_DISTR 1 and NO_RUBRO 14 with the item about to be saved, so 00001 is
    // taken for it. The code OTRO differs, so the duplicate test does not stop the save.
    y.add(kItems, {{"NO_DISTR", 1}, {"NO_RUBRO", 14}, {"CORRE", "00001"}, {"CNO_CODIGO", "OTRO"}});
    AssetEntry e = goodEntry();
    e.depreciation = Decimal(0);
    auto r = saveAddition(t.tables(), e, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(r));
    // Both numbers follow from the rows found at the moment of saving: receipt 1 gives 2, and
    // 00001 gives 00002.
    EXPECT_EQ(std::get<SavedAddition>(r).receipt, 2);
    EXPECT_EQ(std::get<SavedAddition>(r).corre, QStringLiteral("00002"));
    const auto items = y.rows(kItems);
    // back() is the new row, since the seeded one was appended before it. A depreciation of zero
    // is accepted and its dollar twin is simply 0.
    EXPECT_EQ(items.back().num("DA_SUS"), Decimal(0));
    EXPECT_EQ(items.back().num("NO_RECE"), Decimal(2));
    EXPECT_EQ(y.rows(kRecep).back().str("CORRE1"), QStringLiteral("00002"));
}

TEST(Save, PictureFiledUnderTheCode) {
    YearFolder y;
    Opened t(y);
    // The name has two dots, which shows below how the stored picture name treats each of them.
    const QString source = y.scratch(QStringLiteral("Foto.Casa.jpg"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(source, "JPG"));
    // A stale file of the same name is replaced.
    const QString dest = QDir(y.images()).filePath(QStringLiteral("A-01.JPG"));
    {
        // The inner block destroys the QFile, which flushes and closes it, so the old content is
        // on disk and the handle is released before the save replaces the file.
        QFile stale(dest);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old");
    }
    AssetEntry e = goodEntry();
    e.code = QStringLiteral("A-01");
    e.picture = source;
    auto r = saveAddition(t.tables(), e, y.images(), QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"),
                          data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(r));
    // Both sides are made absolute, so a relative and an absolute spelling of the same path
    // compare equal.
    EXPECT_EQ(QFileInfo(std::get<SavedAddition>(r).picturePath).absoluteFilePath(), QFileInfo(dest).absoluteFilePath());
    // The bytes "old" do not decode as an image, so a non-null QImage shows that the picture
    // really took the stale file's place.
    EXPECT_FALSE(QImage(dest).isNull());
    const data::Record a = y.rows(kItems).front();
    // Only the last dot is dropped: Foto.Casa.jpg becomes Foto.Casajpg. This field keeps the
    // source name, while NOM_IMAGE and EXT_IMAGE below describe the filed copy, A-01 and JPG.
    EXPECT_EQ(a.str("NOM_IMAGEN"), QStringLiteral("Foto.Casajpg"));
    EXPECT_EQ(a.str("NOM_IMAGE"), QStringLiteral("A-01"));
    EXPECT_EQ(a.str("EXT_IMAGE"), QStringLiteral("JPG"));
    // The row gets the route string passed to the save, not the folder y.images() into which the
    // file was copied.
    EXPECT_EQ(a.str("RUTA_IMAGE"), QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"));
    EXPECT_EQ(y.rows(kAltas).front().str("NOM_IMAGEN"), QStringLiteral("Foto.Casajpg"));
    EXPECT_EQ(y.rows(kRecep).front().str("NOM_IMAGEN"), QStringLiteral("Foto.Casajpg"));

    // A code that would put the picture outside the folder is refused before anything is written.
    e.code = QStringLiteral("../../escape");
    // The entry still carries the picture from the first save, so its code would again become a
    // file name. The single item counted below is the one from that first save.
    auto bad = saveAddition(t.tables(), e, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(bad));
    EXPECT_EQ(y.rows(kItems).size(), 1u);
    EXPECT_FALSE(QFile::exists(QDir(y.images()).filePath(QStringLiteral("../../escape.JPG"))));
}

// Two workstations on one year folder, each with its own open tables.
TEST(Save, TwoWorkstationsKeepCodesAndReceiptsUnique) {
    YearFolder y;
    // Separate handles on the same files: what one workstation writes has to be seen through the
    // other's tables.
    Opened first(y), second(y);
    AssetEntry a = goodEntry();
    // The unit is set on this entry alone; the second entry keeps the one from goodEntry(), and
    // its code is refused all the same.
    a.unit = 2;
    a.code = QStringLiteral("ART-001");
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(
        saveAddition(first.tables(), a, y.images(), {}, data::sleepingWait())));

    // The other workstation saves the same code in other letters (Alt+G, the
    // code box never left): refused under the locks, nothing written.
    AssetEntry b = goodEntry();
    // The comparison ignores letter case and the trailing blank, so this equals ART-001. The
    // message shows the code trimmed but in the letters typed.
    b.code = QStringLiteral("art-001 ");
    auto refused = saveAddition(second.tables(), b, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(refused));
    EXPECT_EQ(std::get<shell::Notice>(refused).text, QStringLiteral("El Codigo  art-001  ya existe "));
    EXPECT_EQ(std::get<shell::Notice>(refused).focus, ctl::kCode);
    for (const QString& t : {kItems, kAltas, kRecep}) EXPECT_EQ(y.rows(t).size(), 1u) << t.toStdString();

    // The asset with the highest receipt is disposed of on the first
    // workstation: its reception record goes, its journal row stays.
    for (int rec : first.recep->scan()) first.recep->markDeleted(rec);
    for (int rec : first.items->scan()) first.items->markDeleted(rec);
    // The reception is now empty, but the journal row still holds receipt 1, so the next is 1 + 1
    // = 2. Counting from the reception alone would hand out 1 a second time.
    EXPECT_EQ(nextReceiptNumber(*second.recep, *second.altas), 2);
    b.code = QStringLiteral("ART-002");
    b.receipt = 1;   // what the second screen proposed before the disposal
    auto saved = saveAddition(second.tables(), b, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<SavedAddition>(saved));
    // The proposed 1 is still in the journal, so the save replaces it with 2 and reports the
    // number actually stored.
    EXPECT_EQ(std::get<SavedAddition>(saved).receipt, 2);
    // The second workstation is told under which number its addition stands.
    EXPECT_EQ(savedAdditionText(1, 2), text::kSaved + QStringLiteral("\n\nEl Nº de recepción 1 fue tomado por otra "
                                                                      "estación de trabajo: el activo se guardó con el Nº 2"));
    // When the proposed and the stored number agree, the user gets the plain text with no remark
    // about another workstation.
    EXPECT_EQ(savedAdditionText(2, 2), text::kSaved);
    const auto altas = y.rows(kAltas);
    ASSERT_EQ(altas.size(), 2u);
    EXPECT_NE(altas[0].num("NO_RECE"), altas[1].num("NO_RECE")) << "no receipt number is stored twice";
}

// A code the barcode reader would type back as another one is refused at the
// save, whatever the code box let through; nothing is written.
TEST(Save, CodeOutsidePrintableAsciiIsRefused) {
    YearFolder y;
    Opened t(y);
    AssetEntry e = goodEntry();
    // Ñ and Ú lie outside ASCII. The blanks in front are no reason for refusal: the message below
    // quotes the code already trimmed.
    e.code = QStringLiteral("  ÑANDÚ-01");
    auto r = saveAddition(t.tables(), e, y.images(), {}, data::sleepingWait());
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(r));
    EXPECT_EQ(std::get<shell::Notice>(r).focus, ctl::kCode);
    // Only the start of the message is compared, so the explanation after it can be reworded
    // without breaking this test.
    EXPECT_TRUE(std::get<shell::Notice>(r).text.startsWith(QStringLiteral("El Codigo  ÑANDÚ-01  tiene letras")));
    for (const QString& name : {kItems, kAltas, kRecep}) EXPECT_TRUE(y.rows(name).empty()) << name.toStdString();
}
