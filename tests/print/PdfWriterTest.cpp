// The PDF file written straight from the laid-out pages: its pictures,
// boxes and texts as the painter draws them, its embedded face, its
// information, and a print to a PDF file taking the same way.
#include "Pictures.h"
#include "pdfwriters.h"
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

#include <cmath>

using data::Value;

namespace {

// A non-zero exit fails the test with the tool's own error text but does not stop it; whatever
// stdout held is returned all the same, so the checks that follow still report.
QString run(const QString& program, const QStringList& args) {
    QString out, err;
    EXPECT_EQ(testsupport::run(program, args, &out, &err), 0) << err.toStdString();
    return out;
}

// What qpdf finds wrong in a PDF file (nothing when it is sound).
QString qpdfFaults(const QString& pdf) {
    QString out, err;
    const int code = testsupport::run("qpdf", {"--check", pdf}, &out, &err);
    // A zero exit is not enough: text on stderr or a WARNING on stdout counts as a fault too. The
    // faults come back as text, so comparing with an empty string prints them when a test fails.
    if (code == 0 && err.trimmed().isEmpty() && !out.contains("WARNING")) return {};
    return out + err;
}

// Millimetres throughout: 80 high less two margins of 5 and the header's 10 leaves 60, which is
// five detail bands of 12. The tests count on those five rows a page: row 6 opens page 2 and row
// 11 page 3.
print::Report listing(const QString& folder) {
    const char* xml = R"(<report page="custom" width="120" height="80" margins="5">
      <pageHeader height="10">
        <box x="0" y="0" w="110" h="8" fill="#c5d9f1"/>
        <text x="2" y="1" w="100" h="6" bold="true" size="11">LISTADO DE PRUEBA</text>
      </pageHeader>
      <detail height="12">
        <image expr="FOTO" x="0" y="0" w="20" h="11"/>
        <field name="DESCRIP" x="22" y="0" w="60" h="5" wrap="true"/>
        <field name="VALOR" x="84" y="0" w="24" h="5" format="999,999.99"/>
        <line x1="0" y1="11.5" x2="110" y2="11.5" width="0.3"/>
      </detail>
    </report>)";
    print::Report report = print::Report::fromXml(xml, folder + "/listado.xml");
    EXPECT_TRUE(report.ok()) << report.error().toStdString();
    return report;
}

TEST(PdfWriter, PicturesBoxesAndLinesLookAsPaintedAndPicturesGoInOnce) {
    testsupport::TempFolder dir;
    // A colour photo, a grey one and a drawing with a transparent ground.
    QImage photo(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) photo.setPixel(x, y, qRgb(x * 2, y * 3, 255 - x));
    ASSERT_TRUE(photo.save(dir.file("foto.jpg"), "JPEG", 95));
    ASSERT_TRUE(photo.convertToFormat(QImage::Format_Grayscale8).save(dir.file("gris.png")));
    QImage drawing(60, 60, QImage::Format_ARGB32);
    drawing.fill(Qt::transparent);
    // Two one-pixel diagonals, opaque because qRgb sets full alpha; all else stays transparent, so
    // the picture needs a mask in the PDF.
    for (int i = 0; i < 60; ++i) drawing.setPixel(i, i, qRgb(0, 0, 0)), drawing.setPixel(59 - i, i, qRgb(200, 0, 0));
    ASSERT_TRUE(drawing.save(dir.file("dibujo.png")));

    print::MemoryRows rows({"FOTO", "DESCRIP", "VALOR"});
    const QStringList pictures = {dir.file("foto.jpg"), dir.file("gris.png"), dir.file("dibujo.png")};
    // Each picture comes up in four of the twelve rows. The mantissa with two decimals runs from
    // 1234.56 to 1234.67, and the last is the value looked for in the text at the end.
    for (int i = 0; i < 12; ++i)
        rows.add({pictures[i % 3], QStringLiteral("BIEN NUMERO %1 CON UNA DESCRIPCION QUE NO CABE EN UNA LINEA").arg(i + 1),
                  data::Decimal::fromMantissa(123456 + i, 2)});
    print::Report report = listing(dir.path());
    const print::Result r = print::renderPdf(report, rows, dir.file("ours.pdf"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // With one page only, the count of pictures in the file would not show that they are shared
    // between pages.
    ASSERT_GT(r.pages, 1);
    ASSERT_TRUE(bench::paintedPdf(report, rows, dir.file("painted.pdf")).ok);

    const auto ours = testpictures::pages(dir.file("ours.pdf"), dir.file("ours"), 75);
    const auto theirs = testpictures::pages(dir.file("painted.pdf"), dir.file("painted"), 75);
    ASSERT_EQ(ours.size(), size_t(r.pages));
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t p = 0; p < ours.size(); ++p) {
        // The measure is one-sided, so it is taken both ways. A thin line missing from our page
        // has white beside it in theirs and passes here; only the second call, starting from their
        // dark pixels, finds nothing dark near them in ours.
        EXPECT_LE(testpictures::apart(ours[p], theirs[p]), 30) << "page " << p + 1;
        EXPECT_LE(testpictures::apart(theirs[p], ours[p]), 30) << "page " << p + 1;
    }
    // Each picture once in the file (the drawing's transparency as a mask
    // of its own), however many pages show it.
    QFile f(dir.file("ours.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // Photo, grey picture, drawing and the drawing's mask make four. Written once per use, twelve
    // rows would give at least twelve.
    EXPECT_EQ(pdf.count("/Subtype /Image"), 4);
    EXPECT_EQ(pdf.count("/DCTDecode"), 1);  // the JPEG file as it is

    const QString info = run("pdfinfo", {dir.file("ours.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+listado"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Producer:\\s+Volminar"))) << info.toStdString();
    // The face embedded as a subset, in both of the styles used.
    const QString fonts = run("pdffonts", {dir.file("ours.pdf")});
    // The six capitals and the plus sign are the subset tag. The three yes columns say embedded,
    // subset, and with a Unicode map, which lets a reader copy the letters out.
    EXPECT_TRUE(fonts.contains(QRegularExpression("[A-Z]{6}\\+LiberationSans-Bold +CID TrueType +Identity-H +yes yes yes")))
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QRegularExpression("[A-Z]{6}\\+LiberationSans +CID TrueType +Identity-H +yes yes yes")))
        << fonts.toStdString();
    EXPECT_EQ(qpdfFaults(dir.file("ours.pdf")), QString());
    // Simplifying turns line ends into single blanks, so a description wrapped over lines is still
    // found as one phrase. The CON after the number keeps row 1 from being found in row 11.
    const QString text = run("pdftotext", {dir.file("ours.pdf"), "-"}).simplified();
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(text.contains(QStringLiteral("BIEN NUMERO %1 CON").arg(i))) << i;
    EXPECT_TRUE(text.contains("1,234.67"));
}

TEST(PdfWriter, LettersBeyondWesternEuropeCopyOutAsTheyWereGiven) {
    testsupport::TempFolder dir;
    print::MemoryRows rows({"FOTO", "DESCRIP", "VALOR"});
    // Ten rows fill two pages, so the row with the new letters lands on the third, when the face
    // is already in use.
    for (int i = 0; i < 10; ++i) rows.add({QString(), QStringLiteral("BIEN %1").arg(i + 1), data::Decimal(i)});
    // Far down the document, after pages were written already.
    rows.add({QString(), QStringLiteral("RESISTENCIA 10 kΩ ŁÓDŹ ĂŞŢ Ωμ €"), data::Decimal(99)});
    print::Report report = listing(dir.path());
    const print::Result r = print::renderPdf(report, rows, dir.file("out.pdf"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.pages, 2);
    const QString text = run("pdftotext", {dir.file("out.pdf"), "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("RESISTENCIA 10 kΩ ŁÓDŹ ĂŞŢ Ωμ €"))) << text.toStdString();
    // The line end after the number keeps BIEN 1 from being found in BIEN 10.
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(text.contains(QStringLiteral("BIEN %1\n").arg(i))) << i;
    EXPECT_EQ(qpdfFaults(dir.file("out.pdf")), QString());
    // The pattern also matches names that go on after .pdf, so a working file left beside the
    // finished one would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf*"}, QDir::Files), QStringList{"out.pdf"});
}

TEST(PdfWriter, APrintToAPdfFileIsWrittenStraightWithTheChosenPages) {
    testsupport::TempFolder dir;
    print::MemoryRows rows({"FOTO", "DESCRIP", "VALOR"});
    for (int i = 0; i < 40; ++i) rows.add({QString(), QStringLiteral("BIEN %1").arg(i + 1), data::Decimal(i)});
    print::Report report = listing(dir.path());
    const print::Result all = print::renderPdf(report, rows, dir.file("all.pdf"));
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    ASSERT_GE(all.pages, 4);

    // Forty rows at five a page make eight pages. The second page of the file tells the cases
    // apart: row 6 for whole or collated copies, row 11 when pages 2 to 3 are chosen, and row 1
    // when uncollated copies put page 1 twice in a row.
    struct Case {
        QPrinter::PrintRange range;
        int from, to, copies;
        bool collate;
        int pages;       // pages in the file
        QString second;  // the text of its second page
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 1, true, all.pages, "BIEN 6\n"},
        {QPrinter::PageRange, 2, 3, 1, true, 2, "BIEN 11\n"},
        {QPrinter::AllPages, 0, 0, 2, true, 2 * all.pages, "BIEN 6\n"},
        {QPrinter::AllPages, 0, 0, 2, false, 2 * all.pages, "BIEN 1\n"},  // each page twice in turn
    };
    for (const Case& c : cases) {
        const QString out =
            dir.file(QStringLiteral("printed_%1_%2_%3_%4.pdf").arg(c.from).arg(c.to).arg(c.copies).arg(c.collate));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPrintRange(c.range);
        if (c.range == QPrinter::PageRange) printer.setFromTo(c.from, c.to);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        const print::Result r = print::printOn(report, rows, printer);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The result counts the pages of the document, not of the file: printing pages 2 to 3
        // still reports all of them, while the file holds two.
        EXPECT_EQ(r.pages, all.pages);
        const QString info = run("pdfinfo", {out});
        EXPECT_TRUE(info.contains(QRegularExpression("Producer:\\s+Volminar"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))))
            << info.toStdString();
        const QString text = run("pdftotext", {out, "-"});
        // Row 1 stands on page 1 only, so it must be absent exactly when a range starting at page
        // 2 was asked for.
        EXPECT_EQ(text.contains(QStringLiteral("BIEN 1\n")), c.range == QPrinter::AllPages) << text.toStdString();
        const QString second = run("pdftotext", {"-f", "2", "-l", "2", out, "-"});
        EXPECT_TRUE(second.contains(c.second)) << second.toStdString();
        EXPECT_EQ(qpdfFaults(out), QString());
    }
}

}  // namespace
