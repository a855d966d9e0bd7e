#include "CountSheet.h"

#include "InventoryRules.h"
#include "shell/Diario.h"

namespace inventory {

print::Report countSheetReport(const shell::Session& s, const std::map<QString, data::Value>& names) {
    print::Report report = print::Report::load(kCountSheet);
    if (!report.ok()) return report;
    shell::MemoryValues v{
        {QStringLiteral("diario1"), s.diario1.isEmpty() ? s.empresa_ : s.diario1},
        {QStringLiteral("diario2"), s.diario2.isEmpty() ? s.ciudad_.trimmed() + "-" + s.pais_.trimmed() : s.diario2},
        {QStringLiteral("diario3"), s.diario3.isEmpty() ? s.fecha_inie.toString(QStringLiteral("dd/MM/yyyy")) +
                                                               QStringLiteral("  AL  ") +
                                                               s.fecha_fine.toString(QStringLiteral("dd/MM/yyyy"))
                                                         : s.diario3},
        {QStringLiteral("gestione"), s.gestione.isEmpty() ? s.gestion : s.gestione},
        {QStringLiteral("ciudade"), s.ciudade.isEmpty() ? s.ciudad_ : s.ciudade},
        {QStringLiteral("fecha_inie"), s.fecha_inie},
        {QStringLiteral("fecha_fine"), s.fecha_fine},
    };
    try {
        shell::loadDiarioInto(s.folder, v);
    } catch (const data::TableError&) {
    }
    report.setVariables(v);
    std::map<QString, data::Value> header;
    for (const char* name : {"NOM_IFDISTR", "NOM_IFNUCLE", "NOM_IFUGRAL", "NOM_IFUBICA", "NOM_IFRESPO", "NOM_IFRESPA"})
        header[QString::fromLatin1(name)] = data::Value(QString());
    for (const auto& [name, value] : names) header[name] = value;
    report.setVariables(header);
    return report;
}

}  // namespace inventory
