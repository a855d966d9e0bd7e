// Rows, types, deletion marks, index tags, locks and temporary tables of the
// table store, within one process.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempFolder;

namespace {

// One field or more of the types C, N, D and L. There is no memo field, so the table is a single
// DBF file unless a test adds one.
TableDef sampleDef(const QString& name = QStringLiteral("AF_PRUEBA")) {
    TableDef d;
    d.name = name;
    d.fields = {
        {"CODIGO", 'C', 10, 0}, {"NOMBRE", 'C', 30, 0}, {"NUMERO", 'N', 4, 0},
        {"MONTO", 'N', 15, 2},  {"FECHA", 'D', 8, 0},   {"ACTIVO", 'L', 1, 0},
    };
    return d;
}

// Returns the number of the new row, counted from 1. The amount is text so that it reaches the
// table as an exact decimal; it must be a valid number, since the parse result is used unchecked.
int addRow(Table& t, const QString& code, const QString& name, int number, const char* amount,
           QDate date = QDate(2024, 3, 31), bool active = true) {
    Record r = t.blank();
    r.set("CODIGO", code);
    r.set("NOMBRE", name);
    r.set("NUMERO", number);
    r.set("MONTO", *Decimal::parse(amount));
    r.set("FECHA", date);
    r.set("ACTIVO", active);
    return t.append(r);
}

}  // namespace

TEST(Table, CreateOpenAppendReadRoundTrip) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    EXPECT_TRUE(QFile::exists(dir.file("AF_PRUEBA.DBF")));
    auto t = Table::open(dir.path(), "af_prueba");
    EXPECT_EQ(t->name(), "AF_PRUEBA");
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(addRow(*t, "A1", "Señor Ñandú á", 7, "1234.5", QDate(2024, 1, 2), true), 1);
    // The second row tests the empty side of each type: no text, a negative number, a null date
    // and false.
    EXPECT_EQ(addRow(*t, "B2", "", -3, "-0.125", QDate(), false), 2);
    // Closing the table makes the checks below read from the file through a new open.
    t.reset();

    auto u = Table::open(dir.path(), "Af_Prueba");
    ASSERT_EQ(u->recordCount(), 2);
    Record r = u->read(1);
    EXPECT_EQ(r.str("CODIGO"), "A1");
    EXPECT_EQ(r.str("nombre"), "Señor Ñandú á");
    EXPECT_EQ(r.num("NUMERO"), Decimal(7));
    EXPECT_EQ(r.num("MONTO").toString(), "1234.50");
    EXPECT_EQ(r.date("FECHA"), QDate(2024, 1, 2));
    EXPECT_TRUE(r.flag("ACTIVO"));
    Record s = u->read(2);
    EXPECT_EQ(s.str("NOMBRE"), "");
    EXPECT_EQ(s.num("NUMERO"), Decimal(-3));
    EXPECT_EQ(s.num("MONTO").toString(), "-0.13");  // rounded half away from zero
    EXPECT_TRUE(s.date("FECHA").isNull());
    EXPECT_FALSE(s.flag("ACTIVO"));
    EXPECT_EQ(u->value(1, "MONTO").toDecimal(), *Decimal::parse("1234.5"));
    EXPECT_THROW(u->read(3), TableError);
    EXPECT_THROW(r.get("NOEXISTE"), TableError);
}

TEST(Table, CreateRefusesExistingFileUnlessReplacing) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    // The name differs in case alone and still counts as the existing table.
    EXPECT_THROW(Table::create(dir.path(), sampleDef("af_prueba")), TableError);
    {
        auto t = Table::open(dir.path(), "AF_PRUEBA");
        addRow(*t, "A", "x", 1, "1");
        EXPECT_THROW(Table::create(dir.path(), sampleDef(), true), TableError);  // open here
    }
    // With no open left the replacement is allowed, and it starts from an empty table: the row
    // added above is gone.
    Table::create(dir.path(), sampleDef(), true);
    EXPECT_EQ(Table::open(dir.path(), "AF_PRUEBA")->recordCount(), 0);
    EXPECT_THROW(Table::open(dir.path(), "NOHAY"), TableError);
    EXPECT_THROW(Table::open(dir.path(), "../AF_PRUEBA"), TableError);
}

TEST(Table, FindsMixedCaseFileNames) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    // Changes the case of the name and the extension on disk, as found in folders that come from
    // systems that ignore case.
    QFile::rename(dir.file("AF_PRUEBA.DBF"), dir.file("Af_Prueba.dbf"));
    EXPECT_TRUE(Table::exists(dir.path(), "AF_PRUEBA"));
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    addRow(*t, "A", "x", 1, "1");
    // The path keeps the spelling found on disk and is not built from the name that was asked for.
    EXPECT_EQ(t->path(), dir.file("Af_Prueba.dbf"));
    t.reset();
    Table::erase(dir.path(), "af_prueba");
    EXPECT_FALSE(Table::exists(dir.path(), "AF_PRUEBA"));
}

TEST(Table, ReplaceChangesOnlyNamedFields) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    addRow(*t, "A1", "Uno", 1, "10");
    addRow(*t, "A2", "Dos", 2, "20");
    t->replace(2, {{"MONTO", Value(*Decimal::parse("99.99"))}, {"NOMBRE", Value("Dós")}});
    Record r = t->read(2);
    EXPECT_EQ(r.str("CODIGO"), "A2");
    EXPECT_EQ(r.str("NOMBRE"), "Dós");
    EXPECT_EQ(r.num("MONTO").toString(), "99.99");
    EXPECT_EQ(t->read(1).str("NOMBRE"), "Uno");
    // The second form of replace takes a whole record. Starting from the row as read keeps the
    // fields that are not set here.
    Record whole = t->read(1);
    whole.set("NUMERO", 42);
    t->replace(1, whole);
    EXPECT_EQ(t->read(1).num("NUMERO"), Decimal(42));
}

TEST(Table, ValueThatDoesNotFitIsRefusedNamingTableAndField) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    Record r = t->blank();
    // Setting the value is accepted; the check against the field's four digits comes with the
    // append, which is why this line stands outside the try.
    r.set("NUMERO", 12345);
    try {
        t->append(r);
        FAIL() << "append accepted a number too wide";
    } catch (const TableError& e) {
        EXPECT_TRUE(e.message().contains("NUMERO")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("AF_PRUEBA")) << e.message().toStdString();
    }
    EXPECT_EQ(t->recordCount(), 0);
    addRow(*t, "A", "x", 1, "1");
    // The value takes 16 characters with its point and decimals, one more than the field has. The
    // old amount must survive the refusal.
    EXPECT_THROW(t->replace(1, {{"MONTO", Value(*Decimal::parse("1234567890123.45"))}}), TableError);
    EXPECT_EQ(t->read(1).num("MONTO"), Decimal(1));
    t->replace(1, {{"NUMERO", Value(-999)}});  // the sign takes one place
    EXPECT_EQ(t->read(1).num("NUMERO"), Decimal(-999));
    EXPECT_THROW(t->replace(1, {{"NUMERO", Value(-1000)}}), TableError);
}

TEST(Table, DeletionMarksScanAndForEach) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    for (int i = 1; i <= 5; ++i) addRow(*t, QString("C%1").arg(i), "n", i, "0");
    t->markDeleted(2);
    t->markDeleted(4);
    EXPECT_TRUE(t->isDeleted(2));
    EXPECT_EQ(t->deletedCount(), 2);
    EXPECT_EQ(t->scan(), (std::vector<int>{1, 3, 5}));
    // A mark can be taken back, so rows 1, 3, 4 and 5 are live again and row 2 alone is skipped.
    t->recall(4);
    std::vector<QString> codes;
    t->forEach([&](int, const Record& r) {
        codes.push_back(r.str("CODIGO"));
        // Returning false ends the walk. That happens at the third code, so "C5" is never visited.
        return codes.size() < 3;
    });
    EXPECT_EQ(codes, (std::vector<QString>{"C1", "C3", "C4"}));
    // Marked rows keep their place and still count; pack is what removes them.
    EXPECT_EQ(t->recordCount(), 5);
}

TEST(Table, TagsSeekAndWalkInKeyOrder) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    t->addTag({"NUMERO", "NUMERO"});
    t->addTag({"CODIGO", "UPPER(CODIGO)"});
    t->addTag({"COMPUESTO", "STR(NUMERO,10)+LEFT(NOMBRE,3)"});
    t->addTag({"FECHA", "FECHA"});
    // The third value makes the tag unique: of the rows with the same key it lists just the first.
    t->addTag({"UNICO", "CODIGO", true});
    addRow(*t, "beta", "Zeta", 12, "0", QDate(2024, 5, 1));
    addRow(*t, "alfa", "Alfa", 3, "0", QDate(2023, 1, 1));
    addRow(*t, "gama", "Mu", -5, "0", QDate(2024, 2, 1));
    addRow(*t, "alfa", "Otro", 3, "0", QDate());
    // Ordered as numbers, -5, 3, 3, 12. Rows 2 and 4 have the same key and stay in row order.
    EXPECT_EQ(t->ordered("numero"), (std::vector<int>{3, 2, 4, 1}));
    EXPECT_EQ(t->ordered("CODIGO"), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(t->ordered("FECHA"), (std::vector<int>{4, 2, 3, 1}));  // empty date first
    EXPECT_EQ(t->ordered("UNICO"), (std::vector<int>{2, 1, 3}));
    // seek accepts the beginning of a key, while seekExact needs all of it: "GA" finds "GAMA", but
    // "ALF" does not match "ALFA". The blanks that fill the field do not have to be given.
    EXPECT_EQ(t->seek("CODIGO", "GA"), 3);
    EXPECT_EQ(t->seek("CODIGO", "X"), 0);
    EXPECT_EQ(t->seekExact("CODIGO", "ALF"), 0);
    EXPECT_EQ(t->seekExact("CODIGO", "ALFA"), 2);
    EXPECT_EQ(t->seek("NUMERO", "12"), 1);
    // The text is matched as a number, so it need not carry the leading blanks of the stored key "
    // 3".
    EXPECT_EQ(t->seek("NUMERO", "3"), 2);
    // Date keys read year, month, day, so a year alone works as a beginning and finds the earliest
    // date in it, row 3.
    EXPECT_EQ(t->seek("FECHA", "2024"), 3);
    EXPECT_EQ(t->seekExact("COMPUESTO", strKey(3) + "Otr"), 4);
    // A second argument limits the list to keys that begin with it: both rows numbered 3, with
    // "Alf" before "Otr".
    EXPECT_EQ(t->ordered("COMPUESTO", strKey(3)), (std::vector<int>{2, 4}));

    Record r = t->blank();
    r.set("NUMERO", 3);
    r.set("NOMBRE", "Alfa");
    // The key is computed from the record alone, which need not be in the table. STR gives 10
    // places, nine blanks and the 3, followed by three letters of the name.
    EXPECT_EQ(t->key("COMPUESTO", r), QString(9, ' ') + "3Alf");
    EXPECT_EQ(t->key("NUMERO", r), "   3");

    // Writes keep the tags current; deleted rows are hidden.
    t->replace(1, {{"CODIGO", Value("aaa")}});
    EXPECT_EQ(t->ordered("CODIGO").front(), 1);
    t->markDeleted(2);
    EXPECT_EQ(t->seekExact("CODIGO", "ALFA"), 4);
    EXPECT_EQ(t->ordered("UNICO"), (std::vector<int>{1, 3}));  // the first "alfa" row is deleted
    // The unique tag keeps the deleted row 2 as the one that stands for "alfa". Row 4 has the same
    // code but does not take its place, so ordered() shows neither.
    EXPECT_EQ(t->orderedAll("UNICO"), (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(t->ordered("NOHAY"), TableError);
}

TEST(Table, TenDigitNumbersInKeyTexts) {
    EXPECT_EQ(strKey(Decimal(7)), QString(9, ' ') + "7");
    // The fixed width keeps joined numbers comparable: as plain text "12" would sort before "3",
    // but with leading blanks 3 comes first.
    EXPECT_EQ(strKey(Decimal(3)) + strKey(Decimal(12)), QString(9, ' ') + "3" + QString(8, ' ') + "12");
    EXPECT_EQ(strKey(Decimal(9999999999LL)), "9999999999");
    // The key has no decimals, so 2.5 is rounded to 3.
    EXPECT_EQ(strKey(*Decimal::parse("2.5")), QString(9, ' ') + "3");
    EXPECT_EQ(dtos(QDate(2024, 2, 9)), "20240209");
    // Eight blanks are as long as a real date and sort before any digit, which puts empty dates
    // first in a tag.
    EXPECT_EQ(dtos(QDate()), "        ");
}

TEST(Table, LocksExcludeOtherOpensOfTheSameProcess) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto a = Table::open(dir.path(), "AF_PRUEBA");
    auto b = Table::open(dir.path(), "AF_PRUEBA");
    EXPECT_TRUE(a->tryLock());
    EXPECT_TRUE(a->isLocked());
    EXPECT_FALSE(b->tryLock());
    {
        // The lock belongs to one open and not to the process. Another open of the same file is
        // refused it, and closing that open must not release it.
        auto c = Table::open(dir.path(), "AF_PRUEBA");
        EXPECT_FALSE(c->tryLock());
    }  // closing another open keeps a's lock
    EXPECT_FALSE(b->tryLock());
    // A write without the caller's lock would wait for ever for a lock this
    // same program holds.
    EXPECT_THROW(addRow(*b, "B", "x", 1, "1"), TableError);
    addRow(*a, "A", "x", 1, "1");
    a->unlock();
    EXPECT_TRUE(b->tryLock());
    // Row A alone was written. The refused append through `b` left nothing behind, and `b` sees
    // the row that came through `a`.
    EXPECT_EQ(b->recordCount(), 1);
    b->unlock();
}

TEST(Table, TableLockHoldsSeveralTablesAndNests) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef("AF_B"));
    Table::create(dir.path(), sampleDef("AF_A"));
    auto a = Table::open(dir.path(), "AF_A");
    auto b = Table::open(dir.path(), "AF_B");
    auto other = Table::open(dir.path(), "AF_B");
    {
        TableLock both({b.get(), a.get()}, sleepingWait());
        EXPECT_TRUE(a->isLocked());
        EXPECT_TRUE(b->isLocked());
        {
            // Ending the inner lock must not free a table the outer one still holds, so locks on
            // the same open are counted.
            TableLock inner(*a, sleepingWait());
        }
        EXPECT_TRUE(a->isLocked());
        EXPECT_FALSE(other->tryLock());
    }
    EXPECT_FALSE(a->isLocked());
    EXPECT_TRUE(other->tryLock());
    other->unlock();
}

TEST(Table, RowsWrittenUnderTheLockAreSeenByAnotherOpenAfterwards) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto writer = Table::open(dir.path(), "AF_PRUEBA");
    auto reader = Table::open(dir.path(), "AF_PRUEBA");
    reader->addTag({"CODIGO", "CODIGO"});
    // Uses the tag while the table is empty, so the later seeks show that it takes in rows written
    // through another open.
    EXPECT_EQ(reader->seek("CODIGO", "X"), 0);
    {
        TableLock lock(*writer, sleepingWait());
        for (int i = 0; i < 2000; ++i) addRow(*writer, QString("R%1").arg(i), "n", i % 100, "1");
        // Row 5 held "R4". The writer must read back its own change at once, while the lock is
        // still held.
        writer->replace(5, {{"CODIGO", Value("X5")}});
        EXPECT_EQ(writer->read(5).str("CODIGO"), "X5");
    }
    EXPECT_EQ(reader->recordCount(), 2000);
    EXPECT_EQ(reader->seek("CODIGO", "X"), 5);
    writer->replace(7, {{"CODIGO", Value("X7")}});  // without the caller's lock
    // The tag has to follow a single change as well: row 7 joins row 5 under the keys that begin
    // with "X".
    EXPECT_EQ(reader->ordered("CODIGO", "X"), (std::vector<int>{5, 7}));
    writer->markDeleted(5);
    EXPECT_EQ(reader->seek("CODIGO", "X"), 7);
}

TEST(Table, ExclusiveOpenIsRefusedWhileOpenElsewhere) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    {
        auto shared = Table::open(dir.path(), "AF_PRUEBA");
        // Opens within one process count against each other just as those of other programs do.
        EXPECT_THROW(Table::open(dir.path(), "AF_PRUEBA", OpenMode::Exclusive), TableError);
        EXPECT_THROW(Table::erase(dir.path(), "AF_PRUEBA"), TableError);
        EXPECT_THROW(shared->pack(), TableError);
    }
    auto ex = Table::open(dir.path(), "AF_PRUEBA", OpenMode::Exclusive);
    EXPECT_TRUE(ex->isExclusive());
    // It works the other way round too: while the exclusive open lives, even a shared one is
    // refused.
    EXPECT_THROW(Table::open(dir.path(), "AF_PRUEBA"), TableError);
}

TEST(Table, TemporaryTableIsErasedWithItsOwner) {
    TempFolder dir;
    QString name;
    {
        TableDef d = sampleDef("IGNORADO");
        // The memo field gives the temporary table a second file, so the final check covers the
        // removal of both.
        d.fields.push_back({"NOTAS", 'M', 10, 0});
        TempTable tmp(dir.path(), d);
        name = tmp.name();
        // The name in the definition is not used. The table gets one of its own, eight characters
        // long and starting with an underscore.
        EXPECT_EQ(name.size(), 8);
        EXPECT_TRUE(name.startsWith('_'));
        EXPECT_TRUE(tmp->isExclusive());
        Record r = tmp->blank();
        r.set("NOTAS", "texto largo");
        tmp->append(r);
        EXPECT_TRUE(Table::exists(dir.path(), name));
        EXPECT_FALSE(Table::findFile(dir.path(), name, "FPT").isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Table, NumbersAreWrittenRightAlignedRoundedHalfAwayFromZero) {
    struct Case {
        int width, decimals;
        const char* value;
        const char* bytes;  // nullptr: refused
    };
    // Without room for it the zero before the point is left out: -0.5 is "-0.50" in five places
    // and "-.50" in four. Rounding comes before the width check, so 99.5 becomes 100 and is
    // refused in two places.
    const std::vector<Case> cases = {
        {15, 2, "1234.5", "        1234.50"}, {15, 2, "-0.125", "          -0.13"},
        {3, 2, "0.5", ".50"},                  {5, 2, "-0.5", "-0.50"},
        {4, 2, "-0.5", "-.50"},                {10, 5, "0.000015", "   0.00002"},
        {4, 0, "-999", "-999"},                {4, 0, "-1000", nullptr},
        {4, 0, "2.5", "   3"},                 {2, 0, "99.5", nullptr},
        {20, 2, "123456789012345678.9", "123456789012345678.90"} /* 21 chars */,
        {20, 0, "-1234567890123456789", "-1234567890123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in N" + std::to_string(c.width) + "," + std::to_string(c.decimals));
        TempFolder dir;
        TableDef d;
        d.name = "NUMEROS";
        d.fields = {{"N", 'N', c.width, c.decimals}};
        Table::create(dir.path(), d);
        auto t = Table::open(dir.path(), "NUMEROS");
        Record r = t->blank();
        r.set("N", *Decimal::parse(c.value));
        // An expected text longer than the field means a refusal as well: the one of 21 characters
        // cannot go into 20 places.
        const bool fits = c.bytes && static_cast<int>(strlen(c.bytes)) == c.width;
        if (!fits) {
            EXPECT_THROW(t->append(r), TableError);
            continue;
        }
        t->append(r);
        t.reset();
        QFile f(dir.file("NUMEROS.DBF"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray all = f.readAll();
        // The first value starts at byte 66, after the file header of 32 bytes, one field
        // descriptor of 32, the byte that closes the header and the deletion mark of the row.
        EXPECT_EQ(all.mid(32 + 32 + 1 + 1, c.width).toStdString(), c.bytes);
        auto u = Table::open(dir.path(), "NUMEROS");
        EXPECT_EQ(u->read(1).num("N"), Decimal::parse(c.value)->rounded(c.decimals));
    }
}

TEST(Table, ForEachOverALargeTableSeesItsOwnWritesAndStops) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    {
        TableLock lock(*t, sleepingWait());
        for (int i = 1; i <= 6000; ++i) addRow(*t, QString("C%1").arg(i), "n", i % 1000, "1");
        // Marks rows 3, 10, 17 and so on, 857 in all. They are the rows whose number leaves 3 when
        // divided by 7, which the walk below uses to recognise them.
        for (int r = 3; r <= 6000; r += 7) t->markDeleted(r);
    }
    int seen = 0, changedSeen = 0;
    t->forEach([&](int recno, const Record& r) {
        EXPECT_NE(recno % 7, 3);
        EXPECT_EQ(r.str("CODIGO"), recno == 4001 ? QString("CAMBIADO") : QString("C%1").arg(recno));
        if (recno == 4001) ++changedSeen;
        // The change is made two rows ahead of the walk and must be seen when the walk gets there,
        // even if that row has already been read from the file.
        if (recno == 3999) t->replace(4001, {{"CODIGO", Value("CAMBIADO")}});  // a row still to come
        ++seen;
        return true;
    });
    EXPECT_EQ(seen, 6000 - 857);
    EXPECT_EQ(changedSeen, 1);
    int calls = 0;
    // The tenth call returns false, and no eleventh may follow.
    t->forEach([&](int, const Record&) { return ++calls < 10; });
    EXPECT_EQ(calls, 10);
}

TEST(Table, AnotherOpenInTheProcessSeesWritesMadeUnderTheLock) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    auto writer = Table::open(dir.path(), "AF_PRUEBA");
    auto reader = Table::open(dir.path(), "AF_PRUEBA");
    reader->addTag({"CODIGO", "CODIGO"});
    // This lock lasts to the end of the test, so all the reads below happen while the writer holds
    // the table. Reading does not need the lock.
    TableLock lock(*writer, sleepingWait());
    addRow(*writer, "NUEVO", "n", 1, "1");
    EXPECT_EQ(reader->recordCount(), 1);
    EXPECT_EQ(reader->seekExact("CODIGO", "NUEVO"), 1);
    writer->replace(1, {{"NOMBRE", Value("cambiado")}});
    EXPECT_EQ(reader->read(1).str("NOMBRE"), "cambiado");
    writer->markDeleted(1);
    EXPECT_TRUE(reader->isDeleted(1));
    EXPECT_TRUE(reader->scan().empty());
}

TEST(Table, DatesRoundTripAcrossTheCalendar) {
    TempFolder dir;
    TableDef d;
    d.name = "FECHAS";
    d.fields = {{"F", 'D', 8, 0}};
    Table::create(dir.path(), d);
    auto t = Table::open(dir.path(), "FECHAS");
    std::vector<QDate> dates;
    // Covers the turn of the century day by day. 1900 had no 29 February, so a wrong leap year
    // rule would shift the dates after it.
    for (QDate x(1899, 12, 25); x <= QDate(1900, 3, 5); x = x.addDays(1)) dates.push_back(x);
    for (QDate x(1999, 12, 1); x <= QDate(2001, 3, 31); x = x.addDays(3)) dates.push_back(x);
    dates.push_back(QDate(2000, 2, 29));
    dates.push_back(QDate(2024, 2, 29));
    // The first and last dates with four-digit years test the ends of the range the eight
    // characters can hold.
    dates.push_back(QDate(1, 1, 1));
    dates.push_back(QDate(9999, 12, 31));
    {
        TableLock lock(*t, sleepingWait());
        for (const QDate& x : dates) {
            Record r = t->blank();
            r.set("F", x);
            t->append(r);
        }
    }
    std::vector<QDate> back;
    t->forEach([&](int, const Record& r) {
        back.push_back(r.date("F"));
        return true;
    });
    EXPECT_EQ(back, dates);
    EXPECT_EQ(t->read(1).date("F"), dates[0]);
    EXPECT_EQ(dtos(t->read(1).date("F")), "18991225");
}

TEST(Table, ACodeTagOrdersPlainAndAccentedCodesAlikeWhenBuiltAndWhenKept) {
    // Codes in storage order; in key order: blanks sort before any other
    // character, and accented letters (code page 1252) after the plain ones.
    const QStringList codes = {"Ñ-1", "A-10", "a", "A-1", "Z 2", "Á", "A-1"};
    // Row numbers in key order: "A-1" twice (4, 7), "A-10" (2), "Z 2" (5), the small "a" (3), "Á"
    // (6) and "Ñ-1" (1). Equal codes stay in row order.
    const std::vector<int> inOrder = {4, 7, 2, 5, 3, 6, 1};
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    {
        auto t = Table::open(dir.path(), "AF_PRUEBA");
        t->addTag({"CODIGO", "CODIGO"});
        t->ordered("CODIGO");  // built while empty, kept as the rows come
        for (const QString& c : codes) addRow(*t, c, "x", 1, "0");
        EXPECT_EQ(t->ordered("CODIGO"), inOrder);
    }
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    // A new open has no tag yet, so this one is built from the seven rows at once and must give
    // the same order as the one kept row by row.
    t->addTag({"CODIGO", "CODIGO"});
    EXPECT_EQ(t->ordered("CODIGO"), inOrder);
    EXPECT_EQ(t->seekExact("CODIGO", "A-1"), 4);
    EXPECT_EQ(t->seekExact("CODIGO", "Ñ-1"), 1);
    EXPECT_EQ(t->ordered("CODIGO", "A-1"), (std::vector<int>{4, 7, 2}));
    // Digits sort before letters, so the row moves from near the end of the order to its front.
    t->replace(6, {{"CODIGO", Value("0")}});
    EXPECT_EQ(t->ordered("CODIGO").front(), 6);
}

TEST(Table, ALongIndexBuildTicksWhileLongWorkLives) {
    TempFolder dir;
    Table::create(dir.path(), sampleDef());
    {
        auto t = Table::open(dir.path(), "AF_PRUEBA");
        TableLock lock(*t, sleepingWait());
        // Codes count down from 5000 to 1, so the last row has the code that sorts first as text
        // and storage order gives no help to the build.
        for (int i = 0; i < 5000; ++i) addRow(*t, QString::number(5000 - i), "x", i, "0");
    }
    int ticks = 0;
    {
        // The tag must be built while the LongWork object lives, so the table is opened anew and
        // first put in order inside this block.
        auto t = Table::open(dir.path(), "AF_PRUEBA");
        t->addTag({"CODIGO", "CODIGO"});
        const LongWork work([&] { ++ticks; });
        EXPECT_EQ(t->ordered("CODIGO").front(), 5000);  // "1"
        EXPECT_GT(ticks, 0);
    }
    // Without one, nothing is called.
    const int before = ticks;
    // The same build is repeated after the LongWork object is gone, and the counter must stay
    // where it was.
    auto t = Table::open(dir.path(), "AF_PRUEBA");
    t->addTag({"CODIGO", "CODIGO"});
    t->ordered("CODIGO");
    EXPECT_EQ(ticks, before);
}
