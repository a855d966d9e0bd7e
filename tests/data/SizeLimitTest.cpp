// The 2 GB limit of table files: an append that would take a table past it
// is refused before anything is written. Tested on a sparse file whose
// header counts the rows its size holds.
#include "data/Table.h"

#include "support/SparseTable.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

TableDef bigDef(const QString& name) {
    TableDef d;
    d.name = name;
    d.fields = {{"CODIGO", 'C', 10, 0}, {"MONTO", 'N', 12, 2}, {"TEXTO", 'C', 200, 0}};
    return d;
}


struct Sizes {
    int headerLen, recLen;
    qint64 maxRows;   // rows that fit within the limit with the end marker
};

Sizes sizesOf(const TableDef& def) {
    const int headerLen = 32 + 32 * static_cast<int>(def.fields.size()) + 1;
    const int recLen = def.recordLength();
    return {headerLen, recLen, (kMaxTableBytes - headerLen - 1) / recLen};
}

Record row(Table& t, const QString& code) {
    Record r = t.blank();
    r.set("CODIGO", code);
    r.set("MONTO", Decimal::fromString("12.50"));
    return r;
}

}  // namespace

TEST(SizeLimit, AppendPastTwoGigabytesIsRefusedBeforeWriting) {
    TempFolder dir;
    const TableDef def = bigDef("GRANDE");
    Table::create(dir.path(), def);
    const Sizes s = sizesOf(def);
    const QString path = Table::findFile(dir.path(), "GRANDE");
    testsupport::growSparse(path, s.headerLen, s.recLen, s.maxRows - 2);

    auto t = Table::open(dir.path(), "GRANDE");
    EXPECT_TRUE(t->hasRoomFor(2));
    EXPECT_FALSE(t->hasRoomFor(3));

    // The last two rows that fit are taken, one by one.
    EXPECT_EQ(t->append(row(*t, "A-1")), s.maxRows - 1);
    EXPECT_EQ(t->append(row(*t, "A-2")), s.maxRows);
    t.reset();
    const qint64 full = QFileInfo(path).size();
    EXPECT_LE(full, kMaxTableBytes);

    t = Table::open(dir.path(), "GRANDE");
    EXPECT_FALSE(t->hasRoomFor(1));
    try {
        t->append(row(*t, "A-3"));
        FAIL() << "an append past the limit was taken";
    } catch (const TableError& e) {
        EXPECT_TRUE(e.message().contains("GRANDE")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("2 GB")) << e.message().toStdString();
    }
    EXPECT_EQ(t->recordCount(), s.maxRows);
    EXPECT_EQ(t->read(static_cast<int>(s.maxRows)).str("CODIGO"), "A-2");
    t.reset();
    EXPECT_EQ(QFileInfo(path).size(), full);
}

TEST(SizeLimit, AppendFromThatWouldPassTheLimitWritesNothing) {
    TempFolder dir;
    const TableDef def = bigDef("GRANDE");
    Table::create(dir.path(), def);
    const Sizes s = sizesOf(def);
    const QString path = Table::findFile(dir.path(), "GRANDE");
    testsupport::growSparse(path, s.headerLen, s.recLen, s.maxRows - 2);
    const qint64 before = QFileInfo(path).size();

    // Three rows to copy (one more marked deleted, which does not count):
    // from the same structure (rows copied as stored) and from another one.
    TableDef other = bigDef("OTRA");
    other.fields.pop_back();
    for (const TableDef& sd : {bigDef("MISMA"), other}) {
        SCOPED_TRACE(sd.name.toStdString());
        Table::create(dir.path(), sd);
        auto src = Table::open(dir.path(), sd.name);
        for (const char* code : {"B-1", "B-2", "B-3", "B-4"}) src->append(row(*src, code));
        src->markDeleted(4);

        auto t = Table::open(dir.path(), "GRANDE", OpenMode::Exclusive);
        EXPECT_THROW(t->appendFrom(*src), TableError);
        EXPECT_THROW(t->appendFrom(*src, {1, 2, 3}), TableError);
        EXPECT_EQ(t->recordCount(), s.maxRows - 2);
        t.reset();
        EXPECT_EQ(QFileInfo(path).size(), before);

        // Two rows still fit (the deleted one among them is left out).
        t = Table::open(dir.path(), "GRANDE", OpenMode::Exclusive);
        EXPECT_EQ(t->appendFrom(*src, {2, 4, 3}), 2);
        EXPECT_EQ(t->read(static_cast<int>(s.maxRows)).str("CODIGO"), "B-3");
        EXPECT_THROW(t->appendFrom(*src, {1}), TableError);
        t.reset();
        testsupport::growSparse(path, s.headerLen, s.recLen, s.maxRows - 2);
    }
}
