// Valuation speed: the monthly run (first and repeated) over generated
// registers of 10,000, 100,000 and 300,000 assets, then the closing, each
// beside the time of a plain copy of the files it reads and writes
// (AF_ITEMS and AF_ITEMM as they stand after the step, through a user-space
// buffer; with fsync for the steps that sync a rewritten file). Prints the
// times, the ratios (the target: within 2x the copy) and the peak memory of
// each step, so that growth with the register shows.
// Usage: bench_valuation [assets ...]   (default 10000 100000 300000)
// BENCH_PROFILE=first|repeated|closing with BENCH_PERF_CTL: see bench::profile.

#include "../bench/measure.h"
#include "data/Table.h"
#include "valuation/Closing.h"
#include "valuation/MonthlyRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using data::Decimal;
using data::Record;
using data::Table;

namespace {

// One category row as the generator writes it to AF_RUBRO and reuses it for the assets. A life of
// 0 years stands for no depreciation over time, and the code below tests for it before dividing.
// The rate is text so that Decimal::fromString parses it without passing through a double.
struct Category {
    int no;
    const char* name;
    int years;
    const char* rate;
    bool depreciate, revalue;
};
// The legal categories and rates most registers use.
const Category kCategories[] = {
    {1, "EDIFICACIONES", 40, "2.50", true, true},
    {2, "MUEBLES Y ENSERES DE OFICINA", 10, "10.00", true, true},
    {3, "MAQUINARIA EN GENERAL", 8, "12.50", true, true},
    {4, "EQUIPOS E INSTALACIONES", 8, "12.50", true, true},
    {5, "VEHICULOS AUTOMOTORES", 5, "20.00", true, true},
    {6, "EQUIPOS DE COMPUTACION", 4, "25.00", true, true},
    {7, "HERRAMIENTAS EN GENERAL", 4, "25.00", true, true},
    {8, "TERRENOS", 0, "0.00", false, true},
    {9, "LIBROS Y BIBLIOTECA", 10, "10.00", true, false},
};

// Builds the input of a measurement. Each value derives from the asset's index i and no random
// source is used, so a given size gives the same register in every run. AF_ITEMM, AF_ITEMSM and
// AF_CIERR are created but left without rows, for the run and the closing to fill.
void makeYearFolder(const QString& path, int assets) {
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CTRLM", "AF_ITEMSM", "AF_CIERR", "AF_RUBRO"})
        Table::create(path, *data::findTableDef(t));
    {
        auto c = Table::open(path, "AF_CTRLM");
        const char* names[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                               "Septiembre", "Octubre", "Noviembre", "Diciembre"};
        for (int m = 1; m <= 12; ++m) {
            Record r = c->blank();
            r.set("NO_MES", m);
            r.set("NOM_MES", names[m - 1]);
            // January, the month that measure() passes to the run, gets "P"; the other eleven get
            // "N".
            r.set("PROCESADO", m == 1 ? "P" : "N");
            r.set("TC_UFV", 2);
            c->append(r);
        }
    }
    {
        auto rub = Table::open(path, "AF_RUBRO");
        for (const auto& k : kCategories) {
            Record r = rub->blank();
            r.set("NO_RUBRO", k.no);
            r.set("NOM_RUBRO", k.name);
            r.set("VIDAUTIL", k.years);
            r.set("COEFICIENT", Decimal::fromString(k.rate));
            r.set("DEPRECIAR", k.depreciate);
            r.set("ACTUALIZAR", k.revalue);
            rub->append(r);
        }
    }
    auto items = Table::open(path, "AF_ITEMS", data::OpenMode::Exclusive);
    const int nCat = sizeof(kCategories) / sizeof(kCategories[0]);
    for (int i = 0; i < assets; ++i) {
        // 7 and 9 share no factor, so nine consecutive assets take nine different categories, in
        // the index order 0, 7, 5, 3, 1, 8, 6, 4, 2. Adding a category changes nCat, and a count
        // divisible by 7 would make this pick the first category every time the count is 7 and
        // skip some otherwise.
        const Category& k = kCategories[(i * 7) % nCat];
        Record r = items->blank();
        const int life = k.years > 0 ? k.years * 12 : 0;
        // Months used run from 0 to life + 5. For i = 3 the category index is 21 % 9 = 3, with 8
        // years: life is 96, used is 39 % 102 = 39, and rest is 57.
        const int used = life > 0 ? (i * 13) % (life + 6) : 0;   // a few beyond their life
        const int rest = std::max(0, life - used);
        // Two decimals: values go from 500.00 to 500499.99, and i = 3 gives 50000 + 23757 = 73757,
        // or 737.57. The widening to long long is needed because i * 7919 passes the int range
        // from i = 271182 on, which the 300,000 register reaches.
        const Decimal value = Decimal::fromMantissa(50000 + (static_cast<long long>(i) * 7919) % 50000000, 2);
        // Straight-line share of the value for the months used: for i = 3, 737.57 * 39 / 96, about
        // 299.64. The min keeps the accumulated depreciation from exceeding the value when used is
        // beyond life, and land skips the division by a zero life.
        const Decimal dep = life > 0 ? Decimal::mulDiv(value, Decimal(std::min(used, life)), Decimal(life), 2)
                                     : Decimal(0);
        const Decimal tc = Decimal::fromString("6.960");
        r.set("CNO_CODIGO", QString("AF-%1").arg(i + 1, 7, 10, QChar('0')));
        r.set("NO_DISTR", 1 + i % 3);
        // Five digits at most: the number goes back to 00001 after 99999, so in larger registers
        // it repeats, while CNO_CODIGO stays different for each asset.
        r.set("CORRE", QString("%1").arg(i % 99999 + 1, 5, 10, QChar('0')));
        r.set("NO_RUBRO", k.no);
        r.set("NO_SRUBRO", 1 + i % 5);
        r.set("NO_UBICA", 1 + i % 40);
        r.set("NO_NUCLEO", 1 + i % 4);
        r.set("NO_UGRAL", 1 + i % 6);
        r.set("NO_RESPO", 1 + i % 300);
        r.set("NO_DIVI", 1 + i % 12);
        r.set("NO_FINAN", 1 + i % 3);
        r.set("DESCRIP", QString("ACTIVO FIJO GENERADO NUMERO %1 PARA LA PRUEBA DE VELOCIDAD").arg(i + 1));
        // The dates spread over 3000 days, 2015-01-01 to 2023-03-19, so each asset is older than
        // the start date that measure() gives the run.
        r.set("FE_HIS", QDate(2015, 1, 1).addDays(i % 3000));
        r.set("FE_COMP", QDate(2015, 1, 1).addDays(i % 3000));
        r.set("TASA", tc);
        r.set("UFV", Decimal::fromMantissa(2000000 + i % 300000, 6));
        r.set("VAL_BS", value);
        r.set("DA_BS", dep);
        r.set("VALORINI", value);
        r.set("DEPACUM", dep);
        r.set("VALORINIS", Decimal::divide(value, tc, 2));
        r.set("DEPACUMS", Decimal::divide(dep, tc, 2));
        r.set("VIDUTILM", life);
        r.set("VIDRESTM_H", rest);
        r.set("VIDRESTM", rest);
        // Set for assets used longer than their life. One used for exactly its life keeps 0 here
        // although its remaining life is 0 too.
        r.set("SW_VAL_LIB", life > 0 && used > life ? 1 : 0);
        r.set("DEPRECIAR", k.depreciate ? 1 : 0);
        r.set("ACTUALIZAR", k.revalue ? 1 : 0);
        r.set("COEFICIENT", Decimal::fromString(k.rate));
        r.set("NEW_ALTA", i % 50 == 0 ? 1 : 0);
        r.set("GRUPO", 1);
        r.set("CANTIDAD", 1);
        r.set("MONEDA", 1);
        r.set("ESTADO", "BUENO");
        items->append(r);
    }
}

// The kernel's copy of the tables `names` (by default AF_ITEMS and AF_ITEMM) into `to`.
double fileCopy(const QString& from, const QString& to, bool sync,
                std::initializer_list<const char*> names = {"AF_ITEMS", "AF_ITEMM"}) {
    std::vector<QString> files;
    for (const char* n : names) files.push_back(Table::findFile(from, n));
    return bench::copyTime(files, to, sync);
}

// The results of one register size. A cell and its Sync partner hold the same time and memory and
// differ in the copy they are compared with; closing and closingWritten differ in which files that
// copy covers.
struct Figures {
    bench::Cell first, repeated, closing, firstSync, repeatedSync, closingSync, closingWritten, closingWrittenSync;
    double generated = 0;
};

// One register size: generation, the two runs and the closing.
bool measure(int assets, Figures& out) {
    // The folder and all in it go away when measure() returns, so no size starts from the tables
    // of another.
    QTemporaryDir tmp;
    const QString year = tmp.filePath("2024"), copies = tmp.filePath("copies");
    QDir().mkpath(year);
    out.generated = bench::seconds([&] { makeYearFolder(year, assets); });

    valuation::RunInput in;
    in.month = 1;
    in.startDate = QDate(2023, 12, 31);
    in.endDate = QDate(2024, 1, 31);
    in.ufvIni = Decimal::fromString("2.466760");
    in.ufvFin = Decimal::fromString("2.474810");
    in.noteKind = 2;
    in.year = 2024;
    in.dPorItem = 0;

    // Fills a plain cell and its synced partner after a step. The memory figures are taken before
    // the copies start, and the copies read the files as the step has just left them, so this must
    // be called before the next step changes them.
    auto cell = [&](bench::Cell& c, bench::Cell& synced, double secs, const bench::PhasePeak& peak) {
        c.secs = synced.secs = secs;
        c.peakKb = synced.peakKb = peak.peakKb();
        c.addedKb = synced.addedKb = peak.addedKb();
        c.copy = fileCopy(year, copies, false);
        synced.copy = fileCopy(year, copies, true);
    };
    // Both passes use the same folder and the same input. The second one therefore meets the
    // AF_ITEMM that the first has left, which is what makes it the repeated run.
    for (int pass = 1; pass <= 2; ++pass) {
        bench::PhasePeak peak;
        peak.begin();
        // Built after peak.begin() and before the timer starts: its memory falls within the
        // measured phase, its construction time does not count.
        valuation::MonthlyRun run(year, data::sleepingWait());
        QElapsedTimer t;
        bench::profile(qgetenv("BENCH_PROFILE") == (pass == 1 ? "first" : "repeated"));
        t.start();
        if (auto refusal = run.prepare(in)) {
            std::fprintf(stderr, "run refused: %s\n", qPrintable(refusal->text));
            return false;
        }
        // The timer is not restarted between prepare and execute, so secs covers both and execute
        // alone is secs - prepared.
        const double prepared = t.nsecsElapsed() / 1e9;
        auto done = run.execute();
        const double secs = t.nsecsElapsed() / 1e9;
        bench::profile(false);
        if (qEnvironmentVariableIsSet("BENCH_VALUATION_PHASES"))
            std::printf("%d assets, run %d: prepare %.3f s, execute %.3f s\n", assets, pass, prepared, secs - prepared);
        if (done.status != valuation::RunOutcome::Status::Done) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(done.notice.text));
            return false;
        }
        if (pass == 1) cell(out.first, out.firstSync, secs, peak);
        else cell(out.repeated, out.repeatedSync, secs, peak);
    }

    // The closing works on the register as the second pass left it, so it has to stay after the
    // loop.
    bench::PhasePeak peak;
    peak.begin();
    valuation::MonthClosing closing(year, data::sleepingWait());
    QElapsedTimer t;
    bench::profile(qgetenv("BENCH_PROFILE") == "closing");
    t.start();
    if (auto refusal = closing.prepare(12)) {
        std::fprintf(stderr, "closing refused: %s\n", qPrintable(refusal->text));
        return false;
    }
    const double prepared = t.nsecsElapsed() / 1e9;
    auto done = closing.execute();
    const double secs = t.nsecsElapsed() / 1e9;
    bench::profile(false);
    if (qEnvironmentVariableIsSet("BENCH_VALUATION_PHASES"))
        std::printf("%d assets, closing: prepare %.3f s, execute %.3f s\n", assets, prepared, secs - prepared);
    if (done.status != valuation::ClosingOutcome::Status::Done) {
        std::fprintf(stderr, "closing failed: %s\n", qPrintable(done.notice.text));
        return false;
    }
    cell(out.closing, out.closingSync, secs, peak);
    // What the closing writes: the rebuilt register and the two archives
    // (empty before it), as much as it reads.
    out.closingWritten = out.closing;
    // The time and memory of the closing carry over; the two lines below replace just the copy
    // they are set against.
    out.closingWrittenSync = out.closingSync;
    out.closingWritten.copy = fileCopy(year, copies, false, {"AF_ITEMS", "AF_ITEMSM", "AF_CIERR"});
    out.closingWrittenSync.copy = fileCopy(year, copies, true, {"AF_ITEMS", "AF_ITEMSM", "AF_CIERR"});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    std::printf("Monthly run and closing; copy: the kernel's copy (copy_file_range) of AF_ITEMS and AF_ITEMM\n"
                "as they stand after the "
                "step (best of 3); for the closing, of what it writes: the rebuilt AF_ITEMS and the archives\n"
                "AF_ITEMSM and AF_CIERR (it reads as much). Target 2x the copy; with fsync for the steps that\n"
                "sync (the repeated run compacts AF_ITEMM). Peak: the process's resident peak during the step\n"
                "(+ what it added).\n"
                "One run per size: the machine is shared, so repeat the program and take the best.\n\n");
    std::vector<Figures> all;
    // A size that fails ends the program with code 1 before the table of results is printed, even
    // if earlier sizes succeeded.
    for (int n : sizes) {
        Figures f;
        if (!bench::inChild<Figures>([&](Figures& out) { return measure(n, out); }, f)) return 1;
        all.push_back(f);
    }
    // Prints one figure for all sizes; the pointer to member selects it. The cells follow the
    // order of `all`, which was filled in the order of `sizes`, so they stand under the right
    // header columns.
    auto line = [&](const char* what, bench::Cell Figures::*c, double target) {
        std::vector<bench::Cell> cells;
        for (const Figures& f : all) cells.push_back(f.*c);
        bench::printLine(what, cells, target);
    };
    bench::printHeader("assets", sizes);
    std::printf("%-34s", "register generated in");
    for (const Figures& f : all) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%8.3f s", f.generated);
        bench::printCell(buf);
    }
    std::printf("\n");
    // The target of 2 goes with the copy that matches the step: the plain one for the first run,
    // the one with fsync for the repeated run, and the written files for the closing. The rows for
    // comparison pass 0.
    line("monthly run (first)", &Figures::first, 2);
    line("  against the copy with fsync", &Figures::firstSync, 0);
    line("monthly run (repeated)", &Figures::repeated, 0);
    line("  against the copy with fsync", &Figures::repeatedSync, 2);
    line("closing", &Figures::closingWritten, 2);
    line("  against the copy with fsync", &Figures::closingWrittenSync, 0);
    line("  against AF_ITEMS + AF_ITEMM only", &Figures::closing, 0);
    line("  ... with fsync", &Figures::closingSync, 0);
    auto perRow = [&](const char* what, bench::Cell Figures::*c) {
        std::vector<bench::Cell> cells;
        for (const Figures& f : all) cells.push_back(f.*c);
        bench::printPerRow(what, cells, sizes);
    };
    perRow("monthly run (first), per asset", &Figures::first);
    perRow("monthly run (repeated), per asset", &Figures::repeated);
    perRow("closing, per asset", &Figures::closing);
    return 0;
}
