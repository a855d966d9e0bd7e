#include "TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>

namespace testsupport {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/volminar-test-XXXXXX")) {}

QString sourceDir() {
    const char* s = std::getenv("VOLMINAR_SOURCE_DIR");
    return s ? QString::fromLocal8Bit(s) : QStringLiteral(VOLMINAR_SOURCE_DIR_DEFAULT);
}

int run(const QString& program, const QStringList& args, QString* out, QString* err) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) return -1;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace testsupport
