#pragma once
// A small installation for the report tests: root VOLMINAR with its xls
// folder and one year folder holding a few valued assets of March 2024 in
// AF_ITEMM, the month control and the catalogs.

#include "data/Table.h"
#include "reports/ReportRules.h"
#include "shell/Diario.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <utility>
#include <vector>

namespace rt {

// The application object the screens and the report writer need.
inline void app() {
    static int argc = 1;
    static char name[] = "reports_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;
using Fields = std::vector<std::pair<QString, Value>>;

inline Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }
inline QString money(const Decimal& d) { return d.toString(2); }

inline const char* const kMonthNames[12] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                            "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// One valuation row's amounts; the rest follow from them.
struct Amounts {
    const char *valorini, *avalorini, *depacum, *adepacum, *depgest;
};

class Install {
public:
    Install() {
        root = QDir(tmp.path()).filePath("VOLMINAR");
        year = QDir(root).filePath("01-EMPRE/2024");
        QDir().mkpath(year);
        QDir().mkpath(QDir(root).filePath("xls"));
        for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CTRLM", "AF_REPOR", "AF_RUBRO", "AF_SRUBRO", "AF_DIVI",
                              "AF_DISTR", "AF_FINAN", "AF_NUCLEO", "AF_UGRAL", "AF_UBICA", "AF_RESPO", "AF_PARTIDA"})
            Table::create(year, *data::findTableDef(t));
        auto c = open("AF_CTRLM");
        for (int m = 1; m <= 12; ++m) {
            Record r = c->blank();
            r.set("NO_MES", m);
            r.set("NOM_MES", QString::fromLatin1(kMonthNames[m - 1]));
            r.set("NO_ANIO", 2024);
            r.set("PROCESADO", m < 3 ? "S" : m == 3 ? "P" : "N");
            r.set("TC_UFV", m == 1 ? 1 : 2);   // the first row names the side file's index
            if (m <= 3) {
                QDate first(2024, m, 1);
                r.set("FE_INI", first.addDays(-1));
                r.set("FE_FIN", QDate(2024, m, first.daysInMonth()));
            }
            c->append(r);
        }
        rows("AF_DISTR", {{{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}}, {{"NO_DISTR", 2}, {"NOM_DISTR", "REGIONAL"}}});
        rows("AF_RUBRO", {{{"NO_RUBRO", 1}, {"NOM_RUBRO", "MUEBLES Y ENSERES"}},
                          {{"NO_RUBRO", 3}, {"NOM_RUBRO", "EQUIPOS DE COMPUTACION"}},
                          {{"NO_RUBRO", 12}, {"NOM_RUBRO", "VEHICULOS"}}});
        rows("AF_SRUBRO", {{{"NO_RUBRO", 1}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "ESCRITORIOS"}},
                           {{"NO_RUBRO", 3}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "COMPUTADORAS"}}});
        rows("AF_DIVI", {{{"NO_DIVI", 4}, {"NOM_DIVI", "SISTEMAS"}}, {{"NO_DIVI", 2}, {"NOM_DIVI", "CONTABILIDAD"}}});
        rows("AF_FINAN", {{{"NO_FINAN", 1}, {"NOM_FINAN", "TESORO GENERAL"}}, {{"NO_FINAN", 2}, {"NOM_FINAN", "BID"}}});
        rows("AF_NUCLEO", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "LA PAZ"}}});
        rows("AF_UGRAL", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIFICIO CENTRAL"}}});
        rows("AF_UBICA", {{{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 3},
                           {"NOM_UBICA", QString("OFICINA DE CONTABILIDAD Y FINANZAS DEL PRIMER PISO ALA NORTE")}}});
        rows("AF_RESPO", {{{"NO_RESPO", 7}, {"NOM_RESPO", QString("JUAN CARLOS PEREZ DE LA QUINTANA Y MENDOZA")}},
                          {{"NO_RESPO", 8}, {"NOM_RESPO", "ANA ROJAS"}}});
        rows("AF_PARTIDA", {{{"NO_RUBRO", 3}, {"CNO_PARTID", "43120"}, {"NOM_PARTID", "EQUIPO DE COMPUTACION"}},
                            {{"NO_RUBRO", 1}, {"CNO_PARTID", "43100"}, {"NOM_PARTID", "EQUIPO DE OFICINA Y MUEBLES"}},
                            {{"NO_RUBRO", 12}, {"CNO_PARTID", "43100"}, {"NOM_PARTID", "EQUIPO DE OFICINA Y MUEBLES"}}});
        shell::writeDiario(year, {{"diario1", QString("EMPRESA MINERA DEMO S.A.")},
                                  {"diario2", QString("LA PAZ-BOLIVIA")},
                                  {"diario3", QString("01/01/2024  AL  31/12/2024")},
                                  {"gestione", QString("2024")},
                                  {"ciudade", QString("LA PAZ")},
                                  {"fecha_inie", QDate(2024, 1, 1)},
                                  {"fecha_fine", QDate(2024, 12, 31)}});

        // March: four assets of unit 1, one of unit 2.
        valued("A-10", 3, {{"CORRE", "00010"}, {"DESCRIP", "SILLA GIRATORIA"}, {"FE_HIS", QDate(2023, 5, 1)},
                           {"NO_DIVI", 4}, {"NO_FINAN", 1}, {"NO_SRUBRO", 1}},
               {"1000.00", "10.00", "100.00", "1.00", "8.42"});
        valued("A-9", 3, {{"CORRE", "00002"}, {"DESCRIP", "ARMARIO METALICO"}, {"FE_HIS", QDate(2024, 1, 10)},
                          {"NO_DIVI", 2}, {"NO_FINAN", 1}, {"NO_SRUBRO", 1}},
               {"2000.00", "20.00", "0.00", "0.00", "16.83"});
        valued("C-1", 3, {{"CORRE", "00001"}, {"DESCRIP", "COMPUTADORA PORTATIL"}, {"NO_RUBRO", 3},
                          {"FE_HIS", QDate(2020, 2, 1)}, {"NO_DIVI", 4}, {"NO_FINAN", 2}, {"NO_SRUBRO", 1},
                          {"VIDUTILM", 48}, {"VIDRESTM", 0}, {"SW_VAL_LIB", 1}},
               {"5000.00", "50.00", "4949.00", "49.49", "50.51"});
        valued("X-1", 3, {{"CORRE", "00001"}, {"DESCRIP", "BIEN SIN RUBRO"}, {"NO_RUBRO", 7},
                          {"FE_HIS", QDate(2022, 7, 7)}, {"NO_DIVI", 9}, {"NO_FINAN", 1}, {"VIDUTILM", 0},
                          {"VIDRESTM", 0}},
               {"300.00", "3.00", "0.00", "0.00", "0.00"});
        valued("R-1", 3, {{"NO_DISTR", 2}, {"DESCRIP", "MESA DE REUNIONES"}, {"NO_DIVI", 4}, {"NO_FINAN", 1}},
               {"700.00", "7.00", "70.00", "0.70", "5.89"});
        // February's closing row of A-10 and a disposed asset's March row: neither is reported for March.
        valued("A-10", 2, {{"CORRE", "00010"}, {"DESCRIP", "SILLA GIRATORIA"}, {"NO_DIVI", 4}, {"NO_FINAN", 1}},
               {"990.00", "10.00", "90.00", "1.00", "8.30"});
        int gone = valued("Z-1", 3, {{"DESCRIP", "BIEN DADO DE BAJA"}, {"NO_DIVI", 4}, {"NO_FINAN", 1}},
                          {"100.00", "1.00", "0.00", "0.00", "1.00"});
        open("AF_ITEMM")->markDeleted(gone);
        // A valued April row whose month-control row is missing.
        valued("A-10", 4, {{"DESCRIP", "SILLA GIRATORIA"}, {"NO_DIVI", 4}, {"NO_FINAN", 1}},
               {"1000.00", "10.00", "100.00", "1.00", "8.42"});
        {
            auto ctrl = open("AF_CTRLM");
            for (int recno : ctrl->scan())
                if (ctrl->value(recno, "NO_MES").toInt() == 4) ctrl->markDeleted(recno);
        }
        // The register: the assets in service.
        for (const char* code : {"A-10", "A-9", "C-1", "X-1", "R-1"}) {
            auto m = open("AF_ITEMM");
            for (int recno : m->scan()) {
                Record r = m->read(recno);
                if (r.str("CNO_CODIGO") == code && r.get("NO_MES").toInt() == 3) {
                    auto items = open("AF_ITEMS");
                    items->append(r);
                }
            }
        }
    }

    std::unique_ptr<Table> open(const char* name) const { return Table::open(year, name); }

    void rows(const char* table, const std::vector<Fields>& list) const {
        auto t = open(table);
        for (const auto& fields : list) {
            Record r = t->blank();
            for (const auto& [f, v] : fields) r.set(f, v);
            t->append(r);
        }
    }

    int valued(const QString& code, int month, const Fields& fields, const Amounts& a) const {
        auto t = open("AF_ITEMM");
        Record r = t->blank();
        const Decimal vi = dec(a.valorini), avi = dec(a.avalorini), dep = dec(a.depacum), adep = dec(a.adepacum),
                      dg = dec(a.depgest);
        const Fields defaults = {
            {"CNO_CODIGO", code}, {"NO_MES", month}, {"NO_DISTR", 1}, {"NO_RUBRO", 1}, {"NO_UBICA", 3},
            {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_RESPO", 7}, {"NO_RESPOA", 8}, {"CORRE", "00003"},
            {"FE_HIS", QDate(2023, 1, 15)}, {"FE_INI", QDate(2024, month, 1).addDays(-1)},
            {"FE_FIN", QDate(2024, month, QDate(2024, month, 1).daysInMonth())}, {"TC_INI", dec("6.960")},
            {"TC_FIN", dec("6.970")}, {"UFV_INI", dec("2.345678")}, {"UFV_FIN", dec("2.350000")},
            {"VAL_BS", vi}, {"VALORINI", vi}, {"AVALORINI", avi}, {"VALORINIA", vi + avi}, {"DEPACUM", dep},
            {"ADEPACUM", adep}, {"DEPACUMA", dep + adep}, {"DEPGEST", dg}, {"TDEPACUM", dep + adep + dg},
            {"RESIDUAL", vi + avi - (dep + adep + dg)}, {"VIDUTILM", 120}, {"VIDRESTM", 100},
            {"COEFICIENT", dec("10.00")}, {"PROCESADO", month == 3 ? "P" : "S"}, {"ESTADO", "BUENO"},
            {"CNO_PLACA", "PL-" + code}, {"VAL_SUS", dec("143.68")}, {"TASA_HIS", dec("6.960")},
            {"UFV_HIS", dec("2.300000")},
        };
        for (const auto& [f, v] : defaults) r.set(f, v);
        for (const auto& [f, v] : fields) r.set(f, v);
        return t->append(r);
    }

    testsupport::TempFolder tmp;
    QString root, year;
};

inline reports::Choice choice(long long code, const QString& name) { return {true, code, name}; }
// The lists' ">>TODOS<<" choice.
inline reports::Choice allChoice() { return {true, reports::kAll, ">>TODOS<<", true}; }

// Codes of the rows in order.
inline QStringList codes(const reports::Rows& rows, const char* field = "CNO_CODIGO") {
    QStringList out;
    for (const auto& r : rows) out << r.str(QString::fromLatin1(field)).trimmed();
    return out;
}

}  // namespace rt
