#pragma once
// Backup archives of a fiscal-year folder (af_backs, af_backn): the archive
// name, its destination, the files it holds, the company copy CN_EMPRESAS
// written before it, and the run of the 7-Zip command-line program.

#include "shell/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace utilities {

// "AF_" + company code + start year (2 digits) + start month + "_" + ddmmyy
// + "_" + hhmmss: AF_012004_050121_090703.
QString archiveName(const QString& companyCode, const QDate& fiscalStart, const QDateTime& now);
// The ending the archiver gives an archive named without one.
inline const QString kArchiveExtension = QStringLiteral(".7z");

// The default destination: the year folder's BACKUP sub-folder, with the
// final separator.
QString defaultBackupFolder(const QString& yearFolder);

// The archiver: the absolute path in VOLMINAR_ARCHIVER when it names an
// executable file, else /usr/bin/7zz or /usr/local/bin/7zz; empty when
// none is there.
QString archiverProgram();

// The files an archive holds: those of the year folder itself whose names
// match CN_*.DBF, CN_*.CDX, CN_*.FPT, AF_*.DBF or AF_*.CDX (any letter
// case), sorted. Only regular files that lie in the folder are taken: a
// name that is a link (to a file anywhere), a folder or a file that also
// lies elsewhere (a second hard link) is skipped and listed in `skipped`.
struct BackupFiles {
    QStringList files;
    QStringList skipped;
};
BackupFiles collectBackupFiles(const QString& yearFolder);
QStringList backupFiles(const QString& yearFolder);

// The archiver's settings: the fast mode of its usual method with a small
// dictionary and at most four threads, which keeps its memory to about
// 200 MB whatever the tables weigh; links stored as links, never followed.
QStringList archiverSettings();

// Company code (trimmed COD_EMP) and name (EMPRESA) of the year copy of
// EMPRESAS.
struct YearCompany {
    QString code;
    QString name;
};
YearCompany yearCompany(const QString& yearFolder);

// What the screens do as they open: erase BACKUPX.RAR. No table is changed
// until an archive has been made.
void prepareBackupFolder(const QString& yearFolder);
// Empties CN_PDOS and CN_TDOS (each only when present and nobody else has
// it open); done once an archive holds them.
void emptyScratchTables(const QString& yearFolder);

struct BackupRequest {
    QString yearFolder;
    QDate fiscalStart;           // fecha_inie
    bool defaultFolder = true;   // option 1; option 2 uses `chosenFolder`
    QString chosenFolder;        // as typed or chosen (trimmed here)
    QDateTime now;               // the archive's time (null: the present)
    QString archiver;            // program (empty: archiverProgram())
    // Told the archive's name once it is computed, before the archiver
    // starts (the screen shows it, so that the file gets the name shown).
    std::function<void(const QString& name)> named;
    // Told the archiver's progress (0 to 100) while it runs, and called
    // often to keep the screen painted; false stops the archiver, and no
    // part of the archive is left. Without it the wait message shows.
    std::function<bool(int percent)> progress;
};

struct BackupOutcome {
    enum class Status { Done, Refused, Failed, Cancelled } status = Status::Refused;
    QString archiveName;         // without extension; set once computed
    QString folder;              // destination folder as shown in the message
    QString archivePath;         // the file the archiver wrote (Done)
    QStringList skipped;         // names of the folder not archived (links ...)
    shell::Notice notice;        // the closing message or the refusal
};

// The archive button: copies EMPRESAS to CN_EMPRESAS, checks the chosen
// folder (option 2), creates BACKUP (option 1), writes the company name into
// CN_CODIG under the lock loop of `msg`, erases BACKUPX.RAR and BACKUPX.ZIP
// and runs the archiver in the year folder, waiting for it (under the wait
// message, or telling `request.progress`). A folder made here takes the
// group rights of the folder it is made in; an archiver failure names the
// folder and the reason. Only once the archiver succeeded are CN_PDOS and
// CN_TDOS emptied.
BackupOutcome makeBackup(const BackupRequest& request, shell::Messenger& msg);

// Message texts.
namespace text {
inline const QString kNoFolder = QStringLiteral("SELECCIONE LA RUTA PARA EL RESPALDO DE LOS DATOS ");
inline const QString kNoFolderTitle = QStringLiteral("DIRECTORIO(Carpeta) inexistente");
inline const QString kMissingFolderTitle = QStringLiteral("NO EXISTE DIRECTORIO");
inline const QString kCompressing = QStringLiteral("COMPRIMIENDO ARCHIVOS.....");
inline const QString kDoneTitle = QStringLiteral("Copia de Respaldo");
inline const QString kCancelled = QStringLiteral("COPIA CANCELADA: no se grabó ningún archivo de respaldo");
}  // namespace text

}  // namespace utilities
