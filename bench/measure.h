#pragma once
// Shared pieces of the benchmarks: timing, the kernel copy every figure is
// compared with, peak memory per phase, and the table of figures.

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace bench {

inline double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The yardstick every figure is set against: the kernel's own copy of the
// same bytes (copy_file_range, else sendfile, else a read/write loop where
// neither is possible), with `sync` followed by fsync, so that the copy is
// on the disk before it returns. Returns the bytes copied.
inline long long kernelCopy(const QString& from, const QString& to, bool sync = false) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return 0;
    }
    struct stat st {};
    ::fstat(in, &st);
    const long long size = st.st_size;
    long long total = 0;
    while (total < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - total), 0);
        if (n <= 0) break;
        total += n;
    }
    while (total < size) {
        off_t at = total;
        const ssize_t n = ::sendfile(out, in, &at, static_cast<size_t>(size - total));
        if (n <= 0) break;
        total += n;
    }
    if (total < size) {
        std::vector<char> buf(1 << 20);
        ::lseek(in, total, SEEK_SET);
        ::lseek(out, total, SEEK_SET);
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0; total += n)
            if (::write(out, buf.data(), static_cast<size_t>(n)) != n) break;
    }
    if (sync) ::fsync(out);
    ::close(in);
    ::close(out);
    return total;
}

// Profiling one step: with BENCH_PERF_CTL naming the control fifo of
// `perf record --control=fifo:<fifo> -D -1`, the profile covers only what
// runs between profile(true) and profile(false).
inline void profile(bool on) {
    const QByteArray ctl = qgetenv("BENCH_PERF_CTL");
    if (ctl.isEmpty()) return;
    const int fd = ::open(ctl.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const char* cmd = on ? "enable\n" : "disable\n";
    if (::write(fd, cmd, std::char_traits<char>::length(cmd)) < 0) {
    }
    ::close(fd);
}

// The best of three kernel copies of `files` into `folder` (each copy
// replacing the last), in seconds.
inline double copyTime(const std::vector<QString>& files, const QString& folder, bool sync) {
    ::mkdir(QFile::encodeName(folder).constData(), 0755);
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        best = std::min(best, seconds([&] {
            for (const QString& f : files) {
                const QString name = f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
                kernelCopy(f, folder + QLatin1Char('/') + name, sync);
            }
        }));
    }
    return best;
}

// Peak resident memory: the whole process's (getrusage), and the peak of
// one phase, measured from a reset of the kernel's high-water mark.
inline long processPeakKb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

inline long statusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    const size_t n = std::char_traits<char>::length(key);
    while (std::fgets(line, sizeof line, f))
        if (std::string(line).compare(0, n, key) == 0) {
            v = std::atol(line + n);
            break;
        }
    std::fclose(f);
    return v;
}

// Resets the high-water mark to the present size; false where the kernel
// does not allow it (the phase figures then are the process's peak).
inline bool resetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Peak of a phase: the high-water mark since its start, and how much it
// rose above the size at the start (what the phase itself added).
struct PhasePeak {
    long startKb = 0;
    bool reset = false;
    void begin() {
        reset = resetPeak();
        startKb = statusKb("VmRSS:");
    }
    long peakKb() const { return reset ? statusKb("VmHWM:") : processPeakKb(); }
    long addedKb() const { return std::max(0L, peakKb() - startKb); }
};

// Runs `f` in a child process of its own, so that the peak memory of each
// size is measured apart; the figures (plain data) come back through a pipe.
template <class T>
bool inChild(const std::function<bool(T&)>& f, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        T figures{};
        const bool ok = f(figures);
        if (ok && ::write(fds[1], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) _exit(1);
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    ssize_t got = 0;
    for (ssize_t r; got < static_cast<ssize_t>(sizeof out) &&
                    (r = ::read(fds[0], reinterpret_cast<char*>(&out) + got, sizeof out - got)) > 0;)
        got += r;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got == static_cast<ssize_t>(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One line of figures: the step, then for each size its time, the kernel
// copy of the same bytes, the ratio, whether the target holds, and the phase's peak.
struct Cell {
    double secs = 0, copy = 0;
    long peakKb = 0, addedKb = 0;
};

constexpr int kCellWidth = 50;
inline void printCell(const char* text) { std::printf(" | %-*s", kCellWidth, text); }

inline void printHeader(const char* what, const std::vector<int>& sizes) {
    std::printf("%-34s", what);
    for (int n : sizes) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%7d: time    copy   ratio targt peak (+step)", n);
        printCell(buf);
    }
    std::printf("\n");
}

inline void printLine(const char* what, const std::vector<Cell>& cells, double target) {
    std::printf("%-34s", what);
    for (const Cell& c : cells) {
        const double ratio = c.copy > 0 ? c.secs / c.copy : 0;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%7.3f s %7.3f s %5.2fx %-5s %4ld MB (+%3ld)", c.secs, c.copy, ratio,
                      target <= 0 ? "" : (ratio <= target ? "ok" : "ABOVE"), c.peakKb / 1024, c.addedKb / 1024);
        printCell(buf);
    }
    std::printf("\n");
}

// The growth from one size to the next: time per row of each size.
inline void printPerRow(const char* what, const std::vector<Cell>& cells, const std::vector<int>& sizes) {
    std::printf("%-34s", what);
    for (size_t i = 0; i < cells.size(); ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%8.3f us a row", cells[i].secs / sizes[i] * 1e6);
        printCell(buf);
    }
    std::printf("\n");
}

}  // namespace bench
