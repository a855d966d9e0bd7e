#include "RowValuation.h"

#include "AssetValuation.h"
#include "MonthControl.h"

namespace valuation::detail {

Decimal recordedRateOf(int dPorItem, int L, const Category& c) { return recordedRate(dPorItem, L, c.rate, c.years); }

int readDPorItem(const QString& folder) {
    if (!Table::exists(folder, "EMPRESAS")) return 0;
    auto emp = Table::open(folder, "EMPRESAS");
    auto rows = emp->scan();
    return rows.empty() ? 0 : emp->value(rows.front(), "D_POR_ITEM").toInt();
}

}  // namespace valuation::detail
