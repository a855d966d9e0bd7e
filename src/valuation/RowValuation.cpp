/*
 * Runs row work over a table in chunks on several threads while results are taken in storage order
 * on the calling thread, and supplies the recorded rate and the D_POR_ITEM setting.
 */
#include "RowValuation.h"

#include "AssetValuation.h"
#include "MonthControl.h"

#include <algorithm>
#include <thread>

namespace valuation::detail {

Decimal recordedRateOf(int dPorItem, int L, const Category& c) { return recordedRate(dPorItem, L, c.rate, c.years); }

int readDPorItem(const QString& folder) {
    if (!Table::exists(folder, "EMPRESAS")) return 0;
    auto emp = Table::open(folder, "EMPRESAS");
    auto rows = emp->scan();
    return rows.empty() ? 0 : emp->value(rows.front(), "D_POR_ITEM").toInt();
}

void inChunks(Table& t, Workers& workers, const std::function<void(int, int, const char*)>& work,
              const std::function<bool(int, int)>& take) {
    const size_t len = static_cast<size_t>(t.recordLength());
    std::vector<char> rows(kChunkRows * len);
    std::vector<int> recnos(kChunkRows);
    int count = 0;
    const std::function<void(int)> slice = [&](int k) {
        // Rounded up so no row is left over: 10 rows on 4 workers give 3, 3, 3 and 1. With 5 rows
        // the last slice starts past the end and does nothing.
        const int per = (count + workers.count() - 1) / workers.count();
        for (int j = k * per, end = std::min(count, (k + 1) * per); j < end; ++j) work(k, j, rows.data() + j * len);
    };
    auto pass = [&] {
        workers.run(slice);
        const int n = count;
        count = 0;
        for (int j = 0; j < n; ++j)
            if (!take(j, recnos[static_cast<size_t>(j)])) return false;
        return true;
    };
    bool going = true;
    t.forEachStored([&](int recno, const char* row) {
        // Copied because the slices run only once the chunk is full.
        std::memcpy(rows.data() + count * len, row, len);
        recnos[static_cast<size_t>(count)] = recno;
        if (++count == kChunkRows) going = pass();
        return going;
    });
    if (going && count > 0) pass();
}

namespace {

int sparedThreads() {
    // hardware_concurrency may return 0, which still yields one thread; 4 cores give 3, 8 give 4.
    const int spare = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    return std::max(1, std::min(4, spare));
}

}  // namespace

Workers::Workers() : pool_(sparedThreads()) {}

}  // namespace valuation::detail
