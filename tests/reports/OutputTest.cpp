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
#include <QUrl>
#include <iostream>
#include <cstring>
#include <sys/stat.h>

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
    s.second = rt::allChoice();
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
    s.second = rt::allChoice();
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
    s.second = rt::allChoice();
    // The reported month chooses the index pair: March valued by the exchange rate.
    {
        auto c = y.open("AF_CTRLM");
        c->replace(c->scan()[2], {{"TC_UFV", 1}});
        c->replace(c->scan()[0], {{"TC_UFV", 2}});
    }
    Prepared p = preparePrint(ReportId::Division, y.year, s);
    EXPECT_EQ(p.header.kind, 1);
    std::vector<DeprecRow> listing;
    const SideFileResult written = ExportDeprecListing(p.rows, p.header.kind, y.root, &listing);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    const QString xls = sideFolder(y.root);
    ASSERT_EQ(xls, QDir(y.root).filePath("xls"));
    EXPECT_EQ(written.path, QDir(xls).filePath(kDeprecFile));
    Biff b = readBiff(QDir(xls).filePath(kDeprecFile));
    ASSERT_GE(b.records.size(), 3u);
    EXPECT_EQ(b.records.front(), 0x0009);
    EXPECT_EQ(b.records.back(), 0x000A);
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

    // A month valued by the UFV names the UFV pair.
    {
        auto c = y.open("AF_CTRLM");
        c->replace(c->scan()[2], {{"TC_UFV", 2}});
    }
    EXPECT_EQ(monthIndexKind(y.year, 3), 2);
    ASSERT_TRUE(ExportDeprecListing(p.rows, monthIndexKind(y.year, 3), y.root).ok);
    b = readBiff(QDir(xls).filePath(kDeprecFile));
    EXPECT_EQ(b.text(0, 5), "UFV_FIN");
    EXPECT_DOUBLE_EQ(b.number(3, 6), 2.345678);
    EXPECT_EQ(b.formats.value(b.cells[{3, 6}].format), "0.000000");

    // Without the xls folder it is created; a file that cannot be written is told.
    QDir(xls).removeRecursively();
    ASSERT_TRUE(ExportDeprecListing(p.rows, 2, y.root).ok);
    EXPECT_TRUE(QFileInfo::exists(QDir(xls).filePath(kDeprecFile)));
    QDir(xls).removeRecursively();
    {
        QFile blocker(xls);   // a file where the folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const SideFileResult failed = ExportDeprecListing(p.rows, 2, y.root);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_TRUE(failed.notice().text.contains(kDeprecFile));
    EXPECT_EQ(failed.notice().icon, shell::Icon::Exclamation);
}

TEST(SideFiles, TheFolderOfARootOfAnyName) {
    testsupport::TempFolder t;
    const QString root = t.file("ACTIVOS-2");
    QDir().mkpath(QDir(root).filePath("XLS"));
    EXPECT_EQ(sideFolder(root), QDir(root).filePath("XLS"));
    Excel2Sheet sheet({{"A", Excel2Column::Text, 0, 5}});
    sheet.addRow({QString("x")});
    EXPECT_TRUE(writeSideFile(sheet, root, "ACT_ALTAS.xls").ok);
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath("XLS/ACT_ALTAS.xls")));
    const QString other = t.file("OTRA");
    QDir().mkpath(other);
    EXPECT_EQ(sideFolder(other), QDir(other).filePath("xls"));
}

TEST(SideFiles, AssetRegisterAndSummaryTotals) {
    rt::Install y;
    const QString xls = sideFolder(y.root);
    ASSERT_TRUE(ExportAssetRegister(y.year, y.root).ok);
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
    ASSERT_TRUE(ExportSummaryTotals(p.rows, "NOM_DIVI", y.root).ok);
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
    s.second = rt::allChoice();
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
    // An existing file is replaced only after a question.
    auto q = form605ReplaceQuestion(dest.path());
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->contains("INVENTARIO_ACTIVOS_FIJOS_Y_O_BIENES_DE_USO.xls"));
    EXPECT_FALSE(form605ReplaceQuestion(dest.file("otra")));
}

TEST(Form605, WriterBytes) {
    // One text and one number column, one row: the whole file byte for byte.
    Excel2Sheet sheet({{"A", Excel2Column::Text, 0, 5}, {"N", Excel2Column::Number, 2}});
    sheet.addRow({QString("xy"), data::Value(dec("1.50"))});
    const QByteArray b = sheet.bytes();
    QByteArray expect = QByteArray::fromHex("0900040002001000");                 // BOF, worksheet
    expect += QByteArray::fromHex("42000200" "e404");                            // CODEPAGE 1252
    expect += QByteArray::fromHex("00000800" "0000" "0200" "0000" "0200");       // DIMENSIONS
    expect += QByteArray::fromHex("31000a00" "c800" "0000" "05") + QByteArray("Arial");  // FONT
    for (const char* f : {"General", "0", "0.00", "0.000", "0.000000", "dd/mm/yyyy"}) {
        QByteArray s(f);
        expect += QByteArray::fromHex("1e00") + char(s.size() + 1) + char(0) + char(s.size()) + s;
    }
    for (int i = 0; i < 6; ++i) expect += QByteArray::fromHex("43000400" "0000") + char(0x40 | i) + char(0);  // XF
    expect += QByteArray::fromHex("240004000000" "0008");                         // column widths
    expect += QByteArray::fromHex("240004000101" "000e");
    expect += QByteArray::fromHex("040009000000000000000001") + QByteArray("A");  // names
    expect += QByteArray::fromHex("040009000000010000000001") + QByteArray("N");
    expect += QByteArray::fromHex("04000a000100000000000002") + QByteArray("xy");
    double v = 1.5;
    QByteArray d(reinterpret_cast<const char*>(&v), 8);
    expect += QByteArray::fromHex("03000f0001000100020200") + d;      // NUMBER, style and format 2
    expect += QByteArray::fromHex("0a000000");                                    // EOF
    EXPECT_EQ(b.toHex().toStdString(), expect.toHex().toStdString());
}

// A reader that honours the format's code page reads accented texts back.
TEST(Form605, CodePageReadBackByXlrd) {
    testsupport::TempFolder t;
    Excel2Sheet sheet({{"CODIGO", Excel2Column::Text, 0, 30}, {"DETALLE", Excel2Column::Text, 0, 254}});
    sheet.addRow({QString::fromUtf8("ALMACÉN-1"), QString::fromUtf8("Estante metálico, año 2024 (Nº 5)")});
    const QString path = t.file("cp.xls");
    ASSERT_TRUE(sheet.save(path));
    const Biff b = readBiff(path);
    ASSERT_GE(b.records.size(), 2u);
    EXPECT_EQ(b.records[1], 0x0042);
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QString out;
    if (testsupport::run(python, {"-c", "import xlrd"}, &out) != 0) {
        GTEST_SKIP() << "xlrd is not installed; the code page record was checked by the reader of this test";
    }
    ASSERT_EQ(testsupport::run(python,
                               {"-c",
                                "import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_index(0); "
                                "sys.stdout.buffer.write((b.encoding + '|' + s.cell_value(1, 0) + '|' + "
                                "s.cell_value(1, 1)).encode('utf-8'))",
                                path},
                               &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out, QString::fromUtf8("cp1252|ALMACÉN-1|Estante metálico, año 2024 (Nº 5)"));
}

// The format holds 16,384 rows: a sheet past them is refused with the count
// and the limit, and no file is written or replaced.
TEST(Form605, SheetsPastTheFormatsRowsAreRefused) {
    testsupport::TempFolder t;
    auto sheetOf = [](int rows) {
        Excel2Sheet sheet({{"CODIGO", Excel2Column::Text, 0, 30}, {"VALOR_BS", Excel2Column::Number, 2}});
        for (int i = 0; i < rows; ++i) sheet.addRow({QString::number(i), data::Value(dec("1.00"))});
        return sheet;
    };
    const Excel2Sheet full = sheetOf(Excel2Sheet::kMaxRows - 1);   // with the names row: exactly the limit
    ASSERT_TRUE(full.save(t.file("full.xls")));
    const Biff b = readBiff(t.file("full.xls"));
    EXPECT_EQ(b.rows, Excel2Sheet::kMaxRows);
    EXPECT_EQ(b.text(Excel2Sheet::kMaxRows - 1, 0), QString::number(Excel2Sheet::kMaxRows - 2));

    const Excel2Sheet over = sheetOf(70000);
    EXPECT_FALSE(over.fits());
    EXPECT_TRUE(over.bytes().isEmpty());
    QString error;
    EXPECT_FALSE(over.save(t.file("full.xls"), &error));
    EXPECT_TRUE(error.contains("70.001")) << error.toStdString();
    EXPECT_TRUE(error.contains("16.384")) << error.toStdString();
    EXPECT_EQ(readBiff(t.file("full.xls")).rows, Excel2Sheet::kMaxRows);   // the earlier file stays

    // Form 605 and the side files refuse the same way and say nothing is done.
    Rows rows(Excel2Sheet::kMaxRows, blankRow());
    const shell::Notice n = writeForm605(rows, t.path());
    EXPECT_EQ(n.icon, shell::Icon::Stop);
    EXPECT_FALSE(n.text.contains("COPIA CONCLUIDA"));
    EXPECT_TRUE(n.text.contains("16.385")) << n.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(form605Path(t.path())));
    const SideFileResult side = writeSideFile(over, t.path(), kRegisterFile);
    EXPECT_FALSE(side.ok);
    EXPECT_TRUE(side.notice().text.contains("16.384"));
    EXPECT_FALSE(QFileInfo::exists(QDir(sideFolder(t.path())).filePath(kRegisterFile)));
}

TEST(Workbook, CellNumbersAreTheDecimalsNearestDoubles) {
    using data::Decimal;
    const __int128 big = (__int128(1) << 53);
    const Decimal cases[] = {
        Decimal(0), Decimal(-7), rt::dec("0.1"), rt::dec("-0.05"), rt::dec("2.474810"), rt::dec("1234567.89"),
        rt::dec("9999999999999.99"), rt::dec("0.000000000001"), rt::dec("123456789012.123456"),
        Decimal::fromMantissa(big - 1, 2), Decimal::fromMantissa(-(big - 1), 7), Decimal::fromMantissa(big, 2),
        Decimal::fromMantissa(big * 1000 + 7, 12), Decimal::fromMantissa(-(big * 3 + 1), 0)};
    for (const Decimal& d : cases) {
        const double want = d.toDouble(), got = cellNumber(d);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof got), 0) << d.toString().toStdString();
    }
}

TEST(Workbook, DetailSheetGroupsTotalsAndOverallRow) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    Prepared p = prepareSheet(ReportId::Category, y.year, s);
    const SheetSpec setup = sheetSpecFor(ReportId::Category, p, s);
    EXPECT_EQ(setup.sheetName, "Dep._y_Act._Marzo_2024");
    ASSERT_TRUE(writeWorkbook(setup, p.rows, out.file("cat.xlsx")));
    const QString strings = unzip(out.file("cat.xlsx"), "xl/sharedStrings.xml");
    for (const char* t : {"ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR RUBROS CONTABLES",
                          "TODOS LOS RUBROS CONTABLES", "AL  31/03/2024", "(Expresado en Bolivianos)",
                          "VALOR INICIAL AL 29/02/2024", "RUBRO  - MUEBLES Y ENSERES", "Nº Items: 2",
                          "TOTAL  MUEBLES Y ENSERES", "RUBRO  - ", "TOTAL  ", "TOTAL  CENTRAL"})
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

// The index pair of the detail sheets follows the reported month's own
// index, read back with openpyxl where it is installed.
TEST(Workbook, TheMonthsIndexChoosesThePairOfColumns) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QString probe;
    const bool openpyxl = testsupport::run(python, {"-c", "import openpyxl"}, &probe) == 0;
    // Header and first asset row of the columns E and F.
    auto pair = [&](const QString& file) {
        QString got;
        if (openpyxl) {
            EXPECT_EQ(testsupport::run(python,
                                       {"-c",
                                        "import sys, openpyxl; w = openpyxl.load_workbook(sys.argv[1]).active; "
                                        "print('|'.join(str(w[c].value) for c in ('E6', 'F6', 'E8', 'F8')))",
                                        file},
                                       &got),
                      0)
                << got.toStdString();
        } else {
            const QString sheet = unzip(file, "xl/worksheets/sheet1.xml");
            QRegularExpression v("<c r=\"(E8|F8)\"[^>]*><v>([^<]*)</v>");
            for (auto it = v.globalMatch(sheet); it.hasNext();) got += it.next().captured(2) + "|";
        }
        return got.trimmed();
    };
    const struct {
        int kind;
        const char *withOpenpyxl, *plain;
    } cases[] = {{2, "UFV FINAL|UFV INICIO|2.35|2.345678", "2.35|2.345678|"},
                 {1, "T.C. FINAL|T.C. INICIO|6.97|6.96", "6.97|6.96|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            auto ctrlm = y.open("AF_CTRLM");
            ctrlm->replace(ctrlm->scan()[2], {{"TC_UFV", c.kind}});
            ctrlm->replace(ctrlm->scan()[0], {{"TC_UFV", 3 - c.kind}});   // the first row does not decide
        }
        Prepared p = prepareSheet(ReportId::Category, y.year, s);
        const QString file = out.file(QString("kind%1.xlsx").arg(c.kind));
        ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::Category, p, s), p.rows, file));
        EXPECT_EQ(pair(file), QString::fromLatin1(openpyxl ? c.withOpenpyxl : c.plain));
    }
}

// A real division 99 is reported alone; ">>TODOS<<" reports every division.
TEST(ReportPrint, ARealCodeNinetyNineIsNotAll) {
    rt::Install y;
    {
        auto itemm = y.open("AF_ITEMM");
        for (int r : itemm->scan())
            if (itemm->read(r).str("CNO_CODIGO").trimmed() == "X-1") itemm->replace(r, {{"NO_DIVI", 99}});
    }
    Selection s = march(1, "CENTRAL");
    s.second = choice(99, "DIVISION NOVENTA Y NUEVE");
    Prepared p = preparePrint(ReportId::Division, y.year, s);
    EXPECT_EQ(rt::codes(p.rows), QStringList{"X-1"});
    EXPECT_EQ(p.layout, "af_rdivi1bs");
    EXPECT_EQ(p.vars.at("NOM_DIVIER").toString(), "DIVISION (o Departamento) :DIVISION NOVENTA Y NUEVE");
    s.second = rt::allChoice();
    p = preparePrint(ReportId::Division, y.year, s);
    EXPECT_EQ(p.rows.size(), 4u);
    EXPECT_EQ(p.layout, "af_rdiviNbs");
    s.second = choice(99, "RUBRO 99");
    EXPECT_TRUE(preparePrint(ReportId::Category, y.year, s).refusal);   // no asset of category 99
}

// The grand total stays on the page of the last group when it fits there.
TEST(ReportPrint, TheDivisionTotalKeepsToTheLastGroupsPage) {
    rt::app();
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = choice(4, "SISTEMAS");
    Prepared p = preparePrint(ReportId::Division, y.year, s, diario(y));
    ASSERT_FALSE(p.rows.empty());
    for (const QString layout : {"af_rdivi1bs", "af_rdiviNbs"}) {
        SCOPED_TRACE(layout.toStdString());
        // Rows that leave the total a little more room than its own lines.
        Prepared many = p;
        many.rows.assign(layout == "af_rdivi1bs" ? 39 : 36, p.rows.front());
        data::TempTable work(out.path(), *reportDef());
        store(work.table(), many.rows);
        print::Report report = print::Report::load(layout);
        report.setVariables(many.vars);
        print::TableRows rows(work.table());
        const print::Result r = print::renderPdf(report, rows, out.file("t.pdf"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.pages, 1);
        EXPECT_TRUE(pdfText(out.file("t.pdf")).contains("TOTAL GENERAL"));
    }
}

TEST(Workbook, DivisionAndProjectSheets) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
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

namespace {

QString python3() { return QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

bool hasModule(const char* module) {
    QString out;
    return testsupport::run(python3(), {"-c", QString("import ") + module}, &out) == 0;
}

// What a Python script prints for the files, line by line.
QStringList scriptLines(const char* script, const QStringList& files) {
    QString got, err;
    EXPECT_EQ(testsupport::run(python3(), QStringList{"-c", QString::fromUtf8(script)} + files, &got, &err), 0)
        << err.toStdString();
    return got.trimmed().split('\n');
}

// LibreOffice's conversion of each file to CSV with the cells as shown
// (dates and numbers in their formats); empty when LibreOffice is absent.
std::map<QString, QStringList> libreOfficeShows(const QStringList& files, const QString& work) {
    std::map<QString, QStringList> out;
    const QString soffice = QFileInfo::exists("/usr/bin/soffice") ? "/usr/bin/soffice" : QString();
    if (soffice.isEmpty()) return out;
    const QString profile = QDir(work).filePath("lo-profile");
    const QString target = QDir(work).filePath("csv");
    QDir().mkpath(target);
    QStringList args{"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--headless", "--norestore",
                     "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "--outdir",
                     target};
    QString log, err;
    EXPECT_EQ(testsupport::run(soffice, args + files, &log, &err), 0) << err.toStdString();
    for (const QString& f : files) {
        QFile csv(QDir(target).filePath(QFileInfo(f).completeBaseName() + ".csv"));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
        out[f] = QString::fromUtf8(csv.readAll()).split('\n');
    }
    return out;
}

}  // namespace

// The workbooks and the side files read back by other programs: dates as
// date cells shown dd/mm/yyyy, each number column in its field's decimals
// (amounts with thousands separators, rates with three, the UFV with six).
TEST(Workbook, DatesAndNumbersReadBackInTheirFormats) {
    rt::Install y;
    testsupport::TempFolder out;
    Selection s = march(1, "CENTRAL");
    s.second = rt::allChoice();
    const Prepared p = prepareSheet(ReportId::Category, y.year, s);
    const QString xlsx = out.file("cat.xlsx");
    ASSERT_TRUE(writeWorkbook(sheetSpecFor(ReportId::Category, p, s), p.rows, xlsx));
    ASSERT_TRUE(ExportAssetRegister(y.year, y.root).ok);
    const QString altas = QDir(sideFolder(y.root)).filePath(kRegisterFile);
    const Prepared d = preparePrint(ReportId::Division, y.year, s);
    ASSERT_TRUE(ExportDeprecListing(d.rows, 2, y.root).ok);
    const QString deprec = QDir(sideFolder(y.root)).filePath(kDeprecFile);

    if (hasModule("openpyxl")) {
        // Row 8, the first asset: its date, the value, the UFV pair.
        const QStringList got = scriptLines("import sys, openpyxl\n"
                                            "w = openpyxl.load_workbook(sys.argv[1]).active\n"
                                            "for c in ('C8', 'D8', 'E8', 'F8', 'D17'):\n"
                                            "    v = w[c].value\n"
                                            "    print(c, type(v).__name__, v, w[c].number_format, w[c].is_date)\n",
                                            {xlsx});
        EXPECT_EQ(got,
                  (QStringList{"C8 datetime 2023-05-01 00:00:00 dd/mm/yyyy True", "D8 int 1000 #,##0.00 False",
                               "E8 float 2.35 #0.000000 False", "F8 float 2.345678 #0.000000 False",
                               "D17 int 8300 #,##0.00 False"}));
    } else {
        std::cout << "[ SKIPPED  ] openpyxl is not installed: the workbook's cells were not read back\n";
    }
    if (hasModule("xlrd")) {
        const QStringList got = scriptLines(
            "import sys, xlrd\n"
            "for f, cells in ((sys.argv[1], ((1, 20), (1, 22))), (sys.argv[2], ((2, 3), (3, 6)))):\n"
            "    b = xlrd.open_workbook(f, formatting_info=True); s = b.sheet_by_index(0)\n"
            "    for r, c in cells:\n"
            "        x = s.cell(r, c); fmt = b.format_map[b.xf_list[x.xf_index].format_key].format_str\n"
            "        print(r, c, xlrd.sheet.ctype_text[x.ctype], x.value, fmt)\n",
            {altas, deprec});
        EXPECT_EQ(got,
                  (QStringList{"1 20 xldate 45047.0 dd/mm/yyyy", "1 22 number 2.3 0.000000",
                               "2 3 xldate 45301.0 dd/mm/yyyy", "3 6 number 2.345678 0.000000"}));
    } else {
        std::cout << "[ SKIPPED  ] xlrd is not installed: the side files were read by this test's own reader\n";
    }

    const auto shown = libreOfficeShows({xlsx, altas, deprec}, out.path());
    if (shown.empty()) GTEST_SKIP() << "LibreOffice is not installed: the files were not converted by it";
    const QStringList sheet = shown.at(xlsx);
    ASSERT_GT(sheet.size(), 16);
    EXPECT_TRUE(sheet[7].contains("01/05/2023,\"1,000.00\",2.350000,2.345678,")) << sheet[7].toStdString();
    EXPECT_TRUE(sheet[16].contains("\"8,300.00\"")) << sheet[16].toStdString();
    const QStringList reg = shown.at(altas);
    ASSERT_GT(reg.size(), 1);
    EXPECT_TRUE(reg[1].contains(",01/05/2023,")) << reg[1].toStdString();
    EXPECT_TRUE(reg[1].contains(",2.300000,")) << reg[1].toStdString();
    const QStringList dep = shown.at(deprec);
    ASSERT_GT(dep.size(), 3);
    EXPECT_TRUE(dep[2].contains(",10/01/2024,")) << dep[2].toStdString();
    EXPECT_TRUE(dep[3].contains(",2.345678,")) << dep[3].toStdString();
}

// In a shared installation the xls folder and a new side file are the
// group's, whatever the umask of the account that made them.
TEST(SideFiles, MadeWithTheSharedFoldersGroupRights) {
    rt::Install y;
    ASSERT_EQ(::chmod(QFile::encodeName(y.root).constData(), 02775), 0);
    QDir(sideFolder(y.root)).removeRecursively();
    const mode_t old = ::umask(022);
    const SideFileResult r = ExportAssetRegister(y.year, y.root);
    ::umask(old);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    struct stat folder {}, file {};
    ASSERT_EQ(::stat(QFile::encodeName(sideFolder(y.root)).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(r.path).constData(), &file), 0);
    EXPECT_EQ(folder.st_mode & 07777, mode_t(02775));
    EXPECT_EQ(file.st_mode & 0060, mode_t(0060));
}
