/*
 * Builds a temporary year folder of real tables and drives a TransferScreen over it with no dialog
 * or printer on show. A test makes a YearFolder, then a Desk from its two paths, then a Screen
 * from the Desk's context. Answers are queued in ScriptedDialogs before the screen asks for them;
 * calls, holderCodes and the printed fields tell afterwards what it asked and printed. YearFolder
 * opens a table anew for each append and each read, so a check sees the rows as they are stored at
 * that moment.
 */
#pragma once
// A small year folder with the tables of the transfer screens: two units,
// one city with two buildings and three offices, four people, March 2026
// open, and five assets of unit 1 in office 1/1/1 held by three holders.

#include "support/Desk.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Screens.h"
#include "support/TestSupport.h"
#include "transfers/TransferScreen.h"

#include <QDir>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace transfers::test {

using data::Decimal;

inline Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

class YearFolder {
public:
    explicit YearFolder(bool withAssets = true) {
        QDir(dir_.path()).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/2026"));
        for (const char* name : {"AF_ITEMS", "AF_ITEMM", "AF_TRANS", "AF_DISTR", "AF_RUBRO", "AF_NUCLEO",
                                 "AF_UGRAL", "AF_UBICA", "AF_RESPO", "AF_CODIG", "AF_CTRLM"})
            data::Table::create(path(), *data::findTableDef(QString::fromLatin1(name)));
        add("AF_CODIG", {{"NOMPPTR1", "ENTREGUE CONFORME"}, {"NOMPPTR2", "RECIBI CONFORME"},
                         {"NOMPPTR3", "ACTIVOS FIJOS"}, {"NOMPPTR4", "AUTORIZADO"},
                         {"TNOMPPTR4", "GERENTE GENERAL"}});
        const char* months[] = {"ENERO", "FEBRERO", "Marzo", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
        // Months 1 and 2 get "S", month 3 gets "P" and 4 to 12 get "N". asset() writes the same
        // letters for months 2 and 3, so change both together.
        for (int m = 1; m <= 12; ++m)
            add("AF_CTRLM", {{"NO_MES", m}, {"NOM_MES", months[m - 1]}, {"NO_ANIO", 2026},
                             {"PROCESADO", m < 3 ? "S" : (m == 3 ? "P" : "N")}});
        add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "OFICINA CENTRAL"}});
        // Unit 2 has a name but no city, building or office, which gives tests a unit whose lists
        // are empty.
        add("AF_DISTR", {{"NO_DISTR", 2}, {"NOM_DISTR", "SUCURSAL EL ALTO"}});
        add("AF_RUBRO", {{"NO_RUBRO", 14}, {"NOM_RUBRO", "EQUIPOS DE COMPUTACIÓN"}});
        add("AF_RUBRO", {{"NO_RUBRO", 6}, {"NOM_RUBRO", "MUEBLES Y ENSERES"}});
        add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NOM_NUCLEO", "La Paz"}});
        add("AF_UGRAL", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIFICIO CENTRAL"}});
        add("AF_UGRAL", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 2}, {"NOM_UGRAL", "ANEXO"}});
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 1},
                         {"NOM_UBICA", "CONTABILIDAD"}});
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 2},
                         {"NOM_UBICA", "GERENCIA"}});
        add("AF_UBICA", {{"NO_DISTR", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 2}, {"NO_UBICA", 1},
                         {"NOM_UBICA", "ALMACEN"}});
        add("AF_RESPO", {{"NO_RESPO", 5}, {"NOM_RESPO", "JUAN PEREZ"}, {"CARGO", "CONTADOR"}});
        add("AF_RESPO", {{"NO_RESPO", 7}, {"NOM_RESPO", "ANA LOPEZ"}, {"CARGO", "GERENTE"}});
        add("AF_RESPO", {{"NO_RESPO", 9}, {"NOM_RESPO", "LUIS ROJAS"}, {"CARGO", "AUXILIAR"}});
        add("AF_RESPO", {{"NO_RESPO", 11}, {"NOM_RESPO", "MARIA QUISPE"}, {"CARGO", "DIRECTORA"}});
        if (!withAssets) return;
        // Office 1/1/1: PC-001..PC-003 held by 5, DESK-01 by 7, DESK-02 by 9.
        asset("PC-001", 14, 5, 1, dec("7000.00"));
        asset("PC-002", 14, 5, 1, dec("6500.50"));
        asset("DESK-01", 6, 7, 1, dec("1200.00"));
        // PC-003 is appended after DESK-01, so the three assets of person 5 are not adjacent and
        // the record order is not the code order.
        asset("PC-003", 14, 5, 1, dec("4300.00"));
        asset("DESK-02", 6, 9, 1, dec("900.00"));
    }
    // Writes one AF_ITEMS row and its two month rows. City and building are fixed at 1, so the
    // offices that match a row of AF_UBICA are 1 and 2, and those rows belong to unit 1.
    void asset(const char* code, int rubro, int respo, int office, const Decimal& value, int unit = 1) {
        // VALORINI is value plus 55.55: PC-001 has 7000.00 in VAL_BS and 7055.55 in VALORINI, so a
        // test can tell which of the two it was given.
        add("AF_ITEMS", {{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"CORRE", "00001"}, {"NO_RUBRO", rubro},
                         {"NO_SRUBRO", 1}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", office},
                         {"NO_RESPO", respo}, {"NO_RESPOA", 11}, {"NO_FINAN", 2}, {"NO_DIVI", 3},
                         {"DESCRIP", QStringLiteral("Bien %1").arg(QString::fromLatin1(code))},
                         {"FE_HIS", QDate(2025, 6, 15)}, {"VAL_BS", value}, {"VAL_SUS", dec("100.00")},
                         {"TASA_HIS", dec("6.960")}, {"VALORINI", value + dec("55.55")}, {"VIDUTILM", 48},
                         {"VIDRESTM", 38}});
        add("AF_ITEMM", {{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"NO_MES", 3}, {"PROCESADO", "P"},
                         {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", office}, {"NO_RESPO", respo}});
        add("AF_ITEMM", {{"CNO_CODIGO", code}, {"NO_DISTR", unit}, {"NO_MES", 2}, {"PROCESADO", "S"},
                         {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", office}, {"NO_RESPO", respo}});
    }
    QString root() const { return dir_.file(QStringLiteral("VOLMINAR")); }
    QString path() const { return dir_.file(QStringLiteral("VOLMINAR/01-EMPRE/2026")); }
    QString scratch(const QString& name) const { return dir_.file(name); }
    std::unique_ptr<data::Table> open(const QString& name) const { return data::Table::open(path(), name); }
    // Starts from a blank record, so fields left out of values keep the blank's content. The
    // handle goes away on return, leaving no table open between calls.
    int add(const QString& table, std::initializer_list<std::pair<const char*, data::Value>> values) {
        auto t = open(table);
        data::Record r = t->blank();
        for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
        return t->append(r);
    }
    std::vector<data::Record> rows(const QString& table) const {
        auto t = open(table);
        std::vector<data::Record> out;
        for (int rec : t->scan()) out.push_back(t->read(rec));
        return out;
    }
    data::Record item(const QString& code) const {
        for (const auto& r : rows(QStringLiteral("AF_ITEMS")))
            if (r.str(QStringLiteral("CNO_CODIGO")) == code) return r;
        ADD_FAILURE() << "no asset " << code.toStdString();
        return {};
    }

private:
    testsupport::TempFolder dir_;
};

// The pickers' answers in order, and what they were asked.
struct ScriptedDialogs : TransferDialogs {
    std::deque<QString> answers;
    std::vector<QString> calls;        // "city 1", "office 1 1 1", "person 2 <n holder rows>", ...
    std::vector<long long> holderCodes; // the holder table the last person picker saw
    // Takes the answers in the order they were queued, whichever picker asks. An empty queue gives
    // "*", since front() on an empty deque is undefined.
    QString next() {
        if (answers.empty()) return QStringLiteral("*");
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    QString city(long long unit, QWidget*) override {
        calls.push_back(QStringLiteral("city %1").arg(unit));
        return next();
    }
    QString building(long long unit, long long city, QWidget*) override {
        calls.push_back(QStringLiteral("building %1 %2").arg(unit).arg(city));
        return next();
    }
    QString office(long long unit, long long city, long long building, QWidget*) override {
        calls.push_back(QStringLiteral("office %1 %2 %3").arg(unit).arg(city).arg(building));
        return next();
    }
    QString person(int sw, data::Table* holders, QWidget*) override {
        // Cleared on each call, so the codes are those of the latest person picker; a null holders
        // leaves the list empty. The entry in calls holds just sw, as in "person 2".
        holderCodes.clear();
        if (holders)
            for (int rec : holders->scan())
                holderCodes.push_back(holders->value(rec, QStringLiteral("NO_RESPO")).toDecimal().toLongLong());
        calls.push_back(QStringLiteral("person %1").arg(sw));
        return next();
    }
    QString staff(QWidget*) override {
        calls.push_back(QStringLiteral("staff"));
        return next();
    }
    // An answer "7/2025" picks number 7 of 2025; "7" the number with no year.
    QString number(data::Table& list, int& year, QWidget*) override {
        calls.push_back(QStringLiteral("number %1").arg(list.scan().size()));
        const QStringList parts = next().split(u'/');
        // "7/2025" splits into "7" and "2025"; "7" has one part and sets year to 0. split() keeps
        // empty parts here, so parts[0] exists even for an empty answer.
        year = parts.size() > 1 ? parts[1].toInt() : 0;
        return parts[0];
    }
};

struct Desk : testsupport::Desk {
    explicit Desk(const YearFolder& y) : testsupport::Desk(y.path(), y.root()) {}
};

// A screen on the folder with scripted dialogs and a recording printer.
struct Screen {
    Screen(Desk& desk, TransferScreen::Mode mode) : ctx(desk.context()) {
        w = std::make_unique<TransferScreen>(ctx, mode);
        // w owns the widget: if closing also deleted it, the unique_ptr would delete it a second
        // time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto d = std::make_unique<ScriptedDialogs>();
        // The raw pointer is taken before the move, since d is null afterwards. The screen owns
        // the dialogs from then on, so this pointer is good while the screen keeps them.
        dialogs = d.get();
        w->setDialogs(std::move(d));
        // The callback captures this, so a Screen must stay at its address. The row count is read
        // during the call, as rows is passed by reference and is not kept.
        w->setPrinter([this](const QString& layout, const print::RowSource& rows, const print::Variables& vars) {
            printedLayout = layout;
            printedRows = rows.rowCount();
            printedVars = vars;
            ++prints;
            return print::Result{};
        });
        // Dialogs and printer are in place before start(), so whatever it asks or prints is
        // recorded here. EXPECT is used because a fatal ASSERT cannot stand in a constructor.
        EXPECT_TRUE(w->start());
    }
    TransferScreen* operator->() { return w.get(); }
    template <class T>
    T* child(const QString& name) { return w->findChild<T*>(name); }

    shell::ScreenContext ctx;
    std::unique_ptr<TransferScreen> w;
    ScriptedDialogs* dialogs = nullptr;
    QString printedLayout;
    // -1 means nothing was printed yet, which a print of zero rows cannot be mistaken for.
    int printedRows = -1, prints = 0;
    print::Variables printedVars;
};

}  // namespace transfers::test
