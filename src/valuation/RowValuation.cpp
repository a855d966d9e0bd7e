#include "RowValuation.h"

#include "AssetValuation.h"
#include "MonthControl.h"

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
        std::memcpy(rows.data() + count * len, row, len);
        recnos[static_cast<size_t>(count)] = recno;
        if (++count == kChunkRows) going = pass();
        return going;
    });
    if (going && count > 0) pass();
}

Workers::Workers() {
    const int spare = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    count_ = std::max(1, std::min(4, spare));
    for (int i = 1; i < count_; ++i) threads_.emplace_back([this, i] { work(i); });
}

Workers::~Workers() {
    {
        std::lock_guard<std::mutex> g(m_);
        stop_ = true;
    }
    go_.notify_all();
    for (auto& t : threads_) t.join();
}

void Workers::run(const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> g(m_);
        job_ = &job;
        pending_ = count_ - 1;
        ++generation_;
        error_ = nullptr;
    }
    go_.notify_all();
    std::exception_ptr own;
    try {
        job(0);
    } catch (...) {
        own = std::current_exception();
    }
    std::unique_lock<std::mutex> l(m_);
    done_.wait(l, [this] { return pending_ == 0; });
    job_ = nullptr;
    if (own) std::rethrow_exception(own);
    if (error_) std::rethrow_exception(error_);
}

void Workers::work(int slice) {
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> l(m_);
            go_.wait(l, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
        }
        try {
            (*job)(slice);
        } catch (...) {
            std::lock_guard<std::mutex> g(m_);
            if (!error_) error_ = std::current_exception();
        }
        std::lock_guard<std::mutex> g(m_);
        if (--pending_ == 0) done_.notify_one();
    }
}

}  // namespace valuation::detail
