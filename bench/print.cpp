// Report writer speed: a 10,000-row, 8-column list with one group level,
// laid out and written to PDF. Prints the time and the pages per second.
// Usage: bench_print [output.pdf]  (default: a file in the temporary folder)

#include "print/Print.h"
#include "print/Render.h"
#include "pdfwriters.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

// Measurements are in millimetres: Letter landscape is 279.4 wide, less two margins of 12 leaves
// 255.4, and the columns fill 255. Field, sum and group names must match the column names given to
// MemoryRows in main. PAGES in the page header makes the layout need the total page count, which
// costs a counting pass.
const char* kLayout = R"xml(<report page="Letter" orientation="landscape" margins="12" size="8">
  <pageHeader height="12">
    <var name="diario1" x="0" y="0" w="150" h="5" bold="true" size="10"/>
    <expr value="'Página ' + PAGE + ' de ' + PAGES" x="205" y="0" w="50" h="5" align="right"/>
    <text x="0" y="5" w="255" h="6" align="center" bold="true" size="11">REPORTE POR RUBROS CONTABLES</text>
  </pageHeader>
  <columnHeader height="6">
    <box x="0" y="0" w="255" h="6" fill="#e8e8e8"/>
    <text x="1" y="0" w="22" bold="true">Código</text>
    <text x="25" y="0" w="80" bold="true">Descripción</text>
    <text x="107" y="0" w="20" bold="true">Fecha</text>
    <text x="129" y="0" w="28" bold="true" align="right">Valor</text>
    <text x="159" y="0" w="28" bold="true" align="right">Dep. Acum.</text>
    <text x="189" y="0" w="28" bold="true" align="right">Valor Neto</text>
    <text x="219" y="0" w="20" bold="true" align="right">UFV</text>
    <text x="240" y="0" w="14" bold="true" align="right">Vida</text>
  </columnHeader>
  <group key="NO_RUBRO" repeat="true">
    <header height="6"><expr value="'Rubro ' + NO_RUBRO" x="1" y="0" w="120" bold="true"/></header>
    <footer height="7">
      <text x="60" y="1" w="67" bold="true" align="right">Total rubro:</text>
      <sum expr="VALOR" format="999,999,999.99" x="129" y="1" w="28" bold="true"/>
      <sum expr="DEPACUM" format="999,999,999.99" x="159" y="1" w="28" bold="true"/>
      <sum expr="NETO" format="999,999,999.99" x="189" y="1" w="28" bold="true"/>
      <line x1="129" y1="0.5" x2="217" y2="0.5"/>
    </footer>
  </group>
  <detail height="4.5">
    <field name="CODIGO" x="1" y="0" w="22"/>
    <field name="DESCRIP" x="25" y="0" w="80"/>
    <field name="FECHA" x="107" y="0" w="20"/>
    <field name="VALOR" format="999,999,999.99" x="129" y="0" w="28"/>
    <field name="DEPACUM" format="999,999,999.99" x="159" y="0" w="28"/>
    <field name="NETO" format="999,999,999.99" x="189" y="0" w="28"/>
    <field name="UFV" format="99.999999" x="219" y="0" w="20"/>
    <field name="VIDA" format="999" x="240" y="0" w="14"/>
  </detail>
  <summary height="8">
    <text x="60" y="2" w="67" bold="true" align="right">TOTAL GENERAL:</text>
    <sum expr="VALOR" format="999,999,999.99" x="129" y="2" w="28" bold="true"/>
    <sum expr="NETO" format="999,999,999.99" x="189" y="2" w="28" bold="true"/>
  </summary>
  <pageFooter height="5"><expr value="'Impreso el ' + TODAY()" x="0" y="0" w="100"/></pageFooter>
</report>)xml";

}  // namespace

// Builds the rows outside the clock, times one full run of the report writer, then repeats its
// parts and the two other PDF routes separately. Only a failure of the first run gives exit code
// 1.
int main(int argc, char** argv) {
    // Set before QApplication is made, since that is when Qt picks its platform plugin. Offscreen
    // lets the benchmark run without a display, unless the caller chose a platform.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("bench_print.pdf");

    const int kRows = 10000;
    // The values in rows.add below follow this column order.
    print::MemoryRows rows({"NO_RUBRO", "CODIGO", "DESCRIP", "FECHA", "VALOR", "DEPACUM", "NETO", "UFV", "VIDA"});
    for (int i = 0; i < kRows; ++i) {
        // The multipliers scatter the amounts but repeat exactly on every run. For i = 1, valor is
        // 107919 hundredths, or 1,079.19, dep is 4729, or 47.29, and the net is 1,031.90. valor is
        // at least 1,000.00 and dep at most 999.99, so the net stays positive. The products are
        // plain int: i * 104729 would overflow from i = 20506, so a larger kRows needs a wider
        // type.
        data::Decimal valor = data::Decimal::fromMantissa(100000 + (i * 7919) % 9000000, 2);
        data::Decimal dep = data::Decimal::fromMantissa((i * 104729) % 100000, 2);
        // Integer division gives 40 groups of 250 rows in rising key order, so each group's rows
        // stand together: i = 249 is still in group 1 and i = 250 opens group 2.
        rows.add({data::Decimal(1 + i / 250), QString("AF-%1").arg(i + 1, 6, 10, QChar('0')),
                  QString("Activo fijo de prueba numero %1").arg(i + 1), QDate(2020, 1, 1).addDays(i % 1500), valor,
                  dep, valor - dep, data::Decimal::fromMantissa(2100000 + i, 6), data::Decimal(i % 120)});
    }

    // This span covers parsing the layout as well as rendering.
    QElapsedTimer timer;
    timer.start();
    print::Report report = print::Report::fromXml(kLayout, QDir::temp().filePath("bench_print.xml"));
    if (!report.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.error()));
        return 1;
    }
    report.setVariable("diario1", QStringLiteral("EMPRESA DE PRUEBA S.A."));
    print::Result r = print::renderPdf(report, rows, out);
    const double secs = timer.nsecsElapsed() / 1e9;
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("print: %d rows x 8 columns, 1 group level -> %d pages PDF (%s)\n", kRows, r.pages, qPrintable(out));
    std::printf("print: %.3f s, %.1f pages/s, %.0f rows/s\n", secs, r.pages / secs, kRows / secs);
    // Where the time goes: counting the pages (a layout that prints the
    // page count), laying them out, and writing them.
    timer.restart();
    // The count is always taken, because paginate below needs it, but its time is charged only
    // when the layout uses the page count.
    const int counted = report.check(rows).pages;
    const double count = report.layout()->usesPageCount ? timer.nsecsElapsed() / 1e9 : 0;
    timer.restart();
    // A sink that discards each page, so that the pass below measures layout without any output.
    const print::PageSink drop = [](std::vector<print::DrawItem>&, int) {};
    print::paginate(*report.layout(), rows, report.variables(), drop, {}, counted);
    const double layout = timer.nsecsElapsed() / 1e9;
    // Writing is a remainder, not a measurement: with 2.0 s in all, 0.6 s counting and 0.7 s
    // layout it shows 0.7 s. It also contains the parsing, and since the parts come from separate
    // passes, timing noise falls into it.
    std::printf("print: counting pages %.3f s, layout %.3f s, writing %.3f s\n", count, layout, secs - count - layout);
    // The comparison files get names derived from out and are removed after timing, which leaves
    // the first PDF in place.
    timer.restart();
    const print::Result painted = bench::paintedPdf(report, rows, out + ".painter.pdf");
    std::printf("print: through Qt's painter %.3f s (%d pages)\n", timer.nsecsElapsed() / 1e9, painted.pages);
    QFile::remove(out + ".painter.pdf");
    timer.restart();
    // Where libharu was not built in, this line shows 0 pages with the reason, and the program
    // still ends normally.
    const print::Result haru = bench::haruPdf(report, rows, out + ".libharu.pdf");
    std::printf("print: through libharu %.3f s (%d pages)%s\n", timer.nsecsElapsed() / 1e9, haru.pages,
                haru.ok ? "" : qPrintable(" " + haru.error));
    QFile::remove(out + ".libharu.pdf");
    return 0;
}
