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


// AF_ALTAS, the addition journal: the 44 fields the addition stores, in the
// order they are listed, then the two code marks; types and widths of the
// same-named register fields. No index.
TableDef altas() {
    auto f = pick(itemsFields(), {
        "CNO_CODIGO", "NO_DISTR", "NO_RECE", "TIPO_ALTA", "FE_HIS", "FE_COMP", "ANIO",
        "UFV_HIS", "UFV", "TASA_HIS", "TASA", "MONEDA", "VAL_BS", "VAL_SUS", "DA_BS",
        "DA_SUS", "VALORINI", "DEPACUM", "VALORINIS", "DEPACUMS", "NO_RUBRO", "NO_SRUBRO",
        "ACTUALIZAR", "DEPRECIAR", "COEFICIENT", "VIDUTILM", "VIDRESTM_H", "VIDRESTM",
        "ESTADO", "CNO_PLACA", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA", "NO_DIVI", "NO_FINAN",
        "DESCRIP", "NO_RESPO", "NO_RESPOA", "NOM_IMAGEN", "CORRE", "CANTIDAD", "GRUPO",
        "NEW_ALTA", "GEST_ACTUA", "PREFIJO_CD", "COD_AUTO"});
    return Table("AF_ALTAS", std::move(f));
}

// AF_RECEP, the reception records: the 31 fields the addition stores, then
// the two code marks. FE_RECE is the addition date; CORRE1 and CORRE2 hold
// five-digit correlatives, as CORRE.
TableDef recep() {
    const auto& it = itemsFields();
    std::vector<FieldDef> f = pick(it, {"CNO_CODIGO", "NO_DISTR", "NO_RECE", "TIPO_ALTA"});
    f.push_back(D("FE_RECE"));
    for (const auto& g : pick(it, {"ANIO", "UFV", "UFV_HIS", "TASA", "TASA_HIS", "MONEDA",
                                   "VAL_BS", "VAL_SUS", "DA_BS", "DA_SUS", "NO_RUBRO", "NO_SRUBRO",
                                   "ESTADO", "CNO_PLACA", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA",
                                   "NO_DIVI", "NO_FINAN", "NO_RESPO", "NO_RESPOA", "CANTIDAD",
                                   "NOM_IMAGEN", "CORRE"}))
        f.push_back(g);
    f.push_back(C("CORRE1", 5));
    f.push_back(C("CORRE2", 5));
    f.push_back(same(it, "PREFIJO_CD"));
    f.push_back(same(it, "COD_AUTO"));
    return Table("AF_RECEP", std::move(f), {Tag("NO_RECE", "STR(ANIO,10)+STR(NO_RECE,10)")});
}

// AF_BAJAS, the disposal register: every register field (same names, types,
// widths), then the disposal's own fields. Chosen widths: NO_BAJA N10;
// ANIOB N4; MOTIVO C70 and NO_MOTIVO N4, as NOM_BAJA and NO_BAJA of the
// reasons list; the frozen names as wide as the catalogs' names (C60, the
// asset type's C40), the positions C50 as CARGO of AF_RESPO.
TableDef bajas() {
    return Table("AF_BAJAS", join(itemsFields(), {
        N("NO_BAJA", 10), D("FE_BAJA"), N("ANIOB", 4), C("MOTIVO", 70), N("NO_MOTIVO", 4),
        D("FE_RECE"),
        C("NOM_DISTR", 60), C("NOM_FINAN", 60), C("NOM_DIVI", 60), C("NOM_NUCLEO", 60),
        C("NOM_UGRAL", 60), C("NOM_UBICA", 60), C("NOM_RUBRO", 60), C("NOM_SRUBRO", 40),
        C("NOM_RESPO", 60), C("CARGO", 50), C("NOM_RESPOA", 60), C("CARGOA", 50),
    }), {Tag("NO_BAJA", "STR(ANIOB,10)+STR(NO_BAJA,10)")});
}

// AF_TRANS: 55 fields, 1518 bytes with the deletion mark; every width is
// fixed by the transfer register's layout (names in 50 or 60 characters,
// VAL_BS 12.2 and TASA_HIS 8.2, narrower than the asset register's).
TableDef trans() {
    return Table("AF_TRANS", {
        C("CNO_CODIGO", 20), C("NOM_RUBRO", 50), C("DESCRIP", 254), N("S_N", 1),
        N("NO_DISTR", 2), C("NOM_DISTR", 60), C("CORRE", 5), N("NO_TRANS", 10),
        D("FE_TRANS"), N("ANIO", 4), N("NO_FINAN", 3), C("NOM_FINAN", 50),
        N("NO_NUCLEO", 4), C("NOM_NUCLEO", 50), N("NO_UGRAL", 4), C("NOM_UGRAL", 50),
        N("NO_UBICA", 4), C("NOM_UBICA", 50), N("NO_DIVI", 4), C("NOM_DIVI", 50),
        N("NO_RUBRO", 10), N("NO_SRUBRO", 4), C("NOM_SRUBRO", 50), N("NO_RESPO", 10),
        C("NOM_RESPO", 50), C("CARGO", 50), N("NO_RESPOA", 10), C("NOM_RESPOA", 50),
        C("CARGOA", 50), N("NO_DISTRD", 2), C("NOM_DISTRD", 60), N("NO_FINAND", 4),
        C("NOM_FINAND", 50), N("NO_NUCLEOD", 4), C("NOM_NUCLED", 50), N("NO_UGRALD", 4),
        C("NOM_UGRALD", 50), N("NO_UBICAD", 4), C("NOM_UBICAD", 50), N("NO_DIVID", 4),
        C("NOM_DIVID", 50), N("NO_RESPOD", 10), C("NOM_RESPOD", 50), C("CARGOD", 50),
        C("RUTA_IMAGE", 35), C("NOM_IMAGE", 20), C("EXT_IMAGE", 5), L("COD_AUTO"),
        L("PREFIJO_CD"), D("FE_HIS"), N("VAL_BS", 12, 2), N("VAL_SUS", 12, 2),
        N("TASA_HIS", 8, 2), N("VIDUTILM", 3), N("VIDRESTM", 3),
    }, {Tag("NO_TRAN", "STR(ANIO,10)+STR(NO_TRANS,10)")});
}

// AF_IFISICO, the inventory register: 92 fields in the register's order;
// the asset's fields take the register's widths, the month-result fields
// those of AF_ITEMM. NOM_RUBRO is C60 (not 50), the width of the category
// name it is filled from, so no name is cut.
TableDef ifisico() {
    const auto& it = itemmFields();
    std::vector<FieldDef> f = {
        same(it, "CNO_CODIGO"), C("NOM_RUBRO", 60), same(it, "DESCRIP"),
        N("CONTEO", 2), N("FALTANTE", 2), N("SOBRANTE", 2),
        N("AA_IFISICO", 4), N("NO_IFISICO", 10), D("FE_IFISICO"), N("NO_IFDISTR", 2),
        N("NO_IFNUCLE", 4), N("NO_IFUGRAL", 4), N("NO_IFUBICA", 4), N("NO_IFRESPO", 10),
        N("NO_IFRESPA", 10),
    };
    for (const auto& g : pick(it, {"ANIO_GEST", "NO_MES", "PROCESADO", "NO_DISTR", "CORRE",
                                   "NO_RECE", "ANIO", "NO_FINAN", "NO_UBICA", "NO_RUBRO",
                                   "NO_SRUBRO"}))
        f.push_back(g);
    f.push_back(C("NOM_SRUBRO", 50));
    for (const auto& g : pick(it, {
             "NO_RESPO", "NO_RESPOA", "NO_ITEM", "FE_HIS", "TASA_HIS", "UFV_HIS", "FE_COMP",
             "TASA", "UFV", "VAL_SUS", "DA_SUS", "VAL_BS", "DA_BS", "FE_INI", "TC_INI",
             "UFV_INI", "FE_FIN", "TC_FIN", "UFV_FIN", "NMESES", "VALORINI", "VALORINIS",
             "AVALORINI", "AVALORINIS", "VALORINIA", "VALORINIAS", "DEPACUM", "DEPACUMS",
             "ADEPACUM", "ADEPACUMS", "DEPACUMA", "DEPACUMAS", "DEPGEST", "DEPGESTS",
             "TDEPACUM", "TDEPACUMS", "RESIDUAL", "RESIDUALS", "VIDUTILM", "VIDRESTM_H",
             "VIDRESTM", "SW_VAL_LIB", "REVALUO", "GRUPO", "TIPO_ALTA", "DEPRECIAR",
             "ACTUALIZAR", "COEFICIENT", "NEW_ALTA", "TC_UFV", "GEST_ACTUA", "NO_LOCAL",
             "NO_UGRAL", "NO_NUCLEO", "NO_DIVI", "ESTADO", "CNO_PLACA", "DATO_MALO",
             "SOLO_ANIO", "CANTIDAD", "RUTA_IMAGE", "NOM_IMAGE", "EXT_IMAGE", "COD_AUTO",
             "PREFIJO_CD"}))
        f.push_back(g);
    return Table("AF_IFISICO", std::move(f), {Tag("AA_NoIF", "STR(AA_IFISICO,10)+STR(NO_IFISICO,10)")});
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
    out.push_back(altas());
    out.push_back(recep());
    out.push_back(bajas());
    out.push_back(trans());
    out.push_back(ifisico());
    // AF_LOCAL: a list keyed by NO_LOCAL (N4, as in the register) that no
    // screen reads; a name beside the key.
    out.push_back(Table("AF_LOCAL", {N("NO_LOCAL", 4), C("NOM_LOCAL", 60)},
                        {Tag("NO_LOCAL", "NO_LOCAL")}));
    // af_iteP_: opened by the asset screens only to copy its structure into
    // a scratch table that nothing fills; the code and unit are enough.
    out.push_back(Table("AF_ITEP_", pick(itemsFields(), {"CNO_CODIGO", "NO_DISTR"})));
}

}  // namespace data::defs
