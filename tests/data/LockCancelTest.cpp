// Giving up the lock loop: the operation stops before it writes anything,
// and can be run again once the table is free.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

// Presses "Cancelar" after a number of waits.
struct CancellingWait : LockWait {
    int waits = 0;
    int cancelAfter = 2;
    QStringList messages;
    void waiting(const QString& message, int ms) override {
        ++waits;
        messages << message + QLatin1Char('/') + QString::number(ms);
    }
    bool cancelled() override { return waits >= cancelAfter; }
};

TableDef def(const char* name) {
    TableDef d;
    d.name = QString::fromLatin1(name);
    d.fields = {{"CODIGO", 'C', 10, 0}, {"NUMERO", 'N', 4, 0}};
    return d;
}

}  // namespace

TEST(LockCancel, CancelledWaitWritesNothingAndTheOperationCanBeRepeated) {
    TempFolder dir;
    Table::create(dir.path(), def("AF_A"));
    Table::create(dir.path(), def("AF_B"));
    auto a = Table::open(dir.path(), "AF_A");
    auto b = Table::open(dir.path(), "AF_B");
    auto holder = Table::open(dir.path(), "AF_B");   // another workstation's hold
    ASSERT_TRUE(holder->tryLock());

    CancellingWait wait;
    auto operation = [&] {
        TableLock both({a.get(), b.get()}, wait);
        Record r = a->blank();
        r.set("CODIGO", QStringLiteral("X"));
        a->append(r);
        b->append(b->blank());
    };
    try {
        operation();
        FAIL() << "the wait was cancelled";
    } catch (const LockCancelled& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Operación cancelada")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("AF_B")));
    }
    // The loop kept its message and its interval until the user gave up.
    EXPECT_EQ(wait.waits, 2);
    EXPECT_EQ(wait.messages.front(), QStringLiteral("Registro ucupado por otro usuario... /200"));
    // Nothing written, and no lock left behind on the table already taken.
    EXPECT_FALSE(a->isLocked());
    EXPECT_EQ(Table::open(dir.path(), "AF_A")->recordCount(), 0);
    EXPECT_EQ(Table::open(dir.path(), "AF_B")->recordCount(), 0);
    auto other = Table::open(dir.path(), "AF_A");
    EXPECT_TRUE(other->tryLock());
    other->unlock();

    // Once the table is free the same operation goes through.
    holder->unlock();
    wait.cancelAfter = 1000;
    operation();
    EXPECT_EQ(Table::open(dir.path(), "AF_A")->recordCount(), 1);
    EXPECT_EQ(Table::open(dir.path(), "AF_B")->recordCount(), 1);
}
