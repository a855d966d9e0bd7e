/*
 * Creates an installation root from nothing: a template folder with every table and its starting
 * rows, the first user, the pictures and an empty company register. makeInstallation checks its
 * arguments before it touches the disk, then calls writeTemplate and addFirstUser in that order,
 * because the user's access text is as long as the option table that writeTemplate fills. The
 * starting rows come from the constant lists in this code. Errors during the build travel as
 * exceptions up to makeInstallation, which removes the root and returns their text.
 */
#include "Template.h"

#include "data/Table.h"
#include "launcher/Register.h"
#include "shell/Passwords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#ifndef VOLMINAR_PICTURES_DIR
// Keeps the code compiling when the build does not define the folder; picturesFolder() uses it as
// its last choice.
#define VOLMINAR_PICTURES_DIR ""
#endif

namespace install {

using data::Decimal;
using data::OpenMode;
using data::Record;
using data::Table;

// The menu entries as module, option text, popup and bar number, in the order in which they are
// written to CN_OPCIO. An option text can occur twice ("Edificio" is both a report and a table),
// while popup and bar together are unique. The bar numbers have gaps, such as 1, 2, 3, 5, 7 in
// af_abcaf, so they are stored and not counted. The options of the main menu are also the module
// names of the entries below them, so a rename has to be made in both places.
const std::vector<MenuOption>& menuOptions() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<MenuOption> options = {
        {"Menú principal", "Activos Fijos", "activos", 1},
        {"Menú principal", "Rubros Contables y Tipos de bien", "activos", 3},
        {"Menú principal", "Ubicación(Oficina) y Responsable", "activos", 5},
        {"Menú principal", "Actualización y/o Depreciación", "activos", 7},
        {"Menú principal", "Reporte", "activos", 9},
        {"Menú principal", "Administración de Tablas", "activos", 11},
        {"Menú principal", "Utilidades", "activos", 13},
        {"Menú principal", "Otros", "activos", 15},
        {"Activos Fijos", "Alta de Activos Fijos", "af_abcaf", 1},
        {"Activos Fijos", "Modificaciones de datos de Activos Fijos", "af_abcaf", 2},
        {"Activos Fijos", "Baja de Activos Fijos", "af_abcaf", 3},
        {"Activos Fijos", "Transferencia de Activos Fijos", "af_abcaf", 5},
        {"Activos Fijos", "Inventariación de Activos Fijos", "af_abcaf", 7},
        {"Rubros Contables y Tipos de bien", "Rubros Contables", "af_rubros", 1},
        {"Rubros Contables y Tipos de bien", "Tipo de Bien", "af_rubros", 3},
        {"Ubicación(Oficina) y Responsable", "Ubicación (Oficina)", "af_ubica", 1},
        {"Ubicación(Oficina) y Responsable", "Responsable", "af_ubica", 3},
        {"Actualización y/o Depreciación", "Actualización y Depreciación", "af_deprecia", 1},
        {"Actualización y/o Depreciación", "Cierre mensual (Actualización y Depreciación)", "af_deprecia", 3},
        {"Actualización y/o Depreciación", "Selección del tipo de indice(UFV,TC) para la Actualización", "af_deprecia", 5},
        {"Reporte", "Reporte por Division (o Departamento)", "af_reporte", 1},
        {"Reporte", "Reporte Resumen por Division (o Departamento)", "af_reporte", 2},
        {"Reporte", "Reporte por Rubros Contables", "af_reporte", 4},
        {"Reporte", "Reporte Resumen por Rubros Contables", "af_reporte", 5},
        {"Reporte", "Reporte de Altas", "af_reporte", 7},
        {"Reporte", "Reporte de Bajas", "af_reporte", 8},
        {"Reporte", "Reporte de Transferencias", "af_reporte", 9},
        {"Reporte", "Grupo de Gasto (Partida)", "af_reporte", 11},
        {"Reporte", "Edificio", "af_reporte", 13},
        {"Reporte", "Oficina", "af_reporte", 15},
        {"Reporte", "Responsable", "af_reporte", 17},
        {"Reporte", "Tipo de Bien", "af_reporte", 19},
        {"Reporte", "Impresión del Documento de Baja", "af_reporte", 21},
        {"Reporte", "Reporte por Proyecto(Financiador)", "af_reporte", 23},
        {"Administración de Tablas", "Proyecto", "af_tablas", 1},
        {"Administración de Tablas", "Division o Departamento", "af_tablas", 3},
        {"Administración de Tablas", "Unidad", "af_tablas", 5},
        {"Administración de Tablas", "Ciudad", "af_tablas", 7},
        {"Administración de Tablas", "Edificio", "af_tablas", 8},
        {"Administración de Tablas", "Oficina", "af_tablas", 9},
        {"Administración de Tablas", "Tipo de Cambio", "af_tablas", 11},
        {"Administración de Tablas", "Indice UFV", "af_tablas", 12},
        {"Administración de Tablas", "Pie de Pagina", "af_tablas", 14},
        {"Utilidades", "Nuevo usuario", "utilidad", 1},
        {"Utilidades", "Acceso a usuario", "utilidad", 2},
        {"Utilidades", "Respaldo de la Información (BACKUP)", "utilidad", 4},
        {"Utilidades", "Importa Datos,(Versión anterior o Backup)", "utilidad", 5},
        {"Utilidades", "Edita datos de la empresa", "utilidad", 7},
        {"Otros", "Mantenimiento de Indices", "af_otros", 1},
        {"Otros", "Inicializa Activos Fijos (INICIO GESTION)", "af_otros", 3},
    };
    return options;
}

// writeTemplate stores these names in AF_DBFS, one row each. A change here reaches templates
// written afterwards; those already on disk keep their rows.
const QStringList& replacedTables() {
    // The catalogs, the asset and movement registers, the valuation rows and
    // the month control. Not the company copy, the rates, the users, the
    // option list or the settings.
    static const QStringList names = {
        QStringLiteral("AF_RUBRO"), QStringLiteral("AF_SRUBRO"), QStringLiteral("AF_DISTR"),
        QStringLiteral("AF_NUCLEO"), QStringLiteral("AF_UGRAL"), QStringLiteral("AF_UBICA"),
        QStringLiteral("AF_RESPO"), QStringLiteral("AF_DIVI"), QStringLiteral("AF_FINAN"),
        QStringLiteral("AF_ITEMS"), QStringLiteral("AF_ALTAS"), QStringLiteral("AF_RECEP"),
        QStringLiteral("AF_BAJAS"), QStringLiteral("AF_TRANS"), QStringLiteral("AF_IFISICO"),
        QStringLiteral("AF_ITEMM"), QStringLiteral("AF_CTRLM"),
    };
    return names;
}

// Takes the first of four places: the VOLMINAR_PICTURES variable, a bmp folder beside the program,
// install/bmp under VOLMINAR_SOURCE_DIR, and the path set at build time. The first three count
// only if they are existing folders. The last is returned unchecked, so the caller has to test it,
// as makeInstallation does.
QString picturesFolder() {
    const QString env = qEnvironmentVariable("VOLMINAR_PICTURES");
    if (!env.isEmpty() && QFileInfo(env).isDir()) return env;
    // applicationDirPath() needs an application object; without one this place is passed over.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bmp"));
        if (QFileInfo(beside).isDir()) return beside;
    }
    const QString src = qEnvironmentVariable("VOLMINAR_SOURCE_DIR");
    if (!src.isEmpty() && QFileInfo(src + QStringLiteral("/install/bmp")).isDir())
        return src + QStringLiteral("/install/bmp");
    return QString::fromUtf8(VOLMINAR_PICTURES_DIR);
}

// The text stays within ASCII, hence "gestion" and "ano", so its bytes need no encoding step. It
// carries its own CRLF line ends, which writeTemplate writes unchanged.
QByteArray markerText() {
    return QByteArrayLiteral(
        "VOLMINAR - carpeta de gestion\r\n"
        "Este archivo solo marca una carpeta de gestion (ano fiscal) de una empresa.\r\n"
        "No es un programa y no contiene codigo.\r\n");
}

namespace {

// A category and its spending group. The partida must be one of the codes in kPartidas, or its
// name is written blank. Several categories may share one: 43700 serves codes 4, 5, 12, 31 and 32.
struct Rubro {
    int code;
    const char* name;
    int life;            // years; 0 = not depreciated
    const char* partida; // spending group of the category
};

// The classes of the legal depreciation table (annex of article 22 of the
// income-tax regulation): life in years, rate 100 / life; land is not
// depreciated.
const Rubro kRubros[] = {
    {1, "TERRENOS", 0, "45000"},
    {2, "EDIFICACIONES", 40, "41000"},
    {3, "MUEBLES Y ENSERES DE OFICINA", 10, "43110"},
    {4, "MAQUINARIA EN GENERAL", 8, "43700"},
    {5, "EQUIPOS E INSTALACIONES", 8, "43700"},
    {6, "BARCOS Y LANCHAS EN GENERAL", 10, "43300"},
    {7, "VEHÍCULOS AUTOMOTORES", 5, "43300"},
    {8, "AVIONES", 5, "43300"},
    {9, "MAQUINARIA PARA LA CONSTRUCCIÓN", 5, "43200"},
    {10, "MAQUINARIA AGRÍCOLA", 4, "43200"},
    {11, "ANIMALES DE TRABAJO", 4, "49000"},
    {12, "HERRAMIENTAS EN GENERAL", 4, "43700"},
    {13, "REPRODUCTORES Y HEMBRAS DE PEDIGREE O PUROS POR CRUZA", 8, "49000"},
    {14, "EQUIPOS DE COMPUTACIÓN", 4, "43120"},
    {15, "CANALES DE REGADÍO Y POZOS", 20, "42000"},
    {16, "ESTANQUES, BAÑADEROS Y ABREVADEROS", 10, "42000"},
    {17, "ALAMBRADOS, TRANQUERAS Y VALLAS", 10, "42000"},
    {18, "VIVIENDAS PARA EL PERSONAL", 20, "41000"},
    {19, "MUEBLES Y ENSERES EN LAS VIVIENDAS PARA EL PERSONAL", 10, "43110"},
    {20, "SILOS, ALMACENES Y GALPONES", 20, "41000"},
    {21, "TINGLADOS Y COBERTIZOS DE MADERA", 5, "42000"},
    {22, "TINGLADOS Y COBERTIZOS DE METAL", 10, "42000"},
    {23, "INSTALACIONES DE ELECTRIFICACIÓN Y TELEFONÍA RURALES", 10, "42000"},
    {24, "CAMINOS INTERIORES", 10, "42000"},
    {25, "CAÑA DE AZÚCAR", 5, "49000"},
    {26, "VIDES", 8, "49000"},
    {27, "FRUTALES", 10, "49000"},
    {28, "OTRAS PLANTACIONES", 5, "49000"},
    {29, "POZOS PETROLEROS", 5, "42000"},
    {30, "LÍNEAS DE RECOLECCIÓN DE LA INDUSTRIA PETROLERA", 5, "42000"},
    {31, "EQUIPOS DE CAMPO DE LA INDUSTRIA PETROLERA", 8, "43700"},
    {32, "PLANTAS DE PROCESAMIENTO DE LA INDUSTRIA PETROLERA", 8, "43700"},
    {33, "DUCTOS DE LA INDUSTRIA PETROLERA", 10, "42000"},
};

// The codes are text because they are compared with qstrcmp and stored as text in CNO_PARTID.
struct Partida {
    const char* code;
    const char* name;
};
const Partida kPartidas[] = {
    {"41000", "EDIFICIOS"},
    {"42000", "CONSTRUCCIONES Y MEJORAS"},
    {"43110", "EQUIPO DE OFICINA Y MUEBLES"},
    {"43120", "EQUIPO DE COMPUTACION"},
    {"43200", "MAQUINARIA Y EQUIPO DE PRODUCCION"},
    {"43300", "EQUIPO DE TRANSPORTE, TRACCION Y ELEVACION"},
    {"43700", "OTRA MAQUINARIA Y EQUIPO"},
    {"45000", "TIERRAS Y TERRENOS"},
    {"49000", "OTROS ACTIVOS FIJOS"},
};

// Looks the code up from the start of the list: "43110" gives "EQUIPO DE OFICINA Y MUEBLES". An
// unknown code gives an empty name and no error, so a new code in kRubros needs its entry in
// kPartidas.
const char* partidaName(const char* code) {
    for (const auto& p : kPartidas)
        if (qstrcmp(p.code, code) == 0) return p.name;
    return "";
}

// One row of CN_PCTAS. The level goes to CLV as it stands, so a new account needs the right letter
// here: nothing derives it from the depth of the code.
struct Account {
    const char* code;
    const char* name;
    const char* level;  // "S" detail account, "T" summary
};
// A small chart of accounts: detail accounts in groups 1 (assets), 4
// (income) and 5 (expense), under their summary accounts.
const Account kAccounts[] = {
    {"1", "ACTIVO", "T"},
    {"1.2", "ACTIVO NO CORRIENTE", "T"},
    {"1.2.3", "ACTIVO FIJO", "T"},
    {"1.2.3.01", "TERRENOS", "S"},
    {"1.2.3.02", "EDIFICACIONES", "S"},
    {"1.2.3.03", "MUEBLES Y ENSERES", "S"},
    {"1.2.3.04", "MAQUINARIA Y EQUIPO", "S"},
    {"1.2.3.05", "VEHICULOS", "S"},
    {"1.2.3.06", "EQUIPOS DE COMPUTACION", "S"},
    {"1.2.4", "DEPRECIACION ACUMULADA", "T"},
    {"1.2.4.01", "DEPRECIACION ACUMULADA EDIFICACIONES", "S"},
    {"1.2.4.02", "DEPRECIACION ACUMULADA MUEBLES Y ENSERES", "S"},
    {"1.2.4.03", "DEPRECIACION ACUMULADA MAQUINARIA Y EQUIPO", "S"},
    {"1.2.4.04", "DEPRECIACION ACUMULADA VEHICULOS", "S"},
    {"1.2.4.05", "DEPRECIACION ACUMULADA EQUIPOS DE COMPUTACION", "S"},
    {"4", "INGRESOS", "T"},
    {"4.3", "OTROS INGRESOS", "T"},
    {"4.3.1.01", "AJUSTE POR INFLACION Y TENENCIA DE BIENES", "S"},
    {"4.3.1.02", "DIFERENCIA DE CAMBIO (INGRESO)", "S"},
    {"5", "EGRESOS", "T"},
    {"5.2", "GASTOS DE OPERACION", "T"},
    {"5.2.1.01", "DEPRECIACION DE ACTIVOS FIJOS", "S"},
    {"5.3", "OTROS EGRESOS", "T"},
    {"5.3.1.01", "AJUSTE POR INFLACION Y TENENCIA DE BIENES (EGRESO)", "S"},
    {"5.3.1.02", "DIFERENCIA DE CAMBIO (EGRESO)", "S"},
};

const char* const kMonths[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                               "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// The position in the list becomes NO_BAJA, starting at 1. New reasons belong at the end, since
// inserting one would give later reasons other numbers than in installations made before.
const char* const kReasons[] = {"VENTA", "DONACIÓN", "OBSOLESCENCIA", "ROBO O EXTRAVÍO",
                                "DAÑO IRREPARABLE", "SINIESTRO", "DEVOLUCIÓN AL PROVEEDOR",
                                "TRANSFERENCIA A OTRA ENTIDAD"};

// Numbered by position into NO_ESTADO in the same way, so the order matters here too.
const char* const kConditions[] = {"BUENO", "REGULAR", "MALO", "EN REPARACIÓN", "EN DESUSO"};

// The names above contain accents, so they must be read as UTF-8; field names are plain ASCII and
// can go through fromLatin1.
QString s(const char* t) { return QString::fromUtf8(t); }

// A starting text that its field cannot hold is a fault of the template,
// never cut silently.
void append(Table& t, std::initializer_list<std::pair<const char*, data::Value>> fields) {
    Record r = t.blank();
    for (const auto& [name, value] : fields) {
        const QString field = QString::fromLatin1(name);
        // A negative index means the table has no such field. The width check is skipped then, and
        // the name goes on to r.set as it is.
        const int i = t.def().fieldIndex(field);
        // Applies to character fields and counts characters of the QString, not bytes of UTF-8, so
        // an accented letter counts as one. A text of 13 characters for a field of width 12
        // throws. makeInstallation catches logic_error as a std::exception, so the whole build is
        // undone and the message names table, field and text.
        if (i >= 0 && t.def().fields[i].type == 'C' &&
            value.toString().size() > t.def().fields[i].width)
            throw std::logic_error(QStringLiteral("%1.%2: \"%3\" no cabe en %4 caracteres")
                                       .arg(t.name(), field, value.toString())
                                       .arg(t.def().fields[i].width)
                                       .toStdString());
        r.set(field, value);
    }
    t.append(r);
}

// Exclusive access lasts as long as the returned pointer; the blocks in writeTemplate end it
// before the next table is opened.
std::unique_ptr<Table> openX(const QString& folder, const char* name) {
    return Table::open(folder, QString::fromLatin1(name), OpenMode::Exclusive);
}

}  // namespace

// Fills filesDir, which must exist already. Tables that no block below touches stay without rows.
// Throws on failure and leaves the clean-up to the caller.
void writeTemplate(const QString& filesDir, const QString& picturesDir) {
    // All tables are created first, because the blocks below open them and create nothing.
    for (const auto& def : data::allTableDefs()) Table::create(filesDir, def);

    {
        // A single settings row. Fields that are not named here keep what the blank record gives
        // them.
        auto t = openX(filesDir, "AF_CODIG");
        append(*t, {{"RUTA_IMAGE", QString()}, {"COD_AUTO", false}, {"PREFIJO_CD", false},
                    {"TC_UFV", 2},
                    {"NOMPPSF1", s("ENTREGUE CONFORME")}, {"NOMPPSF2", s("RECIBI CONFORME")},
                    {"NOMPPSF3", s("ENCARGADO DE ACTIVOS FIJOS")}, {"NOMPPSF4", s("AUTORIZADO POR")},
                    {"TNOMPPSF3", s("ACTIVOS FIJOS")}, {"TNOMPPSF4", s("ADMINISTRACION")},
                    {"NOMPPRC1", s("ENTREGUE CONFORME")}, {"NOMPPRC2", s("RECIBI CONFORME")},
                    {"NOMPPRC3", s("ENCARGADO DE ACTIVOS FIJOS")}, {"NOMPPRC4", s("AUTORIZADO POR")},
                    {"TNOMPPRC3", s("ACTIVOS FIJOS")}, {"TNOMPPRC4", s("ADMINISTRACION")},
                    {"NOMPPNI1", s("ENTREGUE CONFORME")}, {"NOMPPNI2", s("RECIBI CONFORME")},
                    {"NOMPPTR1", s("ENTREGUE CONFORME")}, {"NOMPPTR2", s("RECIBI CONFORME")},
                    {"NOMPPTR3", s("ENCARGADO DE ACTIVOS FIJOS")}, {"NOMPPTR4", s("AUTORIZADO POR")},
                    {"TNOMPPTR4", s("ADMINISTRACION")}});
    }
    {
        // Twelve unprocessed months with year 0: the template belongs to no fiscal year yet.
        auto t = openX(filesDir, "AF_CTRLM");
        for (int m = 1; m <= 12; ++m)
            append(*t, {{"NO_MES", m}, {"NOM_MES", s(kMonths[m - 1])}, {"NO_ANIO", 0},
                        {"PROCESADO", s("N")}, {"TC_UFV", 2}, {"SW_ACT_FE", 0}, {"SW_REP_CTA", 0}});
    }
    {
        // Also a single row. It matters that it exists: fillDemoYear changes the first row of this
        // table and writes nothing when it finds none.
        auto t = openX(filesDir, "CN_CODIG");
        append(*t, {{"UMONETARIA", s("DOLARES AMERICANOS")}, {"NULO_CFIJO", 0},
                    {"SW_CFIJO", 1}, {"SIMBOLO", s("$us")}, {"MONEDA", 1}});
    }
    {
        // One row per entry of menuOptions(), in the same order. addFirstUser counts these rows
        // later.
        auto t = openX(filesDir, "CN_OPCIO");
        for (const auto& o : menuOptions())
            append(*t, {{"NOM_MODULO", s(o.module)}, {"NOM_OPCION", s(o.option)}, {"UNO_CERO", 0},
                        {"NO_MODULOS", 3}, {"NOM_BAR", s(o.popup)}, {"NO_BAR", o.bar}});
    }
    {
        auto t = openX(filesDir, "AF_DBFS");
        for (const QString& n : replacedTables()) append(*t, {{"CAMPO", n}});
    }
    {
        auto t = openX(filesDir, "AF_BAJA");
        int n = 0;
        for (const char* r : kReasons) append(*t, {{"NOM_BAJA", s(r)}, {"NO_BAJA", ++n}});
    }
    {
        auto t = openX(filesDir, "AF_ESTADO");
        int n = 0;
        for (const char* c : kConditions) append(*t, {{"NO_ESTADO", ++n}, {"NOM_ESTADO", s(c)}});
    }
    {
        // Both tables are open together, so each category writes a pair of rows with the same
        // NO_RUBRO. AF_PARTIDA therefore has one row per category, and a spending group shared by
        // several categories appears several times.
        auto rubro = openX(filesDir, "AF_RUBRO");
        auto partida = openX(filesDir, "AF_PARTIDA");
        for (const auto& r : kRubros) {
            const bool depreciates = r.life > 0;
            // The yearly rate in percent, to two decimals: a life of 40 years gives 2.50 and one
            // of 8 years gives 12.50. Land has a life of 0 and gets 0.00 without the division. It
            // is still marked for revaluation, like the other categories.
            const Decimal rate = depreciates ? Decimal::divide(Decimal(100), Decimal(r.life), 2)
                                             : Decimal::fromMantissa(0, 2);
            append(*rubro, {{"NO_RUBRO", r.code}, {"NOM_RUBRO", s(r.name)}, {"VIDAUTIL", r.life},
                            {"COEFICIENT", rate}, {"DEPRECIAR", depreciates}, {"ACTUALIZAR", true},
                            {"PREFIJO_CD", QString()}, {"METODO", s("LINEAL")}});
            append(*partida, {{"NO_RUBRO", r.code}, {"CNO_PARTID", s(r.partida)},
                              {"NOM_PARTID", s(partidaName(r.partida))}});
        }
    }
    {
        auto t = openX(filesDir, "CN_PCTAS");
        for (const auto& a : kAccounts)
            append(*t, {{"CODIGO", s(a.code)}, {"NOMBRE", s(a.name)}, {"CLV", s(a.level)}, {"MONEDA", 1}});
    }

    QFile marker(QDir(filesDir).filePath(launcher::kProgramFile));
    // Opened without the Text flag, so the CRLF line ends are not translated again on Windows. The
    // || order matters: the write is tried only once the file is open.
    if (!marker.open(QIODevice::WriteOnly) || marker.write(markerText()) < 0)
        throw data::TableError(QStringLiteral("No se pudo escribir ") + marker.fileName());
    marker.close();
    // The main window loads its icon and background from its own folder.
    for (const char* f : {"ICONO.ICO", "FONDO_16_08_2021.JPG"}) {
        // A picture that is not in picturesDir is passed over and the template is still made. The
        // names are in capitals and must match exactly where the file system tells cases apart.
        const QString from = QDir(picturesDir).filePath(QString::fromLatin1(f));
        if (QFileInfo::exists(from)) QFile::copy(from, QDir(filesDir).filePath(QString::fromLatin1(f)));
    }
}

// Adds user 1 to the template. CN_OPCIO must be filled by now, since the length of CLAVE1 is the
// number of its rows.
void addFirstUser(const QString& folder, const QString& name, const QString& password) {
    auto opcio = Table::open(folder, QStringLiteral("CN_OPCIO"));
    const int options = static_cast<int>(opcio->scan().size());
    // Closes the option table before USUARIO is opened; the count is all that is needed from it.
    opcio.reset();
    auto users = Table::open(folder, QStringLiteral("USUARIO"), OpenMode::Exclusive);
    // CLAVE1 gets one "1" per option, which is 50 with the present menuOptions(). A longer menu
    // makes the text longer, and append() throws if a character field cannot hold it. The name is
    // trimmed here because makeInstallation measured it trimmed, and the password goes in as its
    // hash.
    append(*users, {{"USUARIO", name.trimmed()},
                    {"CLAVE", shell::hashPassword(password)},
                    {"CLAVE1", QString(options, u'1')},
                    {"NO_USUARIO", 1}});
}

// Returns an empty text on success, else the message to show. Everything up to mkpath is a check
// that writes nothing, so a refusal there leaves the disk as it was.
QString makeInstallation(const QString& root, const QString& userName, const QString& password,
                         const QString& picturesDir) {
    const QFileInfo info(root);
    // Upper and lower case are equal here. A path that ends in a slash has an empty fileName() and
    // is refused.
    if (info.fileName().compare(launcher::kRootName, Qt::CaseInsensitive) != 0)
        return QStringLiteral("La carpeta de la instalación debe llamarse %1: %2")
            .arg(launcher::kRootName, QDir::toNativeSeparators(root));
    // Beyond protecting an installation, this is what makes the clean-up below possible: past this
    // point the root is this call's own and may be deleted whole.
    if (info.exists())
        return QStringLiteral("Ya existe %1: no se crea una instalación encima de otra.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (userName.trimmed().isEmpty()) return QStringLiteral("Falta el nombre del usuario 1.");
    // Both password checks use the normalised form, so a text that normalises to nothing counts as
    // missing and the limit of 12 applies to what is left after normalising.
    if (shell::normalizePassword(password).isEmpty())
        return QStringLiteral("Falta la contraseña del usuario 1.");
    if (userName.trimmed().size() > 12)
        return QStringLiteral("El nombre del usuario tiene más de 12 caracteres.");
    if (shell::normalizePassword(password).size() > 12)
        return QStringLiteral("La contraseña tiene más de 12 caracteres.");
    if (!QFileInfo(picturesDir).isDir())
        return QStringLiteral("No se encuentra la carpeta de imágenes %1").arg(picturesDir);

    // Creates missing parent folders too. The clean-up removes the root alone, so such parents
    // stay after a failure.
    if (!QDir().mkpath(root)) return QStringLiteral("No se pudo crear %1").arg(root);
    const QDir dir(root);
    try {
        // mkdir also fails when the folder exists, but in a new root that cannot be the reason.
        // The template folder has to be there before writeTemplate creates its tables in it.
        for (const QString& sub : {launcher::kTemplateFolder, QStringLiteral("bmp"), QStringLiteral("xls")})
            if (!dir.mkdir(sub)) throw data::TableError(QStringLiteral("No se pudo crear ") + dir.filePath(sub));
        // The register starts without companies and lies in the root itself, not in the template
        // folder; makeDemo opens it there to add its company.
        Table::create(root, *data::findTableDef(launcher::kRegisterTable));
        const QString files = dir.filePath(launcher::kTemplateFolder);
        writeTemplate(files, picturesDir);
        addFirstUser(files, userName, password);
        const QDir pics(picturesDir);
        // Copies the files directly in the folder and no subfolders. Unlike the two pictures in
        // writeTemplate, a file that cannot be copied here ends the whole installation.
        for (const QFileInfo& fi : pics.entryInfoList(QDir::Files))
            if (!QFile::copy(fi.absoluteFilePath(), dir.filePath(QStringLiteral("bmp/") + fi.fileName())))
                throw data::TableError(QStringLiteral("No se pudo copiar ") + fi.fileName());
    } catch (const std::exception& e) {
        // The tables opened during the build were closed as the exception left their scopes, so
        // their files can be deleted here.
        QDir(root).removeRecursively();
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace install
