// The barcode picture and the three documents rendered to PDF.
#include "AssetsFixture.h"
#include "assets/Barcode.h"
#include "assets/Documents.h"

#include <QFile>
#include <QImage>

using namespace assets;
using namespace assets::test;

namespace {

// Passes "-" as the output name so that pdftotext writes to standard output, which ends up in
// `out`. simplified() turns each run of spaces and line breaks into one space, so the padding that
// -layout adds disappears and a phrase wrapped over two lines still matches. Expected texts must
// therefore have single spaces.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out), 0);
    return out.simplified();
}

// Loads the layout, fills it and returns the text of the PDF. The checks are EXPECT and not ASSERT
// because ASSERT returns without a value and so can't stand in a function that returns a QString.
// After a failure the later steps still run.
QString render(const QString& layout, const print::RowSource& rows, const print::Variables& vars,
               const QString& pdf) {
    print::Report report = print::Report::load(layout);
    EXPECT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariables(vars);
    const print::Result r = print::renderPdf(report, rows, pdf);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // A layout that spills onto a second page fails here, even if its text is complete.
    EXPECT_EQ(r.pages, 1);
    return pdfText(pdf);
}

}  // namespace

TEST(Barcode, Code128PictureOfTheTrimmedCode) {
    BarcodePicture maker;
    const QString plain = maker.make(QStringLiteral("  PC-001 "));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_TRUE(plain.endsWith(QStringLiteral(".bmp")));
    EXPECT_TRUE(plain.startsWith(maker.folder()));
    const QImage img(plain);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), img.height());
    // Bars: both black and white columns along a middle line.
    int dark = 0, light = 0;
    // Reads one row of pixels, a quarter of the way down, and adds each column to exactly one of
    // the two counters. Gray values from 0 to 127 count as dark.
    for (int x = 0; x < img.width(); ++x) (qGray(img.pixel(x, img.height() / 4)) < 128 ? dark : light)++;
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);
    const QString bold = maker.make(QStringLiteral("PC-001"), true);
    EXPECT_FALSE(bold.isEmpty());
    // The bold picture has its own path, so one maker can hold both forms of a code at once.
    EXPECT_NE(bold, plain);
    // The first call had spaces around the code. Getting the same path back shows that they are
    // cut before the picture is named.
    EXPECT_EQ(maker.make(QStringLiteral("PC-001")), plain);
    EXPECT_TRUE(maker.make(QStringLiteral("   ")).isEmpty());

    // Declared outside the inner block so that the path can still be tested after its maker is
    // destroyed.
    QString folder;
    {
        BarcodePicture gone;
        folder = gone.folder();
        // Puts a picture in the folder first, so the removal is tested on a folder that isn't
        // empty.
        EXPECT_FALSE(gone.make(QStringLiteral("X")).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(folder)) << "the private folder goes with its owner";
}

TEST(Documents, CertificateAdditionAndLabel) {
    YearFolder y;
    auto codig = y.open(kCodig);
    testsupport::TempFolder out;
    shell::Session s;
    s.diario1 = QStringLiteral("EMPRESA DEMO S.A.");
    s.diario2 = QStringLiteral("La Paz-Bolivia");
    AssetEntry e = goodEntry();
    e.receipt = 17;
    const Amounts a = amounts(e);
    const print::MemoryRows row = documentRow(e, a);
    // Must outlive the renderings: `bars` is only a path, and the picture behind it goes when the
    // maker is destroyed.
    BarcodePicture maker;
    const QString bars = maker.make(e.code, true);

    print::Variables acta = headerVariables(s);
    acta.merge(actaVariables(e, *codig, bars, {}));
    const QString t1 = render(kActaLayout, row, acta, out.file(QStringLiteral("acta.pdf")));
    for (const char* want : {"ACTA DE RECEPCIÓN Y ENTREGA DE ACTIVO FIJO", "Nro. de Recepción: 17",
                             "En la ciudad de La Paz en fecha 11/03/2026 se procede a la recepción",
                             "de acuerdo al siguiente detalle :", "PC-001", "EQUIPOS DE COMPUTACIÓN",
                             "CONTABILIDAD", "ADMINISTRACION", "Computadora portátil 14 pulgadas",
                             "civiles y/o penales que correspondan.", "ENTREGUE CONFORME", "RECIBI CONFORME",
                             "JUAN PEREZ", "EMPRESA DEMO S.A."})
        EXPECT_TRUE(t1.contains(QString::fromUtf8(want))) << want << "\n" << t1.toStdString();
    // Checked directly because the spaces matter: those around the city are cut, but the one at
    // the end stays, and pdfText() would hide it.
    EXPECT_EQ(actaOpening(QStringLiteral(" La Paz "), QDate(2026, 3, 11)),
              QStringLiteral("En la ciudad de La Paz en fecha 11/03/2026 se procede a la recepción y entrega de un "
                             "bien de uso "));

    print::Variables doc = headerVariables(s);
    doc.merge(docAltaVariables(*codig));
    const QString t2 = render(kDocAltaLayout, row, doc, out.file(QStringLiteral("docalta.pdf")));
    // The amounts belong together: 10,000.00 less 1,234.56 is 8,765.44, and in the other currency
    // 1,434.46 less 177.09 is 1,257.37.
    for (const char* want : {"DOCUMENTO DE ALTA DE ACTIVO FIJO", "Nro. de Alta: 17", "10,000.00", "1,434.46",
                             "1,234.56", "177.09", "8,765.44", "1,257.37", "3.051900", "6.971", "00001",
                             "1-Bienes Nuevos", "NO / SI", "25.00 %", "48 / 48", "APROBADO POR", "GERENTE GENERAL",
                             "CONTABILIDAD", "CONTADOR", "ANA LOPEZ - GERENTE", "RECURSOS PROPIOS"})
        EXPECT_TRUE(t2.contains(QString::fromUtf8(want))) << want << "\n" << t2.toStdString();

    print::Variables label = headerVariables(s);
    label.merge(labelVariables(bars));
    const QString t3 = render(kLabelLayout, row, label, out.file(QStringLiteral("label.pdf")));
    EXPECT_TRUE(t3.contains(QStringLiteral("EMPRESA DEMO S.A."))) << t3.toStdString();
    // The bars are a picture and give pdftotext nothing to find, so the file size is a rough sign
    // that the label has content.
    EXPECT_GT(QFileInfo(out.file(QStringLiteral("label.pdf"))).size(), 1000);

    // To look at the PDFs, set the variable to an existing folder. QFile::copy doesn't overwrite,
    // so a copy from an earlier run has to be removed first.
    if (qEnvironmentVariableIsSet("ASSETS_KEEP_PDF"))
        for (const char* f : {"acta.pdf", "docalta.pdf", "label.pdf"})
            QFile::copy(out.file(QString::fromLatin1(f)),
                        qEnvironmentVariable("ASSETS_KEEP_PDF") + QLatin1Char('/') + QString::fromLatin1(f));
}
