/*
 * Builds a company folder with one accounting year on disk, fills its tables with a small linked
 * catalog, and supplies an entry whose codes, names and rates come from those rows. The folder has
 * to exist first, because the session takes its year path and root from it. Tests then add or read
 * rows through short-lived table handles on the same files. The entry repeats catalog values by
 * hand, so a change to a seeded row usually needs the same change in the entry.
 */
#pragma once
// A small year folder with every table the asset form opens, a demo set of
// catalogs, rates for March 2026 and an open month, and a session on it.

#include "support/Desk.h"
#include "assets/AdditionRules.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Screens.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace assets::test {

using data::Decimal;

// Amounts go in as text, so 3.051234 never passes through a binary double and picks up rounding.
inline Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

// Each name must have a table definition, since the constructor dereferences the lookup without a
// check. Tables that get no seed rows, such as AF_ITEMS and AF_ALTAS, still exist but start empty.
inline const char* const kFormTables[] = {
    "CN_CODIG", "CN_PCTAS", "AF_ITEMS", "AF_ITEMM", "AF_RECEP", "AF_ALTAS", "AF_BAJAS", "AF_DISTR",
    "AF_RUBRO", "AF_SRUBRO", "AF_NUCLEO", "AF_UGRAL", "AF_UBICA", "AF_DIVI", "AF_FINAN", "AF_RESPO",
    "AF_LOCAL", "AF_CTRLM", "AF_CODIG", "CN_TC", "CN_UFV", "AF_ESTADO"};

// <tmp>/VOLMINAR/01-EMPRE/2026 with IMAGEN beside the year folder.
class YearFolder {
public:
    // The order matters: directories first, then the tables inside them, then the rows, because
    // add opens a table that must already be there.
    YearFolder() {
        QDir(dir_.path()).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/2026"));
        QDir(dir_.path()).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/IMAGEN"));
        for (const char* name : kFormTables) data::Table::create(path(), *data::findTableDef(name));
        // The image path starts at VOLMINAR with no drive and uses backslashes; it names the same
        // folder that images() returns under the temporary directory.
        add("AF_CODIG", {{"RUTA_IMAGE", "\\VOLMINAR\\01-EMPRE\\IMAGEN\\"},
                         {"NOMPPNI1", "ENTREGUE CONFORME"}, {"NOMPPNI2", "RECIBI CONFORME"},
                         {"NOMPPSF1", "ELABORADO POR"}, {"NOMPPSF2", "REVISADO POR"},
                         {"NOMPPSF3", "APROBADO POR"}, {"NOMPPSF4", "CONTABILIDAD"},
                         {"TNOMPPSF3", "GERENTE GENERAL"}, {"TNOMPPSF4", "CONTADOR"}});
        const char* months[] = {"ENERO", "FEBRERO", "Marzo", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
        // Months 1 and 2 get S, month 3 gets P and months 4 to 12 get N, so March is the only
        // month in its state.
        for (int m = 1; m <= 12; ++m)
            add("AF_CTRLM", {{"NO_MES", m}, {"NOM_MES", months[m - 1]}, {"NO_ANIO", 2026},
                             {"PROCESADO", m < 3 ? "S" : (m == 3 ? "P" : "N")}});
        add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "OFICINA CENTRAL"}});
        add("AF_DISTR", {{"NO_DISTR", 2}, {"NOM_DISTR", "SUCURSAL EL ALTO"}});
        // The life is in years and the coefficient is the yearly percentage: 100 / 4 = 25 here,
        // 100 / 10 = 10 for the next row.
        add("AF_RUBRO", {{"NO_RUBRO", 14}, {"NOM_RUBRO", "EQUIPOS DE COMPUTACIÓN"}, {"VIDAUTIL", 4},
                         {"COEFICIENT", dec("25")}, {"DEPRECIAR", true}, {"ACTUALIZAR", false}});
        add("AF_RUBRO", {{"NO_RUBRO", 6}, {"NOM_RUBRO", "MUEBLES Y ENSERES"}, {"VIDAUTIL", 10},
                         {"COEFICIENT", dec("10")}, {"DEPRECIAR", true}, {"ACTUALIZAR", true}});
        add("AF_SRUBRO", {{"NO_RUBRO", 14}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "COMPUTADORAS"}});
        add("AF_SRUBRO", {{"NO_RUBRO", 6}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "ESCRITORIOS"}});
        add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "La Paz"}});
        add("AF_UGRAL", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIFICIO CENTRAL"}});
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 1},
                         {"NOM_UBICA", "CONTABILIDAD"}});
        // Repeats NO_UBICA 1 under another NO_UGRAL, so a lookup that leaves out part of the
        // four-number key meets two candidates.
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 2}, {"NO_UBICA", 1},
                         {"NOM_UBICA", "OTRO EDIFICIO"}});
        add("AF_DIVI", {{"NO_DIVI", 3}, {"NOM_DIVI", "ADMINISTRACION"}});
        add("AF_FINAN", {{"NO_FINAN", 1}, {"NOM_FINAN", "RECURSOS PROPIOS"}});
        add("AF_RESPO", {{"NO_RESPO", 5}, {"NOM_RESPO", "JUAN PEREZ"}, {"CARGO", "CONTADOR"}});
        add("AF_RESPO", {{"NO_RESPO", 7}, {"NOM_RESPO", "ANA LOPEZ"}, {"CARGO", "GERENTE"}});
        add("AF_ESTADO", {{"NO_ESTADO", 1}, {"NOM_ESTADO", "BUENO"}});
        add("AF_ESTADO", {{"NO_ESTADO", 2}, {"NOM_ESTADO", "REGULAR"}});
        // Only 10 and 11 March have rates, and they differ, so using the wrong day's row shows in
        // the result.
        add("CN_TC", {{"FECHA", QDate(2026, 3, 10)}, {"TC", dec("6.96")}});
        add("CN_UFV", {{"FECHA", QDate(2026, 3, 10)}, {"UFV", dec("3.051234")}});
        add("CN_TC", {{"FECHA", QDate(2026, 3, 11)}, {"TC", dec("6.97125")}});
        add("CN_UFV", {{"FECHA", QDate(2026, 3, 11)}, {"UFV", dec("3.051900")}});
    }
    QString root() const { return dir_.file(QStringLiteral("VOLMINAR")); }
    QString path() const { return dir_.file(QStringLiteral("VOLMINAR/01-EMPRE/2026")); }
    QString images() const { return dir_.file(QStringLiteral("VOLMINAR/01-EMPRE/IMAGEN")); }
    QString scratch(const QString& name) const { return dir_.file(name); }
    std::unique_ptr<data::Table> open(const QString& name) const { return data::Table::open(path(), name); }
    // Starts from a blank record, so fields not listed keep their blank values. Returns what
    // append gives back.
    int add(const QString& table, std::initializer_list<std::pair<const char*, data::Value>> values) {
        auto t = open(table);
        data::Record r = t->blank();
        for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
        return t->append(r);
    }
    // Opens its own handle and reads the records in scan order, so a test looks at the table's
    // files and not at a form's state.
    std::vector<data::Record> rows(const QString& table) const {
        auto t = open(table);
        std::vector<data::Record> out;
        for (int rec : t->scan()) out.push_back(t->read(rec));
        return out;
    }

private:
    testsupport::TempFolder dir_;
};

// Passes the year folder first and the root second; both are paths, so swapping them would still
// compile.
struct Desk : testsupport::Desk {
    explicit Desk(const YearFolder& y) : testsupport::Desk(y.path(), y.root()) {}
};

// An entry that passes every test of the save (March 2026, unit 1).
inline AssetEntry goodEntry() {
    AssetEntry e;
    e.unit = 1;
    e.unitName = QStringLiteral("OFICINA CENTRAL");
    e.code = QStringLiteral("PC-001");
    e.receipt = 1;
    e.kind = 1;
    e.date = QDate(2026, 3, 11);
    // Both rates equal the seeded rows for 11 March; moving the date means changing them too.
    e.ufv = dec("3.051900");
    e.rate = dec("6.97125");
    e.currency = 1;
    e.value = dec("10000.00");
    e.depreciation = dec("1234.56");
    e.rubro = 14;
    e.rubroName = QStringLiteral("EQUIPOS DE COMPUTACIÓN");
    e.srubro = 1;
    e.srubroName = QStringLiteral("COMPUTADORAS");
    e.depreciar = QStringLiteral("SI");
    e.actualizar = QStringLiteral("NO");
    e.coefficient = dec("25.00");
    // Counted in months: the 4 years of rubro 14 times 12 give 48.
    e.life = 48;
    e.remaining = 48;
    e.estado = QStringLiteral("NUEVO");
    e.placa = QStringLiteral("PL-77");
    // These three codes sit below unit 1 in the catalog, so changing the unit or one of them
    // breaks the chain 1, 1, 1, 1.
    e.nucleo = 1;
    e.nucleoName = QStringLiteral("La Paz");
    e.ugral = 1;
    e.ugralName = QStringLiteral("EDIFICIO CENTRAL");
    e.ubica = 1;
    e.ubicaName = QStringLiteral("CONTABILIDAD");
    e.divi = 3;
    e.diviName = QStringLiteral("ADMINISTRACION");
    e.finan = 1;
    e.finanName = QStringLiteral("RECURSOS PROPIOS");
    e.respo = 5;
    e.respoName = QStringLiteral("JUAN PEREZ");
    e.respoCargo = QStringLiteral("CONTADOR");
    // Differs from respo, so mixing up the two people shows in a saved row.
    e.respoA = 7;
    e.respoAName = QStringLiteral("ANA LOPEZ");
    e.respoACargo = QStringLiteral("GERENTE");
    // The outer spaces are deliberate input: the entry hands over untrimmed text.
    e.description = QStringLiteral("  Computadora portátil 14 pulgadas  ");
    e.quantity = 1;
    e.corre1 = e.corre2 = QStringLiteral("00001");
    return e;
}

}  // namespace assets::test
