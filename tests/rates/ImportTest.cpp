// Imports of CN_TC and CN_UFV from another folder's tables, written by an
// independent xBase library (fixtures/make_fixtures.py).
#include "RatesFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ratestest;

namespace {

// Checks that importing a year's rates into the open CN_TC or CN_UFV table gives the expected
// rows, status and message. The tests create the target table in the year folder, put the source
// in a separate temporary folder and call run(), which passes both to importFromFolder with the
// session's fiscal year. The table's owning pointer goes in by reference, and the tests go on
// reading through it afterwards, whether the import was done or refused. A completed import must
// leave the source's rows alone in the table; a refusal must leave the CN_TC rows as they were.
class Import : public RatesTest {
protected:
    // Kept apart from the year folder, so that the count of files left there after an import is
    // not changed by the copied sources.
    testsupport::TempFolder sources;

    // A copy of a fixture folder, so that opening it leaves the tree alone.
    QString fixture(const QString& name) {
        QDir from(testsupport::sourceDir() + QStringLiteral("/tests/rates/fixtures/") + name);
        QString to = sources.path() + QLatin1Char('/') + name;
        QDir().mkpath(to);
        // Copies plain files only, not subfolders. QFile::copy does not overwrite, so asking for
        // the same fixture twice in one test keeps the first copy. A failed copy is not reported
        // here; it would show up as a refused import.
        for (const QString& f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), to + QLatin1Char('/') + f);
        return to;
    }

    // Takes the owning pointer itself, not the table, because the import may close the table and
    // open it again. A reference to the table taken before the call must not be used after it.
    rates::ImportResult run(rates::Series s, const QString& source, std::unique_ptr<data::Table>& open) {
        return rates::importFromFolder(s, folder.path(), source, session.fecha_inie, session.fecha_fine, open);
    }
};

TEST_F(Import, ExchangeRateReplacesTheRowsWithTheFiscalYearsPositiveRates) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    addTc(*tc, d(2024, 8, 2), "5.56");
    // A rate of 0 does not count as a date with a rate. Of the four rows here only 5.55 and 5.56
    // count, hence "antes 2" in the message.
    addTc(*tc, d(2024, 8, 3), "0");
    addTc(*tc, d(2023, 8, 3), "5.10");   // another year: not counted
    const QString source = fixture(QStringLiteral("tc_db3"));
    rates::ImportResult r = run(rates::Series::ExchangeRate, source, tc);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    // Four rows go in and the message accounts for five left out: one negative, one zero, one
    // repeated and two outside the year.
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.notice.title, QStringLiteral("COPIA DE DATOS"));
    // What the year had and has, and every source row left out with its
    // reason (rows are numbered as in the file).
    const QString file = QDir::toNativeSeparators(source + QStringLiteral("/CN_TC.dbf"));
    EXPECT_EQ(r.notice.text,
              QStringLiteral("COPIA CONCLUIDA \n\nFechas de la gestión con tipo de cambio: antes 2, ahora 4 "
                             "(4 registros importados).\n\nFilas de ") +
                  file +
                  QStringLiteral(" no importadas:\n"
                                 "- valor negativo: 01/08/2024 (fila 7, -6.96000)\n"
                                 "- valor 0: 03/01/2024\n"
                                 "- fecha repetida con el mismo valor: 30/06/2024 (fila 6, igual a la fila 5)\n"
                                 "- fuera de la gestión 01/01/2024  -  31/12/2024: 2 fila(s), del 31/12/2023 al "
                                 "01/01/2025"));
    ASSERT_TRUE(tc);   // open again, shared
    EXPECT_FALSE(tc->isExclusive());
    auto rows = rowsOf(*tc, QStringLiteral("TC"));
    std::vector<std::pair<QDate, Decimal>> expected = {
        {d(2024, 1, 2), dec("6.96")}, {d(2024, 2, 29), dec("6.97")}, {d(2024, 6, 30), dec("6.95123")},
        {d(2024, 12, 31), dec("6.98")}};
    // The comparison covers order and the absence of other rows. 1 August 2024 held 5.55 and the
    // source has only a negative rate for it, so the date ends without a row; the old 2023 row is
    // gone as well.
    EXPECT_EQ(rows, expected);
    // Only the table's own file is left in the year folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    // 1 July has no rate of its own, so the one of 30 June is found; the later 6.98 of 31 December
    // must not be taken.
    EXPECT_EQ(rates::latestExchangeRate(*tc, d(2024, 7, 1)), dec("6.95123"));
}

// A source that gives two rates for one date is refused before anything is
// written, naming each such date with its rates; a source whose date or
// rate is held as text is told so, with the file's path.
TEST_F(Import, TwoRatesForOneDateOrFieldsOfAnotherTypeAreRefused) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    struct Case {
        const char* fixture;
        // The part of the message after the file's path. Only differing rates for a date cause a
        // refusal: the test above imports a source that has 30/06/2024 twice with the same value.
        QString text;
    } cases[] = {
        {"tc_twice", QStringLiteral("TIENE VALORES DISTINTOS PARA UNA MISMA FECHA:\n"
                                    "01/03/2024: 6.98000 (fila 1), 7.50000 (fila 3)\n"
                                    "09/04/2024: 6.90000 (fila 5), 6.91000 (fila 6)\n\n"
                                    "CORRIJA EL ARCHIVO; LOS DATOS EXISTENTES NO FUERON MODIFICADOS. ")},
        {"tc_text", QStringLiteral("EL CAMPO FECHA ES DE TIPO C (carácter), DEBE SER DE TIPO FECHA; "
                                   "EL CAMPO TC ES DE TIPO C (carácter), DEBE SER NUMÉRICO ")},
        {"no_fields", QStringLiteral("NO TIENE EL CAMPO TC ")},
    };
    // The same table serves all the cases, so each pass also shows that the refusal before it left
    // a usable opening.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString source = fixture(QString::fromLatin1(c.fixture));
        rates::ImportResult r = run(rates::Series::ExchangeRate, source, tc);
        EXPECT_EQ(r.status, rates::ImportResult::Refused);
        EXPECT_EQ(r.notice.text, QStringLiteral("EL ARCHIVO ( ") +
                                     QDir::toNativeSeparators(source + QStringLiteral("/CN_TC.dbf")) +
                                     QStringLiteral(" ) ") + c.text);
        EXPECT_EQ(r.notice.icon, shell::Icon::Stop);
        ASSERT_TRUE(tc);
        // The outer parentheses keep the commas of the type and of the braces from being read as
        // separators of macro arguments.
        EXPECT_EQ(rowsOf(*tc, QStringLiteral("TC")),
                  (std::vector<std::pair<QDate, Decimal>>{{d(2024, 8, 1), dec("5.55")}}));
    }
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
    // The second import runs over the result of the first, so the row of 1 January 2024 must be
    // gone too.
    EXPECT_EQ(rows, expected);
    // The 2.4681 brought by the first import is not carried over.
    EXPECT_EQ(rates::previousYearUfv(*ufv), Decimal());
}

TEST_F(Import, RefusalsLeaveTheTableAsItWas) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    // The folder exists but holds no table, so the refusal comes from the missing file and not
    // from a bad path.
    const QString empty = sources.path() + QStringLiteral("/empty");
    QDir().mkpath(empty);

    struct Case {
        const char* what;
        rates::Series series;
        // Blanks alone and a null string both count as no path given.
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
        {"no row of the fiscal year", rates::Series::ExchangeRate, fixture(QStringLiteral("other_year")),
         QStringLiteral("NO EXISTEN DATOS DE LA GESTION  01/01/2024  -  31/12/2024"), shell::Icon::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<data::Table>& target = tc;
        rates::ImportResult r;
        // A UFV case gets a table of its own, which lives only in this block; the check at the end
        // of the loop is on CN_TC in every case.
        if (c.series == rates::Series::Ufv) {
            std::unique_ptr<data::Table> ufv = create(QStringLiteral("CN_UFV"));
            r = run(c.series, c.source, ufv);
        } else {
            r = run(c.series, c.source, target);
        }
        EXPECT_EQ(r.status, rates::ImportResult::Refused);
        EXPECT_TRUE(r.notice.text.startsWith(c.text)) << r.notice.text.toStdString();
        // The icon depends on the cause: none when the path or the table is missing, Exclamation
        // when the source has no row of the fiscal year.
        EXPECT_EQ(r.notice.icon, c.icon);
        ASSERT_TRUE(tc);
        EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 8, 1)), dec("5.55"));
    }
}

TEST_F(Import, TableInUseByAnotherUserIsReportedAndKept) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 8, 1), "5.55");
    // This second opening has to stay alive during the import, since it is what makes the table
    // count as in use.
    auto otherUser = reopen(QStringLiteral("CN_TC"));
    rates::ImportResult r = run(rates::Series::ExchangeRate, fixture(QStringLiteral("tc_db3")), tc);
    EXPECT_EQ(r.status, rates::ImportResult::Refused);
    EXPECT_EQ(r.notice.title, QStringLiteral("IMPORTACION DE DATOS (Tipo de Cambio) "));
    EXPECT_TRUE(r.notice.text.contains(QStringLiteral("CN_TC"))) << r.notice.text.toStdString();
    ASSERT_TRUE(tc);   // the editor keeps a usable shared opening
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 8, 1)), dec("5.55"));
    // The one row is the old one; no row of the source got in.
    EXPECT_EQ(tc->scan().size(), 1u);
    // Writing through the kept opening and reading through the other user's shows that it can
    // still store and that both still work on the same file.
    rates::storeExchangeRate(*tc, d(2024, 8, 2), dec("5.56"), wait);
    EXPECT_EQ(rates::exchangeRateOn(*otherUser, d(2024, 8, 2)), dec("5.56"));
}

TEST_F(Import, FolderWithBlanksAndIndependentReader) {
    auto tc = create(QStringLiteral("CN_TC"));
    rates::ImportResult r = run(rates::Series::ExchangeRate, fixture(QStringLiteral("with blanks")), tc);
    ASSERT_EQ(r.status, rates::ImportResult::Done) << r.notice.text.toStdString();
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 3, 1)), dec("6.91"));
    // Closes the table before another process reads the file.
    tc.reset();

    // The replaced file reads back with the other xBase library.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    QString out, err;
    // Without the dbf module the script prints SKIP and exits with 0, so a missing library skips
    // the rest of the test, while another error gives a non-zero code and fails it. Five decimals
    // are printed, so 6.91 comes out as 6.91000.
    const QString script = QStringLiteral(
        "import sys\n"
        "try:\n import dbf\nexcept ImportError:\n print('SKIP'); sys.exit(0)\n"
        "t = dbf.Table(sys.argv[1]); t.open()\n"
        "print([(str(r.fecha), '%.5f' % r.tc) for r in t])\n");
    int rc = testsupport::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), script, data::Table::findFile(folder.path(), QStringLiteral("CN_TC"))},
                              &out, &err);
    ASSERT_EQ(rc, 0) << err.toStdString();
    // Has to come before the comparison below, which the word SKIP would fail.
    if (out.trimmed() == QStringLiteral("SKIP")) GTEST_SKIP() << "python3-dbf missing";
    EXPECT_EQ(out.trimmed(), QStringLiteral("[('2024-03-01', '6.91000')]"));
}

}  // namespace
