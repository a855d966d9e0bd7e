// The declared structures: record lengths the register layouts fix, field
// sets that must match between tables copied into each other by name, and
// the tag catalogue.
#include "data/Schema.h"

#include <gtest/gtest.h>

#include <QSet>

using data::findTableDef;
using data::TableDef;

namespace {

// Turns a failed lookup into an exception, so a misspelt or undeclared table fails its test with
// the table name instead of a null dereference. GoogleTest reports the exception as a failure and
// goes on with the next test.
const TableDef& def(const char* name) {
    const TableDef* d = findTableDef(QString::fromLatin1(name));
    if (!d) throw std::runtime_error(std::string("no table ") + name);
    return *d;
}

// Compares names exactly, case included, and returns null when the table has no such field. The
// pointer leads into t.fields, so it is good only while that definition stays in place. The
// carry-over test treats null as a failure; the width test treats it as a reason to skip.
const data::FieldDef* field(const TableDef& t, const QString& name) {
    for (const auto& f : t.fields)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

TEST(TableDefinitions, RecordLengthsOfTheFixedLayouts) {
    struct Case { const char* table; int fields; int length; };
    const Case cases[] = {
        {"AF_ITEMS", 81, 873},
        {"AF_ITEMSM", 81, 873},
        {"AF_TRANS", 55, 1518},
        // Field counts the owning layouts give; their lengths follow from
        // the register widths.
        {"AF_ALTAS", 46, 0},
        {"AF_RECEP", 33, 0},
        {"AF_IFISICO", 92, 0},
        {"AF_REPOR", 112, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const TableDef& t = def(c.table);
        EXPECT_EQ(int(t.fields.size()), c.fields);
        // A length of 0 in the case list means that only the field count is checked.
        if (c.length) {
            EXPECT_EQ(t.recordLength(), c.length);
        }
    }
}

TEST(TableDefinitions, FoundWithoutRegardToCase) {
    // Pointers are compared, not contents: both spellings must lead to the same definition object.
    EXPECT_EQ(findTableDef("af_items"), findTableDef("AF_ITEMS"));
    EXPECT_EQ(findTableDef("Af_IteP_"), findTableDef("AF_ITEP_"));
    EXPECT_EQ(findTableDef("_X1234567"), nullptr);
}

TEST(TableDefinitions, NamesTypesAndWidthsAreWellFormed) {
    QSet<QString> tables;
    for (const auto& t : data::allTableDefs()) {
        SCOPED_TRACE(t.name.toStdString());
        // Names are folded to upper case before the check because lookup ignores case: two tables
        // that differ only in case could not be told apart.
        EXPECT_FALSE(tables.contains(t.name.toUpper())) << "declared twice";
        tables.insert(t.name.toUpper());
        EXPECT_LE(t.name.size(), 11);
        QSet<QString> names;
        for (const auto& f : t.fields) {
            SCOPED_TRACE(f.name.toStdString());
            // Ten characters is the limit of a field name in the DBF header.
            EXPECT_LE(f.name.size(), 10);
            EXPECT_EQ(f.name, f.name.toUpper());
            EXPECT_FALSE(names.contains(f.name)) << "field declared twice";
            names.insert(f.name);
            switch (f.type) {
            case 'C': EXPECT_TRUE(f.width >= 1 && f.width <= 254); break;
            case 'N':  // room for the point and a digit before it
                // With decimals, two positions go to the point and the digit before it. Width 5
                // with 2 decimals passes, since 2 <= 3; width 3 with 2 decimals fails, since 2 >
                // 1.
                EXPECT_TRUE(f.width >= 1 && f.width <= 20 && (f.decimals == 0 || f.decimals <= f.width - 2));
                break;
            case 'D': EXPECT_EQ(f.width, 8); break;
            case 'L': EXPECT_EQ(f.width, 1); break;
            // A memo field stores only a block reference to the memo file: 10 characters in the
            // dBASE form, 4 bytes in the Visual FoxPro one.
            case 'M': EXPECT_TRUE(f.width == 4 || f.width == 10); break;
            default: ADD_FAILURE() << "type " << f.type;
            }
        }
        EXPECT_LE(t.recordLength(), 4000);
    }
}

// The closing rebuilds the register from the valuation rows and the archives
// are filled by appending, all field by field by name: every register field
// must exist with the same type and width in the tables it passes through.
TEST(TableDefinitions, RegisterFieldsCarryOverByName) {
    const TableDef& items = def("AF_ITEMS");
    for (const char* other : {"AF_ITEMM", "AF_ITEMSM", "AF_CIERR", "AF_BAJAS"}) {
        SCOPED_TRACE(other);
        const TableDef& t = def(other);
        for (const auto& f : items.fields) {
            const auto* g = field(t, f.name);
            // This has to be an assertion because g is dereferenced just below. It ends the whole
            // test, so the remaining tables go unchecked until the missing field is there.
            ASSERT_NE(g, nullptr) << f.name.toStdString();
            EXPECT_EQ(g->type, f.type) << f.name.toStdString();
            EXPECT_EQ(g->width, f.width) << f.name.toStdString();
            EXPECT_EQ(g->decimals, f.decimals) << f.name.toStdString();
        }
    }
    const TableDef& itemm = def("AF_ITEMM");
    const TableDef& cierr = def("AF_CIERR");
    // The two tables must agree in the order of their fields too, not just in the set. The size is
    // asserted first so that the index loop cannot run past the shorter list.
    ASSERT_EQ(cierr.fields.size(), itemm.fields.size());
    for (size_t i = 0; i < itemm.fields.size(); ++i) EXPECT_EQ(cierr.fields[i].name, itemm.fields[i].name);
    // Only AF_ITEMM is searched: when the position-by-position comparison above holds, AF_CIERR
    // has these names as well.
    for (const char* extra : {"PROCESADO", "AVALORINI", "AVALORINIS", "ADEPACUM", "ADEPACUMS",
                              "DEPACUMA", "DEPACUMAS", "DEPGEST", "DEPGESTS", "RESIDUAL", "RESIDUALS"})
        EXPECT_NE(field(itemm, extra), nullptr) << extra;
}

// Journals and copies take the type and width of the same-named register
// field, so no value is cut on the way.
TEST(TableDefinitions, SameNamedFieldsAreNoNarrowerThanTheRegisters) {
    const TableDef& items = def("AF_ITEMS");
    for (const char* other : {"AF_ALTAS", "AF_RECEP", "AF_IFISICO", "AF_REPOR", "AF_BAJAS"}) {
        SCOPED_TRACE(other);
        for (const auto& f : def(other).fields) {
            const auto* g = field(items, f.name);
            // A field with no namesake in the register has nothing to be measured against.
            if (!g) continue;
            EXPECT_EQ(f.type, g->type) << f.name.toStdString();
            // Total width alone would not do, because extra decimals take room from the whole
            // part. A field of width 12 with 4 decimals leaves 8 positions and fails against a
            // register field of width 11 with 2, which leaves 9.
            EXPECT_GE(f.width - f.decimals, g->width - g->decimals) << f.name.toStdString();
            EXPECT_GE(f.decimals, g->decimals) << f.name.toStdString();
        }
    }
}

TEST(TableDefinitions, TagCatalogue) {
    // An empty tag list is a check too: that table must declare no tag at all.
    struct Case { const char* table; QStringList tags; };
    const Case cases[] = {
        {"AF_DISTR", {"NO_DISTR"}},
        {"AF_RUBRO", {"NO_RUBRO", "NOM_RUBRO"}},
        {"AF_SRUBRO", {"NO_RUBRO", "SRUBRO", "NOM_SRUBRO", "NO_R_NOM_S"}},
        {"AF_NUCLEO", {"CODIGO"}},
        {"AF_UGRAL", {"CODIGO"}},
        {"AF_UBICA", {"CODIGO"}},
        {"AF_DIVI", {"No_divi"}},
        {"AF_FINAN", {"NO_FINAN"}},
        {"AF_RESPO", {"NO_RESPO"}},
        {"AF_LOCAL", {"NO_LOCAL"}},
        {"AF_ITEMS", {"DISTCORR", "CNO_CODIGO"}},
        {"AF_RECEP", {"NO_RECE"}},
        {"AF_BAJAS", {"NO_BAJA"}},
        {"AF_TRANS", {"NO_TRAN"}},
        {"AF_IFISICO", {"AA_NoIF"}},
        {"AF_PARTIDA", {"Rubro", "CNO_PARTID"}},
        {"CN_PCTAS", {"CODIGO"}},
        {"CN_TC", {"FECHA"}},
        {"CN_UFV", {"FECHA"}},
        {"CN_TIPO", {"NO_TIPO_C"}},
        {"EMPRESAS", {"Sdir1", "Sdir2"}},
        {"AF_ITEMM", {}}, {"AF_ALTAS", {}}, {"AF_CTRLM", {}}, {"AF_CODIG", {}},
        {"CN_CODIG", {}}, {"CN_OPCIO", {}}, {"USUARIO", {}}, {"AF_ESTADO", {}},
        {"AF_BAJA", {}}, {"AF_REPOR", {}}, {"AF_ITEMSM", {}}, {"AF_CIERR", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const TableDef& t = def(c.table);
        QStringList names;
        for (const auto& tag : t.tags) {
            names << tag.name;
            EXPECT_FALSE(tag.descending);
            // Sdir1 of EMPRESAS is the one tag that must be unique; every other tag listed here
            // must accept repeated keys.
            EXPECT_EQ(tag.unique, t.name == "EMPRESAS" && tag.name == "Sdir1");
        }
        // List comparison takes order and letter case into account. The order matters below, where
        // expressions are picked by position: tags[0] is DISTCORR and tags[3] is NO_R_NOM_S.
        EXPECT_EQ(names, c.tags);
    }
    // STR pads each number on the left to ten characters, so the joined text sorts as the numbers
    // do: 2 comes before 10. Changing a width here would change every key.
    EXPECT_EQ(def("AF_ITEMS").tags[0].expression,
              "STR(NO_DISTR,10)+STR(NO_RUBRO,10)+STR(NO_SRUBRO,10)+CORRE");
    // Orders by category and then by the first 15 characters of the type name, with case ignored.
    EXPECT_EQ(def("AF_SRUBRO").tags[3].expression, "STR(NO_RUBRO,10)+UPPER(LEFT(NOM_SRUBRO,15))");
}
