// The register reports: additions and disposals by date range, building,
// office with barcode labels, responsible person and asset type — their
// rows, groups and totals over a small year folder, the printed layouts
// (read back with pdftotext), the sheets (read back from the workbook) and
// the screens driven through their widgets.
#include "Fixture.h"
#include "PreviewPrint.h"

#include "print/Print.h"
#include "reports/RegisterRules.h"
#include "reports/RegisterScreens.h"
#include "reports/ReportScreen.h"
#include "reports/SideFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace reports;
using namespace reports::reg;
using rt::choice;
using rt::dec;
using rt::Fields;

namespace {

// The year folder of the valuation reports plus the additions journal, the
// disposal register and a few more assets in the register.
class Year : public rt::Install {
public:
    // Both journals are created empty before the rows go in, because the row helpers below write
    // to tables that must already stand in the year folder. The rows are chosen so that each
    // filter and each order of the reports gives a different, recognisable list of codes.
    Year() {
        rt::app();
        data::Table::create(year, *data::findTableDef("AF_ALTAS"));
        data::Table::create(year, *data::findTableDef("AF_BAJAS"));
        // One addition. The second currency is derived as half of VAL_BS, so 100.00 gives 50.00,
        // and with a life of 120 months and 100 left the sheets must show 20 months used. The unit
        // is 1 unless the caller says otherwise.
        auto alta = [&](const char* code, int rubro, int srubro, const char* corre, const char* descrip, QDate fe,
                        const char* val, int unit = 1) {
            rows("AF_ALTAS", {{{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"NO_RUBRO", rubro}, {"NO_SRUBRO", srubro},
                               {"CORRE", corre}, {"DESCRIP", descrip}, {"FE_HIS", fe}, {"VAL_BS", dec(val)},
                               {"VAL_SUS", dec(val) * dec("0.5")}, {"TASA_HIS", dec("6.960")},
                               {"COEFICIENT", dec("10.00")}, {"VIDUTILM", 120}, {"VIDRESTM", 100}}});
        };
        // B-2 goes in before B-1 on purpose. B-1 has the earlier date (1 February against 5 March)
        // but the higher correlative (00005 against 00002), so ordering by date and by correlative
        // give opposite results.
        alta("B-2", 1, 1, "00002", "silla de espera", QDate(2024, 3, 5), "100.00");
        alta("B-1", 1, 1, "00005", "Mesa de trabajo", QDate(2024, 2, 1), "200.50");
        alta("C-9", 3, 1, "00001", "SERVIDOR", QDate(2024, 1, 1), "9000.00");
        // Category 7 is not in the catalog, so this row must still be listed, with a blank
        // category name.
        alta("X-9", 7, 0, "00001", "BIEN DE RUBRO BORRADO", QDate(2024, 6, 30), "10.00");
        // Dated two days after 31/12/2024, so a range that ends with the year must drop it.
        alta("F-1", 1, 1, "00009", "FUERA DE RANGO", QDate(2025, 1, 2), "1.00");
        // Shares the date of B-2 but belongs to unit 2. A one-day range on 5 March that returns
        // only B-2 therefore proves the filter by unit.
        alta("U-2", 1, 1, "00001", "OTRA UNIDAD", QDate(2024, 3, 5), "5.00", 2);
        // One disposal. Inside this lambda the parameter alta is the addition date and hides the
        // lambda of that name above. The frozen argument is the category name as stored with the
        // disposal, which need not match the catalog. With 120 months of life and 30 left, 90 are
        // used.
        auto baja = [&](const char* code, int rubro, QDate alta, QDate fe, const char* valor, const char* dep,
                        const char* frozen) {
            rows("AF_BAJAS", {{{"CNO_CODIGO", code}, {"NO_DISTR", 1}, {"NO_RUBRO", rubro}, {"NO_SRUBRO", 1},
                               {"DESCRIP", QString("BAJA ") + code}, {"FE_HIS", alta}, {"FE_BAJA", fe},
                               {"MOTIVO", "OBSOLETO"}, {"VALORINI", dec(valor)}, {"DEPACUM", dec(dep)},
                               {"VALORINIS", dec(valor) * dec("0.1")}, {"DEPACUMS", dec("0")},
                               {"NOM_RUBRO", frozen}, {"NOM_SRUBRO", "TIPO CONGELADO"}, {"VIDUTILM", 120},
                               {"VIDRESTM", 30}}});
        };
        // D-1 was added before D-2 (2019 against 2023) but disposed of after it (10 April against
        // 1 March), so the two date orders can be told apart.
        baja("D-1", 1, QDate(2019, 1, 1), QDate(2024, 4, 10), "1000.00", "400.00", "MUEBLES VIEJO");
        baja("D-2", 1, QDate(2023, 1, 1), QDate(2024, 3, 1), "500.00", "100.50", "MUEBLES VIEJO");
        // Category 7 again, with a frozen name to fall back on. Its residual is 80.00 - 8.00 =
        // 72.00, which enters only the grand total, not that of category 1.
        baja("D-3", 7, QDate(2024, 1, 1), QDate(2024, 5, 1), "80.00", "8.00", "RUBRO YA BORRADO");
        // The addition date lies inside 2024 but the disposal date is the day before it begins.
        // Leaving this row out shows that the range is applied to the disposal date.
        baja("D-4", 1, QDate(2024, 2, 1), QDate(2023, 12, 31), "1.00", "0.00", "FUERA");
        // More of the register: another holder, another office, a blank code.
        auto item = [&](const Fields& f) {
            // Defaults for one asset of the register: unit 1, office 3, holder 8, category 1, type
            // 1.
            Fields all = {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 3}, {"NO_RUBRO", 1},
                          {"NO_SRUBRO", 1}, {"NO_RESPO", 8}, {"VAL_BS", dec("50.00")}, {"TASA", dec("6.960")},
                          {"FE_HIS", QDate(2024, 2, 2)}, {"VIDUTILM", 120}, {"VIDRESTM", 110}};
            // The caller's fields are appended after the defaults, so a field may occur twice in
            // the list. The blank code has NO_RESPO 8 and then 7, and the tests expect person 7 to
            // hold it, so the later value has to win.
            for (const auto& p : f) all.push_back(p);
            rows("AF_ITEMS", {all});
        };
        // Project 2 sets this asset apart: it is the one row found by the type report when that is
        // limited to project 2.
        item({{"CNO_CODIGO", "A-1"}, {"DESCRIP", "PERCHERO"}, {"NO_FINAN", 2}});
        item({{"CNO_CODIGO", ""}, {"DESCRIP", "SIN CODIGO"}, {"NO_RESPO", 7}});
        // Office 5 and division 2 let the same asset serve both the office filter and the division
        // filter.
        item({{"CNO_CODIGO", "O-5"}, {"DESCRIP", "EN OTRA OFICINA"}, {"NO_UBICA", 5}, {"NO_DIVI", 2}});
        // Same category and type as the others but in unit 2, so it may appear only when the type
        // report covers all units.
        item({{"CNO_CODIGO", "U2-1"}, {"DESCRIP", "MESA EN REGIONAL"}, {"NO_DISTR", 2}});
        // Gives office 5 its name, which the screens show in their lists and the tests pick by.
        rows("AF_UBICA", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 5}, {"NOM_UBICA", "ARCHIVO"}}});
    }
    shell::MemoryValues diario() const { return diarioFor(year, {}); }
};

// The final "-" sends the text to standard output, and -layout keeps the columns side by side. The
// checks are EXPECT and not ASSERT here and in the helpers below, since a fatal assertion can only
// stand in a function that returns void.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &out), 0);
    return out;
}

// Prints a prepared report to PDF and returns its text; with REPORTS_LOOK set
// the first page is also left as a picture.
QString render(const Year& y, const RegPrepared& p, const QString& name) {
    // The print goes through a real table: the prepared rows are stored in a temporary table in
    // the year folder and read back from there by the layout, so field definitions and stored
    // formats are exercised too.
    data::TempTable work(y.year, *reportDef());
    store(work.table(), p.rows);
    print::Report report = print::Report::load(p.layout);
    EXPECT_TRUE(report.ok()) << report.error().toStdString();
    // The variables carry the headings, such as the unit and the date range, so they must be set
    // before the report is rendered.
    report.setVariables(p.vars);
    print::TableRows rows(work.table());
    const QString pdf = y.tmp.file(name + ".pdf");
    const print::Result r = print::renderPdf(report, rows, pdf);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // The exit code is ignored, as the picture is only an aid for the eye and a failure to make it
    // must not fail the test.
    if (qEnvironmentVariableIsSet("REPORTS_LOOK"))
        testsupport::run("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, "/tmp/regreports-" + name});
    return pdfText(pdf);
}

// A workbook is a zip archive, so one member is read with Python's zipfile. The bytes go straight
// to stdout.buffer, which keeps Python from converting them. With -c the first argument after the
// script is sys.argv[1].
QString unzip(const QString& xlsx, const QString& member) {
    QString out;
    EXPECT_EQ(testsupport::run("python3",
                               {"-c",
                                "import sys, zipfile; "
                                "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                                xlsx, member},
                               &out),
              0);
    return out;
}

// The sheet's cells as "A7=text" lines in row order (shared strings resolved).
QStringList cells(const QString& xlsx) {
    // Text cells hold an index into the shared strings, marked by t="s", and the script replaces
    // it by the string with inner tags stripped. Other cells give their raw value, so a date comes
    // out as its serial number, for example 45323. Cells without a value are skipped and XML
    // entities are left as written.
    QString out;
    const char* script =
        "import sys, zipfile, re\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "ss = re.findall(r'<si>(.*?)</si>', z.read('xl/sharedStrings.xml').decode(), re.S)\n"
        "ss = [re.sub(r'<[^>]+>', '', s) for s in ss]\n"
        "for r, attrs, body in re.findall(r'<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(?:/>|>(.*?)</c>)',\n"
        "                                z.read('xl/worksheets/sheet1.xml').decode(), re.S):\n"
        "    v = re.search(r'<v>(.*?)</v>', body or '')\n"
        "    if not v: continue\n"
        "    print(r + '=' + (ss[int(v.group(1))] if 't=\"s\"' in attrs else v.group(1)))\n";
    EXPECT_EQ(testsupport::run("python3", {"-c", script, xlsx}, &out), 0);
    // Dropping empty parts removes the one after the last newline. A cell text with a line break
    // in it would come out as two entries.
    return out.split('\n', Qt::SkipEmptyParts);
}

// The common selection of the range tests: unit 1 and the whole of 2024. The order number is the
// option the user would mark on the screen.
RangeSelection range(long long category, const char* name, int order = 1) {
    RangeSelection s;
    s.unit = choice(1, "CENTRAL");
    s.category = choice(category, QString::fromUtf8(name));
    s.from = QDate(2024, 1, 1);
    s.to = QDate(2024, 12, 31);
    s.order = order;
    return s;
}

}  // namespace

// The checks return a notice when they refuse and nothing when they accept, so EXPECT_FALSE means
// the date passes.
TEST(RegRange, ChecksOfTheDatesAndTheChoices) {
    const QDate a(2024, 1, 1), b(2024, 12, 31);
    EXPECT_FALSE(checkFromDate(QDate(2024, 5, 1), a, b));
    // An empty date and the days just outside each end of the year. All three get the same notice,
    // so an empty date is treated as one outside the period.
    for (const QDate& bad : {QDate(), QDate(2023, 12, 31), QDate(2025, 1, 1)}) {
        auto n = checkFromDate(bad, a, b);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->text, "La fecha no corresponde al periodo   01/01/2024  -  31/12/2024");
        EXPECT_EQ(n->title, "Fecha del Comprobante");
        EXPECT_EQ(n->icon, shell::Icon::Stop);
    }
    // The to date is refused when it is earlier than the from date or empty, while a range of a
    // single day is accepted.
    EXPECT_TRUE(checkToDate(QDate(2024, 5, 2), QDate(2024, 5, 1)));
    EXPECT_TRUE(checkToDate(QDate(2024, 5, 2), QDate()));
    EXPECT_FALSE(checkToDate(QDate(2024, 5, 2), QDate(2024, 5, 2)));
    EXPECT_FALSE(checkToDate(QDate(2024, 5, 2), QDate(2026, 1, 1)));  // not held to the fiscal year

}

TEST(RegRange, ButtonsRepeatEveryCheck) {
    // Whatever the boxes said when they were left, both buttons check the
    // dates again before the choices; a text that is no date is empty.
    const QDate a(2024, 1, 1), b(2024, 12, 31);
    const QString period = "La fecha no corresponde al periodo   01/01/2024  -  31/12/2024";
    const QString order = "La fecha inicial del rango, no debe ser mayor a la fecha final  ";
    // An empty text stands for a selection that passes. The focus is the box the user is to be
    // sent back to, which must match the check that failed.
    struct Case {
        const char* from;
        const char* to;
        bool unit, category;
        QString text;
        const char* focus;
    } cases[] = {
        {"31/02/2026", "31/12/2024", true, true, period, reg::focus::kFromDate},
        {"  /  /    ", "31/12/2024", true, true, period, reg::focus::kFromDate},
        {"31/12/2023", "31/12/2024", true, true, period, reg::focus::kFromDate},
        {"01/01/2025", "31/12/2025", true, true, period, reg::focus::kFromDate},
        {"31/12/2023", "31/12/2024", false, false, period, reg::focus::kFromDate},
        {"01/05/2024", "30/04/2024", true, true, order, reg::focus::kToDate},
        {"01/05/2024", "31/02/2024", true, true, order, reg::focus::kToDate},
        {"01/05/2024", "", false, true, order, reg::focus::kToDate},
        {"01/05/2024", "01/05/2024", false, true, "Seleccione unidad ", reg::focus::kRangeUnit},
        {"01/05/2024", "01/05/2024", true, false, "Seleccione rubro contable ", reg::focus::kRangeCategory},
        {"01/01/2024", "31/12/2024", true, true, QString(), nullptr},
        {"31/12/2024", "01/01/2026", true, true, QString(), nullptr},  // the to date is not held to the year
    };
    // The rows also fix the sequence of the checks. A wrong from date wins over missing choices,
    // and a missing to date wins over a missing unit. No row leaves out unit and category together
    // with good dates, so the sequence of those two is not pinned here.
    for (const Case& c : cases) {
        RangeSelection s;
        // QDate::fromString gives an invalid date for an impossible day such as 31/02, for the
        // empty mask and for an empty text, so all of these reach the check as the same empty
        // value.
        s.from = QDate::fromString(QString::fromLatin1(c.from), "dd/MM/yyyy");
        s.to = QDate::fromString(QString::fromLatin1(c.to), "dd/MM/yyyy");
        if (c.unit) s.unit = choice(1, "CENTRAL");
        if (c.category) s.category = choice(kAll, ">>TODOS<<");
        // The whole selection goes through in one call, as it does for a button; the first check
        // that fails supplies the notice.
        const auto n = checkRange(s, a, b);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(n) << c.from << " " << c.to;
            continue;
        }
        ASSERT_TRUE(n) << c.from << " " << c.to;
        EXPECT_EQ(n->text, c.text) << c.from << " " << c.to;
        EXPECT_EQ(n->focus, c.focus) << c.from << " " << c.to;
    }
}

TEST(RegRange, AdditionsRowsGroupsOrdersAndNames) {
    Year y;
    RegPrepared p = prepareRange(Journal::Additions, y.year, range(kAll, ">>TODOS<<"), y.diario());
    // A fatal check, because the lines below index into the rows.
    ASSERT_FALSE(p.refusal);
    // Groups by category number; within one, by addition date. Out of range and other units left out.
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"B-1", "B-2", "C-9", "X-9"}));
    // The journal row holds only the category and type numbers, so these names show that the
    // catalogs were joined in.
    EXPECT_EQ(p.rows[0].str("NOM_RUBRO"), "MUEBLES Y ENSERES");
    EXPECT_EQ(p.rows[0].str("NOM_SRUBRO"), "ESCRITORIOS");
    EXPECT_EQ(p.rows[2].str("NOM_SRUBRO"), "COMPUTADORAS");  // type 1 of its own category
    EXPECT_EQ(p.rows[3].str("NOM_RUBRO").trimmed(), "");     // category gone from the catalog
    EXPECT_EQ(p.layout, "AF_RALTB");
    EXPECT_EQ(p.vars["NOM_RUBROER"].toString(), "TODOS LOS RUBROS CONTABLES ");
    EXPECT_EQ(p.vars["de_a_fecha"].toString(), " DEL 01/01/2024 AL 31/12/2024");

    struct Case {
        int order;
        QStringList codes;
    } cases[] = {
        {2, {"B-2", "B-1", "C-9", "X-9"}},  // no disposal date: the journal's order stays
        {3, {"B-2", "B-1", "C-9", "X-9"}},  // by correlative, not by typed code
        {4, {"B-1", "B-2", "C-9", "X-9"}},  // capitals before small letters
    };
    // Category always comes first, so C-9 (category 3) and X-9 (category 7) keep their places in
    // each order and only the two rows of category 1 can change. The journal variables are left
    // out because only the rows are compared.
    for (const Case& c : cases)
        EXPECT_EQ(rt::codes(prepareRange(Journal::Additions, y.year, range(kAll, ">>TODOS<<", c.order)).rows), c.codes)
            << c.order;

    // From and to on the same day: both ends of the range count, so an addition of that very day
    // is found.
    RangeSelection one = range(1, "MUEBLES Y ENSERES");
    one.from = one.to = QDate(2024, 3, 5);
    p = prepareRange(Journal::Additions, y.year, one);
    EXPECT_EQ(rt::codes(p.rows), QStringList{"B-2"});
    EXPECT_EQ(p.vars["NOM_RUBROER"].toString(), "RUBRO :MUEBLES Y ENSERES");

    // One day later there is nothing. An empty result is a refusal with a notice for the user, not
    // an empty report.
    one.from = one.to = QDate(2024, 3, 6);
    p = prepareRange(Journal::Additions, y.year, one);
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->text, "No existen bienes en el distrito ó mes seleccionado ");
    EXPECT_EQ(p.refusal->title, "Reporte de Altas por rubros contables");
}

TEST(RegRange, DisposalsValuesFrozenNamesAndRange) {
    Year y;
    RegPrepared p = prepareRange(Journal::Disposals, y.year, range(kAll, ">>TODOS<<"), y.diario());
    ASSERT_FALSE(p.refusal);
    // Option 1 orders a category by addition date, option 2 by disposal date.
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"D-1", "D-2", "D-3"}));
    // By disposal date D-2 (1 March) overtakes D-1 (10 April), while D-3 stays last because its
    // category number is higher.
    EXPECT_EQ(rt::codes(prepareRange(Journal::Disposals, y.year, range(kAll, "", 2)).rows),
              (QStringList{"D-2", "D-1", "D-3"}));
    // Row 1 is D-2. The residual is computed during preparation as value less accumulated
    // depreciation: 500.00 - 100.50 = 399.50.
    EXPECT_EQ(rt::money(p.rows[1].num("VALORINIA")), "500.00");
    EXPECT_EQ(rt::money(p.rows[1].num("TDEPACUM")), "100.50");
    EXPECT_EQ(rt::money(p.rows[1].num("RESIDUAL")), "399.50");
    // The disposal was stored with "MUEBLES VIEJO", so this name can only come from the catalog.
    // The frozen name is used when the category is no longer there, as for D-3.
    EXPECT_EQ(p.rows[0].str("NOM_RUBRO"), "MUEBLES Y ENSERES");      // today's name
    EXPECT_EQ(p.rows[2].str("NOM_RUBRO"), "RUBRO YA BORRADO");       // frozen at the disposal
    EXPECT_EQ(p.layout, "AF_RBAJB");
    auto none = range(kAll, "");
    // No disposal falls on this day, so the refusal is filled and its title can be read directly;
    // the title names disposals, where the additions have their own.
    none.from = none.to = QDate(2024, 7, 7);
    EXPECT_EQ(prepareRange(Journal::Disposals, y.year, none).refusal->title, "Reporte de Bajas por rubros contables");

    const QString text = render(y, p, "rbajb");
    for (const char* s : {"REPORTE DE BAJAS DE ACTIVOS FIJOS", "EMPRESA MINERA DEMO S.A.", "TODOS LOS RUBROS CONTABLES",
                          "RUBRO: 1 - MUEBLES Y ENSERES", "OBSOLETO", "399.50", "10/04/2024"})
        EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
    // Group total of category 1: 1000 - 400 and 500 - 100.50; grand total with D-3.
    EXPECT_TRUE(text.contains("999.50")) << text.toStdString();
    // Category 1 gives 600.00 + 399.50 = 999.50 and D-3 adds 72.00. D-4, out of the range, must
    // not add its 1.00.
    EXPECT_TRUE(text.contains("1,071.50")) << text.toStdString();
}

TEST(RegRange, AdditionsPrintAndSheets) {
    Year y;
    const RangeSelection s = range(kAll, ">>TODOS<<");
    RegPrepared p = prepareRange(Journal::Additions, y.year, s, y.diario());
    // The amounts looked for are totals: 100.00 + 200.50 = 300.50 for category 1, and with
    // 9,000.00 and 10.00 the grand total is 9,310.50.
    const QString text = render(y, p, "raltb");
    for (const char* t : {"REPORTE DE ALTAS DE ACTIVOS FIJOS", "UNIDAD: CENTRAL", "DEL 01/01/2024 AL 31/12/2024",
                          "Mesa de trabajo", "300.50", "9,310.50"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();

    const QString xlsx = y.tmp.file("altas.xlsx");
    // The sheet description gives titles, columns and group lines, and the staged rows give the
    // data. Both must be made for the same journal, because their columns differ between additions
    // and disposals.
    ASSERT_TRUE(writeWorkbook(rangeSheet(Journal::Additions, p, s), rangeStaging(Journal::Additions, p.rows), xlsx));
    const QStringList c = cells(xlsx);
    // Rows 1 to 4 are titles, row 6 the column headings and row 7 the first group. B-1 and B-2
    // fill rows 8 and 9, so the total is on row 10 and the next group starts on row 11. F10 is
    // half of D10, and I8 is 120 - 100. The category that is gone keeps its heading and total
    // lines with an empty name.
    for (const char* t : {"B1=ALTA DE ACTIVOS FIJOS POR RUBROS CONTABLES", "B2=TODOS LOS RUBROS CONTABLES",
                          "B3=DEL 01/01/2024 AL 31/12/2024", "B4=CENTRAL", "A6=CODIGO", "J6=VIDA UTIL RESTANTE(MES)",
                          "A7=RUBRO  - MUEBLES Y ENSERES", "A8=B-1", "C8=45323" /* 01/02/2024 */, "I8=20",
                          "B10=TOTAL  MUEBLES Y ENSERES", "D10=300.5", "F10=150.25",
                          "A11=RUBRO  - EQUIPOS DE COMPUTACION", "B13=TOTAL  EQUIPOS DE COMPUTACION",
                          "A14=RUBRO  - ", "B16=TOTAL  "})
        EXPECT_TRUE(c.contains(t)) << t << "\n" << c.join('\n').toStdString();
    // The range sheets close a group with amounts; the line that counts items belongs to the
    // office and responsible sheets.
    EXPECT_FALSE(c.join('\n').contains(QString::fromUtf8("Nº Items")));
    EXPECT_TRUE(unzip(xlsx, "xl/workbook.xml").contains("name=\"ALTAS\""));
    // The date is a date cell; the rate keeps its three stored decimals.
    QString formats;
    // This check needs openpyxl. Where the script cannot run, its exit code is not 0 and the
    // comparison is skipped instead of failing the test.
    if (testsupport::run("python3", {"-c", "import sys, openpyxl; w = openpyxl.load_workbook(sys.argv[1]).active; "
                                           "print(w['C8'].is_date, w['C8'].number_format, w['E8'].number_format)",
                                     xlsx},
                         &formats) == 0)
        EXPECT_EQ(formats.trimmed(), "True dd/mm/yyyy #0.000");

    RegPrepared b = prepareRange(Journal::Disposals, y.year, s);
    const QString bx = y.tmp.file("bajas.xlsx");
    ASSERT_TRUE(writeWorkbook(rangeSheet(Journal::Disposals, b, s), rangeStaging(Journal::Disposals, b.rows), bx));
    const QStringList d = cells(bx);
    // Row 8 is D-1: 1000 - 400 = 600 and 120 - 30 = 90 months used. Row 10 adds D-2, giving 1500,
    // 500.5 and 999.5. The date columns are serial numbers, as for the additions.
    for (const char* t : {"B1=BAJA DE  ACTIVOS FIJOS POR RUBROS CONTABLES", "C8=45392" /* 10/04/2024 */, "D8=OBSOLETO",
                          "E8=43466" /* 01/01/2019 */, "H8=600", "K8=90", "B10=TOTAL  MUEBLES Y ENSERES", "F10=1500", "G10=500.5",
                          "H10=999.5"})
        EXPECT_TRUE(d.contains(t)) << t << "\n" << d.join('\n').toStdString();
}

TEST(RegBuilding, MonthRowsOfOneBuildingAndTheSideFile) {
    Year y;
    // A second building of city 1 with the same number in another city.
    y.rows("AF_NUCLEO", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 2}, {"NOM_NUCLEO", "EL ALTO"}}});
    y.rows("AF_UGRAL", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 2}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "GALPON"}}});
    // This asset has building number 1, the same as the building chosen below, but lies in city 2.
    // A filter by building number alone would let it in.
    y.valued("E-1", 3, {{"NO_NUCLEO", 2}, {"DESCRIP", "EN EL ALTO"}}, {"1.00", "0.00", "0.00", "0.00", "0.00"});
    BuildingSelection s;
    s.month = 3;
    s.unit = choice(1, "CENTRAL");
    s.city = choice(1, "LA PAZ");
    s.building = choice(1, "EDIFICIO CENTRAL");
    // Called while the category is still unset, so the notice shows that unit, city and building
    // were accepted.
    EXPECT_EQ(checkBuilding(s)->text, "Seleccione rubro contable ");
    s.category = choice(kAll, ">>TODOS<<");
    EXPECT_FALSE(checkBuilding(s));
    RegPrepared p = prepareBuilding(y.year, s, y.diario());
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"A-10", "A-9", "C-1", "X-1"}));
    // Each row carries the building's name and a count of 1, which the layout can add up to the
    // number of assets.
    for (const auto& r : p.rows) {
        EXPECT_EQ(r.str("NOM_UGRAL"), "EDIFICIO CENTRAL");
        EXPECT_EQ(r.get("NO_ITEMS").toInt(), 1);
    }
    EXPECT_EQ(p.layout, "AF_RUGRALN");
    EXPECT_EQ(p.vars["NOM_UGRALER"].toString(), "EDIFICIO :EDIFICIO CENTRAL");
    // The month alone is chosen. The date of the report is the last day of that month in the year
    // of the folder, here 31 March 2024.
    EXPECT_EQ(p.vars["FECHAB"].toDate(), QDate(2024, 3, 31));
    const QString text = render(y, p, "rugraln");
    for (const char* t : {"REPORTE POR EDIFICIO", "UNIDAD :CENTRAL", "CIUDAD :LA PAZ", "EDIFICIO :EDIFICIO CENTRAL",
                          "RUBRO: 3 - EQUIPOS DE COMPUTACION", "SILLA GIRATORIA"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("EN EL ALTO"));

    // One category instead of all changes the layout as well as the rows.
    s.category = choice(3, "EQUIPOS DE COMPUTACION");
    p = prepareBuilding(y.year, s);
    EXPECT_EQ(rt::codes(p.rows), QStringList{"C-1"});
    EXPECT_EQ(p.layout, "AF_RUGRAL1");
    // Two different refusals follow: month 5 has no assets to list, while month 4 is turned down
    // for lack of its control row even though assets were valued in it.
    s.month = 5;
    EXPECT_EQ(prepareBuilding(y.year, s).refusal->text, "No existen bienes en la unidad  ó mes seleccionado ");
    s.month = 4;  // valued, but its month-control row is gone
    s.category = choice(kAll, ">>TODOS<<");
    EXPECT_EQ(prepareBuilding(y.year, s).refusal->text, "SELECCIONE EL MES  ");
}

TEST(RegOffice, RowsOrderHolderLabelsAndSheet) {
    Year y;
    // The office is left empty on purpose, so that the check has just that to complain about.
    OfficeSelection s{choice(1, "CENTRAL"), choice(1, "LA PAZ"), choice(1, "EDIFICIO CENTRAL"), {}};
    EXPECT_EQ(checkOffice(s)->text, "Seleccione Oficina ");
    s.office = choice(3, "OFICINA DE CONTABILIDAD");
    RegPrepared rows = officeRows(y.year, s);
    // The register's stored order.
    EXPECT_EQ(rt::codes(rows.rows), (QStringList{"A-10", "A-9", "C-1", "X-1", "A-1", ""}));
    // Preparing the report regroups the rows by category. A-1 and the blank code move up to join
    // category 1, and inside the group the stored order stays: A-10, A-9, A-1, blank.
    RegPrepared p = prepareOffice(y.year, s, QDate(2024, 6, 1), y.diario());
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"A-10", "A-9", "A-1", "", "C-1", "X-1"}));
    EXPECT_EQ(p.vars["NOM_RESPE"].toString(), "JUAN CARLOS PEREZ DE LA QUINTANA Y MENDOZA");
    const QString text = render(y, p, "oficresp");
    for (const char* t : {"REPORTE POR OFICINA", "OFICINA: OFICINA DE CONTABILIDAD", "AL 01/06/2024", "PERCHERO",
                          "RUBRO: 1 - MUEBLES Y ENSERES"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();

    // Labels follow the order of the rows they are given. Index 4 is therefore A-1, the fifth row
    // in stored order, and index 2 is C-1.
    const std::vector<Label> labels = officeLabels(y.year, rows.rows);
    ASSERT_EQ(labels.size(), 5u);  // the blank code gets none
    EXPECT_EQ(labels[4].code, "A-1");
    EXPECT_EQ(labels[4].project, "BID");
    EXPECT_EQ(labels[2].type, "COMPUTADORAS");
    {
        // One label as the printer gets it: the barcode picture and the three names.
        assets::BarcodePicture pictures;
        RegPrepared label;
        label.layout = "AF_LABEL_N";
        label.vars = y.diario();
        // The names are passed as variables, not read from the row. The one row handed over below
        // is that of A-10, yet the text must show BID, the project of A-1.
        label.vars["Nom_RubroE"] = labels[4].category;
        label.vars["Nom_SRubroE"] = labels[4].type;
        label.vars["Nom_FinanE"] = labels[4].project;
        // This variable holds the path of the picture file, which has to exist while the label is
        // printed; the screen tests check that.
        label.vars["lcImage_"] = pictures.make(labels[4].code, true);
        label.rows = {rows.rows.front()};
        const QString text = render(y, label, "label");
        for (const char* t : {"EMPRESA MINERA DEMO S.A.", "MUEBLES Y ENSERES", "ESCRITORIOS", "BID"})
            EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();
    }

    // The sheet has an order of its own, by code as text inside each category. The blank code
    // comes first on row 8, then A-1, A-10 and A-9, since "1" sorts before "9". The blank one is
    // counted too, hence 4 items.
    const Rows staged = officeStaging(rows.rows);
    const QString xlsx = y.tmp.file("oficina.xlsx");
    ASSERT_TRUE(writeWorkbook(officeSheet(s, QDate(2024, 6, 1)), staged, xlsx));
    const QStringList c = cells(xlsx);
    for (const char* t : {"B1=OFICINA : OFICINA DE CONTABILIDAD", "B4=UNIDAD : CENTRAL", "B5=AL  01/06/2024",
                          "H6=VIDA UTIL RESTANTE (MES)", "A7=RUBRO  - MUEBLES Y ENSERES", "A9=A-1", "A10=A-10",
                          "A11=A-9", "A12=Nº Items: 4", "A13=RUBRO  - EQUIPOS DE COMPUTACION", "A15=Nº Items: 1",
                          "A16=RUBRO  - ", "A18=Nº Items: 1"})
        EXPECT_TRUE(c.contains(QString::fromUtf8(t))) << t << "\n" << c.join('\n').toStdString();
    // This sheet closes its groups with a count of items and has no lines of amounts.
    EXPECT_FALSE(c.join(QChar(10)).contains("TOTAL  "));

    // An office that holds nothing is refused when the rows are read, before any layout comes into
    // play.
    s.office = choice(4, "VACIA");
    EXPECT_EQ(officeRows(y.year, s).refusal->text, "No existe Activos en los parametros seleccionados ");
}

TEST(RegResp, ChecksRowsHeaderAndSheet) {
    Year y;
    RespSelection s;
    s.unit = choice(1, "CENTRAL");
    s.category = choice(1, "MUEBLES Y ENSERES");
    // There are two stages of checks. Looking for a person needs unit, category and type; the
    // report needs the person as well, which is why the second check still refuses after the first
    // one passes.
    EXPECT_EQ(checkRespSearch(s)->text, "Seleccione sub-rubro contable ");
    s.type = 1;
    s.typeName = "ESCRITORIOS";
    EXPECT_FALSE(checkRespSearch(s));
    EXPECT_EQ(checkResp(s)->text, "Seleccione Responsable ");
    s.person = 7;
    s.personName = "JUAN CARLOS";
    RegPrepared p = prepareResp(y.year, s, QDate(2024, 6, 1), y.diario());
    ASSERT_FALSE(p.refusal);
    // A-1 is of the same category and type but belongs to person 8, so it is missing here.
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"A-10", "A-9", ""}));
    // With a single type chosen, the category name of the rows is extended by the type, so that
    // the group heading of the layout shows both. The row has two spaces after the comma; the text
    // read back from the PDF has one.
    EXPECT_EQ(p.rows[0].str("NOM_RUBRO"), "MUEBLES Y ENSERES,  TIPO DE BIEN - ESCRITORIOS");
    EXPECT_EQ(p.vars["Nom_OficinaE"].toString(), "OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE");
    EXPECT_EQ(p.vars["Nom_CiudadE"].toString(), "LA PAZ");
    const QString text = render(y, p, "resp2");
    for (const char* t : {"REPORTE POR RESPONSABLE", "RESPONSABLE: JUAN CARLOS", "MUEBLES Y ENSERES, TIPO DE BIEN - ESCRITORIOS"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();

    // With all categories chosen no type is needed, so type 0 passes the same check that refused
    // it above.
    s.category = choice(kAll, ">>TODOS<<");
    s.type = 0;
    s.typeName.clear();
    EXPECT_FALSE(checkResp(s));
    // The rows for the sheet are ordered by code inside the category, with the blank code first,
    // unlike those of the printed report.
    p = prepareRespSheet(y.year, s);
    EXPECT_EQ(rt::codes(p.rows), (QStringList{"", "A-10", "A-9", "C-1", "X-1"}));
    const QString xlsx = y.tmp.file("resp.xlsx");
    ASSERT_TRUE(writeWorkbook(respSheet(p, s, QDate(2024, 6, 1)), respStaging(p.rows), xlsx));
    const QStringList c = cells(xlsx);
    // Headings stand on row 7 here, one lower than in the office sheet. The first group starts on
    // row 8, its three assets take rows 9 to 11 and the count follows on row 12.
    for (const char* t : {"B1=RESPONSABLE :JUAN CARLOS", "B3=EDIFICIO : EDIFICIO CENTRAL", "A7=CODIGO",
                          "A8=RUBRO  - MUEBLES Y ENSERES", "A12=Nº Items: 3", "A13=RUBRO  - EQUIPOS DE COMPUTACION"})
        EXPECT_TRUE(c.contains(QString::fromUtf8(t))) << t << "\n" << c.join('\n').toStdString();

    // A person without assets is refused with a notice that speaks of the person.
    s.person = 99;
    EXPECT_EQ(respRows(y.year, s).refusal->text, "El responsable seleccionado no cuenta con activos a su cargo");
}

TEST(RegType, ScopesFiltersAndLayouts) {
    Year y;
    // The smallest selection that passes: unit, category and type. The cases below each change a
    // copy of it.
    TypeSelection base;
    base.unitChosen = true;
    base.unit = 1;
    base.category = 1;
    base.categoryName = "MUEBLES Y ENSERES";
    base.type = 1;
    base.typeName = "ESCRITORIOS";
    // Each case gives a change to the base selection with the scope, rows and layout it must lead
    // to. Scope 0 means that the choices do not fit one scope, so no report can be made.
    struct Case {
        const char* what;
        std::function<void(TypeSelection&)> set;
        int scope;
        QStringList codes;
        const char* layout;
    } cases[] = {
        {"every unit", [](TypeSelection& s) { s.unit = kAll; }, 1, {"A-10", "A-9", "A-1", "", "O-5", "U2-1"}, "AF_TIPO_BIEN_N1"},
        {"one unit", [](TypeSelection&) {}, 2, {"A-10", "A-9", "A-1", "", "O-5"}, "AF_TIPO_BIEN_N1"},
        {"city", [](TypeSelection& s) { s.city = 1; }, 3, {"A-10", "A-9", "A-1", "", "O-5"}, "AF_TIPO_BIEN_N3"},
        {"building", [](TypeSelection& s) { s.city = s.building = 1; }, 4, {"A-10", "A-9", "A-1", "", "O-5"},
         "AF_TIPO_BIEN_N4"},
        {"office", [](TypeSelection& s) { s.city = s.building = 1; s.office = 5; }, 5, {"O-5"}, "AF_TIPO_BIEN_N5"},
        {"every office of the building",
         [](TypeSelection& s) { s.city = s.building = 1; s.office = kAllPlaces; }, 4,
         {"A-10", "A-9", "A-1", "", "O-5"}, "AF_TIPO_BIEN_N4"},
        {"division", [](TypeSelection& s) { s.division = 2; }, 6, {"A-9", "O-5"}, "AF_TIPO_BIEN_N6"},
        {"project", [](TypeSelection& s) { s.project = 2; }, 7, {"A-1"}, "AF_TIPO_BIEN_N7"},
        {"person", [](TypeSelection& s) { s.person = 8; }, 8, {"A-1", "O-5"}, "AF_TIPO_BIEN_N8"},
        {"city and division", [](TypeSelection& s) { s.city = 1; s.division = 2; }, 0, {}, ""},
    };
    // Places nest, so city, building and office together count as one choice and the deepest one
    // decides. Division, project and person stand alone, and a city combined with a division is
    // refused. "All offices" counts as no office, which leaves the building as the scope.
    for (const Case& c : cases) {
        TypeSelection s = base;
        c.set(s);
        EXPECT_EQ(typeScope(s), c.scope) << c.what;
        if (!c.scope) {
            EXPECT_TRUE(checkType(s)->text.startsWith("ERROR!!! En los parametros seleccionados \n\n"
                                                      "El reporte se hace por una sola de estas opciones"))
                << c.what;
            continue;
        }
        const RegPrepared p = prepareType(y.year, s, QDate(2024, 6, 1), y.diario());
        ASSERT_FALSE(p.refusal) << c.what;
        EXPECT_EQ(rt::codes(p.rows), c.codes) << c.what;
        EXPECT_EQ(p.layout, c.layout) << c.what;
    }
    TypeSelection s = base;
    // The title of the refusal follows the scope, here that of the division.
    s.division = 3;  // no asset of the type in division 3
    const RegPrepared none = prepareType(y.year, s, QDate(2024, 6, 1));
    ASSERT_TRUE(none.refusal);
    EXPECT_EQ(none.refusal->title, "Reporte por Division");
    s = base;
    s.type = 0;
    EXPECT_EQ(checkType(s)->text, "Seleccione sub-rubro contable ");
    // The headings print the names held by the selection, so unitName and personName have to be
    // filled along with the numbers before the report is rendered.
    s.unitName = "CENTRAL";
    s.type = 1;
    s.person = 8;
    s.personName = "ANA ROJAS";
    const QString text = render(y, prepareType(y.year, s, QDate(2024, 6, 1), y.diario()), "tipobien8");
    for (const char* t : {"REPORTE POR TIPO DE BIEN", "MUEBLES Y ENSERES, TIPO DE BIEN - ESCRITORIOS",
                          "RESPONSABLE: ANA ROJAS", "EN OTRA OFICINA"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();
}

// --- the screens ------------------------------------------------------------------

namespace {

// Counts how often a screen takes and gives back the menu. A screen that was opened and left must
// have raised each count by one.
struct Lock : shell::MenuLock {
    int in = 0, out = 0;
    void input() override { ++in; }
    void output() override { ++out; }
};

// Runs the real screens over the small year folder while the outputs are replaced by recorders.
// Printing, labels and opened workbooks end up in the string lists at the bottom of the class, and
// notices in the recording messenger, so a test compares texts and no dialog waits for a user.
class RegScreens : public ::testing::Test {
protected:
    void SetUp() override {
        rt::app();
        session.folder = y.year;
        session.rootFolder = y.root;
        session.messenger = &msg;
        session.fecha_inie = QDate(2024, 1, 1);
        session.fecha_fine = QDate(2024, 12, 31);
        // The outputs are shared by the whole process and the recorders below capture this
        // fixture, so the originals are kept here and put back in TearDown before the fixture goes
        // away.
        saved = reportOutputs();
        savedLabels = labelOutput();
        // Records the layout name and the codes of all rows in print order, joined by commas. A
        // blank code shows as two commas with nothing between them.
        reportOutputs().print = [this](const print::Report& r, const print::RowSource& rows, QWidget*) {
            layouts << r.name();
            const int code = rows.fieldIndex("CNO_CODIGO");
            QStringList c;
            for (int i = 0; i < rows.rowCount(); ++i) c << rows.value(i, code).toString();
            printed << c.join(',');
            return print::Result{};
        };
        // Records the path and reports success, so no spreadsheet program is started; the written
        // file stays there to be read by the test.
        reportOutputs().openWorkbook = [this](const QString& path) {
            opened << path;
            return true;
        };
        reportOutputs().workbookFolder = y.tmp.file("hojas");
        // Called once per label. The code and project are recorded as "A-1|BID". The picture is
        // checked at this moment because the label needs the file while it prints, and the layout
        // is checked against the rows without printing.
        labelOutput().print = [this](const print::Report& r, const print::RowSource& rows) {
            labels << r.variables().get("cNo_CodigoE").toString() + "|" + r.variables().get("Nom_FinanE").toString();
            EXPECT_TRUE(QFile::exists(r.variables().get("lcImage_").toString()));
            EXPECT_TRUE(r.check(rows).ok) << r.check(rows).error.toStdString();
            return print::Result{};
        };
        labelOutput().hasPrinter = [] { return true; };
        // With a printer at hand the labels must go straight to it, so reaching this dialog is
        // itself a failure.
        labelOutput().choose = [](QPrinter&, QWidget*) {
            ADD_FAILURE() << "print dialog offered with a printer at hand";
            return false;
        };
    }
    void TearDown() override {
        reportOutputs() = saved;
        labelOutput() = savedLabels;
    }
    // Creates a screen with its own extra arguments, starts it and then shows it. The screen is
    // not deleted here: the tests leave it through CMD_Salir, which is also what gives the menu
    // back.
    template <class S, class... A>
    S* open(A... args) {
        shell::ScreenContext ctx{session, nullptr, &lock, {}, {}, nullptr};
        auto* s = new S(ctx, args...);
        EXPECT_TRUE(s->start());
        s->show();
        return s;
    }
    // Looks through the whole widget tree for a child with both the name and the type. A wrong
    // name is reported with the name itself.
    template <class T>
    T* child(QWidget* s, const char* name) {
        auto* w = s->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so it is emitted by hand. This also makes picking the entry that is already current
    // count as a new choice, which several tests rely on. The fatal check leaves only this helper,
    // not the test.
    void pick(QWidget* s, const char* list, const QString& text) {
        auto* c = child<QComboBox>(s, list);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // Goes through the button's own click, so a disabled button does nothing, as it would for a
    // user.
    void click(QWidget* s, const char* button) { child<QPushButton>(s, button)->click(); }

    // Declared first because members are destroyed in reverse order: the year folder outlasts the
    // session that points into it.
    Year y;
    shell::Session session;
    shell::RecordingMessenger msg;
    Lock lock;
    ReportOutputs saved;
    LabelOutput savedLabels;
    QStringList layouts, printed, opened, labels;
};

}  // namespace

TEST_F(RegScreens, AdditionsScreenChecksPrintsAndWritesTheSheet) {
    auto* s = open<RangeReportScreen>(Journal::Additions);
    EXPECT_EQ(lock.in, 1);
    EXPECT_EQ(child<QLineEdit>(s, "txtFe_m_ini")->text(), "01/01/2024");
    auto* categories = child<QComboBox>(s, "cmbnom_rubr");
    EXPECT_EQ(categories->itemText(0), ">>TODOS<<");
    // The list is filled but nothing is selected, so the first press of the print button can still
    // complain about a missing choice.
    EXPECT_EQ(categories->currentIndex(), -1);
    EXPECT_FALSE(child<QComboBox>(s, "cmbmoneda")->isEnabled());
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione unidad ");
    pick(s, "cmbnom_distx", "CENTRAL");
    pick(s, "cmbnom_rubr", ">>TODOS<<");
    child<QRadioButton>(s, "Option4")->setChecked(true);
    click(s, "CMD_Aceptar");
    ASSERT_EQ(layouts, QStringList{"AF_RALTB"});
    EXPECT_EQ(printed.front(), "B-1,B-2,C-9,X-9");
    click(s, "CMD_ExpXLS");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(cells(opened.front()).contains("A7=RUBRO  - MUEBLES Y ENSERES"));
    // The closing notice after a sheet is built from the path, written the way the platform writes
    // it, so the user can find the file.
    EXPECT_EQ(msg.lastShown(), sheetClosingText(opened.front()));
    EXPECT_TRUE(msg.lastShown().contains(QDir::toNativeSeparators(opened.front())));
    // A from date outside the fiscal year, or not a whole date, is refused
    // at every leave of the box, the first and the next; a date that does
    // not exist is told as such.
    auto* from = child<QLineEdit>(s, "txtFe_m_ini");
    const QString outside = "La fecha no corresponde al periodo   01/01/2024  -  31/12/2024";
    const std::pair<const char*, QString> bads[] = {{"01/01/2023", outside},
                                                    {"31/02/2024", "Fecha no válida: 31/02/2024"},
                                                    {"01/01/20", "Fecha no válida: 01/01/20"}};
    // The notices are cleared before each leave, so the text found is new and not left over from
    // the previous value. The loop never puts a good date back, which shows that the box refuses
    // again and again.
    for (const auto& [bad, told] : bads) {
        from->setText(bad);
        msg.entries.clear();
        // The focus event is sent directly and handled before the next line, so the test does not
        // depend on a window system giving the focus.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(from, &leave);
        EXPECT_EQ(msg.lastShown(), told) << bad;
    }
    // Another window taking the focus is no leave.
    msg.entries.clear();
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(from, &away);
    EXPECT_FALSE(msg.lastShown().contains("ACT_DEPREC")) << msg.lastShown().toStdString();
    // A second wrong date that the box let pass never reaches a report.
    for (const auto& [bad, told] : {bads[1], bads[0]}) {
        from->setText(bad);
        msg.entries.clear();
        // Both the print and the sheet button must repeat the check and tell the same as the box
        // did.
        for (const char* button : {"CMD_Aceptar", "CMD_ExpXLS"}) {
            click(s, button);
            EXPECT_EQ(msg.lastShown(), told) << bad;
        }
    }
    // The counts still stand at the one report and the one workbook made at the start, so none of
    // the refused presses got through.
    EXPECT_EQ(layouts.size(), 1);
    EXPECT_EQ(opened.size(), 1);
    // The box still holds a wrong date at this point, and leaving must work all the same.
    click(s, "CMD_Salir");
    EXPECT_EQ(lock.out, 1);
}

TEST_F(RegScreens, OfficeScreenCascadeReportAndLabels) {
    auto* s = open<OfficeReportScreen>();
    // Command1 prints the labels. It makes the same checks as the report and sheet buttons and
    // names the first choice missing.
    click(s, "Command1");
    EXPECT_EQ(msg.lastShown(), "Seleccione unidad ");
    pick(s, "cmbnom_Distr", "CENTRAL");
    pick(s, "cmbnom_Nucleo", "LA PAZ");
    pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
    click(s, "Command1");
    EXPECT_EQ(msg.lastShown(), "Seleccione Oficina ");
    pick(s, "CmbNom_Ubica", "ARCHIVO");
    // Another unit empties the boxes below it.
    pick(s, "cmbnom_Distr", "CENTRAL");
    // The same unit was picked again, and even that counts as a change: city, building and office
    // have to be chosen anew, as the next notices show one level at a time.
    EXPECT_EQ(child<QComboBox>(s, "CmbNom_Ubica")->count(), 0);
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Ciudad ");
    pick(s, "cmbnom_Nucleo", "LA PAZ");
    click(s, "CMD_ExpXLS");
    EXPECT_EQ(msg.lastShown(), "Seleccione Edificio ");
    pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
    pick(s, "CmbNom_Ubica", "OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE");
    click(s, "Command1");
    // No report has been made yet, so the labels come in the register's stored order. The office
    // has six assets, but the blank code gets no label.
    EXPECT_EQ(labels, (QStringList{"A-10|TESORO GENERAL", "A-9|TESORO GENERAL", "C-1|BID", "X-1|TESORO GENERAL",
                                   "A-1|BID"}));
    click(s, "CMD_Aceptar");
    EXPECT_EQ(layouts, QStringList{"af_OFIC_RESP"});
    // The report just printed has reordered the rows the labels are taken from, so the list is
    // cleared to see the new order by itself: A-10, A-9, A-1, C-1, X-1.
    labels.clear();
    click(s, "Command1");  // now in category-and-type order
    EXPECT_EQ(labels.first(), "A-10|TESORO GENERAL");
    EXPECT_EQ(labels.last(), "X-1|TESORO GENERAL");
    EXPECT_EQ(labels[2], "A-1|BID");
    click(s, "CMD_Salir");
}

TEST_F(RegScreens, LabelsWithoutADefaultPrinterOfferThePrintDialog) {
    labelOutput().hasPrinter = [] { return false; };
    int offered = 0;
    QString pdf;
    // Stands for the user at the print dialog. The file name is captured by reference: while it is
    // empty the dialog counts as cancelled, and once the test fills it the printer is set to write
    // that PDF.
    labelOutput().choose = [&](QPrinter& printer, QWidget*) {
        ++offered;
        if (pdf.isEmpty()) return false;  // cancelled
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    auto* s = open<OfficeReportScreen>();
    pick(s, "cmbnom_Distr", "CENTRAL");
    pick(s, "cmbnom_Nucleo", "LA PAZ");
    pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
    pick(s, "CmbNom_Ubica", "OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE");
    // Cancelled: nothing printed, nothing said.
    msg.entries.clear();
    click(s, "Command1");
    // The dialog was offered once and its refusal ended the job.
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(labels.isEmpty());
    EXPECT_FALSE(msg.lastShown().contains("ACT_DEPREC")) << msg.lastShown().toStdString();
    // A PDF file: one page per label (the codes are in the barcode
    // pictures, the projects in text); the dialog once.
    pdf = y.tmp.file("etiquetas.pdf");
    click(s, "Command1");
    EXPECT_EQ(offered, 2);
    // The recorder stays empty because the labels now go to the printer set up in the dialog and
    // not to the default output.
    EXPECT_TRUE(labels.isEmpty());
    QString info;
    testsupport::run("pdfinfo", {pdf}, &info);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+5\\b"))) << info.toStdString();
    // Written as every PDF file of the program is.
    EXPECT_TRUE(info.contains(QRegularExpression("Producer:\\s+Volminar"))) << info.toStdString();
    const QString text = pdfText(pdf);
    // Three labels belong to this project (A-10, A-9 and X-1) and two to BID (C-1 and A-1), which
    // makes up the five pages.
    EXPECT_EQ(text.count("TESORO GENERAL"), 3) << text.toStdString();
    EXPECT_EQ(text.count("BID"), 2) << text.toStdString();
    click(s, "CMD_Salir");
}

TEST_F(RegScreens, TypeScreenPicksAndScopes) {
    auto* s = open<TypeReportScreen>();
    auto* units = child<QComboBox>(s, "cmbunidad");
    EXPECT_EQ(units->itemText(0), "<<TODO>>");
    pick(s, "cmbunidad", "<<TODO>>");
    // Cities belong to one unit, so with all units chosen there is nothing to search in.
    EXPECT_FALSE(child<QPushButton>(s, "Cmd_BNucleo")->isEnabled());
    const QString type = "1";
    // The pointer carries the code the user would have picked in the search list. A type is
    // numbered inside its category, so without a category it is refused.
    s->search(TypeReportScreen::Type, &type);
    EXPECT_EQ(msg.lastShown(), "ERROR!!! Debe Seleccionar el Rubro Contable ");
    const QString cat = "1";
    s->search(TypeReportScreen::Category, &cat);
    s->search(TypeReportScreen::Type, &type);
    EXPECT_EQ(child<QLineEdit>(s, "TxtNom_srubro")->text(), "ESCRITORIOS");
    click(s, "CMD_Aceptar");
    ASSERT_EQ(layouts, QStringList{"AF_TIPO_BIEN_N1"});
    // The blank entry between A-1 and O-5 is the asset without a code, and U2-1 is there because
    // all units were chosen.
    EXPECT_EQ(printed.front(), "A-10,A-9,A-1,,O-5,U2-1");
    // Another unit clears every pick.
    pick(s, "cmbunidad", "CENTRAL");
    EXPECT_TRUE(child<QLineEdit>(s, "Txtnom_rubro")->text().isEmpty());
    s->search(TypeReportScreen::Category, &cat);
    s->search(TypeReportScreen::Type, &type);
    const QString city = "1", building = "1", office = "5";
    // The order matters: a city clears the building and office below it, so the places are picked
    // from the top down.
    s->search(TypeReportScreen::City, &city);
    s->search(TypeReportScreen::Building, &building);
    s->search(TypeReportScreen::Office, &office);
    EXPECT_EQ(child<QLineEdit>(s, "TxtNom_ubica")->text(), "ARCHIVO");
    const QString cancelled = "*";
    s->search(TypeReportScreen::City, &cancelled);  // building and office cleared even so
    EXPECT_TRUE(child<QLineEdit>(s, "TxtNom_ubica")->text().isEmpty());
    click(s, "CMD_Aceptar");
    // Layout N3 is that of the city. The cancelled search kept the city chosen before and emptied
    // only what lies below it.
    EXPECT_EQ(layouts.last(), "AF_TIPO_BIEN_N3");
    // The work tables are files in the year folder whose names begin with an underscore, and they
    // are there while the screen is open.
    EXPECT_FALSE(QDir(y.year).entryList({"_*"}, QDir::Files).isEmpty());
    click(s, "CMD_Salir");
    // The temporary tables go with the screen.
    EXPECT_EQ(QDir(y.year).entryList({"_*"}, QDir::Files), QStringList{});
}

TEST_F(RegScreens, BuildingScreenPrintsAndLeavesTheSideFile) {
    // A missing xls folder is made for the side file.
    ASSERT_TRUE(QDir(QDir(y.root).filePath("xls")).removeRecursively());
    auto* s = open<BuildingReportScreen>();
    EXPECT_EQ(child<QComboBox>(s, "cmbnom_mes")->currentText(), "Enero");
    pick(s, "cmbnom_mes", "Marzo");
    pick(s, "cmbnom_distr", "CENTRAL");
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Nucleo ");
    pick(s, "cmbnom_Nucleo", "LA PAZ");
    pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    // Choosing the unit again empties the city and the building.
    pick(s, "cmbnom_distr", "CENTRAL");
    EXPECT_EQ(child<QComboBox>(s, "cmbnom_Ugral")->count(), 0);
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Nucleo ");
    pick(s, "cmbnom_Nucleo", "LA PAZ");
    pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
    // Month and category are not picked again, so this press also shows that choosing the unit
    // anew leaves those two alone.
    click(s, "CMD_Aceptar");
    ASSERT_EQ(layouts, QStringList{"AF_RUGRALN"});
    EXPECT_EQ(printed.front(), "A-10,A-9,C-1,X-1");
    EXPECT_TRUE(QFile::exists(QDir(y.root).filePath("xls/ACT_DEPREC.xls")));
    // The work table holds the side-file listing afterwards.
    EXPECT_EQ(s->workTable().read(s->workTable().scan().front()).str("DESCRIP"), "*****MUEBLES Y ENSERES*****");
    EXPECT_FALSE(msg.lastShown().contains("ACT_DEPREC")) << msg.lastShown().toStdString();
    // A side file that cannot be written is said, and the report stays done.
    ASSERT_TRUE(QFile::remove(QDir(y.root).filePath("xls/ACT_DEPREC.xls")));
    ASSERT_TRUE(QDir(y.root).mkpath("xls/ACT_DEPREC.xls"));  // a folder in its place
    // The second report is counted before the notice is looked at: printing comes first and the
    // side file after it, so trouble with the file cannot undo the report.
    click(s, "CMD_Aceptar");
    EXPECT_EQ(layouts.size(), 2);
    EXPECT_TRUE(msg.lastShown().contains("ACT_DEPREC")) << msg.lastShown().toStdString();
    click(s, "CMD_Salir");
    EXPECT_EQ(lock.out, 1);
}

TEST_F(RegScreens, ResponsibleScreenChecksPicksAndSheet) {
    auto* s = open<RespReportScreen>();
    EXPECT_FALSE(child<QPushButton>(s, "Cmd_Bsrubro")->isEnabled());
    pick(s, "cmbnom_rubro", "MUEBLES Y ENSERES");  // before a unit: refused and cleared
    EXPECT_EQ(msg.lastShown(), "Seleccione unidad ");
    EXPECT_EQ(child<QComboBox>(s, "cmbnom_rubro")->currentIndex(), -1);
    pick(s, "cmbnom_disty", "CENTRAL");
    pick(s, "cmbnom_rubro", "MUEBLES Y ENSERES");
    EXPECT_TRUE(child<QPushButton>(s, "Cmd_Bsrubro")->isEnabled());
    // The search for a person needs the type first, the same rule as in the first stage of the
    // selection checks.
    click(s, "Cmd_Brespo");
    EXPECT_EQ(msg.lastShown(), "Seleccione sub-rubro contable ");
    s->pickType("1");
    EXPECT_EQ(child<QLineEdit>(s, "TxtNom_srubro")->text(), "ESCRITORIOS");
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Responsable ");
    s->pickPerson("8");
    click(s, "CMD_Aceptar");
    ASSERT_EQ(layouts, QStringList{"af_resp2"});
    // Person 8 also holds U2-1, but that asset is in unit 2 and the unit chosen is CENTRAL.
    EXPECT_EQ(printed.front(), "A-1,O-5");
    // Another category clears the type; ">>TODOS<<" needs none.
    pick(s, "cmbnom_rubro", ">>TODOS<<");
    EXPECT_TRUE(child<QLineEdit>(s, "TxtNom_srubro")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(s, "Cmd_Bsrubro")->isEnabled());
    // The person picked earlier is still in force after the change of category, as the heading of
    // the sheet shows.
    click(s, "CMD_ExpXLS");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(cells(opened.front()).contains("B1=RESPONSABLE :ANA ROJAS"));
    s->pickPerson("12345");  // not in the catalog: the choice is emptied
    click(s, "CMD_Aceptar");
    EXPECT_EQ(msg.lastShown(), "Seleccione Responsable ");
    click(s, "CMD_Salir");
}

// Every register report prints through the real preview in each way a user
// can, and the building report goes on to its side file.
TEST_F(RegScreens, EveryReportPrintsFromThePreview) {
    // The name goes into messages and file names. The side file is null for the reports that leave
    // none.
    struct Case {
        const char* name;
        std::function<QWidget*()> ready;   // the screen, chosen up to its print button
        const char* sideFile;
    };
    // Builds the opening step for either journal. The inner lambda keeps its own copy of journal
    // because it runs after this call has returned. Inside this test the name hides the range
    // helper of the file.
    const auto range = [&](Journal journal) {
        return [&, journal]() -> QWidget* {
            auto* s = open<RangeReportScreen>(journal);
            pick(s, "cmbnom_distx", "CENTRAL");
            pick(s, "cmbnom_rubr", ">>TODOS<<");
            return s;
        };
    };
    const std::vector<Case> cases = {
        {"altas", range(Journal::Additions), nullptr},
        {"bajas", range(Journal::Disposals), nullptr},
        {"edificio", [&]() -> QWidget* {
             auto* s = open<BuildingReportScreen>();
             pick(s, "cmbnom_mes", "Marzo");
             pick(s, "cmbnom_distr", "CENTRAL");
             pick(s, "cmbnom_Nucleo", "LA PAZ");
             pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
             pick(s, "cmbnom_rubro", ">>TODOS<<");
             return s;
         }, kDeprecFile},
        {"oficina", [&]() -> QWidget* {
             auto* s = open<OfficeReportScreen>();
             pick(s, "cmbnom_Distr", "CENTRAL");
             pick(s, "cmbnom_Nucleo", "LA PAZ");
             pick(s, "cmbnom_Ugral", "EDIFICIO CENTRAL");
             pick(s, "CmbNom_Ubica", "OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE");
             return s;
         }, nullptr},
        {"responsable", [&]() -> QWidget* {
             auto* s = open<RespReportScreen>();
             pick(s, "cmbnom_disty", "CENTRAL");
             pick(s, "cmbnom_rubro", "MUEBLES Y ENSERES");
             s->pickType("1");
             s->pickPerson("8");
             return s;
         }, nullptr},
        {"tipo", [&]() -> QWidget* {
             auto* s = open<TypeReportScreen>();
             pick(s, "cmbunidad", "<<TODO>>");
             const QString cat = "1", type = "1";
             s->search(TypeReportScreen::Category, &cat);
             s->search(TypeReportScreen::Type, &type);
             return s;
         }, nullptr},
    };
    const QDir xls(QDir(y.root).filePath("xls"));
    for (const Case& c : cases) {
        for (rt::PrintWay way : {rt::PrintWay::PreviewButton, rt::PrintWay::DialogAfterPreview, rt::PrintWay::AfterLandscape}) {
            const std::string what = std::string(c.name) + " " + rt::wayName(way);
            // Removed before each run, so finding it afterwards proves that this run wrote it and
            // not an earlier one.
            if (c.sideFile) QFile::remove(xls.filePath(c.sideFile));
            QWidget* s = c.ready();
            msg.entries.clear();
            {
                // Made only after the screen is ready and just before the press. It takes the
                // place of the fixture's recorder, and its destructor puts that recorder back at
                // the end of the block. The case name and the way's number keep the PDF files
                // apart, for example altas-0.pdf.
                rt::PreviewPrint user(way, y.tmp.file(QString("%1-%2.pdf").arg(c.name).arg(int(way))));
                // The press returns only when preview and printer dialog are closed. The timer of
                // the object above works them meanwhile, from inside their event loops, so the
                // counts can be read on the next lines.
                click(s, "CMD_Aceptar");
                EXPECT_EQ(user.previews(), 1) << what;
                // Exactly one: after printing from the preview's own button a second dialog must
                // not follow, and after a closed preview one must still come.
                EXPECT_EQ(user.printDialogs(), 1) << what;
                EXPECT_TRUE(user.progressShown()) << what;
                EXPECT_FALSE(user.printedText().trimmed().isEmpty()) << what;
            }
            // A report that went well says nothing, in whichever way it was printed.
            EXPECT_TRUE(msg.shown().empty()) << what << ": " << msg.lastShown().toStdString();
            if (c.sideFile) EXPECT_TRUE(xls.exists(c.sideFile)) << what;
            click(s, "CMD_Salir");
            // Deferred deletion normally waits for an event loop, and none is running here.
            // Forcing it removes the closed screen before the next run opens another and looks
            // through the top-level windows.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
