#include "Backup.h"

#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace utilities {

using data::OpenMode;
using data::Table;
using data::TableError;
using shell::Icon;
using shell::Notice;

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

bool isProgram(const QString& path) {
    const QFileInfo fi(path);
    return fi.isAbsolute() && fi.isFile() && fi.isExecutable();
}

// A company code fit for a file name: letters and digits only.
bool isPlainCode(const QString& code) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return re.match(code).hasMatch();
}

void eraseFile(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) QFile::remove(QDir(folder).filePath(e));
}

using data::firstRow;

Notice failure(const QString& text) {
    return Notice{text, text::kDoneTitle, Icon::Stop, {}};
}

}  // namespace

QString archiverProgram() {
    const QString set = qEnvironmentVariable("VOLMINAR_ARCHIVER");
    if (!set.isEmpty()) return isProgram(set) ? set : QString();
    for (const char* p : {"/usr/bin/7zz", "/usr/local/bin/7zz"})
        if (isProgram(QString::fromLatin1(p))) return QString::fromLatin1(p);
    return {};
}

QStringList backupFiles(const QString& yearFolder) {
    static const QRegularExpression re(QStringLiteral("^(CN_.*\\.(DBF|CDX|FPT)|AF_.*\\.(DBF|CDX))$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QDir dir(yearFolder);
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (re.match(e).hasMatch()) out << e;
    return out;
}

YearCompany yearCompany(const QString& yearFolder) {
    auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
    YearCompany c;
    if (int r = firstRow(*t)) {
        const data::Record row = t->read(r);
        c.code = row.str(QStringLiteral("COD_EMP")).trimmed();
        c.name = row.str(QStringLiteral("EMPRESA"));
    }
    return c;
}

void prepareBackupFolder(const QString& yearFolder) { eraseFile(yearFolder, QStringLiteral("BACKUPX.RAR")); }

void emptyScratchTables(const QString& yearFolder) {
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
    auto empresas = Table::open(folder, QStringLiteral("EMPRESAS"));
    empresas->copyStructure(folder, QStringLiteral("CN_EMPRESAS"));
    auto copy = Table::open(folder, QStringLiteral("CN_EMPRESAS"), OpenMode::Exclusive);
    copy->appendFrom(*empresas);
}

}  // namespace

BackupOutcome makeBackup(const BackupRequest& rq, shell::Messenger& msg, const std::function<void()>& pump) {
    BackupOutcome out;
    const QString folder = rq.yearFolder;
    try {
        copyCompanyRecord(folder);

        QString destFolder;
        if (rq.defaultFolder) {
            destFolder = defaultBackupFolder(folder);
        } else {
            destFolder = rq.chosenFolder.trimmed();
            if (destFolder.isEmpty()) {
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
        if (rq.defaultFolder && !QDir(folder).mkpath(QStringLiteral("BACKUP"))) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! No se pudo crear la carpeta ") + destFolder);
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
            auto codig = Table::open(folder, QStringLiteral("CN_CODIG"));
            data::TableLock lock(*codig, msg);
            if (int r = firstRow(*codig))
                codig->replace(r, {{QStringLiteral("EMPRESA"), data::Value(company.name)}});
            lock.release();
        }

        const QDateTime now = rq.now.isValid() ? rq.now : QDateTime::currentDateTime();
        out.archiveName = archiveName(company.code, rq.fiscalStart, now);

        // The archive always goes inside the destination folder.
        const QString destination = QDir(destFolder).absoluteFilePath(out.archiveName);

        eraseFile(folder, QStringLiteral("BACKUPX.RAR"));
        eraseFile(folder, QStringLiteral("BACKUPX.ZIP"));

        const QString program = rq.archiver.isEmpty() ? archiverProgram() : rq.archiver;
        if (program.isEmpty() || !isProgram(program)) {
            out.status = BackupOutcome::Status::Failed;
            out.notice = failure(QStringLiteral("ERROR!!! No se encontró el programa de compresión (7zz); "
                                                "no se obtuvo la copia de respaldo"));
            return out;
        }

        // Switches, then "--" so that nothing after it is read as a switch.
        QStringList args{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y")};
        if (!rq.defaultFolder) args << QStringLiteral("-v4000m");   // volumes that fit any removable drive
        args << QStringLiteral("--") << destination << backupFiles(folder);

        msg.wait(text::kCompressing, 0, true);
        QProcess p;
        p.setWorkingDirectory(folder);
        p.setProgram(program);
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        bool started = p.waitForStarted(10000);
        if (started) {
            while (!p.waitForFinished(100))
                if (pump) pump();
        }
        msg.clearWait();
        if (!started || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            out.status = BackupOutcome::Status::Failed;
            QString why = !started ? p.errorString()
                                   : QStringLiteral("código %1").arg(p.exitCode());
            out.notice = failure(QStringLiteral("ERROR!!! No se pudo obtener la copia de respaldo (%1)").arg(why));
            return out;
        }
        for (const QString& ending : {kArchiveExtension, kArchiveExtension + QStringLiteral(".001")})
            if (QFileInfo::exists(destination + ending)) out.archivePath = destination + ending;

        emptyScratchTables(folder);
        out.status = BackupOutcome::Status::Done;
        out.notice = Notice{QStringLiteral("COPIA CONCLUIDA  \n\nFue guardado en  :  ") + destFolder +
                                QStringLiteral("\n\nEl Archivo       :  ") + out.archiveName,
                            text::kDoneTitle, Icon::Information, {}};
        return out;
    } catch (const TableError& e) {
        msg.clearWait();
        out.status = BackupOutcome::Status::Failed;
        out.notice = failure(e.message());
        return out;
    }
}

}  // namespace utilities
