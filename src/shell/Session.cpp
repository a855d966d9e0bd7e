#include "Session.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

namespace {

// Entry `name` of `folder` matched without regard to letter case; empty
// when there is none. `name` must be a bare name (no folder part).
QString findEntry(const QString& folder, const QString& name, QDir::Filters filters) {
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return {};
    QDir dir(folder);
    if (!dir.exists()) return {};
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    for (const QString& entry : dir.entryList(filters | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

}  // namespace

QString Session::bmpFolder() const {
    return findEntry(rootFolder, QStringLiteral("bmp"), QDir::Dirs);
}

QString Session::picture(const QString& fileName) const {
    return findEntry(bmpFolder(), fileName, QDir::Files);
}

}  // namespace shell
