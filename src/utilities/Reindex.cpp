/*
 * Rebuilds the indexes of a year folder in two passes over one fixed table list. The first pass
 * opens the existing tables exclusively and gives up if one cannot be had, while nothing has been
 * changed. The second erases leftover index files, compacts the tables flagged for it and builds
 * the declared tags. Trouble with a single table is collected as text and the run goes on to the
 * next.
 */
#include "Reindex.h"

#include "data/Table.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace utilities {

using data::OpenMode;
using data::Table;
using data::TableError;
using shell::Icon;
using shell::Notice;

// The position in this list matters: rebuildIndexes keeps its open tables in a vector with the
// same indexes. The flag is true for the four CN_ tables, whose deleted rows are packed away.
const std::vector<IndexedTable>& indexedTables() {
    static const std::vector<IndexedTable> t = {
        {QStringLiteral("AF_DISTR"), false},  {QStringLiteral("AF_RUBRO"), false},
        {QStringLiteral("AF_SRUBRO"), false}, {QStringLiteral("AF_NUCLEO"), false},
        {QStringLiteral("AF_UGRAL"), false},  {QStringLiteral("AF_UBICA"), false},
        {QStringLiteral("AF_DIVI"), false},   {QStringLiteral("AF_FINAN"), false},
        {QStringLiteral("AF_RESPO"), false},  {QStringLiteral("AF_LOCAL"), false},
        {QStringLiteral("AF_ITEMS"), false},  {QStringLiteral("AF_RECEP"), false},
        {QStringLiteral("AF_BAJAS"), false},  {QStringLiteral("AF_TRANS"), false},
        {QStringLiteral("AF_IFISICO"), false}, {QStringLiteral("AF_PARTIDA"), false},
        {QStringLiteral("CN_PCTAS"), true},   {QStringLiteral("CN_TC"), true},
        {QStringLiteral("CN_UFV"), true},     {QStringLiteral("CN_TIPO"), true},
    };
    return t;
}

namespace {

// Why a table cannot be had for this run alone: held by another user, or
// (a read-only file) not usable exclusively at all.
QString busyText(const QString& table, const TableError& e) {
    // The cause is recognised by the wording of the exception, so this text must stay in step with
    // the message the table layer throws. Other messages are passed on inside the general
    // sentence.
    if (!e.message().contains(QLatin1String("otro usuario")))
        return QStringLiteral("ERROR!!! %1; no se modificó ningún dato").arg(e.message());
    return QStringLiteral("ERROR!!! El archivo %1 está siendo usado por otro usuario. "
                          "Los demás usuarios deben abandonar el sistema; no se modificó ningún dato")
        .arg(table.toUpper());
}

// Compound index files of a table (any letter case).
void eraseIndexFiles(const QString& folder, const QString& name) {
    // Names are compared without regard to case because a case-sensitive file system may hold both
    // af_rubro.cdx and AF_RUBRO.CDX; each match is removed. The first file that cannot be removed
    // throws, which ends the work on that table only.
    const QString wanted = name + QStringLiteral(".CDX");
    const QDir dir(folder);
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.compare(wanted, Qt::CaseInsensitive) == 0 && !QFile::remove(dir.filePath(e)))
            throw TableError(QStringLiteral("No se pudo borrar el índice %1").arg(dir.filePath(e)));
}

}  // namespace

ReindexOutcome rebuildIndexes(const QString& yearFolder, shell::Messenger& msg) {
    ReindexOutcome out;

    // Every table for this run alone, before anything changes.
    std::vector<std::unique_ptr<Table>> held(indexedTables().size());
    for (size_t i = 0; i < indexedTables().size(); ++i) {
        const QString& name = indexedTables()[i].name;
        // An absent table does not refuse the run; its slot stays null and the second pass reports
        // it.
        if (!Table::exists(yearFolder, name)) continue;
        try {
            held[i] = Table::open(yearFolder, name, OpenMode::Exclusive);
        } catch (const TableError& e) {
            out.notice = Notice{busyText(name, e), text::kReindexTitle, Icon::Exclamation, {}};
            // Returning destroys the tables opened so far, and the status is still the initial
            // Refused.
            return out;
        }
    }

    msg.wait(text::kProcessing, 0, true);
    for (size_t i = 0; i < indexedTables().size(); ++i) {
        const IndexedTable& step = indexedTables()[i];
        Table* t = held[i].get();
        if (!t) {
            out.problems << QStringLiteral("No existe la tabla %1").arg(step.name);
            continue;
        }
        // This check comes before the erasing and packing so that a damaged table is reported and
        // left untouched.
        if (!t->damage().isEmpty()) {
            out.problems << t->damage();
            continue;
        }
        try {
            eraseIndexFiles(yearFolder, step.name);
            if (step.compacted) {
                const int deleted = t->deletedCount();
                if (deleted > 0) {
                    t->pack();
                    // Counted after pack() returns, so a pack that throws adds nothing to the
                    // total.
                    out.removedRows += deleted;
                }
            }
            const data::TableDef* declared = data::findTableDef(step.name);
            // A table without a declaration has no tags to build, but its index file and deleted
            // rows have been dealt with by now.
            if (!declared) continue;
            for (const data::TagDef& tag : declared->tags) {
                if (!t->hasTag(tag.name)) {
                    out.problems << QStringLiteral("La tabla %1 no tiene los campos del índice %2 (%3)")
                                        .arg(step.name, tag.name, tag.expression);
                    continue;
                }
                t->orderedAll(tag.name);   // builds the tag over every row
            }
        } catch (const TableError& e) {
            out.problems << e.message();
        }
    }
    held.clear();
    msg.clearWait();

    // Done means the run went through, even with problems; those show only in the list and the
    // notice.
    out.status = ReindexOutcome::Status::Done;
    if (!out.problems.isEmpty())
        out.notice = Notice{QStringLiteral("No se pudo completar el mantenimiento de índices:\n\n") +
                                out.problems.join(QLatin1Char('\n')),
                            text::kReindexTitle, Icon::Exclamation, {}};
    return out;
}

}  // namespace utilities
