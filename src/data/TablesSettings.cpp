// The company register and its year copy, the one-row settings tables, the
// users and their option list, the daily rate tables and the table list.
#include "TablesBuild.h"

namespace data::defs {

// EMPRESAS: the register at the installation root (title row and year rows)
// and the one-row year copy in every year folder; same fields.
// Field order: company identity and data first, then the folder names, then
// the fiscal period, then the marks.
// Chosen widths: PAIS C20; NO_TELF N10 (telephone numbers have at most
// 8 digits); NO_CI_RESP text C15 (identity numbers may carry letters, as
// "1234567 LP"); INICIO, FINAL and MM_VIGENTE N2; D_POR_ITEM N1; NO_REG N10.
// 785 bytes with the deletion mark.
const std::vector<FieldDef>& empresasFields() {
    static const std::vector<FieldDef> f = {
        C("COD_EMP", 2), C("TIT", 1),
        C("EMPRESA", 150), C("RAZON_S", 150), C("CIUDAD", 15), C("PAIS", 20),
        C("DIRECCION", 100), C("DIR", 100), N("NO_TELF", 10), N("NO_RUC", 15),
        C("PTRONAL", 20), C("NO_CNS", 20), C("NOM_RESP", 40), C("NO_CI_RESP", 15),
        C("DIR1", 8), C("SDIR1", 8), C("SDIR2", 4), C("GESTION", 4), C("DIR_FILES", 5),
        N("INICIO", 2), N("FINAL", 2), D("FECHA_INI"), D("FECHA_FIN"), N("MM_VIGENTE", 2),
        L("EMP_DELE"), N("D_POR_ITEM", 1), N("NO_REG", 10),
    };
    return f;
}

namespace {

// CN_CODIG: one-row settings shared with the accounting module. Chosen widths:
// UMONETARIA C20 (a currency name, "DOLARES AMERICANOS"); EMPRESA C150 as in
// EMPRESAS; NIT N15 as NO_RUC of EMPRESAS; the account codes C20 and names
// C60, as CODIGO and NOMBRE of the chart of accounts CN_PCTAS, so any chart
// row fits. The accounting module's own settings that this program never
// uses (ASCIIE, SIMBOLO, MONEDA, P_CF_IVA, P_RIU_C, P_RIT_C, PRINT_USUA,
// FAC_CDCTRL) come last with plain widths.
TableDef cnCodig() {
    return Table("CN_CODIG", {
        C("UMONETARIA", 20), N("NULO_CFIJO", 1), N("SW_CFIJO", 1),
        C("EMPRESA", 150), N("NIT", 15),
        C("COD_AF", 20), C("NOM_AF", 60), C("COD_DA", 20), C("NOM_DA", 60),
        C("COD_GASDEP", 20), C("NOM_GASDEP", 60), C("COD_AXI_I", 20), C("NOM_AXI_I", 60),
        C("COD_AXI_E", 20), C("NOM_AXI_E", 60), C("COD_DC_I", 20), C("NOM_DC_I", 60),
        C("COD_DC_E", 20), C("NOM_DC_E", 60),
        N("ASCIIE", 1), C("SIMBOLO", 5), N("MONEDA", 1), N("P_CF_IVA", 6, 2),
        N("P_RIU_C", 6, 2), N("P_RIT_C", 6, 2), N("PRINT_USUA", 1), N("FAC_CDCTRL", 1),
    });
}

// USUARIO: the users, no index. Chosen widths: USUARIO C20 (names are typed
// up to 12 characters); CLAVE C128, room for the salted hash text (the hash
// strings need fewer than 128 characters) and for the legacy form; CLAVE1
// C100, one character per option row (the template has one row per menu bar,
// 50 rows, so a hundred leaves room for more options); NO_USUARIO N3.
TableDef usuario() {
    return Table("USUARIO", {
        C("USUARIO", 20), C("CLAVE", 128), C("CLAVE1", 100), N("NO_USUARIO", 3),
    });
}

// CN_OPCIO: the option list, row k owns character k of a rights string.
// The three fields the rights editor shows come first; then the module
// number and the menu bar the row governs. Chosen widths: NOM_MODULO C40
// (the caption of the bar's pull-down menu, the longest has 32 characters),
// NOM_OPCION C60, NO_MODULOS N2, NOM_BAR C15 (popup names, the longest has
// 11 characters), NO_BAR N3.
TableDef cnOpcio() {
    return Table("CN_OPCIO", {
        C("NOM_MODULO", 40), C("NOM_OPCION", 60), N("UNO_CERO", 1),
        N("NO_MODULOS", 2), C("NOM_BAR", 15), N("NO_BAR", 3),
    });
}

// AF_CODIG: one-row settings of the fixed-asset module, no index.
// Chosen widths: RUTA_IMAGE C35, the width of the same field in the asset
// register (the longest value, "\VOLMINAR\99-EMPRE\IMAGEN\", has 26
// characters); TC_UFV N1; the footer lines C35 as given.
TableDef afCodig() {
    return Table("AF_CODIG", {
        C("RUTA_IMAGE", 35), L("COD_AUTO"), L("PREFIJO_CD"), N("TC_UFV", 1),
        C("NOMPPSF1", 35), C("NOMPPSF2", 35), C("NOMPPSF3", 35), C("NOMPPSF4", 35),
        C("TNOMPPSF3", 35), C("TNOMPPSF4", 35),
        C("NOMPPRC1", 35), C("NOMPPRC2", 35), C("NOMPPRC3", 35), C("NOMPPRC4", 35),
        C("TNOMPPRC3", 35), C("TNOMPPRC4", 35),
        C("NOMPPNI1", 35), C("NOMPPNI2", 35),
        C("NOMPPTR1", 35), C("NOMPPTR2", 35), C("NOMPPTR3", 35), C("NOMPPTR4", 35),
        C("TNOMPPTR4", 35),
    });
}

}  // namespace

void addSettingsTables(std::vector<TableDef>& out) {
    // Root register: tag Sdir1 unique (one entry per company folder, the
    // title row), tag Sdir2 by start year. The year copy has the same name;
    // its single row makes the tags harmless.
    out.push_back(Table("EMPRESAS", empresasFields(), {
        Tag("Sdir1", "SDIR1", true),
        Tag("Sdir2", "SDIR2"),
    }));
    // Backup copy of the year copy, written by the backup screens; no index.
    out.push_back(Table("CN_EMPRESAS", empresasFields()));
    out.push_back(cnCodig());
    out.push_back(usuario());
    out.push_back(cnOpcio());
    out.push_back(afCodig());
    // Daily rates. Chosen widths: TC N10.5 (5 decimals, rates up to
    // 9999.99999); UFV and UFV_GESANT N12.6 (6 decimals).
    out.push_back(Table("CN_TC", {D("FECHA"), N("TC", 10, 5)}, {Tag("FECHA", "FECHA")}));
    out.push_back(Table("CN_UFV", {D("FECHA"), N("UFV", 12, 6), N("UFV_GESANT", 12, 6)},
                        {Tag("FECHA", "FECHA")}));
    // AF_DBFS: the list of tables that the import and the module opening
    // replace from another folder. CAMPO C12: a bare table name (at most
    // ten characters) without extension.
    out.push_back(Table("AF_DBFS", {C("CAMPO", 12)}));
}

}  // namespace data::defs
