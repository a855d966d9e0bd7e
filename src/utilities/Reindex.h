#pragma once
// af_index: the index maintenance of the fiscal-year folder. The store keeps
// the index tags in memory, built from the tag catalogue of the table
// declarations whenever a table is opened, so nothing index-like lives on
// disk except compound index files left by other programs, which this
// program never updates: they are stale and are erased. The run checks that
// every table of the catalogue is whole and carries the fields of its tags,
// builds every tag once, and compacts the chart of accounts, the two rate
// tables and CN_TIPO, removing their rows marked deleted for good. It needs
// every table of the catalogue for itself.

#include "shell/Messages.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace utilities {

struct IndexedTable {
    QString name;
    bool compacted = false;
};
// The tables of the tag catalogue in processing order.
const std::vector<IndexedTable>& indexedTables();

struct ReindexOutcome {
    enum class Status { Done, Refused } status = Status::Refused;
    int removedRows = 0;     // rows marked deleted removed by the compaction
    QStringList problems;    // tables that could not be rebuilt, and why
    shell::Notice notice;    // empty text when there is nothing to tell
};

// The whole run: exclusive use of every table of the catalogue first (a
// table held elsewhere refuses the run before anything changes), then table
// by table in catalogue order. The wait message is shown meanwhile.
ReindexOutcome rebuildIndexes(const QString& yearFolder, shell::Messenger& msg);

namespace text {
inline const QString kReindexTitle = QStringLiteral("MANTENIMIENTO DE ÍNDICES");
inline const QString kReindexInstruction = QStringLiteral(
    "Para el mantenimiento de INDICES, debe realizar desde el computador principal. Si está trabajando en RED,  "
    "deben abandonar el sistema los demas usuarios.");
inline const QString kProcessing =
    QStringLiteral("P R O C E S A N D O... ") + QStringLiteral("\n\n") + QString(11, u' ') + QStringLiteral("Espere...");
}  // namespace text

}  // namespace utilities
