/*
 * Builds a ready-to-open demo installation and fills its year with sample data. makeDemo has
 * makeInstallation lay out the root, creates one company through the launcher's own function, and
 * passes the resulting year folder to fillDemoYear, which needs its tables to exist already
 * because it opens them and creates none. The catalog rows repeat the names of their parents, so
 * these are looked up in the same local arrays that fill the parent tables. A failure once the
 * root has been made removes the whole root again.
 */
#include "Demo.h"

#include "Template.h"
#include "data/Table.h"
#include "launcher/Company.h"

#include <QDir>
#include <sodium.h>

namespace install {

using data::Decimal;
using data::OpenMode;
using data::Record;
using data::Table;
using data::Value;

// Draws each character independently from 32 letters and digits, which leave out I, O, 0 and 1.
// Returns an empty text if libsodium cannot start, so callers must test for that. makeInstallation
// refuses passwords of more than 12 characters, which limits the useful length.
QString generatePassword(int length) {
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sodium_init returns 1 when the library is already initialised, so just a negative result is
    // a failure and repeated calls are fine.
    if (sodium_init() < 0) return {};
    QString out;
    // randombytes_uniform gives each index the same chance, and the - 1 keeps the string's closing
    // zero byte out of the draw.
    for (int i = 0; i < length; ++i)
        out += QChar::fromLatin1(kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)]);
    return out;
}

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Starts from a blank record, so a field that is not listed keeps its blank value.
void append(Table& t, std::initializer_list<std::pair<const char*, Value>> fields) {
    Record r = t.blank();
    for (const auto& [name, value] : fields) r.set(QString::fromLatin1(name), value);
    t.append(r);
}

// The table stays open exclusively until the returned pointer goes out of scope, which is why
// fillDemoYear puts each table in a block of its own.
std::unique_ptr<Table> openX(const QString& folder, const char* name) {
    return Table::open(folder, QString::fromLatin1(name), OpenMode::Exclusive);
}

}  // namespace

// Rows are appended without looking for existing ones, so a second call on the same folder would
// double the catalogs and the daily series.
void fillDemoYear(const QString& y) {
    struct Unit { int no; const char* name; };
    const Unit units[] = {{1, "OFICINA CENTRAL"}, {2, "SUCURSAL EL ALTO"}};
    {
        auto t = openX(y, "AF_DISTR");
        for (const auto& u : units) append(*t, {{"NO_DISTR", u.no}, {"NOM_DISTR", s(u.name)}});
    }
    struct City { int unit, no; const char* name; };
    // City numbers start again in each unit: 1 is LA PAZ in unit 1 and EL ALTO in unit 2. A lookup
    // therefore needs the unit as well as the city.
    const City cities[] = {{1, 1, "LA PAZ"}, {1, 2, "COCHABAMBA"}, {2, 1, "EL ALTO"}};
    // Indexes by number, so the units must stay numbered from 1 without gaps, in array order.
    auto unitName = [&](int u) { return s(units[u - 1].name); };
    auto cityName = [&](int u, int c) {
        for (const auto& x : cities)
            if (x.unit == u && x.no == c) return s(x.name);
        // A pair that is not in the list gives an empty name and no error, so a wrong number in
        // the arrays below would show up as a blank name in the table.
        return QString();
    };
    {
        auto t = openX(y, "AF_NUCLEO");
        for (const auto& c : cities)
            append(*t, {{"NO_DISTR", c.unit}, {"NOM_DISTR", unitName(c.unit)}, {"NO_NUCLEO", c.no},
                        {"NOM_NUCLEO", s(c.name)}});
    }
    struct Building { int unit, city, no; const char* name; };
    const Building buildings[] = {
        {1, 1, 1, "EDIFICIO CENTRAL - AV. 16 DE JULIO"},
        {1, 1, 2, "ALMACÉN SOPOCACHI"},
        {1, 2, 1, "OFICINA REGIONAL COCHABAMBA"},
        {2, 1, 1, "PLANTA EL ALTO"},
    };
    auto buildingName = [&](int u, int c, int b) {
        for (const auto& x : buildings)
            if (x.unit == u && x.city == c && x.no == b) return s(x.name);
        return QString();
    };
    {
        auto t = openX(y, "AF_UGRAL");
        for (const auto& b : buildings)
            append(*t, {{"NO_DISTR", b.unit}, {"NOM_DISTR", unitName(b.unit)}, {"NO_NUCLEO", b.city},
                        {"NOM_NUCLEO", cityName(b.unit, b.city)}, {"NO_UGRAL", b.no},
                        {"NOM_UGRAL", s(b.name)}});
    }
    struct Office { int unit, city, building, no; const char* name; };
    // An office is identified by all four numbers. {1, 1, 2, 1} is DEPÓSITO, in building 2 of city
    // 1 of unit 1, so its row also carries ALMACÉN SOPOCACHI, LA PAZ and OFICINA CENTRAL.
    const Office offices[] = {
        {1, 1, 1, 1, "GERENCIA GENERAL"},
        {1, 1, 1, 2, "CONTABILIDAD"},
        {1, 1, 1, 3, "SISTEMAS"},
        {1, 1, 2, 1, "DEPÓSITO"},
        {1, 2, 1, 1, "ATENCIÓN AL CLIENTE"},
        {2, 1, 1, 1, "PRODUCCIÓN"},
        {2, 1, 1, 2, "MANTENIMIENTO"},
    };
    {
        auto t = openX(y, "AF_UBICA");
        for (const auto& o : offices)
            append(*t, {{"NO_DISTR", o.unit}, {"NOM_DISTR", unitName(o.unit)}, {"NO_NUCLEO", o.city},
                        {"NOM_NUCLEO", cityName(o.unit, o.city)}, {"NO_UGRAL", o.building},
                        {"NOM_UGRAL", buildingName(o.unit, o.city, o.building)}, {"NO_UBICA", o.no},
                        {"NOM_UBICA", s(o.name)}});
    }
    {
        auto t = openX(y, "AF_DIVI");
        int n = 0;
        for (const char* d : {"GERENCIA GENERAL", "ADMINISTRACIÓN Y FINANZAS", "COMERCIAL", "OPERACIONES"})
            append(*t, {{"NO_DIVI", ++n}, {"NOM_DIVI", s(d)}});
    }
    {
        auto t = openX(y, "AF_FINAN");
        int n = 0;
        for (const char* f : {"RECURSOS PROPIOS", "CRÉDITO BANCARIO", "PROYECTO AMPLIACIÓN DE PLANTA"})
            append(*t, {{"NO_FINAN", ++n}, {"NOM_FINAN", s(f)}});
    }
    {
        struct Person { const char* name; const char* position; };
        const Person persons[] = {
            {"MARÍA ELENA QUISPE MAMANI", "GERENTE GENERAL"},
            {"JUAN CARLOS VARGAS ROJAS", "JEFE ADMINISTRATIVO FINANCIERO"},
            {"ANA LUCÍA FERNÁNDEZ CHOQUE", "CONTADORA GENERAL"},
            {"ROBERTO MENDOZA ALIAGA", "ENCARGADO DE ACTIVOS FIJOS"},
            {"CARLA PATRICIA TORREZ LIMACHI", "JEFE DE SISTEMAS"},
            {"LUIS FERNANDO GUTIÉRREZ PAREDES", "JEFE DE PLANTA"},
        };
        auto t = openX(y, "AF_RESPO");
        // Numbers follow the list order. The location fields get 0, a number that no unit, city,
        // building or office above has, so nobody is tied to a place.
        int n = 0;
        for (const auto& p : persons)
            append(*t, {{"NO_RESPO", ++n}, {"NOM_RESPO", s(p.name)}, {"CARGO", s(p.position)},
                        {"NO_DISTR", 0}, {"NO_NUCLEO", 0}, {"NO_UGRAL", 0}, {"NO_UBICA", 0}});
    }
    {
        // Asset types of a few categories.
        struct Type { int rubro, no; const char* name; const char* rubroName; };
        // The category numbers 3, 7 and 14 and their names repeat those of kRubros in
        // Template.cpp; a change there has to be made here too.
        const Type types[] = {
            {3, 1, "ESCRITORIOS", "MUEBLES Y ENSERES DE OFICINA"},
            {3, 2, "SILLAS", "MUEBLES Y ENSERES DE OFICINA"},
            {3, 3, "ARMARIOS Y ESTANTES", "MUEBLES Y ENSERES DE OFICINA"},
            {7, 1, "CAMIONETAS", "VEHÍCULOS AUTOMOTORES"},
            {7, 2, "AUTOMÓVILES", "VEHÍCULOS AUTOMOTORES"},
            {14, 1, "COMPUTADORAS DE ESCRITORIO", "EQUIPOS DE COMPUTACIÓN"},
            {14, 2, "COMPUTADORAS PORTÁTILES", "EQUIPOS DE COMPUTACIÓN"},
            {14, 3, "IMPRESORAS", "EQUIPOS DE COMPUTACIÓN"},
        };
        auto t = openX(y, "AF_SRUBRO");
        for (const auto& ty : types)
            append(*t, {{"NO_RUBRO", ty.rubro}, {"NO_SRUBRO", ty.no}, {"NOM_SRUBRO", s(ty.name)},
                        {"NOM_RUBRO", s(ty.rubroName)}});
    }

    // Daily series of the fiscal year: the official rate, and a UFV that
    // grows by 0.0211 % a day (about 8 % a year).
    const QDate first(2026, 1, 1), last(2026, 12, 31);
    {
        auto t = openX(y, "CN_TC");
        const Decimal rate = Decimal::fromMantissa(696, 2);
        // Both ends are included, which gives 365 rows.
        for (QDate d = first; d <= last; d = d.addDays(1)) append(*t, {{"FECHA", d}, {"TC", rate}});
    }
    {
        auto t = openX(y, "CN_UFV");
        const Decimal growth = Decimal::fromMantissa(1000211, 6);
        const Decimal before = Decimal::fromMantissa(3012458, 6);  // 31/12/2025
        Decimal u = before;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Each day grows from the rounded value of the day before, so a stored value follows
            // exactly from the previous row. The first day is 3.012458 * 1.000211 = 3.013094 after
            // rounding. UFV_GESANT keeps the starting value in every row.
            u = (u * growth).rounded(6);
            append(*t, {{"FECHA", d}, {"UFV", u}, {"UFV_GESANT", before}});
        }
    }
    {
        auto t = openX(y, "CN_CODIG");
        // The settings are one existing row, which is changed in place; with an empty table
        // nothing is written. Name and NIT must agree with those makeDemo gives to createCompany.
        const std::vector<int> rows = t->scan();
        if (!rows.empty())
            t->replace(rows.front(), {{QStringLiteral("EMPRESA"), s("EMPRESA DEMO S.A.")},
                                      {QStringLiteral("NIT"), Decimal(1023456029LL)}});
    }
}

QString makeDemo(const QString& parent, const QString& userName, const QString& password,
                 const QString& picturesDir) {
    const QString root = QDir(parent).filePath(launcher::kRootName);
    // Tested before anything is written, so the removal further down cannot hit an installation
    // that was there before.
    if (QFileInfo::exists(root))
        return QStringLiteral("Ya existe %1: la demostración no se vuelve a crear.")
            .arg(QDir::toNativeSeparators(root));
    QDir().mkpath(parent);
    QString error = makeInstallation(root, userName, password, picturesDir);
    if (!error.isEmpty()) return error;
    try {
        auto reg = Table::open(root, launcher::kRegisterTable);
        launcher::CompanyData company;
        company.name = s("EMPRESA DEMO S.A.");
        company.city = s("La Paz");
        company.address = s("Av. 16 de Julio 1490, piso 4");
        company.phone = 2201234;
        company.nit = 1023456029;
        company.patronal = s("01-730-0045");
        // The year must be the one whose days fillDemoYear writes to CN_TC and CN_UFV.
        auto made = launcher::createCompany(root, *reg, data::sleepingWait(), company,
                                            launcher::fiscalYear(2026, 1));
        // A refusal comes back as a value and not as an exception; throwing it sends it through
        // the same clean-up as the other failures. The demo also treats a notice about a year that
        // was made as a failure.
        if (auto* n = std::get_if<shell::Notice>(&made)) throw data::TableError(n->text);
        const auto& year = std::get<launcher::MadeYear>(made);
        if (!year.notices.empty()) throw data::TableError(year.notices.front().text);
        fillDemoYear(year.yearFolder);
    } catch (const std::exception& e) {
        // The register table was opened inside the try block, so it is already closed here and
        // does not hold a file in the folder being deleted.
        QDir(root).removeRecursively();
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace install
