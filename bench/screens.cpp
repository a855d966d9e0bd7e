// The steps a user takes through the screens, timed on large registers: a
// demo company whose register holds 10,000, 100,000 and 300,000 generated
// assets (or the sizes given), each beside the kernel's copy of the tables
// it reads or writes. Screens are opened offscreen and driven through
// their own slots, the way the buttons drive them; the steps that have no
// screen of their own here (the monthly run, the closing, the reports, the
// workbook, the backup, the index rebuild) are timed through the functions
// their screens call, with the recording messenger, which notes whether a
// wait message was shown.
// Usage: QT_QPA_PLATFORM=offscreen [BENCH_KEEP=1] bench_screens [assets ...]

#include "../bench/measure.h"
#include "Demo.h"
#include "assets/AdditionScreen.h"
#include "assets/DisposalScreen.h"
#include "assets/ModifyScreen.h"
#include "data/Table.h"
#include "dialogs/Picker.h"
#include "dialogs/PickerRules.h"
#include "print/Report.h"
#include "print/TableRows.h"
#include "reports/ReportRules.h"
#include "reports/Sheet.h"
#include "shell/Diario.h"
#include "shell/Messages.h"
#include "shell/Startup.h"
#include "shell/Screens.h"
#include "shell/Session.h"
#include "utilities/Backup.h"
#include "utilities/Reindex.h"
#include "valuation/Closing.h"
#include "valuation/MonthlyRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using data::Decimal;
using data::Record;
using data::Table;

namespace {

struct Menu : shell::MenuLock {
    void input() override {}
    void output() override {}
};

// Fills the demo register with `assets` generated assets spread over the
// demo's own catalogs.
void fillRegister(const QString& year, int assets) {
    struct Place { long long distr, nucleo, ugral, ubica; };
    std::vector<Place> places;
    {
        auto t = Table::open(year, "AF_UBICA");
        t->forEach([&](int, const Record& r) {
            places.push_back({r.num("NO_DISTR").toLongLong(), r.num("NO_NUCLEO").toLongLong(),
                              r.num("NO_UGRAL").toLongLong(), r.num("NO_UBICA").toLongLong()});
            return true;
        });
    }
    std::vector<std::pair<long long, long long>> types;
    {
        auto t = Table::open(year, "AF_SRUBRO");
        t->forEach([&](int, const Record& r) {
            types.emplace_back(r.num("NO_RUBRO").toLongLong(), r.num("NO_SRUBRO").toLongLong());
            return true;
        });
    }
    std::map<long long, Record> categories;
    {
        auto t = Table::open(year, "AF_RUBRO");
        t->forEach([&](int, const Record& r) {
            categories[r.num("NO_RUBRO").toLongLong()] = r;
            return true;
        });
    }
    std::vector<long long> persons;
    {
        auto t = Table::open(year, "AF_RESPO");
        t->forEach([&](int, const Record& r) {
            persons.push_back(r.num("NO_RESPO").toLongLong());
            return true;
        });
    }
    auto items = Table::open(year, "AF_ITEMS", data::OpenMode::Exclusive);
    data::TableLock lock(*items, data::sleepingWait());
    std::map<long long, int> correlative;
    for (int i = 0; i < assets; ++i) {
        const Place& p = places[static_cast<size_t>(i) % places.size()];
        const auto& [rubro, srubro] = types[static_cast<size_t>(i * 7) % types.size()];
        const Record& k = categories.count(rubro) ? categories[rubro] : categories.begin()->second;
        const int years = k.get("VIDAUTIL").toInt();
        const int life = years * 12;
        const int used = life > 0 ? (i * 13) % life : 0;
        const Decimal value = Decimal::fromMantissa(50000 + (static_cast<long long>(i) * 7919) % 50000000, 2);
        const Decimal dep = life > 0 ? Decimal::mulDiv(value, Decimal(used), Decimal(life), 2) : Decimal(0);
        const Decimal tc = Decimal::fromString("6.960");
        const int corre = ++correlative[p.distr];
        Record r = items->blank();
        r.set("CNO_CODIGO", QString("%1-%2").arg(p.distr).arg(corre, 6, 10, QChar('0')));
        r.set("NO_DISTR", Decimal(p.distr));
        r.set("CORRE", QString("%1").arg(corre, 6, 10, QChar('0')));
        r.set("NO_RUBRO", Decimal(rubro));
        r.set("NO_SRUBRO", Decimal(srubro));
        r.set("NO_NUCLEO", Decimal(p.nucleo));
        r.set("NO_UGRAL", Decimal(p.ugral));
        r.set("NO_UBICA", Decimal(p.ubica));
        r.set("NO_RESPO", Decimal(persons[static_cast<size_t>(i) % persons.size()]));
        r.set("NO_DIVI", 1);
        r.set("NO_FINAN", 1);
        r.set("DESCRIP", QString("ACTIVO FIJO GENERADO NUMERO %1").arg(i + 1));
        r.set("FE_HIS", QDate(2018, 1, 1).addDays(i % 2500));
        r.set("FE_COMP", QDate(2018, 1, 1).addDays(i % 2500));
        r.set("TASA", tc);
        r.set("UFV", Decimal::fromMantissa(2300000 + i % 200000, 6));
        for (const char* f : {"VAL_BS", "VALORINI"}) r.set(f, value);
        for (const char* f : {"DA_BS", "DEPACUM"}) r.set(f, dep);
        r.set("VALORINIS", Decimal::divide(value, tc, 2));
        r.set("DEPACUMS", Decimal::divide(dep, tc, 2));
        r.set("VIDUTILM", life);
        r.set("VIDRESTM_H", life - used);
        r.set("VIDRESTM", life - used);
        r.set("DEPRECIAR", k.flag("DEPRECIAR") ? 1 : 0);
        r.set("ACTUALIZAR", k.flag("ACTUALIZAR") ? 1 : 0);
        r.set("COEFICIENT", k.num("COEFICIENT"));
        r.set("GRUPO", 1);
        r.set("CANTIDAD", 1);
        r.set("MONEDA", 1);
        r.set("ESTADO", "BUENO");
        items->append(r);
    }
}

QString findYearFolder(const QString& root) {
    QDirIterator it(root, {"AF_ITEMS.DBF"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
}

// The events a step left queued (first paints, timers of zero) are part of it.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct Step {
    QString what;
    std::vector<double> secs, copy;   // by size: the step, and the kernel's copy of its bytes
    QString feedback;
    std::vector<qint64> pauses;  // by size: the longest time without a repaint (ms)
};

// The bytes a step is set against: the tables it reads or writes (every
// file of the year folder for "*"), copied by the kernel, with fsync when
// the step syncs what it writes.
struct Yardstick {
    std::vector<const char*> tables;
    bool sync = false;
};

struct Table_ {
    std::vector<Step> steps;
    QString year;
    // Times `f`, then notes what the messenger was told meanwhile, and the
    // kernel's copy of the step's bytes.
    void time(const QString& what, size_t size, shell::RecordingMessenger& msg, const std::function<void()>& f,
              const QString& screenNote = {}, const Yardstick& yard = {{"AF_ITEMS"}, false});
    double copyOf(const Yardstick& yard) const {
        std::vector<QString> files;
        for (const char* t : yard.tables) {
            if (QByteArray(t) == "*") {
                for (const QFileInfo& f : QDir(year).entryInfoList(QDir::Files)) files.push_back(f.filePath());
            } else {
                const QString f = Table::findFile(year, QString::fromLatin1(t));
                if (!f.isEmpty()) files.push_back(f);
            }
        }
        return bench::copyTime(files, QDir::tempPath() + QStringLiteral("/bench-screens-copy"), yard.sync);
    }
    void add(const QString& what, size_t size, double secs, double copy, const QString& feedback) {
        for (Step& s : steps)
            if (s.what == what) {
                s.secs.resize(size + 1);
                s.copy.resize(size + 1);
                s.secs[size] = secs;
                s.copy[size] = copy;
                return;
            }
        Step s{what, {}, {}, feedback, {}};
        s.secs.resize(size + 1);
        s.copy.resize(size + 1);
        s.secs[size] = secs;
        s.copy[size] = copy;
        steps.push_back(s);
    }
};

// What the recording messenger noted during a step.
QString told(shell::RecordingMessenger& msg, size_t from) {
    for (size_t i = from; i < msg.entries.size(); ++i)
        if (msg.entries[i].kind == shell::RecordingMessenger::Entry::Wait) return QStringLiteral("wait message");
    return QStringLiteral("none");
}

// The repaint probe: a timer that the event loop serves every 10 ms while
// the step runs. The longest time between two of its turns is the longest
// the windows could not repaint.
struct PaintProbe {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    PaintProbe() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start(10);
    }
    qint64 end() {
        longest = std::max(longest, clock.elapsed() - last);
        return longest;
    }
};
qint64 lastPauseMs = 0;

double timed(const std::function<void()>& f) {
    PaintProbe probe;
    QElapsedTimer t;
    t.start();
    f();
    lastPauseMs = probe.end();
    settle();
    return t.nsecsElapsed() / 1e9;
}

void Table_::time(const QString& what, size_t size, shell::RecordingMessenger& msg, const std::function<void()>& f,
                  const QString& screenNote, const Yardstick& yard) {
    const size_t m = msg.entries.size();
    const double secs = timed(f);
    add(what, size, secs, copyOf(yard), told(msg, m) + screenNote);
    for (Step& s : steps)
        if (s.what == what) {
            s.pauses.resize(size + 1);
            s.pauses[size] = lastPauseMs;
        }
}

void measure(int assets, size_t column, Table_& out) {
    QTemporaryDir tmp;
    // BENCH_KEEP=1 leaves the installation behind, to be tried by hand.
    if (qEnvironmentVariableIntValue("BENCH_KEEP")) {
        tmp.setAutoRemove(false);
        std::printf("installation kept in %s\n", qPrintable(tmp.path()));
    }
    const QString pictures = QStringLiteral(BENCH_SOURCE_DIR "/install/bmp");
    const QString error = install::makeDemo(tmp.path(), "ADMIN", "Clave-2026", pictures);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        std::exit(1);
    }
    const QString root = tmp.filePath("VOLMINAR");
    const QString year = findYearFolder(root);
    out.year = year;
    QElapsedTimer gen;
    gen.start();
    fillRegister(year, assets);
    std::printf("%d assets generated in %.1f s\n", assets, gen.nsecsElapsed() / 1e9);
    std::fflush(stdout);

    shell::Session session;
    shell::RecordingMessenger msg;
    Menu menu;
    session.folder = year;
    session.rootFolder = root;
    session.messenger = &msg;
    session.empresa_ = QStringLiteral("EMPRESA DEMO S.A.");
    session.fecha_inie = QDate(2026, 1, 1);
    session.fecha_fine = QDate(2026, 12, 31);
    QWidget mainWindow;
    shell::ScreenContext ctx{.session = session, .mainWindow = &mainWindow, .menuLock = &menu, .quit = {},
                             .endProcess = {}, .bars = nullptr};
    QDir::setCurrent(year);
    shell::writeDiario(year, shell::diarioValues(shell::yearRow(year)));   // as the program's start does

    // Asset screens: open, choose the first unit (its first asset shows),
    // move to the next asset.
    {
        auto* s = new assets::ModifyScreen(ctx);
        out.time("Modificación: open", column, msg, [&] { s->start(); s->show(); });
        out.time("Modificación: first asset of the unit", column, msg, [&] { s->chooseUnit(0); });
        out.time("Modificación: next asset", column, msg, [&] { s->next(); });
        delete s;
    }
    {
        auto* s = new assets::DisposalScreen(ctx);
        out.time("Bajas: open", column, msg, [&] { s->start(); s->show(); });
        out.time("Bajas: first asset of the unit", column, msg, [&] { s->chooseUnit(0); });
        out.time("Bajas: next asset", column, msg, [&] { s->next(); });
        delete s;
    }
    {
        auto* s = new assets::AdditionScreen(ctx);
        out.time("Altas: open", column, msg, [&] { s->start(); s->show(); });
        out.time("Altas: choose the unit", column, msg, [&] { s->chooseUnit(0); });
        delete s;
    }
    for (const auto& [what, listed] : {std::pair{QStringLiteral("picker of offices"), dialogs::officePicker(1, 1, 1)},
                                     std::pair{QStringLiteral("picker of persons"), dialogs::personPicker()}}) {
        dialogs::Picker* p = nullptr;
        out.time(what, column, msg, [&] {
                    p = new dialogs::Picker(session, listed, &mainWindow);
                    p->show();
                }, {}, {{"AF_UBICA", "AF_RESPO"}, false});
        delete p;
    }

    // The monthly run of the open month (twice: the first and a repeated
    // run), as the run screen calls it.
    valuation::RunInput in;
    {
        auto ctrlm = Table::open(year, "AF_CTRLM");
        for (int recno : ctrlm->scan()) {
            Record r = ctrlm->read(recno);
            if (r.str("PROCESADO").trimmed() == "P") in.month = r.get("NO_MES").toInt();
        }
    }
    const QDate monthEnd = QDate(2026, in.month, 1).addMonths(1).addDays(-1);
    in.startDate = QDate(2026, in.month, 1).addDays(-1);
    in.endDate = monthEnd;
    in.tcIni = Decimal::fromString("6.96");
    in.tcFin = Decimal::fromString("6.96");
    in.ufvIni = Decimal::fromString("2.466760");
    in.ufvFin = Decimal::fromString("2.474810");
    in.year = 2026;
    for (const char* what : {"monthly run (first)", "monthly run (repeated)"}) {
        msg.answers = {true};
        valuation::RunOutcome r;
        // The first run reads the register and appends the month's rows; the
        // repeated one replaces them and compacts AF_ITEMM (synced).
        const bool first = QByteArray(what).contains("first");
        out.time(what, column, msg, [&] { r = valuation::runMonth(year, in, msg); }, {},
                 {{"AF_ITEMS", "AF_ITEMM"}, !first});
        if (r.status != valuation::RunOutcome::Status::Done)
            std::fprintf(stderr, "run: %s\n", qPrintable(r.notice.text));
    }

    // Reports of the month to PDF, and one as a workbook.
    reports::Selection sel;
    sel.month = in.month;
    sel.unit = reports::Choice{true, 1, QStringLiteral("UNIDAD"), false};
    sel.second = reports::Choice{true, reports::kAll, QStringLiteral(">>TODOS<<"), true};
    sel.allProjects = true;
    for (const auto& [what, id] : {std::pair{"category report", reports::ReportId::Category},
                                   std::pair{"category summary", reports::ReportId::CategorySummary}}) {
        // As the report screen does: the rows written into a work table of
        // AF_REPOR's structure, then the layout printed over it.
        data::TableDef def = Table::open(year, QStringLiteral("AF_REPOR"))->def();
        data::TempTable work(year, def);
        reports::Prepared p;
        out.time(QString::fromLatin1(what) + ": rows", column, msg,
                 [&] { p = reports::prepareInto(id, year, sel, true, work.table(), reports::diarioFor(year, {})); },
                 QStringLiteral(" (its screen: wait message and progress bar)"), {{"AF_ITEMM"}, false});
        out.time(QString::fromLatin1(what) + ": PDF", column, msg, [&] {
            print::Report report = print::Report::load(p.layout);
            report.setVariables(p.vars);
            print::TableRows rows(work.table());
            const print::Result r = print::renderPdf(report, rows, tmp.filePath("report.pdf"));
            if (!r.ok) std::fprintf(stderr, "report: %s\n", qPrintable(r.error));
        }, QStringLiteral(" (its screen: progress bar of pages)"), {{"AF_ITEMM"}, false});
    }
    {
        data::TableDef def = Table::open(year, QStringLiteral("AF_REPOR"))->def();
        data::TempTable work(year, def);
        out.time("workbook of the category report", column, msg, [&] {
            reports::Prepared p = reports::prepareInto(reports::ReportId::Category, year, sel, false, work.table());
            const reports::SheetSpec sheet = reports::sheetSpecFor(reports::ReportId::Category, p, sel);
            QString err;
            if (!reports::writeWorkbook(sheet, work.table(), tmp.filePath("libro.xlsx"), &err))
                std::fprintf(stderr, "workbook: %s\n", qPrintable(err));
        }, QStringLiteral(" (its screen: wait message and progress bar)"), {{"AF_ITEMM"}, false});
    }

    // The closing, as the closing screen calls it.
    {
        msg.answers = {true};
        valuation::ClosingOutcome r;
        // Against what it writes, synced: the rebuilt register and the
        // archives; with the repaint callback of the closing screen.
        QElapsedTimer painted;
        painted.start();
        const auto keepPainting = [&] {
            if (painted.elapsed() < 50) return;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted.restart();
        };
        out.time("closing", column, msg, [&] { r = valuation::closeMonth(year, 12, msg, std::nullopt, keepPainting); },
                 {}, {{"AF_ITEMS", "AF_ITEMSM", "AF_CIERR"}, true});
        if (r.status != valuation::ClosingOutcome::Status::Done)
            std::fprintf(stderr, "closing: %s\n", qPrintable(r.notice.text));
    }

    {
        utilities::BackupRequest req;
        req.yearFolder = year;
        req.fiscalStart = session.fecha_inie;
        out.time("backup", column, msg, [&] { utilities::makeBackup(req, msg); }, {}, {{"*"}, false});
    }
    {
        out.time("index rebuild", column, msg, [&] { utilities::rebuildIndexes(year, msg); }, {}, {{"*"}, true});
    }
    QDir::setCurrent(QDir::tempPath());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    Table_ table;
    for (size_t i = 0; i < sizes.size(); ++i) measure(sizes[i], i, table);

    std::printf("\nEach step beside the kernel's copy (copy_file_range) of the tables it reads or writes, with\n"
                "fsync where the step syncs; ratio = step / copy.\n");
    std::printf("\n%-40s", "step");
    for (int n : sizes) std::printf(" | %7d: time    copy  ratio", n);
    std::printf(" | feedback\n");
    for (const Step& s : table.steps) {
        std::printf("%s", qPrintable(s.what.leftJustified(40)));   // padded by letters, not bytes
        for (size_t i = 0; i < sizes.size(); ++i) {
            const double secs = i < s.secs.size() ? s.secs[i] : 0.0, copy = i < s.copy.size() ? s.copy[i] : 0.0;
            std::printf(" | %7.3f s %7.3f s %5.2fx", secs, copy, copy > 0 ? secs / copy : 0.0);
        }
        std::printf(" | %s", qPrintable(s.feedback));
        if (!s.pauses.empty()) {
            std::printf("; longest without repaint:");
            for (size_t i = 0; i < s.pauses.size(); ++i) std::printf(" %lld ms", static_cast<long long>(s.pauses[i]));
        }
        std::printf("\n");
    }
    return 0;
}
