#include "AssetValuation.h"

namespace valuation {

using data::Decimal;
using data::round2;

namespace {

// The charge that brings a book value down to 1: value − accumulated
// depreciation − 1, never below 0 (a book value already at or below 1 is not
// depreciated further, and the floor never raises it).
Decimal floorCharge(const Decimal& value, const Decimal& accumulated) {
    const Decimal g = value - accumulated - Decimal(1);
    return g < Decimal(0) ? Decimal(0) : g;
}

}  // namespace

AssetResult valueAsset(const AssetInput& in) {
    AssetResult r;
    const Decimal one(1);
    r.R = in.R;
    r.U = in.U;

    // Revaluation. US-dollar amounts are never revalued.
    if (in.revalue) {
        r.VA = Decimal::mulDiv(in.V, in.I1, in.I0, 2);
        r.AV = r.VA - in.V;
        r.DA = Decimal::mulDiv(in.D, in.I1, in.I0, 2);
        r.AD = r.DA - in.D;
        r.DAS = in.DS;
    } else {
        r.VA = in.V;
        r.AV = Decimal(0);
        r.DA = Decimal(0);
        r.AD = Decimal(0);
        r.DAS = Decimal(0);
    }
    r.VAS = in.VS;
    r.AVS = Decimal(0);
    r.ADS = Decimal(0);
    const Decimal B = in.D + r.AD;    // accumulated depreciation at the month's values
    const Decimal BS = in.DS + r.ADS;

    r.G = Decimal(0);
    r.GS = Decimal(0);
    if (!in.depreciate) {
        r.T = in.D + r.AD;
        r.RES = r.VA - r.T;
        r.TS = in.DS + r.ADS;
        r.RESS = r.VAS - r.TS;
    } else if (in.U == 1) {
        // Life used up: the book value is held at exactly 1 through the
        // revaluation increment of the accumulated depreciation, whichever
        // way the index moved. Decided from the book value at the start of
        // the month: one already below 1 stays as it is (the floor lowers a
        // value, never raises it).
        if (in.V - in.D >= one) r.AD = r.VA - in.D - one;
        r.T = in.D + r.AD + r.G;
        r.RES = r.VA - r.T;
        if (in.VS - in.DS >= one) r.ADS = r.VAS - in.DS - one;
        r.TS = in.DS + r.ADS + r.GS;
        r.RESS = r.VAS - r.TS;
    } else if (in.R > 0) {
        r.G = Decimal::divide(r.VA, Decimal(in.L), 2);
        r.GS = Decimal::divide(r.VAS, Decimal(in.L), 2);
        if (in.perDayDay > 0) {
            r.G = Decimal::mulDiv(r.G, Decimal(in.perDayDay), Decimal(30), 2);
            r.GS = Decimal::mulDiv(r.GS, Decimal(in.perDayDay), Decimal(30), 2);
        }
        r.R = in.R - 1;
        r.U = r.R == 0 ? 1 : 0;
        r.T = in.D + r.AD + r.G;
        r.RES = r.VA - r.T;
        r.TS = in.DS + r.ADS + r.GS;
        r.RESS = r.VAS - r.TS;
        if (r.RES < one && r.G > Decimal(0)) {
            r.G = floorCharge(r.VA, B);
            r.T = in.D + r.AD + r.G;
            r.RES = r.VA - r.T;
            r.U = 1;
            r.R = 0;
        }
        if (r.RESS < one && r.GS > Decimal(0)) {
            r.GS = floorCharge(r.VAS, BS);
            r.TS = in.DS + r.ADS + r.GS;
            r.RESS = r.VAS - r.TS;
        }
    } else {
        if (r.VA - B >= one) {
            r.G = floorCharge(r.VA, B);
            r.T = in.D + r.AD + r.G;
            r.RES = r.VA - r.T;
            r.U = 1;
            r.R = 0;
        } else {
            r.T = in.D + r.AD;
            r.RES = r.VA - r.T;
        }
        if (r.VAS - BS >= one) {
            r.GS = floorCharge(r.VAS, BS);
            r.TS = in.DS + r.ADS + r.GS;
            r.RESS = r.VAS - r.TS;
        } else {
            r.TS = in.DS + r.ADS;
            r.RESS = r.VAS - r.TS;
        }
    }

    // Every amount is held with two decimals.
    for (Decimal* d : {&r.VA, &r.AV, &r.DA, &r.AD, &r.G, &r.T, &r.RES, &r.VAS, &r.AVS, &r.DAS,
                       &r.ADS, &r.GS, &r.TS, &r.RESS})
        *d = round2(*d);
    return r;
}

Decimal recordedRate(int dPorItem, int L, const Decimal& categoryRate, int categoryYears) {
    if (dPorItem == 0) return round2(categoryRate);
    if (categoryYears <= 0) return Decimal(0).rounded(2);
    return Decimal::mulDiv(Decimal(L), categoryRate, Decimal(12 * categoryYears), 2);
}

}  // namespace valuation
