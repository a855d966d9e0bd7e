/*
 * Builds a 7-Zip archive of the tables in a year folder and reports the result as one outcome with
 * a message to show. makeBackup drives the work: it refreshes CN_EMPRESAS and CN_CODIG, settles
 * the destination and the archive name, lists the files and runs the archiver as a child process
 * in the year folder. The order matters, because both tables must be written before they are
 * archived, and the scratch tables may be emptied only after the archiver has succeeded. The file
 * helpers work from the folder path they are given and read the disk again at each call.
 */
#include "Backup.h"

#include "data/SharedRights.h"
#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace utilities {

using data::OpenMode;
using data::Table;
using data::TableError;
using shell::Icon;
using shell::Notice;

// Code "01" with a fiscal start in April 2020, at 09:07:03 on 5 January 2021, gives AF_01, 2004,
// _050121 and _090703. An invalid start date puts four spaces where year and month would stand, so
// the name keeps its width.
QString archiveName(const QString& companyCode, const QDate& fiscalStart, const QDateTime& now) {
    const QString start = fiscalStart.isValid() ? fiscalStart.toString(QStringLiteral("yyMM")) : QString(4, u' ');
    return QStringLiteral("AF_") + companyCode.trimmed() + start + QLatin1Char('_') +
           now.date().toString(QStringLiteral("ddMMyy")) + QLatin1Char('_') +
           now.time().toString(QStringLiteral("HHmmss"));
}

QString defaultBackupFolder(const QString& yearFolder) {
    return QDir::toNativeSeparators(QDir(yearFolder).absoluteFilePath(QStringLiteral("BACKUP")) + QLatin1Char('/'));
}

namespace {

// A relative path is refused, so the program run never depends on the current directory or on
// PATH.
bool isProgram(const QString& path) {
    const QFileInfo fi(path);
    return fi.isAbsolute() && fi.isFile() && fi.isExecutable();
}

// A company code fit for a file name: letters and digits only.
bool isPlainCode(const QString& code) {
    // Rejects the empty code too, and keeps separators, dots and blanks out of a name that is
    // later joined to a folder path.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return re.match(code).hasMatch();
}

// Compares the names in a listing instead of removing one path, because on a case-sensitive disk
// BACKUPX.RAR and backupx.rar are different files; each spelling found is removed.
void eraseFile(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) QFile::remove(QDir(folder).filePath(e));
}

// Gives 0 when the scan finds no row, so callers can test the result directly before using it as a
// row number.
int firstRow(Table& t) {
    const std::vector<int> rows = t.scan();
    return rows.empty() ? 0 : rows.front();
}

Notice failure(const QString& text) {
    return Notice{text, text::kDoneTitle, Icon::Stop, {}};
}

}  // namespace

QString archiverProgram() {
    // A variable that is set but names no runnable file gives an empty result; the standard places
    // are tried only when it is unset or empty.
    const QString set = qEnvironmentVariable("VOLMINAR_ARCHIVER");
    if (!set.isEmpty()) return isProgram(set) ? set : QString();
    for (const char* p : {"/usr/bin/7zz", "/usr/local/bin/7zz"})
        if (isProgram(QString::fromLatin1(p))) return QString::fromLatin1(p);
    return {};
}

BackupFiles collectBackupFiles(const QString& yearFolder) {
    static const QRegularExpression re(QStringLiteral("^(CN_.*\\.(DBF|CDX|FPT)|AF_.*\\.(DBF|CDX))$"),
                                       QRegularExpression::CaseInsensitiveOption);
    BackupFiles out;
    const QDir dir(yearFolder);
    // Folders, hidden entries and system entries are listed as well, so that a matching name which
    // is not a plain file ends up in `skipped` instead of going unnoticed.
    const auto every = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString& e : dir.entryList(every, QDir::Name)) {
        // A name outside the pattern is in neither list: AF_X.FPT, for example, is passed over
        // without being reported, while cn_x.fpt is taken.
        if (!re.match(e).hasMatch()) continue;
        (data::isOwnFile(dir.filePath(e)) ? out.files : out.skipped) << e;
    }
    return out;
}

QStringList backupFiles(const QString& yearFolder) { return collectBackupFiles(yearFolder).files; }

QStringList archiverSettings() {
    return {QStringLiteral("-mx=3"), QStringLiteral("-md=4m"), QStringLiteral("-mmt=4"), QStringLiteral("-snl")};
}

YearCompany yearCompany(const QString& yearFolder) {
    auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
    YearCompany c;
    // With no row in EMPRESAS both fields stay empty, and makeBackup then stops at its check of
    // the code.
    if (int r = firstRow(*t)) {
        const data::Record row = t->read(r);
        c.code = row.str(QStringLiteral("COD_EMP")).trimmed();
        c.name = row.str(QStringLiteral("EMPRESA"));
    }
    return c;
}

void prepareBackupFolder(const QString& yearFolder) { eraseFile(yearFolder, QStringLiteral("BACKUPX.RAR")); }

void emptyScratchTables(const QString& yearFolder) {
    // Each table has its own try, so one that is held elsewhere does not keep the other from being
    // emptied.
    for (const char* name : {"CN_PDOS", "CN_TDOS"}) {
        if (!Table::exists(yearFolder, QString::fromLatin1(name))) continue;
        try {
            auto t = Table::open(yearFolder, QString::fromLatin1(name), OpenMode::Exclusive);
            if (t->recordCount() > 0) t->zap();
        } catch (const TableError&) {
            // Held by another workstation: it is left as it is.
        }
    }
}

namespace {

// Writes CN_EMPRESAS as a whole copy of the year copy of EMPRESAS.
void copyCompanyRecord(const QString& folder) {
    // The copy's name matches the CN_*.DBF pattern, so the archive picks it up like any other
    // table.
    auto empresas = Table::open(folder, QStringLiteral("EMPRESAS"));
    empresas->copyStructure(folder, QStringLiteral("CN_EMPRESAS"));
    auto copy = Table::open(folder, QStringLiteral("CN_EMPRESAS"), OpenMode::Exclusive);
    copy->appendFrom(*empresas);
}

}  // namespace

namespace {

// The archive's files in `folder`: the archive, its volumes, and what the
// archiver leaves while it writes.
QStringList archiveParts(const QString& folder, const QString& name) {
    // Matching by prefix finds NAME.7z, NAME.7z.001 and any longer ending. makeBackup uses it to
    // detect a name already taken, to clean up after a stop or failure, and to set the rights on
    // the finished files.
    QStringList out;
    const QDir dir(folder);
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.startsWith(name + kArchiveExtension)) out << dir.filePath(e);
    return out;
}

// The archiver's own account of a failure: its "errno=N : text" in words
// where it gives one, else its error lines.
QString archiverReason(const QString& errors, int exitCode) {
    // An errno is preferred because the system can put it in words: "errno=28" is passed on as 28.
    // Without one, up to three lines that say something are joined, and only if there are none
    // does the exit code decide.
    static const QRegularExpression errnoLine(QStringLiteral("errno=(\\d+)"));
    const QRegularExpressionMatch m = errnoLine.match(errors);
    if (m.hasMatch()) return data::systemReason(m.captured(1).toInt());
    QStringList lines;
    for (const QString& l : errors.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && t != QLatin1String("Error:") && !t.startsWith(QLatin1String("System ERROR"))) lines << t;
    }
    if (!lines.isEmpty()) return lines.mid(0, 3).join(QStringLiteral(" "));
    switch (exitCode) {
    case 7: return QStringLiteral("orden no válida para el programa de compresión");
    case 8: return QStringLiteral("memoria insuficiente");
    case 255: return QStringLiteral("el programa de compresión fue interrumpido");
    default: return QStringLiteral("código %1").arg(exitCode);
    }
}

QString skippedText(const QStringList& skipped) {
    if (skipped.isEmpty()) return {};
    return QStringLiteral("\n\nNo se copiaron (no son archivos propios de la carpeta): ") +
           skipped.join(QStringLiteral(", "));
}

}  // namespace

// Each early return leaves a notice for the caller to show. The status starts as Refused, so the
// two folder refusals set only the notice, while later exits set their own status.
BackupOutcome makeBackup(const BackupRequest& rq, shell::Messenger& msg) {
    BackupOutcome out;
    const QString folder = rq.yearFolder;
    try {
        // Done first, so that CN_EMPRESAS is in the folder when the files are listed further down.
        copyCompanyRecord(folder);

        QString destFolder;
        if (rq.defaultFolder) {
            destFolder = defaultBackupFolder(folder);
        } else {
            destFolder = rq.chosenFolder.trimmed();
            if (destFolder.isEmpty()) {
                // The last field names the control that should get the focus;
                // BackupScreen::copyNow compares it with the same text.
                out.notice = Notice{text::kNoFolder, text::kNoFolderTitle, Icon::None, QStringLiteral("cmd_examinar")};
                return out;
            }
            if (!QFileInfo(destFolder).isDir()) {
                out.notice = Notice{QStringLiteral("NO EXISTE LA RUTA ( ") + destFolder + QStringLiteral(" )"),
                                    text::kMissingFolderTitle, Icon::None, QStringLiteral("cmd_examinar")};
                return out;
            }
        }
        out.folder = destFolder;
        QString why;
        if (rq.defaultFolder && !data::makeSharedFolder(QDir(folder).filePath(QStringLiteral("BACKUP")), &why)) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! No se pudo crear la carpeta %1: %2").arg(destFolder, why));
            return out;
        }
        // The archive is written into the folder: told before any work.
        if (::access(QFile::encodeName(QDir(destFolder).absolutePath()).constData(), W_OK | X_OK) != 0) {
            // Saved at once, because the calls that build the message may overwrite errno.
            const int e = errno;
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! No se pudo obtener la copia de respaldo en la carpeta "
                                                "%1: %2")
                                     .arg(destFolder, data::systemReason(e)));
            return out;
        }

        const YearCompany company = yearCompany(folder);
        if (!isPlainCode(company.code)) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! El código de empresa \"%1\" no es válido para el nombre de la copia")
                                     .arg(company.code));
            return out;
        }
        {
            // The inner block closes the table before the archiver reads it. CN_CODIG is part of
            // the archive, so the company name has to be in it by then.
            auto codig = Table::open(folder, QStringLiteral("CN_CODIG"));
            data::TableLock lock(*codig, msg);
            if (int r = firstRow(*codig))
                codig->replace(r, {{QStringLiteral("EMPRESA"), data::Value(company.name)}});
            lock.release();
        }

        // The time is taken here and not when the screen opened, so the name tells when the copy
        // was really made.
        const QDateTime now = rq.now.isValid() ? rq.now : QDateTime::currentDateTime();
        out.archiveName = archiveName(company.code, rq.fiscalStart, now);

        // The archive always goes inside the destination folder, and never
        // into an archive of the same name.
        const QString destination = QDir(destFolder).absoluteFilePath(out.archiveName);
        // The archiver's "a" command adds to an archive that exists. Finding no parts here also
        // means that the parts removed after a stop or failure were written since this check.
        if (!archiveParts(QDir(destFolder).absolutePath(), out.archiveName).isEmpty()) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! Ya existe la copia %1 en la carpeta %2")
                                     .arg(out.archiveName + kArchiveExtension, destFolder));
            return out;
        }
        if (rq.named) rq.named(out.archiveName);

        eraseFile(folder, QStringLiteral("BACKUPX.RAR"));
        eraseFile(folder, QStringLiteral("BACKUPX.ZIP"));

        // The request's own program has not been tested yet, so isProgram is applied to whichever
        // of the two was picked.
        const QString program = rq.archiver.isEmpty() ? archiverProgram() : rq.archiver;
        if (program.isEmpty() || !isProgram(program)) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! No se encontró el programa de compresión (7zz); "
                                                "no se obtuvo la copia de respaldo"));
            return out;
        }

        // Listed only now, after both tables were written. The names carry no folder, which is why
        // the process must run in the year folder.
        const BackupFiles files = collectBackupFiles(folder);
        out.skipped = files.skipped;
        // Switches (progress on the output, errors apart), then "--" so that
        // nothing after it is read as a switch.
        QStringList args{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-bso0"), QStringLiteral("-bse2"),
                         QStringLiteral("-bsp1")};
        args << archiverSettings();
        if (!rq.defaultFolder) args << QStringLiteral("-v4000m");   // volumes that fit any removable drive
        args << QStringLiteral("--") << destination << files.files;

        // With a progress callback the caller does its own display, so the wait message is neither
        // shown here nor cleared below.
        if (!rq.progress) msg.wait(text::kCompressing, 0, true);
        QProcess p;
        p.setWorkingDirectory(folder);
        p.setProgram(program);
        p.setArguments(args);
        p.start();
        const bool started = p.waitForStarted(10000);
        bool stopped = false;
        QString errors;
        if (started) {
            static const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
            int shown = 0;
            // Each turn waits at most 50 ms, then drains both outputs. The last percentage in the
            // text wins: "12% 15%" sets 15, and a turn without one keeps the earlier value.
            while (!p.waitForFinished(50)) {
                const QString told = QString::fromLocal8Bit(p.readAllStandardOutput());
                for (auto it = percent.globalMatch(told); it.hasNext();) shown = std::min(100, it.next().captured(1).toInt());
                errors += QString::fromLocal8Bit(p.readAllStandardError());
                if (rq.progress && !rq.progress(shown)) {
                    stopped = true;
                    // The archiver gets five seconds to end by itself before it is killed; it must
                    // be gone before its partial files are removed.
                    p.terminate();
                    if (!p.waitForFinished(5000)) {
                        p.kill();
                        p.waitForFinished(5000);
                    }
                    break;
                }
            }
            // Picks up what was written to the error output after the last turn of the loop, often
            // the very lines that explain the failure.
            errors += QString::fromLocal8Bit(p.readAllStandardError());
        }
        if (!rq.progress) msg.clearWait();
        // Tested before the exit status, since a process that was terminated would otherwise be
        // reported as a failure instead of a cancelled copy.
        if (stopped) {
            for (const QString& part : archiveParts(QDir(destFolder).absolutePath(), out.archiveName)) QFile::remove(part);
            out.status = BackupOutcome::Status::Cancelled;
            out.notice = Notice{text::kCancelled, text::kDoneTitle, Icon::Information, {}};
            return out;
        }
        // Any exit code but 0 counts as failure, so 7-Zip's warning code 1 also removes the
        // archive and leaves the scratch tables untouched.
        if (!started || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            for (const QString& part : archiveParts(QDir(destFolder).absolutePath(), out.archiveName)) QFile::remove(part);
            out.status = BackupOutcome::Status::Failed;
            const QString reason = !started ? p.errorString()
                                   : p.exitStatus() != QProcess::NormalExit
                                       ? QStringLiteral("el programa de compresión terminó sin concluir")
                                       : archiverReason(errors, p.exitCode());
            out.notice = failure(QStringLiteral("ERROR!!! No se pudo obtener la copia de respaldo en la carpeta "
                                                "%1: %2")
                                     .arg(destFolder, reason));
            return out;
        }
        for (const QString& part : archiveParts(QDir(destFolder).absolutePath(), out.archiveName))
            data::takeFolderGroupRights(part);
        // A run split into volumes leaves no plain .7z but a first volume ending in .7z.001, so
        // both names are tried.
        for (const QString& ending : {kArchiveExtension, kArchiveExtension + QStringLiteral(".001")})
            if (QFileInfo::exists(destination + ending)) out.archivePath = destination + ending;

        // Tables held elsewhere are passed over inside the call, so they cannot turn a finished
        // copy into a failure.
        emptyScratchTables(folder);
        out.status = BackupOutcome::Status::Done;
        out.notice = Notice{QStringLiteral("COPIA CONCLUIDA  \n\nFue guardado en  :  ") + destFolder +
                                QStringLiteral("\n\nEl Archivo       :  ") + out.archiveName + skippedText(out.skipped),
                            text::kDoneTitle, Icon::Information, {}};
        return out;
    } catch (const TableError& e) {
        // A table error from the steps above ends here as a Failed outcome with its own text, so
        // the caller handles it like any other result.
        if (!rq.progress) msg.clearWait();
        out.status = BackupOutcome::Status::Failed;
        out.notice = failure(e.message());
        return out;
    }
}

}  // namespace utilities
