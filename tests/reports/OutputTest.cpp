// What the reports leave behind: the printed layouts (read back with
// pdftotext), the side files and the form 605 file (read back with a BIFF
// reader of this test) and the workbooks (unzipped and read).
#include "Fixture.h"

#include "print/Print.h"
#include "reports/Excel2.h"
#include "reports/Sheet.h"
#include "reports/SideFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <cstring>

using namespace reports;
using rt::choice;
using rt::dec;

namespace {

// --- a small reader of the Excel 2.0 worksheet format -----------------------
struct Cell {
    enum Kind { Blank, Number, Label } kind;
    int format = 0;
    double number = 0;
    QString text;
};
struct Biff {
    std::vector<quint16> records;               // ids in order
    std::map<std::pair<int, int>, Cell> cells;  // (row, col)
    QStringList formats;
    int rows = 0;
    int cols = 0;
    QString text(int r, int c) const {
        auto it = cells.find({r, c});
        return it == cells.end() ? QStringLiteral("<none>") : it->second.text;
    }
    double number(int r, int c) const {
        auto it = cells.find({r, c});
        return it == cells.end() || it->second.kind != Cell::Number ? -99999 : it->second.number;
    }
    bool blank(int r, int c) const {
        auto it = cells.find({r, c});
        return it != cells.end() && it->second.kind == Cell::Blank;
    }
    QStringList row(int r) const {
        QStringList out;
        for (int c = 0; c < cols; ++c) out << text(r, c);
        return out;
    }
};

quint16 u16(const QByteArray& b, int at) { return quint8(b[at]) | (quint8(b[at + 1]) << 8); }

Biff readBiff(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray b = f.readAll();
    Biff out;
    int at = 0;
    while (at + 4 <= b.size()) {
        const quint16 id = u16(b, at), len = u16(b, at + 2);
        const QByteArray body = b.mid(at + 4, len);
        out.records.push_back(id);
        at += 4 + len;
        if (id == 0x0000) {
            out.rows = u16(body, 2);
            out.cols = u16(body, 6);
        } else if (id == 0x001E) {
            out.formats << QString::fromLatin1(body.mid(1, quint8(body[0])));
        } else if (id == 0x0001 || id == 0x0003 || id == 0x0004) {
            Cell c{Cell::Blank, 0, 0, {}};
            c.format = quint8(body[5]) & 0x3F;
            if (id == 0x0003) {
                c.kind = Cell::Number;
                quint64 bits = 0;
                for (int i = 0; i < 8; ++i) bits |= quint64(quint8(body[7 + i])) << (8 * i);
                std::memcpy(&c.number, &bits, 8);
            } else if (id == 0x0004) {
                c.kind = Cell::Label;
                c.text = QString::fromLatin1(body.mid(8, quint8(body[7])));  // the fixture is plain ASCII
            }
            out.cells[{u16(body, 0), u16(body, 2)}] = c;
        }
    }
    return out;
}

QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &out), 0);
    return out.simplified();
}

QString render(const QString& layout, const Prepared& p, const QString& pdf) {
    data::TempTable work(QFileInfo(pdf).absolutePath(), *reportDef());
    store(work.table(), p.rows);
    print::Report report = print::Report::load(layout);
    EXPECT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariables(p.vars);
    print::TableRows rows(work.table());
    const print::Result r = print::renderPdf(report, rows, pdf);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return pdfText(pdf);
}

QString unzip(const QString& xlsx, const QString& member) {
    QString out;
    // The workbook is a zip archive: its members read with Python's zipfile.
    EXPECT_EQ(testsupport::run("python3",
                               {"-c",
                                "import sys, zipfile; "
                                "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                                xlsx, member},
                               &out),
              0);
    return out;
}

// With REPORTS_LOOK set, the first page of a PDF is left as a picture to look at.
void look(const QString& pdf, const QString& png) {
    if (qEnvironmentVariableIsSet("REPORTS_LOOK"))
        testsupport::run("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, png});
}

Selection march(long long unit, const char* name) {
    Selection s;
    s.month = 3;
    s.unit = choice(unit, QString::fromUtf8(name));
    return s;
}

shell::MemoryValues diario(const rt::Install& y) { return diarioFor(y.year, {}); }

}  // namespace

TEST(ReportPrint, DetailLayoutsGroupAndTotal) {
    rt::app();
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = choice(kAll, ">>TODOS<<");
    Prepared p = preparePrint(ReportId::Category, y.year, s, diario(y));
    QString t = render(p.layout, p, out.file("rrub.pdf"));
    EXPECT_TRUE(t.contains("EMPRESA MINERA DEMO S.A.")) << t.toStdString();
    EXPECT_TRUE(t.contains("TODOS LOS RUBROS CONTABLES"));
    EXPECT_TRUE(t.contains("UNIDAD: CENTRAL"));
    EXPECT_TRUE(t.contains("RUBRO: 1 - MUEBLES Y ENSERES"));
    EXPECT_TRUE(t.contains("TOTAL MUEBLES Y ENSERES"));
    EXPECT_TRUE(t.contains("Nº Items: 2"));
    // Category 1 (1,000.00 + 2,000.00) and the whole unit (8,300.00).
    EXPECT_TRUE(t.contains("3,000.00"));
    EXPECT_TRUE(t.contains("TOTAL GENERAL"));
    EXPECT_TRUE(t.contains("8,300.00"));
    EXPECT_TRUE(t.contains("DEL 29/02/2024 AL 31/03/2024"));
    EXPECT_LT(t.indexOf("SILLA GIRATORIA"), t.indexOf("ARMARIO METALICO"));   // by addition date
    look(out.file("rrub.pdf"), "/tmp/reports-rrub");

    s.second = choice(4, "SISTEMAS");
    p = preparePrint(ReportId::Division, y.year, s, diario(y));
    t = render(p.layout, p, out.file("rdivi.pdf"));
    EXPECT_TRUE(t.contains("DIVISION (o Departamento) :SISTEMAS"));
    EXPECT_TRUE(t.contains("COMPUTADORA PORTATIL"));
    EXPECT_FALSE(t.contains("ARMARIO"));
    EXPECT_TRUE(t.contains("6,000.00"));
    look(out.file("rdivi.pdf"), "/tmp/reports-rdivi1");
    s.second = choice(kAll, ">>TODOS<<");
    p = preparePrint(ReportId::Division, y.year, s, diario(y));
    t = render(p.layout, p, out.file("rdiviN.pdf"));
    EXPECT_TRUE(t.contains("DIVISION: 2 - CONTABILIDAD"));
    EXPECT_TRUE(t.contains("DIVISION: 9 -"));
    look(out.file("rdiviN.pdf"), "/tmp/reports-rdivi");

    s.project = choice(1, "TESORO GENERAL");
    p = preparePrint(ReportId::Project, y.year, s, diario(y));
    t = render(p.layout, p, out.file("proy.pdf"));
    EXPECT_TRUE(t.contains("PROYECTO (FINANCIADOR): TESORO GENERAL"));
    EXPECT_TRUE(t.contains("3,300.00"));
    look(out.file("proy.pdf"), "/tmp/reports-proy");
    s.second = choice(3, "EQUIPOS DE COMPUTACION");
    s.project = choice(2, "BID");
    p = preparePrint(ReportId::Project, y.year, s, diario(y));
    t = render(p.layout, p, out.file("proy1.pdf"));
    EXPECT_TRUE(t.contains("RUBRO :EQUIPOS DE COMPUTACION"));
    EXPECT_TRUE(t.contains("COMPUTADORA PORTATIL"));
    look(out.file("proy1.pdf"), "/tmp/reports-proy1");
}

TEST(ReportPrint, SummaryLayouts) {
    rt::app();
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.project = choice(1, "TESORO GENERAL");
    s.allProjects = true;
    Prepared p = preparePrint(ReportId::CategorySummary, y.year, s, diario(y));
    QString t = render(p.layout, p, out.file("resum.pdf"));
    EXPECT_TRUE(t.contains("TODOS LOS FINANCIADORES"));
    EXPECT_TRUE(t.contains("DEPARTAMENTO - CENTRAL"));
    EXPECT_TRUE(t.contains("EQUIPOS DE COMPUTACION"));
    EXPECT_TRUE(t.contains("TOTALES"));
    EXPECT_TRUE(t.contains("8,300.00"));
    look(out.file("resum.pdf"), "/tmp/reports-resum");

    p = preparePrint(ReportId::DivisionSummary, y.year, s, diario(y));
    t = render(p.layout, p, out.file("resumdiv.pdf"));
    EXPECT_TRUE(t.contains("CONTABILIDAD"));
    EXPECT_TRUE(t.contains("6,000.00"));
    look(out.file("resumdiv.pdf"), "/tmp/reports-resumdiv");

    s.allUnits = true;
    p = preparePrint(ReportId::SpendingGroup, y.year, s, diario(y));
    t = render(p.layout, p, out.file("partida.pdf"));
    EXPECT_TRUE(t.contains("PARTIDA: 43100 - EQUIPO DE OFICINA Y MUEBLES"));
    EXPECT_TRUE(t.contains("TODAS LAS UNIDADES"));
    EXPECT_TRUE(t.contains("3,700.00"));
    EXPECT_TRUE(t.contains("9,000.00"));   // every unit's purchase values
    look(out.file("partida.pdf"), "/tmp/reports-partida");
}

TEST(SideFiles, DeprecListingRegroupsByCategory) {
    rt::Install y;
    Selection s = march(1, "CENTRAL");
    s.second = choice(kAll, ">>TODOS<<");
    Prepared p = preparePrint(ReportId::Division, y.year, s);
    const auto listing = deprecListing(p.rows);
    const QString xls = sideFolder(y.root);
    ASSERT_EQ(xls, QDir(y.root).filePath("xls"));
    ASSERT_TRUE(writeSideFile(deprecSheet(listing, firstIndexKind(y.year)), xls, kDeprecFile));
    Biff b = readBiff(QDir(xls).filePath(kDeprecFile));
    ASSERT_GE(b.records.size(), 3u);
    EXPECT_EQ(b.records.front(), 0x0009);
    EXPECT_EQ(b.records.back(), 0x000A);
    // January's row uses the exchange rate: the rate pair names columns 6 and 7.
    EXPECT_EQ(b.row(0), (QStringList{"NO_DISTR", "CORRE", "DESCRIP", "FE_HIS", "VALORINI", "TC_FIN", "TC_INI",
                                     "AVALORINI", "VALORINIA", "DEPACUM", "ADEPACUM", "DEPGEST", "TDEPACUM",
                                     "RESIDUAL", "VIDUTILM", "VIDCONS", "VIDRESTM"}));
    QStringList descr;
    for (int r = 1; r < b.rows; ++r) descr << (b.blank(r, 2) ? QString("<blank>") : b.text(r, 2));
    // Categories 1, 3, 7 (no catalog row); assets in the division report's order.
    EXPECT_EQ(descr, (QStringList{"*****MUEBLES Y ENSERES*****", "ARMARIO METALICO", "SILLA GIRATORIA",
                                  "     TOTALES  MUEBLES Y ENSERES--->", "<blank>",
                                  "*****EQUIPOS DE COMPUTACION*****", "COMPUTADORA PORTATIL",
                                  "     TOTALES  EQUIPOS DE COMPUTACION--->", "<blank>", "**********",
                                  "BIEN SIN RUBRO", "     TOTALES  --->", "<blank>", "** TOTAL GENERAL --->"}));
    EXPECT_EQ(b.rows, 15);
    // The subtotal and grand total rows hold only the eight sums.
    EXPECT_DOUBLE_EQ(b.number(4, 4), 3000.0);
    EXPECT_DOUBLE_EQ(b.number(4, 13), 2903.75);
    EXPECT_TRUE(b.blank(4, 0));
    EXPECT_TRUE(b.blank(4, 14));
    EXPECT_DOUBLE_EQ(b.number(14, 4), 8300.0);
    EXPECT_TRUE(b.blank(1, 4));   // label row
    // Asset rows: the values, VIDCONS from the lives, blank without a useful life.
    EXPECT_DOUBLE_EQ(b.number(3, 5), 6.97);
    EXPECT_DOUBLE_EQ(b.number(7, 15), 48.0);
    EXPECT_TRUE(b.blank(11, 15));
    EXPECT_EQ(b.text(2, 1), "00002");
    EXPECT_DOUBLE_EQ(b.number(2, 3), double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 10))));
    EXPECT_EQ(b.formats.value(b.cells[{2, 3}].format), "dd/mm/yyyy");
    EXPECT_EQ(b.formats.value(b.cells[{2, 4}].format), "0.00");

    // A first month-control row on UFV names the UFV pair.
    auto c = y.open("AF_CTRLM");
    c->replace(c->scan().front(), {{"TC_UFV", 2}});
    c.reset();
    ASSERT_TRUE(writeSideFile(deprecSheet(listing, firstIndexKind(y.year)), xls, kDeprecFile));
    b = readBiff(QDir(xls).filePath(kDeprecFile));
    EXPECT_EQ(b.text(0, 5), "UFV_FIN");
    EXPECT_DOUBLE_EQ(b.number(3, 6), 2.345678);
    EXPECT_EQ(b.formats.value(b.cells[{3, 6}].format), "0.000000");

    // Without the xls folder nothing is written.
    QDir(xls).removeRecursively();
    EXPECT_TRUE(sideFolder(y.root).isEmpty());
    QString error = "x";
    EXPECT_FALSE(ExportDeprecListing(p.rows, y.year, y.root, nullptr, &error));
    EXPECT_TRUE(error.isEmpty());   // a missing folder is not told
}

TEST(SideFiles, AssetRegisterAndSummaryTotals) {
    rt::Install y;
    const QString xls = sideFolder(y.root);
    ASSERT_TRUE(writeSideFile(registerSheet(y.year), xls, kRegisterFile));
    Biff b = readBiff(QDir(xls).filePath(kRegisterFile));
    EXPECT_EQ(b.cols, 30);
    EXPECT_EQ(b.rows, 6);   // the whole register, both units
    EXPECT_EQ(b.text(0, 7), "NOM_OFIC");
    EXPECT_EQ(b.text(1, 18), "A-10");
    EXPECT_EQ(b.text(1, 1), "CENTRAL");
    EXPECT_EQ(b.text(1, 3), "LA PAZ");
    EXPECT_EQ(b.text(1, 5), "EDIFICIO CENTRAL");
    EXPECT_EQ(b.text(1, 7), QString("OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE").left(50));
    EXPECT_EQ(b.text(1, 15), QString("JUAN CARLOS PEREZ DE LA QUINTANA Y MENDOZA").left(30));
    EXPECT_EQ(b.text(1, 17), "ANA ROJAS");
    EXPECT_EQ(b.text(1, 9), "TESORO GENERAL");
    EXPECT_EQ(b.text(1, 13), "ESCRITORIOS");
    EXPECT_EQ(b.text(5, 1), "REGIONAL");
    EXPECT_EQ(b.text(5, 3), "");   // no city 1 in unit 2
    EXPECT_EQ(b.text(4, 11), "");  // category 7 has no name
    EXPECT_DOUBLE_EQ(b.number(1, 22), 2.3);
    EXPECT_EQ(b.text(1, 29), "PL-A-10");

    Selection s = march(1, "CENTRAL");
    Prepared p = preparePrint(ReportId::DivisionSummary, y.year, s);
    ASSERT_TRUE(writeSideFile(summarySheet(p.rows, "NOM_DIVI"), xls, kSummaryFile));
    b = readBiff(QDir(xls).filePath(kSummaryFile));
    EXPECT_EQ(b.row(0), (QStringList{"NOM_DIVI", "VALORINI", "AVALORINI", "VALORINIA", "DEPACUM", "ADEPACUM",
                                     "DEPGEST", "TDEPACUM", "RESIDUAL"}));
    EXPECT_EQ(b.rows, 4);
    EXPECT_EQ(b.text(2, 0), "SISTEMAS");
    EXPECT_DOUBLE_EQ(b.number(2, 1), 6000.0);
    EXPECT_EQ(b.text(3, 0), "");
}

TEST(Form605, FileFormatAndFolder) {
    rt::Install y;
    testsupport::TempFolder dest;
    // The folder check: empty or missing.
    auto n = checkForm605Folder("   ");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, "NO EXISTE LA RUTA (  )");
    EXPECT_EQ(n->title, "NO EXISTE DIRECTORIO");
    EXPECT_EQ(checkForm605Folder(dest.file("nada"))->text, "NO EXISTE LA RUTA ( " + dest.file("nada") + " )");
    EXPECT_FALSE(checkForm605Folder(dest.path()));
    // With or without a final separator the file goes inside the folder.
    EXPECT_EQ(form605Path(dest.path()), form605Path(dest.path() + "/"));

    Selection s = march(1, "CENTRAL");
    s.second = choice(kAll, ">>TODOS<<");
    Prepared p = preparePrint(ReportId::Category, y.year, s);
    shell::Notice done = writeForm605(p.rows, " " + dest.path() + " ");
    EXPECT_EQ(done.title, "EXPORTACION EN FORMATO EXCEL");
    EXPECT_EQ(done.icon, shell::Icon::Information);
    EXPECT_EQ(done.text, "COPIA CONCLUIDA  \n\nFue guardado en  :  " + dest.path() +
                             "\n\nEl Archivo       :  INVENTARIO_ACTIVOS_FIJOS_Y_O_BIENES_DE_USO");
    const QString file = dest.file("INVENTARIO_ACTIVOS_FIJOS_Y_O_BIENES_DE_USO.xls");
    Biff b = readBiff(file);
    // BOF, dimensions, font, the number formats, column widths, the cells, EOF.
    EXPECT_EQ(b.records.front(), 0x0009);
    EXPECT_EQ(b.records.back(), 0x000A);
    EXPECT_EQ(b.cols, 5);
    EXPECT_EQ(b.rows, 5);
    EXPECT_EQ(b.row(0), (QStringList{"CODIGO", "DETALLE", "CANTIDAD", "VALOR_BS", "IMPBAJA_BS"}));
    EXPECT_EQ(b.text(1, 0), "A-10");
    EXPECT_EQ(b.text(1, 1), "SILLA GIRATORIA");
    EXPECT_DOUBLE_EQ(b.number(1, 2), 1.0);
    EXPECT_DOUBLE_EQ(b.number(1, 3), 900.58);
    EXPECT_DOUBLE_EQ(b.number(1, 4), 0.0);
    // The fully depreciated computer is held at 1.
    EXPECT_EQ(b.text(3, 0), "C-1");
    EXPECT_DOUBLE_EQ(b.number(3, 3), 1.0);
    EXPECT_EQ(b.formats.value(b.cells[{3, 3}].format), "0.00");
    EXPECT_EQ(b.formats.value(b.cells[{3, 2}].format), "0");
    // Written again for one category: one file with the second run's rows.
    s.second = choice(3, "EQUIPOS DE COMPUTACION");
    writeForm605(preparePrint(ReportId::Category, y.year, s).rows, dest.path());
    b = readBiff(file);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(QDir(dest.path()).entryList(QDir::Files).size(), 1);
}

TEST(Form605, WriterBytes) {
    // One text and one number column, one row: the whole file byte for byte.
    Excel2Sheet sheet({{"A", Excel2Column::Text, 0, 5}, {"N", Excel2Column::Number, 2}});
    sheet.addRow({QString("xy"), data::Value(dec("1.50"))});
    const QByteArray b = sheet.bytes();
    QByteArray expect = QByteArray::fromHex("0900040002001000");                 // BOF, worksheet
    expect += QByteArray::fromHex("00000800" "0000" "0200" "0000" "0200");       // DIMENSIONS
    expect += QByteArray::fromHex("31000a00" "c800" "0000" "05") + QByteArray("Arial");  // FONT
    for (const char* f : {"General", "0", "0.00", "0.000", "0.000000", "dd/mm/yyyy"}) {
        QByteArray s(f);
        expect += QByteArray::fromHex("1e00") + char(s.size() + 1) + char(0) + char(s.size()) + s;
    }
    expect += QByteArray::fromHex("240004000000" "0008");                         // column widths
    expect += QByteArray::fromHex("240004000101" "000e");
    expect += QByteArray::fromHex("040009000000000000000001") + QByteArray("A");  // names
    expect += QByteArray::fromHex("040009000000010000000001") + QByteArray("N");
    expect += QByteArray::fromHex("04000a000100000000000002") + QByteArray("xy");
    double v = 1.5;
    QByteArray d(reinterpret_cast<const char*>(&v), 8);
    expect += QByteArray::fromHex("03000f0001000100000200") + d;      // NUMBER, format 2
    expect += QByteArray::fromHex("0a000000");                                    // EOF
    EXPECT_EQ(b.toHex().toStdString(), expect.toHex().toStdString());
}

TEST(Workbook, DetailSheetGroupsTotalsAndOverallRow) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = choice(kAll, ">>TODOS<<");
    Prepared p = prepareSheet(ReportId::Category, y.year, s);
    const SheetSpec setup = sheetSpecFor(ReportId::Category, p, s);
    EXPECT_EQ(setup.sheetName, "Dep._y_Act._Marzo_2024");
    ASSERT_TRUE(writeWorkbook(setup, p.rows, out.file("cat.xlsx")));
    const QString strings = unzip(out.file("cat.xlsx"), "xl/sharedStrings.xml");
    for (const char* t : {"ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR RUBROS CONTABLES",
                          "TODOS LOS RUBROS CONTABLES", "AL  31/03/2024", "(Expresado en Bolivianos)",
                          "VALOR INICIAL AL 29/02/2024", "RUBRO  - MUEBLES Y ENSERES", "Nº Items: 2",
                          "TOTAL  MUEBLES Y ENSERES", "RUBRO  - ", "TOTAL  ", "TOTAL  CENTRAL", "01/05/2023"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(t).toHtmlEscaped())) << t;
    const QString wb = unzip(out.file("cat.xlsx"), "xl/workbook.xml");
    EXPECT_TRUE(wb.contains("name=\"Dep._y_Act._Marzo_2024\""));
    const QString sheet = unzip(out.file("cat.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"C1:I1\"/>"));
    // Row 7 opens the first group; the totals row of category 1 is row 10,
    // the overall row (all categories) row 17, with the unit's sum in D.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"D10\"[^>]*><v>3000</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"D17\"[^>]*><v>8300</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E8\"[^>]*><v>2.35</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"F8\"[^>]*><v>2.345678</v>")));
    EXPECT_FALSE(sheet.contains("r=\"A18\""));

    // One category: no overall row.
    s.second = choice(3, "EQUIPOS DE COMPUTACION");
    p = prepareSheet(ReportId::Category, y.year, s);
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::Category, p, s), p.rows, out.file("one.xlsx")));
    const QString one = unzip(out.file("one.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(one.contains("r=\"A9\""));
    EXPECT_FALSE(one.contains("r=\"A10\""));
}

TEST(Workbook, DivisionAndProjectSheets) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = choice(kAll, ">>TODOS<<");
    Prepared p = prepareSheet(ReportId::Division, y.year, s);
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::Division, p, s), p.rows, out.file("div.xlsx")));
    QString strings = unzip(out.file("div.xlsx"), "xl/sharedStrings.xml");
    QString sheet = unzip(out.file("div.xlsx"), "xl/worksheets/sheet1.xml");
    for (const char* t : {"ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR DIVISION (ó Departamento)",
                          "TODAS LAS DIVISIONES", "DIVISION  - CONTABILIDAD", "TOTAL  SISTEMAS", "DIVISION  - "})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(t))) << t;
    // Divisions 2, 4 and 9: the last total row is row 16 and nothing follows it.
    EXPECT_TRUE(sheet.contains("r=\"A16\""));
    EXPECT_FALSE(sheet.contains("r=\"A17\""));
    EXPECT_FALSE(strings.contains("TOTAL  CENTRAL"));

    s.project = choice(1, "TESORO GENERAL");
    p = prepareSheet(ReportId::Project, y.year, s);
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::Project, p, s), p.rows, out.file("proy.xlsx")));
    strings = unzip(out.file("proy.xlsx"), "xl/sharedStrings.xml");
    sheet = unzip(out.file("proy.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(strings.contains("FINANCIADOR :TESORO GENERAL"));
    EXPECT_TRUE(strings.contains("TOTAL  FINANCIADOR :TESORO GENERAL"));
    // Categories 1 (two rows) and 7 (one): the overall row is row 14, with.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"D14\"[^>]*><v>3300</v>")));
}

TEST(Workbook, SummarySheets) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    Prepared p = prepareSheet(ReportId::DivisionSummary, y.year, s);
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::DivisionSummary, p, s), p.rows, out.file("div.xlsx")));
    QString sheet = unzip(out.file("div.xlsx"), "xl/worksheets/sheet1.xml");
    QString strings = unzip(out.file("div.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"B1:H1\"/>"));
    // Header in row 5, divisions 2, 4, 9 in rows 6 to 8, totals in row 9.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"A7\"[^>]*><v>4</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C9\"[^>]*><v>8300</v>")));
    EXPECT_TRUE(strings.contains("DIVISION (o Departamento)"));
    EXPECT_TRUE(strings.contains("TOTALES "));

    s.project = choice(1, "TESORO GENERAL");
    s.allUnits = true;
    p = prepareSheet(ReportId::CategorySummary, y.year, s);
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::CategorySummary, p, s), p.rows, out.file("rub.xlsx")));
    sheet = unzip(out.file("rub.xlsx"), "xl/worksheets/sheet1.xml");
    strings = unzip(out.file("rub.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"C1:G1\"/>"));
    EXPECT_TRUE(strings.contains("RESUMEN DE LA  ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS"));
    EXPECT_TRUE(strings.contains("FINANCIADOR - TESORO GENERAL"));
    EXPECT_TRUE(strings.contains("TODOS LOS DEPARTAMENTOS"));
    // Categories 1 and 7 of project 1 in rows 7 and 8, totals in row 9.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C7\"[^>]*><v>3700</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C9\"[^>]*><v>4000</v>")));
}
