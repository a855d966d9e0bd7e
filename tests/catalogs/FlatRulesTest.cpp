// Codes and names of units, divisions, projects and persons.
#include "CatalogFixture.h"
#include "catalogs/CatalogRules.h"

using namespace catalogs;
using catalogs::test::YearFolder;

namespace {

// One table row for FlatAdd: the codes in `existing` are stored first, then `code` and `name` are
// offered to addFlat, and the remaining fields are what must come back. `catalog` is a function
// pointer, so the test body fetches the catalog itself.
struct AddCase {
    const char* label;
    const FlatCatalog& (*catalog)();
    std::vector<long long> existing;
    long long code;
    QString name;
    bool saved;
    QString text;
    QString title;
    QString focus;
};

class FlatAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(FlatAdd, TestsInOrderAndWrites) {
    const AddCase& k = GetParam();
    const FlatCatalog& c = k.catalog();
    YearFolder year;
    // The seeded rows share one name, so a refusal as a duplicate can come only from the code. The
    // toLatin1() temporaries live until the end of the whole add call, which keeps their
    // constData() pointers valid inside it.
    for (long long code : k.existing)
        year.add(c.table, {{c.codeField.toLatin1().constData(), data::Decimal(code)},
                           {c.nameField.toLatin1().constData(), QStringLiteral("ANTERIOR")}});
    auto t = year.open(c.table);
    shell::RecordingMessenger msg;
    // "JEFE" is passed for every catalog, and the read-back below looks for it where the catalog
    // has an extra field.
    SaveResult r = addFlat(*t, c, k.code, k.name, QStringLiteral("JEFE"), msg);
    EXPECT_EQ(r.saved, k.saved);
    EXPECT_EQ(r.notice.text, k.text);
    EXPECT_EQ(r.notice.title, k.title);
    EXPECT_EQ(r.notice.focus, k.focus);
    // A refusal must leave the table as seeded: codes {1, 2} with 2 offered again stay two rows,
    // while {1, 2, 7} with 8 accepted become four.
    EXPECT_EQ(static_cast<int>(t->scan().size()),
              static_cast<int>(k.existing.size()) + (k.saved ? 1 : 0));
    if (k.saved) {
        const data::Record row = t->read(r.recno);
        EXPECT_EQ(row.num(c.codeField).toLongLong(), k.code);
        EXPECT_EQ(row.str(c.nameField), k.name);  // as typed, leading blanks kept
        // An empty extraField means the catalog has no such column, so there is nothing to read
        // back.
        if (!c.extraField.isEmpty()) {
            EXPECT_EQ(row.str(c.extraField), QStringLiteral("JEFE"));
        }
    }
}

const QString kEntry = QStringLiteral("Entra de datos");
const QString kName = QStringLiteral("txtnom_CCAMPO");
// The texts are compared exactly, so the blank at the end counts. %1 takes the reserved code.
const QString kAllText = QStringLiteral(
    "El Código %1 está reservado: en los reportes representa a todos (>>TODOS<<). No se puede "
    "adicionar ");

// The cases sit on both sides of each limit. For units 98 fits, 99 is reserved although it does
// not exceed the maximum of 99, and 100 is too wide. For divisions 99 is reserved in the middle of
// the range, and 9999 still fits. Code 0 with a blank name must give the notice about the code,
// which fixes the order of the checks. The labels become test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, FlatAdd,
    ::testing::Values(
        AddCase{"unit_no_code", unitCatalog, {}, 0, "LA PAZ", false, "Ingrese el Código ", kEntry, ""},
        AddCase{"unit_code_before_name", unitCatalog, {}, 0, "  ", false, "Ingrese el Código ", kEntry, ""},
        AddCase{"unit_blank_name", unitCatalog, {}, 1, "   ", false, "Ingrese el nombre ", kEntry, kName},
        AddCase{"unit_first", unitCatalog, {}, 1, "  CENTRAL", true, "     Datos ingresados  ", kEntry, ""},
        AddCase{"unit_exists", unitCatalog, {1, 2}, 2, "OTRA", false, "Código  ya existente ", kEntry, ""},
        AddCase{"unit_98_fits", unitCatalog, {}, 98, "U98", true, "     Datos ingresados  ", kEntry, ""},
        AddCase{"unit_99_is_all_units", unitCatalog, {}, 99, "U99", false, kAllText.arg(99), kEntry, ""},
        AddCase{"division_99_is_all_divisions", divisionCatalog, {}, 99, "D", false, kAllText.arg(99),
                kEntry, ""},
        AddCase{"unit_100_too_wide", unitCatalog, {}, 100, "U100", false,
                "El Código 100 excede el máximo de 99 que admite el registro de activos. No se puede adicionar ",
                kEntry, ""},
        AddCase{"project_1000_too_wide", projectCatalog, {}, 1000, "P", false,
                "El Código 1000 excede el máximo de 999 que admite el registro de activos. No se puede adicionar ",
                kEntry, ""},
        AddCase{"division_9999_fits", divisionCatalog, {}, 9999, "D", true, "     Datos ingresados  ", kEntry, ""},
        AddCase{"division_10000_too_wide", divisionCatalog, {}, 10000, "D", false,
                "El Código 10000 excede el máximo de 9999 que admite el registro de activos. No se puede adicionar ",
                kEntry, ""},
        AddCase{"person_with_position", personCatalog, {1, 2, 7}, 8, "ANA ROJAS", true, "Datos ingresados  ", kEntry, ""},
        AddCase{"person_exists", personCatalog, {1}, 1, "ANA", false, "Código  ya existente ", kEntry, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The report screens stand for "every row" with 99 (units, divisions,
// categories) and 9999 (cities, buildings, offices): a new row is never
// proposed that code, and where no code above it fits, "Adicionar" is
// refused before anything is typed.
TEST(FlatNumbering, NoNewRowTakesTheReportsAllCode) {
    struct Case {
        const char* label;
        const FlatCatalog& (*catalog)();
        long long highest;
        long long proposed;
        QString refusal;  // of "Adicionar"; empty when it opens
    } const cases[] = {
        {"unit_after_97", unitCatalog, 97, 98, {}},
        {"unit_after_98", unitCatalog, 98, 99, kAllText.arg(99)},
        {"division_after_98", divisionCatalog, 98, 100, {}},
        {"project_after_98", projectCatalog, 98, 99, {}},
        {"person_after_98", personCatalog, 98, 99, {}},
    };
    // After 98 the next number is 99. Divisions reserve it but have room above, so they skip to
    // 100. Units end at 99, so the proposal stays 99 and "Adicionar" is refused. Projects and
    // persons do not reserve 99 and simply get it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const FlatCatalog& c = k.catalog();
        YearFolder year;
        year.add(c.table, {{c.codeField.toLatin1().constData(), data::Decimal(k.highest)},
                           {c.nameField.toLatin1().constData(), QStringLiteral("X")}});
        auto t = year.open(c.table);
        EXPECT_EQ(proposeCode(*t, c), k.proposed);
        const std::optional<shell::Notice> refusal = addRefusal(*t, c);
        // No refusal is turned into a null QString, which compares equal to the empty text in the
        // table.
        EXPECT_EQ(refusal ? refusal->text : QString(), k.refusal);
    }
}

TEST(FlatNumbering, HighestCodePlusOne) {
    YearFolder year;
    auto t = year.open("AF_RESPO");
    // An empty table starts the numbering at 1.
    EXPECT_EQ(nextCode(*t, "NO_RESPO"), 1);
    // The highest code is neither in the last row nor equal to the row count, so only a true
    // maximum gives 8. The rows arrive after `t` was opened and must still be seen.
    for (int code : {2, 7, 1}) year.add("AF_RESPO", {{"NO_RESPO", code}, {"NOM_RESPO", "X"}});
    EXPECT_EQ(nextCode(*t, "NO_RESPO"), 8);
}

TEST(FlatRename, RenamesEveryRowOfTheCodeOnly) {
    YearFolder year;
    // Both rows have the same name, so a rename that matched on the name instead of the code would
    // change row 1 too.
    year.add("AF_DIVI", {{"NO_DIVI", 1}, {"NOM_DIVI", "CONTABILIDAD"}});
    year.add("AF_DIVI", {{"NO_DIVI", 2}, {"NOM_DIVI", "CONTABILIDAD"}});
    auto t = year.open("AF_DIVI");
    shell::RecordingMessenger msg;
    SaveResult r = renameFlat(*t, divisionCatalog(), 2, " FINANZAS", {}, msg);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("       Datos modificados  "));
    EXPECT_EQ(r.notice.title, QStringLiteral("modificación de datos"));
    EXPECT_EQ(t->read(1).str("NOM_DIVI"), QStringLiteral("CONTABILIDAD"));
    EXPECT_EQ(t->read(2).str("NOM_DIVI"), QStringLiteral(" FINANZAS"));

    r = renameFlat(*t, divisionCatalog(), 0, "X", {}, msg);  // a row of code 0 cannot be saved
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.notice.text, QStringLiteral("Ingrese el Código "));
}

// A LockWait that lets the other workstation save while this one waits.
struct OtherSavesFirst : data::LockWait {
    // Runs once, during the first wait.
    std::function<void()> meanwhile;
    int waits = 0;
    // Returns without sleeping, so the 200 ms are checked but not spent.
    void waiting(const QString& message, int ms) override {
        EXPECT_EQ(message, QString::fromLatin1(data::kBusyMessage));
        EXPECT_EQ(ms, 200);
        ++waits;
        if (meanwhile) {
            meanwhile();
            // Cleared so that a further wait does not append the row and unlock a second time.
            meanwhile = nullptr;
        }
    }
};

TEST(FlatConcurrency, SecondWorkstationSavingTheSameProposalIsRefusedUnderTheLock) {
    YearFolder year;
    // Two handles on one table play the two workstations.
    auto a = year.open("AF_FINAN");
    auto b = year.open("AF_FINAN");
    const long long proposalA = nextCode(*a, "NO_FINAN");
    const long long proposalB = nextCode(*b, "NO_FINAN");
    ASSERT_EQ(proposalA, proposalB);

    // B holds the lock when A wants to write; while A waits, B saves its row.
    ASSERT_TRUE(b->tryLock());
    OtherSavesFirst waitA;
    // B appends before it unlocks, so A cannot get the lock until the row with the shared code is
    // there.
    waitA.meanwhile = [&] {
        data::Record r = b->blank();
        r.set("NO_FINAN", data::Decimal(proposalB));
        r.set("NOM_FINAN", QStringLiteral("DE B"));
        b->append(r);
        b->unlock();
    };
    SaveResult r = addFlat(*a, projectCatalog(), proposalA, "DE A", {}, waitA);
    EXPECT_GE(waitA.waits, 1);
    EXPECT_FALSE(r.saved);
    // The code was free when A proposed it, so this notice shows that addFlat looks for duplicates
    // after it has the lock.
    EXPECT_EQ(r.notice.text, QStringLiteral("Código  ya existente "));
    ASSERT_EQ(a->scan().size(), 1u);
    EXPECT_EQ(a->read(a->scan()[0]).str("NOM_FINAN"), QStringLiteral("DE B"));
    // Pressing "Adicionar" again proposes the next free code.
    EXPECT_EQ(nextCode(*a, "NO_FINAN"), proposalA + 1);
}

}  // namespace
