// Rows read from a table decode their fields when first asked for: the
// values must be those of the row as stored, whatever the order of the
// questions, after a copy, after the table is closed, and in large scans
// whose callback reads different fields on different rows.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

TableDef lazyDef() {
    TableDef d;
    d.name = "PEREZOSA";
    d.fields = {{"CODIGO", 'C', 10, 0}, {"NOMBRE", 'C', 30, 0}, {"MONTO", 'N', 15, 2},
                {"FECHA", 'D', 8, 0},  {"ACTIVO", 'L', 1, 0},  {"NOTAS", 'M', 10, 0}};
    return d;
}

QString codeOf(int i) { return QStringLiteral("C-%1").arg(i); }
Decimal amountOf(int i) { return Decimal::fromMantissa(i * 101LL - 5000, 2); }
QDate dateOf(int i) { return QDate(2024, 1, 1).addDays(i % 400); }

void fill(Table& t, int rows) {
    TableLock lock(t, sleepingWait());
    for (int i = 1; i <= rows; ++i) {
        Record r = t.blank();
        r.set("CODIGO", codeOf(i));
        r.set("NOMBRE", QStringLiteral("NOMBRE Ñ %1").arg(i));
        r.set("MONTO", amountOf(i));
        r.set("FECHA", dateOf(i));
        r.set("ACTIVO", i % 2 == 0);
        if (i % 1000 == 1) r.set("NOTAS", QStringLiteral("nota %1").arg(i));
        t.append(r);
    }
}

}  // namespace

TEST(LazyRecord, FieldsReadInAnyOrderCopiedAndAfterTheTableCloses) {
    TempFolder dir;
    Table::create(dir.path(), lazyDef());
    auto t = Table::open(dir.path(), "PEREZOSA");
    fill(*t, 3);
    Record second = t->read(2);
    EXPECT_EQ(second.num("MONTO"), amountOf(2));   // one field first, the others later
    Record copy = second;                           // a copy keeps the undecoded fields
    Record third;
    t->readInto(3, third);
    Record reused = third;
    t->readInto(1, reused);                         // the storage of another row reused
    t.reset();

    EXPECT_EQ(copy.str("NOMBRE"), "NOMBRE Ñ 2");
    EXPECT_EQ(copy.date("FECHA"), dateOf(2));
    EXPECT_TRUE(copy.flag("ACTIVO"));
    EXPECT_EQ(copy.str("CODIGO"), codeOf(2));
    EXPECT_EQ(third.str("CODIGO"), codeOf(3));
    EXPECT_EQ(reused.str("CODIGO"), codeOf(1));
    EXPECT_EQ(reused.str("NOTAS"), "nota 1");       // memo texts are read with the row
    EXPECT_EQ(reused.num("MONTO"), amountOf(1));

    // A field set or taken for editing keeps its own value.
    copy.set("NOMBRE", QStringLiteral("OTRO"));
    copy.valueAt(2).editDecimal() = Decimal(7);
    EXPECT_EQ(copy.str("NOMBRE"), "OTRO");
    EXPECT_EQ(copy.num("MONTO"), Decimal(7));
    EXPECT_EQ(second.str("NOMBRE"), "NOMBRE Ñ 2");
}

TEST(LazyRecord, LargeScansGiveEveryFieldAsStored) {
    TempFolder dir;
    Table::create(dir.path(), lazyDef());
    auto t = Table::open(dir.path(), "PEREZOSA");
    const int rows = 12000;   // several chunks, read on several threads
    fill(*t, rows);

    // The callback reads one field on most rows and others on a few, so
    // what it reads changes from chunk to chunk; kept records stay right.
    int seen = 0, wrong = 0;
    std::vector<Record> kept;
    t->forEach([&](int recno, const Record& r) {
        ++seen;
        if (r.num("MONTO") != amountOf(recno)) ++wrong;
        if (recno % 997 == 0) {
            if (r.str("CODIGO") != codeOf(recno) || r.date("FECHA") != dateOf(recno) ||
                r.flag("ACTIVO") != (recno % 2 == 0))
                ++wrong;
            kept.push_back(r);
        }
        if (recno > 6000 && recno % 3 == 0 && r.str("NOMBRE") != QStringLiteral("NOMBRE Ñ %1").arg(recno)) ++wrong;
        if (recno % 1000 == 1 && r.str("NOTAS") != QStringLiteral("nota %1").arg(recno)) ++wrong;
        return true;
    });
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(wrong, 0);
    // A callback that reads every field gets them decoded ahead.
    wrong = 0;
    t->forEach([&](int recno, const Record& r) {
        for (int i = 0; i < r.size(); ++i) (void)r.at(i);
        if (r.str("CODIGO") != codeOf(recno) || r.num("MONTO") != amountOf(recno) || r.date("FECHA") != dateOf(recno) ||
            r.flag("ACTIVO") != (recno % 2 == 0) || r.str("NOMBRE") != QStringLiteral("NOMBRE Ñ %1").arg(recno) ||
            r.str("NOTAS") != (recno % 1000 == 1 ? QStringLiteral("nota %1").arg(recno) : QString()))
            ++wrong;
        return true;
    });
    EXPECT_EQ(wrong, 0);
    ASSERT_FALSE(kept.empty());
    for (const Record& r : kept) {
        const int recno = r.str("CODIGO").mid(2).toInt();
        EXPECT_EQ(r.str("NOMBRE"), QStringLiteral("NOMBRE Ñ %1").arg(recno));
        EXPECT_EQ(r.num("MONTO"), amountOf(recno));
    }
}

TEST(LazyRecord, LargeScansSeeWritesToRowsReadAheadAndStopCleanly) {
    TempFolder dir;
    Table::create(dir.path(), lazyDef());
    auto t = Table::open(dir.path(), "PEREZOSA");
    const int rows = 45000;   // more than three chunks of rows read ahead
    fill(*t, rows);
    const QString changed = QStringLiteral("CAMBIADO");
    // Writes, from inside the scan, to a row of the chunk being handed out
    // and to rows of chunks already read ahead: each is seen as written.
    const std::vector<std::pair<int, int>> writes = {{20, 30}, {14000, 14100}, {14010, 30000}, {30001, 44999}};
    int seen = 0, wrong = 0;
    t->forEach([&](int recno, const Record& r) {
        ++seen;
        bool isChanged = false;
        for (const auto& [at, target] : writes) isChanged = isChanged || (target == recno);
        for (int i = 0; i < r.size(); ++i) (void)r.at(i);
        const QString name = isChanged ? changed : QStringLiteral("NOMBRE Ñ %1").arg(recno);
        if (r.str("CODIGO") != codeOf(recno) || r.str("NOMBRE") != name || r.num("MONTO") != amountOf(recno) ||
            r.date("FECHA") != dateOf(recno))
            ++wrong;
        for (const auto& [at, target] : writes)
            if (at == recno) t->replace(target, {{"NOMBRE", Value(changed)}});
        return true;
    });
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(wrong, 0);

    // A callback that throws, or stops, while rows are being read ahead.
    EXPECT_THROW(t->forEach([&](int recno, const Record&) {
        if (recno == 20000) throw TableError("parar");
        return true;
    }),
                 TableError);
    int calls = 0;
    t->forEach([&](int, const Record&) { return ++calls < 15000; });
    EXPECT_EQ(calls, 15000);
    EXPECT_EQ(t->scan().size(), static_cast<size_t>(rows));
}
