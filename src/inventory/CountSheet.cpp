/*
 * Loads the layout and sets its variables in two passes, session values before names; a layout
 * that fails to load goes back at once.
 */
#include "CountSheet.h"

#include "InventoryRules.h"
#include "shell/Diario.h"

namespace inventory {

print::Report countSheetReport(const shell::Session& s, const std::map<QString, data::Value>& names) {
    print::Report report = print::Report::load(kCountSheet);
    if (!report.ok()) return report;
    report.setVariables(shell::reportHeader(s));
    std::map<QString, data::Value> header;
    for (const char* name : {"NOM_IFDISTR", "NOM_IFNUCLE", "NOM_IFUGRAL", "NOM_IFUBICA", "NOM_IFRESPO", "NOM_IFRESPA"})
        header[QString::fromLatin1(name)] = data::Value(QString());
    // Given names overwrite the blanks, so this loop has to follow the one above.
    for (const auto& [name, value] : names) header[name] = value;
    report.setVariables(header);
    return report;
}

}  // namespace inventory
