// The file format against an independent xBase library (python3-dbf and
// python3-dbfread): tables it writes are read here, tables written here are
// read by it.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a Python script in `folder`; returns its standard output.
QString python(const TempFolder& dir, const QString& script) {
    QFile f(dir.file("script.py"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    // Closing flushes the script to disk before the interpreter opens it.
    f.close();
    QString out, err;
    // The folder is passed as the script's first argument, and the scripts change to it before
    // opening tables by bare name. A failing script marks the test as failed and shows its error
    // text, but the output is still returned.
    int rc = testsupport::run(kPython, {f.fileName(), dir.path()}, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return out;
}

// The interpreter must exist and import both modules without error; otherwise the tests that need
// them are skipped.
bool havePython() {
    return QFile::exists(kPython) &&
           testsupport::run(kPython, {"-c", "import dbf, dbfread"}) == 0;
}

}  // namespace

// The library writes a Visual FoxPro, a FoxPro and a dBase III table, each in a different code
// page. They are read here, given new rows and, for the first, packed; a second script then reads
// all three back. The expected output at the end therefore depends on every change made in
// between.
TEST(Format, ReadsTablesWrittenByAnotherLibrary) {
    if (!havePython()) GTEST_SKIP() << "python3-dbf / python3-dbfread not installed";
    TempFolder dir;
    python(dir, R"(
import sys, os, dbf, datetime, decimal
os.chdir(sys.argv[1])
t = dbf.Table('vfpt.dbf', 'codigo C(10); monto N(12,2); tasa F(10,4); fecha D; activo L; notas M; '
              'entero I; doble B; moneda Y; sello T; cuadro G; extra C(5) null',
              dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Ñandú', 1234.56, 6.96, datetime.date(2024, 3, 31), True, 'memo á ñ ' * 20, -42, 3.25,
          decimal.Decimal('12.3456'), datetime.datetime(2024, 3, 31, 13, 45, 10), b'', 'x'))
t.append(('B', -0.5, 0, None, False, '', 7, 0.0, 0, None, b'', None))
t.append(('C', 0, 0, datetime.date(1999, 12, 1), False, 'tercero', 0, 0.0, 0, None, b'', 'z'))
dbf.delete(t[1])
t.close()
t = dbf.Table('FP850.DBF', 'codigo C(10); notas M; monto N(8,2)', dbf_type='fp', codepage='cp850')
t.open(dbf.READ_WRITE); t.append(('año Ñ', 'Élan ñ', 3.5)); t.close()
t = dbf.Table('DB3.DBF', 'codigo C(10); notas M; monto N(8,2)', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE); t.append(('añoÑ', 'Élan ñ ' * 100, -3.5)); t.close()
)");
    {
        // The file on disk is vfpt.dbf, so opening it by this name also checks that letter case is
        // ignored, as does fp850 further down.
        auto t = Table::open(dir.path(), "VFPT");
        EXPECT_TRUE(t->damage().isEmpty()) << t->damage().toStdString();
        ASSERT_EQ(t->def().fields.size(), 12u);  // the hidden null flags are not a field
        EXPECT_EQ(t->recordCount(), 3);
        // The script deleted its second row: recordCount still includes it, scan does not.
        EXPECT_EQ(t->scan(), (std::vector<int>{1, 3}));
        Record r = t->read(1);
        EXPECT_EQ(r.str("CODIGO"), "Ñandú");
        EXPECT_EQ(r.num("MONTO").toString(), "1234.56");
        // The field is declared with four decimals, and the text keeps all of them.
        EXPECT_EQ(r.num("TASA").toString(), "6.9600");
        EXPECT_EQ(r.date("FECHA"), QDate(2024, 3, 31));
        EXPECT_TRUE(r.flag("ACTIVO"));
        EXPECT_EQ(r.str("NOTAS"), QString("memo á ñ ").repeated(20));
        EXPECT_EQ(r.num("ENTERO"), Decimal(-42));
        EXPECT_EQ(r.num("DOBLE"), *Decimal::parse("3.25"));
        EXPECT_EQ(r.num("MONEDA").toString(), "12.3456");
        EXPECT_EQ(r.get("SELLO").toDateTime(), QDateTime(QDate(2024, 3, 31), QTime(13, 45, 10)));
        EXPECT_EQ(r.str("EXTRA"), "x");
        EXPECT_EQ(t->read(3).str("NOTAS"), "tercero");

        // A row written here into the library's table, and the memo replaced.
        Record n = t->blank();
        n.set("CODIGO", "Nuevo ñ");
        n.set("MONTO", *Decimal::parse("-7.25"));
        n.set("FECHA", QDate(2025, 1, 15));
        n.set("NOTAS", "nota nueva");
        // This becomes record 4. EXTRA and ENTERO are not set, and the second script checks what
        // the blank row stored for them.
        t->append(n);
        t->replace(3, {{"NOTAS", Value("cambiado")}});
    }
    {
        auto t = Table::open(dir.path(), "fp850");
        Record r = t->read(1);
        EXPECT_EQ(r.str("CODIGO"), "año Ñ");
        EXPECT_EQ(r.str("NOTAS"), "Élan ñ");
        // Writes the row back as read, accents and memo included, which is why the final output
        // shows two equal lines for FP850.DBF.
        t->append(t->read(1));
    }
    {
        auto t = Table::open(dir.path(), "DB3");
        Record r = t->read(1);
        EXPECT_EQ(r.str("CODIGO"), "añoÑ");
        EXPECT_EQ(r.str("NOTAS"), QString("Élan ñ ").repeated(100));
        EXPECT_EQ(r.num("MONTO").toString(), "-3.50");
        Record n = t->blank();
        n.set("CODIGO", "dos");
        n.set("NOTAS", "memo dBase");
        t->append(n);
    }
    {
        // A rewritten table keeps its version, its hidden columns and its memo file.
        auto t = Table::open(dir.path(), "VFPT", OpenMode::Exclusive);
        // Packing removes deleted record 2 for good. Three of the four records remain, and the row
        // that was number 3, with the replaced memo, is now number 2.
        t->pack();
        EXPECT_EQ(t->recordCount(), 3);
        EXPECT_EQ(t->read(2).str("NOTAS"), "cambiado");
    }
    QFile packed(dir.file("vfpt.dbf"));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    // The first byte of a DBF file gives its version, which must still be that of a Visual FoxPro
    // table.
    EXPECT_EQ(static_cast<uint8_t>(packed.read(1)[0]), 0x30);
    packed.close();
    // Field padding is stripped, an absent memo is printed as empty text, and long memos are cut
    // to 20 characters. The library counts rows from zero, so t[2] is the third row, the one
    // appended here.
    QString out = python(dir, R"(
import sys, os, dbf
os.chdir(sys.argv[1])
for name in ('vfpt.dbf', 'FP850.DBF', 'DB3.DBF'):
    t = dbf.Table(name); t.open(dbf.READ_ONLY)
    for r in t:
        vals = [r[f] for f in ('codigo', 'notas')]
        print(name, repr(vals[0].strip()), repr((vals[1] or '').strip()[:20]), dbf.is_deleted(r))
    t.close()
t = dbf.Table('vfpt.dbf'); t.open(dbf.READ_ONLY)
print('vfp', t[2].monto, t[2].fecha, repr(t[2].extra), t[2].entero)
t.close()
)");
    // In the last line the five blanks are EXTRA, a C(5) field that was left unset and reads as
    // spaces rather than null, and the 0 is the unset ENTERO.
    EXPECT_EQ(out,
              "vfpt.dbf 'Ñandú' 'memo á ñ memo á ñ me' False\n"
              "vfpt.dbf 'C' 'cambiado' False\n"
              "vfpt.dbf 'Nuevo ñ' 'nota nueva' False\n"
              "FP850.DBF 'año Ñ' 'Élan ñ' False\n"
              "FP850.DBF 'año Ñ' 'Élan ñ' False\n"
              "DB3.DBF 'añoÑ' 'Élan ñ Élan ñ Élan ñ' False\n"
              "DB3.DBF 'dos' 'memo dBase' False\n"
              "vfp -7.25 2025-01-15 '     ' 0\n");
}

// The opposite direction: table, memo and deletion mark are all written here, and dbfread reports
// what it finds.
TEST(Format, IndependentReaderReadsOurTables) {
    if (!havePython()) GTEST_SKIP() << "python3-dbf / python3-dbfread not installed";
    TempFolder dir;
    TableDef def;
    def.name = "AF_SALIDA";
    def.fields = {{"CODIGO", 'C', 12, 0}, {"VALOR", 'N', 15, 2}, {"VIDA", 'N', 3, 0},
                  {"TASA", 'N', 10, 5},   {"FECHA", 'D', 8, 0},  {"ALTA", 'L', 1, 0},
                  {"NOTAS", 'M', 10, 0}};
    Table::create(dir.path(), def);
    {
        auto t = Table::open(dir.path(), "AF_SALIDA");
        // Amounts and rates come in as text, so the decimal digits reach the record without
        // passing through a binary double.
        auto add = [&](const QString& code, const char* value, int life, const char* rate, QDate date,
                       bool flag, const QString& notes) {
            Record r = t->blank();
            r.set("CODIGO", code);
            r.set("VALOR", *Decimal::parse(value));
            r.set("VIDA", life);
            r.set("TASA", *Decimal::parse(rate));
            r.set("FECHA", date);
            r.set("ALTA", flag);
            r.set("NOTAS", notes);
            return t->append(r);
        };
        add("ñandú", "1234.5", 120, "6.96", QDate(2024, 3, 31), true, "Año Ñ á");
        add("BORRADO", "0", 0, "0", QDate(), false, "");
        // Both numbers have more decimals than their fields and are rounded on writing, halves
        // away from zero: -99.995 is stored with two decimals as -100.00, and 0.000015 with five
        // as 0.00002. The reader prints them as -100.0 and 2e-05. The memo has 300 characters, and
        // its length is checked too.
        add("NEG", "-99.995", -12, "0.000015", QDate(1999, 1, 2), false, QString("x").repeated(300));
        // BORRADO was the second row added, so its record number is 2.
        t->markDeleted(2);
    }
    // With load=True the reader holds the rows in memory, deleted ones in a list of their own. The
    // encoding it prints is the one it found for the table, so it checks the code page mark
    // written here.
    QString out = python(dir, R"(
import sys, os, dbfread
os.chdir(sys.argv[1])
t = dbfread.DBF('AF_SALIDA.DBF', load=True)
print(t.encoding)
for r in t.records:
    print(repr(r['CODIGO']), r['VALOR'], r['VIDA'], r['TASA'], r['FECHA'], r['ALTA'], repr(r['NOTAS'][:12]), len(r['NOTAS']))
print('deleted', [r['CODIGO'] for r in t.deleted])
)");
    EXPECT_EQ(out,
              "cp1252\n"
              "'ñandú' 1234.5 120 6.96 2024-03-31 True 'Año Ñ á' 7\n"
              "'NEG' -100.0 -12 2e-05 1999-01-02 False 'xxxxxxxxxxxx' 300\n"
              "deleted ['BORRADO']\n");
}

// Values go through a close and a new open, and the raw bytes are examined in between, so a
// mistake made equally in writing and reading would still show in the bytes checked.
TEST(Format, RoundTripsEveryWrittenTypeAndCodePage1252Text) {
    TempFolder dir;
    TableDef def;
    def.name = "TIPOS";
    def.fields = {{"TEXTO", 'C', 20, 0}, {"ENTERO", 'N', 10, 0}, {"MONTO", 'N', 18, 6},
                  {"FLOTA", 'F', 12, 3}, {"FECHA", 'D', 8, 0},   {"SI", 'L', 1, 0},
                  {"MEMO", 'M', 10, 0}};
    Table::create(dir.path(), def);
    const QString text = QStringLiteral("ñáÑ é€ üÜ ¿¡");
    // 880 characters with line breaks, to check that a long memo returns complete and with each CR
    // LF pair intact.
    const QString memo = QStringLiteral("Línea uno\r\nLínea dos ñ").repeated(40);
    {
        auto t = Table::open(dir.path(), "TIPOS");
        Record r = t->blank();
        r.set("TEXTO", text);
        r.set("ENTERO", Decimal(-123456789));
        r.set("MONTO", *Decimal::parse("12345678.123456"));
        r.set("FLOTA", *Decimal::parse("-0.5"));
        r.set("FECHA", QDate(2000, 2, 29));
        r.set("SI", true);
        r.set("MEMO", memo);
        t->append(r);
        // Record 2 stays blank, to check below what unset fields give: empty text, zero, a null
        // date and false.
        t->append(t->blank());
    }
    QFile f(dir.file("TIPOS.DBF"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The cast matters because char may be signed, and 0xF5 would then compare as a negative
    // number.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xF5);  // FoxPro with a memo file
    // Byte 29 of the header is the code page mark; 0x03 stands for Windows code page 1252.
    EXPECT_EQ(static_cast<uint8_t>(bytes[29]), 0x03);
    // The end-of-file mark must follow the last record.
    EXPECT_EQ(bytes.back(), '\x1A');
    // The start of the text in code page 1252, one byte per character: ñ, á, Ñ, a space, é and €.
    // UTF-8 would take two or three bytes for each of the accented letters and the euro sign.
    EXPECT_TRUE(bytes.contains(QByteArray("\xF1\xE1\xD1 \xE9\x80", 6)));

    auto t = Table::open(dir.path(), "TIPOS");
    Record r = t->read(1);
    EXPECT_EQ(r.str("TEXTO"), text);
    EXPECT_EQ(r.num("ENTERO"), Decimal(-123456789));
    EXPECT_EQ(r.num("MONTO").toString(), "12345678.123456");
    // The value was set as -0.5; reading gives it the three decimals of the declaration.
    EXPECT_EQ(r.num("FLOTA").toString(), "-0.500");
    EXPECT_EQ(r.date("FECHA"), QDate(2000, 2, 29));
    EXPECT_TRUE(r.flag("SI"));
    EXPECT_EQ(r.str("MEMO"), memo);
    Record b = t->read(2);
    EXPECT_EQ(b.str("TEXTO"), "");
    EXPECT_TRUE(b.num("MONTO").isZero());
    EXPECT_TRUE(b.date("FECHA").isNull());
    EXPECT_FALSE(b.flag("SI"));
    EXPECT_EQ(b.str("MEMO"), "");
    // A shorter text and then an empty one replace the long memo, and nothing of the earlier text
    // may be read back.
    t->replace(1, {{"MEMO", Value("corto")}});
    EXPECT_EQ(t->read(1).str("MEMO"), "corto");
    t->replace(1, {{"MEMO", Value(QString())}});
    EXPECT_EQ(t->read(1).str("MEMO"), "");
}
