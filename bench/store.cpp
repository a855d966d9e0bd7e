// Table store throughput on a table of the asset register's shape (81
// fields, 873 bytes a row): append, scan, update of one number field on
// every row under one table lock, and pack, each next to a plain copy of the
// same file.
#include "data/Schema.h"
#include "data/Table.h"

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

constexpr int kRows = 100000;

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Copies a file through a user-space buffer, as any program would.
void plainCopy(const QString& from, const QString& to, bool sync) {
    int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n <= 0) break;
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n) break;
    }
    if (sync) ::fsync(out);
    ::close(in);
    ::close(out);
}

TableDef benchDef() {
    TableDef d;
    d.name = "BENCHTAB";
    if (const TableDef* items = findTableDef("AF_ITEMS")) {
        d.fields = items->fields;
    } else {
        for (int i = 0; i < 81; ++i) d.fields.push_back({QString("F%1").arg(i), 'N', 10, 2});
        d.fields.back().width = 73;
        d.fields.back().type = 'C';
    }
    return d;
}


struct Times {
    double copy = 1e9, copySync = 1e9, build = 1e9, append = 1e9, scan = 1e9, scanRows = 1e9, update = 1e9,
           pack = 1e9, appendEach = 1e9, inAppend = 1e9;
    double bytes = 0;
    int left = 0;
};

void runOnce(Times& best) {
    QTemporaryDir tmp(QDir::tempPath() + "/bench-store-XXXXXX");
    // BENCH_STORE_DIR keeps the table of the run in that folder.
    const QString keep = qEnvironmentVariable("BENCH_STORE_DIR");
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    const TableDef def = benchDef();
    Table::create(dir, def, true);

    auto table = Table::open(dir, def.name);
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
    if (numberField < 0) numberField = numbers.front();
    const QString numberName = def.fields[numberField].name;

    // Every number and date field changes from row to row, and two texts.
    const QDate start(2020, 1, 1);
    auto setRow = [&](int i) {
        row.setAt(textField, Value(QString("A%1").arg(i)));
        if (secondText >= 0) row.setAt(secondText, Value(QString("Activo número %1").arg(i)));
        for (size_t k = 0; k < numbers.size(); ++k) {
            const FieldDef& f = def.fields[numbers[k]];
            long long v = (static_cast<long long>(i) * 7919 + static_cast<long long>(k) * 104729) % limits[k];
            row.setAt(numbers[k], Value(Decimal::fromMantissa(v, f.decimals)));
        }
        for (size_t k = 0; k < dates.size(); ++k)
            row.setAt(dates[k], Value(start.addDays((i + static_cast<int>(k) * 37) % 2000)));
        row.setAt(numberField, Value(Decimal::fromMantissa(i * 100LL + 25, 2)));
    };

    best.build = std::min(best.build, seconds([&] {
        for (int i = 1; i <= kRows; ++i) setRow(i);
    }));
    double inAppend = 0;
    best.append = std::min(best.append, seconds([&] {
        TableLock lock(*table, sleepingWait());
        for (int i = 1; i <= kRows; ++i) {
            setRow(i);
            auto t0 = std::chrono::steady_clock::now();
            table->append(row);
            inAppend += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    }));
    best.inAppend = std::min(best.inAppend, inAppend);
    const QString path = table->path();
    best.bytes = static_cast<double>(QFileInfo(path).size());

    const QString copyPath = dir + "/copy.bin";
    best.copy = std::min(best.copy, seconds([&] { plainCopy(path, copyPath, false); }));
    best.copySync = std::min(best.copySync, seconds([&] { plainCopy(path, copyPath, true); }));
    QFile::remove(copyPath);

    Decimal sum;
    best.scan = std::min(best.scan, seconds([&] {
        table->forEach([&](int, const Record& r) {
            if (const Decimal* d = r.at(numberField).decimalIf()) sum += *d;
            return true;
        });
    }));
    best.scanRows = std::min(best.scanRows, seconds([&] { (void)table->scan(); }));

    best.update = std::min(best.update, seconds([&] {
        TableLock lock(*table, sleepingWait());
        const int n = table->recordCount();
        for (int recno = 1; recno <= n; ++recno)
            table->replace(recno, {{numberName, Value(Decimal::fromMantissa(recno * 7LL, 2))}});
    }));

    // A thousand rows appended one by one, each under its own lock.
    best.appendEach = std::min(best.appendEach, seconds([&] {
        for (int i = 0; i < 1000; ++i) table->append(row);
    }) / 1000);

    {
        TableLock lock(*table, sleepingWait());
        for (int recno = 10; recno <= table->recordCount(); recno += 10) table->markDeleted(recno);
    }
    table.reset();
    auto exclusive = Table::open(dir, def.name, OpenMode::Exclusive);
    best.pack = std::min(best.pack, seconds([&] { exclusive->pack(); }));
    best.left = exclusive->recordCount();
}

}  // namespace

int main() {
    const TableDef def = benchDef();
    std::printf("table: %d rows, %zu fields, %d bytes a row (best of 3 runs)\n", kRows, def.fields.size(),
                def.recordLength());
    Times t;
    for (int run = 0; run < 3; ++run) runOnce(t);

    auto line = [&](const char* what, double s) {
        std::printf("%-38s %8.3f s  %8.1f MB/s  %5.2fx copy\n", what, s, t.bytes / s / 1e6, s / t.copy);
    };
    std::printf("%-38s %8.3f s  %8.1f MB/s\n", "plain copy of the file", t.copy, t.bytes / t.copy / 1e6);
    std::printf("%-38s %8.3f s  %8.1f MB/s\n", "plain copy with fsync", t.copySync, t.bytes / t.copySync / 1e6);
    line("append (one table lock)", t.append);
    line("  of which inside append()", t.inAppend);
    std::printf("%-38s %8.3f s  (the benchmark's own work)\n", "  building the rows alone", t.build);
    line("scan (every field decoded)", t.scan);
    line("scan (live row numbers only)", t.scanRows);
    line("update one number, one lock", t.update);
    line("pack (10% deleted, fsync)", t.pack);
    std::printf("%-38s %8.3f  (%.2fx copy with fsync)\n", "pack against copy with fsync", t.pack / t.copySync,
                t.pack / t.copySync);
    std::printf("%-38s %8.1f us a row\n", "append, one lock per row", t.appendEach * 1e6);
    std::printf("rows after pack: %d\n", t.left);
    return 0;
}
