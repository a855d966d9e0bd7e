// Whole-table operations (pack, zap, structure copies, appending between
// tables) and damaged files.
#include "data/Table.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace data;
using testsupport::TempFolder;

namespace {

// The 'M' field gives the table a second file, with the extension FPT, beside the DBF. The memo
// tests below rely on it, and the copy test shows that a structure without such a field gets none.
TableDef itemsDef(const QString& name = QStringLiteral("AF_ITEMX")) {
    TableDef d;
    d.name = name;
    d.fields = {{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 12, 2}, {"FECHA", 'D', 8, 0}, {"NOTAS", 'M', 10, 0}};
    return d;
}

// Codes and values count from 1 on every call, whatever the table already holds, so a second
// fill(*t, 1) appends another "C1" instead of continuing the series.
void fill(Table& t, int n) {
    for (int i = 1; i <= n; ++i) {
        Record r = t.blank();
        r.set("CODIGO", QString("C%1").arg(i));
        r.set("VALOR", Decimal(i));
        r.set("FECHA", QDate(2024, 1, 1).addDays(i));
        // Every third note is long: "nota 3 " is 7 characters, repeated 30 times to make 210,
        // while the others stay at 7. The blank at the end is part of the value, and the tests
        // expect it back.
        r.set("NOTAS", QString("nota %1 ").arg(i).repeated(i % 3 == 0 ? 30 : 1));
        t.append(r);
    }
}

// The inode number tells whether a path still names the same file. Rewriting a file in place keeps
// the number; putting a new file under the old name changes it.
ino_t inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

}  // namespace

TEST(Maintenance, PackRemovesDeletedRowsThroughANewFile) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef());
    {
        auto t = Table::open(dir.path(), "AF_ITEMX");
        fill(*t, 9);
        for (int r : {2, 3, 8}) t->markDeleted(r);
    }
    // The filling open had to end with its block, since an exclusive open is refused while another
    // one exists, and pack() refuses a table that is open shared.
    auto t = Table::open(dir.path(), "AF_ITEMX", OpenMode::Exclusive);
    t->addTag({"CODIGO", "CODIGO"});
    // Using the tag before the pack gives it the old row numbers. The seek after the pack then
    // shows that they were renewed: "C9" moves from row 9 to row 6 once rows 2, 3 and 8 are gone.
    EXPECT_EQ(t->seek("CODIGO", "C9"), 9);
    const ino_t before = inode(t->path());
    t->pack();
    EXPECT_NE(inode(t->path()), before);
    EXPECT_EQ(t->recordCount(), 6);
    EXPECT_EQ(t->deletedCount(), 0);
    std::vector<QString> codes;
    t->forEach([&](int, const Record& r) {
        codes.push_back(r.str("CODIGO"));
        return true;
    });
    EXPECT_EQ(codes, (std::vector<QString>{"C1", "C4", "C5", "C6", "C7", "C9"}));
    // Row 4 is the former row 6, one of those with the long note, so this checks that the row and
    // its memo text moved together.
    EXPECT_EQ(t->read(4).str("NOTAS"), QString("nota 6 ").repeated(30));
    EXPECT_EQ(t->seek("CODIGO", "C9"), 6);
    // Writes after the pack go to the new file.
    fill(*t, 1);
    // The exclusive open must end before the table can be opened shared. Reading through a new
    // open also shows that the seventh row and its note reached the file now under that name.
    t.reset();
    auto u = Table::open(dir.path(), "AF_ITEMX");
    EXPECT_EQ(u->recordCount(), 7);
    EXPECT_EQ(u->read(7).str("NOTAS"), "nota 1 ");
    // QDir::Hidden is needed for the check to see names that start with a dot as well.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Maintenance, ZapEmptiesTableAndMemoFile) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef());
    auto t = Table::open(dir.path(), "AF_ITEMX", OpenMode::Exclusive);
    fill(*t, 5);
    t->zap();
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_TRUE(t->scan().empty());
    // Emptying the rows is not enough: the memo file must shrink too, back to 512 bytes, so that
    // the five old notes take up no space.
    EXPECT_EQ(QFileInfo(Table::findFile(dir.path(), "AF_ITEMX", "FPT")).size(), 512);
    // Numbering starts again at row 1, and a note written into the emptied memo file must be
    // readable from there.
    fill(*t, 1);
    EXPECT_EQ(t->read(1).str("NOTAS"), "nota 1 ");
}

// A shared open is refused both operations even when nobody else has the table open. The count of
// 2 shows that neither one ran: pack would have left one row and zap none.
TEST(Maintenance, PackAndZapNeedExclusiveUse) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef());
    auto t = Table::open(dir.path(), "AF_ITEMX");
    fill(*t, 2);
    t->markDeleted(1);
    EXPECT_THROW(t->pack(), TableError);
    EXPECT_THROW(t->zap(), TableError);
    EXPECT_EQ(t->recordCount(), 2);
}

TEST(Maintenance, CopyStructureWholeOrChosenFields) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef());
    auto t = Table::open(dir.path(), "AF_ITEMX");
    t->copyStructure(dir.path(), "copia");
    // The new table takes its field order from this list and not from the source, and names match
    // in either case: "codigo" comes out as CODIGO, second, with its width of 10.
    t->copyStructure(dir.path(), "PARTE", {"FECHA", "codigo"});
    auto c = Table::open(dir.path(), "COPIA");
    EXPECT_EQ(c->def().fields.size(), 4u);
    EXPECT_EQ(c->recordCount(), 0);
    EXPECT_TRUE(QFile::exists(dir.file("COPIA.FPT")));
    auto p = Table::open(dir.path(), "PARTE");
    ASSERT_EQ(p->def().fields.size(), 2u);
    EXPECT_EQ(p->def().fields[0].name, "FECHA");
    EXPECT_EQ(p->def().fields[1].name, "CODIGO");
    EXPECT_EQ(p->def().fields[1].width, 10);
    // FECHA and CODIGO are not memo fields, so the partial copy has no FPT file, unlike the full
    // copy above.
    EXPECT_FALSE(QFile::exists(dir.file("PARTE.FPT")));
    EXPECT_THROW(t->copyStructure(dir.path(), "MAL", {"NOHAY"}), TableError);
}

TEST(Maintenance, AppendFromMatchesFieldsByNameAndConverts) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef("FUENTE"));
    TableDef target;
    target.name = "DESTINO";
    // The target differs from the source on purpose: the fields are in another order, VALOR is
    // text instead of a number, CODIGO is just wide enough for "C1" to "C4", and OTRO does not
    // exist in the source.
    target.fields = {{"VALOR", 'C', 8, 0}, {"CODIGO", 'C', 2, 0}, {"NOTAS", 'M', 10, 0},
                     {"FECHA", 'D', 8, 0}, {"OTRO", 'N', 3, 0}};
    Table::create(dir.path(), target);
    auto src = Table::open(dir.path(), "FUENTE");
    fill(*src, 4);
    src->markDeleted(2);
    auto dst = Table::open(dir.path(), "DESTINO");
    EXPECT_EQ(dst->appendFrom(*src), 3);
    ASSERT_EQ(dst->recordCount(), 3);
    // Row 2 here is row 3 of the source, because the deleted row 2 is skipped and leaves no gap.
    // Its date is 1 January plus 3 days.
    Record r = dst->read(2);
    // A number going into a text field keeps the decimals of its source field, so 3 in an N 12,2
    // field becomes "3.00".
    EXPECT_EQ(r.str("VALOR"), "3.00");
    EXPECT_EQ(r.str("CODIGO"), "C3");
    EXPECT_EQ(r.date("FECHA"), QDate(2024, 1, 4));
    EXPECT_EQ(r.str("NOTAS"), QString("nota 3 ").repeated(30));
    EXPECT_TRUE(r.num("OTRO").isZero());

    // Text into a number field too narrow: refused, nothing appended.
    TableDef narrow;
    narrow.name = "ESTRECHA";
    narrow.fields = {{"CODIGO", 'N', 1, 0}};
    Table::create(dir.path(), narrow);
    auto n = Table::open(dir.path(), "ESTRECHA");
    Record one = src->blank();
    one.set("CODIGO", "7");
    src->append(one);
    Record two = src->blank();
    two.set("CODIGO", "12");
    src->append(two);
    // This leaves rows 5 and 6 as the live ones, with "7" and "12". The first would fit the
    // one-digit field and the second does not, so the final count of 0 shows that the row that
    // fits is not appended either.
    for (int r : {1, 3, 4}) src->markDeleted(r);
    try {
        n->appendFrom(*src);
        FAIL() << "a number too wide was appended";
    } catch (const TableError& e) {
        // The message has to name the target table and the field, which is what a user needs to
        // find the value that does not fit.
        EXPECT_TRUE(e.message().contains("ESTRECHA") && e.message().contains("CODIGO")) << e.message().toStdString();
    }
    EXPECT_EQ(n->recordCount(), 0);
}

TEST(Maintenance, DamagedTablesOpenReadOnlyKeepingIntactRows) {
    struct Case {
        const char* what;
        // Each case edits the raw bytes of a good file with ten rows. It gets the header and row
        // lengths so that it can aim at a place in the file.
        std::function<void(QByteArray&, int headerLen, int recLen)> damage;
        int rowsLeft;
    };
    // The cut keeps seven rows and half of the eighth. Byte 4 is the low byte of the row count,
    // here 50 against ten rows present. Byte 32 + 32 + 16 is the width of the second field, past
    // the file header and the first descriptor. Twenty bytes are less than the 32-byte file
    // header, so no row can be found.
    const std::vector<Case> cases = {
        {"cut in the middle of a row",
         [](QByteArray& b, int h, int r) { b.truncate(h + 7 * r + r / 2); }, 7},
        {"count beyond the file size",
         [](QByteArray& b, int, int) { b[4] = 50; }, 10},
        {"bad field descriptor",
         [](QByteArray& b, int, int) { b[32 + 32 + 16] = 0; }, 10},
        {"header cut short", [](QByteArray& b, int, int) { b.truncate(20); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        TableDef d;
        d.name = "DANADA";
        d.fields = {{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 12, 2}};
        Table::create(dir.path(), d);
        int headerLen = 0, recLen = 0;
        {
            auto t = Table::open(dir.path(), "DANADA");
            for (int i = 1; i <= 10; ++i) {
                Record r = t->blank();
                r.set("CODIGO", QString("R%1").arg(i));
                r.set("VALOR", Decimal(i));
                t->append(r);
            }
            // A 32-byte file header, 32 bytes for each of the two fields and one closing byte make
            // 97, the offset of the first row.
            headerLen = 32 + 32 * 2 + 1;
            recLen = t->def().recordLength();
        }
        QFile f(dir.file("DANADA.DBF"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        c.damage(bytes, headerLen, recLen);
        // Emptying the file first matters for the cases that shorten it: otherwise the old tail
        // would remain after the new bytes and undo the cut.
        f.resize(0);
        f.seek(0);
        f.write(bytes);
        f.close();

        std::unique_ptr<Table> t;
        ASSERT_NO_THROW(t = Table::open(dir.path(), "DANADA"));
        EXPECT_TRUE(t->isReadOnly());
        EXPECT_TRUE(t->damage().contains(dir.file("DANADA.DBF"))) << t->damage().toStdString();
        EXPECT_EQ(t->recordCount(), c.rowsLeft);
        if (c.rowsLeft > 0) {
            // The last row kept must still read correctly: "R7" after the cut, and "R10" even when
            // the descriptor of the other field is bad.
            EXPECT_EQ(t->read(c.rowsLeft).str("CODIGO"), QString("R%1").arg(c.rowsLeft));
        }
        EXPECT_EQ(static_cast<int>(t->scan().size()), c.rowsLeft);
        EXPECT_THROW(t->append(t->blank()), TableError);
        EXPECT_THROW(t->lock(sleepingWait()), TableError);
        // The comparison is with the damaged bytes, so neither the opening nor the refused append
        // and lock may repair or touch the file.
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), bytes);  // the file is left as it is
    }
}

TEST(Maintenance, MissingMemoFileOpensReadOnlyNamingTheTable) {
    TempFolder dir;
    Table::create(dir.path(), itemsDef());
    {
        auto t = Table::open(dir.path(), "AF_ITEMX");
        fill(*t, 2);
    }
    QFile::remove(dir.file("AF_ITEMX.FPT"));
    auto t = Table::open(dir.path(), "AF_ITEMX");
    EXPECT_TRUE(t->isReadOnly());
    // The damage text names the DBF file, although the FPT is the one that is gone.
    EXPECT_TRUE(t->damage().contains(dir.file("AF_ITEMX.DBF"))) << t->damage().toStdString();
    EXPECT_EQ(t->read(2).str("CODIGO"), "C2");
    // A memo that cannot be found reads as empty text instead of throwing, so the other fields of
    // the row stay usable.
    EXPECT_EQ(t->read(2).str("NOTAS"), "");
    // The whole table is read-only, not just its notes: changing VALOR is refused although that
    // field lives in the DBF.
    EXPECT_THROW(t->replace(1, {{"VALOR", Value(3)}}), TableError);
}
