/*
 * Lets the inventory screens run against real tables in a temporary folder, with nobody at the
 * keyboard. YearFolder creates and fills the tables when it is built; Desk then takes its paths
 * into a session, so the folder must be built first and outlive the desk. Questions a screen would
 * put to the user go to ScriptedDialogs, which answers from queues filled by the test, while
 * messages and menu locking are recorded or counted. Tests can afterwards read the tables back
 * through YearFolder and compare.
 */
#pragma once
// A small year folder for the physical inventory: two units whose city,
// building and office numbers repeat, assets in two offices of unit 1 and
// one in unit 2, an open month (March 2026) and a session on it.

#include "data/Table.h"
#include "inventory/InventoryDialogs.h"
#include "inventory/InventoryRules.h"
#include "shell/Messages.h"
#include "shell/Screens.h"
#include "support/TestSupport.h"

#include <QDir>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace inventory::test {

using data::Decimal;

// Each name needs a table definition, because the constructor dereferences what findTableDef
// returns. A table must be listed here before add or open can use it.
inline const char* const kTables[] = {"AF_ITEMS", "AF_IFISICO", "AF_CTRLM", "AF_DISTR", "AF_NUCLEO", "AF_UGRAL",
                                      "AF_UBICA", "AF_RESPO",   "AF_RUBRO", "AF_SRUBRO", "AF_CODIG"};

class YearFolder {
public:
    // With openMonth, months 1 and 2 get S, March gets P and the rest N. Without it March gets S
    // too, so no month is left at P.
    explicit YearFolder(bool openMonth = true) {
        QDir(dir_.path()).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/2026"));
        // The folder has to exist before the tables are created in it, and the tables before the
        // first add.
        for (const char* name : kTables) data::Table::create(path(), *data::findTableDef(name));
        add("AF_CODIG", {{"NOMPPSF1", "ELABORADO POR"}});
        const char* months[] = {"ENERO", "FEBRERO", "Marzo", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
        for (int m = 1; m <= 12; ++m)
            add("AF_CTRLM", {{"NO_MES", m}, {"NOM_MES", months[m - 1]},
                             {"PROCESADO", m < 3 ? "S" : (m == 3 && openMonth ? "P" : (m == 3 ? "S" : "N"))}});
        add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "OFICINA CENTRAL"}});
        add("AF_DISTR", {{"NO_DISTR", 2}, {"NOM_DISTR", "SUCURSAL EL ALTO"}});
        // Both units get city 1, building 1 and office 1. A filter that forgets the unit would
        // therefore mix ALTO-1 with the assets of unit 1, and the differing names show which one
        // was found.
        for (int u : {1, 2}) {
            const QString tag = u == 1 ? QStringLiteral("LA PAZ") : QStringLiteral("EL ALTO");
            add("AF_NUCLEO", {{"NO_DISTR", u}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", tag}});
            add("AF_UGRAL", {{"NO_DISTR", u}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIFICIO " + tag}});
            add("AF_UBICA", {{"NO_DISTR", u}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 1},
                             {"NOM_UBICA", "CONTABILIDAD " + tag}});
        }
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 2}, {"NOM_UBICA", "GERENCIA"}});
        add("AF_RESPO", {{"NO_RESPO", 5}, {"NOM_RESPO", "JUAN PEREZ"}, {"CARGO", "CONTADOR"}});
        add("AF_RESPO", {{"NO_RESPO", 7}, {"NOM_RESPO", "ANA LOPEZ"}, {"CARGO", "GERENTE"}});
        add("AF_RUBRO", {{"NO_RUBRO", 14}, {"NOM_RUBRO", "EQUIPOS DE COMPUTACIÓN"}});
        add("AF_RUBRO", {{"NO_RUBRO", 6}, {"NOM_RUBRO", "MUEBLES Y ENSERES"}});
        add("AF_SRUBRO", {{"NO_RUBRO", 14}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "COMPUTADORAS"}});
        add("AF_SRUBRO", {{"NO_RUBRO", 6}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "ESCRITORIOS"}});
        add("AF_SRUBRO", {{"NO_RUBRO", 6}, {"NO_SRUBRO", 2}, {"NOM_SRUBRO", "SILLAS"}});
        asset("PC-001", "Computadora de escritorio", 1, 1, 1, 1, 14, 1);
        asset("ESC-01", "Escritorio de madera", 1, 1, 1, 1, 6, 1);
        asset("SIL-01", "Silla giratoria", 1, 1, 1, 1, 6, 2);
        asset("GER-01", "Silla de la gerencia", 1, 1, 1, 2, 6, 2);
        asset("ALTO-1", "Computadora El Alto", 2, 1, 1, 1, 14, 1);
        // BAJA-1 is appended and then marked deleted, so AF_ITEMS holds one deleted record beside
        // five live ones. It shares office 1 of unit 1 with three live assets, where a count that
        // included it would give 4.
        const int gone = asset("BAJA-1", "Activo dado de baja", 1, 1, 1, 1, 6, 1);
        open("AF_ITEMS")->markDeleted(gone);
    }
    QString path() const { return dir_.file(QStringLiteral("VOLMINAR/01-EMPRE/2026")); }
    QString root() const { return dir_.file(QStringLiteral("VOLMINAR")); }
    QString scratch(const QString& name) const { return dir_.file(name); }
    // Each call opens the table anew and hands ownership to the caller.
    std::unique_ptr<data::Table> open(const QString& name) const { return data::Table::open(path(), name); }
    // Starts from a blank record, so fields not named keep their blank values. Returns the number
    // of the appended record, which markDeleted and read accept. A name repeated in the list would
    // keep its last value.
    int add(const QString& table, std::initializer_list<std::pair<const char*, data::Value>> values) const {
        auto t = open(table);
        data::Record r = t->blank();
        for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
        return t->append(r);
    }
    // Only code, description, place and category vary; state, value, date and person 5 are the
    // same for all assets. The value is built from text to keep 1500.50 exact.
    int asset(const char* code, const char* descrip, int unit, int city, int building, int office, int rubro,
              int srubro) const {
        return add("AF_ITEMS", {{"CNO_CODIGO", code}, {"DESCRIP", descrip}, {"NO_DISTR", unit},
                                {"NO_NUCLEO", city}, {"NO_UGRAL", building}, {"NO_UBICA", office},
                                {"NO_RUBRO", rubro}, {"NO_SRUBRO", srubro}, {"ESTADO", "BUENO"},
                                {"VAL_BS", Decimal::fromString(QStringLiteral("1500.50"))},
                                {"FE_COMP", QDate(2025, 5, 2)}, {"NO_RESPO", 5}});
    }
    std::vector<data::Record> rows(const QString& table) const {
        auto t = open(table);
        std::vector<data::Record> out;
        for (int rec : t->scan()) out.push_back(t->read(rec));
        return out;
    }

private:
    testsupport::TempFolder dir_;
};

// The same bounds that Desk puts into fecha_inie and fecha_fine; change them together.
inline Period fiscal2026() { return Period{QDate(2026, 1, 1), QDate(2026, 12, 31)}; }

// A header for office 1 of unit 1, counted by 5 and authorised by 7.
inline Header officeHeader(long long number = 1, QDate date = QDate(2026, 3, 15)) {
    Header h;
    h.number = number;
    h.date = date;
    // Numbers and names repeat the rows YearFolder writes, so a header stays consistent with the
    // tables.
    h.counter = {5, QStringLiteral("JUAN PEREZ")};
    h.authoriser = {7, QStringLiteral("ANA LOPEZ")};
    h.unit = {1, QStringLiteral("OFICINA CENTRAL")};
    h.city = {1, QStringLiteral("LA PAZ")};
    h.building = {1, QStringLiteral("EDIFICIO LA PAZ")};
    h.office = {1, QStringLiteral("CONTABILIDAD LA PAZ")};
    return h;
}

// Codes of a table's live rows, in stored order.
inline QStringList codes(data::Table& t) {
    QStringList out;
    t.forEach([&](int, const data::Record& r) {
        out << r.str(QStringLiteral("CNO_CODIGO"));
        return true;
    });
    return out;
}

// Dialogs answered from scripts; what was asked is recorded.
struct ScriptedDialogs : InventoryDialogs {
    // Answers are taken from the front, one per question. A queue that has run out answers *, so
    // an unscripted question counts as cancelled.
    std::deque<QString> places, persons, numbers;
    // The arguments of each pickPlace call in order, so a test can check which parents were
    // passed.
    std::vector<std::tuple<Level, long long, long long, long long>> placeCalls;
    bool calendarChoice = false;
    QDate calendarDate;
    int prints = 0;
    QStringList printedCodes;
    QString pickPlace(Level l, long long u, long long c, long long b, QWidget*) override {
        placeCalls.emplace_back(l, u, c, b);
        return next(places);
    }
    QString pickPerson(QWidget*) override { return next(persons); }
    // When the choice is refused, chosen keeps the value the caller gave it.
    bool calendar(int, int, QDate& chosen, QWidget*) override {
        if (calendarChoice) chosen = calendarDate;
        return calendarChoice;
    }
    QString pickNumber(data::Table&, QWidget*) override { return next(numbers); }
    // Nothing reaches a printer. prints counts all calls, but printedCodes is cleared each time
    // and holds only the last sheet. The result comes from the report's own check, so a report
    // that fails it is still counted.
    print::Result printSheet(const print::Report& report, const print::RowSource& rows, QWidget*) override {
        ++prints;
        printedCodes.clear();
        const int f = rows.fieldIndex(QStringLiteral("CNO_CODIGO"));
        for (int i = 0; i < rows.rowCount(); ++i) printedCodes << rows.value(i, f).toString();
        return report.check(rows);
    }
    void printerSetup(QWidget*) override {}
    // The text is copied before pop_front, which destroys the element that front() refers to.
    static QString next(std::deque<QString>& q) {
        if (q.empty()) return QStringLiteral("*");
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

// Counts the lock calls, so a test can check that input and output are balanced.
struct NoMenu : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

struct Desk {
    // The session keeps a pointer to this desk's own messenger, so a copied desk would still
    // report to the first one. Use it in place.
    explicit Desk(const YearFolder& y) {
        session.folder = y.path();
        session.rootFolder = y.root();
        session.messenger = &msg;
        session.empresa_ = QStringLiteral("EMPRESA DEMO S.A.");
        session.diario1 = QStringLiteral("EMPRESA DEMO S.A.");
        session.diario2 = QStringLiteral("La Paz-Bolivia");
        session.diario3 = QStringLiteral("01/01/2026  AL  31/12/2026");
        session.gestione = QStringLiteral("2026");
        session.fecha_inie = QDate(2026, 1, 1);
        session.fecha_fine = QDate(2026, 12, 31);
    }
    // The context points at this desk's menu lock, so the desk must outlive the screens that use
    // it. There is no main window and no bars.
    shell::ScreenContext context() {
        return shell::ScreenContext{.session = session, .mainWindow = nullptr, .menuLock = &menu,
                                    .quit = {}, .endProcess = {}, .bars = nullptr};
    }
    shell::Session session;
    shell::RecordingMessenger msg;
    NoMenu menu;
};

}  // namespace inventory::test
