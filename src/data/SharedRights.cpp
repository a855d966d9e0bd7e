/*
 * Makes folders and adjusts owner group and mode bits through the POSIX calls, so that Qt paths
 * are first turned into native names. makeSharedPath climbs to the nearest existing folder and
 * creates downwards through makeSharedFolder, which hands each new folder to
 * takeFolderGroupRights. Failures come back as false, with errno put into words by systemReason.
 */
#include "SharedRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

QByteArray native(const QString& p) { return QFile::encodeName(p); }

}  // namespace

QString systemReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("no tiene permiso de escritura");
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EROFS: return QStringLiteral("el disco es de solo lectura");
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case ENOTDIR: return QStringLiteral("una parte de la ruta no es una carpeta");
    case EEXIST: return QStringLiteral("ya existe un archivo con ese nombre");
    case EDQUOT: return QStringLiteral("se agotó la cuota de disco del usuario");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool isOwnFile(const QString& path) {
    struct stat st {};
    // A link count above 1 means the same file has a second name somewhere, so it is refused like
    // a symbolic link, which lstat reports without following.
    return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool isOwnFolder(const QString& path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    struct stat st {};
    return ::lstat(native(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void takeFolderGroupRights(const QString& path) {
    struct stat self {}, parent {};
    const QString folder = QFileInfo(path).absolutePath();
    if (::lstat(native(path).constData(), &self) != 0 || S_ISLNK(self.st_mode)) return;
    if (::stat(native(folder).constData(), &parent) != 0) return;
    if (self.st_uid != ::geteuid()) return;   // only what this account made
    if (self.st_gid != parent.st_gid && ::chown(native(path).constData(), static_cast<uid_t>(-1), parent.st_gid) != 0) {
        // Not a member of the folder's group: the account's own group stays.
    }
    mode_t mode = self.st_mode & 07777;
    if (parent.st_mode & S_IWGRP) {
        if (S_ISDIR(self.st_mode)) {
            mode |= S_IRGRP | S_IWGRP | S_IXGRP;
            if (parent.st_mode & S_ISGID) mode |= S_ISGID;
        } else {
            // Group bits mirror the owner's: in a group-writable folder 0644 becomes 0664 and 0400
            // becomes 0440.
            if (mode & S_IRUSR) mode |= S_IRGRP;
            if (mode & S_IWUSR) mode |= S_IWGRP;
        }
    }
    // chown may have cleared the set-group bit: set the whole mode again.
    ::chmod(native(path).constData(), mode);
}

bool makeSharedFolder(const QString& path, QString* error) {
    QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink()) return true;
    if (::mkdir(native(path).constData(), 0777) != 0) {
        // errno is copied at once, because a later call may overwrite it.
        const int e = errno;
        if (error) *error = systemReason(e);
        return false;
    }
    takeFolderGroupRights(path);
    return true;
}

bool makeSharedPath(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir()) return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // The root is its own parent, which ends the recursion.
    if (parent == clean || !makeSharedPath(parent)) return false;
    // The second test accepts a folder that another process made in the meantime, and a link to a
    // folder.
    return makeSharedFolder(clean) || QFileInfo(clean).isDir();
}

}  // namespace data
