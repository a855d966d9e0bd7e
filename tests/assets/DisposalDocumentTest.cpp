// The disposal document rendered to PDF, and the reprint screen af_doc_baja:
// its list, its orders and the document of a recorded disposal.
#include "DisposalFixture.h"
#include "assets/Documents.h"
#include "assets/ReprintScreen.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

using namespace assets;
using namespace assets::test;

namespace {

// Line breaks are folded into blanks here, which suits the search for phrases. The signature check
// below needs the lines themselves and so runs pdftotext again.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out), 0);
    return out.simplified();
}

// The caller sets what the tests vary; the rest is fixed and partly chosen to conflict with the
// catalogs. The stored category is EQUIPOS, shorter than the catalog's name, and the authoriser
// has a blank name but the position IGNORADO. Depreciation is fixed at 1000.00, so the remaining
// value is the given value less 1000.
void addDisposal(YearFolder& y, const char* code, long long number, const char* office, const char* cargo,
                 const char* descrip, const char* value) {
    y.add("AF_BAJAS", {{"CNO_CODIGO", code}, {"NO_DISTR", 1}, {"NO_BAJA", Decimal(number)}, {"ANIOB", 2026},
                       {"FE_BAJA", QDate(2026, 3, 20)}, {"MOTIVO", "OBSOLESCENCIA"}, {"NO_RECE", Decimal(4)},
                       {"FE_RECE", QDate(2026, 3, 2)}, {"NO_NUCLEO", 1}, {"NO_UGRAL", 1}, {"NO_UBICA", 1},
                       {"NO_RUBRO", 14}, {"NO_SRUBRO", 1}, {"NO_RESPO", 5}, {"NO_RESPOA", 7}, {"NO_DIVI", 3},
                       {"NO_FINAN", 1}, {"NOM_DISTR", "OFICINA CENTRAL"}, {"NOM_NUCLEO", "La Paz"},
                       {"NOM_UGRAL", "EDIFICIO CENTRAL"}, {"NOM_UBICA", office}, {"NOM_RUBRO", "EQUIPOS"},
                       {"NOM_SRUBRO", "COMPUTADORAS"}, {"NOM_RESPO", "JUAN PEREZ"}, {"CARGO", cargo},
                       {"NOM_RESPOA", ""}, {"CARGOA", "IGNORADO"}, {"NOM_FINAN", "RECURSOS PROPIOS"},
                       {"NOM_DIVI", "ADMINISTRACION"}, {"ESTADO", "REGULAR"}, {"CNO_PLACA", "PL-9"},
                       {"CANTIDAD", 1}, {"DESCRIP", descrip}, {"VALORINI", dec(value)},
                       {"DEPACUM", dec("1000.00")}, {"VIDRESTM", 12}});
}

// The reprint test checks the variables handed to the printer and renders nothing.
struct Printed {
    QString layout;
    print::Variables vars;
};

}  // namespace

TEST(DisposalDocument, ReprintInputsAndPdf) {
    YearFolder y;
    {
        // The captions must be written before the report reads them. The block releases this
        // table, which is opened again further down for the report.
        auto codig = y.open(kCodig);
        codig->replace(codig->scan().front(), {{QStringLiteral("NOMPPRC1"), QStringLiteral("ELABORADO POR")},
                                               {QStringLiteral("NOMPPRC4"), QStringLiteral("CONTABILIDAD")},
                                               {QStringLiteral("TNOMPPRC4"), QStringLiteral("CONTADOR")}});
    }
    // Office and position are left blank to try the catalog lookup. The temporary string lives
    // until the end of the whole statement, so the pointer from c_str() stays valid during the
    // call.
    addDisposal(y, "PC-9", 12, "", "", std::string(200, 'x').c_str(), "15000.00");
    auto bajas = y.open(kBajas);
    auto ubica = y.open(QStringLiteral("AF_UBICA"));
    auto respo = y.open(QStringLiteral("AF_RESPO"));
    // Holds plain pointers into ubica and respo, which keep ownership and must outlive it. The
    // other catalogs are not set, and the stored names serve for those.
    CatalogTables c;
    c.ubica = ubica.get();
    c.respo = respo.get();
    auto r = reprintDocument(*bajas, QStringLiteral("PC-9"), c);
    ASSERT_TRUE(std::holds_alternative<DisposalDocument>(r));
    const DisposalDocument d = std::get<DisposalDocument>(r);
    EXPECT_EQ(d.office, QStringLiteral("CONTABILIDAD")) << "a blank stored name: the catalog's present name";
    // A position goes together with its name. JUAN PEREZ is stored, so the blank beside it is
    // kept; the authoriser's name is blank, so number 7 is looked up and the catalog's GERENTE
    // replaces the stored IGNORADO.
    EXPECT_EQ(d.cargo, QString()) << "a stored name keeps its blank position";
    EXPECT_EQ(d.respoA, QStringLiteral("ANA LOPEZ"));
    EXPECT_EQ(d.cargoA, QStringLiteral("GERENTE")) << "the position comes with the looked-up name";
    EXPECT_EQ(d.description.size(), 200) << "the document has the whole description";
    // An empty code finds no disposal and gives a notice with nothing after the colon. The screen
    // shows the same notice when its list is empty.
    auto missing = reprintDocument(*bajas, QString(), c);
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(missing));
    EXPECT_EQ(std::get<shell::Notice>(missing).text, QStringLiteral("No Existe el Codigo   :"));

    auto codig = y.open(kCodig);
    shell::Session s;
    s.diario1 = QStringLiteral("EMPRESA DEMO S.A.");
    print::Variables vars = headerVariables(s);
    // The copy swaps the 200 letters for a phrase that can be looked for on the page; d itself
    // stays as read.
    DisposalDocument shown = d;
    shown.description = QStringLiteral("Computadora de escritorio");
    vars.merge(disposalVariables(shown, codig.get()));
    print::Report report = print::Report::load(kDocBajaLayout);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    report.setVariables(vars);
    testsupport::TempFolder out;
    const QString pdf = out.file(QStringLiteral("docbaja.pdf"));
    print::TableRows rows(*codig);
    const print::Result res = print::renderPdf(report, rows, pdf);
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    EXPECT_EQ(res.pages, 1);
    const QString t = pdfText(pdf);
    // 14,000.00 is not stored but worked out: the value 15,000.00 less the depreciation 1,000.00.
    // CONTABILIDAD is the office that was looked up, and it is also the fourth signature caption.
    for (const char* want : {"DOCUMENTO DE BAJA DE ACTIVO FIJO", "Nro. de Baja: 12", "20/03/2026", "OBSOLESCENCIA",
                             "PC-9", "PL-9", "02/03/2026", "REGULAR", "1 - OFICINA CENTRAL", "La Paz",
                             "EDIFICIO CENTRAL", "CONTABILIDAD", "EQUIPOS", "COMPUTADORAS", "RECURSOS PROPIOS",
                             "ADMINISTRACION", "JUAN PEREZ", "ANA LOPEZ - GERENTE", "15,000.00", "1,000.00",
                             "14,000.00", "Computadora de escritorio", "ELABORADO POR", "CONTADOR",
                             "EMPRESA DEMO S.A."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(want))) << want << "\n" << t.toStdString();
    // Under the first and the fourth signature caption: the responsible
    // person and the authoriser, each with the position.
    QString raw;
    testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &raw);
    const QStringList lines = raw.split(u'\n');
    // -1 means not found yet. The else-if lets the names count only on a line after the captions.
    // Both words must share a line in each case, because CONTABILIDAD, JUAN PEREZ and ANA LOPEZ
    // also occur one by one in the body of the document.
    int captions = -1, names = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (captions < 0 && lines[i].contains(QStringLiteral("ELABORADO POR")) &&
            lines[i].contains(QStringLiteral("CONTABILIDAD")))
            captions = i;
        else if (captions >= 0 && names < 0 && lines[i].contains(QStringLiteral("JUAN PEREZ")) &&
                 lines[i].contains(QStringLiteral("ANA LOPEZ")))
            names = i;
    }
    EXPECT_GE(captions, 0) << raw.toStdString();
    EXPECT_GT(names, captions) << raw.toStdString();
    bool cargoA = false;
    for (int i = names + 1; names >= 0 && i < lines.size(); ++i) cargoA = cargoA || lines[i].contains("GERENTE");
    EXPECT_TRUE(cargoA) << raw.toStdString();
    if (qEnvironmentVariableIsSet("ASSETS_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("ASSETS_KEEP_PDF") + QStringLiteral("/docbaja.pdf"));
}

// B7 is disposed of twice, as numbers 3 and 5, with A5 added in between. A code alone therefore
// does not identify a disposal, and the order of entry is not the order of the list.
TEST(DisposalReprint, ListOrdersAndPrint) {
    YearFolder y;
    addDisposal(y, "B7", 3, "OFICINA X", "CONTADOR", "zeta mesa", "500.00");
    addDisposal(y, "A5", 4, "OFICINA X", "CONTADOR", "Alfa silla", "9000.00");
    addDisposal(y, "B7", 5, "OTRA", "CONTADOR", "duplicado", "100.00");
    Desk desk(y);
    auto ctx = desk.context();
    auto* screen = new ReprintScreen(ctx);
    // Closing must not free the screen, because the test reads the counters after cancel() and
    // then deletes it itself. That deletion must not report a second leaving to the menu.
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<Printed> printed;
    screen->setPrinter([&](const QString& layout, const print::RowSource&, const print::Variables& v, print::Output) {
        printed.push_back({layout, v});
        return print::Result{};
    });
    ASSERT_TRUE(screen->start());
    EXPECT_EQ(desk.menu.inputs, 1);
    QTableWidget* grid = screen->list();
    // Reads the cells from top to bottom as displayed, so comparing one column checks the current
    // order.
    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, c)->text();
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{"A5", "B7", "B7"}));
    // The two B7 rows keep their order of entry: 500.00 belongs to number 3 and 100.00 to number
    // 5.
    EXPECT_EQ(column(2), (QStringList{"9,000.00", "500.00", "100.00"}));
    // Each figure is the value less 1000.00: 9,000 gives 8,000, 500 gives -500 and 100 gives -900.
    // A negative remainder is shown as it is.
    EXPECT_EQ(column(4), (QStringList{"8,000.00", "-500.00", "-900.00"}));
    EXPECT_EQ(column(6), (QStringList{"EQUIPOS DE COMPUTACIÓN", "EQUIPOS DE COMPUTACIÓN", "EQUIPOS DE COMPUTACIÓN"}))
        << "the catalog's present name";
    // Neither the category names nor a word of a heading are cut.
    EXPECT_GE(grid->columnWidth(6), grid->fontMetrics().horizontalAdvance(QStringLiteral("EQUIPOS DE COMPUTACIÓN")));
    EXPECT_GE(grid->columnWidth(5), grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("RESTANTE")));
    screen->order(1);
    EXPECT_EQ(column(1), (QStringList{"Alfa silla", "duplicado", "zeta mesa"})) << "case ignored";
    // The values rise from 100 through 500 to 9000, which puts disposal number 5 in row 0 and
    // number 3 in row 1.
    screen->order(2);
    EXPECT_EQ(column(0), (QStringList{"B7", "B7", "A5"}));
    grid->setCurrentCell(0, 0);   // the second B7 (value 100)
    screen->printCurrent();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, QStringLiteral("af_docbaja"));
    // A code disposed of twice: each list row prints its own disposal.
    EXPECT_EQ(printed[0].vars.get("no_bajae").toDecimal().toLongLong(), 5) << "the row chosen";
    EXPECT_EQ(printed[0].vars.get("Nom_OficinaE").toString(), QStringLiteral("OTRA"));
    EXPECT_EQ(printed[0].vars.get("DescripE").toString(), QStringLiteral("duplicado"));
    // Printing sorts the list by code again, so the chosen disposal moves from row 0 to row 2. The
    // selection must follow the disposal and not the row number, or the next print would take
    // another one.
    EXPECT_EQ(screen->currentOrder(), 0) << "back in code order";
    EXPECT_EQ(column(0), (QStringList{"A5", "B7", "B7"}));
    EXPECT_EQ(grid->currentRow(), 2) << "the printed row stays current";
    grid->setCurrentCell(1, 0);   // the first B7
    screen->printCurrent();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1].vars.get("no_bajae").toDecimal().toLongLong(), 3);
    EXPECT_EQ(printed[1].vars.get("Nom_OficinaE").toString(), QStringLiteral("OFICINA X"));

    // escape() asks first, and a No leaves the screen open with outputs at 0; cancel() then closes
    // it and raises the count to 1.
    desk.msg.answers = {false};
    screen->escape();
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Editar Productos "));
    EXPECT_EQ(desk.menu.outputs, 0);
    screen->cancel();
    EXPECT_EQ(desk.menu.outputs, 1);
    delete screen;
    EXPECT_EQ(desk.menu.outputs, 1);
}

TEST(DisposalReprint, EmptyRegister) {
    YearFolder y;
    Desk desk(y);
    auto ctx = desk.context();
    ReprintScreen screen(ctx);
    // The screen lives on the stack here, so Qt must not delete it when it closes.
    screen.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(screen.start());
    EXPECT_EQ(screen.list()->rowCount(), 0);
    // With no rows there is no current code, and the request ends in the notice for an empty code
    // without anything being printed.
    screen.printCurrent();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("No Existe el Codigo   :"));
}
