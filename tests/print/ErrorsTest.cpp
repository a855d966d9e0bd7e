// Layouts that cannot be used are refused with a message naming the file,
// the line and the element; nothing is printed.
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The ASSERT in here returns from this helper only, so a file that fails to open marks the test as
// failed but the caller still goes on. WriteOnly empties an existing file first, which lets a test
// reuse one file name. The destructor of f closes and flushes it, so the text is on disk when the
// function returns.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Each text is loaded from disk and then handed to two outputs, so a layout must be refused on
// loading and stay refused later.
TEST(PrintErrors, MalformedLayoutsAreRefusedWithTheirMessage) {
    struct Case {
        const char* xml;
        const char* expected;  // part of the message after the file name
    } cases[] = {
        {"<report>\n<detail height=\"5\">\n<field x=\"0\" y=\"0\" w=\"10\"/>\n</detail>\n</report>",
         "línea 3, elemento <field>: falta el atributo \"name\""},
        {"<report>\n<detail height=\"5\">\n<text x=\"0\" y=\"0\" w=\"10\">abc</detail>\n</report>",
         "línea 3: XML mal formado"},
        {"<report>\n<detail height=\"5\">\n<fiel name=\"A\" x=\"0\" y=\"0\" w=\"10\"/>\n</detail>\n</report>",
         "línea 3, elemento <fiel>: elemento desconocido"},
        {"<report>\n<detail height=\"5\">\n<field name=\"A\" x=\"0\" y=\"0\" witdh=\"10\"/>\n</detail>\n</report>",
         "línea 3, elemento <field>: atributo desconocido \"witdh\""},
        {"<report>\n<detail height=\"cinco\">\n</detail>\n</report>",
         "línea 2, elemento <detail>: el atributo \"height\" no es un número: \"cinco\""},
        {"<report>\n<detail height=\"5\">\n<expr value=\"'a' + \" x=\"0\" y=\"0\" w=\"10\"/>\n</detail>\n</report>",
         "línea 3, elemento <expr>: expresión no válida en \"value\""},
        {"<report page=\"B9\">\n</report>", "línea 1, elemento <report>: tamaño de página desconocido \"B9\""},
        {"<report>\n<detail height=\"5\"/>\n<detail height=\"5\"/>\n</report>",
         "línea 3, elemento <detail>: la banda aparece dos veces"},
        {"<layout/>", "línea 1, elemento <layout>: se esperaba <report>"},
        {"", "línea 1: el archivo está vacío"},
        {"<report>\n<detail height=\"5\">\n<image file=\"../secreto.png\" x=\"0\" y=\"0\" w=\"10\"/>\n</detail>\n</report>",
         "línea 3, elemento <image>: la imagen \"../secreto.png\" debe estar en la carpeta de los formatos"},
    };
    testsupport::TempFolder dir;
    for (const auto& c : cases) {
        QString path = dir.file("malo.xml");
        writeFile(path, c.xml);
        // Without its last four characters the path still points into the temporary folder. Only
        // ok() matters here, because r is replaced by the next load.
        print::Report r = print::Report::load(path.chopped(4));  // not a plain name: refused too
        EXPECT_FALSE(r.ok());
        r = print::Report::fromFile(path);
        // This stops the whole test, since the checks below read the error of a refused report.
        // The layout text in the message tells which case it was.
        ASSERT_FALSE(r.ok()) << c.xml;
        // The full message is this opening, the path, a comma and then the expected part, as in
        // "Error en el formato de reporte <path>, línea 1: el archivo está vacío".
        EXPECT_TRUE(r.error().startsWith("Error en el formato de reporte " + path + ", ")) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.expected))) << r.error().toStdString();
        EXPECT_EQ(r.notice().icon, shell::Icon::Stop);
        // Every output refuses it the same way and writes nothing.
        print::MemoryRows rows({"A"});
        // The rows play no part in the failure: out.error must be the loading error unchanged. All
        // cases share the name x.pdf, so a file written in one round would also fail the rounds
        // after it.
        print::Result out = print::renderPdf(r, rows, dir.file("x.pdf"));
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, r.error());
        EXPECT_FALSE(QFile::exists(dir.file("x.pdf")));
        EXPECT_FALSE(print::previewThenPrint(r, rows).ok);
    }
}

// Parsing knows neither the table nor the variables, so the layout loads well and a missing name
// comes out only when rows and variables meet it in renderPdf.
TEST(PrintErrors, NamesTheLayoutUsesMustBeInTheTableOrVariables) {
    const char* xml = "<report>\n<pageHeader height=\"5\">\n<var name=\"diario1\" x=\"0\" y=\"0\" w=\"50\"/>\n"
                      "</pageHeader>\n<detail height=\"5\">\n<field name=\"CODIGO\" x=\"0\" y=\"0\" w=\"50\"/>\n"
                      "<expr value=\"TRIM(NOMBRE) + gestione\" x=\"60\" y=\"0\" w=\"50\"/>\n</detail>\n</report>";
    testsupport::TempFolder dir;
    // The text comes from memory and nombres.xml is never written here; the path serves to name
    // the layout in messages.
    print::Report report = print::Report::fromXml(xml, dir.file("nombres.xml"));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    // The first three cases each leave out one name: diario1, then CODIGO, then gestione. The
    // message for an expression gives the name in capitals, GESTIONE, while the one for <var>
    // keeps the spelling of the layout.
    struct Case {
        QStringList fields;
        QStringList vars;
        const char* expected;
    } cases[] = {
        {{"CODIGO", "NOMBRE"}, {"gestione"}, "línea 3, elemento <var>: la variable \"diario1\" no está definida"},
        {{"NOMBRE"}, {"diario1", "gestione"}, "línea 6, elemento <field>: el campo \"CODIGO\" no está en la tabla"},
        {{"CODIGO", "NOMBRE"}, {"diario1"}, "línea 7, elemento <expr>: \"GESTIONE\" no es un campo de la tabla ni una variable"},
        {{"codigo", "nombre"}, {"DIARIO1", "Gestione"}, nullptr},  // letter case does not matter
    };
    for (const auto& c : cases) {
        // Each case starts from the report on which no variable was set. The third case needs
        // gestione to be undefined although the two before it define it.
        print::Report r = report;
        for (const QString& v : c.vars) r.setVariable(v, QStringLiteral("x"));
        // The table has field names but no rows, so the names are checked even when there is
        // nothing to print, and the last case succeeds with an empty table.
        print::MemoryRows rows(c.fields);
        print::Result out = print::renderPdf(r, rows, dir.file("n.pdf"));
        // A null expected text marks the case that must print.
        if (!c.expected) {
            EXPECT_TRUE(out.ok) << out.error.toStdString();
            continue;
        }
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.error.contains(QString::fromUtf8(c.expected))) << out.error.toStdString();
        EXPECT_TRUE(out.error.contains(dir.file("nombres.xml")));
        // This holds because the case that succeeds is the last one; placed earlier, its n.pdf
        // would still be there for the refused cases.
        EXPECT_FALSE(QFile::exists(dir.file("n.pdf")));
    }
}

// The expression is valid as text, so loading succeeds; the failure needs a row whose B is zero.
TEST(PrintErrors, DivisionByZeroWhileFillingIsAMessage) {
    print::Report r = print::Report::fromXml(
        "<report><detail height=\"5\"><expr value=\"A / B\" x=\"0\" y=\"0\" w=\"50\"/></detail></report>", "div.xml");
    ASSERT_TRUE(r.ok());
    print::MemoryRows rows({"A", "B"});
    rows.add({data::Decimal(1), data::Decimal(0)});
    // check takes the rows and no output path, and reports the error as a Result instead of
    // letting an exception out.
    print::Result out = r.check(rows);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error.contains("elemento <expr>: división por cero")) << out.error.toStdString();
}

// printLayout does the loading, printing and reporting in one call, so a layout name that is not
// found must give both a failed Result and exactly one message.
TEST(PrintErrors, OneCallPrintShowsTheErrorThroughTheMessenger) {
    shell::RecordingMessenger messenger;
    print::MemoryRows rows({"A"});
    print::Result r = print::printLayout("AF_NO_HAY", rows, {}, print::Output::PreviewThenPrint, messenger);
    EXPECT_FALSE(r.ok);
    // An ASSERT, because entries[0] is read next and must exist.
    ASSERT_EQ(messenger.entries.size(), 1u);
    EXPECT_EQ(messenger.entries[0].title, "Impresión");
    EXPECT_EQ(messenger.entries[0].icon, shell::Icon::Stop);
    EXPECT_TRUE(messenger.lastShown().startsWith("No se encuentra el formato de reporte \"AF_NO_HAY\""));
}

TEST(PrintLookup, LayoutsAreFoundByNameWithoutRegardToCase) {
    // AF_DISTR is in both folders with different letter case, and Af_Label1 only in the second, so
    // both the order of the folders and the passing on to the next one are tested.
    testsupport::TempFolder a, b;
    writeFile(a.file("af_distr.xml"), "<report><detail height=\"5\"/></report>");
    writeFile(b.file("AF_DISTR.xml"), "<report page=\"A4\"><detail height=\"5\"/></report>");
    writeFile(b.file("Af_Label1.XML"), "<report><detail height=\"5\"/></report>");
    // This must come before the lookups below. The separator is the platform's own, a colon or a
    // semicolon.
    qputenv("VOLMINAR_LAYOUTS", (a.path() + QDir::listSeparator() + b.path()).toLocal8Bit());
    EXPECT_EQ(print::layoutFolders().mid(0, 2), (QStringList{a.path(), b.path()}));
    // The first folder of the list wins.
    print::Report r = print::Report::load("AF_DISTR");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // path() keeps the spelling of the file on disk, while name() gives AF_DISTR, as asked for.
    EXPECT_EQ(r.path(), a.file("af_distr.xml"));
    EXPECT_EQ(r.name(), "AF_DISTR");
    // Neither the name nor the extension matches in case, and the first folder has no such file.
    EXPECT_EQ(print::findLayout("af_label1"), b.file("Af_Label1.XML"));
    // The source tree's folder is searched too (VOLMINAR_SOURCE_DIR), after these.
    EXPECT_TRUE(print::layoutFolders().contains(QDir::cleanPath(testsupport::sourceDir() + "/layouts")));

    print::Report missing = print::Report::load("AF_NOEXISTE");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().startsWith("No se encuentra el formato de reporte \"AF_NOEXISTE\" (buscado en: " + a.path()))
        << missing.error().toStdString();
    // Two names carry a folder part and two are blank. The first two end in the name of a layout
    // that does exist, yet they must not reach it.
    for (const char* bad : {"../af_distr", "x/af_distr", "", "  "}) {
        print::Report r2 = print::Report::load(QString::fromLatin1(bad));
        EXPECT_FALSE(r2.ok()) << bad;
        EXPECT_FALSE(r2.error().isEmpty());
    }
    // The variable belongs to the whole process, so it is removed for the tests that run after
    // this one.
    qunsetenv("VOLMINAR_LAYOUTS");
}

}  // namespace
