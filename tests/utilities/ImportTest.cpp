// The import of another folder's tables: refusals that change nothing, the
// replacement of the listed tables and the revaluation-index mark.
#include "Fixture.h"
#include "data/TableReplace.h"
#include "utilities/Import.h"

#include <QFileInfo>

using namespace utilities;
using namespace utilities::test;
using shell::RecordingMessenger;

namespace {

// Most tests pass the source folder with its final separator; PathWithoutItsFinalSeparator covers
// the other form.
QString withSlash(const QString& p) { return p + QLatin1Char('/'); }

// Files whose names begin with "_" (new tables left behind).
QStringList scratchFiles(const QString& folder) {
    // An import should leave none of these behind, whether it finishes, fails or is refused.
    return QDir(folder).entryList({QStringLiteral("_*")}, QDir::Files);
}

// Appends to AF_DBFS, the table that names what an import may replace. Row order matters, since it
// becomes the order of work and of the report, and a second call adds to the earlier names.
void list(const QString& folder, std::initializer_list<const char*> names) {
    for (const char* n : names) addRow(folder, "AF_DBFS", {{"CAMPO", n}});
}

// Two complete year folders with the same company row, so the question about another company's
// data does not come up unless a test changes one of them.
struct Import : ::testing::Test {
    YearFolder year;
    YearFolder old;   // the other installation's year folder
    RecordingMessenger msg;

    void SetUp() override {
        // Only four entries survive: AF_RUBRO, AF_ITEMS (its blanks trimmed), AF_DISTR and
        // AF_SOLO. The path, the name with an extension and the repeated AF_RUBRO are dropped
        // without being reported.
        list(year.path(), {"AF_RUBRO", " AF_ITEMS ", "AF_DISTR", "AF_SOLO", "../AF_RUBRO", "AF_RUBRO.DBF", "AF_RUBRO"});
        addRow(year.path(), "AF_RUBRO", {{"NO_RUBRO", 1}, {"NOM_RUBRO", "ACTUAL"}});
        addRow(year.path(), "AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "CENTRAL"}});
        addRow(year.path(), "AF_ITEMS", {{"CNO_CODIGO", "ACT-OLD"}, {"TC_UFV", 2}});
        // AF_ITEMM is never listed, yet a completed import also corrects its TC_UFV mark. One row
        // with 0 and one with 2 cover both results: 0 becomes 1 and 2 stays.
        addRow(year.path(), "AF_ITEMM", {{"CNO_CODIGO", "M-0"}, {"TC_UFV", 0}});
        addRow(year.path(), "AF_ITEMM", {{"CNO_CODIGO", "M-2"}, {"TC_UFV", 2}});

        addRow(old.path(), "AF_RUBRO", {{"NO_RUBRO", 7}, {"NOM_RUBRO", "EDIFICIOS"}});
        addRow(old.path(), "AF_RUBRO", {{"NO_RUBRO", 8}, {"NOM_RUBRO", "VEHICULOS"}});
        addRow(old.path(), "AF_ITEMS", {{"CNO_CODIGO", "A-0"}, {"TC_UFV", 0}});
        addRow(old.path(), "AF_ITEMS", {{"CNO_CODIGO", "A-2"}, {"TC_UFV", 2}});
        // A deleted source row, which must not come back to life in the year's table.
        const int gone = addRow(old.path(), "AF_ITEMS", {{"CNO_CODIGO", "A-DEL"}, {"TC_UFV", 2}});
        markDeleted(old.path(), "AF_ITEMS", gone);
        // Gives the two one-sided cases: AF_DISTR is now listed but missing in the source, and
        // AF_SOLO, created below, exists only in the source.
        data::Table::erase(old.path(), "AF_DISTR");
        data::TableDef solo{QStringLiteral("AF_SOLO"), {{QStringLiteral("X"), 'C', 5, 0}}, {}};
        data::Table::create(old.path(), solo);
    }

    // The AF_ITEMM marks belong to the check because a completed import would turn the 0 into 1
    // even when no listed table was replaced.
    void expectUnchanged() {
        EXPECT_EQ(column(year.path(), "AF_RUBRO", "NOM_RUBRO"), QStringList{"ACTUAL"});
        EXPECT_EQ(column(year.path(), "AF_ITEMS", "CNO_CODIGO"), QStringList{"ACT-OLD"});
        EXPECT_EQ(column(year.path(), "AF_ITEMM", "TC_UFV"), (QStringList{"0", "2"}));
        EXPECT_TRUE(scratchFiles(year.path()).isEmpty());
    }
};

}  // namespace

TEST_F(Import, RefusalsChangeNothing) {
    struct Case {
        // The reply given to the opening question. Only the first case says No, with a path that
        // would otherwise be valid, so the refusal there comes from the answer alone.
        bool answer;
        QString path;
        // Empty for the user's own No, which needs no explanation. The last two cases show that
        // the message repeats the path as typed, with or without its separator.
        QString text;
    } cases[] = {
        {false, withSlash(old.path()), QString()},
        {true, QStringLiteral("   "), QStringLiteral("INGRESE LA RUTA DEL SISTEMA ANTERIOR ")},
        {true, old.file("NADA"),
         QStringLiteral("NO EXISTEN DATOS DE LA  VERSION  \"ACTIVOS FIJOS\"  (Versión Windows) EN LA RUTA ( ") +
             old.file("NADA") + QStringLiteral(" )")},
        {true, withSlash(old.file("NADA")),
         QStringLiteral("NO EXISTEN DATOS DE LA  VERSION  \"ACTIVOS FIJOS\"  (Versión Windows) EN LA RUTA ( ") +
             withSlash(old.file("NADA")) + QStringLiteral(" )")},
    };
    for (const Case& c : cases) {
        // One answer per case, because each run asks the opening question afresh.
        msg.answers = {c.answer};
        const ImportOutcome out = importData(year.path(), c.path, msg);
        EXPECT_EQ(out.status, ImportOutcome::Status::Refused);
        EXPECT_EQ(out.notice.text, c.text);
        // The focus goes back to the path field on every refusal here, even after a plain No.
        EXPECT_EQ(out.notice.focus, QStringLiteral("txtrutae_"));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(out.notice.title, QStringLiteral("NO EXISTE DATO"));
        }
        expectUnchanged();
    }
    // The messenger is not cleared inside the loop, so front() is the question put in the first
    // case.
    EXPECT_EQ(msg.entries.front().kind, RecordingMessenger::Entry::Ask);
    EXPECT_EQ(msg.entries.front().title, QStringLiteral("IMPORTACION DE DATOS DE LA VERSION ANTERIOR(Activos Fijos) "));
    EXPECT_EQ(msg.entries.front().text,
              QStringLiteral("SI ESTA TRABAJANDO EN RED, DEBEN ABANDONAR LOS DEMAS USUARIOS, ADEMAS SE BORRARAN LOS "
                             "DATOS EXISTENTES Y SERAN REMPLAZADOS.") +
                  QString(38, u' ') + QStringLiteral("DESEA CONTINUAR ?"));
}

TEST_F(Import, TheYearFolderItselfIsRefused) {
    // The second path leaves the folder and comes back: for a folder /tmp/ab it reads
    // /tmp/ab/../ab/. Comparing the text alone would miss that it is the same place, and the
    // import would then use one folder as both source and target.
    for (const QString& p : {withSlash(year.path()), withSlash(year.path() + QStringLiteral("/../") +
                                                               QFileInfo(year.path()).fileName())}) {
        msg.answers = {true};
        const ImportOutcome out = importData(year.path(), p, msg);
        EXPECT_EQ(out.status, ImportOutcome::Status::Refused);
        EXPECT_TRUE(out.notice.text.contains(QStringLiteral("ES LA CARPETA DE LA GESTION ACTUAL"))) << p.toStdString();
    }
    expectUnchanged();
}

TEST_F(Import, ATableInUseElsewhereRefusesBeforeAnyChange) {
    // AF_ITEMM is not on the list, but the import rewrites its marks at the end, so a hold on it
    // must be noticed before the listed tables are touched.
    auto busy = data::Table::open(year.path(), "AF_ITEMM");
    msg.answers = {true};
    const ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
    EXPECT_EQ(out.status, ImportOutcome::Status::Refused);
    EXPECT_TRUE(out.notice.text.contains(QStringLiteral("AF_ITEMM"))) << out.notice.text.toStdString();
    // Let go before the checks, which open AF_ITEMM themselves.
    busy.reset();
    expectUnchanged();
}

TEST_F(Import, ReplacesListedTablesPresentOnBothSides) {
    msg.answers = {true};
    // The blanks before the path are trimmed, so it still resolves to the source folder.
    const ImportOutcome out = importData(year.path(), QStringLiteral("  ") + withSlash(old.path()), msg);
    ASSERT_EQ(out.status, ImportOutcome::Status::Done) << out.notice.text.toStdString();
    // The notice gives the replaced tables in list order, then each table passed over with its
    // reason. AF_SOLO is turned down for its kind, not for being absent from the year folder.
    EXPECT_EQ(out.notice.text, QStringLiteral("COPIA CONCLUIDA \n\nTablas reemplazadas: AF_RUBRO, AF_ITEMS"
                                              "\n\nTablas no importadas:\n"
                                              "AF_DISTR: no existe en la carpeta de origen\n"
                                              "AF_SOLO: no se importa, no es un catálogo ni un registro de activos"));
    EXPECT_EQ(out.notice.title, QStringLiteral("COPIA DE DATOS"));
    EXPECT_EQ(out.replaced, (QStringList{"AF_RUBRO", "AF_ITEMS"}));

    EXPECT_EQ(column(year.path(), "AF_RUBRO", "NOM_RUBRO"), (QStringList{"EDIFICIOS", "VEHICULOS"}));
    // Deleted source rows are not taken; TC_UFV is 2 or 1.
    EXPECT_EQ(column(year.path(), "AF_ITEMS", "CNO_CODIGO"), (QStringList{"A-0", "A-2"}));
    // A-0 arrived with 0 and gets 1, A-2 keeps its 2. The deleted A-DEL would have added a third
    // value.
    EXPECT_EQ(column(year.path(), "AF_ITEMS", "TC_UFV"), (QStringList{"1", "2"}));
    // The valuation rows were not listed: only their mark changes.
    EXPECT_EQ(column(year.path(), "AF_ITEMM", "CNO_CODIGO"), (QStringList{"M-0", "M-2"}));
    // The same rule applied to rows that stay in place: M-0 goes from 0 to 1, M-2 is left alone.
    EXPECT_EQ(column(year.path(), "AF_ITEMM", "TC_UFV"), (QStringList{"1", "2"}));
    // Missing in the source: kept. Only in the source: not created.
    EXPECT_EQ(column(year.path(), "AF_DISTR", "NOM_DISTR"), QStringList{"CENTRAL"});
    // Being on the list is not enough to bring a new table into the year folder.
    EXPECT_FALSE(data::Table::exists(year.path(), "AF_SOLO"));
    EXPECT_TRUE(scratchFiles(year.path()).isEmpty());
    // The tags work on the new file; the source is untouched.
    EXPECT_GT(data::Table::open(year.path(), "AF_ITEMS")->seekExact("CNO_CODIGO", "A-2"), 0);
    EXPECT_EQ(column(old.path(), "AF_RUBRO", "NO_RUBRO"), (QStringList{"7", "8"}));
    // The closing "COPIA CONCLUIDA" text comes back in out.notice and is not sent through the
    // messenger, so the wait message is still the last entry.
    EXPECT_EQ(msg.entries.back().kind, RecordingMessenger::Entry::Wait);
    EXPECT_EQ(msg.entries.back().text, QStringLiteral("COPIANDO DATOS "));
}

TEST_F(Import, OlderStructuresAreMatchedByName) {
    // An older register without TC_UFV and with a field this one lacks.
    data::Table::erase(old.path(), "AF_ITEMS");
    // CNO_CODIGO and DESCRIP exist on both sides, VIEJO only here, and TC_UFV is missing; together
    // they cover a matched, a dropped and an absent field.
    data::TableDef older{QStringLiteral("AF_ITEMS"),
                         {{QStringLiteral("CNO_CODIGO"), 'C', 20, 0}, {QStringLiteral("VIEJO"), 'C', 8, 0},
                          {QStringLiteral("DESCRIP"), 'C', 100, 0}},
                         {}};
    data::Table::create(old.path(), older);
    addRow(old.path(), "AF_ITEMS", {{"CNO_CODIGO", "V-1"}, {"VIEJO", "x"}, {"DESCRIP", "MESA"}});
    msg.answers = {true};
    const ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
    ASSERT_EQ(out.status, ImportOutcome::Status::Done) << out.notice.text.toStdString();
    auto t = data::Table::open(year.path(), "AF_ITEMS");
    // The year's table keeps its own structure: fields are matched by name, and one known only to
    // the source is dropped along with its value.
    EXPECT_EQ(t->def().fieldIndex("VIEJO"), -1);
    const data::Record r = t->read(t->scan().front());
    EXPECT_EQ(r.str("DESCRIP"), QStringLiteral("MESA"));
    // With no source field to copy from, the mark ends as 1, the same result as a row that arrives
    // with 0.
    EXPECT_EQ(r.get("TC_UFV").toInt(), 1);
}

TEST_F(Import, AValueThatDoesNotFitLeavesEveryTableAsItWas) {
    // AF_ITEMS comes before AF_RUBRO in this list; the category number is too
    // wide for the register's field.
    {
        auto l = data::Table::open(year.path(), "AF_DBFS", data::OpenMode::Exclusive);
        // SetUp listed AF_RUBRO first. The list is emptied and rebuilt so that the good table,
        // AF_ITEMS, is handled before the one that fails; zap() is called on a table opened
        // exclusively.
        l->zap();
    }
    list(year.path(), {"AF_ITEMS", "AF_RUBRO"});
    data::Table::erase(old.path(), "AF_RUBRO");
    // The source field is 15 wide, so the 12-digit number 123456789012 is valid there and fails
    // only when it is copied across.
    data::TableDef wide{QStringLiteral("AF_RUBRO"),
                        {{QStringLiteral("NO_RUBRO"), 'N', 15, 0}, {QStringLiteral("NOM_RUBRO"), 'C', 60, 0}},
                        {}};
    data::Table::create(old.path(), wide);
    addRow(old.path(), "AF_RUBRO", {{"NO_RUBRO", data::Decimal(123456789012LL)}, {"NOM_RUBRO", "ANCHO"}});
    msg.answers = {true};
    const ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
    EXPECT_EQ(out.status, ImportOutcome::Status::Failed);
    // AF_ITEMS could be copied without trouble, yet it is not reported as replaced: one bad value
    // cancels the whole import instead of leaving a mix of old and new tables.
    EXPECT_TRUE(out.replaced.isEmpty());
    // This also checks that no file beginning with "_" remains, so the new tables prepared before
    // the failure have been removed.
    expectUnchanged();
}

TEST(ImportList, BareNamesOnceInListOrder) {
    YearFolder y;
    // " AF_RUBRO" is trimmed and kept. "af_rubro" counts as its repeat, because case is ignored.
    // "..\X", "C:AF" and "AF_ITEMS.DBF" are not bare names, so they are dropped. That leaves
    // AF_RUBRO, AF_ITEMS and AF_CTRLM, in the order they were listed.
    list(y.path(), {" AF_RUBRO", "..\\X", "AF_ITEMS", "af_rubro", "C:AF", "", "AF_ITEMS.DBF", "AF_CTRLM"});
    EXPECT_EQ(data::listedTables(y.path()), (QStringList{"AF_RUBRO", "AF_ITEMS", "AF_CTRLM"}));
    // Outer blanks and the final separator are removed, so both spellings of a folder lead to the
    // same text.
    EXPECT_EQ(sourceFolderOf(QStringLiteral(" /datos/2007/ ")), QStringLiteral("/datos/2007"));
    EXPECT_EQ(sourceFolderOf(QStringLiteral("/datos/2007")), QStringLiteral("/datos/2007"));
    // A path of blanks gives an empty result; importData() answers the same input with "INGRESE LA
    // RUTA DEL SISTEMA ANTERIOR".
    EXPECT_EQ(sourceFolderOf(QStringLiteral("   ")), QString());
}

TEST_F(Import, PathWithoutItsFinalSeparator) {
    msg.answers = {true};
    // old.path() is passed as it is, without withSlash(), and the tables must still be found.
    const ImportOutcome out = importData(year.path(), old.path(), msg);
    ASSERT_EQ(out.status, ImportOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(column(year.path(), "AF_RUBRO", "NOM_RUBRO"), (QStringList{"EDIFICIOS", "VEHICULOS"}));
}

TEST_F(Import, UsersRightsSettingsAndCompanyRecordsAreNeverTaken) {
    // Whatever the list says, only catalogs and registers are replaced.
    const char* kept[] = {"USUARIO", "CN_OPCIO", "EMPRESAS", "CN_EMPRESAS", "AF_CODIG", "CN_CODIG", "AF_DBFS", "CN_TC"};
    // These names follow the ones SetUp listed, so AF_RUBRO and AF_ITEMS are still replaced while
    // every name added here is turned down.
    for (const char* n : kept) list(year.path(), {n});
    // Both folders have a user numbered 1 under different names, so a copied table would show
    // "INTRUSO" in place of "ADMIN".
    addRow(year.path(), "USUARIO", {{"USUARIO", "ADMIN"}, {"NO_USUARIO", 1}});
    addRow(old.path(), "USUARIO", {{"USUARIO", "INTRUSO"}, {"NO_USUARIO", 1}});
    addRow(old.path(), "CN_OPCIO", {{"NOM_OPCION", "AJENA"}});
    addRow(old.path(), "CN_EMPRESAS", {{"COD_EMP", "01"}, {"EMPRESA", "AJENA"}});
    addRow(old.path(), "AF_CODIG", {{"RUTA_IMAGE", "\\OTRA\\"}});
    // The source's own list asks for USUARIO. The list that counts is the one in the year folder.
    addRow(old.path(), "AF_DBFS", {{"CAMPO", "USUARIO"}});
    msg.answers = {true};
    const ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
    ASSERT_EQ(out.status, ImportOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(out.replaced, (QStringList{"AF_RUBRO", "AF_ITEMS"}));
    for (const char* n : kept) {
        EXPECT_FALSE(data::copiableFromAnotherFolder(n)) << n;
        // The refused tables are named to the user with a reason, not passed over in silence.
        EXPECT_TRUE(out.notice.text.contains(QString::fromLatin1(n) + ": no se importa")) << n;
    }
    EXPECT_EQ(column(year.path(), "USUARIO", "USUARIO"), QStringList{"ADMIN"});
    EXPECT_TRUE(column(year.path(), "CN_OPCIO", "NOM_OPCION").isEmpty());
    EXPECT_EQ(column(year.path(), "EMPRESAS", "EMPRESA"), QStringList{"EMPRESA DEMO S.A."});
    EXPECT_TRUE(column(year.path(), "AF_CODIG", "RUTA_IMAGE").isEmpty());
    // The prefix does not decide: CN_PCTAS may be copied while CN_TC may not, and AF_CTRLM may
    // while AF_CODIG may not. "af_itemm" shows that case is ignored.
    for (const char* n : {"AF_RUBRO", "af_itemm", "AF_CTRLM", "CN_PCTAS"}) EXPECT_TRUE(data::copiableFromAnotherFolder(n)) << n;
}

// A fresh pair of folders for each case of a table.
struct FreshImport : Import {
    // GoogleTest runs SetUp() only for the tests it starts itself. This object is made by hand
    // inside a loop, so the constructor fills the folders.
    FreshImport() { SetUp(); }
    // TestBody() is pure virtual in ::testing::Test; without this empty body the struct could not
    // be created directly.
    void TestBody() override {}
};

// Every installation numbers its first company 01: the code alone does not
// tell another company's data. Each difference is named; No is the default.
TEST(ImportOwner, AnotherCompanyOrYearIsImportedOnlyAfterAWarning) {
    struct Case {
        const char* what;
        const char* code;
        const char* name;
        // 0 stands for a NIT not given, and it is not reported as a difference.
        long long nit;
        QDate start;
        // The exact lines expected in the warning, one per difference, in the order in which they
        // appear there.
        QStringList named;  // empty: no warning
    } cases[] = {
        {"same company", "01", "  empresa demo  s.a. ", 1020304050, QDate(2020, 4, 1), {}},
        {"same company, NIT not given", "01", "EMPRESA DEMO S.A.", 0, QDate(2020, 4, 1), {}},
        {"other code", "02", "EMPRESA DEMO S.A.", 1020304050, QDate(2020, 4, 1),
         {"- código de empresa 02 (el de esta empresa es 01)"}},
        {"other name", "01", "OTRA EMPRESA LTDA", 1020304050, QDate(2020, 4, 1),
         {"- nombre de empresa OTRA EMPRESA LTDA (el de esta empresa es EMPRESA DEMO S.A.)"}},
        {"other NIT", "01", "EMPRESA DEMO S.A.", 777, QDate(2020, 4, 1),
         {"- NIT 777 (el de esta empresa es 1020304050)"}},
        {"another installation's company 01", "01", "OTRA EMPRESA LTDA", 777, QDate(2020, 4, 1),
         {"- nombre de empresa OTRA EMPRESA LTDA (el de esta empresa es EMPRESA DEMO S.A.)",
          "- NIT 777 (el de esta empresa es 1020304050)"}},
        {"other year", "01", "EMPRESA DEMO S.A.", 1020304050, QDate(2019, 4, 1),
         {"- gestión 2019 (la actual es 2020)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshImport f;
        YearFolder& year = f.year;
        YearFolder& old = f.old;
        RecordingMessenger& msg = f.msg;
        {
            auto t = data::Table::open(old.path(), "EMPRESAS");
            // Only the source's company row is altered. Both folders start with the same one, so
            // what the case changes is all the import can find different. "  empresa demo  s.a. "
            // still counts as the same name, since case and extra blanks do not matter.
            t->replace(t->scan().front(), {{"COD_EMP", QString::fromLatin1(c.code)},
                                           {"EMPRESA", QString::fromUtf8(c.name)},
                                           {"NO_RUC", data::Decimal(c.nit)},
                                           {"FECHA_INI", c.start}});
        }
        // Answered No at the warning: nothing changes.
        msg.entries.clear();
        // The first answer accepts the opening question, the second declines the warning. When no
        // warning is due, the second one has no question to answer.
        msg.answers = {true, false};
        ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
        if (c.named.isEmpty()) {
            EXPECT_EQ(out.status, ImportOutcome::Status::Done);
            EXPECT_EQ(msg.entries.front().kind, RecordingMessenger::Entry::Ask);
            // For the same company, what follows the opening question is not another question, so
            // the user is asked only once.
            EXPECT_NE(msg.entries[1].kind, RecordingMessenger::Entry::Ask);
            continue;
        }
        EXPECT_EQ(out.status, ImportOutcome::Status::Refused);
        // Exactly two entries, the opening question and the warning: no wait message was shown, so
        // copying had not begun. ASSERT protects the access to entries[1] below.
        ASSERT_EQ(msg.entries.size(), 2u);
        const QString& warning = msg.entries[1].text;
        EXPECT_TRUE(warning.startsWith(QStringLiteral("ADVERTENCIA!!! Los datos de la carpeta ( ") +
                                       withSlash(old.path()) + QStringLiteral(" )")));
        // The differences are joined by single line breaks, while a blank line must stand right
        // before the first expected one. An extra difference listed ahead of them would therefore
        // make this fail.
        EXPECT_TRUE(warning.endsWith(QStringLiteral("\n\n") + c.named.join(u'\n') +
                                     QStringLiteral("\n\nDESEA IMPORTARLOS DE TODOS MODOS ?")))
            << warning.toStdString();
        EXPECT_EQ(msg.entries[1].icon, shell::Icon::Exclamation);
        f.expectUnchanged();
        // Yes at the warning: imported.
        msg.answers = {true, true};
        // The same folders are used again, which also shows that declining leaves nothing behind
        // to hinder a later import.
        out = importData(year.path(), withSlash(old.path()), msg);
        EXPECT_EQ(out.status, ImportOutcome::Status::Done);
        EXPECT_EQ(column(year.path(), "AF_RUBRO", "NOM_RUBRO"), (QStringList{"EDIFICIOS", "VEHICULOS"}));
    }
}

// A source table that is a link (to another account's private table, say)
// is not read: it is named among the tables not imported and the year's
// table keeps its rows.
TEST_F(Import, ASourceTableThatIsALinkIsNotRead) {
    testsupport::TempFolder elsewhere;
    YearFolder privateYear;
    // The row "PRIVADO" would appear in the year's table if the link were followed.
    addRow(privateYear.path(), "AF_RUBRO", {{"NO_RUBRO", 9}, {"NOM_RUBRO", "PRIVADO"}});
    data::Table::erase(old.path(), "AF_RUBRO");
    // The link takes the place and the file name of the erased table, so by name alone it looks
    // like an ordinary source table.
    ASSERT_TRUE(QFile::link(data::Table::findFile(privateYear.path(), "AF_RUBRO"), old.file("AF_RUBRO.DBF")));
    msg.answers = {true};
    const ImportOutcome out = importData(year.path(), withSlash(old.path()), msg);
    ASSERT_EQ(out.status, ImportOutcome::Status::Done) << out.notice.text.toStdString();
    // One linked table does not stop the import: AF_ITEMS is still replaced and the run ends as
    // Done.
    EXPECT_EQ(out.replaced, QStringList{"AF_ITEMS"});
    EXPECT_TRUE(out.skipped.contains(
        "AF_RUBRO: no se importa, no es un archivo propio de la carpeta de origen (es un enlace)"))
        << out.skipped.join('\n').toStdString();
    EXPECT_EQ(column(year.path(), "AF_RUBRO", "NOM_RUBRO"), QStringList{"ACTUAL"});
}
