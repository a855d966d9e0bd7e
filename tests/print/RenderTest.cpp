// Reports rendered to PDF and read back with pdftotext -layout.
#include "print/Print.h"
#include "print/Face.h"
#include "print/Render.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <map>

using data::Decimal;
using data::Value;

namespace {

// The text must be a valid number, since the parse result is dereferenced at once. Values go in as
// text so that they are exact decimals, with no binary rounding on the way.
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

QString fixture(const QString& name) { return testsupport::sourceDir() + "/tests/print/fixtures/" + name; }

// The PDF's text, pages separated by form feeds.
QString pdfText(const QString& pdf) {
    QString out, err;
    // The -layout option keeps the columns apart with blanks as they stand on the page, which the
    // tests on alignment and on rows of values need; the dash sends the text to stdout.
    int rc = testsupport::run("pdftotext", {"-layout", pdf, "-"}, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return out;
}

QStringList pagesOf(const QString& text) {
    QStringList pages = text.split('\f');
    // pdftotext ends a page with a form feed, so splitting leaves one empty piece too many: two
    // pages give three pieces. Only the last is dropped, and a blank page in the middle still
    // counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The first line of `text` that matches `re`, or empty.
QString lineMatching(const QString& text, const QString& re) {
    QRegularExpression rx(re);
    for (const QString& l : text.split('\n'))
        if (rx.match(l).hasMatch()) return l;
    // With no match the caller gets an empty string, which then fails its own pattern or its check
    // for emptiness.
    return {};
}

// The columns stand in the order in which addRow fills them; the two must be changed together.
print::MemoryRows listRows() {
    return print::MemoryRows({"GRUPO", "CODIGO", "DESCRIP", "FECHA", "VALOR", "UFV"});
}

void addRow(print::MemoryRows& rows, const char* group, int code, const char* descrip, QDate date,
            const char* valor, const char* ufv = "1") {
    rows.add({QString::fromUtf8(group), Decimal(code), QString::fromUtf8(descrip), date, dec(valor), dec(ufv)});
}

// The two variables supply the company name and the year that the tests look for in the page
// header, so a test's rows need not carry them.
print::Report listReport() {
    print::Report r = print::Report::fromFile(fixture("lista.xml"));
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    std::map<QString, Value> diario = {{"DIARIO1", QStringLiteral("EMPRESA DE PRUEBA S.A.")},
                                       {"gestione", Decimal(2024)}};
    r.setVariables(diario);
    return r;
}

// The PDF is written as out.pdf in the caller's folder and stays there, so a test can look at it
// again after the text is returned. The result is handed over before the check, and a failed print
// gives an empty text.
QString render(const print::Report& report, const print::RowSource& rows, testsupport::TempFolder& dir,
               print::Result* result = nullptr) {
    QString pdf = dir.file("out.pdf");
    print::Result r = print::renderPdf(report, rows, pdf);
    if (result) *result = r;
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    if (!r.ok) return {};
    return pdfText(pdf);
}

TEST(PrintRender, FieldsVariablesAndFormatsInPlace) {
    auto rows = listRows();
    // Values picked for their formatting: 1234567.5 needs separators and a padded decimal, and
    // 2.1234567 must round up to 2.123457.
    addRow(rows, "MUEBLES", 1234567890, "Silla de madera", QDate(2024, 3, 5), "1234567.5", "2.1234567");
    // -15.005 lies exactly half-way and must round away from zero, to -15.01.
    addRow(rows, "MUEBLES", 42, "Mesa", QDate(2023, 12, 31), "-15.005", "0.5");
    testsupport::TempFolder dir;
    QString text = render(listReport(), rows, dir);

    // Page header: company at the left, page number at the right of the same line.
    QString head = lineMatching(text, "EMPRESA DE PRUEBA S\\.A\\.");
    EXPECT_TRUE(QRegularExpression("^\\s*EMPRESA DE PRUEBA S\\.A\\.\\s+Página 1 de 1\\s*$").match(head).hasMatch()) << head.toStdString();
    EXPECT_FALSE(lineMatching(text, "Gestión: 2024").isEmpty());
    // Each detail line: code, description, date, value, UFV in column order and format.
    QString l1 = lineMatching(text, "Silla de madera");
    EXPECT_TRUE(QRegularExpression("^\\s*1234567890\\s+Silla de madera\\s+05/03/2024\\s+1,234,567\\.50\\s+2\\.123457\\s*$").match(l1).hasMatch()) << l1.toStdString();
    QString l2 = lineMatching(text, "Mesa");
    EXPECT_TRUE(QRegularExpression("^\\s*42\\s+Mesa\\s+31/12/2023\\s+-15\\.01\\s+0\\.500000\\s*$").match(l2).hasMatch()) << l2.toStdString();
    // Numbers are right-aligned: both values end in the same column, under the heading.
    QString colHead = lineMatching(text, "Valor Bs\\.");
    // A column's right edge is where the text starts plus its length: 12 characters for
    // 1,234,567.50, 6 for -15.01 and 9 for the heading. One column of difference is allowed
    // because pdftotext fits positions to a character grid.
    int end1 = l1.indexOf("1,234,567.50") + 12, end2 = l2.indexOf("-15.01") + 6;
    int endHead = colHead.indexOf("Valor Bs.") + 9;
    EXPECT_LE(std::abs(end1 - end2), 1);
    EXPECT_LE(std::abs(end1 - endHead), 1);
    // The page header comes before the column header, which comes before the rows.
    EXPECT_LT(text.indexOf("EMPRESA"), text.indexOf("Descripción"));
    EXPECT_LT(text.indexOf("Descripción"), text.indexOf("Silla"));
    EXPECT_LT(text.indexOf("TOTAL GENERAL"), text.indexOf("Pie de página"));
}

TEST(PrintRender, GroupHeadersFootersAndSums) {
    auto rows = listRows();
    addRow(rows, "EQUIPOS", 1, "Computadora", QDate(2024, 1, 2), "10.10");
    addRow(rows, "EQUIPOS", 2, "Impresora", QDate(2024, 1, 3), "20.20");
    // This row puts the group's sum on 30.305 and the grand total on 150,030.305, both exactly
    // half-way, so both must show .31. A sum that lost the half cent would end in .30.
    addRow(rows, "EQUIPOS", 3, "Monitor", QDate(2024, 1, 4), "0.005");
    addRow(rows, "VEHICULOS", 4, "Camioneta", QDate(2024, 2, 1), "150000");
    testsupport::TempFolder dir;
    QString text = render(listReport(), rows, dir);

    // Exact sums: 10.10 + 20.20 + 0.005 = 30.305, shown as 30.31.
    EXPECT_TRUE(QRegularExpression("Total grupo EQUIPOS\\s+30\\.31\\s+Filas: 3").match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("Total grupo VEHICULOS\\s+150,000\\.00\\s+Filas: 1").match(text).hasMatch());
    EXPECT_TRUE(QRegularExpression("TOTAL GENERAL\\s+150,030\\.31").match(text).hasMatch());
    // Order: header, its rows, its footer, then the next group.
    QStringList order = {"Grupo: EQUIPOS", "Computadora", "Monitor", "Total grupo EQUIPOS",
                         "Grupo: VEHICULOS", "Camioneta", "Total grupo VEHICULOS", "TOTAL GENERAL"};
    // Starting at -1, a text that is missing (index -1) fails just as one out of order does, since
    // each position must lie beyond the one before.
    int at = -1;
    for (const QString& s : order) {
        int i = text.indexOf(s);
        EXPECT_GT(i, at) << s.toStdString();
        at = i;
    }
    // All the rows of the group are on one page, so its header must not come again.
    EXPECT_EQ(text.count("Grupo: EQUIPOS"), 1);
}

TEST(PrintRender, NestedGroupsBreakTogether) {
    // The group declared first is the outer one: its header comes before the inner header, and its
    // footer after the inner footer. The inner footer also counts its rows, which shows whether
    // sum and count start again at a break.
    const char* xml = R"(<report page="A4" margins="10">
      <group key="UNIDAD">
        <header height="6"><expr value="'U-' + UNIDAD" x="0" y="0" w="60"/></header>
        <footer height="6"><expr value="'FIN U ' + UNIDAD" x="0" y="0" w="60"/><sum expr="V" x="100" y="0" w="30"/></footer>
      </group>
      <group key="RUBRO">
        <header height="6"><expr value="'R-' + RUBRO" x="5" y="0" w="60"/></header>
        <footer height="6"><expr value="'FIN R ' + RUBRO" x="5" y="0" w="60"/><sum expr="V" x="100" y="0" w="30"/><count x="140" y="0" w="20"/></footer>
      </group>
      <detail height="5"><field name="V" x="100" y="0" w="30"/></detail>
    </report>)";
    print::Report report = print::Report::fromXml(xml, "anidado.xml");
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    print::MemoryRows rows({"UNIDAD", "RUBRO", "V"});
    // Unit 1 closes with 1 + 2 = 3. In unit 2 category B adds up to 4 + 8 = 12 with two rows; had
    // the break been missed because the category stayed B, it would carry on from the earlier 2
    // and give 14 with three.
    rows.add({"1", "A", Decimal(1)});
    rows.add({"1", "B", Decimal(2)});
    rows.add({"2", "B", Decimal(4)});  // same category, new unit: both groups break
    rows.add({"2", "B", Decimal(8)});
    testsupport::TempFolder dir;
    QString text = render(report, rows, dir);
    QStringList lines;
    // Blanks are collapsed and empty lines dropped, so the comparison is on the order and content
    // of the bands and not on their columns.
    for (QString l : text.split('\n'))
        if (!(l = l.simplified()).isEmpty()) lines << l;
    QStringList expected = {"U-1", "R-A", "1", "FIN R A 1 1", "R-B", "2", "FIN R B 2 1", "FIN U 1 3",
                            "U-2", "R-B", "4", "8", "FIN R B 12 2", "FIN U 2 12"};
    EXPECT_EQ(lines, expected);
}

TEST(PrintRender, GroupsOnNewPagesWithPageTotals) {
    // The footer holds the same sum twice: the plain one starts again on each page, while the one
    // with reset set to report runs on through the document.
    const char* xml = R"(<report page="A5" margins="10">
      <pageHeader height="6"><expr value="'Hoja ' + PAGE + ' del documento ' + DOC" x="0" y="0" w="80"/></pageHeader>
      <group key="DOC" newPage="true">
        <header height="6"><expr value="'Documento ' + DOC" x="0" y="0" w="60"/></header>
      </group>
      <detail height="6"><field name="V" x="60" y="0" w="30"/></detail>
      <pageFooter height="6"><text x="0" y="0" w="40">Suma hoja:</text><sum expr="V" x="60" y="0" w="30"/>
        <sum expr="V" reset="report" prefix="acumulado " x="95" y="0" w="40"/></pageFooter>
    </report>)";
    print::Report report = print::Report::fromXml(xml, "hojas.xml");
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    print::MemoryRows rows({"DOC", "V"});
    // Document d has d rows of 10 times d: 10, then 20 + 20 = 40, then 3 times 30 = 90. Each
    // starts a new page, so these are the page sums, and the running ones are 10, 50 and 140.
    for (int d = 1; d <= 3; ++d)
        for (int i = 0; i < d; ++i) rows.add({Value(Decimal(d)), Value(Decimal(10 * d))});
    testsupport::TempFolder dir;
    QStringList pages = pagesOf(render(report, rows, dir));
    ASSERT_EQ(pages.size(), 3);
    const char* sums[] = {"10", "40", "90"};
    const char* running[] = {"10", "50", "140"};
    for (int p = 0; p < 3; ++p) {
        // The page header shows the fields of the page's first row.
        EXPECT_TRUE(pages[p].contains(QString("Hoja %1 del documento %1").arg(p + 1))) << pages[p].toStdString();
        EXPECT_TRUE(pages[p].contains(QString("Documento %1").arg(p + 1)));
        EXPECT_TRUE(QRegularExpression(QString("Suma hoja:\\s+%1\\s+acumulado %2").arg(sums[p], running[p]))
                        .match(pages[p]).hasMatch()) << pages[p].toStdString();
    }
}

TEST(PrintRender, LongReportBreaksPagesAndRepeatsHeaders) {
    auto rows = listRows();
    const int n = 150;
    // The group changes after row 100, so the header has to be repeated for both a group that
    // spans whole pages and one that begins part-way.
    for (int i = 1; i <= n; ++i)
        addRow(rows, i <= 100 ? "GRUPO-A" : "GRUPO-B", 9000 + i, qPrintable(QString("Activo numero %1").arg(i)),
               QDate(2024, 1, 1), "1.00");
    print::Report report = listReport();
    // The check gives the number of pages without writing a file, and the PDF must come out with
    // the same number. At least three are asked for, so that there is a page between the first and
    // the last.
    print::Result check = report.check(rows);
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    ASSERT_GE(check.pages, 3);
    testsupport::TempFolder dir;
    QString text = render(report, rows, dir);
    QStringList pages = pagesOf(text);
    ASSERT_EQ(pages.size(), check.pages);
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains("EMPRESA DE PRUEBA S.A.")) << "page " << p + 1;
        EXPECT_TRUE(page.contains(QString("Página %1 de %2").arg(p + 1).arg(pages.size()))) << "page " << p + 1;
        EXPECT_TRUE(page.contains("Descripción")) << "page " << p + 1;
        EXPECT_TRUE(page.contains("Pie de página")) << "page " << p + 1;
        // The group that continues on a page has its header repeated at the top.
        EXPECT_TRUE(page.contains("Grupo: GRUPO-")) << "page " << p + 1;
    }
    // Every row printed exactly once, in order.
    int at = -1;
    for (int i = 1; i <= n; ++i) {
        // The blank at the end keeps row 1 from being found in rows 10 to 19 and 100 to 150, which
        // would spoil the count of one.
        QString needle = QString("Activo numero %1 ").arg(i);
        EXPECT_EQ(text.count(needle), 1) << i;
        int pos = text.indexOf(needle);
        EXPECT_GT(pos, at) << i;
        at = pos;
    }
    EXPECT_TRUE(QRegularExpression("Total grupo GRUPO-A\\s+100\\.00\\s+Filas: 100").match(text).hasMatch());
    EXPECT_TRUE(QRegularExpression("TOTAL GENERAL\\s+150\\.00").match(text).hasMatch());
}

// A table without rows still gives one full page with its header, column heads and footer, and a
// grand total of 0.00. With no first row there is no group value, so neither group header nor
// group footer may appear.
TEST(PrintRender, EmptyTableGivesHeadersAndNoRows) {
    auto rows = listRows();
    testsupport::TempFolder dir;
    print::Result r;
    QString text = render(listReport(), rows, dir, &r);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(pagesOf(text).size(), 1);
    EXPECT_TRUE(text.contains("EMPRESA DE PRUEBA S.A."));
    EXPECT_TRUE(text.contains("Página 1 de 1"));
    EXPECT_TRUE(text.contains("Descripción"));
    EXPECT_TRUE(text.contains("Pie de página"));
    EXPECT_TRUE(QRegularExpression("TOTAL GENERAL\\s+0\\.00").match(text).hasMatch());
    EXPECT_FALSE(text.contains("Grupo:"));
    EXPECT_FALSE(text.contains("Total grupo"));
}

TEST(PrintRender, DocumentWithPicturesWrappedTextAndConditions) {
    testsupport::TempFolder dir;
    QImage img(200, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Thirty black bars, one pixel wide and six apart, stand for a bar code: enough dark to find
    // again on the page once the picture is scaled down.
    for (int x = 10; x < 190; x += 6) for (int y = 5; y < 55; ++y) img.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(img.save(dir.file("barra.png")));
    // The second picture names a file that does not exist, and the report must print without it.
    // The two texts at x 60 have opposite conditions, so exactly one of them shows.
    const char* xml = R"(<report page="custom" width="100" height="60" margins="3">
      <detail height="40">
        <image expr="lcImage_" x="0" y="0" w="60" h="18"/>
        <image expr="'/no/existe.png'" x="60" y="0" w="20" h="18"/>
        <field name="CNO_CODIGO" x="0" y="19" w="60" h="5" align="center" bold="true"/>
        <expr value="PARRAFO1" x="0" y="25" w="50" h="4" grow="true" size="8"/>
        <text x="60" y="19" w="30" when="BAJA">DADO DE BAJA</text>
        <text x="60" y="24" w="30" when="NOT BAJA">VIGENTE</text>
      </detail>
      <summary height="5"><text x="0" y="0" w="90">FIN DEL DOCUMENTO</text></summary>
    </report>)";
    print::Report report = print::Report::fromXml(xml, dir.file("etiqueta.xml"));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariable("lcImage_", dir.file("barra.png"));
    report.setVariable("PARRAFO1", QStringLiteral("El bien queda asignado al funcionario para el cumplimiento de "
                                                  "las funciones propias del cargo que desempeña en la entidad."));
    print::MemoryRows rows({"CNO_CODIGO", "BAJA"});
    rows.add({QStringLiteral("ACT-0001"), Value(false)});
    QString text = render(report, rows, dir);
    EXPECT_TRUE(text.contains("ACT-0001"));
    EXPECT_TRUE(text.contains("VIGENTE"));
    EXPECT_FALSE(text.contains("DADO DE BAJA"));
    // The paragraph wrapped onto several lines and pushed the summary down.
    EXPECT_TRUE(text.contains("El bien queda"));
    EXPECT_TRUE(text.contains("entidad."));
    EXPECT_LT(text.indexOf("entidad."), text.indexOf("FIN DEL DOCUMENTO"));
    // The picture is drawn: render the PDF and look for dark pixels at its place.
    QString out;
    // With -singlefile the picture is named page.png, without a page number, whatever the number
    // of pages.
    ASSERT_EQ(testsupport::run("pdftoppm", {"-png", "-r", "60", "-singlefile", dir.file("out.pdf"), dir.file("page")}, &out), 0);
    QImage page(dir.file("page.png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    // At 60 dots an inch, 4 to 20 mm down is rows 9 to 46 and 4 to 60 mm across is columns 9 to
    // 140. With a margin of 3 that lies inside the 60 by 18 mm picture, clear of the texts, so
    // dark pixels here can only come from the bars.
    for (int y = int(4 / 25.4 * 60); y < int(20 / 25.4 * 60); ++y)
        for (int x = int(4 / 25.4 * 60); x < int(60 / 25.4 * 60); ++x)
            if (qGray(page.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 50);
}

TEST(PrintRender, TheReadmeExampleRenders) {
    QFile f(testsupport::sourceDir() + "/layouts/README.md");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString md = QString::fromUtf8(f.readAll());
    // The opening fence with its line end is 7 characters long; skipping them keeps the search for
    // the closing fence from finding the opening one again. The first xml block in the README is
    // the one tested, so an edit there can fail this test.
    int from = md.indexOf("```xml\n"), to = md.indexOf("```", from + 7);
    ASSERT_GT(from, 0);
    QByteArray xml = md.mid(from + 7, to - from - 7).toUtf8();
    testsupport::TempFolder dir;
    print::Report report = print::Report::fromXml(xml, dir.file("ejemplo.xml"));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariable("diario1", QStringLiteral("EMPRESA"));
    report.setVariable("diario2", QStringLiteral("La Paz - Bolivia"));
    report.setVariable("PIEPAG1", QStringLiteral("Firma"));
    print::MemoryRows rows({"NO_DISTR", "NOM_DISTR", "NO_DIVI", "NOM_DIVI", "VALOR_BS"});
    // Both rows belong to unit 1 and differ only in division, so the unit total and the grand
    // total are the same 100.5 + 200 = 300.50.
    rows.add({Decimal(1), QStringLiteral("Central"), Decimal(10), QStringLiteral("Contabilidad"), dec("100.5")});
    rows.add({Decimal(1), QStringLiteral("Central"), Decimal(11), QStringLiteral("Sistemas"), dec("200")});
    QString text = render(report, rows, dir);
    EXPECT_TRUE(QRegularExpression("Total unidad:\\s+300\\.50").match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("TOTAL GENERAL:\\s+300\\.50").match(text).hasMatch());
    EXPECT_TRUE(text.contains("Registros: 2"));
}

}  // namespace

namespace {

// A text that needs more lines than its box pushes what stands below it down
// and stretches the box around it; a band taller than the page goes on over
// the next page.
TEST(PrintRender, GrownTextsPushTheirBandDownAndFlowOverPages) {
    const QByteArray xml = R"(<report page="A5" margins="10">
      <detail height="14">
        <box x="0" y="0" w="60" h="12" width="0.2"/>
        <field name="NOMBRE" x="1" y="1" w="40" h="5"/>
        <text x="1" y="7" w="40" h="5">DEBAJO</text>
      </detail>
    </report>)";
    print::Report report = print::Report::fromXml(xml, QStringLiteral("grow.xml"));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    print::MemoryRows rows({"NOMBRE"});
    // 339 characters in a box 40 wide and 5 high, so the text has to grow by several lines.
    const QString longName = QString(QStringLiteral("NOMBRE MUY LARGO ")).repeated(20).trimmed();
    rows.add({longName});
    rows.add({QStringLiteral("CORTO")});
    // This test stops at the layout and reads the positions of the items directly; no PDF is
    // written.
    print::Pages pages;
    QString error;
    ASSERT_TRUE(report.layOut(rows, pages, &error)) << error.toStdString();
    ASSERT_GE(pages.count(), 1);
    const auto& items = pages.pages[0];
    // The count nth goes down only on items whose text matches, because the other conditions are
    // tested first: 0 gives the first match, 1 the second. The pointer leads into the laid-out
    // page and must not be used after pages is filled again further down.
    auto find = [&](const QString& text, int nth = 0) -> const print::DrawItem* {
        for (const auto& it : items)
            if (it.kind == print::DrawItem::Text && it.text == text && nth-- == 0) return &it;
        return nullptr;
    };
    // An item keeps its whole text, even when set over several lines, so the name is found by its
    // full string.
    const print::DrawItem* name = find(longName);
    const print::DrawItem* below = find(QStringLiteral("DEBAJO"));
    ASSERT_TRUE(name && below);
    EXPECT_GT(name->rect.height(), 5.0 * 2);                  // several lines
    EXPECT_GE(below->rect.top(), name->rect.bottom() - 0.01);  // pushed under it
    // Only the first box is kept, the one around the grown row; the box of the short row comes
    // later.
    const print::DrawItem* box = nullptr;
    for (const auto& it : items)
        if (it.kind == print::DrawItem::Box && !box) box = &it;
    ASSERT_TRUE(box);
    // In the layout the box ends at 12, just where the lower text ends (7 + 5), and the grown band
    // has to keep the two ends together to within a millimetre.
    EXPECT_GE(box->rect.bottom(), below->rect.bottom() - 1.0);  // stretched around both
    // The next row starts under the grown one.
    const print::DrawItem* second = find(QStringLiteral("DEBAJO"), 1);
    ASSERT_TRUE(second);
    EXPECT_GT(second->rect.top(), below->rect.bottom());

    // A one-row document whose texts grow past the page goes on over the
    // next page, every text inside the paper.
    QByteArray doc = R"(<report page="A5" margins="10"><detail height="100">)";
    // Ten fields, 10 apart, fill a band that would fit the page if nothing grew. Each holds a text
    // of 25 words for a box 30 wide, so each pushes the ones below it until the band runs over the
    // page.
    for (int i = 0; i < 10; ++i)
        doc += QStringLiteral(R"(<field name="NOMBRE" x="0" y="%1" w="30" h="5"/>)").arg(i * 10).toUtf8();
    doc += "</detail></report>";
    print::Report document = print::Report::fromXml(doc, QStringLiteral("doc.xml"));
    ASSERT_TRUE(document.ok()) << document.error().toStdString();
    print::MemoryRows one({"NOMBRE"});
    one.add({QString(QStringLiteral("PALABRA ")).repeated(25).trimmed()});
    // The layout goes into the same pages object as before. Exactly ten texts are counted below,
    // so the items of the first report must be gone.
    ASSERT_TRUE(document.layOut(one, pages, &error)) << error.toStdString();
    EXPECT_GE(pages.count(), 2);
    int texts = 0;
    for (const auto& page : pages.pages)
        for (const auto& it : page) {
            if (it.kind != print::DrawItem::Text) continue;
            ++texts;
            // The lowest place allowed is the paper's height less the margin of 10: no text may be
            // cut or run into the margin.
            EXPECT_LE(it.rect.bottom(), pages.paper.height() - 10 + 0.01);
        }
    // One item for each field over all the pages: going on over a page must neither drop a text
    // nor set it twice.
    EXPECT_EQ(texts, 10);
}

}  // namespace

// Texts are set from the face's own widths: every line fits its box, a line
// ends only where the next word would not fit, a word is broken only when
// it is wider than the box, and a text is set the same way wherever it comes
// in the document, whatever was printed before it.
TEST(PrintRender, TextsAreSetTheSameWayWhereverTheyCome) {
    const char* xml = R"(<report page="A4" margins="10">
      <detail height="5">
        <field name="DESCRIP" x="0" y="0" w="40" h="5" wrap="true"/>
        <field name="CODIGO" x="50" y="0" w="20" h="5"/>
      </detail>
    </report>)";
    print::Report report = print::Report::fromXml(xml, "textos.xml");
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    const QStringList texts = {
        "ESCRITORIO METALICO DE TRES CAJONES COLOR GRIS CON LLAVE Y RUEDAS",
        "Mañana él pagará la cuenta de la oficina número 7 en Cochabamba",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW iiii",  // a word wider than the box
        "SILLA  GIRATORIA\tCOLOR\rNEGRO\u00adMOD",     // doubled blank, tab, return, soft hyphen
    };
    print::MemoryRows rows({"DESCRIP", "CODIGO"});
    for (int i = 0; i < 400; ++i) {
        // The same texts first, then after hundreds of others, then again.
        const QString text = i < int(texts.size()) || i >= 400 - int(texts.size())
                                 ? texts[i % texts.size()]
                                 : QStringLiteral("TEXTO %1 %2").arg(i).arg(QString(i % 37, QChar('M')));
        // Twenty digits after the prefix make one word of 23 characters with no blank, in a box
        // only 20 wide.
        rows.add({text, QStringLiteral("AF-%1").arg(i, 20, 10, QChar('0'))});
    }
    print::Pages pages;
    QString error;
    ASSERT_TRUE(report.layOut(rows, pages, &error)) << error.toStdString();
    // Neither field asks for bold or for a size of its own, so one font and one face serve to
    // measure all the lines.
    const print::FontSpec& fs = report.layout()->fonts[0];
    const print::Face* face = print::Face::get(fs.bold, fs.italic);
    ASSERT_NE(face, nullptr);
    std::map<QString, std::vector<std::pair<QString, double>>> first;  // a text's lines and their places
    for (const auto& page : pages.pages)
        for (const print::DrawItem& it : page) {
            if (it.kind != print::DrawItem::Text) continue;
            SCOPED_TRACE(it.text.toStdString());
            ASSERT_FALSE(it.lines.empty());
            std::vector<std::pair<QString, double>> lines;
            QStringList words;
            bool broken = false;
            for (size_t k = 0; k < it.lines.size(); ++k) {
                const print::TextLine& l = it.lines[k];
                const QString line = it.text.mid(l.from, l.length);
                const double size = print::sizeOf(*report.layout(), it);
                // The width is worked out again from the face and must agree with the layout to
                // within rounding, so the fit is judged by the same measure that set the line.
                EXPECT_NEAR(face->widthMm(line, size), l.width, 1e-9);
                EXPECT_LE(l.at.x() + l.width, it.rect.right() + 1e-9) << line.toStdString();
                EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
                // A line of several letters without a blank, followed by another line, is either a
                // whole word or the front part of a broken one. The character after it in the text
                // decides: a blank means the word ended there, anything else that it was cut.
                if (k + 1 < it.lines.size() && !line.contains(' ') && line.size() > 1) {
                    // A broken word: the next letter would not have fitted.
                    const QString next = it.text.mid(it.lines[k + 1].from, 1);
                    const bool cut = !it.text.mid(l.from + l.length, 1).contains(' ');
                    broken = broken || cut;
                    if (cut) {
                        // The cut must come as late as it can: with one more letter the line would
                        // be wider than the box.
                        EXPECT_GT(face->widthMm(line + next, size), it.rect.width()) << line.toStdString();
                    }
                } else if (k + 1 < it.lines.size()) {
                    // For a line ended at a blank, the first word of the next line (or as much of
                    // it as stands there) would not have fitted after it. This catches lines ended
                    // too early, which the check against the right edge cannot see.
                    const QString nextLine = it.text.mid(it.lines[k + 1].from, it.lines[k + 1].length);
                    const QString nextWord = nextLine.section(' ', 0, 0);
                    EXPECT_GT(face->widthMm(line + ' ' + nextWord, size), it.rect.width()) << line.toStdString();
                }
                words += line.split(' ', Qt::SkipEmptyParts);
                // The place is kept relative to the box, so lines from different rows and pages
                // can be compared.
                lines.push_back({line, l.at.x() - it.rect.left()});
            }
            // No letter may be lost or doubled. The pieces of a broken word look like separate
            // words, so in that case both sides are compared without blanks; otherwise the words
            // joined by single blanks must give the text.
            EXPECT_EQ(words.join(broken ? "" : " "), broken ? it.text.simplified().remove(' ') : it.text.simplified());
            // emplace leaves an entry that is already there alone, so the first setting of a text
            // is the yardstick. Only the four repeated texts come here twice, the second time
            // after hundreds of others, and must match in lines, breaks and places.
            auto [known, isNew] = first.emplace(it.text, lines);
            if (!isNew) {
                EXPECT_EQ(known->second, lines);
            }
        }
    // The tab and the return have become blanks and the soft hyphen is gone, while the doubled
    // blank is kept in the item's text.
    EXPECT_TRUE(first.count("SILLA  GIRATORIA COLOR NEGROMOD"));  // what is set of the blanks and marks
    EXPECT_TRUE(first.count(texts[0]));
}
