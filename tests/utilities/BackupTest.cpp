// Backup archives: their name, the files they hold, the company copy and
// the refusals of the chosen folder.
#include "Fixture.h"
#include "utilities/Backup.h"

#include "support/Accounts.h"

#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace utilities;
using namespace utilities::test;

namespace {

// Runs 7zz directly, apart from the code under test, and gives the sorted names in the archive.
// -slt prints one property a line and -ba drops the headers, so the archive's own path is not
// among the "Path = " lines. A failed run marks the test failed, but the caller still gets
// whatever was listed.
QStringList archiveListing(const QString& archive) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("/usr/bin/7zz"), {QStringLiteral("l"), QStringLiteral("-ba"),
                                                                 QStringLiteral("-slt"), archive},
                               &out),
              0);
    QStringList names;
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QLatin1String("Path = "))) names << line.mid(7).trimmed();
    names.sort();
    return names;
}

// With company 01 these fixed dates make the archive name AF_012004_050121_090703, which several
// tests compare literally. defaultFolder and archiver keep the defaults of BackupRequest.
BackupRequest request(const YearFolder& y) {
    BackupRequest rq;
    rq.yearFolder = y.path();
    rq.fiscalStart = QDate(2020, 4, 1);
    rq.now = QDateTime(QDate(2021, 1, 5), QTime(9, 7, 3));
    return rq;
}

}  // namespace

// The name is AF_, the company code with the year and month of the fiscal start, then the day and
// the time of the backup. Company 01, a start in April 2020 and 5 January 2021 at 09:07:03 give
// 012004, 050121 and 090703. The code " 01" loses its blank, and midnight is written 000000.
TEST(BackupName, FromCompanyFiscalStartAndTime) {
    struct Case {
        const char* code;
        QDate start;
        QDateTime now;
        const char* name;
    } cases[] = {
        {"01", QDate(2020, 4, 1), QDateTime(QDate(2021, 1, 5), QTime(9, 7, 3)), "AF_012004_050121_090703"},
        {" 01", QDate(2020, 1, 1), QDateTime(QDate(2020, 12, 31), QTime(23, 59, 58)), "AF_012001_311220_235958"},
        {"01", QDate(2020, 1, 1), QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0)), "AF_012001_010121_000000"},
        {"12", QDate(2009, 10, 1), QDateTime(QDate(2010, 7, 9), QTime(14, 5, 0)), "AF_120910_090710_140500"},
    };
    for (const Case& c : cases) {
        const QString n = archiveName(QString::fromLatin1(c.code), c.start, c.now);
        EXPECT_EQ(n, QString::fromLatin1(c.name));
        // 3 characters for AF_, 6 for company and start, 6 for the date, 6 for the time and 2
        // separators make 23.
        EXPECT_EQ(n.size(), 23);
    }
}

// The five are DBF and CDX for AF_, and DBF, CDX and FPT for CN_: AF_X.FPT stays out while
// CN_PCTAS.FPT goes in. Letter case does not matter, so af_rubro.dbf is taken too.
TEST(BackupFiles, FiveMasksOfTheYearFolderOnly) {
    testsupport::TempFolder dir;
    for (const char* f : {"AF_ITEMS.DBF", "af_rubro.dbf", "AF_ITEMS.CDX", "AF_X.FPT", "CN_PCTAS.DBF", "CN_PCTAS.FPT",
                          "cn_tc.cdx", "EMPRESAS.DBF", "USUARIO.DBF", "DIARIO.MEM", "_AB12CD3.DBF", "AF_ITEMS.IDX",
                          "VOLMINAR.EXE", "AF_NOTE.TXT"})
        touch(dir.file(QString::fromLatin1(f)));
    QDir(dir.path()).mkdir(QStringLiteral("BACKUP"));
    // This name matches a mask, so it would show up if the search went down into subfolders.
    // BACKUP is also where the archives of the default folder go.
    touch(dir.file(QStringLiteral("BACKUP/AF_OLD.DBF")));
    EXPECT_EQ(backupFiles(dir.path()),
              (QStringList{"AF_ITEMS.CDX", "AF_ITEMS.DBF", "CN_PCTAS.DBF", "CN_PCTAS.FPT", "af_rubro.dbf", "cn_tc.cdx"}));
}

TEST(BackupPrepare, OpeningErasesOnlyTheOldArchive) {
    YearFolder y;
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 5}});
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 6}});
    addRow(y.path(), "CN_TDOS", {{"NO_TDOS", 7}});
    touch(y.file("BACKUPX.RAR"));
    touch(y.file("BACKUPX.ZIP"));
    // The preparation is called by itself, with no archive after it: the scratch rows and the ZIP
    // must survive, and BACKUPX.RAR must go. Removing the ZIP is left to makeBackup, as the
    // default folder test shows.
    prepareBackupFolder(y.path());
    EXPECT_EQ(column(y.path(), "CN_PDOS", "NO_PDOS"), (QStringList{"5", "6"}));
    EXPECT_EQ(column(y.path(), "CN_TDOS", "NO_TDOS"), QStringList{"7"});
    EXPECT_FALSE(QFileInfo::exists(y.file("BACKUPX.RAR")));
    EXPECT_TRUE(QFileInfo::exists(y.file("BACKUPX.ZIP")));   // only erased before an archive
}

TEST(BackupPrepare, ScratchTablesEmptiedOnlyAfterAnArchive) {
    YearFolder y;
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 5}});
    addRow(y.path(), "CN_TDOS", {{"NO_TDOS", 7}});
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
    // A refused or failed archive leaves them as they were.
    rq.defaultFolder = false;
    EXPECT_EQ(makeBackup(rq, msg).status, BackupOutcome::Status::Refused);
    rq.defaultFolder = true;
    rq.archiver = QStringLiteral("/bin/false");
    EXPECT_EQ(makeBackup(rq, msg).status, BackupOutcome::Status::Failed);
    EXPECT_EQ(column(y.path(), "CN_PDOS", "NO_PDOS"), QStringList{"5"});
    EXPECT_EQ(column(y.path(), "CN_TDOS", "NO_TDOS"), QStringList{"7"});

    // A made archive holds them with their rows; then they are emptied.
    rq.archiver.clear();
    // With archiver empty, makeBackup falls back on its own program. The order counts: the tables
    // must be archived before they are emptied, or the archive would hold them without their rows.
    const BackupOutcome out = makeBackup(rq, msg);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_TRUE(archiveListing(out.archivePath).contains("CN_PDOS.DBF"));
    EXPECT_TRUE(column(y.path(), "CN_PDOS", "NO_PDOS").isEmpty());
    EXPECT_TRUE(column(y.path(), "CN_TDOS", "NO_TDOS").isEmpty());

    // A table another workstation holds is left as it is.
    addRow(y.path(), "CN_TDOS", {{"NO_TDOS", 8}});
    // other must stay open until the last check, for its handle is what keeps the table from being
    // emptied. column() can still read the table meanwhile.
    auto other = data::Table::open(y.path(), "CN_TDOS");
    emptyScratchTables(y.path());
    EXPECT_EQ(column(y.path(), "CN_TDOS", "NO_TDOS"), QStringList{"8"});
}

TEST(Backup, DefaultFolderArchiveWithCompanyCopy) {
    ASSERT_FALSE(archiverProgram().isEmpty());
    YearFolder y;
    addRow(y.path(), "AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "EDIFICIOS"}});
    touch(y.file("BACKUPX.ZIP"));
    touch(y.file("AF_ITEMS.CDX"));
    shell::RecordingMessenger msg;

    const BackupOutcome out = makeBackup(request(y), msg);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(out.archiveName, QStringLiteral("AF_012004_050121_090703"));
    const QString folder = QDir(y.path()).absoluteFilePath(QStringLiteral("BACKUP")) + QLatin1Char('/');
    EXPECT_EQ(out.folder, folder);
    EXPECT_EQ(out.archivePath, folder + QStringLiteral("AF_012004_050121_090703.7z"));
    EXPECT_TRUE(QFileInfo(out.archivePath).isFile());
    EXPECT_EQ(out.notice.text, QStringLiteral("COPIA CONCLUIDA  \n\nFue guardado en  :  ") + folder +
                                   QStringLiteral("\n\nEl Archivo       :  AF_012004_050121_090703"));
    EXPECT_EQ(out.notice.title, QStringLiteral("Copia de Respaldo"));
    EXPECT_EQ(out.notice.icon, shell::Icon::Information);
    // With no progress callback set, the wait message goes through the messenger, and it comes
    // first. The closing message is read from out.notice instead.
    ASSERT_FALSE(msg.entries.empty());
    EXPECT_EQ(msg.entries.front().text, QStringLiteral("COMPRIMIENDO ARCHIVOS....."));
    EXPECT_FALSE(QFileInfo::exists(y.file("BACKUPX.ZIP")));

    // The company record travels as CN_EMPRESAS; CN_CODIG has the company name.
    EXPECT_EQ(column(y.path(), "CN_EMPRESAS", "EMPRESA"), QStringList{"EMPRESA DEMO S.A."});
    EXPECT_EQ(column(y.path(), "CN_EMPRESAS", "SDIR2"), QStringList{"2020"});
    EXPECT_EQ(column(y.path(), "CN_CODIG", "EMPRESA"), QStringList{"EMPRESA DEMO S.A."});

    // The archive holds the CN_ and AF_ tables, not the year copy, the users
    // or the memory file.
    const QStringList inside = archiveListing(out.archivePath);
    // backupFiles() runs after the backup yet matches what went in: CN_EMPRESAS was made before
    // the archiver ran, and emptying the scratch tables leaves their files in place.
    EXPECT_EQ(inside, backupFiles(y.path()));
    EXPECT_TRUE(inside.contains("AF_RUBRO.DBF"));
    EXPECT_TRUE(inside.contains("CN_EMPRESAS.DBF"));
    EXPECT_TRUE(inside.contains("AF_ITEMS.CDX"));
    EXPECT_FALSE(inside.contains("EMPRESAS.DBF"));
    EXPECT_FALSE(inside.contains("USUARIO.DBF"));
}

TEST(Backup, ChosenFolderRefusalsAndVolumes) {
    YearFolder y;
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
    rq.defaultFolder = false;

    struct Case {
        QString folder;
        QString text;
        QString title;
    } refusals[] = {
        {QString(), QStringLiteral("SELECCIONE LA RUTA PARA EL RESPALDO DE LOS DATOS "),
         QStringLiteral("DIRECTORIO(Carpeta) inexistente")},
        {QStringLiteral("   "), QStringLiteral("SELECCIONE LA RUTA PARA EL RESPALDO DE LOS DATOS "),
         QStringLiteral("DIRECTORIO(Carpeta) inexistente")},
        {y.file("NO/EXISTE/"), QStringLiteral("NO EXISTE LA RUTA ( ") + y.file("NO/EXISTE/") + QStringLiteral(" )"),
         QStringLiteral("NO EXISTE DIRECTORIO")},
    };
    // An empty path and one of blanks give the same answer, while a path with text that does not
    // exist is quoted in the message. Each refusal puts the focus on cmd_examinar. The same
    // request is used again with just chosenFolder changed.
    for (const Case& c : refusals) {
        rq.chosenFolder = c.folder;
        const BackupOutcome out = makeBackup(rq, msg);
        EXPECT_EQ(out.status, BackupOutcome::Status::Refused);
        EXPECT_EQ(out.notice.text, c.text);
        EXPECT_EQ(out.notice.title, c.title);
        EXPECT_EQ(out.notice.focus, QStringLiteral("cmd_examinar"));
    }
    EXPECT_FALSE(QFileInfo::exists(y.file("BACKUP")));
    // The company copy is written before the folder is checked.
    EXPECT_EQ(column(y.path(), "CN_EMPRESAS", "COD_EMP"), QStringList{"01"});

    // A folder with blanks, typed without its final separator: the archive
    // goes inside it, in volumes.
    testsupport::TempFolder usb;
    QDir(usb.path()).mkdir(QStringLiteral("mis copias"));
    rq.chosenFolder = QStringLiteral("  ") + usb.file(QStringLiteral("mis copias")) + QStringLiteral(" ");
    const BackupOutcome out = makeBackup(rq, msg);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    // .001 is the first volume; in the default folder the archive is a single .7z. 7zz is given
    // this first part below and finds any others by itself.
    EXPECT_EQ(out.archivePath, usb.file(QStringLiteral("mis copias/AF_012004_050121_090703.7z.001")));
    EXPECT_TRUE(out.notice.text.contains(QStringLiteral("Fue guardado en  :  ") + usb.file(QStringLiteral("mis copias"))));
    EXPECT_FALSE(archiveListing(out.archivePath).isEmpty());
}

TEST(Backup, ArchiverFailuresAreReported) {
    YearFolder y;
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
    // The first program cannot be started, the second starts and returns an error. Both must end
    // as Failed with a Stop icon, not as Refused.
    for (const char* program : {"/nonexistent/7zz", "/bin/false"}) {
        rq.archiver = QString::fromLatin1(program);
        const BackupOutcome out = makeBackup(rq, msg);
        EXPECT_EQ(out.status, BackupOutcome::Status::Failed) << program;
        EXPECT_TRUE(out.notice.text.startsWith(QStringLiteral("ERROR!!!"))) << out.notice.text.toStdString();
        EXPECT_EQ(out.notice.icon, shell::Icon::Stop);
    }
}

TEST(Backup, CompanyCodeThatIsNoFileNameIsRefused) {
    YearFolder y;
    {
        // The inner block closes the table before the backup reads it. The code "/." would put a
        // path separator into the archive's name, which would then no longer be a plain file name.
        auto t = data::Table::open(y.path(), "EMPRESAS");
        t->replace(t->scan().front(), {{QStringLiteral("COD_EMP"), data::Value(QStringLiteral("/."))}});
    }
    shell::RecordingMessenger msg;
    const BackupOutcome out = makeBackup(request(y), msg);
    EXPECT_EQ(out.status, BackupOutcome::Status::Failed);
    // isEmpty() also holds for a folder that does not exist, so the check passes whether or not
    // BACKUP was made.
    EXPECT_TRUE(QDir(y.file("BACKUP")).isEmpty());
}

namespace {

// The parts of an archive named `name` in `folder`.
QStringList partsOf(const QString& folder, const QString& name) {
    // The trailing * catches the single .7z as well as volumes such as .7z.001. A missing folder
    // gives an empty list.
    return QDir(folder).entryList({name + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
}

// A table file that the archiver needs a while for (random bytes).
void bigFile(const QString& path, int megabytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, '\0');
    quint32 x = 12345;
    for (int m = 0; m < megabytes; ++m) {
        for (char& c : block) {
            // The seed is fixed, so the file is the same on each run, and quint32 wraps modulo
            // 2^32 by definition. The top byte is taken because the low bits of such a generator
            // repeat after short periods. x is not reset between blocks, so a block does not
            // simply repeat the one before and compress away.
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        f.write(block);
    }
}

}  // namespace

// A name of the year folder that is a link (to another account's private
// file, say), a folder or a second name of a file elsewhere is not archived,
// and the closing message names it.
TEST(BackupFiles, OnlyTheFoldersOwnRegularFilesAreArchived) {
    YearFolder y;
    testsupport::TempFolder elsewhere;
    touch(elsewhere.file("privado.dbf"), "SECRETO DE OTRA CUENTA");
    ASSERT_TRUE(QFile::link(elsewhere.file("privado.dbf"), y.file("AF_LEAK.DBF")));
    ASSERT_TRUE(QFile::link(elsewhere.file("no-existe.dbf"), y.file("CN_ROTO.DBF")));
    // A hard link is a regular file by its type; what sets it apart is a link count of 2. Both
    // folders must be on one file system, or link() fails.
    ASSERT_EQ(::link(QFile::encodeName(elsewhere.file("privado.dbf")).constData(),
                     QFile::encodeName(y.file("CN_DOBLE.DBF")).constData()),
              0);
    QDir(y.path()).mkdir("AF_CARPETA.DBF");
    const BackupFiles files = collectBackupFiles(y.path());
    EXPECT_EQ(files.skipped, (QStringList{"AF_CARPETA.DBF", "AF_LEAK.DBF", "CN_DOBLE.DBF", "CN_ROTO.DBF"}));
    EXPECT_TRUE(files.files.contains("AF_ITEMS.DBF"));
    EXPECT_EQ(backupFiles(y.path()), files.files);

    shell::RecordingMessenger msg;
    const BackupOutcome out = makeBackup(request(y), msg);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    const QStringList inside = archiveListing(out.archivePath);
    for (const char* name : {"AF_LEAK.DBF", "CN_ROTO.DBF", "CN_DOBLE.DBF", "AF_CARPETA.DBF"})
        EXPECT_FALSE(inside.contains(name)) << name;
    EXPECT_TRUE(inside.contains("AF_ITEMS.DBF"));
    EXPECT_TRUE(out.notice.text.endsWith("No se copiaron (no son archivos propios de la carpeta): AF_CARPETA.DBF, "
                                         "AF_LEAK.DBF, CN_DOBLE.DBF, CN_ROTO.DBF"))
        << out.notice.text.toStdString();
    // Unpacks the contents of the entries to standard output, so the private text would be found
    // under whatever name it was stored. A search of the archive's own bytes could miss it once
    // compressed.
    QString all;
    testsupport::run("/usr/bin/7zz", {"e", "-so", out.archivePath}, &all);
    EXPECT_FALSE(all.contains("SECRETO")) << "the private file went into the archive";
}

// The archiver's progress is told while it runs; "Cancelar" stops it and
// no part of the archive is left, nor is anything emptied.
TEST(Backup, ProgressIsToldAndACancelLeavesNoArchive) {
    YearFolder y;
    addRow(y.path(), "CN_PDOS", {{"NO_PDOS", 5}});
    bigFile(y.file("AF_GRANDE.DBF"), 4);
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
    QString namedAs;
    rq.named = [&](const QString& n) { namedAs = n; };
    std::vector<int> told;
    // Answers true to the first two calls and false to the third, as the size is read after the
    // value is added. The size of exactly 3 checked below shows that makeBackup does not call
    // again after a false.
    rq.progress = [&](int percent) {
        told.push_back(percent);
        return told.size() < 3;
    };
    const BackupOutcome stopped = makeBackup(rq, msg);
    EXPECT_EQ(stopped.status, BackupOutcome::Status::Cancelled) << stopped.notice.text.toStdString();
    EXPECT_EQ(stopped.notice.text, text::kCancelled);
    EXPECT_EQ(namedAs, "AF_012004_050121_090703");
    EXPECT_EQ(told.size(), 3u);
    EXPECT_TRUE(partsOf(y.file("BACKUP"), namedAs).isEmpty()) << partsOf(y.file("BACKUP"), namedAs).join(' ').toStdString();
    EXPECT_EQ(column(y.path(), "CN_PDOS", "NO_PDOS"), QStringList{"5"});
    // No wait message under the progress display.
    for (const auto& e : msg.entries) EXPECT_NE(e.text, text::kCompressing);

    // The request is unchanged, so the archive gets the same name again: this run also shows that
    // the cancelled one left nothing in its way.
    told.clear();
    rq.progress = [&](int percent) {
        told.push_back(percent);
        return true;
    };
    const BackupOutcome done = makeBackup(rq, msg);
    ASSERT_EQ(done.status, BackupOutcome::Status::Done) << done.notice.text.toStdString();
    ASSERT_FALSE(told.empty());
    // is_sorted accepts equal neighbours: the percentage may repeat but must not fall.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LE(told.back(), 100);
    EXPECT_EQ(QFileInfo(done.archivePath).fileName(), namedAs + kArchiveExtension);
    EXPECT_TRUE(archiveListing(done.archivePath).contains("AF_GRANDE.DBF"));
}

// A failure of the archiver names the folder and the reason.
TEST(Backup, AnArchiverFailureNamesTheFolderAndTheReason) {
    YearFolder y;
    testsupport::TempFolder bin;
    const QString fake = bin.file("7zz");
    // This script plays an archiver without write rights: three lines on the error stream, then
    // exit code 2. The Spanish reason expected in the notice stands for its "errno=13 : Permission
    // denied" line.
    touch(fake, "#!/bin/sh\necho 'Error:' >&2\necho 'cannot open file' >&2\necho 'errno=13 : Permission denied' >&2\n"
                "exit 2\n");
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
    rq.archiver = fake;
    const BackupOutcome out = makeBackup(rq, msg);
    EXPECT_EQ(out.status, BackupOutcome::Status::Failed);
    EXPECT_EQ(out.notice.text, QStringLiteral("ERROR!!! No se pudo obtener la copia de respaldo en la carpeta ") +
                                   defaultBackupFolder(y.path()) + QStringLiteral(": no tiene permiso de escritura"));

    // A folder the account cannot write into is told before the archiver runs.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder: the folder check is not seen as root";
    QFile::setPermissions(y.file("BACKUP"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    rq.archiver.clear();
    const BackupOutcome refused = makeBackup(rq, msg);
    EXPECT_EQ(refused.notice.text, out.notice.text);
    // The write right is put back because entries cannot be removed from a folder without it, and
    // the temporary folder has to be cleared.
    QFile::setPermissions(y.file("BACKUP"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// In a shared year folder (set-group, group-writable), what the backup makes
// is the group's, whatever the umask of the account that made it: the other
// accounts of the group can then write their own archives there.
TEST(Backup, WhatItMakesTakesTheSharedFoldersGroupRights) {
    YearFolder y;
    const QByteArray path = QFile::encodeName(y.path());
    ASSERT_EQ(::chmod(path.constData(), 02775), 0);
    data::Table::erase(y.path(), "CN_EMPRESAS");   // made anew by the backup
    // 022 takes the group's write right from what is newly made: 0666 becomes 0644 and 0777
    // becomes 0755, so group write found below was added by the backup. The umask belongs to the
    // whole process and is put back before the status check, which can leave the test.
    const mode_t old = ::umask(022);
    shell::RecordingMessenger msg;
    const BackupOutcome out = makeBackup(request(y), msg);
    ::umask(old);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    auto modeOf = [](const QString& p) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(y.file("BACKUP")), mode_t(02775));
    // The files are checked for group read and write alone: 0664 & 0060 is 0060, while 0644 would
    // give 0040.
    EXPECT_EQ(modeOf(out.archivePath) & 0060, mode_t(0060));
    EXPECT_EQ(modeOf(y.file("CN_EMPRESAS.DBF")) & 0060, mode_t(0060));

    // A folder of a group that others may not write into is left as made.
    YearFolder own;
    ASSERT_EQ(::chmod(QFile::encodeName(own.path()).constData(), 0755), 0);
    const mode_t keep = ::umask(022);
    ASSERT_EQ(makeBackup(request(own), msg).status, BackupOutcome::Status::Done);
    ::umask(keep);
    // 0777 less the umask 022 gives 0755, with neither the set-group bit nor group write added.
    EXPECT_EQ(modeOf(own.file("BACKUP")), mode_t(0755));

    if (!testsupport::canSwitchAccount())
        GTEST_SKIP() << "needs root to act as a second account of the group; the rights were checked above";
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // The second account shares the year folder's group, so it depends on the group rights checked
    // above. The loop adds search rights (0011) to the year folder and its parents below the root,
    // since a path cannot be followed through a folder without them.
    const testsupport::Account other = testsupport::otherAccount(st.st_gid);
    // The other account reaches the year folder through its parents.
    for (QString p = y.path(); p != QDir::rootPath() && !p.isEmpty(); p = QFileInfo(p).absolutePath())
        ::chmod(QFile::encodeName(p).constData(), modeOf(p) | 0011);
    const QString target = QDir(y.file("BACKUP")).filePath("AF_OTRA_CUENTA.7z");
    EXPECT_EQ(testsupport::runAs(other, 022, QString(), [&] {
                  QFile f(target);
                  return f.open(QIODevice::WriteOnly) ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(QFileInfo::exists(target));
}
