// A new installation: its layout, the template year folder FILES with every
// table and the starting rows the new company and the month control rely
// on, user 1, the pictures, and the refusal to install over an existing
// root.
#include "Demo.h"
#include "Template.h"
#include "data/Table.h"
#include "shell/Passwords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>

using data::OpenMode;
using data::Table;

namespace {

QString pictures() { return testsupport::sourceDir() + QStringLiteral("/install/bmp"); }

// Performs a whole installation as its members are initialised, in the order they are declared:
// the temporary folder, the paths built from it, then the call that needs them. Reordering the
// members would use a path before it exists. Each test makes its own, so none sees another's
// changes. The blanks around the user name and password are deliberate: the user test expects them
// trimmed.
struct Installed {
    testsupport::TempFolder parent;
    QString root = parent.path() + QStringLiteral("/VOLMINAR");
    QString files = root + QStringLiteral("/FILES");
    QString error = install::makeInstallation(root, QStringLiteral(" Admin "),
                                              QStringLiteral(" secreto1 "), pictures());
};

// Copies the records out, so callers can index and keep them after the table handle is gone. Rows
// come in the order the scan delivers them, which the month and rate checks rely on.
std::vector<data::Record> rows(const QString& folder, const QString& table) {
    auto t = Table::open(folder, table);
    std::vector<data::Record> out;
    t->forEach([&](int, const data::Record& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

}  // namespace

TEST(Installation, LaysOutTheRootWithEveryTableOfTheTemplate) {
    Installed in;
    // An empty text means success. It is asserted because everything after it reads files that a
    // failed installation would not have made.
    ASSERT_EQ(in.error, QString());
    for (const char* sub : {"FILES", "bmp", "xls"}) EXPECT_TRUE(QFileInfo(in.root + "/" + sub).isDir()) << sub;
    // A fresh installation knows no company yet, so the list in the root must exist but hold no
    // rows.
    EXPECT_TRUE(rows(in.root, "EMPRESAS").empty());
    for (const auto& def : data::allTableDefs())
        EXPECT_TRUE(Table::exists(in.files, def.name)) << def.name.toStdString();

    // The program file of a year folder is a plain marker, never code.
    QFile marker(in.files + "/VOLMINAR.EXE");
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    const QByteArray text = marker.readAll();
    // These are the opening bytes of a Windows program, an ELF program and a script. The ELF
    // literal is split in two because the hex escape would otherwise take the E as a further
    // digit.
    EXPECT_FALSE(text.startsWith("MZ") || text.startsWith("\x7f" "ELF") || text.startsWith("#!"));
    EXPECT_FALSE(QFileInfo(marker).isExecutable());
    for (const char* f : {"ICONO.ICO", "FONDO_16_08_2021.JPG"}) EXPECT_TRUE(QFileInfo::exists(in.files + "/" + f)) << f;
}

TEST(Installation, TemplateStartingRows) {
    Installed in;
    ASSERT_EQ(in.error, QString());

    EXPECT_EQ(rows(in.files, "AF_CODIG").size(), 1u);
    const auto ctrl = rows(in.files, "AF_CTRLM");
    const QStringList months = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // Asserted before the loop, which indexes the rows directly: month 1 must be row 0 and month
    // 12 row 11.
    ASSERT_EQ(ctrl.size(), 12u);
    for (int m = 1; m <= 12; ++m) {
        const auto& r = ctrl[m - 1];
        EXPECT_EQ(r.num("NO_MES").toLongLong(), m);
        EXPECT_EQ(r.str("NOM_MES"), months[m - 1]);
        EXPECT_EQ(r.str("PROCESADO"), "N");
        EXPECT_EQ(r.num("TC_UFV").toLongLong(), 2);
    }
    const auto codig = rows(in.files, "CN_CODIG");
    ASSERT_EQ(codig.size(), 1u);
    // Every starting text fits its field (the template refuses one that
    // does not); the currency name is whole.
    EXPECT_EQ(codig[0].str("UMONETARIA").trimmed(), QStringLiteral("DOLARES AMERICANOS"));

    // One option row per menu bar that is not a separator, each governing it.
    const QMap<QString, QList<int>> bars = {
        {"activos", {1, 3, 5, 7, 9, 11, 13, 15}},
        {"af_abcaf", {1, 2, 3, 5, 7}},
        {"af_rubros", {1, 3}},
        {"af_ubica", {1, 3}},
        {"af_deprecia", {1, 3, 5}},
        {"af_reporte", {1, 2, 4, 5, 7, 8, 9, 11, 13, 15, 17, 19, 21, 23}},
        {"af_tablas", {1, 3, 5, 7, 8, 9, 11, 12, 14}},
        {"utilidad", {1, 2, 4, 5, 7}},
        {"af_otros", {1, 3}},
    };
    QSet<QString> expected, found;
    for (auto it = bars.begin(); it != bars.end(); ++it)
        for (int b : it.value()) expected.insert(it.key() + "/" + QString::number(b));
    const auto options = rows(in.files, "CN_OPCIO");
    for (const auto& r : options) {
        EXPECT_EQ(r.num("NO_MODULOS").toLongLong(), 3);
        EXPECT_FALSE(r.str("NOM_OPCION").trimmed().isEmpty());
        // Builds keys such as activos/1, with padding removed and the menu name in lower case to
        // match the expected set.
        const QString key = r.str("NOM_BAR").trimmed().toLower() + "/" + r.str("NO_BAR").trimmed();
        // A set silently swallows repeats, so a second row for the same bar has to be caught
        // before the insert.
        EXPECT_FALSE(found.contains(key)) << key.toStdString();
        found.insert(key);
    }
    // Set equality works both ways: it fails on a menu bar without a row and on a row without a
    // menu bar.
    EXPECT_EQ(found, expected);

    // The tables the import and the module opening replace.
    QSet<QString> listed;
    for (const auto& r : rows(in.files, "AF_DBFS")) {
        const QString n = r.str("CAMPO").trimmed();
        // Each listed name must be a declared table, whatever its letter case.
        EXPECT_NE(data::findTableDef(n), nullptr) << n.toStdString();
        listed.insert(n.toUpper());
    }
    for (const char* t : {"AF_ITEMS", "AF_ALTAS", "AF_RECEP", "AF_BAJAS", "AF_TRANS", "AF_IFISICO",
                          "AF_ITEMM", "AF_CTRLM", "AF_RUBRO", "AF_SRUBRO", "AF_DISTR", "AF_NUCLEO",
                          "AF_UGRAL", "AF_UBICA", "AF_RESPO", "AF_DIVI", "AF_FINAN"})
        EXPECT_TRUE(listed.contains(t)) << t;
    // These must stay off the list, so that replacing the listed tables leaves companies, rates,
    // users and options as they are.
    for (const char* t : {"EMPRESAS", "CN_TC", "CN_UFV", "USUARIO", "CN_OPCIO"})
        EXPECT_FALSE(listed.contains(t)) << t;

    EXPECT_FALSE(rows(in.files, "AF_BAJA").empty());
    EXPECT_FALSE(rows(in.files, "AF_ESTADO").empty());
    QSet<QChar> detailGroups;
    // Only rows marked S count, and the first character of the code gives the group. Such a row
    // must have a non-blank code, since at(0) needs at least one character.
    for (const auto& r : rows(in.files, "CN_PCTAS"))
        if (r.str("CLV").trimmed() == "S") detailGroups.insert(r.str("CODIGO").trimmed().at(0));
    EXPECT_EQ(detailGroups, (QSet<QChar>{'1', '4', '5'}));

    // Categories of the legal table: rate 100 / life, land not depreciated;
    // each has its spending group.
    QSet<long long> partidas;
    // Collected first, so that each category below can be checked for a spending row with its
    // number.
    for (const auto& r : rows(in.files, "AF_PARTIDA")) partidas.insert(r.num("NO_RUBRO").toLongLong());
    const auto rubros = rows(in.files, "AF_RUBRO");
    ASSERT_GE(rubros.size(), 10u);
    bool land = false;
    for (const auto& r : rubros) {
        SCOPED_TRACE(r.str("NOM_RUBRO").toStdString());
        const int life = int(r.num("VIDAUTIL").toLongLong());
        // A life of 0 marks a category that is not depreciated. Taking it apart here also keeps
        // the division below from dividing by zero.
        if (life == 0) {
            // Other categories may have a life of 0 too; at least one of them has to be the land
            // category.
            land = land || r.str("NOM_RUBRO").contains("TERRENO");
            EXPECT_TRUE(r.num("COEFICIENT").isZero());
            EXPECT_FALSE(r.flag("DEPRECIAR"));
        } else {
            // The rate is the yearly percentage to two decimals: a life of 8 years gives 12.50,
            // and 3 years gives 33.33.
            EXPECT_EQ(r.num("COEFICIENT"), data::Decimal::divide(100, life, 2));
            EXPECT_TRUE(r.flag("DEPRECIAR"));
        }
        EXPECT_EQ(r.str("METODO"), "LINEAL");
        EXPECT_TRUE(partidas.contains(r.num("NO_RUBRO").toLongLong()));
    }
    EXPECT_TRUE(land);
    const auto edif = std::find_if(rubros.begin(), rubros.end(),
                                   [](const data::Record& r) { return r.str("NOM_RUBRO") == "EDIFICACIONES"; });
    // The iterator is dereferenced below, so the test must stop here if the category is not found.
    ASSERT_NE(edif, rubros.end());
    EXPECT_EQ(edif->num("VIDAUTIL").toLongLong(), 40);
    // Mantissa 250 with two decimals is 2.50, that is 100 / 40. Written out, it checks the rate
    // without using the same division as the loop.
    EXPECT_EQ(edif->num("COEFICIENT"), data::Decimal::fromMantissa(250, 2));
}

TEST(Installation, FirstUserHasEveryRightAndOnlyTheHashOfThePassword) {
    Installed in;
    ASSERT_EQ(in.error, QString());
    const auto users = rows(in.files, "USUARIO");
    ASSERT_EQ(users.size(), 1u);
    const auto& u = users[0];
    // The name was given as " Admin ": the blanks are gone and the letter case is kept.
    EXPECT_EQ(u.str("USUARIO"), "Admin");
    EXPECT_EQ(u.num("NO_USUARIO").toLongLong(), 1);
    // The rights are a string of ones, one for each option row, so its length follows the number
    // of rows in CN_OPCIO. An option added to the template must lengthen it too.
    EXPECT_EQ(u.str("CLAVE1"), QString(int(rows(in.files, "CN_OPCIO").size()), u'1'));
    const QString clave = u.str("CLAVE");
    EXPECT_TRUE(shell::isHashForm(clave));
    EXPECT_FALSE(clave.contains("SECRETO1", Qt::CaseInsensitive));
    // The installation was given the password with blanks around it, yet it verifies without them,
    // and in either letter case. A different password must still fail, as the last check shows.
    EXPECT_TRUE(shell::verifyPassword("secreto1", clave));
    EXPECT_TRUE(shell::verifyPassword("SECRETO1", clave));
    EXPECT_FALSE(shell::verifyPassword("secreto2", clave));
    // No other table of the installation carries the password.
    for (const QString& folder : {in.root, in.files})
        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files)) {
            // Reads the raw bytes, so text in headers, memo files or unused space would be found
            // as well. Upper-casing both sides catches the password in any letter case. Only files
            // directly in the root and in FILES are read, not those in other subfolders.
            QFile f(fi.absoluteFilePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().toUpper().contains("SECRETO1")) << fi.fileName().toStdString();
        }
}

TEST(Installation, PicturesUnderTheNamesTheProgramsUse) {
    Installed in;
    ASSERT_EQ(in.error, QString());
    // Spelling and letter case both matter where the file system tells them apart, which is why
    // ICONO.ICO and icono.ico are both listed.
    const QStringList names = {
        "ICONO.ICO", "FONDO_16_08_2021.JPG", "acerca_de.bmp", "usuario_44.bmp", "icono.ico",
        "icono0_2.png", "candado_llave_50.png", "KELDORA.ICO", "menu3_principal_517_966.png",
        "Business_24.BMP", "RContables24.BMP", "Ubicacion24.BMP", "QOR_PROS_MEN.BMP", "Reportes.bmp",
        "Adm_Tablas15.BMP", "QOR_CONFIGURA.BMP", "QOR_OTROS.BMP", "application_add.BMP",
        "application_Edit.BMP", "application_Delete.BMP", "Trans22.BMP", "HojaLapiz_16.BMP",
        "Rubros17.BMP", "Pantalla24.BMP", "Ubicacion18.BMP", "Qor_Responsable.BMP", "Deprecia18.BMP",
        "Calendario16.BMP", "Bara18.BMP", "QOR_act_represuru.BMP", "QOR_act_reprubro.BMP",
        "QOR_act_repalta.BMP", "QOR_act_repbaja.BMP", "QOR_Reporte.BMP", "QOR_act_repgasto.BMP",
        "QOR_act_repedif.BMP", "QOR_act_repofi.BMP", "QOR_act_reporteresp.BMP", "QOR_act_docbaja.BMP",
        "QOR_LISTS.BMP", "Qor_Proyecto.BMP", "Qor_Division.BMP", "Qor_Unidad.BMP", "Qor_Ciudad.BMP",
        "QOR_Oficina.BMP", "QOR_dolar.BMP", "QOR_UFV.BMP", "QOR_act_pie.BMP", "QOR_NEW_USUARIO.BMP",
        "QOR_ACCESOU.BMP", "QOR_RESPALDO.BMP", "qor_importa_24.BMP", "QOR_COMPANY.BMP",
        "QOR_MAN_INDICE.BMP", "Editar_24.BMP"};
    for (const QString& n : names) {
        const QString path = in.root + "/bmp/" + n;
        ASSERT_TRUE(QFileInfo::exists(path)) << n.toStdString();
        // Icons are checked for presence only; the other pictures must also load, since QImage is
        // null when a file cannot be decoded.
        if (!n.endsWith(".ICO", Qt::CaseInsensitive)) {
            EXPECT_FALSE(QImage(path).isNull()) << n.toStdString();
        }
    }
}

TEST(Installation, RefusedWhereARootExistsOrTheFolderIsMisnamed) {
    Installed in;
    ASSERT_EQ(in.error, QString());
    const QString again = install::makeInstallation(in.root, "OTRO", "OTRA", pictures());
    EXPECT_TRUE(again.contains("Ya existe")) << again.toStdString();
    // The refusal must come before anything is written: the first user is still the only one, and
    // OTRO was not added.
    const auto users = rows(in.files, "USUARIO");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].str("USUARIO"), "Admin");

    testsupport::TempFolder other;
    // The last folder of the path must have the expected name. Both refusals here, for a wrong
    // name and for a blank password, must also leave no folder behind, or a corrected second
    // attempt would meet an existing root.
    EXPECT_FALSE(install::makeInstallation(other.path() + "/DATOS", "A", "B", pictures()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other.path() + "/DATOS"));
    EXPECT_FALSE(install::makeInstallation(other.path() + "/VOLMINAR", "A", " ", pictures()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other.path() + "/VOLMINAR"));
}

TEST(Installation, CommandTakesThePasswordFromStandardInputAndRefusesASecondRun) {
    testsupport::TempFolder parent;
    const QString root = parent.path() + "/VOLMINAR";
    // Runs the installed command as a user would and returns its exit code, with its error output
    // in err. The password goes in as one line, and closing the channel gives the command an end
    // of input, so it cannot wait for more. The wait ends after a minute.
    auto install = [&](const QString& password, QString* err) {
        QProcess p;
        p.start(QStringLiteral(VOLMINAR_INSTALL_EXE), {root, "--user", "jefe", "--password-stdin"});
        p.write(password.toUtf8() + "\n");
        p.closeWriteChannel();
        p.waitForFinished(60000);
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    ASSERT_EQ(install("clave9", &err), 0) << err.toStdString();
    const auto users = rows(root + "/FILES", "USUARIO");
    ASSERT_EQ(users.size(), 1u);
    // Typed in lower case, verified in upper case: the command line keeps the same rule as the
    // direct call.
    EXPECT_TRUE(shell::verifyPassword("CLAVE9", users[0].str("CLAVE")));
    // The root from the first run is still there, so this run must fail whatever the password.
    EXPECT_NE(install("otra", &err), 0);
    EXPECT_TRUE(err.contains("Ya existe")) << err.toStdString();
}

// Options print the usage and make nothing, not even a folder named after them.
TEST(Installation, CommandsTakeNoOptionForAFolder) {
    testsupport::TempFolder here;
    // onOut names the stream that carries the usage: standard output with code 0 when help was
    // asked for, standard error with code 2 for an unknown option or, with the demo command, for
    // no argument.
    struct Case { const char* exe; QStringList args; int code; bool onOut; };
    const Case cases[] = {
        {VOLMINAR_INSTALL_EXE, {"--help"}, 0, true}, {VOLMINAR_INSTALL_EXE, {"-h"}, 0, true},
        {VOLMINAR_INSTALL_EXE, {"-x"}, 2, false},    {VOLMINAR_DEMO_EXE, {"--help"}, 0, true},
        {VOLMINAR_DEMO_EXE, {"-h"}, 0, true},        {VOLMINAR_DEMO_EXE, {"--otra"}, 2, false},
        {VOLMINAR_DEMO_EXE, {}, 2, false},
    };
    for (const Case& c : cases) {
        QProcess p;
        // The commands run inside an empty folder, so a relative folder made from an option, such
        // as one named -x, would appear there.
        p.setWorkingDirectory(here.path());
        p.start(QString::fromUtf8(c.exe), c.args);
        // A command that tried to read a password would get an end of input at once instead of
        // holding up the test.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(c.onOut ? p.readAllStandardOutput() : p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.code) << c.exe << " " << c.args.join(' ').toStdString();
        EXPECT_TRUE(out.startsWith("Uso: ")) << out.toStdString();
        // Checked after each run, so a leftover is reported with the arguments that first made it.
        EXPECT_TRUE(QDir(here.path()).isEmpty()) << "nothing made for " << c.args.join(' ').toStdString();
    }
}

TEST(Installation, DemoCompanyAndItsYear) {
    testsupport::TempFolder parent;
    // The caller gives the parent folder, and the demo adds the root, the company and the year
    // below it.
    ASSERT_EQ(install::makeDemo(parent.path(), "ADMIN", "demo123", pictures()), QString());
    const QString year = parent.path() + "/VOLMINAR/01-EMPRE/2026";
    ASSERT_TRUE(QFileInfo::exists(year + "/VOLMINAR.EXE"));
    EXPECT_TRUE(QFileInfo(parent.path() + "/VOLMINAR/01-EMPRE/IMAGEN").isDir());

    const auto copy = rows(year, "EMPRESAS");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].str("EMPRESA"), "EMPRESA DEMO S.A.");
    EXPECT_EQ(copy[0].str("CIUDAD"), "La Paz");
    EXPECT_EQ(copy[0].date("FECHA_INI"), QDate(2026, 1, 1));
    EXPECT_EQ(copy[0].date("FECHA_FIN"), QDate(2026, 12, 31));
    // The stored path uses backslashes, has no drive letter and ends with a separator. In the C++
    // literal each backslash is doubled.
    EXPECT_EQ(rows(year, "AF_CODIG")[0].str("RUTA_IMAGE"), "\\VOLMINAR\\01-EMPRE\\IMAGEN\\");
    const auto ctrl = rows(year, "AF_CTRLM");
    // January alone is already processed; the other months are still open.
    for (const auto& r : ctrl)
        EXPECT_EQ(r.str("PROCESADO"), r.num("NO_MES").toLongLong() == 1 ? "P" : "N");

    for (const char* t : {"AF_DISTR", "AF_NUCLEO", "AF_UGRAL", "AF_UBICA", "AF_DIVI", "AF_FINAN", "AF_RESPO"})
        EXPECT_FALSE(rows(year, t).empty()) << t;
    const auto tc = rows(year, "CN_TC");
    const auto ufv = rows(year, "CN_UFV");
    // 2026 is not a leap year, so one rate a day makes 365 rows. The sizes are asserted because
    // the loop uses one index for both tables.
    ASSERT_EQ(tc.size(), 365u);
    ASSERT_EQ(ufv.size(), 365u);
    for (size_t i = 0; i < ufv.size(); ++i) {
        // Row i is day i of the year: row 0 is 1 January and row 364 is 31 December, with no gap
        // or repeat.
        EXPECT_EQ(tc[i].date("FECHA"), QDate(2026, 1, 1).addDays(qint64(i)));
        EXPECT_GT(tc[i].num("TC"), data::Decimal(0));
        // The UFV must rise strictly from day to day; the first row has no day before it to
        // compare with.
        if (i) {
            EXPECT_GT(ufv[i].num("UFV"), ufv[i - 1].num("UFV"));
        }
    }
    const auto users = rows(year, "USUARIO");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(shell::verifyPassword("DEMO123", users[0].str("CLAVE")));

    // A second demo in the same place must return an error text and leave the user table as it
    // was.
    EXPECT_FALSE(install::makeDemo(parent.path(), "ADMIN", "otra", pictures()).isEmpty());
    EXPECT_EQ(rows(year, "USUARIO").size(), 1u);
}
