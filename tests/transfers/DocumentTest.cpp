// The transfer document af_trans rendered to PDF and read back.

#include "TransfersFixture.h"
#include "transfers/TransferDocument.h"

#include <algorithm>

namespace transfers::test {
namespace {

// Squeezes blanks and line ends to single spaces, so an expected phrase matches whatever column
// padding the layout adds. The line structure is lost, so checks that depend on it have to read
// the raw text.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out),
              0);
    return out.simplified();
}

// Each side lists city, building, office and holder as code and name, then the holder's position.
Header header() {
    Header h;
    h.unitOrigin = {1, "OFICINA CENTRAL"};
    h.origin = {{1, "La Paz"}, {1, "EDIFICIO CENTRAL"}, {1, "CONTABILIDAD"}, {5, "JUAN PEREZ"}, "CONTADOR"};
    h.destination = {{1, "La Paz"}, {2, "ANEXO"}, {1, "ALMACEN"}, {7, "ANA LOPEZ"}, "GERENTE"};
    h.authoriser = {11, "MARIA QUISPE"};
    h.cargoA = "DIRECTORA";
    return h;
}

// Follows a transfer from listing to page: the assets at the origin are listed, two are ticked,
// the unticked one is dropped, the rest are stamped with the transfer's data, and the rendered
// text is searched.
TEST(TransferDocument, PrintsHeaderAssetsTotalAndFooterLines) {
    YearFolder y;
    Desk desk(y);
    auto items = y.open("AF_ITEMS");
    auto rubro = y.open("AF_RUBRO");
    data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
    Side origin = header().origin;
    ASSERT_EQ(listAssets(*items, *rubro, doc.table(), 1, origin), 3);
    // Rows 0 and 2 get the tick and row 1 does not, so dropUnticked has one row to remove and
    // returns the 2 that stay.
    const std::vector<int> rows = doc->scan();
    doc->replace(rows[0], {{"S_N", 1}});
    doc->replace(rows[2], {{"S_N", 1}});
    ASSERT_EQ(dropUnticked(doc.table()), 2);
    TransferInput in;
    in.unit = 1;
    in.unitName = "OFICINA CENTRAL";
    in.number = 12;
    in.date = QDate(2026, 3, 20);
    in.origin = header().origin;
    in.destination = header().destination;
    in.authoriser = header().authoriser;
    in.cargoA = header().cargoA;
    stampRows(doc.table(), in);

    auto codig = y.open("AF_CODIG");
    const auto vars = documentVariables(desk.session, headerOf(in),
                                        catalogs::footerVariables(catalogs::FooterDocument::Transfer, *codig));
    print::Report report = print::Report::load(kLayout);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariables(vars);
    testsupport::TempFolder out;
    const QString pdf = out.file("trans.pdf");
    const print::Result r = print::renderPdf(report, print::TableRows(doc.table()), pdf);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = pdfText(pdf);
    for (const char* want : {"EMPRESA DEMO S.A.", "TRANSFERENCIA DE BIENES", "Nº de Transferencia: 12",
                             "Fecha: 20/03/2026", "Unidad: OFICINA CENTRAL", "EDIFICIO CENTRAL", "ANEXO", "ALMACEN",
                             "JUAN PEREZ - CONTADOR", "ANA LOPEZ - GERENTE", "MARIA QUISPE - DIRECTORA",
                             "PC-001", "PC-003", "EQUIPOS DE COMPUTACIÓN", "Bien PC-003", "15/06/2025",
                             "Bienes transferidos: 2", "11,300.00", "ENTREGUE CONFORME", "RECIBI CONFORME",
                             "ACTIVOS FIJOS", "AUTORIZADO", "GERENTE GENERAL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
    // PC-002 was the unticked row; its code on the page would mean that a dropped asset was still
    // printed.
    EXPECT_FALSE(text.contains("PC-002"));
    // Under the signature captions: the names of the origin holder, the new
    // holder and the authoriser side by side, then their positions.
    QString raw;
    // Read again without simplified(), because captions, names and positions are told apart here
    // by the line they stand on.
    testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &raw);
    const QStringList lines = raw.split(u'\n');
    // Gives the first line at or after from that holds all the words, or -1 when there is none.
    auto lineWith = [&](const QStringList& words, int from) {
        for (int i = from; i < lines.size(); ++i)
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return lines[i].contains(w); }))
                return i;
        return -1;
    };
    const int captions = lineWith({"ENTREGUE CONFORME", "RECIBI CONFORME", "AUTORIZADO"}, 0);
    ASSERT_GE(captions, 0) << raw.toStdString();
    // The search starts below the captions because the same names also appear in the header part
    // of the page. A miss gives -1, which fails the comparison with captions.
    const int names = lineWith({"JUAN PEREZ", "ANA LOPEZ", "MARIA QUISPE"}, captions + 1);
    EXPECT_GT(names, captions) << raw.toStdString();
    EXPECT_GT(lineWith({"CONTADOR", "GERENTE", "DIRECTORA"}, names + 1), names) << raw.toStdString();
    // The variable holds the path of the target file. QFile::copy does not overwrite, so a file
    // already there stays as it is.
    if (qEnvironmentVariableIsSet("TRANSFERS_KEEP_PDF")) QFile::copy(pdf, qEnvironmentVariable("TRANSFERS_KEEP_PDF"));
}

// A document without rows must still render, with a default Header and the empty footer variables,
// and print its count as 0.
TEST(TransferDocument, EmptyTablePrintsHeaderOnly) {
    YearFolder y(false);
    Desk desk(y);
    data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
    print::Report report = print::Report::load(kLayout);
    report.setVariables(documentVariables(desk.session, Header{},
                                          catalogs::emptyFooterVariables(catalogs::FooterDocument::Transfer)));
    testsupport::TempFolder out;
    const print::Result r = print::renderPdf(report, print::TableRows(doc.table()), out.file("e.pdf"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(pdfText(out.file("e.pdf")).contains("Bienes transferidos: 0"));
}

}  // namespace
}  // namespace transfers::test
