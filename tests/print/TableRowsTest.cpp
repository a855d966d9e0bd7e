// A report over an open table: tag order or storage order, deleted rows left out.
#include "print/Print.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(PrintTableRows, TagOrderOrStorageOrderWithoutDeletedRows) {
    testsupport::TempFolder dir;
    data::TableDef def;
    def.name = "T_PRUEBA";
    def.fields = {{"CODIGO", 'C', 10, 0}, {"NOMBRE", 'C', 30, 0}, {"VALOR", 'N', 12, 2}, {"FECHA", 'D', 8, 0}};
    data::Table::create(dir.path(), def);
    auto t = data::Table::open(dir.path(), "t_prueba", data::OpenMode::Exclusive);
    // The tag is there before the first append, so the rows below go into a table that is already
    // indexed.
    t->addTag({"CODIGO", "CODIGO"});
    auto add = [&](const char* code, const char* name, const char* valor) {
        data::Record r = t->blank();
        r.set("CODIGO", QString::fromLatin1(code));
        r.set("NOMBRE", QString::fromLatin1(name));
        r.set("VALOR", data::Decimal::fromString(QString::fromLatin1(valor)));
        r.set("FECHA", QDate(2024, 6, 30));
        return t->append(r);
    };
    // The rows are stored out of code order, 003 before 002, so tag order and storage order give
    // different first rows.
    add("003", "Tercero", "3.50");
    // append returns the record number that markDeleted needs. Code 001 would sort first and its
    // 100 would turn the total into 105.75, so a deleted row that slipped through would show in
    // both.
    int gone = add("001", "Borrado", "100");
    add("002", "Segundo", "2.25");
    t->markDeleted(gone);

    print::TableRows byTag(*t, "CODIGO");
    ASSERT_EQ(byTag.rowCount(), 2);
    // The lower-case name finds NOMBRE, so field lookup ignores case. The index serves both row
    // sets because they read the same table.
    int nombre = byTag.fieldIndex("nombre");
    EXPECT_EQ(byTag.value(0, nombre).toString(), "Segundo");
    EXPECT_EQ(byTag.value(1, nombre).toString(), "Tercero");
    print::TableRows stored(*t);
    ASSERT_EQ(stored.rowCount(), 2);
    EXPECT_EQ(stored.value(0, nombre).toString(), "Tercero");

    print::Report report = print::Report::fromXml(
        "<report><detail height=\"5\"><field name=\"CODIGO\" x=\"0\" y=\"0\" w=\"20\"/>"
        "<field name=\"NOMBRE\" x=\"25\" y=\"0\" w=\"50\"/><field name=\"FECHA\" x=\"80\" y=\"0\" w=\"25\"/>"
        "<field name=\"VALOR\" format=\"999,999.99\" x=\"110\" y=\"0\" w=\"30\"/></detail>"
        "<summary height=\"5\"><sum expr=\"VALOR\" format=\"999,999.99\" x=\"110\" y=\"0\" w=\"30\"/></summary></report>",
        dir.file("tabla.xml"));
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    ASSERT_TRUE(print::renderPdf(report, byTag, dir.file("t.pdf")).ok);
    QString text;
    ASSERT_EQ(testsupport::run("pdftotext", {"-layout", dir.file("t.pdf"), "-"}, &text), 0);
    // One pattern checks the tag order, the day/month/year dates and the sum of the rows left,
    // 2.25 + 3.50 = 5.75. The \s parts absorb the padding and blank lines that -layout adds.
    EXPECT_TRUE(QRegularExpression("002\\s+Segundo\\s+30/06/2024\\s+2\\.25\\s*\\n\\s*003\\s+Tercero\\s+30/06/2024\\s+3\\.50\\s*\\n\\s*5\\.75")
                    .match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(text.contains("Borrado"));
}

}  // namespace
