// Table store throughput on a table of the asset register's shape (81
// fields, 873 bytes a row): append, scan, update of one number field on
// every row under one table lock, and pack, each next to the kernel's own
// copy of the same file (copy_file_range), at 10,000, 100,000 and 300,000
// rows (best of three runs each). The target: within 2x the copy (pack: the
// copy with fsync, as pack syncs).
// Usage: bench_store [rows ...]
#include "data/Schema.h"
#include "data/Table.h"
#include "measure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace data;

namespace {

using bench::kernelCopy;
using bench::seconds;

// Takes the field list from the AF_ITEMS schema when one is registered, so the bench follows the
// register's shape. runOnce relies on the result holding at least one text and one number field,
// which the fallback also provides.
TableDef benchDef() {
    TableDef d;
    d.name = "BENCHTAB";
    if (const TableDef* items = findTableDef("AF_ITEMS")) {
        d.fields = items->fields;
    } else {
        // 81 number fields of width 10, the last then turned into a text of 73: 80 * 10 + 73 = 873
        // bytes of fields.
        for (int i = 0; i < 81; ++i) d.fields.push_back({QString("F%1").arg(i), 'N', 10, 2});
        d.fields.back().width = 73;
        d.fields.back().type = 'C';
    }
    return d;
}


// Best time of each step over the runs, with the peak memory of the step.
struct Step {
    // Starts far above a real time, so the first run's value replaces it in std::min. A step that
    // is never reached keeps 1e9 and is printed as such.
    double secs = 1e9;
    long peakKb = 0, addedKb = 0;
};
struct Times {   // plain data: it comes back from the child process of each size
    double copy = 1e9, copySync = 1e9, build = 1e9, appendEach = 1e9;
    Step append, inAppend, scan, scanOne, scanRows, update, pack;
    double bytes = 0;
    int left = 0;
};

// Times `f` into `s` (the best of the runs), with the peak memory of the phase.
void timed(Step& s, const std::function<void()>& f) {
    // Time keeps the minimum of the runs but memory keeps the maximum, so the two figures of one
    // step may come from different runs.
    bench::PhasePeak peak;
    peak.begin();
    const double t = seconds(f);
    s.secs = std::min(s.secs, t);
    s.peakKb = std::max(s.peakKb, peak.peakKb());
    s.addedKb = std::max(s.addedKb, peak.addedKb());
}

// One pass over a newly created table, folded into `best`. The phases build on each other: the
// scans and the update need the appended rows, and pack needs the deletion marks set just before
// it.
void runOnce(Times& best, int kRows) {
    QTemporaryDir tmp(QDir::tempPath() + "/bench-store-XXXXXX");
    // BENCH_STORE_DIR keeps the table of the run in that folder.
    const QString keep = qEnvironmentVariable("BENCH_STORE_DIR");
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    const TableDef def = benchDef();
    Table::create(dir, def, true);

    auto table = Table::open(dir, def.name);
    // One record serves all rows: the loop below fills the fields that stay constant and sorts the
    // others by type, then setRow overwrites the varying ones before each append.
    Record row = table->blank();
    int textField = -1, secondText = -1, numberField = -1;
    std::vector<int> numbers, dates;
    std::vector<long long> limits;
    for (int i = 0; i < row.size(); ++i) {
        const FieldDef& f = def.fields[i];
        switch (f.type) {
        case 'C':
            row.setAt(i, Value(QString("Texto ñ %1").arg(i).left(f.width)));
            if (textField < 0) textField = i;
            else if (secondText < 0) secondText = i;
            break;
        case 'N': {
            numbers.push_back(i);
            long long lim = 1;
            // The limit is the power of ten that still fits the field, leaving one place for a
            // sign and one for the decimal point. Width 10 with 2 decimals leaves 8 digits, so the
            // limit is 100000000 and the largest value is 999999.99.
            for (int k = 0; k < f.width - 1 - (f.decimals ? 1 : 0); ++k) lim *= 10;
            limits.push_back(lim);
            if (numberField < 0 && f.width - f.decimals >= 12 && f.decimals == 2) numberField = i;
            break;
        }
        case 'D': dates.push_back(i); break;
        case 'L': row.setAt(i, Value(true)); break;
        default: break;
        }
    }
    // No field was wide enough, as in the fallback definition, where 10 - 2 is below 12: the first
    // number field is used instead.
    if (numberField < 0) numberField = numbers.front();
    const QString numberName = def.fields[numberField].name;

    // Every number and date field changes from row to row, and two texts.
    const QDate start(2020, 1, 1);
    auto setRow = [&](int i) {
        row.setAt(textField, Value(QString("A%1").arg(i)));
        if (secondText >= 0) row.setAt(secondText, Value(QString("Activo número %1").arg(i)));
        for (size_t k = 0; k < numbers.size(); ++k) {
            const FieldDef& f = def.fields[numbers[k]];
            // The field index shifts the value, so the fields of a row differ too. With i = 1 and
            // 2 decimals, field 0 gets 7919, stored as 79.19, and field 1 gets 7919 + 104729 =
            // 112648, stored as 1126.48.
            long long v = (static_cast<long long>(i) * 7919 + static_cast<long long>(k) * 104729) % limits[k];
            row.setAt(numbers[k], Value(Decimal::fromMantissa(v, f.decimals)));
        }
        for (size_t k = 0; k < dates.size(); ++k)
            row.setAt(dates[k], Value(start.addDays((i + static_cast<int>(k) * 37) % 2000)));
        // Must follow the loop over the numbers, which also wrote this field. Row 3 gets 325 with
        // 2 decimals, that is 3.25.
        row.setAt(numberField, Value(Decimal::fromMantissa(i * 100LL + 25, 2)));
    };

    best.build = std::min(best.build, seconds([&] {
        for (int i = 1; i <= kRows; ++i) setRow(i);
    }));
    double inAppend = 0;
    timed(best.append, [&] {
        // The lock is taken and released inside the timed function, so best.append includes both;
        // inAppend sums the append calls alone, without the lock or setRow.
        TableLock lock(*table, sleepingWait());
        for (int i = 1; i <= kRows; ++i) {
            setRow(i);
            auto t0 = std::chrono::steady_clock::now();
            table->append(row);
            inAppend += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    });
    // The inner sum does not pass through timed(), so it borrows the memory figures of the phase
    // that contains it.
    best.inAppend.secs = std::min(best.inAppend.secs, inAppend);
    best.inAppend.peakKb = best.append.peakKb;
    best.inAppend.addedKb = best.append.addedKb;
    // BENCH_STORE_APPEND_ONLY stops each run after the append (for profiling it).
    if (qEnvironmentVariableIsSet("BENCH_STORE_APPEND_ONLY")) return;
    // Five full passes over the rows, then the run ends, so the copies and the later steps are not
    // measured.
    if (qEnvironmentVariableIsSet("BENCH_STORE_SCAN_ONLY")) {
        int touched = 0;
        for (int k = 0; k < 5; ++k)
            table->forEach([&](int, const Record& r) {
                for (int i = 0; i < r.size(); ++i) touched += r.at(i).isNull() ? 0 : 1;
                return true;
            });
        return;
    }
    const QString path = table->path();
    best.bytes = static_cast<double>(QFileInfo(path).size());

    // Copied now, while the file holds exactly the appended rows that best.bytes describes; the
    // single appends further down make it longer.
    const QString copyPath = dir + "/copy.bin";
    best.copy = std::min(best.copy, seconds([&] { kernelCopy(path, copyPath, false); }));
    best.copySync = std::min(best.copySync, seconds([&] { kernelCopy(path, copyPath, true); }));
    QFile::remove(copyPath);

    Decimal sum;
    int chars = 0;
    timed(best.scan, [&] {
        table->forEach([&](int, const Record& r) {
            for (int i = 0; i < r.size(); ++i) chars += r.at(i).isNull() ? 0 : 1;
            return true;
        });
    });
    timed(best.scanOne, [&] {
        table->forEach([&](int, const Record& r) {
            if (const Decimal* d = r.at(numberField).decimalIf()) sum += *d;
            return true;
        });
    });
    timed(best.scanRows, [&] { (void)table->scan(); });

    timed(best.update, [&] {
        TableLock lock(*table, sleepingWait());
        const int n = table->recordCount();
        // Record numbers start at 1. Row 5 gets 35 with 2 decimals, that is 0.35.
        for (int recno = 1; recno <= n; ++recno)
            table->replace(recno, {{numberName, Value(Decimal::fromMantissa(recno * 7LL, 2))}});
    });

    // A thousand rows appended one by one, each under its own lock.
    best.appendEach = std::min(best.appendEach, seconds([&] {
        // No outer lock is held here, unlike in the bulk append. Dividing the total by 1000 gives
        // seconds per row, and the table ends up 1000 rows longer.
        for (int i = 0; i < 1000; ++i) table->append(row);
    }) / 1000);

    {
        TableLock lock(*table, sleepingWait());
        // Marks every tenth record. With 10,000 rows plus the 1000 single appends, 1100 of 11,000
        // are marked, which leaves 9900 after pack.
        for (int recno = 10; recno <= table->recordCount(); recno += 10) table->markDeleted(recno);
    }
    // The shared handle has to go before the same table is opened exclusively; the lock on it has
    // already ended with the block above.
    table.reset();
    auto exclusive = Table::open(dir, def.name, OpenMode::Exclusive);
    timed(best.pack, [&] { exclusive->pack(); });
    best.left = exclusive->recordCount();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    const TableDef def = benchDef();
    std::printf("table of %zu fields, %d bytes a row; best of 3 runs at each size (the machine is shared:\n"
                "the best run is the one least disturbed). Copy: the kernel's copy of the file (copy_file_range);\n"
                "ratio: time / that copy; target 2x.\n"
                "Peak: the process's resident peak during the step (+ what the step added).\n\n",
                def.fields.size(), def.recordLength());
    std::vector<Times> all;
    for (int n : sizes) {
        Times t;
        if (!bench::inChild<Times>(
                [&](Times& out) {
                    // The three runs of a size share one process and one Times, which is how the
                    // best of them is kept.
                    for (int run = 0; run < 3; ++run) runOnce(out, n);
                    return true;
                },
                t))
            return 1;
        all.push_back(t);
    }
    // Picks one step by member pointer and returns a cell for each size; `sync` decides whether
    // the ratio is taken against the copy with fsync.
    auto cells = [&](Step Times::*step, bool sync) {
        std::vector<bench::Cell> out;
        for (const Times& t : all)
            out.push_back({(t.*step).secs, sync ? t.copySync : t.copy, (t.*step).peakKb, (t.*step).addedKb});
        return out;
    };
    bench::printHeader("rows", sizes);
    auto plain = [&](const char* what, double Times::*secs, double per, const char* unit) {
        std::printf("%-34s", what);
        for (const Times& t : all) {
            char buf[64];
            // With `per` at 1 the cell shows seconds and throughput: 8,730,000 bytes in 0.010 s
            // give 873 MB/s. For other scales the next line overwrites the buffer with the scaled
            // time and its unit.
            std::snprintf(buf, sizeof buf, "%8.3f s %6.0f MB/s", t.*secs * per, per == 1 ? t.bytes / (t.*secs) / 1e6 : 0);
            if (per != 1) std::snprintf(buf, sizeof buf, "%8.1f %s", t.*secs * per, unit);
            bench::printCell(buf);
        }
        std::printf("\n");
    };
    plain("kernel copy of the file", &Times::copy, 1, "");
    plain("kernel copy with fsync", &Times::copySync, 1, "");
    bench::printLine("append() itself (one table lock)", cells(&Times::inAppend, false), 2);
    bench::printLine("  with building the rows", cells(&Times::append, false), 0);
    bench::printLine("scan reading one field", cells(&Times::scanOne, false), 2);
    bench::printLine("scan reading every field", cells(&Times::scan, false), 2);
    bench::printLine("scan of live row numbers", cells(&Times::scanRows, false), 2);
    bench::printLine("update one number, one lock", cells(&Times::update, false), 2);
    bench::printLine("pack (10% deleted) / copy+fsync", cells(&Times::pack, true), 2);
    bench::printPerRow("append() itself, per row", cells(&Times::inAppend, false), sizes);
    bench::printPerRow("scan reading one field, per row", cells(&Times::scanOne, false), sizes);
    // appendEach is already seconds per row, so 1e6 only converts it to microseconds: 0.00002 s
    // prints as 20.0.
    plain("append, one lock per row", &Times::appendEach, 1e6, "us a row");
    std::printf("%-34s", "rows after pack");
    for (const Times& t : all) bench::printCell(QByteArray::number(t.left).constData());
    std::printf("\n");
    return 0;
}
