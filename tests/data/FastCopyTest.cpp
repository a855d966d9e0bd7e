// appendFrom between tables of the same structure (rows copied as stored)
// gives what the field-by-field copy gives.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <QFile>
#include <optional>
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

// The table name is the only thing that varies, so two calls give tables of equal structure. Tests
// that need the field-by-field copy swap two entries of the returned fields.
TableDef copyDef(const QString& name) {
    TableDef d;
    d.name = name;
    d.fields = {
        {"CODIGO", 'C', 10, 0}, {"NOMBRE", 'C', 30, 0}, {"NUMERO", 'N', 4, 0},
        {"MONTO", 'N', 15, 2},  {"FECHA", 'D', 8, 0},   {"ACTIVO", 'L', 1, 0},
    };
    return d;
}

// In an empty table the rows take record numbers 1 to 4 in the order listed, and the tests rely on
// those numbers. The values include a null date, an empty name, accented letters, a zero and a
// negative amount. Row D-4 is appended like the others and then marked deleted, so it still
// occupies record 4.
void fill(Table& t) {
    const struct {
        const char *code, *name;
        int number;
        const char* amount;
        QDate date;
        bool active;
    } rows[] = {
        {"B-2", "SEGUNDO ÑANDÚ", 2, "-12.50", QDate(2024, 2, 29), false},
        {"A-1", "PRIMERO", 1, "1234567.89", QDate(), true},
        {"C-3", "", 0, "0.00", QDate(2023, 12, 31), true},
        {"D-4", "BORRADO", 4, "4.00", QDate(2024, 1, 1), true},
    };
    for (const auto& x : rows) {
        Record r = t.blank();
        r.set("CODIGO", x.code);
        r.set("NOMBRE", QString::fromUtf8(x.name));
        r.set("NUMERO", x.number);
        r.set("MONTO", *Decimal::parse(x.amount));
        r.set("FECHA", x.date);
        r.set("ACTIVO", x.active);
        int recno = t.append(r);
        if (QString(x.code) == "D-4") t.markDeleted(recno);
    }
}

// Follows scan(), which passes over deleted records, so positions in the result are not record
// numbers.
std::vector<Record> live(Table& t) {
    std::vector<Record> out;
    for (int recno : t.scan()) out.push_back(t.read(recno));
    return out;
}

}  // namespace

// The source goes into DESTINO, which has the same fields in the same order, and into OTRO, whose
// order differs. The second result serves as the reference for the first.
TEST(AppendFromSameStructure, RowsAsTheFieldByFieldCopyGivesThem) {
    TempFolder dir;
    Table::create(dir.path(), copyDef("ORIGEN"));
    Table::create(dir.path(), copyDef("DESTINO"));
    // The same rows through a structure with the fields in another order:
    // copied field by field.
    TableDef other = copyDef("OTRO");
    std::swap(other.fields[0], other.fields[3]);
    Table::create(dir.path(), other);
    auto src = Table::open(dir.path(), "ORIGEN");
    fill(*src);
    auto dst = Table::open(dir.path(), "DESTINO");
    // The tag exists before the copy, so appendFrom itself has to enter the new rows in the index.
    dst->addTag({"CODIGO", "CODIGO", false, false});
    {
        // A row already in the target shows that copied rows are added after it. It also shifts
        // them by one: row k of the reference is row k + 1 here.
        Record r = dst->blank();
        r.set("CODIGO", "Z-0");
        dst->append(r);
    }
    auto ref = Table::open(dir.path(), "OTRO");

    EXPECT_EQ(dst->appendFrom(*src), 3);   // the deleted row is left out
    EXPECT_EQ(ref->appendFrom(*src), 3);
    const auto got = live(*dst);
    const auto want = live(*ref);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].str("CODIGO"), "Z-0");
    for (size_t k = 0; k < want.size(); ++k)
        for (const QString f : {"CODIGO", "NOMBRE", "NUMERO", "MONTO", "FECHA", "ACTIVO"})
            EXPECT_TRUE(got[k + 1].get(f) == want[k].get(f)) << f.toStdString() << " of row " << k;
    EXPECT_EQ(got[1].str("NOMBRE"), QString::fromUtf8("SEGUNDO ÑANDÚ"));

    // The copied rows are in the index and reach other opens.
    EXPECT_EQ(dst->ordered("CODIGO").size(), 4u);
    EXPECT_EQ(dst->read(dst->seekExact("CODIGO", "C-3")).str("NOMBRE"), "");
    // Closing this handle first makes the checks below depend on what a new open finds in the
    // files.
    dst.reset();
    auto again = Table::open(dir.path(), "DESTINO");
    EXPECT_EQ(again->recordCount(), 4);
    EXPECT_EQ(again->deletedCount(), 0);
    // Z-0 is record 1 and B-2 record 2, so A-1, the second source row, is record 3.
    EXPECT_EQ(again->read(3).num("MONTO"), *Decimal::parse("1234567.89"));
}

// appendFrom has to work while the caller already holds the locks of both tables, and must take
// the source rows as they stand under that lock.
TEST(AppendFromSameStructure, UnderTheCallersLockAndFromATableBeingWritten) {
    TempFolder dir;
    Table::create(dir.path(), copyDef("ORIGEN"));
    Table::create(dir.path(), copyDef("DESTINO"));
    auto src = Table::open(dir.path(), "ORIGEN");
    auto dst = Table::open(dir.path(), "DESTINO");
    {
        // Rows the source holds under its lock, not yet written back.
        TableLock srcLock(*src, sleepingWait());
        fill(*src);
        TableLock dstLock(*dst, sleepingWait());
        EXPECT_EQ(dst->appendFrom(*src), 3);
        EXPECT_EQ(dst->recordCount(), 3);
    }
    // Both locks end with the block above, the target's first, so this separate open looks at the
    // table after their release.
    EXPECT_EQ(Table::open(dir.path(), "DESTINO")->scan().size(), 3u);
}

// Of the chosen rows 3, 4 and 1, row 4 is deleted and skipped, so each call adds two. Two calls
// per target, without and with a lock on the source, leave the rows 3, 1, 3, 1.
TEST(AppendFromSameStructure, ChosenRowsInTheOrderGiven) {
    TempFolder dir;
    Table::create(dir.path(), copyDef("ORIGEN"));
    Table::create(dir.path(), copyDef("DESTINO"));
    TableDef other = copyDef("OTRO");
    // Exchanging NOMBRE and FECHA makes the structures differ, so the loop below covers both ways
    // of copying.
    std::swap(other.fields[1], other.fields[4]);
    Table::create(dir.path(), other);
    auto src = Table::open(dir.path(), "ORIGEN");
    fill(*src);   // rows 1..4, row 4 deleted
    const std::vector<int> chosen = {3, 4, 1};
    for (const char* target : {"DESTINO", "OTRO"}) {
        auto dst = Table::open(dir.path(), target);
        for (bool locked : {false, true}) {
            // The optional lets one loop body run with and without the lock; a lock taken here is
            // released at the end of the pass.
            std::optional<TableLock> lock;
            if (locked) lock.emplace(*src, sleepingWait());
            EXPECT_EQ(dst->appendFrom(*src, chosen), 2) << target;
        }
        const auto got = live(*dst);
        ASSERT_EQ(got.size(), 4u) << target;
        for (int k = 0; k < 4; ++k) {
            // Even positions come from source row 3 and odd ones from row 1, whichever call added
            // them.
            const Record want = src->read(k % 2 == 0 ? 3 : 1);
            for (const QString f : {"CODIGO", "NOMBRE", "NUMERO", "MONTO", "FECHA", "ACTIVO"})
                EXPECT_TRUE(got[k].get(f) == want.get(f)) << target << " " << f.toStdString() << " of row " << k;
        }
    }
    // The source has four records, so number 9 is refused with an exception, unlike a deleted row,
    // which is left out.
    EXPECT_THROW(Table::open(dir.path(), "DESTINO")->appendFrom(*src, {9}), TableError);
}

// The same Record is filled again and again, so no value of an earlier row may remain in it. The
// numbers go back as well as forward, and row 4 shows that a deleted record can still be read by
// number.
TEST(ReadInto, GivesWhatReadGives) {
    TempFolder dir;
    Table::create(dir.path(), copyDef("ORIGEN"));
    auto src = Table::open(dir.path(), "ORIGEN");
    fill(*src);
    Record r;   // no structure yet: takes the table's
    for (bool locked : {false, true}) {
        std::optional<TableLock> lock;
        if (locked) lock.emplace(*src, sleepingWait());
        for (int recno : {2, 1, 3, 4}) {
            src->readInto(recno, r);
            const Record want = src->read(recno);
            ASSERT_EQ(r.size(), want.size());
            for (int i = 0; i < r.size(); ++i) EXPECT_TRUE(r.at(i) == want.at(i)) << recno << " field " << i;
        }
    }
    // Record 5 is one past the last.
    EXPECT_THROW(src->readInto(5, r), TableError);
}
