// Scans: the live rows of a table in storage order, and forEach, which
// decodes a large table on several threads.

#include "TableImpl.h"

#include <condition_variable>
#include <exception>
#include <thread>

namespace data {

std::vector<int> Table::scan() {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    std::vector<int> out;
    out.reserve(d->count);
    d->walkRows(1, d->count, [&](int r, const char* row) {
        if (row[0] != '*') out.push_back(r);
        return true;
    });
    return out;
}

namespace {

// A few threads that run slices of one job at a time; the calling thread
// runs slice 0 itself.
class SlicePool {
public:
    explicit SlicePool(int slices) : slices_(slices) {
        for (int i = 1; i < slices_; ++i) workers_.emplace_back([this, i] { work(i); });
    }
    ~SlicePool() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        go_.notify_all();
        for (auto& t : workers_) t.join();
    }
    int slices() const { return slices_; }
    void run(const std::function<void(int)>& job) {
        {
            std::lock_guard<std::mutex> g(m_);
            job_ = &job;
            pending_ = slices_ - 1;
            ++generation_;
            error_ = nullptr;
        }
        go_.notify_all();
        try {
            job(0);
        } catch (...) {
            std::lock_guard<std::mutex> g(m_);
            error_ = std::current_exception();
        }
        std::unique_lock<std::mutex> l(m_);
        done_.wait(l, [this] { return pending_ == 0; });
        job_ = nullptr;
        if (error_) std::rethrow_exception(error_);
    }

private:
    void work(int slice) {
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
                error_ = std::current_exception();
            }
            std::lock_guard<std::mutex> g(m_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    int slices_;
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable go_, done_;
    const std::function<void(int)>* job_ = nullptr;
    unsigned long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

constexpr int kParallelRows = 4096;

}  // namespace

void Table::forEach(const std::function<bool(int recno, const Record&)>& f) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    const int n = static_cast<int>(d->layout.size());
    const int total = d->count;
    const int threads = std::min(4, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    if (d->lockDepth > 0 || total < kParallelRows || threads < 2) {
        Record rec;
        d->walkRows(1, total, [&](int r, const char* row) {
            if (row[0] == '*') return true;
            d->takeRow(rec, row);
            return f(r, rec);
        });
        return;
    }
    // A large table read without the lock: the records of a chunk of rows
    // take their bytes on several threads, which also decode ahead the
    // fields that `f` read in the chunk before; the others are decoded when
    // `f` asks for them. The chunk is then handed to `f` in storage order.
    // When `f` writes a row of the chunk that is still to come, reading
    // starts again after the row it was given.
    const int chunkRows = std::max(1, kChunkBytes / d->recLen);
    d->flushSiblings();
    std::vector<char> buf(static_cast<size_t>(chunkRows) * d->recLen);
    std::vector<Record> recs(static_cast<size_t>(chunkRows));
    std::vector<int> ahead;               // fields decoded ahead
    bool aheadAll = false;                // ... and they are all the fields but memos
    std::vector<unsigned char> read(static_cast<size_t>(n), 0);
    SlicePool pool(threads);
    int rows = 0;
    const std::function<void(int)> decodeSlice = [&](int slice) {
        const int per = (rows + pool.slices() - 1) / pool.slices();
        const int end = std::min(rows, (slice + 1) * per);
        for (int j = slice * per; j < end; ++j) {
            const char* row = buf.data() + static_cast<size_t>(j) * d->recLen;
            if (row[0] == '*') continue;
            Record& rec = recs[j];
            if (aheadAll) {
                // `f` reads every field: decoded at once, no bytes kept.
                rec.takeDecoded(d->constDef, *d->decoder, row, ahead);
                d->loadMemos(rec, row);
            } else {
                d->takeRow(rec, row);
                rec.loadTaken(ahead);
            }
        }
    };
    constexpr int kSampleEvery = 64;   // rows between looks at what `f` read
    for (int first = 1; first <= total;) {
        const int want = std::min(chunkRows, total - first + 1);
        ssize_t got = preadAll(d->fd, buf.data(), static_cast<size_t>(want) * d->recLen,
                               d->headerLen + static_cast<off_t>(first - 1) * d->recLen);
        if (got < 0) throw TableError(QStringLiteral("No se pudo leer %1: %2").arg(d->path, sysError()));
        rows = static_cast<int>(got / d->recLen);
        if (rows == 0) return;
        pool.run(decodeSlice);
        int next = first + rows;
        int sampled = 0;
        for (int j = 0; j < rows; ++j) {
            if (buf[static_cast<size_t>(j) * d->recLen] == '*') continue;
            const int recno = first + j;
            d->writeLow = INT_MAX;
            const bool more = f(recno, recs[j]);
            if (sampled++ % kSampleEvery == 0)
                for (int i = 0; i < n; ++i)
                    if (!read[i] && !isMemoType(d->layout[i].type) && recs[j].isLoaded(i)) {
                        read[i] = 1;
                        ahead.push_back(i);
                        aheadAll = static_cast<int>(ahead.size()) == d->plainFieldCount();
                    }
            if (!more) return;
            if (d->writeLow > recno && d->writeLow < first + rows) {
                next = recno + 1;
                break;
            }
        }
        first = next;
    }
}

}  // namespace data
