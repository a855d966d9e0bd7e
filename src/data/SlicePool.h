#pragma once
// Threads for work cut in slices (the table store's scans, the monthly run
// and the closing).

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace data {

// A few threads that run the slices of one job at a time, while the thread
// that started the job goes on with its own work until it waits for it.
class SlicePool {
public:
    explicit SlicePool(int slices) : slices_(slices) {
        for (int i = 0; i < slices_; ++i) workers_.emplace_back([this, i] { work(i); });
    }
    ~SlicePool() {
        {
            // A job still running finishes first: it uses its caller's data.
            std::unique_lock<std::mutex> l(m_);
            done_.wait(l, [this] { return pending_ == 0; });
            stop_ = true;
        }
        go_.notify_all();
        for (auto& t : workers_) t.join();
    }
    int slices() const { return slices_; }
    void start(const std::function<void(int)>& job) {
        {
            std::lock_guard<std::mutex> g(m_);
            job_ = &job;
            pending_ = slices_;
            ++generation_;
            error_ = nullptr;
        }
        go_.notify_all();
    }
    // Starts `job` and waits for it.
    void run(const std::function<void(int)>& job) {
        start(job);
        wait();
    }
    // Waits for the job started last; an error of one of its slices is thrown here.
    void wait() {
        std::unique_lock<std::mutex> l(m_);
        done_.wait(l, [this] { return pending_ == 0; });
        job_ = nullptr;
        if (error_) {
            std::exception_ptr e = error_;
            error_ = nullptr;
            std::rethrow_exception(e);
        }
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
            if (--pending_ == 0) done_.notify_all();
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

}  // namespace data
