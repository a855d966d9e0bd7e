/*
 * Gives the tests a private folder, the source root, a check of a table file's length against its
 * own header, and two ways to use another process: a forked copy that sends text back through a
 * pipe, and an external program run to its end. Problems are reported in the returned value.
 */
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/volminar-test-XXXXXX")) {}

QString sourceDir() {
    const char* s = std::getenv("VOLMINAR_SOURCE_DIR");
    return s ? QString::fromLocal8Bit(s) : QStringLiteral(VOLMINAR_SOURCE_DIR_DEFAULT);
}

QString wholeFileProblem(const QString& dbfPath) {
    QFile f(dbfPath);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("%1 cannot be read").arg(dbfPath);
    const QByteArray h = f.read(12);
    if (h.size() < 12) return QStringLiteral("%1 has no header").arg(dbfPath);
    // Reads little-endian numbers from the top byte down: bytes 2C 01 give 1 * 256 + 44 = 300.
    auto le = [&](int at, int n) {
        qint64 v = 0;
        for (int i = n - 1; i >= 0; --i) v = v * 256 + static_cast<uchar>(h[at + i]);
        return v;
    };
    const qint64 count = le(4, 4), headerLen = le(8, 2), recLen = le(10, 2);
    // A 97-byte header with 3 rows of 20 bytes expects 97 + 60 + 1 = 158.
    const qint64 expected = headerLen + count * recLen + 1;
    if (f.size() == expected) return {};
    return QStringLiteral("%1 is %2 bytes long, its header counts %3 rows (%4 bytes)")
        .arg(dbfPath)
        .arg(f.size())
        .arg(count)
        .arg(expected);
}

QString textFromChild(const std::function<QString()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = body().toUtf8();
        const bool ok = ::write(fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size();
        ::_exit(ok ? 0 : 2);
    }
    ::close(fds[1]);
    // The pipe is drained before waitpid, since a child with more text than the pipe holds blocks
    // in write until it is read.
    QByteArray got;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<int>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return QString::fromUtf8(got);
}

int run(const QString& program, const QStringList& args, QString* out, QString* err) {
    QProcess p;
    p.start(program, args);
    // A program that cannot start gives -1 too, with out and err untouched.
    if (!p.waitForFinished(120000)) return -1;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace testsupport
