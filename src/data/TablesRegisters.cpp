// The asset register, the valuation rows with the month control and their
// archives, and the movement registers (additions, receptions, disposals,
// transfers, inventories).
#include "TablesBuild.h"

namespace data::defs {

// AF_ITEMS: 81 fields, 873 bytes with the deletion mark. Every width is fixed
// by the asset register's record layout.
const std::vector<FieldDef>& itemsFields() {
    static const std::vector<FieldDef> f = {
        C("CNO_CODIGO", 20), N("NO_DISTR", 2), C("CORRE", 5), N("NO_RECE", 10),
        N("ANIO", 4), N("NO_FINAN", 3), N("NO_UBICA", 4), N("NO_RUBRO", 10),
        N("NO_SRUBRO", 4), N("NO_RESPO", 10), N("NO_RESPOA", 10), C("NO_ITEM", 4),
        C("DESCRIP", 254), D("FE_HIS"), N("TASA_HIS", 6, 3), N("UFV_HIS", 9, 6),
        D("FE_COMP"), N("TASA", 6, 3), N("UFV", 9, 6), N("VAL_SUS", 12, 2),
        N("DA_SUS", 12, 2), N("VAL_BS", 15, 2), N("DA_BS", 15, 2), N("VALORINI", 15, 2),
        N("VALORINIS", 12, 2), N("VALORINIA", 15, 2), N("VALORINIAS", 12, 2), N("DEPACUM", 15, 2),
        N("DEPACUMS", 12, 2), N("TDEPACUM", 15, 2), N("TDEPACUMS", 12, 2), N("VIDUTILM", 3),
        N("VIDRESTM_H", 3), N("VIDRESTM", 3), N("SW_VAL_LIB", 1), D("FE_INI"),
        N("TC_INI", 6, 3), N("UFV_INI", 9, 6), D("FE_FIN"), N("TC_FIN", 6, 3),
        N("UFV_FIN", 9, 6), N("NMESES", 2), L("REVALUO"), N("GRUPO", 1),
        N("TIPO_ALTA", 1), N("DEPRECIAR", 1), N("ACTUALIZAR", 1), N("COEFICIENT", 5, 2),
        N("ANIO_GEST", 4), N("NO_MES", 2), N("NEW_ALTA", 1), N("TC_UFV", 1),
        N("MONEDA", 1), N("GEST_ACTUA", 1), C("CODIGO", 12), N("NO_LOCAL", 4),
        N("NO_UGRAL", 4), N("NO_NUCLEO", 4), N("NO_DIVI", 4), C("ESTADO", 15),
        C("ESTADOX", 10), N("UNOS", 10), C("NOM_IMAGEN", 15), C("CNO_PLACA", 20),
        N("DATO_MALO", 1), N("VALORINI_0", 1), N("VIDRESTM_0", 1), N("VIDUTILM_0", 1),
        N("SOLO_ANIO", 4), N("CANTIDAD", 5), C("RUTA_IMAGE", 35), C("NOM_IMAGE", 20),
        C("EXT_IMAGE", 5), L("COD_AUTO"), L("PREFIJO_CD"), N("NO_TRANS", 10),
        D("FE_TRANS"), N("RESIDUAL_P", 15, 2), N("DIFERENCIA", 15, 2), N("VAL_ABS", 15, 2),
        N("NRO", 10),
    };
    return f;
}

// AF_ITEMM: every field of AF_ITEMS (same names, types, widths, same order,
// so the closing's copy by name loses nothing), then the month's state and
// results. Order of the added fields: state first, then the result pairs in
// the order the run computes them. 873 + 1 + 5 × (15 + 12) = 1009 bytes.
const std::vector<FieldDef>& itemmFields() {
    static const std::vector<FieldDef> f = join(itemsFields(), {
        C("PROCESADO", 1),
        N("AVALORINI", 15, 2), N("AVALORINIS", 12, 2),
        N("ADEPACUM", 15, 2), N("ADEPACUMS", 12, 2),
        N("DEPACUMA", 15, 2), N("DEPACUMAS", 12, 2),
        N("DEPGEST", 15, 2), N("DEPGESTS", 12, 2),
        N("RESIDUAL", 15, 2), N("RESIDUALS", 12, 2),
    });
    return f;
}

namespace {

// The twelve-row month control. Chosen widths: NOM_MES 15 (the longest month
// name, "SEPTIEMBRE", has 10); NO_ANIO 4; TC_INI/TC_FIN N10.5, the precision
// of the exchange-rate table CN_TC; UFV_INI/UFV_FIN N12.6, as CN_UFV.
// No index: the storage order (January to December) is the roll order.
TableDef ctrlm() {
    return Table("AF_CTRLM", {
        N("NO_MES", 2), C("NOM_MES", 15), N("NO_ANIO", 4), C("PROCESADO", 1),
        N("TC_UFV", 1), N("SW_ACT_FE", 1), D("FE_INI"), D("FE_FIN"),
        N("TC_INI", 10, 5), N("TC_FIN", 10, 5), N("UFV_INI", 12, 6), N("UFV_FIN", 12, 6),
        N("SW_REP_CTA", 1),
    });
}

}  // namespace

void addRegisterTables(std::vector<TableDef>& out) {
    // Tags of the asset register, in creation order.
    out.push_back(Table("AF_ITEMS", itemsFields(), {
        Tag("DISTCORR", "STR(NO_DISTR,10)+STR(NO_RUBRO,10)+STR(NO_SRUBRO,10)+CORRE"),
        Tag("CNO_CODIGO", "CNO_CODIGO"),
    }));
    // Valuation rows: no index; rows are found by NO_MES, NO_DISTR and code.
    out.push_back(Table("AF_ITEMM", itemmFields()));
    // Archives of the closing: copies of the register and of the closed
    // month's valuation rows, same structures, no index.
    out.push_back(Table("AF_ITEMSM", itemsFields()));
    out.push_back(Table("AF_CIERR", itemmFields()));
    out.push_back(ctrlm());
}

}  // namespace data::defs
