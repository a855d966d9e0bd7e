// Limits of entry boxes and code ranges read from the table declarations.
#include "data/FieldLimits.h"

#include <gtest/gtest.h>

#include <stdexcept>

using data::Decimal;

// The width counts the decimal point: COEFICIENT, 5 wide with two decimals, holds at most 99.99,
// and its largest whole number is 99. VAL_BS uses its 15 places for twelve digits, the point and
// two decimals.
TEST(FieldLimits, WidthsAndLargestValuesComeFromTheDeclarations) {
    const struct {
        const char* table;
        const char* field;
        int width;
        const char* max;  // nullptr for text
        long long maxWhole;
    } cases[] = {
        {"AF_RESPO", "NOM_RESPO", 60, nullptr, 0},
        {"af_respo", "cargo", 50, nullptr, 0},  // letter case ignored
        {"AF_ITEMS", "NO_DISTR", 2, "99", 99},
        {"AF_ITEMS", "NO_FINAN", 3, "999", 999},
        {"AF_ITEMS", "NO_DIVI", 4, "9999", 9999},
        {"AF_ITEMS", "COEFICIENT", 5, "99.99", 99},
        {"AF_ITEMS", "VAL_BS", 15, "999999999999.99", 999999999999LL},
        {"AF_ITEMS", "NO_RESPO", 10, "9999999999", 9999999999LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        EXPECT_EQ(data::fieldWidth(c.table, c.field), c.width);
        // Text fields have no largest value; asking for one throws, as the last check shows.
        if (!c.max) continue;
        EXPECT_EQ(data::fieldMaxValue(c.table, c.field), *Decimal::parse(QString::fromLatin1(c.max)));
        EXPECT_EQ(data::fieldMaxInteger(c.table, c.field), c.maxWhole);
    }
    // A lookup of an unknown table or field answers with a null pointer, while fieldWidth throws
    // for the same unknown field.
    EXPECT_EQ(data::findFieldDef("AF_RESPO", "NO_SUCH"), nullptr);
    EXPECT_EQ(data::findFieldDef("NO_TABLE", "NOM_RESPO"), nullptr);
    EXPECT_THROW(data::fieldWidth("AF_RESPO", "NO_SUCH"), std::logic_error);
    EXPECT_THROW(data::fieldMaxInteger("AF_RESPO", "NOM_RESPO"), std::logic_error);
}
