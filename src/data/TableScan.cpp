// Scans: the live rows of a table in storage order, and forEach, which
// decodes a large table on several threads.

#include "TableImpl.h"
#include "SlicePool.h"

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

constexpr int kParallelRows = 4096;

// A chunk of consecutive rows read for forEach, with their records.
struct ScanChunk {
    std::vector<char> buf;
    std::vector<Record> recs;
    int first = 0, rows = 0;
    std::vector<int> ahead;   // fields its records decode at once
    bool aheadAll = false;    // ... which are all the fields but memos
};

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
    // A large table read without the lock, in chunks of rows: while `f`
    // is given the records of one chunk in storage order, the next chunk is
    // read and its records take their bytes on other threads, decoding at
    // once the fields that `f` read so far (the others are decoded when `f`
    // asks for them). When `f` writes a row that is still to come, what was
    // read ahead is dropped and reading starts again after the row it was
    // given.
    const int chunkRows = std::max(1, kChunkBytes / d->recLen);
    d->flushSiblings();
    ScanChunk chunks[2];
    for (ScanChunk& c : chunks) {
        c.buf.resize(static_cast<size_t>(chunkRows) * d->recLen);
        c.recs.resize(static_cast<size_t>(chunkRows));
    }
    std::vector<int> ahead;   // fields `f` was seen to read
    bool aheadAll = false;
    std::vector<unsigned char> read(static_cast<size_t>(n), 0);
    ScanChunk* decoding = nullptr;
    const std::function<void(int)> decodeSlice = [&](int slice) {
        ScanChunk& c = *decoding;
        const int per = (c.rows + threads - 1) / threads;
        const int end = std::min(c.rows, (slice + 1) * per);
        for (int j = slice * per; j < end; ++j) {
            const char* row = c.buf.data() + static_cast<size_t>(j) * d->recLen;
            if (row[0] == '*') continue;
            Record& rec = c.recs[j];
            if (c.aheadAll) {
                // `f` reads every field: decoded at once, no bytes kept.
                rec.takeDecoded(d->constDef, *d->decoder, row, c.ahead);
                d->loadMemos(rec, row);
            } else {
                d->takeRow(rec, row);
                rec.loadTaken(c.ahead);
            }
        }
    };
    SlicePool pool(threads);   // after what its jobs use: it waits for them when it goes
    // Reads the chunk of rows from `first` on; false past the end.
    auto load = [&](ScanChunk& c, int first) {
        c.first = first;
        c.rows = 0;
        if (first > total) return false;
        const int want = std::min(chunkRows, total - first + 1);
        ssize_t got = preadAll(d->fd, c.buf.data(), static_cast<size_t>(want) * d->recLen,
                               d->headerLen + static_cast<off_t>(first - 1) * d->recLen);
        if (got < 0) throw TableError(failure("leer", d->path));
        c.rows = static_cast<int>(got / d->recLen);
        return c.rows > 0;
    };
    auto launch = [&](ScanChunk& c) {
        c.ahead = ahead;
        c.aheadAll = aheadAll;
        decoding = &c;
        pool.start(decodeSlice);
    };
    constexpr int kSampleEvery = 64;   // rows between looks at what `f` read
    ScanChunk* cur = &chunks[0];
    ScanChunk* next = &chunks[1];
    if (!load(*cur, 1)) return;
    launch(*cur);
    pool.wait();
    for (;;) {
        bool nextStarted = false;   // `next` read and being decoded
        bool nextEmpty = false;     // ... or found past the end
        int restart = 0;
        int sampled = 0;
        for (int j = 0; j < cur->rows; ++j) {
            if (cur->buf[static_cast<size_t>(j) * d->recLen] == '*') continue;
            const int recno = cur->first + j;
            if (j + 1 < cur->rows) cur->recs[j + 1].prefetch();
            d->writeLow = INT_MAX;
            const bool more = f(recno, cur->recs[j]);
            if (sampled++ % kSampleEvery == 0)
                for (int i = 0; i < n; ++i)
                    if (!read[i] && !isMemoType(d->layout[i].type) && cur->recs[j].isLoaded(i)) {
                        read[i] = 1;
                        ahead.push_back(i);
                        aheadAll = static_cast<int>(ahead.size()) == d->plainFieldCount();
                    }
            if (!more) return;
            const int readUpTo = nextStarted ? next->first + next->rows : cur->first + cur->rows;
            if (d->writeLow > recno && d->writeLow < readUpTo) {
                restart = recno + 1;
                break;
            }
            // Once `f` has shown what it reads, the next chunk is prepared.
            if (!nextStarted && !nextEmpty) {
                if (load(*next, cur->first + cur->rows)) {
                    launch(*next);
                    nextStarted = true;
                } else {
                    nextEmpty = true;
                }
            }
        }
        if (nextStarted) pool.wait();
        if (restart) {
            if (!load(*cur, restart)) return;
            launch(*cur);
            pool.wait();
            continue;
        }
        if (!nextStarted) {
            if (nextEmpty || !load(*next, cur->first + cur->rows)) return;
            launch(*next);
            pool.wait();
        }
        std::swap(cur, next);
    }
}

}  // namespace data
