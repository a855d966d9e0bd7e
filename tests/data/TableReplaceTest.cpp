// Tables of a folder replaced together: all held or none, nothing changed
// before the commit, the new files in place with the old files' mode.
#include "data/TableReplace.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace data;
using testsupport::TempFolder;

namespace {

TableDef def(const char* name) {
    TableDef d;
    d.name = name;
    d.fields = {{"CODIGO", 'C', 10, 0}, {"MONTO", 'N', 10, 2}};
    return d;
}

void add(Table& t, const QString& code, int amount) {
    Record r = t.blank();
    r.set("CODIGO", code);
    r.set("MONTO", Decimal(amount));
    t.append(r);
}

// Gives the live rows in storage order as text, such as "X=2.00 Y=3.00". It opens the table
// itself, so it must not be called while a replacement still holds that table exclusively.
QString rows(const QString& folder, const char* name) {
    auto t = Table::open(folder, name);
    QStringList out;
    for (int r : t->scan()) out << t->read(r).str("CODIGO") + "=" + t->read(r).num("MONTO").toString();
    return out.join(' ');
}

// The files a replacement prepares have names starting with an underscore, so this list shows what
// it has ready or has left behind.
QStringList newFiles(const QString& folder) { return QDir(folder).entryList({"_*"}, QDir::Files); }

// AF_A and AF_B with one row each in `here`; AF_A with other rows in `there`.
struct Folders {
    TempFolder here, there;
    Folders() {
        for (const char* n : {"AF_A", "AF_B"}) {
            Table::create(here.path(), def(n));
            // The table is open just for this statement. An open that lived on would make the
            // later hold() fail.
            add(*Table::open(here.path(), n), "OLD", 1);
        }
        Table::create(there.path(), def("AF_A"));
        auto a = Table::open(there.path(), "AF_A");
        add(*a, "X", 2);
        add(*a, "Y", 3);
    }
};

}  // namespace

TEST(TableReplacement, HoldsEveryTableOrNone) {
    Folders f;
    auto other = Table::open(f.here.path(), "AF_B");   // another workstation
    TableReplacement r(f.here.path());
    // hold() returns nothing on success and otherwise the table that was in the way with the
    // reason. AF_A is free and comes first, so the refusal occurs at the second table.
    const auto busy = r.hold({"AF_A", "AF_B"});
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->table, "AF_B");
    EXPECT_FALSE(busy->why.isEmpty());
    EXPECT_THROW(r.held("AF_A"), TableError);
    // An exclusive open of AF_A succeeds, so the hold on it was given back when AF_B was refused,
    // even though `r` still exists.
    EXPECT_NO_THROW(Table::open(f.here.path(), "AF_A", OpenMode::Exclusive));
}

TEST(TableReplacement, NothingChangesWithoutTheCommit) {
    Folders f;
    {
        TableReplacement r(f.here.path());
        ASSERT_FALSE(r.hold({"AF_A", "AF_B"}));
        auto source = Table::open(f.there.path(), "AF_A");
        r.renewFrom("AF_A", *source);
        r.renew("AF_B");
        // Both new files already exist beside the old ones at this point. Leaving the block
        // without commit() removes them and frees the tables, which the checks below need in order
        // to open them.
        EXPECT_EQ(newFiles(f.here.path()).size(), 2);
    }
    EXPECT_EQ(rows(f.here.path(), "AF_A"), "OLD=1.00");
    EXPECT_EQ(rows(f.here.path(), "AF_B"), "OLD=1.00");
    EXPECT_TRUE(newFiles(f.here.path()).isEmpty());
}

TEST(TableReplacement, TheCommitPutsEveryNewFileInPlaceHeldAndWithTheOldMode) {
    Folders f;
    const QByteArray path = QFile::encodeName(Table::findFile(f.here.path(), "AF_A"));
    // A mode set by hand makes it possible to tell the old file's mode from one a new file would
    // get by default.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    QStringList openedAtRename;
    // The hook runs during the commit with texts such as "rename:AF_A"; mid(7) cuts off the
    // prefix. An attempt to open the table then must fail, so any name that ends up in the list is
    // a table that was not held during its rename.
    setTestHook([&](const QString& at) {
        if (!at.startsWith("rename:")) return;
        try {
            Table::open(f.here.path(), at.mid(7));
            openedAtRename << at.mid(7);
        } catch (const TableError&) {
        }
    });
    QStringList replaced;
    {
        TableReplacement r(f.here.path());
        ASSERT_FALSE(r.hold({"AF_A", "AF_B"}));
        auto source = Table::open(f.there.path(), "AF_A");
        r.renewFrom("AF_A", *source);
        r.renewWith("AF_B", [](Table& t) { add(t, "NEW", 4); });
        replaced = r.commit();
    }
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    setTestHook({});
    EXPECT_EQ(replaced, (QStringList{"AF_A", "AF_B"}));
    EXPECT_TRUE(openedAtRename.isEmpty()) << openedAtRename.join(' ').toStdString();
    EXPECT_EQ(rows(f.here.path(), "AF_A"), "X=2.00 Y=3.00");
    EXPECT_EQ(rows(f.here.path(), "AF_B"), "NEW=4.00");
    struct stat after {};
    ::stat(path.constData(), &after);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(newFiles(f.here.path()).isEmpty());
}

TEST(TableReplacement, CopiesAreTheAllowedTablesBothFoldersHold) {
    Folders f;
    Table::create(f.there.path(), def("AF_C"));   // only in the source
    Table::create(f.here.path(), def("AF_D"));    // only in the folder
    // The names are asked for in mixed case and in no particular order. The last argument decides
    // which are allowed, and it refuses AF_B alone.
    const CopyChoice c = chooseCopies(f.here.path(), f.there.path(), {"af_b", "AF_C", "AF_D", "AF_A"},
                                      [](const QString& n) { return n.toUpper() != "AF_B"; });
    EXPECT_EQ(c.copies, QStringList{"AF_A"});
    using Skip = CopyChoice::Skip;
    // "af_b" is missing from the source folder as well, yet the reason given is NotAllowed, so
    // permission takes precedence. Skipped names keep the spelling and the order of the request.
    const std::vector<std::pair<QString, Skip>> skipped{
        {"af_b", Skip::NotAllowed}, {"AF_C", Skip::NotInFolder}, {"AF_D", Skip::NotInSource}};
    EXPECT_EQ(c.skipped, skipped);
}
