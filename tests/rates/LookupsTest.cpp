// The lookups and date stores of CN_TC and CN_UFV, and the fiscal-year
// calendar of the grids.
#include "RatesFixture.h"

#include "data/Rates.h"

using namespace ratestest;

namespace {

class Lookups : public RatesTest {};

TEST_F(Lookups, ValueOfDateAndLatestRate) {
    auto tc = create(QStringLiteral("CN_TC"));
    // Entered out of date order, with a 0 and two rows of one date.
    addTc(*tc, d(2024, 3, 10), "6.97");
    addTc(*tc, d(2024, 3, 5), "6.96");
    addTc(*tc, d(2024, 3, 12), "0");
    addTc(*tc, d(2024, 3, 20), "6.99");
    addTc(*tc, d(2024, 3, 20), "7.01");

    struct Case {
        const char* what;
        QDate date;
        const char* exact;
        const char* latest;
    } cases[] = {
        {"exact date", d(2024, 3, 10), "6.97", "6.97"},
        {"carried forward", d(2024, 3, 11), "0", "6.97"},
        {"a stored 0 is stepped over", d(2024, 3, 12), "0", "6.97"},
        {"two rows: the first entered", d(2024, 3, 20), "6.99", "6.99"},
        {"after every row: from the last", d(2024, 12, 31), "0", "6.99"},
        {"before every row: the earliest", d(2024, 1, 1), "0", "6.96"},
        {"empty date", QDate(), "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rates::exchangeRateOn(*tc, c.date), dec(c.exact));
        EXPECT_EQ(rates::latestExchangeRate(*tc, c.date), dec(c.latest));
    }
}

TEST_F(Lookups, EarliestRowHoldingZeroAndEmptyTables) {
    auto tc = create(QStringLiteral("CN_TC"));
    auto ufv = create(QStringLiteral("CN_UFV"));
    EXPECT_EQ(rates::latestExchangeRate(*tc, d(2024, 5, 1)), Decimal());
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 5, 1)), Decimal());
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 5, 1)), Decimal());
    EXPECT_EQ(rates::previousYearUfv(*ufv), Decimal());

    addTc(*tc, d(2024, 2, 1), "0");
    addTc(*tc, d(2024, 2, 2), "6.96");
    // Before every row, and the earliest row holds 0: nothing.
    EXPECT_EQ(rates::latestExchangeRate(*tc, d(2024, 1, 15)), Decimal());
    // Only zeros up to the date: the walk ends at the first row.
    EXPECT_EQ(rates::latestExchangeRate(*tc, d(2024, 2, 1)), Decimal());
}

TEST_F(Lookups, PreviousYearUfvIsTheEarliestRowsAndNewRowsCarryIt) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    addUfv(*ufv, d(2024, 1, 5), "2.47", "2.4681");
    addUfv(*ufv, d(2024, 1, 3), "2.46", "2.4681");
    EXPECT_EQ(rates::previousYearUfv(*ufv), dec("2.4681"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 3)), dec("2.46"));

    // The login stores a date earlier than every row: the new row is the one
    // the monthly run reads, and it carries the previous-year value.
    EXPECT_EQ(rates::storeUfv(*ufv, d(2024, 1, 1), dec("2.45"), wait), rates::Stored::Appended);
    EXPECT_EQ(rates::previousYearUfv(*ufv), dec("2.4681"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 1)), dec("2.45"));
}

TEST_F(Lookups, StoresByDate) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 4, 1), "6.90");
    addTc(*tc, d(2024, 4, 1), "6.91");

    // The login: a value of 0 is not stored; a stored date is changed on
    // every row of it, no row added.
    EXPECT_EQ(rates::storeExchangeRate(*tc, d(2024, 4, 2), Decimal(), wait), rates::Stored::Nothing);
    EXPECT_EQ(rates::storeExchangeRate(*tc, d(2024, 4, 1), dec("6.96"), wait), rates::Stored::Changed);
    auto rows = rowsOf(*tc, QStringLiteral("TC"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, dec("6.96"));
    EXPECT_EQ(rows[1].second, dec("6.96"));

    EXPECT_EQ(rates::storeExchangeRate(*tc, d(2024, 4, 3), dec("6.98"), wait), rates::Stored::Appended);
    EXPECT_EQ(tc->scan().size(), 3u);
    EXPECT_FALSE(tc->isLocked());

    // Another handle sees the rows (they are in the file).
    auto again = reopen(QStringLiteral("CN_TC"));
    EXPECT_EQ(rates::exchangeRateOn(*again, d(2024, 4, 3)), dec("6.98"));
}

TEST_F(Lookups, WriterWaitsForTheLock) {
    auto tc = create(QStringLiteral("CN_TC"));
    auto other = reopen(QStringLiteral("CN_TC"));
    ASSERT_TRUE(other->tryLock());
    struct Releasing : data::LockWait {
        data::Table* holder;
        int waits = 0;
        QString text;
        void waiting(const QString& m, int ms) override {
            text = m;
            EXPECT_EQ(ms, 200);
            if (++waits == 2) holder->unlock();
        }
    } releasing;
    releasing.holder = other.get();
    rates::storeExchangeRate(*tc, d(2024, 4, 3), dec("6.98"), releasing);
    EXPECT_EQ(releasing.waits, 2);
    EXPECT_EQ(releasing.text, QStringLiteral("Registro ucupado por otro usuario... "));
    EXPECT_EQ(rates::exchangeRateOn(*other, d(2024, 4, 3)), dec("6.98"));
}

TEST(FiscalCalendar, MonthsAndCellDates) {
    struct Case {
        int start;
        QDate ini, fin;
        std::vector<int> months;
    } cases[] = {
        {1, d(2024, 1, 1), d(2024, 12, 31), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4, d(2023, 4, 1), d(2024, 3, 31), {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3}},
        {7, d(2023, 7, 1), d(2024, 6, 30), {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {10, d(2023, 10, 1), d(2024, 9, 30), {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(rates::fiscalMonths(c.start), c.months);
        // February lies in 2024 in every one of these years: day 29 exists.
        EXPECT_EQ(rates::dateOfCell(29, 2, c.ini, c.fin), d(2024, 2, 29));
        EXPECT_FALSE(rates::dateOfCell(30, 2, c.ini, c.fin).isValid());
        EXPECT_FALSE(rates::dateOfCell(31, 4, c.ini, c.fin).isValid());
        // The start month lies in the year of the first day.
        EXPECT_EQ(rates::dateOfCell(1, c.start, c.ini, c.fin), c.ini);
    }
    // A common year has no 29 February.
    EXPECT_FALSE(rates::dateOfCell(29, 2, d(2023, 1, 1), d(2023, 12, 31)).isValid());
    EXPECT_FALSE(rates::dateOfCell(29, 2, d(2022, 4, 1), d(2023, 3, 31)).isValid());
}

}  // namespace
