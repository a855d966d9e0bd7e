// The layouts CN_TC and CN_UFV filled from a grid, written to PDF.
#include "RatesFixture.h"

#ifdef VOLMINAR_HAVE_PRINT
#include "rates/RateReport.h"

#include <QFile>

using namespace ratestest;

namespace {

class GridReport : public RatesTest {
protected:
    QString pdfText(rates::Series s, const rates::YearGrid& g, const QString& name) {
        print::Report rep = print::Report::load(rates::gridLayoutName(s));
        EXPECT_TRUE(rep.ok()) << rep.error().toStdString();
        if (!rep.ok()) return {};
        rates::setGridReportVariables(rep, session, s);
        const QString pdf = folder.file(name);
        print::Result r = print::renderPdf(rep, rates::gridReportRows(g), pdf);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.pages, 1);
        // To look at the pages: RATES_PDF_DIR=/some/folder
        if (qEnvironmentVariableIsSet("RATES_PDF_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("RATES_PDF_DIR") + QLatin1Char('/') + name);
        QString out;
        testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out);
        return out;
    }
};

TEST_F(GridReport, MonthsInFiscalOrderWithTheGridsValues) {
    setFiscalYear(d(2023, 7, 1), d(2024, 6, 30));
    session.empresa_ = QStringLiteral("EMPRESA DE PRUEBA");
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2023, 7, 1), "6.96");
    addTc(*tc, d(2024, 6, 30), "6.97");
    rates::YearGrid g(rates::Series::ExchangeRate, session.fecha_inie, session.fecha_fine);
    g.load(*tc);
    g.setCell(1, 0, dec("6.86"));   // an unsaved edit shows as well
    const QString text = pdfText(rates::Series::ExchangeRate, g, QStringLiteral("tc.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("TIPO CAMBIO EN Bs. POR UNIDAD DE DOLARES AMERICANOS")));
    EXPECT_TRUE(text.contains(QStringLiteral("01/07/2023"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("30/06/2024")));
    EXPECT_LT(text.indexOf(QStringLiteral("Julio")), text.indexOf(QStringLiteral("Junio")));
    EXPECT_TRUE(text.contains(QStringLiteral("6.96000")));
    EXPECT_TRUE(text.contains(QStringLiteral("6.86000")));
    EXPECT_TRUE(text.contains(QStringLiteral("6.97000")));

    auto ufv = create(QStringLiteral("CN_UFV"));
    addUfv(*ufv, d(2024, 2, 29), "2.468123", "2.4");
    rates::YearGrid u(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
    u.load(*ufv);
    const QString utext = pdfText(rates::Series::Ufv, u, QStringLiteral("ufv.pdf"));
    EXPECT_TRUE(utext.contains(QStringLiteral("INDICE UFV")));
    EXPECT_TRUE(utext.contains(QStringLiteral("2.468123")));
}

}  // namespace
#endif
