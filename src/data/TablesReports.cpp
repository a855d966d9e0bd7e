// The report template and the accounting system's tables that live in the
// year folder.
#include "TablesBuild.h"

namespace data::defs {

namespace {

// AF_REPOR: the empty report template whose structure every report copies;
// 112 fields in this order. Where the template would be narrower than the
// register or catalog field it receives by name, it is widened so that no
// value is cut: NO_FINAN N3 (not 2), NO_UBICA N4 (not 3), NO_SRUBRO N4 (not
// 3), NO_DIVI N4 (not 2), as in the asset register; the names NOM_FINAN,
// NOM_DISTR, NOM_RESPO, NOM_RESPOA (not 30), NOM_DIVI, NOM_UGRAL,
// NOM_NUCLEO and the side-file copies NOM_CIUD, NOM_EDIF, NOM_OFIC,
// NOM_PROY (not 50) C60 as the catalogs' names; CARGO and CARGOA C50 (not
// 40) as the persons' positions.
TableDef repor() {
    return Table("AF_REPOR", {
        C("DETALLE", 254), N("CANTIDAD", 10), N("VALOR_BS", 15, 2), N("IMPBAJA_BS", 15, 2),
        C("CNO_CODIGO", 20), N("NO_MES", 2), C("COD_DISTR", 2), C("CORRE", 5),
        N("NO_RECE", 10), N("ANIO", 4), N("NO_FINAN", 3), N("NO_DISTR", 2),
        N("NO_UBICA", 4), N("NO_DIVI", 4), N("NO_RUBRO", 10), N("NO_SRUBRO", 4),
        N("NO_RESPO", 10), N("NO_RESPOA", 10), N("NO_LOCAL", 4), N("NO_UGRAL", 4),
        N("NO_NUCLEO", 4), N("NO_CIUD", 4), N("NO_EDIF", 4), N("NO_OFIC", 4),
        N("NO_PROY", 4), N("COEFICIENT", 5, 2), C("NO_TIPO", 3), N("NO_CI", 10),
        C("AP_PAT", 15), C("AP_MAT", 15), C("NOMBRE1", 15), C("NOMBRE2", 15),
        C("DESCRIP", 254), D("FE_HIS"), N("TASA_HIS", 6, 3), N("UFV_HIS", 9, 6),
        D("FE_COMP"), N("TASA", 6, 3), N("UFV", 9, 6), D("FE_BAJA"),
        N("TC_BAJA", 6, 3), N("UFV_BAJA", 9, 6), D("FE_REP"), N("TC_REP", 6, 3),
        N("UFV_REP", 9, 6), N("VAL_SUS", 12, 2), N("VAL_BS", 15, 2), N("VALORINI", 15, 2),
        N("VALORINIS", 15, 2), N("AVALORINI", 15, 2), N("AVALORINIS", 15, 2), N("VALORINIA", 15, 2),
        N("VALORINIAS", 15, 2), N("DEPACUM", 15, 2), N("DEPACUMS", 15, 2), N("ADEPACUM", 15, 2),
        N("ADEPACUMS", 15, 2), N("DEPACUMA", 15, 2), N("DEPACUMAS", 15, 2), N("DEPGEST", 15, 2),
        N("DEPGESTS", 15, 2), N("TDEPACUM", 15, 2), N("TDEPACUMS", 15, 2), N("RESIDUAL", 15, 2),
        N("RESIDUALS", 15, 2), N("VIDUTILM", 3), N("VIDCONS", 3), N("VIDRESTM", 3),
        C("RES_AMP", 35), C("OBSER", 35), C("MOTIVO", 70), C("NOM_FINAN", 60),
        C("NOM_DISTR", 60), C("NOM_UBICA", 70), C("NOM_DIVI", 60), C("NOM_RESPO", 60),
        C("NOM_RESPOA", 60), C("CARGO", 50), C("CARGOA", 50), C("NOM_RUBRO", 100),
        C("NOM_SRUBRO", 50), C("NOM_LOCAL", 60), C("NOM_UGRAL", 60), C("NOM_NUCLEO", 60),
        C("NOM_CIUD", 60), C("NOM_EDIF", 60), C("NOM_OFIC", 60), C("NOM_PROY", 60),
        C("ESTADO", 15), C("CNO_PLACA", 20), N("SW_VAL_LIB", 1), L("REVALUO"),
        D("FE_INI"), N("TC_INI", 6, 3), N("UFV_INI", 9, 6), D("FE_FIN"),
        N("TC_FIN", 6, 3), N("UFV_FIN", 9, 6), N("TIPO_ALTA", 1), N("NEW_ALTA", 1),
        N("TC_UFV", 1), C("CODIGO", 30), N("NO_ITEMS", 10), C("CNO_PARTID", 5),
        C("NOM_PARTID", 50), C("RUTA_IMAGE", 35), C("NOM_IMAGE", 20), C("EXT_IMAGE", 5),
        L("COD_AUTO"), L("PREFIJO_CD"), N("NO_TRANS", 10), D("FE_TRANS"),
    });
}

}  // namespace

void addReportTables(std::vector<TableDef>& out) {
    out.push_back(repor());
    // Tables of the accounting system kept in the year folder. Only what
    // this program needs of them is declared: the backup screens empty
    // CN_PDOS and CN_TDOS (one key field each); the index rebuild compacts
    // CN_TIPO and builds its tag on NO_TIPO_C (a type number and its name).
    out.push_back(Table("CN_PDOS", {N("NO_PDOS", 10)}));
    out.push_back(Table("CN_TDOS", {N("NO_TDOS", 10)}));
    out.push_back(Table("CN_TIPO", {N("NO_TIPO_C", 2), C("NOM_TIPO_C", 30)},
                        {Tag("NO_TIPO_C", "NO_TIPO_C")}));
}

}  // namespace data::defs
