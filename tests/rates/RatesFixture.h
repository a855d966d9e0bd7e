#pragma once
// Helpers of the rate tests: a year folder with CN_TC and CN_UFV, rows
// written straight into them, a session over the fiscal year.

#include "rates/RateRules.h"
#include "shell/Screens.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <memory>

namespace data {
inline void PrintTo(const Decimal& v, std::ostream* os) { *os << v.toString().toStdString(); }
}  // namespace data

namespace ratestest {

using data::Decimal;

inline Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }
inline QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Never refused: a test's lock is always free, unless a test holds it.
struct NoWait : data::LockWait {
    int waits = 0;
    void waiting(const QString&, int) override { ++waits; }
};

struct CountingMenuLock : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

class RatesTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    shell::RecordingMessenger msg;
    shell::Session session;
    NoWait wait;

    void SetUp() override { setFiscalYear(d(2024, 1, 1), d(2024, 12, 31)); }

    void setFiscalYear(const QDate& ini, const QDate& fin) {
        session.folder = folder.path();
        session.fecha_inie = ini;
        session.fecha_fine = fin;
        session.money_ = QStringLiteral("DOLARES AMERICANOS");
        session.name_usu_ = QStringLiteral("ADMIN");
        session.messenger = &msg;
    }

    std::unique_ptr<data::Table> create(const QString& name) {
        data::Table::create(folder.path(), *data::findTableDef(name), true);
        auto t = data::Table::open(folder.path(), name);
        rates::useDateOrder(*t);
        return t;
    }
    std::unique_ptr<data::Table> reopen(const QString& name) {
        auto t = data::Table::open(folder.path(), name);
        rates::useDateOrder(*t);
        return t;
    }

    static void addTc(data::Table& t, const QDate& date, const char* tc) {
        data::Record r = t.blank();
        r.set(QStringLiteral("FECHA"), data::Value(date));
        r.set(QStringLiteral("TC"), data::Value(dec(tc)));
        t.append(r);
    }
    static void addUfv(data::Table& t, const QDate& date, const char* ufv, const char* prev = "0") {
        data::Record r = t.blank();
        r.set(QStringLiteral("FECHA"), data::Value(date));
        r.set(QStringLiteral("UFV"), data::Value(dec(ufv)));
        r.set(QStringLiteral("UFV_GESANT"), data::Value(dec(prev)));
        t.append(r);
    }
    // (date, value) of every live row in storage order.
    static std::vector<std::pair<QDate, Decimal>> rowsOf(data::Table& t, const QString& field) {
        std::vector<std::pair<QDate, Decimal>> out;
        for (int recno : t.scan()) out.push_back({t.value(recno, QStringLiteral("FECHA")).toDate(),
                                                  t.value(recno, field).toDecimal()});
        return out;
    }
};

}  // namespace ratestest
