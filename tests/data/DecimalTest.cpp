/*
 * Exercises data::Decimal mostly through toString(), so the number of decimals kept is checked
 * along with the value. The cases cover rounding to cents, parsing, exact sums and products,
 * division to a given number of decimals, ordering and conversion to integers.
 */
#include "data/Decimal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using data::Decimal;

// As a binary double 1.005 lies slightly below the half and would round to 1.00. Ties move away
// from zero on both sides, so -0.005 gives -0.01, and 10 is padded to 10.00.
TEST(Decimal, Round2HalfAwayFromZeroWhereBinaryFloatingPointFails) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"1.005", "1.01"}, {"2.675", "2.68"}, {"-0.125", "-0.13"}, {"1.015", "1.02"},
        {"0.285", "0.29"}, {"-2.675", "-2.68"}, {"1.004999", "1.00"}, {"10", "10.00"},
        {"-0.005", "-0.01"}, {"0.0049", "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::round2(Decimal::fromString(c.in)).toString(), c.out) << c.in;
}

TEST(Decimal, ParseAndArithmetic) {
    EXPECT_EQ(Decimal::fromString("1,234.50").toString(), "1234.50");
    EXPECT_FALSE(Decimal::parse("12a").has_value());
    // Blank text counts as zero through fromString.
    EXPECT_EQ(Decimal::fromString("  ").toString(), "0");
    EXPECT_EQ((Decimal::fromString("0.1") + Decimal::fromString("0.2")).toString(), "0.3");
    // Equality goes by value, not by the decimals kept.
    EXPECT_EQ(Decimal::fromString("0.30"), Decimal::fromString("0.3"));
    EXPECT_EQ((Decimal::fromString("1.5") * Decimal::fromString("-2.25")).toString(), "-3.375");
    EXPECT_EQ(Decimal::divide(Decimal(1), Decimal(3), 6).toString(), "0.333333");
    EXPECT_EQ(Decimal::divide(Decimal(-2), Decimal(3), 2).toString(), "-0.67");
    // value * ufv_end / ufv_start, product kept exact before the division
    EXPECT_EQ(Decimal::mulDiv(Decimal::fromString("12345.67"), Decimal::fromString("2.345678"),
                              Decimal::fromString("2.301234"), 2).toString(), "12584.10");
    EXPECT_THROW(Decimal::divide(Decimal(1), Decimal(0), 2), std::domain_error);
    EXPECT_LT(Decimal::fromString("-1"), Decimal::fromString("0.001"));
    EXPECT_EQ(Decimal::fromString("999999999.99").integerDigits(), 9);
    // The fraction is cut toward zero; rounding down would give -8.
    EXPECT_EQ(Decimal::fromString("-7.9").toLongLong(), -7);
}
