// "Visualizar" of every catalog: its layout rendered to PDF with the rows in
// code order, headed with the company data.
#include "CatalogFixture.h"
#include "catalogs/CatalogPrint.h"
#include "catalogs/CategoryRules.h"
#include "catalogs/HierarchyRules.h"
#include "shell/Diario.h"

#include <QApplication>
#include <QFile>
#include <cstdlib>

using namespace catalogs;
using catalogs::test::Desk;
using catalogs::test::YearFolder;

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so they must have static
// storage and not be locals of a test.
int argc = 1;
char arg0[] = "catalogs_tests";
char* argv[] = {arg0, nullptr};

struct PrintCase {
    // Passed to renderPdf apart from the table name, as the two can differ in case: "AF_Divi"
    // prints AF_DIVI.
    const char* layout;
    const char* table;
    // Fields to sort by, the most significant first.
    QStringList keys;
    // Rows stored out of order; each row's name is printed, and the names
    // must come out in the order of `expected`.
    std::vector<std::vector<std::pair<const char*, data::Value>>> rows;
    QStringList expected;
};

// Builds a row down to the deepest level with a number; 0 leaves out a level. `name` goes to that
// deepest level, and the levels above get made-up names. place(1, 10, 0, 0, "ORURO") gives unit 1
// "UNIDAD1" and city 10 "ORURO".
std::vector<std::pair<const char*, data::Value>> place(int u, int c, int b, int o, const char* name) {
    std::vector<std::pair<const char*, data::Value>> r{{"NO_DISTR", u}, {"NOM_DISTR", QStringLiteral("UNIDAD%1").arg(u)}};
    if (c) r.insert(r.end(), {{"NO_NUCLEO", c}, {"NOM_NUCLEO", QStringLiteral("CIUDAD%1").arg(c)}});
    if (b) r.insert(r.end(), {{"NO_UGRAL", b}, {"NOM_UGRAL", QStringLiteral("EDIF%1").arg(b)}});
    // An office inserts its name directly. For a building or a city the generated name is
    // overwritten, which works because each insert ends with the name field, so r.back() is the
    // name of the deepest level.
    if (o) r.insert(r.end(), {{"NO_UBICA", o}, {"NOM_UBICA", QString::fromLatin1(name)}});
    else if (b) r.back().second = QString::fromLatin1(name);
    else if (c) r.back().second = QString::fromLatin1(name);
    return r;
}

// The codes are chosen so that number order differs from stored order, and in several cases from
// text order too: projects 9, 10 and 1 must print as 1, 9, 10, and office 2 before office 11.
std::vector<PrintCase> cases() {
    return {
        {"AF_DISTR", "AF_DISTR", {"NO_DISTR"},
         {{{"NO_DISTR", 12}, {"NOM_DISTR", "ZETA"}}, {{"NO_DISTR", 3}, {"NOM_DISTR", "BETA"}}, {{"NO_DISTR", 1}, {"NOM_DISTR", "OMEGA"}}},
         {"OMEGA", "BETA", "ZETA"}},
        {"AF_Divi", "AF_DIVI", {"NO_DIVI"},
         {{{"NO_DIVI", 20}, {"NOM_DIVI", "ZETA"}}, {{"NO_DIVI", 2}, {"NOM_DIVI", "ALFA"}}},
         {"ALFA", "ZETA"}},
        {"AF_FINAN", "AF_FINAN", {"NO_FINAN"},
         {{{"NO_FINAN", 9}, {"NOM_FINAN", "NUEVE"}}, {{"NO_FINAN", 10}, {"NOM_FINAN", "DIEZ"}}, {{"NO_FINAN", 1}, {"NOM_FINAN", "UNO"}}},
         {"UNO", "NUEVE", "DIEZ"}},
        {"AF_RESPO", "AF_RESPO", {"NO_RESPO"},
         {{{"NO_RESPO", 5}, {"NOM_RESPO", "PEDRO"}, {"CARGO", "CHOFER"}}, {{"NO_RESPO", 2}, {"NOM_RESPO", "ANA"}, {"CARGO", "CONTADORA"}}},
         {"ANA", "PEDRO"}},
        {"AF_RUBRO", "AF_RUBRO", {"NO_RUBRO"},
         {{{"NO_RUBRO", 4}, {"NOM_RUBRO", "VEHICULOS"}, {"VIDAUTIL", 5}, {"COEFICIENT", 20}}, {{"NO_RUBRO", 1}, {"NOM_RUBRO", "EDIFICACIONES"}, {"VIDAUTIL", 40}}},
         {"EDIFICACIONES", "VEHICULOS"}},
        {"AF_SRUBRO", "AF_SRUBRO", {"NO_RUBRO", "NO_SRUBRO"},
         {{{"NO_RUBRO", 2}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "TIPOC"}, {"NOM_RUBRO", "R2"}},
          {{"NO_RUBRO", 1}, {"NO_SRUBRO", 2}, {"NOM_SRUBRO", "TIPOB"}, {"NOM_RUBRO", "R1"}},
          {{"NO_RUBRO", 1}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "TIPOA"}, {"NOM_RUBRO", "R1"}}},
         {"TIPOA", "TIPOB", "TIPOC"}},
        {"AF_NUCLEO", "AF_NUCLEO", {"NO_DISTR", "NO_NUCLEO"},
         {place(2, 1, 0, 0, "SUCRE"), place(1, 10, 0, 0, "ORURO"), place(1, 2, 0, 0, "POTOSI")},
         {"POTOSI", "ORURO", "SUCRE"}},
        {"AF_UGRAL", "AF_UGRAL", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL"},
         {place(1, 2, 1, 0, "TORREC"), place(1, 1, 3, 0, "TORREB"), place(1, 1, 1, 0, "TORREA")},
         {"TORREA", "TORREB", "TORREC"}},
        {"AF_UBICA", "AF_UBICA", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA"},
         {place(2, 1, 1, 1, "SALA4"), place(1, 1, 2, 1, "SALA3"), place(1, 1, 1, 11, "SALA2"), place(1, 1, 1, 2, "SALA1")},
         {"SALA1", "SALA2", "SALA3", "SALA4"}},
    };
}

TEST(CatalogPrint, EveryLayoutInCodeOrderWithTheCompanyHeader) {
    // There can be only one QApplication at a time, so the first test to run creates it and the
    // others reuse it. It is not deleted, so it lasts until the process ends. Each test has this
    // line so that it can also run alone.
    if (!qApp) new QApplication(argc, argv);
    for (const PrintCase& c : cases()) {
        SCOPED_TRACE(c.layout);
        YearFolder year;
        for (const auto& row : c.rows) {
            auto t = year.open(c.table);
            data::Record r = t->blank();
            for (const auto& [f, v] : row) r.set(QString::fromLatin1(f), v);
            t->append(r);
        }
        Desk desk(year.path());
        auto t = year.open(c.table);
        const QString pdf = year.path() + "/" + c.layout + ".pdf";
        // renderPdf returns a description of the problem; an empty text means that the PDF was
        // written.
        const QString problem = renderPdf(desk.session, c.layout, *t, c.keys, pdf);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        // Set CATALOGS_KEEP_PDF to an existing folder to keep the PDFs. QFile::copy does not
        // replace a file, so copies from an earlier run must be removed first.
        if (const char* keep = std::getenv("CATALOGS_KEEP_PDF"))  // to look at them
            QFile::copy(pdf, QString::fromLocal8Bit(keep) + "/" + c.layout + ".pdf");
        QString text;
        // Needs the pdftotext program. "-layout" keeps the arrangement of the page, so position in
        // the text follows position on paper, and the final "-" sends the text to standard output.
        ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &text), 0);
        EXPECT_TRUE(text.contains("EMPRESA DEMO S.A.")) << text.toStdString();
        EXPECT_TRUE(text.contains("La Paz-Bolivia"));
        // Starting at -1 lets a name at position 0 pass. A name that is not found also gives -1,
        // which is not greater than `last`, so one comparison checks both presence and order.
        // indexOf takes the first occurrence, so an expected name must not appear earlier on the
        // page, for example in a heading.
        int last = -1;
        for (const QString& name : c.expected) {
            const int at = text.indexOf(name);
            EXPECT_GT(at, last) << name.toStdString() << "\n" << text.toStdString();
            last = at;
        }
    }
}

TEST(CatalogPrint, GroupHeadingsShowTheParentsCurrentNames) {
    if (!qApp) new QApplication(argc, argv);
    // The rows of each level carry copies of their parents' names made
    // before the parents were renamed.
    YearFolder year;
    // Each table has the new name in its own rows and old names in the copies of its parents, so a
    // heading taken from a copy would print a word with "VIEJ".
    year.add("AF_DISTR", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD NUEVA"}});
    year.add("AF_NUCLEO", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                           {"NOM_NUCLEO", "CIUDAD NUEVA"}});
    year.add("AF_UGRAL", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                          {"NOM_NUCLEO", "CIUDAD VIEJA"}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIF NUEVO"}});
    year.add("AF_UBICA", {{"NO_DISTR", 1}, {"NOM_DISTR", "UNIDAD VIEJA"}, {"NO_NUCLEO", 1},
                          {"NOM_NUCLEO", "CIUDAD VIEJA"}, {"NO_UGRAL", 1}, {"NOM_UGRAL", "EDIF VIEJO"},
                          {"NO_UBICA", 1}, {"NOM_UBICA", "SALA"}});
    Desk desk(year.path());
    // Owns the parent tables while `parents` holds plain pointers to them. The pointers stay valid
    // when the vector grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<data::Table>> tables;
    std::vector<data::Table*> parents;
    for (int depth = Hierarchy::kCity; depth <= Hierarchy::kOffice; ++depth) {
        const QString table = Hierarchy::levelTable(depth);
        SCOPED_TRACE(table.toStdString());
        // Each pass adds the table one level up, so `parents` always runs from the unit down to
        // the direct parent: one table for cities, two for buildings, three for offices.
        tables.push_back(year.open(Hierarchy::levelTable(depth - 1)));
        parents.push_back(tables.back().get());
        const Hierarchy h(depth);
        QStringList keys;
        // The key includes the level itself, so it has depth + 1 fields.
        for (int i = 0; i <= depth; ++i) keys << Hierarchy::numberField(i);
        auto own = year.open(table);
        const QString pdf = year.path() + "/" + table + ".pdf";
        // The callback puts the current parent names into each record on its way to the page. It
        // works on the record and not on the table, as the check at the end of the loop confirms.
        ASSERT_TRUE(renderPdf(desk.session, table, *own, keys, pdf,
                              [&](data::Record& r) { h.currentParentNames(parents, r); })
                        .isEmpty());
        QString text;
        ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &text), 0);
        EXPECT_TRUE(text.contains("UNIDAD NUEVA")) << text.toStdString();
        // The stem covers both "VIEJA" and "VIEJO".
        EXPECT_FALSE(text.contains("VIEJ")) << text.toStdString();
        // The table keeps its copies.
        EXPECT_EQ(own->read(1).str("NOM_DISTR"), QStringLiteral("UNIDAD VIEJA"));
    }
}

TEST(CatalogPrint, TypeReportHeadsEachCategoryWithItsCurrentName) {
    if (!qApp) new QApplication(argc, argv);
    YearFolder year;
    // Only category 3 is stored. Type 1 of category 8 has no category row to take a current name
    // from.
    year.add("AF_RUBRO", {{"NO_RUBRO", 3}, {"NOM_RUBRO", "MUEBLES Y ENSERES"}});
    year.add("AF_SRUBRO", {{"NO_RUBRO", 3}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "SILLA"},
                           {"NOM_RUBRO", "MUEBLES VIEJOS"}});
    year.add("AF_SRUBRO", {{"NO_RUBRO", 8}, {"NO_SRUBRO", 1}, {"NOM_SRUBRO", "TORNO"},
                           {"NOM_RUBRO", "SIN RUBRO"}});   // its category is missing: the copy
    Desk desk(year.path());
    auto rubro = year.open("AF_RUBRO");
    auto types = year.open("AF_SRUBRO");
    const QString pdf = year.path() + "/tipos.pdf";
    // currentCategoryName looks the category up in AF_RUBRO and falls back to the name already in
    // the record: category 3 prints "MUEBLES Y ENSERES", category 8 keeps "SIN RUBRO".
    ASSERT_TRUE(renderPdf(desk.session, "AF_SRUBRO", *types, {"NO_RUBRO", "NO_SRUBRO"}, pdf,
                          [&](data::Record& r) { r.set("NOM_RUBRO", currentCategoryName(*rubro, r)); })
                    .isEmpty());
    QString text;
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &text), 0);
    EXPECT_TRUE(text.contains("MUEBLES Y ENSERES")) << text.toStdString();
    EXPECT_FALSE(text.contains("VIEJOS")) << text.toStdString();
    EXPECT_TRUE(text.contains("SIN RUBRO")) << text.toStdString();
}

TEST(CatalogPrint, EmptyCatalogPrintsTheHeadersOnly) {
    if (!qApp) new QApplication(argc, argv);
    YearFolder year;
    Desk desk(year.path());
    auto t = year.open("AF_DISTR");
    const QString pdf = year.path() + "/empty.pdf";
    // A table without rows is not a problem for renderPdf: it still writes a page, with a count of
    // 0.
    ASSERT_TRUE(renderPdf(desk.session, "AF_DISTR", *t, {"NO_DISTR"}, pdf).isEmpty());
    QString text;
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &text), 0);
    EXPECT_TRUE(text.contains("UNIDADES EJECUTORAS"));
    EXPECT_TRUE(text.contains("Registros: 0"));
}

}  // namespace

namespace {

TEST(CatalogPrint, HeaderComesFromTheYearFoldersDiario) {
    if (!qApp) new QApplication(argc, argv);
    YearFolder year;
    // Written before the Desk is made on this folder, so its session can start from these values.
    shell::writeDiario(year.path(), {{"diario1", QStringLiteral("ALFA S.A.")},
                                     {"diario2", QStringLiteral("Sucre-Bolivia")},
                                     {"diario3", QStringLiteral("01/04/2021  AL  31/03/2022")},
                                     {"gestione", QStringLiteral("2021")},
                                     {"ciudade", QStringLiteral("Sucre")},
                                     {"fecha_inie", QDate(2021, 4, 1)},
                                     {"fecha_fine", QDate(2022, 3, 31)}});
    Desk desk(year.path());
    auto t = year.open("AF_RESPO");
    const QString pdf = year.path() + "/respo.pdf";
    ASSERT_TRUE(renderPdf(desk.session, "AF_RESPO", *t, {"NO_RESPO"}, pdf).isEmpty());
    QString text;
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", pdf, "-"}, &text), 0);
    EXPECT_TRUE(text.contains("ALFA S.A.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sucre-Bolivia"));
    // The two blanks on each side of "AL" may come out of pdftotext as one or as two, so both
    // forms are accepted.
    EXPECT_TRUE(text.contains("01/04/2021 AL 31/03/2022") || text.contains("01/04/2021  AL  31/03/2022"));
    // The company the other print test expects must not show once the folder has its own data.
    EXPECT_FALSE(text.contains("EMPRESA DEMO"));
}

}  // namespace
