#pragma once
// Small year folders for the valuation tests.

#include "data/Table.h"
#include "shell/Messages.h"
#include "support/TestSupport.h"
#include "valuation/MonthlyRun.h"

#include <gtest/gtest.h>

#include <QDate>
#include <memory>
#include <utility>
#include <vector>

namespace vt {

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;
using Fields = std::vector<std::pair<QString, Value>>;

inline Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

inline const char* const kMonthNames[12] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                            "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Category numbers of the fixture's AF_RUBRO.
constexpr int kFurniture = 1;   // depreciated and revalued, 10 % a year, 10 years
constexpr int kLand = 2;        // revalued, not depreciated
constexpr int kPlain = 3;       // depreciated, not revalued, 25 %, 4 years

class YearFolder {
public:
    // A year folder with every month "N" except `openMonth` "P", index kind
    // `kind` on every month.
    explicit YearFolder(int openMonth = 1, int kind = 2, const QString& at = {}) {
        path = at.isEmpty() ? tmp.path() : at;
        for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CTRLM", "AF_ITEMSM", "AF_CIERR", "AF_RUBRO", "AF_DBFS",
                              "EMPRESAS"})
            Table::create(path, *data::findTableDef(t));
        auto c = open("AF_CTRLM");
        for (int m = 1; m <= 12; ++m) {
            Record r = c->blank();
            r.set("NO_MES", m);
            r.set("NOM_MES", QString::fromLatin1(kMonthNames[m - 1]));
            r.set("NO_ANIO", 2024);
            r.set("PROCESADO", m == openMonth ? "P" : "N");
            r.set("TC_UFV", kind);
            c->append(r);
        }
        auto rub = open("AF_RUBRO");
        auto cat = [&](int no, const char* name, int years, const char* rate, bool dep, bool act) {
            Record r = rub->blank();
            r.set("NO_RUBRO", no);
            r.set("NOM_RUBRO", name);
            r.set("VIDAUTIL", years);
            r.set("COEFICIENT", dec(rate));
            r.set("DEPRECIAR", dep);
            r.set("ACTUALIZAR", act);
            rub->append(r);
        };
        cat(kFurniture, "MUEBLES Y ENSERES", 10, "10.00", true, true);
        cat(kLand, "TERRENOS", 0, "0.00", false, true);
        cat(kPlain, "EQUIPOS DE COMPUTACION", 4, "25.00", true, false);
    }

    std::unique_ptr<Table> open(const char* name, data::OpenMode mode = data::OpenMode::Shared) const {
        return Table::open(path, name, mode);
    }

    // An asset in service since before the month, with its own values.
    Record asset(const QString& code, const Fields& fields = {}) const {
        auto t = open("AF_ITEMS");
        Record r = t->blank();
        const Fields defaults = {
            {"CNO_CODIGO", code}, {"NO_DISTR", 1}, {"CORRE", "00001"}, {"NO_RUBRO", kFurniture},
            {"NO_UBICA", 3}, {"NO_RESPO", 7}, {"DESCRIP", "ESCRITORIO DE MADERA"},
            {"FE_HIS", QDate(2023, 6, 15)}, {"FE_COMP", QDate(2023, 6, 15)},
            {"TASA", dec("6.960")}, {"UFV", dec("2.400000")},
            {"VALORINI", dec("12000.00")}, {"VALORINIS", dec("1724.14")},
            {"DEPACUM", dec("2000.00")}, {"DEPACUMS", dec("287.36")},
            {"VIDUTILM", 60}, {"VIDRESTM_H", 60}, {"VIDRESTM", 50},
            {"DEPRECIAR", 1}, {"ACTUALIZAR", 1}, {"COEFICIENT", dec("20.00")}, {"GRUPO", 1},
            {"CANTIDAD", 1}, {"MONEDA", 1}, {"GEST_ACTUA", 1}, {"TC_UFV", 2},
        };
        for (const auto& [f, v] : defaults) r.set(f, v);
        for (const auto& [f, v] : fields) r.set(f, v);
        return r;
    }
    int add(const QString& code, const Fields& fields = {}) const {
        auto t = open("AF_ITEMS");
        return t->append(asset(code, fields));
    }

    void setMonth(int month, const Fields& fields) const {
        auto c = open("AF_CTRLM");
        for (int recno : c->scan())
            if (c->value(recno, "NO_MES").toInt() == month) c->replace(recno, fields);
    }
    QString states() const {   // the twelve states in storage order
        auto c = open("AF_CTRLM");
        QString s;
        for (int recno : c->scan()) s += c->value(recno, "PROCESADO").toString();
        return s;
    }
    std::vector<Record> rows(const char* table) const {
        auto t = open(table);
        std::vector<Record> out;
        for (int recno : t->scan()) out.push_back(t->read(recno));
        return out;
    }
    int count(const char* table) const { return open(table)->recordCount(); }

    testsupport::TempFolder tmp;
    QString path;
};

// The run screen's values for a whole month of the 2024 calendar year.
inline valuation::RunInput monthInput(int month, int kind, const char* i0, const char* i1) {
    valuation::RunInput in;
    in.month = month;
    QDate first(2024, month, 1);
    in.startDate = first.addDays(-1);
    in.endDate = QDate(2024, month, first.daysInMonth());
    if (kind == 1) {
        in.tcIni = dec(i0);
        in.tcFin = dec(i1);
    } else {
        in.ufvIni = dec(i0);
        in.ufvFin = dec(i1);
    }
    in.noteKind = kind;
    in.year = 2024;
    in.dPorItem = 0;
    return in;
}

// Runs the month, answering Yes.
inline valuation::RunOutcome runYes(const YearFolder& y, const valuation::RunInput& in) {
    shell::RecordingMessenger msg;
    msg.answers = {true};
    return valuation::runMonth(y.path, in, msg);
}

inline QString text(const Value& v) { return v.toString(); }

// The register and the valuation rows of `y` made with a memo field of
// their own at the end (left empty): the run and the closing then work on
// records. Before the folder is filled.
inline void withMemoRows(const YearFolder& y) {
    for (const char* t : {"AF_ITEMS", "AF_ITEMM"}) {
        data::TableDef def = *data::findTableDef(t);
        if (auto old = y.open(t); old->hasMemoFields()) def = old->def();
        def.fields.push_back({QStringLiteral("NOTA"), 'M', 10, 0});
        data::Table::create(y.path, def, true);
    }
}

}  // namespace vt

namespace vt {

// `base` copied by field name into the structure of `like`, then `fields` set.
inline Record reshaped(const Record& base, const Record& like, const Fields& fields = {}) {
    Record r = like;
    const auto& def = *r.def();
    for (int i = 0; i < r.size(); ++i)
        if (base.has(def.fields[i].name)) r.setAt(i, base.get(def.fields[i].name));
    for (const auto& [f, v] : fields) r.set(f, v);
    return r;
}

// Compares every field of two rows by its type.
inline void expectSameRow(const Record& actual, const Record& expected, const std::string& where) {
    const auto& def = *actual.def();
    for (int i = 0; i < actual.size(); ++i) {
        const auto& f = def.fields[i];
        const Value& a = actual.at(i);
        const Value& e = expected.get(f.name);
        switch (f.type) {
        case 'N': case 'F':
            EXPECT_EQ(a.toDecimal(), e.toDecimal())
                << where << ": " << f.name.toStdString() << " is " << a.toDecimal().toString().toStdString()
                << ", expected " << e.toDecimal().toString().toStdString();
            break;
        case 'D':
            EXPECT_EQ(a.toDate(), e.toDate()) << where << ": " << f.name.toStdString();
            break;
        case 'L':
            EXPECT_EQ(a.toBool(), e.toBool()) << where << ": " << f.name.toStdString();
            break;
        default:
            EXPECT_EQ(a.toString().trimmed(), e.toString().trimmed()) << where << ": " << f.name.toStdString();
        }
    }
}

}  // namespace vt
