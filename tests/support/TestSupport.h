#pragma once
// Helpers shared by the tests: a private temporary folder, the source tree.

#include <QString>
#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// A fresh empty folder removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Root of the source tree (layouts, install pictures, fixtures).
QString sourceDir();

// Runs a program with arguments; returns its exit code, stdout in `out`.
int run(const QString& program, const QStringList& args, QString* out = nullptr,
        QString* err = nullptr);

// The table file `dbfPath` as another reader takes it: empty when its length
// is the header's length, the rows its header counts and the end marker,
// nothing past them; otherwise what is wrong.
QString wholeFileProblem(const QString& dbfPath);

// Runs `body` in a child process (forked, so that a limit it sets or a
// crash stays there) and returns the text it returned.
QString textFromChild(const std::function<QString()>& body);

}  // namespace testsupport

// Readable QString values in GoogleTest failure messages.
#include <ostream>
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
