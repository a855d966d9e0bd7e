// Imports of CN_TC and CN_UFV from another folder's tables, written by an
// independent xBase library (fixtures/make_fixtures.py).
#include "RatesFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ratestest;

namespace {

class Import : public RatesTest {
protected:
    testsupport::TempFolder sources;

    // A copy of a fixture folder, so that opening it leaves the tree alone.
    QString fixture(const QString& name) {
        QDir from(testsupport::sourceDir() + QStringLiteral("/tests/rates/fixtures/") + name);
        QString to = sources.path() + QLatin1Char('/') + name;
        QDir().mkpath(to);
        for (const QString& f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), to + QLatin1Char('/') + f);
        return to;
    }

    rates::ImportResult run(rates::Series s, const QString& source, std::unique_ptr<data::Table>& open) {
        return rates::importFromFolder(s, folder.path(), source, session.fecha_inie, session.fecha_fine, open);
    }
};

TEST_F(Import, ExchangeRateReplacesTheRowsWithTheFiscalYearsPositiveRates) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    rates::ImportResult r = run(rates::Series::ExchangeRate, fixture(QStringLiteral("tc_db3")), tc);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(r.notice.title, QStringLiteral("COPIA DE DATOS"));
    EXPECT_TRUE(r.notice.text.startsWith(QStringLiteral("COPIA CONCLUIDA ")));
    EXPECT_TRUE(r.notice.text.contains(QStringLiteral("5 registros")));
    ASSERT_TRUE(tc);   // open again, shared
    EXPECT_FALSE(tc->isExclusive());
    auto rows = rowsOf(*tc, QStringLiteral("TC"));
    std::vector<std::pair<QDate, Decimal>> expected = {
        {d(2024, 1, 2), dec("6.96")},    {d(2024, 2, 29), dec("6.97")}, {d(2024, 6, 30), dec("6.95123")},
        {d(2024, 6, 30), dec("6.99")},   {d(2024, 12, 31), dec("6.98")}};
    EXPECT_EQ(rows, expected);
    // Only the table's own file is left in the year folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(rates::latestExchangeRate(*tc, d(2024, 7, 1)), dec("6.95123"));
}

TEST_F(Import, UfvFromVisualFoxProTableOrItsOlderName) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    // CN_UFV and AF_UFV side by side: CN_UFV is read.
    rates::ImportResult r = run(rates::Series::Ufv, fixture(QStringLiteral("ufv_vfp")), ufv);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 1)), dec("2.468520"));
    EXPECT_EQ(rates::previousYearUfv(*ufv), dec("2.4681"));

    // Only AF_UFV, without the previous-year field: 0 there.
    r = run(rates::Series::Ufv, fixture(QStringLiteral("ufv_old")), ufv);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    auto rows = rowsOf(*ufv, QStringLiteral("UFV"));
    std::vector<std::pair<QDate, Decimal>> expected = {{d(2024, 4, 1), dec("2.48")},
                                                       {d(2024, 4, 2), dec("2.480123")}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rates::previousYearUfv(*ufv), Decimal());
}

TEST_F(Import, RefusalsLeaveTheTableAsItWas) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    const QString empty = sources.path() + QStringLiteral("/empty");
    QDir().mkpath(empty);

    struct Case {
        const char* what;
        rates::Series series;
        QString source;
        QString text;   // the message, or its beginning
        shell::Icon icon;
    } cases[] = {
        {"empty path", rates::Series::ExchangeRate, QStringLiteral("  "),
         QStringLiteral("INGRESE LA RUTA DEL SISTEMA ANTERIOR "), shell::Icon::None},
        {"empty path (UFV)", rates::Series::Ufv, QString(), QStringLiteral("INGRESE LA RUTA (UFV) "), shell::Icon::None},
        {"no CN_TC", rates::Series::ExchangeRate, empty,
         QStringLiteral("NO EXISTEN DATOS DE LA  VERSION  \"MORVETH\"  (Versión WINDOWS) EN LA RUTA ( ") + empty +
             QStringLiteral(" )"),
         shell::Icon::None},
        {"no CN_UFV nor AF_UFV", rates::Series::Ufv, empty,
         QStringLiteral("NO EXISTEN DATOS EN LA RUTA ( ") + empty + QStringLiteral(" )"), shell::Icon::None},
        {"source without the rate field", rates::Series::ExchangeRate, fixture(QStringLiteral("no_fields")),
         QStringLiteral("EL ARCHIVO ( "), shell::Icon::Stop},
        {"no row of the fiscal year", rates::Series::ExchangeRate, fixture(QStringLiteral("other_year")),
         QStringLiteral("NO EXISTEN DATOS DE LA GESTION  01/01/2024  -  31/12/2024"), shell::Icon::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<data::Table>& target = tc;
        rates::ImportResult r;
        if (c.series == rates::Series::Ufv) {
            std::unique_ptr<data::Table> ufv = create(QStringLiteral("CN_UFV"));
            r = run(c.series, c.source, ufv);
        } else {
            r = run(c.series, c.source, target);
        }
        EXPECT_EQ(r.status, rates::ImportResult::Refused);
        EXPECT_TRUE(r.notice.text.startsWith(c.text)) << r.notice.text.toStdString();
        EXPECT_EQ(r.notice.icon, c.icon);
        ASSERT_TRUE(tc);
        EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 8, 1)), dec("5.55"));
    }
}

TEST_F(Import, TableInUseByAnotherUserIsReportedAndKept) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    auto otherUser = reopen(QStringLiteral("CN_TC"));
    rates::ImportResult r = run(rates::Series::ExchangeRate, fixture(QStringLiteral("tc_db3")), tc);
    EXPECT_EQ(r.status, rates::ImportResult::Refused);
    EXPECT_EQ(r.notice.title, QStringLiteral("IMPORTACION DE DATOS (Tipo de Cambio) "));
    EXPECT_TRUE(r.notice.text.contains(QStringLiteral("CN_TC"))) << r.notice.text.toStdString();
    ASSERT_TRUE(tc);   // the editor keeps a usable shared opening
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 8, 1)), dec("5.55"));
    EXPECT_EQ(tc->scan().size(), 1u);
    rates::storeExchangeRate(*tc, d(2024, 8, 2), dec("5.56"), wait);
    EXPECT_EQ(rates::exchangeRateOn(*otherUser, d(2024, 8, 2)), dec("5.56"));
}

TEST_F(Import, FolderWithBlanksAndIndependentReader) {
    auto tc = create(QStringLiteral("CN_TC"));
    rates::ImportResult r = run(rates::Series::ExchangeRate, fixture(QStringLiteral("with blanks")), tc);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 3, 1)), dec("6.91"));
    tc.reset();

    // The replaced file reads back with the other xBase library.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    QString out, err;
    const QString script = QStringLiteral(
        "import sys\n"
        "try:\n import dbf\nexcept ImportError:\n print('SKIP'); sys.exit(0)\n"
        "t = dbf.Table(sys.argv[1]); t.open()\n"
        "print([(str(r.fecha), '%.5f' % r.tc) for r in t])\n");
    int rc = testsupport::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), script, data::Table::findFile(folder.path(), QStringLiteral("CN_TC"))},
                              &out, &err);
    ASSERT_EQ(rc, 0) << err.toStdString();
    if (out.trimmed() == QStringLiteral("SKIP")) GTEST_SKIP() << "python3-dbf missing";
    EXPECT_EQ(out.trimmed(), QStringLiteral("[('2024-03-01', '6.91000')]"));
}

}  // namespace
