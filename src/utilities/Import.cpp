/*
 * Replaces tables of the current year folder with those of another folder chosen by the user.
 * importData confirms the request, checks the path, compares the owners of both folders, and takes
 * hold of the tables that will change before it writes. New contents are prepared through one
 * TableReplacement, the rate marks are set, and a final commit puts the new files in place. Each
 * way out is reported through the ImportOutcome, whose notice carries the text to show and the
 * control to focus.
 */
#include "Import.h"

#include "data/Table.h"
#include "data/TableReplace.h"

#include <QFileInfo>

#include <vector>

namespace utilities {

using data::Record;
using data::Table;
using data::TableError;
using shell::Icon;
using shell::Notice;

namespace {

const QString kPathBox = QStringLiteral("txtrutae_");

QString noDataText(const QString& path) {
    return QStringLiteral("NO EXISTEN DATOS DE LA  VERSION  \"ACTIVOS FIJOS\"  (Versión Windows) EN LA RUTA ( ") +
           path + QStringLiteral(" )");
}

// Why a table cannot be had for this run alone: held by another user, or
// (a read-only file) not usable exclusively at all.
QString busyText(const data::TableReplacement::Busy& busy) {
    // The choice rests on the wording of the reason: only one that contains "otro usuario" gets
    // the usual busy-table message, and any other reason is shown itself. A change of that wording
    // would change the branch taken.
    if (!busy.why.contains(QLatin1String("otro usuario")))
        return QStringLiteral("ERROR!!! %1; no se modificó ningún dato").arg(busy.why);
    return data::busyTableText(busy.table);
}

// Why a listed table is not imported.
QString skipText(data::CopyChoice::Skip why) {
    switch (why) {
    case data::CopyChoice::Skip::NotAllowed:
        return QStringLiteral(": no se importa, no es un catálogo ni un registro de activos");
    case data::CopyChoice::Skip::NotInSource: return QStringLiteral(": no existe en la carpeta de origen");
    case data::CopyChoice::Skip::NotOwnFile:
        return QStringLiteral(": no se importa, no es un archivo propio de la carpeta de origen (es un enlace)");
    // Leaves the switch for the text after it, which says that the table is missing from the
    // current year.
    case data::CopyChoice::Skip::NotInFolder: break;
    }
    return QStringLiteral(": no existe en la gestión actual");
}

// TC_UFV: every row that does not hold 2 (the UFV) holds 1 (the rate).
void markRateIndex(Table& t, shell::Messenger& msg) {
    // A table without this column has nothing to mark and is not locked.
    if (t.def().fieldIndex(QStringLiteral("TC_UFV")) < 0) return;
    data::TableLock lock(t, msg);
    std::vector<int> change;
    t.forEach([&](int recno, const Record& r) {
        // Record numbers are collected first and replaced afterwards, so the table is not modified
        // while it is being walked. Values 0, 1, 2 and 3 end as 1, 1, 2 and 1.
        if (r.get(QStringLiteral("TC_UFV")).toInt() != 2) change.push_back(recno);
        return true;
    });
    for (int recno : change) t.replace(recno, {{QStringLiteral("TC_UFV"), data::Value(1)}});
    lock.release();
}

bool isRegister(const QString& name) {
    return name.compare(QLatin1String("AF_ITEMS"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("AF_ITEMM"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Removes one final separator of either kind, so "/datos/" becomes "/datos". A lone "/" is kept,
// since cutting it would leave no folder at all. Blank input gives an empty result.
QString sourceFolderOf(const QString& typedPath) {
    const QString p = typedPath.trimmed();
    if (p.isEmpty()) return {};
    if (!(p.endsWith(u'/') || p.endsWith(u'\\'))) return p;
    const QString f = p.size() > 1 ? p.chopped(1) : p;
    return f.isEmpty() ? QStringLiteral("/") : f;
}

// Collects what identifies the company and year of a folder. Whatever is not found stays empty, or
// 0 for the year, and ownerDifferences treats that as unknown.
FolderOwner folderOwner(const QString& folder) {
    FolderOwner o;
    try {
        for (const char* name : {"EMPRESAS", "CN_EMPRESAS"}) {
            if (!Table::exists(folder, QLatin1String(name))) continue;
            auto t = Table::open(folder, QLatin1String(name));
            const std::vector<int> rows = t->scan();
            // An existing but empty table does not end the search; the next name is tried.
            if (rows.empty()) continue;
            const Record r = t->read(rows.front());
            o.code = r.str(QStringLiteral("COD_EMP")).trimmed();
            o.name = r.str(QStringLiteral("EMPRESA")).trimmed();
            if (r.has(QStringLiteral("NO_RUC"))) {
                const data::Decimal nit = r.num(QStringLiteral("NO_RUC"));
                // A zero tax number counts as unknown, so it cannot cause a difference.
                if (nit.sign() != 0) o.nit = nit.toString(0);
            }
            const QDate start = r.date(QStringLiteral("FECHA_INI"));
            if (start.isValid()) o.year = start.year();
            // The first table with a row decides, so company values of the two tables are never
            // mixed.
            break;
        }
        // The control table is a fallback for the year alone, used when no valid start date was
        // found.
        if (o.year == 0 && Table::exists(folder, QStringLiteral("AF_CTRLM"))) {
            auto t = Table::open(folder, QStringLiteral("AF_CTRLM"));
            const std::vector<int> rows = t->scan();
            if (!rows.empty()) o.year = t->read(rows.front()).get(QStringLiteral("NO_ANIO")).toInt();
        }
    } catch (const TableError&) {
        // A folder whose records cannot be read says nothing of its owner.
    }
    return o;
}

// Compares a value only when both folders have it, so missing data raises no warning. An empty
// list therefore means that no difference was found, not that the owner is proven to be the same.
QStringList ownerDifferences(const FolderOwner& mine, const FolderOwner& theirs) {
    QStringList out;
    const auto known = [](const QString& a, const QString& b) { return !a.isEmpty() && !b.isEmpty(); };
    if (known(mine.code, theirs.code) && mine.code != theirs.code)
        out << QStringLiteral("código de empresa %1 (el de esta empresa es %2)").arg(theirs.code, mine.code);
    if (known(mine.name, theirs.name) &&
        mine.name.simplified().compare(theirs.name.simplified(), Qt::CaseInsensitive) != 0)
        out << QStringLiteral("nombre de empresa %1 (el de esta empresa es %2)").arg(theirs.name, mine.name);
    if (known(mine.nit, theirs.nit) && mine.nit != theirs.nit)
        out << QStringLiteral("NIT %1 (el de esta empresa es %2)").arg(theirs.nit, mine.nit);
    if (mine.year > 0 && theirs.year > 0 && mine.year != theirs.year)
        out << QStringLiteral("gestión %1 (la actual es %2)").arg(theirs.year).arg(mine.year);
    return out;
}

ImportOutcome importData(const QString& yearFolder, const QString& typedPath, shell::Messenger& msg) {
    ImportOutcome out;
    // Set before the question, so that a "no" also returns with the path box as focus.
    out.notice.focus = kPathBox;
    if (!msg.ask(text::kImportQuestion, text::kImportQuestionTitle, Icon::Question)) return out;

    const QString path = typedPath.trimmed();
    if (path.isEmpty()) {
        out.notice = Notice{text::kNoPath, text::kNoData, Icon::None, kPathBox};
        return out;
    }
    const QString source = sourceFolderOf(path);
    // The AF_ITEMS table is what marks a folder as holding importable data; a folder without it is
    // refused like a missing one.
    if (source.isEmpty() || !QFileInfo(source).isDir() || !Table::exists(source, QStringLiteral("AF_ITEMS"))) {
        out.notice = Notice{noDataText(path), text::kNoData, Icon::None, kPathBox};
        return out;
    }
    // Every table is emptied before it is refilled: the year folder itself
    // cannot be its own source.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(yearFolder).canonicalFilePath()) {
        out.notice = Notice{QStringLiteral("LA RUTA ( ") + path +
                                QStringLiteral(" ) ES LA CARPETA DE LA GESTION ACTUAL: seleccione la carpeta de la "
                                               "versión anterior o del BACKUP descomprimido"),
                            text::kNoData, Icon::None, kPathBox};
        return out;
    }

    // Another company's or another fiscal year's data only when the user
    // says so again: every difference of code, name, NIT and year named.
    const QStringList other = ownerDifferences(folderOwner(yearFolder), folderOwner(source));
    // The second question is asked only when there is a difference; answering no leaves before any
    // table is held.
    if (!other.isEmpty() &&
        !msg.ask(QStringLiteral("ADVERTENCIA!!! Los datos de la carpeta ( ") + path +
                     QStringLiteral(" ) pueden ser de otra empresa o de otra gestión; tienen:\n\n- ") +
                     other.join(QStringLiteral("\n- ")) + QStringLiteral("\n\nDESEA IMPORTARLOS DE TODOS MODOS ?"),
                 text::kImportQuestionTitle, Icon::Exclamation))
        return out;

    try {
        // The tables replaced: listed, importable, present on both sides.
        const data::CopyChoice choice = data::chooseCopies(yearFolder, source, data::listedTables(yearFolder), data::copiableFromAnotherFolder);
        for (const auto& [n, why] : choice.skipped) out.skipped << n.toUpper() + skipText(why);
        const QStringList& copies = choice.copies;
        // The registers are added even when they are not copied, because their TC_UFV marks are
        // changed too. If only AF_ITEMS is copied and AF_ITEMM exists in the year folder, both end
        // up in the list. The comparison ignores case to avoid holding one table twice.
        QStringList changed = copies;
        for (const char* r : {"AF_ITEMS", "AF_ITEMM"})
            if (!changed.contains(QLatin1String(r), Qt::CaseInsensitive) && Table::exists(yearFolder, QLatin1String(r)))
                changed << QLatin1String(r);

        // Exclusive use of every table that changes, before anything is written.
        data::TableReplacement replacement(yearFolder);
        if (auto busy = replacement.hold(changed)) {
            out.status = ImportOutcome::Status::Refused;
            out.notice = Notice{busyText(*busy), text::kImportQuestionTitle, Icon::Exclamation, kPathBox};
            return out;
        }
        // The year's own tables are checked as well, including a register that is only marked. One
        // damaged table ends the run here, before any new contents are prepared.
        for (const QString& n : changed) {
            const QString damage = replacement.held(n).damage();
            if (!damage.isEmpty()) {
                out.status = ImportOutcome::Status::Failed;
                out.notice = Notice{damage, text::kImportQuestionTitle, Icon::Stop, kPathBox};
                return out;
            }
        }

        replacement.describe(QStringLiteral("La importación de tablas"), true);
        msg.wait(text::kCopying, 0, true);

        // The new contents of each replaced table, in a new file beside it.
        for (const QString& n : copies) {
            auto from = Table::open(source, n);
            // Thrown as a table error so that a damaged source ends in the catch below, without
            // reaching the commit.
            if (!from->damage().isEmpty()) throw TableError(from->damage());
            Table& fresh = replacement.renewFrom(n, *from);
            // The mark goes into the new file, so a replaced register already carries it when it
            // takes its place.
            if (isRegister(n)) markRateIndex(fresh, msg);
        }
        // The registers that were not replaced get their mark in place.
        for (const char* r : {"AF_ITEMS", "AF_ITEMM"})
            if (changed.contains(QLatin1String(r), Qt::CaseInsensitive) &&
                !copies.contains(QLatin1String(r), Qt::CaseInsensitive))
                markRateIndex(replacement.held(QLatin1String(r)), msg);

        // Each new file takes the place of its table in one step.
        out.replaced = replacement.commit();
    } catch (const TableError& e) {
        // Takes down the copying message before the failure is reported; the success path does the
        // same after the try block.
        msg.clearWait();
        out.status = ImportOutcome::Status::Failed;
        out.notice = Notice{e.message(), text::kImportQuestionTitle, Icon::Stop, kPathBox};
        return out;
    }
    msg.clearWait();
    out.status = ImportOutcome::Status::Done;
    QString done = text::kCopyDone;
    done += QStringLiteral("\n\nTablas reemplazadas: ") +
            (out.replaced.isEmpty() ? QStringLiteral("ninguna") : out.replaced.join(QStringLiteral(", ")).toUpper());
    // Each skipped table has its own line with the reason from skipText, so a partial import is
    // visible in the final message.
    if (!out.skipped.isEmpty()) done += QStringLiteral("\n\nTablas no importadas:\n") + out.skipped.join(u'\n');
    out.notice = Notice{done, text::kCopyDoneTitle, Icon::None, {}};
    return out;
}

}  // namespace utilities
