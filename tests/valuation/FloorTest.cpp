// The floor of the book value at 1: the month's charge is never negative, a
// book value already at or below 1 stays as it is, and a used-up asset worth
// 1 or more at the start of the month ends at exactly 1 whichever way the
// index moves, in bolivianos and in US dollars alike.
#include "Fixture.h"
#include "valuation/AssetValuation.h"
#include "valuation/Closing.h"

#include <map>

#include <gtest/gtest.h>

using data::Decimal;
using data::Record;
using valuation::AssetInput;
using valuation::AssetResult;
using valuation::valueAsset;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

struct FloorCase {
    const char* name;
    const char *V, *D, *VS, *DS;
    int L, R, U;
    bool revalue;
    // Expected: G, T, RES, GS, TS, RESS, remaining life, used-up mark.
    const char *G, *T, *RES, *GS, *TS, *RESS;
    int newR, newU;
    // Start and end index; a rising UFV when not given.
    const char* I0 = "2.300000";
    const char* I1 = "2.325000";
};

}  // namespace

TEST(BookValueFloor, NeverANegativeChargeNorARaisedValue) {
    const std::vector<FloorCase> cases = {
        // Life left, the book value before the charge already below 1.
        {"life left, book value 0.50 before the charge", "100.00", "99.50", "14.37", "13.65", 12, 2, 0, false,
         "0", "99.50", "0.50", "0", "13.65", "0.72", 0, 1},
        // Life left, book value exactly 1 before the charge: nothing more to charge.
        {"life left, book value exactly 1", "100.00", "99.00", "10.00", "9.00", 12, 2, 0, false,
         "0", "99.00", "1.00", "0", "9.00", "1.00", 0, 1},
        // The floor still lowers a higher book value to exactly 1.
        {"life left, the floor lowers to 1", "100.00", "95.00", "14.37", "13.00", 12, 3, 0, false,
         "4.00", "99.00", "1.00", "0.37", "13.37", "1.00", 0, 1},
        // Dollars alone below the floor.
        {"life left, dollars already below 1", "1000.00", "0", "10.00", "9.50", 12, 5, 0, false,
         "83.33", "83.33", "916.67", "0", "9.50", "0.50", 4, 0},
        // Life used up, worth less than 1 after the revaluation: not raised to 1.
        {"life used up, worth 0.94", "0.93", "0", "0.60", "0", 60, 0, 1, true,
         "0", "0", "0.94", "0", "0", "0.60", 0, 1},
        // Life used up, a book value above 1 is brought to exactly 1.
        {"life used up, brought down to 1", "100.00", "95.00", "14.37", "10.00", 12, 0, 1, false,
         "0", "99.00", "1.00", "0", "13.37", "1.00", 0, 1},
        // No life left, book value between 0 and 1: no charge, nothing else changes.
        {"no life left, book value 0.40", "100.00", "99.60", "14.37", "13.97", 12, 0, 0, false,
         "0", "99.60", "0.40", "0", "13.97", "0.40", 0, 0},
        {"no life left, book value 3", "100.00", "97.00", "14.37", "11.37", 12, 0, 0, false,
         "2.00", "99.00", "1.00", "2.00", "13.37", "1.00", 0, 1},
        // A falling index: the revalued book value drops below 1 (0.99), the
        // used-up asset is still held at exactly 1.
        {"life used up at exactly 1, falling exchange rate", "41233.59", "41232.59", "5915.87", "5914.87", 60, 0, 1,
         true, "0", "41114.27", "1.00", "0", "5914.87", "1.00", 0, 1, "6.970", "6.950"},
        {"life used up at exactly 1, falling UFV", "41233.59", "41232.59", "5915.87", "5914.87", 60, 0, 1, true,
         "0", "41053.31", "1.00", "0", "5914.87", "1.00", 0, 1, "2.300000", "2.290000"},
        {"life used up above 1, falling exchange rate", "5000.00", "4990.00", "717.36", "715.00", 60, 0, 1, true,
         "0", "4984.65", "1.00", "0", "716.36", "1.00", 0, 1, "6.970", "6.950"},
        // Below 1 at the start: revalued, not raised to 1.
        {"life used up below 1, falling exchange rate", "50.00", "49.40", "7.17", "6.60", 60, 0, 1, true,
         "0", "49.26", "0.60", "0", "6.60", "0.57", 0, 1, "6.970", "6.950"},
    };
    for (const auto& c : cases) {
        AssetInput in;
        in.V = dec(c.V);
        in.D = dec(c.D);
        in.VS = dec(c.VS);
        in.DS = dec(c.DS);
        in.L = c.L;
        in.R = c.R;
        in.U = c.U;
        in.depreciate = true;
        in.revalue = c.revalue;
        in.I0 = dec(c.I0);
        in.I1 = dec(c.I1);
        const AssetResult r = valueAsset(in);
        auto eq = [&](const Decimal& got, const char* want, const char* what) {
            EXPECT_TRUE(got == dec(want)) << c.name << ": " << what << " is " << got.toString().toStdString()
                                          << ", expected " << want;
        };
        eq(r.G, c.G, "DEPGEST");
        eq(r.T, c.T, "TDEPACUM");
        eq(r.RES, c.RES, "RESIDUAL");
        eq(r.GS, c.GS, "DEPGESTS");
        eq(r.TS, c.TS, "TDEPACUMS");
        eq(r.RESS, c.RESS, "RESIDUALS");
        EXPECT_EQ(r.R, c.newR) << c.name;
        EXPECT_EQ(r.U, c.newU) << c.name;
        EXPECT_FALSE(r.G < Decimal(0)) << c.name;
        EXPECT_FALSE(r.GS < Decimal(0)) << c.name;
        EXPECT_TRUE(r.T == in.D + r.AD + r.G) << c.name;
        EXPECT_TRUE(r.RES == r.VA - r.T) << c.name;
        EXPECT_TRUE(r.TS == in.DS + r.ADS + r.GS) << c.name;
        EXPECT_TRUE(r.RESS == r.VAS - r.TS) << c.name;
    }
}

// A whole year of falling and rising months of both index kinds, run and
// closed month by month over a register with used-up assets at, above and
// below 1 in both currencies: every month's rows keep the floor.
TEST(BookValueFloor, AYearOfFallingAndRisingMonths) {
    vt::YearFolder y(1, 2);
    struct Book { const char *V, *D, *VS, *DS; int R, U; };
    const Book books[] = {
        {"41233.59", "41232.59", "5915.87", "5914.87", 0, 1},   // used up at exactly 1
        {"5000.00", "4990.00", "717.36", "715.00", 0, 1},       // used up above 1
        {"50.00", "49.40", "7.17", "6.60", 0, 1},               // used up below 1
        {"50.00", "49.00", "7.17", "6.60", 0, 1},               // Bs at 1, dollars below
        {"50.00", "49.40", "7.17", "6.17", 0, 1},               // Bs below, dollars at 1
        {"1200.00", "1175.00", "172.41", "168.00", 2, 0},       // reaches the floor within the year
        {"100.00", "99.50", "14.37", "13.65", 3, 0},            // life left, already below 1
        {"12000.00", "2000.00", "1724.14", "287.36", 50, 0},    // ordinary
    };
    int n = 0;
    for (int rubro : {vt::kFurniture, vt::kPlain, vt::kLand})
        for (const Book& b : books) {
            ++n;
            y.add(QStringLiteral("ACT-%1").arg(n, 4, 10, QChar('0')),
                  {{"CORRE", QStringLiteral("%1").arg(n, 5, 10, QChar('0'))}, {"NO_RUBRO", rubro},
                   {"VALORINI", vt::dec(b.V)}, {"DEPACUM", vt::dec(b.D)}, {"VALORINIS", vt::dec(b.VS)},
                   {"DEPACUMS", vt::dec(b.DS)}, {"VIDRESTM", b.R}, {"SW_VAL_LIB", b.U}});
        }
    struct Month { int kind; const char *i0, *i1; };
    const Month months[12] = {
        {2, "2.300000", "2.311500"}, {1, "6.970", "6.950"}, {2, "2.311500", "2.290000"}, {1, "6.950", "6.960"},
        {2, "2.290000", "2.290000"}, {1, "6.960", "6.940"}, {2, "2.290000", "2.310000"}, {1, "6.940", "6.930"},
        {2, "2.310000", "2.305000"}, {1, "6.930", "6.970"}, {2, "2.305000", "2.330000"}, {1, "6.970", "6.960"},
    };
    const Decimal one(1), zero(0);
    int heldAtOne = 0, keptBelow = 0;
    for (int m = 1; m <= 12; ++m) {
        const Month& mo = months[m - 1];
        y.setMonth(m, {{"TC_UFV", mo.kind}});
        std::map<QString, Record> opening;
        for (const Record& r : y.rows("AF_ITEMS")) opening[r.str("CNO_CODIGO").trimmed()] = r;
        ASSERT_EQ(vt::runYes(y, vt::monthInput(m, mo.kind, mo.i0, mo.i1)).status, valuation::RunOutcome::Status::Done)
            << "month " << m;
        const auto rows = y.rows("AF_ITEMM");
        int seen = 0;
        for (const Record& r : rows) {
            if (r.num("NO_MES") != Decimal(m)) continue;
            ++seen;
            const QString code = r.str("CNO_CODIGO").trimmed();
            const std::string at = "month " + std::to_string(m) + ", " + code.toStdString();
            const Record& o = opening.at(code);
            const Decimal V = o.num("VALORINI"), D = o.num("DEPACUM"), VS = o.num("VALORINIS"), DS = o.num("DEPACUMS");
            EXPECT_FALSE(r.num("DEPGEST") < zero) << at;
            EXPECT_FALSE(r.num("DEPGESTS") < zero) << at;
            EXPECT_EQ(r.num("TDEPACUM"), D + r.num("ADEPACUM") + r.num("DEPGEST")) << at;
            EXPECT_EQ(r.num("RESIDUAL"), r.num("VALORINIA") - r.num("TDEPACUM")) << at;
            EXPECT_EQ(r.num("TDEPACUMS"), DS + r.num("ADEPACUMS") + r.num("DEPGESTS")) << at;
            EXPECT_EQ(r.num("RESIDUALS"), r.num("VALORINIAS") - r.num("TDEPACUMS")) << at;
            const bool depreciated = o.num("NO_RUBRO") != Decimal(vt::kLand);
            if (!depreciated || o.num("SW_VAL_LIB") != one) continue;
            // Used up at the start of the month.
            const bool revalued = o.num("NO_RUBRO") == Decimal(vt::kFurniture);
            if (V - D >= one) {
                EXPECT_EQ(r.num("RESIDUAL"), one) << at << ": used up at or above 1 ends at exactly 1";
                ++heldAtOne;
            } else {
                EXPECT_EQ(r.num("RESIDUAL"), revalued ? r.num("VALORINIA") - r.num("DEPACUMA") : V - D)
                    << at << ": below 1 it keeps its value";
                ++keptBelow;
            }
            if (VS - DS >= one) EXPECT_EQ(r.num("RESIDUALS"), one) << at;
            else EXPECT_EQ(r.num("RESIDUALS"), VS - DS) << at;
        }
        EXPECT_EQ(seen, n) << "month " << m;
        shell::RecordingMessenger msg;
        msg.answers = {true};
        ASSERT_EQ(valuation::closeMonth(y.path, 12, msg).status, valuation::ClosingOutcome::Status::Done)
            << "month " << m << ": " << msg.lastShown().toStdString();
    }
    EXPECT_EQ(y.states(), QStringLiteral("SSSSSSSSSSSS"));
    EXPECT_GT(heldAtOne, 0);
    EXPECT_GT(keptBelow, 0);
}
