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

void valueRow(Record& w, const ItemsFields& fm, const ResultFields& m, const Category& c, int dPorItem, int kind,
              int perDayDay) {
    AssetInput a;
    a.V = w.at(m.valorini).toDecimal();
    a.VS = w.at(m.valorinis).toDecimal();
    a.D = w.at(m.depacum).toDecimal();
    a.DS = w.at(m.depacums).toDecimal();
    a.L = w.at(fm.vidutil).toInt();
    a.R = w.at(fm.vidrest).toInt();
    a.U = w.at(fm.swValLib).toInt();
    a.depreciate = dPorItem == 0 ? c.depreciate : w.at(fm.depreciar).toInt() == 1;
    a.revalue = dPorItem == 0 ? c.revalue : w.at(fm.actualizar).toInt() == 1;
    a.I0 = (kind == kExchangeRate ? w.at(fm.tcIni) : w.at(fm.ufvIni)).toDecimal();
    a.I1 = (kind == kExchangeRate ? w.at(fm.tcFin) : w.at(fm.ufvFin)).toDecimal();
    a.perDayDay = perDayDay;
    const AssetResult r = valueAsset(a);
    w.setAt(m.va, r.VA);
    w.setAt(m.av, r.AV);
    w.setAt(m.da, r.DA);
    w.setAt(m.ad, r.AD);
    w.setAt(m.g, r.G);
    w.setAt(m.t, r.T);
    w.setAt(m.res, r.RES);
    w.setAt(m.vas, r.VAS);
    w.setAt(m.avs, r.AVS);
    w.setAt(m.das, r.DAS);
    w.setAt(m.ads, r.ADS);
    w.setAt(m.gs, r.GS);
    w.setAt(m.ts, r.TS);
    w.setAt(m.ress, r.RESS);
    w.setAt(fm.vidrest, data::Value(r.R));
    w.setAt(fm.swValLib, data::Value(r.U));
    w.setAt(m.coef, recordedRateOf(dPorItem, a.L, c));
    w.setAt(m.tcUfv, data::Value(kind));
}

}  // namespace valuation::detail
