// Backup archives: their name, the files they hold, the company copy and
// the refusals of the chosen folder.
#include "Fixture.h"
#include "utilities/Backup.h"

#include <QFileInfo>

using namespace utilities;
using namespace utilities::test;

namespace {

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

BackupRequest request(const YearFolder& y) {
    BackupRequest rq;
    rq.yearFolder = y.path();
    rq.fiscalStart = QDate(2020, 4, 1);
    rq.now = QDateTime(QDate(2021, 1, 5), QTime(9, 7, 3));
    return rq;
}

}  // namespace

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
        EXPECT_EQ(n.size(), 23);
    }
}

TEST(BackupFiles, FiveMasksOfTheYearFolderOnly) {
    testsupport::TempFolder dir;
    for (const char* f : {"AF_ITEMS.DBF", "af_rubro.dbf", "AF_ITEMS.CDX", "AF_X.FPT", "CN_PCTAS.DBF", "CN_PCTAS.FPT",
                          "cn_tc.cdx", "EMPRESAS.DBF", "USUARIO.DBF", "DIARIO.MEM", "_AB12CD3.DBF", "AF_ITEMS.IDX",
                          "VOLMINAR.EXE", "AF_NOTE.TXT"})
        touch(dir.file(QString::fromLatin1(f)));
    QDir(dir.path()).mkdir(QStringLiteral("BACKUP"));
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
    const BackupOutcome out = makeBackup(rq, msg);
    ASSERT_EQ(out.status, BackupOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_TRUE(archiveListing(out.archivePath).contains("CN_PDOS.DBF"));
    EXPECT_TRUE(column(y.path(), "CN_PDOS", "NO_PDOS").isEmpty());
    EXPECT_TRUE(column(y.path(), "CN_TDOS", "NO_TDOS").isEmpty());

    // A table another workstation holds is left as it is.
    addRow(y.path(), "CN_TDOS", {{"NO_TDOS", 8}});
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
    EXPECT_EQ(out.archivePath, usb.file(QStringLiteral("mis copias/AF_012004_050121_090703.7z.001")));
    EXPECT_TRUE(out.notice.text.contains(QStringLiteral("Fue guardado en  :  ") + usb.file(QStringLiteral("mis copias"))));
    EXPECT_FALSE(archiveListing(out.archivePath).isEmpty());
}

TEST(Backup, ArchiverFailuresAreReported) {
    YearFolder y;
    shell::RecordingMessenger msg;
    BackupRequest rq = request(y);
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
        auto t = data::Table::open(y.path(), "EMPRESAS");
        t->replace(t->scan().front(), {{QStringLiteral("COD_EMP"), data::Value(QStringLiteral("/."))}});
    }
    shell::RecordingMessenger msg;
    const BackupOutcome out = makeBackup(request(y), msg);
    EXPECT_EQ(out.status, BackupOutcome::Status::Failed);
    EXPECT_TRUE(QDir(y.file("BACKUP")).isEmpty());
}
