// Valuation speed: the monthly run over 100,000 generated assets, then the
// closing, each beside the time of a plain copy of AF_ITEMS and AF_ITEMM
// (the files copied as they are, and the rows copied through the table
// store into new tables). Prints the times, the ratios (the target: within
// 3x the file copy) and the peak memory of the process up to the end of
// each step (the copies come after it).
// Usage: bench_valuation [assets]   (default 100000)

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
        const Category& k = kCategories[(i * 7) % nCat];
        Record r = items->blank();
        const int life = k.years > 0 ? k.years * 12 : 0;
        const int used = life > 0 ? (i * 13) % (life + 6) : 0;   // a few beyond their life
        const int rest = std::max(0, life - used);
        const Decimal value = Decimal::fromMantissa(50000 + (static_cast<long long>(i) * 7919) % 50000000, 2);
        const Decimal dep = life > 0 ? Decimal::mulDiv(value, Decimal(std::min(used, life)), Decimal(life), 2)
                                     : Decimal(0);
        const Decimal tc = Decimal::fromString("6.960");
        r.set("CNO_CODIGO", QString("AF-%1").arg(i + 1, 7, 10, QChar('0')));
        r.set("NO_DISTR", 1 + i % 3);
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

double fileCopy(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QElapsedTimer t;
    t.start();
    for (const char* n : {"AF_ITEMS", "AF_ITEMM"}) {
        QString src = Table::findFile(from, n), dst = QDir(to).filePath(QString(n) + ".DBF");
        QFile::remove(dst);
        QFile::copy(src, dst);
    }
    return t.nsecsElapsed() / 1e9;
}

double storeCopy(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QElapsedTimer t;
    t.start();
    for (const char* n : {"AF_ITEMS", "AF_ITEMM"}) {
        auto src = Table::open(from, n);
        data::TableDef def = src->def();
        def.name = QString(n) + "_C";
        Table::create(to, def, true);
        auto dst = Table::open(to, def.name, data::OpenMode::Exclusive);
        dst->appendFrom(*src);
    }
    return t.nsecsElapsed() / 1e9;
}

// Peak resident memory of the process so far, in MB.
long peakMb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void report(const char* what, double secs, long mem, double file, double store) {
    std::printf("%-28s %8.3f s   file copy %7.3f s (x%5.1f)%s   store copy %7.3f s (x%4.2f)   peak memory %ld MB\n",
                what, secs, file, secs / file, secs <= 3 * file ? "" : " ABOVE 3x", store, secs / store, mem);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int assets = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString year = tmp.filePath("2024"), copies = tmp.filePath("copies");
    QDir().mkpath(year);

    QElapsedTimer t;
    t.start();
    makeYearFolder(year, assets);
    std::printf("register of %d assets generated in %.3f s (peak memory %ld MB)\n", assets, t.nsecsElapsed() / 1e9,
                peakMb());

    valuation::RunInput in;
    in.month = 1;
    in.startDate = QDate(2023, 12, 31);
    in.endDate = QDate(2024, 1, 31);
    in.ufvIni = Decimal::fromString("2.466760");
    in.ufvFin = Decimal::fromString("2.474810");
    in.noteKind = 2;
    in.year = 2024;
    in.dPorItem = 0;

    for (int pass = 1; pass <= 2; ++pass) {
        valuation::MonthlyRun run(year, data::sleepingWait());
        t.restart();
        if (auto refusal = run.prepare(in)) {
            std::fprintf(stderr, "run refused: %s\n", qPrintable(refusal->text));
            return 1;
        }
        auto out = run.execute();
        double secs = t.nsecsElapsed() / 1e9;
        if (out.status != valuation::RunOutcome::Status::Done) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(out.notice.text));
            return 1;
        }
        const long mem = peakMb();
        report(pass == 1 ? "monthly run (first)" : "monthly run (repeated)", secs, mem, fileCopy(year, copies),
               storeCopy(year, copies));
    }

    valuation::MonthClosing closing(year, data::sleepingWait());
    t.restart();
    if (auto refusal = closing.prepare(12)) {
        std::fprintf(stderr, "closing refused: %s\n", qPrintable(refusal->text));
        return 1;
    }
    auto out = closing.execute();
    double secs = t.nsecsElapsed() / 1e9;
    if (out.status != valuation::ClosingOutcome::Status::Done) {
        std::fprintf(stderr, "closing failed: %s\n", qPrintable(out.notice.text));
        return 1;
    }
    const long mem = peakMb();
    report("closing", secs, mem, fileCopy(year, copies), storeCopy(year, copies));
    return 0;
}
