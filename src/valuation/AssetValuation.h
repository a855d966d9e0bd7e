#pragma once
// The month's revaluation and depreciation of one asset, in bolivianos and
// in its US-dollar twins. Pure arithmetic on exact decimals; every amount is
// rounded to 2 decimals (half away from zero) where it is computed.

#include "data/Decimal.h"

namespace valuation {

struct AssetInput {
    data::Decimal V, VS;   // value at the start of the month (VALORINI, VALORINIS)
    data::Decimal D, DS;   // accumulated depreciation at the start (DEPACUM, DEPACUMS)
    int L = 0;             // total useful life, months (VIDUTILM)
    int R = 0;             // remaining life, months (VIDRESTM)
    int U = 0;             // 1 = life used up, book value held at 1 (SW_VAL_LIB)
    bool depreciate = false;
    bool revalue = false;
    data::Decimal I0, I1;  // start and end index as stored (UFV 6 decimals, rates 3)
    int perDayDay = 0;     // day of the run's end date in a per-day month; 0 = whole month
};

struct AssetResult {
    data::Decimal VA, AV, DA, AD, G, T, RES;       // VALORINIA AVALORINI DEPACUMA ADEPACUM DEPGEST TDEPACUM RESIDUAL
    data::Decimal VAS, AVS, DAS, ADS, GS, TS, RESS; // their US-dollar twins
    int R = 0;                                      // VIDRESTM after the month
    int U = 0;                                      // SW_VAL_LIB after the month
};

// The month's figures. A revalued asset needs I0 != 0; an asset depreciated
// with life left needs L > 0 (the run checks both beforehand).
AssetResult valueAsset(const AssetInput& in);

// The depreciation rate recorded with the month: the category's rate when
// the flags come from the category (dPorItem 0); else the rate scaled to the
// asset's life, (L / 12) x rate / category life in years (0 without a life).
data::Decimal recordedRate(int dPorItem, int L, const data::Decimal& categoryRate, int categoryYears);

}  // namespace valuation
