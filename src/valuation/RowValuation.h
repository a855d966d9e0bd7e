#pragma once
// The valuation of one row of the month, shared by the run (which writes
// the rows) and the closing (which checks that they are still current).
// Internal to the valuation library.

#include "data/Record.h"
#include "data/Table.h"

#include <unordered_map>

namespace valuation::detail {

using data::Decimal;
using data::Record;
using data::Table;
using data::TableError;


inline int fieldAt(const data::TableDef& def, const char* name) {
    int i = def.fieldIndex(QString::fromLatin1(name));
    if (i < 0) throw TableError(QStringLiteral("Falta el campo %1 en %2").arg(name, def.name));
    return i;
}

struct Category {
    bool depreciate = false, revalue = false;
    Decimal rate;
    int years = 0;
};

inline bool yes(const data::Value& v) {
    if (v.isBool()) return v.toBool();
    if (v.isString()) {
        QString s = v.toString().trimmed().toUpper();
        return s == "S" || s == "T" || s == "Y" || s == "1" || s == ".T.";
    }
    return v.toInt() == 1;
}

inline std::unordered_map<long long, Category> readCategories(Table& rubro) {
    std::unordered_map<long long, Category> map;
    rubro.forEach([&](int, const Record& r) {
        Category c;
        c.depreciate = yes(r.get("DEPRECIAR"));
        c.revalue = yes(r.get("ACTUALIZAR"));
        c.rate = r.num("COEFICIENT");
        c.years = r.get("VIDAUTIL").toInt();
        map.emplace(r.num("NO_RUBRO").toLongLong(), c);   // the first row of a number wins
        return true;
    });
    return map;
}


// Field positions in AF_ITEMS and AF_ITEMM rows.
struct ItemsFields {
    int code, newAlta, feComp, tasa, ufv, feIni, feFin, tcIni, tcFin, ufvIni, ufvFin, nmeses;
    int rubro, depreciar, actualizar, vidutil, vidrest, swValLib;
    explicit ItemsFields(const data::TableDef& d)
        : code(fieldAt(d, "CNO_CODIGO")), newAlta(fieldAt(d, "NEW_ALTA")), feComp(fieldAt(d, "FE_COMP")),
          tasa(fieldAt(d, "TASA")), ufv(fieldAt(d, "UFV")), feIni(fieldAt(d, "FE_INI")),
          feFin(fieldAt(d, "FE_FIN")), tcIni(fieldAt(d, "TC_INI")), tcFin(fieldAt(d, "TC_FIN")),
          ufvIni(fieldAt(d, "UFV_INI")), ufvFin(fieldAt(d, "UFV_FIN")), nmeses(fieldAt(d, "NMESES")),
          rubro(fieldAt(d, "NO_RUBRO")), depreciar(fieldAt(d, "DEPRECIAR")),
          actualizar(fieldAt(d, "ACTUALIZAR")), vidutil(fieldAt(d, "VIDUTILM")),
          vidrest(fieldAt(d, "VIDRESTM")), swValLib(fieldAt(d, "SW_VAL_LIB")) {}
};

struct ResultFields {
    int anioGest, noMes, procesado, tcUfv, coef;
    int valorini, valorinis, depacum, depacums;
    int va, av, da, ad, g, t, res, vas, avs, das, ads, gs, ts, ress;
    explicit ResultFields(const data::TableDef& d)
        : anioGest(fieldAt(d, "ANIO_GEST")), noMes(fieldAt(d, "NO_MES")), procesado(fieldAt(d, "PROCESADO")),
          tcUfv(fieldAt(d, "TC_UFV")), coef(fieldAt(d, "COEFICIENT")),
          valorini(fieldAt(d, "VALORINI")), valorinis(fieldAt(d, "VALORINIS")),
          depacum(fieldAt(d, "DEPACUM")), depacums(fieldAt(d, "DEPACUMS")),
          va(fieldAt(d, "VALORINIA")), av(fieldAt(d, "AVALORINI")), da(fieldAt(d, "DEPACUMA")),
          ad(fieldAt(d, "ADEPACUM")), g(fieldAt(d, "DEPGEST")), t(fieldAt(d, "TDEPACUM")),
          res(fieldAt(d, "RESIDUAL")), vas(fieldAt(d, "VALORINIAS")), avs(fieldAt(d, "AVALORINIS")),
          das(fieldAt(d, "DEPACUMAS")), ads(fieldAt(d, "ADEPACUMS")), gs(fieldAt(d, "DEPGESTS")),
          ts(fieldAt(d, "TDEPACUMS")), ress(fieldAt(d, "RESIDUALS")) {}
};


// The rate recorded with the month for an asset of life `L` months.
Decimal recordedRateOf(int dPorItem, int L, const Category& c);

// D_POR_ITEM of the year folder's EMPRESAS row (0 without one).
int readDPorItem(const QString& folder);

// Values the stamped working row `w` (AF_ITEMM structure) for the month with
// the flags and rate of category `c`: the month's results, the remaining
// life, the used-up mark, the recorded rate and the index kind.
void valueRow(Record& w, const ItemsFields& fm, const ResultFields& m, const Category& c, int dPorItem, int kind,
              int perDayDay);

}  // namespace valuation::detail
