// Valuation reports over large registers: for 10,000, 100,000 and 300,000
// assets (or the sizes given), the month's rows read from AF_ITEMM alone,
// then each report run as its screen runs it: the work table, the PDF of
// its layout, and the workbook of its sheet. Each run is a child process of
// its own, so its peak memory (getrusage ru_maxrss) is its own. Prints the
// times, the pages, the peak memory, the ratio of the PDF run (work table
// and render) to the read (target: within 3x), each figure's ratio to the
// kernel's copy of AF_ITEMM (copy_file_range), and of each size's memory to
// the first size's.
// Usage: bench_reports [assets ...]; BENCH_NO_RENDER=1 leaves the render out; BENCH_PDF=painter|libharu
// writes the PDF another way (see pdfwriters.h)
// (the work table and the workbook alone).

#include "../bench/measure.h"
#include "data/Table.h"
#include "print/Print.h"
#include "print/Render.h"
#include "pdfwriters.h"
#include "reports/ReportRules.h"
#include "reports/Sheet.h"
#include "shell/Diario.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using data::Decimal;
using data::Record;
using data::Table;
using reports::ReportId;

namespace {

const char* const kMonths[12] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                                 "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Appends n records to a table that already exists, giving fill a blank record and its number
// counted from 1, which the callers use as key. The handle is released on return, before the next
// table is opened.
void rows(const QString& year, const char* table, int n, const std::function<void(Record&, int)>& fill) {
    auto t = Table::open(year, table);
    for (int i = 1; i <= n; ++i) {
        Record r = t->blank();
        fill(r, i);
        t->append(r);
    }
}

// A year folder whose March was run over `assets` assets of one unit.
void makeYear(const QString& year, int assets) {
    // Every table has to exist before rows() or Table::open reaches it, and each name must be
    // known to findTableDef, whose result is dereferenced. AF_ITEMS and AF_REPOR are left empty
    // here.
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CTRLM", "AF_REPOR", "AF_RUBRO", "AF_SRUBRO", "AF_DIVI",
                          "AF_DISTR", "AF_FINAN", "AF_PARTIDA"})
        Table::create(year, *data::findTableDef(t));
    // January and February are marked "S", March "P" and the later months "N", without dates.
    // FE_INI is the day before the month starts: March runs from 29 February to 31 March 2024, the
    // same dates that the asset rows carry.
    rows(year, "AF_CTRLM", 12, [](Record& r, int m) {
        r.set("NO_MES", m);
        r.set("NOM_MES", kMonths[m - 1]);
        r.set("NO_ANIO", 2024);
        r.set("PROCESADO", m < 3 ? "S" : m == 3 ? "P" : "N");
        r.set("TC_UFV", 2);
        if (m <= 3) {
            r.set("FE_INI", QDate(2024, m, 1).addDays(-1));
            r.set("FE_FIN", QDate(2024, m, QDate(2024, m, 1).daysInMonth()));
        }
    });
    rows(year, "AF_DISTR", 2, [](Record& r, int i) {
        r.set("NO_DISTR", i);
        r.set("NOM_DISTR", i == 1 ? "CENTRAL" : "REGIONAL");
    });
    rows(year, "AF_RUBRO", 9, [](Record& r, int i) {
        r.set("NO_RUBRO", i);
        r.set("NOM_RUBRO", QString("RUBRO CONTABLE %1").arg(i));
    });
    // Five types for each of the nine categories: i = 7 gives category 2, type 2.
    rows(year, "AF_SRUBRO", 45, [](Record& r, int i) {
        r.set("NO_RUBRO", 1 + (i - 1) / 5);
        r.set("NO_SRUBRO", 1 + (i - 1) % 5);
        r.set("NOM_SRUBRO", QString("TIPO DE BIEN %1").arg(i));
    });
    rows(year, "AF_DIVI", 12, [](Record& r, int i) {
        r.set("NO_DIVI", i);
        r.set("NOM_DIVI", QString("DIVISION %1").arg(i));
    });
    rows(year, "AF_FINAN", 3, [](Record& r, int i) {
        r.set("NO_FINAN", i);
        r.set("NOM_FINAN", QString("FINANCIADOR %1").arg(i));
    });
    rows(year, "AF_PARTIDA", 9, [](Record& r, int i) {
        r.set("NO_RUBRO", i);
        r.set("CNO_PARTID", QString("431%1").arg(i, 2, 10, QChar('0')));
        r.set("NOM_PARTID", QString("PARTIDA %1").arg(i));
    });
    shell::writeDiario(year, {{"diario1", QString("EMPRESA DE PRUEBA S.A.")},
                              {"diario2", QString("LA PAZ-BOLIVIA")},
                              {"diario3", QString("01/01/2024  AL  31/12/2024")},
                              {"gestione", QString("2024")},
                              {"ciudade", QString("LA PAZ")},
                              {"fecha_inie", QDate(2024, 1, 1)},
                              {"fecha_fine", QDate(2024, 12, 31)}});
    // Only this table grows with the number of assets. The others keep a fixed size, so
    // differences between sizes come from the month rows.
    auto m = Table::open(year, "AF_ITEMM", data::OpenMode::Exclusive);
    for (int i = 0; i < assets; ++i) {
        Record r = m->blank();
        // Widened to long long because i * 7919 passes the int range before 300,000 assets. The
        // amounts are repeatable and the derived columns below add up, but dep is not bounded by
        // the value: for i = 1, vi is 579.19, avi 0.31, dep 1,047.29 and dg 0.01, so RESIDUAL is
        // -467.80.
        const Decimal vi = Decimal::fromMantissa(50000 + (static_cast<long long>(i) * 7919) % 50000000, 2);
        const Decimal avi = Decimal::fromMantissa((static_cast<long long>(i) * 31) % 100000, 2);
        const Decimal dep = Decimal::fromMantissa((static_cast<long long>(i) * 104729) % 1000000, 2);
        const Decimal dg = Decimal::fromMantissa(i % 5000, 2);
        r.set("CNO_CODIGO", QString("AF-%1").arg(i + 1, 7, 10, QChar('0')));
        r.set("NO_MES", 3);
        r.set("NO_DISTR", 1);
        // Successive assets jump between categories (1, 8, 6, ...), so the rows are not stored in
        // category order. As 9 and 5 share no factor, 45 successive assets meet each of the 45
        // category and type pairs of AF_SRUBRO once.
        r.set("NO_RUBRO", 1 + (i * 7) % 9);
        r.set("NO_SRUBRO", 1 + i % 5);
        r.set("NO_DIVI", 1 + i % 12);
        r.set("NO_FINAN", 1 + i % 3);
        // Stays within five digits: it runs from 00001 to 99999 and then starts again, so in
        // larger registers it repeats, while CNO_CODIGO remains unique.
        r.set("CORRE", QString("%1").arg(i % 99999 + 1, 5, 10, QChar('0')));
        r.set("DESCRIP", QString("ACTIVO FIJO GENERADO NUMERO %1 PARA LA PRUEBA DE VELOCIDAD").arg(i + 1));
        r.set("FE_HIS", QDate(2015, 1, 1).addDays(i % 3000));
        r.set("FE_INI", QDate(2024, 2, 29));
        r.set("FE_FIN", QDate(2024, 3, 31));
        r.set("UFV_INI", Decimal::fromString("2.466760"));
        r.set("UFV_FIN", Decimal::fromString("2.474810"));
        r.set("VAL_BS", vi);
        r.set("VALORINI", vi);
        r.set("AVALORINI", avi);
        r.set("VALORINIA", vi + avi);
        r.set("DEPACUM", dep);
        r.set("DEPACUMA", dep);
        r.set("DEPGEST", dg);
        r.set("TDEPACUM", dep + dg);
        r.set("RESIDUAL", vi + avi - dep - dg);
        r.set("VIDUTILM", 120);
        r.set("VIDRESTM", 60);
        r.set("COEFICIENT", Decimal::fromString("10.00"));
        r.set("PROCESADO", "P");
        r.set("ESTADO", "BUENO");
        m->append(r);
    }
}

// Linux gives ru_maxrss in kilobytes. The mark never falls during a process's life, so two runs in
// one process could not be told apart.
long peakMb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// What a child reports back through its pipe.
struct Figures {
    // Times are in seconds and mem in megabytes. The struct crosses the pipe as raw bytes, so it
    // must stay free of pointers and of types such as QString, whose data would exist only in the
    // child. mem is filled in by inChild, not by the measured function.
    double read = 0, work = 0, render = 0, book = 0;
    int rows = 0, pages = 0;
    long mem = 0;
    bool ok = true;
};

// Runs f in a forked child and returns its figures. f sees the parent's variables as they were at
// the fork; whatever else it changes in memory is lost, and only files and the returned struct
// survive.
template <class F>
Figures inChild(F&& f) {
    int fd[2];
    if (pipe(fd) != 0) std::abort();
    // Text still in the buffer would be copied into the child, and could then be printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Figures out = f();
        out.mem = peakMb();
        (void)!write(fd[1], &out, sizeof out);
        // Ends the child here, without unwinding into main. Otherwise it would go on with the
        // parent's loop, and its copy of the QTemporaryDir would delete the folder that the parent
        // still uses.
        _exit(0);
    }
    // The parent must drop its own write end, or the read below would wait forever if the child
    // died without writing.
    close(fd[1]);
    Figures got;
    // The struct is far smaller than the pipe's atomic write size, so one read gets it whole. A
    // child that crashed yields fewer bytes, and ok becomes false with the figures left at zero.
    got.ok = read(fd[0], &got, sizeof got) == sizeof got && got.ok;
    close(fd[0]);
    // Waits for the child to be gone before the next run starts, so that measured processes do not
    // overlap. Its exit status is not used; success travels in ok.
    waitpid(pid, nullptr, 0);
    return got;
}

// The same choice serves each report and must agree with makeYear: month 3 is the month its assets
// carry, unit 1 is the one they all belong to, and project 1 is in AF_FINAN.
reports::Selection selectionFor(ReportId id) {
    reports::Selection s;
    s.month = 3;
    s.unit = {true, 1, "CENTRAL"};
    s.second = {true, reports::kAll, ">>TODOS<<", true};
    s.project = {true, 1, "FINANCIADOR 1"};
    (void)id;
    return s;
}

struct Bench {
    ReportId id;
    const char* name;
};

}  // namespace

// For each size, makes a register, times the plain read and the kernel copy, then runs each report
// twice, once to PDF and once to a workbook. These runs go one after another on the same year
// folder. A failed report is marked FAILED on its line and does not change the exit code.
int main(int argc, char** argv) {
    // Set in the parent so that the children inherit it. The parent makes no QApplication itself:
    // fork carries over only the calling thread, so a live Qt application would not survive it
    // intact.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<int> sizes;
    // An argument that is not a number becomes 0 and gives a register without assets.
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    const Bench benches[] = {{ReportId::Category, "by category"},
                             {ReportId::Division, "by division"},
                             {ReportId::CategorySummary, "category summary"}};

    std::vector<std::vector<Figures>> all(sizes.size());
    for (size_t k = 0; k < sizes.size(); ++k) {
        const int n = sizes[k];
        // Removed at the end of each pass of the loop, so only one size's register is on disk at a
        // time.
        QTemporaryDir tmp;
        const QString year = tmp.filePath("2024");
        QDir().mkpath(year);
        QElapsedTimer t;
        t.start();
        makeYear(year, n);
        std::printf("\n%d assets (register made in %.1f s)\n", n, t.nsecsElapsed() / 1e9);
        // The read: every month row decoded, the month's kept aside.
        const Figures read = inChild([&] {
            // The clock includes opening the table. All generated rows belong to month 3, so the
            // row count should equal n, which shows that the walk reached the end.
            Figures f;
            QElapsedTimer c;
            c.start();
            auto m = Table::open(year, "AF_ITEMM");
            m->forEach([&](int, const Record& r) {
                if (r.get("NO_MES").toInt() == 3) ++f.rows;
                return true;
            });
            f.read = c.nsecsElapsed() / 1e9;
            return f;
        });
        // The yardstick: the kernel's copy of the month rows' table.
        const double copy = bench::copyTime({Table::findFile(year, "AF_ITEMM")}, tmp.filePath("copy"), false);
        // The copy time is the best of three copies without fsync. It and the read time are the
        // two divisors for the report lines below.
        std::printf("  %-18s %8.3f s  %7d rows  kernel copy of AF_ITEMM %7.3f s (x%5.2f)  peak %5ld MB\n",
                    "read AF_ITEMM", read.read, read.rows, copy, read.read / copy, read.mem);
        for (const Bench& b : benches) {
            const reports::Selection s = selectionFor(b.id);
            Figures pdf = inChild([&] {
                // QApplication keeps references to argc and argv, so these have to outlive it and
                // are declared first.
                int argc0 = 1;
                char name[] = "bench_reports";
                char* argv0[] = {name, nullptr};
                QApplication app(argc0, argv0);
                Figures f;
                auto repor = Table::open(year, "AF_REPOR");
                // The work table takes its structure from AF_REPOR, which is then released before
                // the report runs. All this happens before the clock starts, so creating the table
                // is not part of the work time.
                data::TempTable work(year, repor->def());
                repor.reset();
                QElapsedTimer c;
                c.start();
                const reports::Prepared p = reports::prepareInto(
                    b.id, year, s, true, work.table(), reports::diarioFor(year, {}));
                f.work = c.nsecsElapsed() / 1e9;
                f.rows = p.count;
                // A refused run has nothing to render, so it goes back with ok false and only its
                // work time and row count.
                if (p.refusal) {
                    std::fprintf(stderr, "refused: %s\n", qPrintable(p.refusal->text));
                    f.ok = false;
                    return f;
                }
                print::Report report = print::Report::load(p.layout);
                report.setVariables(p.vars);
                print::TableRows rows(work.table());
                // Extra detail on stderr: counting, layout and row reading on their own. The clock
                // is restarted afterwards, so the render time is unaffected, but these passes run
                // in the same child and can raise its peak memory.
                if (qEnvironmentVariableIsSet("BENCH_LAYOUT")) {
                    c.restart();
                    const int pages = report.check(rows).pages;
                    std::fprintf(stderr, "    counting pages %.3f s, %d pages\n", c.nsecsElapsed() / 1e9, pages);
                    c.restart();
                    const print::PageSink drop = [](std::vector<print::DrawItem>&, int) {};
                    print::paginate(*report.layout(), rows, report.variables(), drop, {}, pages);
                    std::fprintf(stderr, "    layout alone %.3f s\n", c.nsecsElapsed() / 1e9);
                    c.restart();
                    // In this block n hides the asset count and f hides the figures. Every tenth
                    // field of each row is read: with 25 fields, those would be 0, 10 and 20.
                    int n = 0;
                    for (int i = 0; i < rows.rowCount(); ++i)
                        for (int f = 0; f < rows.fieldNames().size(); f += 10) n += rows.value(i, f).isNull();
                    std::fprintf(stderr, "    rows read %.3f s\n", c.nsecsElapsed() / 1e9);
                }
                // Leaves render and pages at zero, so the ratio to the read covers the work table
                // alone.
                if (qEnvironmentVariableIsSet("BENCH_NO_RENDER")) return f;
                // Loading the layout and setting its variables fall between the two clocks and
                // count in neither.
                c.restart();
                // BENCH_PDF=painter or =libharu writes the PDF through Qt's
                // painter or libharu instead (to compare).
                const QString with = qEnvironmentVariable("BENCH_PDF");
                const QString file = tmp.filePath("report.pdf");
                // A value other than these two, or none, selects the report writer's own PDF.
                const print::Result r = with == "painter"   ? bench::paintedPdf(report, rows, file)
                                        : with == "libharu" ? bench::haruPdf(report, rows, file)
                                                            : print::renderPdf(report, rows, file);
                // Taken before the optional copy below, so keeping the PDF does not lengthen the
                // render time.
                f.render = c.nsecsElapsed() / 1e9;
                f.pages = r.pages;
                // BENCH_KEEP_PDF=folder keeps each PDF there (to compare outputs).
                if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF"))
                    QFile::copy(tmp.filePath("report.pdf"), QDir(qEnvironmentVariable("BENCH_KEEP_PDF"))
                                                                .filePath(QString("%1-%2.pdf").arg(n).arg(int(b.id))));
                if (!r.ok) {
                    std::fprintf(stderr, "%s\n", qPrintable(r.error));
                    f.ok = false;
                }
                return f;
            });
            // Needs no work table, and a single clock covers both preparing and writing, since the
            // rows are written while they are being read.
            Figures book = inChild([&] {
                Figures f;
                QElapsedTimer c;
                c.start();
                // As the screen writes it: the rows go from AF_ITEMM to the file.
                QString error;
                const reports::Prepared p = reports::prepareEach(
                    b.id, year, s, false, [&](const reports::Prepared& run, const reports::RowWalk& rows) {
                        // Runs inside prepareEach, while the walk over the rows is valid; the
                        // sheet's description is built from the prepared run passed in.
                        f.ok = reports::writeWorkbook(reports::sheetSpecFor(b.id, run, s), rows,
                                                      tmp.filePath("report.xlsx"), &error);
                    });
                f.book = c.nsecsElapsed() / 1e9;
                f.rows = p.count;
                // ok starts as true and is otherwise set only in the callback, so a refusal has to
                // clear it here.
                if (p.refusal) f.ok = false;
                if (!f.ok) std::fprintf(stderr, "%s\n", qPrintable(error));
                return f;
            });
            // The 3x target applies to this sum and not to the workbook. With a read of 0.20 s,
            // 0.35 s of work and 0.30 s of rendering make 0.65 s, or x3.25, which is marked ABOVE
            // 3x.
            const double run = pdf.work + pdf.render;
            std::printf("  %-18s work table %7.3f s (x%5.2f copy)  render %7.3f s  %6d pages  x%4.2f of read%s"
                        "  x%5.2f copy  peak %5ld MB | workbook %7.3f s (x%5.2f copy)  peak %5ld MB%s\n",
                        b.name, pdf.work, pdf.work / copy, pdf.render, pdf.pages, run / read.read,
                        run <= 3 * read.read ? "" : " ABOVE 3x", run / copy, pdf.mem, book.book, book.book / copy,
                        book.mem, pdf.ok && book.ok ? "" : "  FAILED");
            // The order matters to the summary at the end: even positions hold PDF runs and odd
            // ones workbooks, two for each report.
            all[k].push_back(pdf);
            all[k].push_back(book);
        }
    }
    // The base is the first size given, not the smallest, so the order of the arguments decides
    // what the ratios mean.
    if (sizes.size() > 1) {
        std::printf("\npeak memory against %d assets:\n", sizes[0]);
        for (size_t k = 1; k < sizes.size(); ++k) {
            std::printf("  %7d assets:", sizes[k]);
            // Undoes the pairing made above: b = 3 is benches[1], the workbook by division. The
            // divisor is at least 1, because a failed child leaves its memory figure at 0.
            for (size_t b = 0; b < all[k].size(); ++b)
                std::printf("  %s%s x%.2f", benches[b / 2].name, b % 2 ? " (workbook)" : " (PDF)",
                            double(all[k][b].mem) / std::max(1L, all[0][b].mem));
            std::printf("\n");
        }
    }
    return 0;
}
