// The catalogs (categories, asset types, the location hierarchy, persons,
// divisions, projects) and the lists that come with the data.
#include "TablesBuild.h"

namespace data::defs {

namespace {

// Names are typed in boxes of at most 60 characters; every name field and
// every copy of a parent's name is 60 wide so no copy is ever cut.
constexpr int kName = 60;

}  // namespace

void addCatalogTables(std::vector<TableDef>& out) {
    // Units, divisions, projects. Code widths are those the asset register
    // gives the same columns (unit 2, project 3, division 4 digits), so a
    // code the catalog holds always fits the register.
    out.push_back(Table("AF_DISTR", {N("NO_DISTR", 2), C("NOM_DISTR", kName)},
                        {Tag("NO_DISTR", "NO_DISTR")}));
    out.push_back(Table("AF_DIVI", {N("NO_DIVI", 4), C("NOM_DIVI", kName)},
                        {Tag("No_divi", "NO_DIVI")}));
    out.push_back(Table("AF_FINAN", {N("NO_FINAN", 3), C("NOM_FINAN", kName)},
                        {Tag("NO_FINAN", "NO_FINAN")}));

    // Location hierarchy: each row repeats its ancestors' numbers and names.
    // Number widths as in the asset register (2, 4, 4, 4).
    out.push_back(Table("AF_NUCLEO", {
        N("NO_DISTR", 2), C("NOM_DISTR", kName), N("NO_NUCLEO", 4), C("NOM_NUCLEO", kName),
    }, {Tag("CODIGO", "STR(NO_DISTR,10)+STR(NO_NUCLEO,10)")}));
    out.push_back(Table("AF_UGRAL", {
        N("NO_DISTR", 2), C("NOM_DISTR", kName), N("NO_NUCLEO", 4), C("NOM_NUCLEO", kName),
        N("NO_UGRAL", 4), C("NOM_UGRAL", kName),
    }, {Tag("CODIGO", "STR(NO_DISTR,10)+STR(NO_NUCLEO,10)+STR(NO_UGRAL,10)")}));
    out.push_back(Table("AF_UBICA", {
        N("NO_DISTR", 2), C("NOM_DISTR", kName), N("NO_NUCLEO", 4), C("NOM_NUCLEO", kName),
        N("NO_UGRAL", 4), C("NOM_UGRAL", kName), N("NO_UBICA", 4), C("NOM_UBICA", kName),
    }, {Tag("CODIGO", "STR(NO_DISTR,10)+STR(NO_NUCLEO,10)+STR(NO_UGRAL,10)+STR(NO_UBICA,10)")}));

    // Responsible persons. NOM_RESPO C60 and CARGO C50: the editor takes a
    // name of 40 and a position of 50 characters, the quick-add a name of 60
    // and a position of 40; the wider of each. The four location numbers are
    // used by the transfer screens' holder lists (register widths).
    out.push_back(Table("AF_RESPO", {
        N("NO_RESPO", 10), C("NOM_RESPO", kName), C("CARGO", 50),
        N("NO_DISTR", 2), N("NO_NUCLEO", 4), N("NO_UGRAL", 4), N("NO_UBICA", 4),
    }, {Tag("NO_RESPO", "NO_RESPO")}));

    // Accounting categories. Chosen widths: VIDAUTIL N2 (0 to 99 years);
    // COEFICIENT N6.2 so that the rate of a one-year life, 100.00, fits;
    // METODO C10 ("LINEAL").
    out.push_back(Table("AF_RUBRO", {
        N("NO_RUBRO", 10), C("NOM_RUBRO", 60), N("VIDAUTIL", 2), N("COEFICIENT", 6, 2),
        L("DEPRECIAR"), L("ACTUALIZAR"), C("PREFIJO_CD", 5), C("METODO", 10),
    }, {Tag("NO_RUBRO", "NO_RUBRO"), Tag("NOM_RUBRO", "UPPER(NOM_RUBRO)")}));

    // Asset types within a category. NO_SRUBRO N4 as in the asset register;
    // NOM_RUBRO C60, the category's name copy.
    out.push_back(Table("AF_SRUBRO", {
        N("NO_RUBRO", 10), N("NO_SRUBRO", 4), C("NOM_SRUBRO", 40), C("NOM_RUBRO", 60),
    }, {
        Tag("NO_RUBRO", "NO_RUBRO"),
        Tag("SRUBRO", "STR(NO_RUBRO,10)+STR(NO_SRUBRO,10)"),
        Tag("NOM_SRUBRO", "UPPER(LEFT(NOM_SRUBRO,15))"),
        Tag("NO_R_NOM_S", "STR(NO_RUBRO,10)+UPPER(LEFT(NOM_SRUBRO,15))"),
    }));

    // Lists that come with the data, read only.
    // Asset conditions: NOM_ESTADO C15, the width of ESTADO in the register
    // that receives the name; NO_ESTADO N2. No index.
    out.push_back(Table("AF_ESTADO", {N("NO_ESTADO", 2), C("NOM_ESTADO", 15)}));
    // Disposal reasons: NOM_BAJA C70, the width of MOTIVO in the disposal
    // register and in the report template; NO_BAJA N4. No index.
    out.push_back(Table("AF_BAJA", {C("NOM_BAJA", 70), N("NO_BAJA", 4)}));
    // Spending groups of the categories (NO_RUBRO as in AF_RUBRO).
    out.push_back(Table("AF_PARTIDA", {N("NO_RUBRO", 10), C("CNO_PARTID", 5), C("NOM_PARTID", 50)},
                        {Tag("Rubro", "NO_RUBRO"), Tag("CNO_PARTID", "CNO_PARTID")}));
    // Chart of accounts of the accounting system. Chosen widths: CODIGO C20
    // (dotted codes such as "1.2.3.01.001"), NOMBRE C60, CLV C1 ("S" marks a
    // detail account), MONEDA N1.
    out.push_back(Table("CN_PCTAS", {C("CODIGO", 20), C("NOMBRE", 60), C("CLV", 1), N("MONEDA", 1)},
                        {Tag("CODIGO", "CODIGO")}));
}

}  // namespace data::defs
