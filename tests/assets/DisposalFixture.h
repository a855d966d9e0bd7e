#pragma once
// Assets of the demo year folder ready to be disposed of: two units, codes
// in byte order, valuation rows of a closed and of the open month,
// reception and addition rows, and the reasons list.

#include "AssetsFixture.h"

namespace assets::test {

inline void addReasons(YearFolder& y) {
    data::Table::create(y.path(), *data::findTableDef(QStringLiteral("AF_BAJA")));
    y.add("AF_BAJA", {{"NOM_BAJA", "  OBSOLESCENCIA  "}, {"NO_BAJA", 1}});
    y.add("AF_BAJA", {{"NOM_BAJA", "ROBO"}, {"NO_BAJA", 2}});
}

// One asset of `unit` in AF_ITEMS, AF_ALTAS and AF_RECEP.
inline void addAsset(YearFolder& y, int unit, const char* code, long long receipt, const char* corre = "00001") {
    for (const char* t : {"AF_ITEMS", "AF_ALTAS", "AF_RECEP"}) {
        auto table = y.open(QString::fromLatin1(t));
        data::Record r = table->blank();
        for (const auto& [f, v] : std::initializer_list<std::pair<const char*, data::Value>>{{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"CORRE", corre}, {"NO_RECE", Decimal(receipt)},
                  {"ANIO", 2026}, {"NO_FINAN", 1}, {"NO_UBICA", 1}, {"NO_RUBRO", 14}, {"NO_SRUBRO", 1},
                  {"NO_RESPO", 5}, {"NO_RESPOA", 7}, {"DESCRIP", QStringLiteral("Equipo %1").arg(code)},
                  {"FE_HIS", QDate(2026, 3, 2)}, {"TASA_HIS", dec("6.960")}, {"UFV_HIS", dec("3.051234")},
                  {"VAL_BS", dec("6960.00")}, {"DA_BS", dec("0")}, {"VAL_SUS", dec("1000.00")},
                  {"VALORINI", dec("7200.50")}, {"DEPACUM", dec("1200.25")}, {"VIDUTILM", 48},
                  {"VIDRESTM_H", 48}, {"VIDRESTM", 40}, {"TIPO_ALTA", 1}, {"MONEDA", 1}, {"NO_UGRAL", 1},
                  {"NO_NUCLEO", 1}, {"NO_DIVI", 3}, {"ESTADO", "BUENO"}, {"CNO_PLACA", "PL-1"},
                  {"CANTIDAD", 1}, {"COEFICIENT", dec("25")}})
            if (r.has(QString::fromLatin1(f))) r.set(QString::fromLatin1(f), v);
        if (r.has(QStringLiteral("FE_RECE"))) r.set(QStringLiteral("FE_RECE"), QDate(2026, 3, 2));
        table->append(r);
    }
}

inline void addMonthRow(YearFolder& y, int unit, const char* code, int month, const char* status) {
    y.add("AF_ITEMM", {{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"NO_MES", month}, {"PROCESADO", status}});
}

}  // namespace assets::test
