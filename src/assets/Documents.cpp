/*
 * Builds what the print layouts consume: a one-row table of an asset's values, and sets of named
 * variables for header, footer and body texts. The row comes from an asset entry plus amounts the
 * caller has already worked out, while the variables come from the session, the AF_CODIG footer
 * lines and fixed Spanish wording. Each function returns a fresh object and keeps no state, so a
 * caller combines them as needed, as the disposal screen does when it merges the header variables
 * with its own. The field and variable names are the contract with the layouts, so renaming one
 * here means changing the layouts that use it.
 */
#include "Documents.h"

#include "catalogs/Footer.h"
#include "shell/Diario.h"

namespace assets {

using data::Decimal;
using data::Value;

// The amounts are taken from `a` as given; only the two net values are worked out here, as value
// less accumulated depreciation: 1000 in VAL_BS and 250 in DA_BS give 750 in RES_BS.
print::MemoryRows documentRow(const AssetEntry& e, const Amounts& a) {
    // Any kind from 2 upwards gets the second text, while 0 or a negative kind leaves NOM_TIPO
    // empty although TIPO_ALTA still carries the number.
    const QString kind = e.kind == 1   ? QStringLiteral("1-Bienes Nuevos ")
                         : e.kind >= 2 ? QStringLiteral("2-Revalorizado ó Bienes Usados ")
                                       : QString();
    // Names and values stand in pairs so that a field can be added or moved in one place. An
    // invalid date gives ANIO 0, and any currency other than 2 is labelled Bs.
    std::vector<std::pair<QString, Value>> f = {
        {"CNO_CODIGO", e.code.trimmed()},  {"NO_DISTR", e.unit},
        {"NOM_DISTR", e.unitName.trimmed()}, {"NO_RECE", Decimal(e.receipt)},
        {"TIPO_ALTA", e.kind},             {"NOM_TIPO", kind},
        {"FE_HIS", e.date},                {"ANIO", e.date.isValid() ? e.date.year() : 0},
        {"UFV_HIS", e.ufv},                {"TASA_HIS", e.rate},
        {"MONEDA", e.currency},            {"NOM_MONEDA", e.currency == 2 ? QStringLiteral("$us") : QStringLiteral("Bs.")},
        {"VAL_BS", a.valBs},               {"DA_BS", a.daBs},
        {"RES_BS", a.valBs - a.daBs},      {"VAL_SUS", a.valSus},
        {"DA_SUS", a.daSus},               {"RES_SUS", a.valSus - a.daSus},
        {"NO_RUBRO", Decimal(e.rubro)},    {"NOM_RUBRO", e.rubroName.trimmed()},
        {"NO_SRUBRO", Decimal(e.srubro)},  {"NOM_SRUBRO", e.srubroName.trimmed()},
        {"DEPRECIAR", e.depreciar},        {"ACTUALIZAR", e.actualizar},
        {"COEFICIENT", e.coefficient},     {"VIDUTILM", e.life},
        {"VIDRESTM_H", e.remaining},       {"ESTADO", e.estado.trimmed()},
        {"CNO_PLACA", e.placa.trimmed()},  {"CORRE", e.corre1.trimmed()},
        {"CANTIDAD", e.quantity},
        {"NO_NUCLEO", Decimal(e.nucleo)},  {"NOM_NUCLEO", e.nucleoName.trimmed()},
        {"NO_UGRAL", Decimal(e.ugral)},    {"NOM_UGRAL", e.ugralName.trimmed()},
        {"NO_UBICA", Decimal(e.ubica)},    {"NOM_UBICA", e.ubicaName.trimmed()},
        {"NO_DIVI", Decimal(e.divi)},      {"NOM_DIVI", e.diviName.trimmed()},
        {"NO_FINAN", Decimal(e.finan)},    {"NOM_FINAN", e.finanName.trimmed()},
        {"NO_RESPO", Decimal(e.respo)},    {"NOM_RESPO", e.respoName.trimmed()},
        {"CARGO", e.respoCargo.trimmed()}, {"NO_RESPOA", Decimal(e.respoA)},
        {"NOM_RESPOA", e.respoAName.trimmed()}, {"CARGOA", e.respoACargo.trimmed()},
        {"DESCRIP", e.description.trimmed()},
    };
    QStringList names;
    std::vector<Value> values;
    // One pass fills both lists, so the value at each position belongs to the name at the same
    // position; the row added below carries no names of its own.
    for (auto& [n, v] : f) {
        names << n;
        values.push_back(v);
    }
    print::MemoryRows rows(names);
    rows.add(std::move(values));
    return rows;
}

print::Variables headerVariables(const shell::Session& s) {
    print::Variables v;
    for (const auto& [name, value] : shell::sessionDiario(s)) v.set(name, value);
    return v;
}

// The fixed pieces bring their own blanks, so the city is trimmed to keep a single blank before "
// en fecha ".
QString actaOpening(const QString& city, const QDate& date) {
    return QStringLiteral("En la ciudad de ") + city.trimmed() + QStringLiteral(" en fecha ") +
           data::dmy(date) +
           QStringLiteral(" se procede a la recepción y entrega de un bien de uso ");
}

namespace {
void setFooters(print::Variables& v, const catalogs::FooterVariables& f) {
    for (const auto& [name, value] : f) v.set(name, value);
}
}  // namespace

// The nucleo name serves as the city of the opening sentence, and the entry's own date as its
// date.
print::Variables actaVariables(const AssetEntry& e, data::Table& codig, const QString& lcImage,
                               const QString& rutaImage) {
    print::Variables v;
    setFooters(v, catalogs::footerVariables(catalogs::FooterDocument::ReceptionCertificate, codig));
    v.set(QStringLiteral("TXT1"), actaOpening(e.nucleoName, e.date));
    v.set(QStringLiteral("TXT2"), QStringLiteral("de acuerdo al siguiente detalle :"));
    v.set(QStringLiteral("PARRAFO1"),
          QStringLiteral("La presente acta de recepción y entrega de bienes demuestra la asignación de bienes "
                         "de uso (Activo Fijo) que la empresa efectúa al funcionario para la realización de las "
                         "funciones y tareas para las cuales ha sido contratado."));
    v.set(QStringLiteral("PARRAFO2"),
          QStringLiteral("La asignación de bienes genera en el funcionario la consiguiente responsabilidad sobre "
                         "el debido uso, custodia y mantenimiento de los mismos; la pérdida, destrucción, maltrato "
                         "o negligencia será imputada a su persona. "));
    // This sentence runs on into PARRAFO4, so the two texts must be edited together and printed
    // one after the other.
    v.set(QStringLiteral("PARRAFO3"),
          QStringLiteral("Asimismo, el funcionario que ahora tiene a su cargo dichos bienes, por ningún concepto "
                         "podrá prestarlos o transferirlos por cuenta propia, en tal caso la empresa asumirá "
                         "acciones de acuerdo a ley, efectuando las denuncias "));
    v.set(QStringLiteral("PARRAFO4"), QStringLiteral("civiles y/o penales que correspondan."));
    v.set(QStringLiteral("PARRAFO5"),
          QStringLiteral("Para efectos de determinar al usuario responsable, en conformidad firma el presente acta:"));
    v.set(QStringLiteral("lcImage_"), lcImage);
    v.set(QStringLiteral("Ruta_Image_"), rutaImage);
    return v;
}

print::Variables docAltaVariables(data::Table& codig) {
    print::Variables v;
    setFooters(v, catalogs::footerVariables(catalogs::FooterDocument::Addition, codig));
    return v;
}

// Uses the same variable name for the picture as the reception certificate does.
print::Variables labelVariables(const QString& lcImage) {
    print::Variables v;
    v.set(QStringLiteral("lcImage_"), lcImage);
    return v;
}

}  // namespace assets
