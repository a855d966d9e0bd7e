// Table files: opening, creating, erasing and finding them by name, reading
// a file's structure and header, the file helpers of the store, the intact
// check and temporary tables.

#include "TableImpl.h"
#include "SharedRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace detail {

QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The reason comes from errno as it stands at the moment of the call.
QString failure(const char* action, const QString& path) {
    return fileFailureText(QLatin1String(action), path, errno);
}

// Repeats pread until n bytes are in or the file ends. A result below n therefore means end of
// file, and -1 a real error; callers compare the result with the length they asked for.
ssize_t preadAll(int fd, void* buf, size_t n, off_t off) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

// Returning means that the n bytes were handed to the system, since a partial write is continued
// from where it stopped and an error throws.
void pwriteAll(int fd, const void* buf, size_t n, off_t off, const QString& path) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, off + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw TableError(failure("grabar", path));
        }
        done += static_cast<size_t>(r);
    }
}

QByteArray nativePath(const QString& p) { return QFile::encodeName(p); }

// Names are joined to a folder to make a path, so separators and dot names, which could lead out
// of that folder, are refused.
void checkBareName(const QString& name) {
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == ".." ||
        name.contains(QChar(0)))
        throw TableError(QStringLiteral("Nombre de tabla no válido: \"%1\"").arg(name));
}

void fsyncFolder(const QString& folder) {
    // A rename lasts through a power cut once its folder is synced as well. A folder that cannot
    // be opened is passed over without an error.
    int dfd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The file is made in the destination folder so that a later rename stays on one file system.
// Process id and random digits keep names apart, as in .CLIENTES.create-4711-1a2b3c4d.tmp;
// fileLabel recognises this shape, so the two must change together.
QString tempPathIn(const QString& folder, const QString& name, const char* what) {
    return QDir(folder).filePath(QStringLiteral(".%1.%2-%3-%4.tmp")
                                     .arg(name, QLatin1String(what))
                                     .arg(::getpid())
                                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

// Stamps the date of the last update into a header.
void stampDate(char* h) {
    QDate today = QDate::currentDate();
    // The year is kept in one byte as years since 1900: 2024 is stored as 124.
    h[1] = static_cast<char>(today.year() - 1900);
    h[2] = static_cast<char>(today.month());
    h[3] = static_cast<char>(today.day());
}

}  // namespace detail

namespace {

struct NewFiles {
    std::mutex m;
    std::map<QString, QString> tableOf;   // work table name (upper case) -> table
};
NewFiles& newFiles() {
    // Allocated once and not deleted, so it can still be used while static objects are destroyed
    // at exit.
    static auto* f = new NewFiles;
    return *f;
}

}  // namespace

void nameNewFile(const QString& workName, const QString& table) {
    std::lock_guard<std::mutex> g(newFiles().m);
    // An empty table name withdraws the entry. Keys are in upper case because fileLabel looks them
    // up that way.
    if (table.isEmpty()) newFiles().tableOf.erase(workName.toUpper());
    else newFiles().tableOf[workName.toUpper()] = table.toUpper();
}

QString fileLabel(const QString& path) {
    const QString file = QFileInfo(path).fileName();
    // The table name is what stands between the leading dot and the last part:
    // .CLIENTES.create-4711-1a2b3c4d.tmp gives CLIENTES.
    static const QRegularExpression rebuild(QStringLiteral("^\\.(.+)\\.[a-z]+-\\d+-[0-9A-Fa-f]{8}\\.tmp$"));
    // An underscore and seven characters is the form TempTable gives its names. This test comes
    // before the extensions, or a work file ending in DBF would be announced as an ordinary table.
    static const QRegularExpression work(QStringLiteral("^_[A-Za-z0-9]{7}\\."));
    if (const auto m = rebuild.match(file); m.hasMatch())
        return QStringLiteral("el archivo nuevo de la tabla %1").arg(m.captured(1).toUpper());
    if (work.match(file).hasMatch()) {
        std::lock_guard<std::mutex> g(newFiles().m);
        const auto it = newFiles().tableOf.find(QFileInfo(path).completeBaseName().toUpper());
        if (it != newFiles().tableOf.end()) return QStringLiteral("el archivo nuevo de la tabla %1").arg(it->second);
        return QStringLiteral("una tabla de trabajo (%1)").arg(file.toUpper());
    }
    const QString base = QFileInfo(path).completeBaseName().toUpper();
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("DBF")) return QStringLiteral("la tabla %1").arg(base);
    if (ext == QLatin1String("FPT") || ext == QLatin1String("DBT"))
        return QStringLiteral("el archivo de memos de la tabla %1").arg(base);
    if (ext == QLatin1String("CDX")) return QStringLiteral("el índice de la tabla %1").arg(base);
    if (ext == QLatin1String("JRN")) return QStringLiteral("el diario de la operación (%1)").arg(file);
    return QStringLiteral("el archivo %1").arg(file);
}

// The action is a Spanish infinitive that fits after "No se pudo". With "grabar", CLIENTES.DBF and
// ENOSPC the text reads: No se pudo grabar la tabla CLIENTES: el disco está lleno.
QString fileFailureText(const QString& action, const QString& path, int error) {
    QString why;
    switch (error) {
    case ENOSPC:
    case EDQUOT: why = QStringLiteral("el disco está lleno"); break;
    case EFBIG: why = QStringLiteral("el archivo llegó al tamaño máximo que admite el sistema"); break;
    case EACCES:
    case EPERM: why = QStringLiteral("no tiene permiso para hacerlo en la carpeta %1").arg(QFileInfo(path).absolutePath()); break;
    case EROFS: why = QStringLiteral("la carpeta %1 es de solo lectura").arg(QFileInfo(path).absolutePath()); break;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: why = QStringLiteral("otro programa lo tiene tomado"); break;
    case ENOENT: why = QStringLiteral("el archivo no existe"); break;
    case EIO: why = QStringLiteral("el disco no respondió (error de entrada y salida)"); break;
    default: why = QStringLiteral("error del sistema %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    // The three texts go in with one call, so a percent sign in a file name is not taken for
    // another marker.
    return QStringLiteral("No se pudo %1 %2: %3.").arg(action, fileLabel(path), why);
}

namespace {

bool isVfp(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

// The first bytes xBase programs write in a table's header.
bool isTableVersion(uint8_t v) {
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43:
    case 0x63: case 0x7B: case 0x83: case 0x8B: case 0x8E: case 0xB3: case 0xCB: case 0xE5: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

}  // namespace

// A rename puts a different file under the old name, with its own group and mode. Copying them
// from the old file first lets the users who shared the table go on using it.
void Table::keepPermissions(const QString& oldPath, const QString& newPath) {
    struct stat st {};
    if (oldPath.isEmpty() || ::stat(nativePath(oldPath).constData(), &st) != 0) {
        // A new table: the rights of the folder it is made in.
        takeFolderGroupRights(newPath);
        return;
    }
    const QByteArray np = nativePath(newPath);
    // The group first: changing it may clear the set-group bit, set again after.
    if (::chown(np.constData(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a member of that group: the file keeps the running user's.
    }
    ::chmod(np.constData(), st.st_mode & 07777);
}

namespace {

// The memo file beside table file `dbf` (empty when it has none, or when
// `dbf` is not a table file).
QString memoBeside(const QString& dbf) {
    const QFileInfo fi(dbf);
    if (fi.suffix().compare(QLatin1String("DBF"), Qt::CaseInsensitive) != 0) return {};
    return Table::findFile(fi.path(), fi.completeBaseName(), QStringLiteral("FPT"));
}

void renameFile(const QString& from, const QString& to) {
    // The target is the old file here, so its rights pass to the new one before the rename and the
    // new file appears under its name with them in place.
    Table::keepPermissions(to, from);
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        throw TableError(failure("reemplazar", to));
}

}  // namespace

// Moves a rebuilt table and its memo file over the old pair, table first. If a run stops between
// the two renames, calling again with the same names finds the memo alone and moves just that.
// With neither file present it throws.
void Table::renameOver(const QString& from, const QString& to) {
    const QString memo = memoBeside(from);
    const bool whole = QFileInfo::exists(from);
    if (!whole && memo.isEmpty()) throw TableError(QStringLiteral("No existe el archivo nuevo de %1").arg(fileLabel(to)));
    if (whole) {
        // Both files reach the disk before either is renamed; otherwise a power cut could leave
        // the final name on a file whose contents were not yet written.
        syncFileToDisk(from);
        if (!memo.isEmpty()) syncFileToDisk(memo);
        renameFile(from, to);
    }
    if (!memo.isEmpty()) {
        const QFileInfo t(to);
        // An existing memo file is replaced under its own spelling, such as clientes.fpt. Using
        // upper case regardless would leave two memo files that differ in case.
        QString old = findFile(t.path(), t.completeBaseName(), QStringLiteral("FPT"));
        if (old.isEmpty()) old = t.path() + QLatin1Char('/') + t.completeBaseName() + QStringLiteral(".FPT");
        renameFile(memo, old);
    }
    fsyncFolder(QFileInfo(to).path());
}

Table::Impl::~Impl() {
    // A window still dirty is taken out of the global count; nothing is written here.
    if (isDirty()) gDirtyWindows.fetch_sub(1);
    unregisterFile();
    // Closing the descriptor also gives up the lock that open() took on the open marker.
    if (fd >= 0) ::close(fd);
    if (memoFd >= 0) ::close(memoFd);
}

// --- structure ------------------------------------------------------------

void Table::Impl::readStructure() {
    // The header is read before the size is taken: a writer elsewhere
    // writes its rows before the count, so a count read first never
    // exceeds the rows of a size measured after it.
    qint64 size = 0;
    auto measure = [&] {
        struct stat st {};
        ::fstat(fd, &st);
        size = st.st_size;
    };
    // Damage does not throw: the table still opens, for reading, with whatever could be
    // understood. The first reason is kept, as later ones often follow from it.
    auto damaged = [&](const QString& why) {
        if (damage.isEmpty())
            damage = QStringLiteral("La tabla %1 está dañada (%2); se abre solo para lectura.").arg(path, why);
        readOnly = true;
    };
    def = std::make_shared<TableDef>();
    def->name = name;
    char h[32];
    if (preadAll(fd, h, 32, 0) != 32) {
        damaged(QStringLiteral("el encabezado está incompleto"));
        headerLen = 32;
        header = QByteArray(32, '\0');
        return;
    }
    version = static_cast<uint8_t>(h[0]);
    if (!isTableVersion(version)) {
        damaged(QStringLiteral("su primer byte, 0x%1, no es el de una tabla")
                    .arg(QString::number(version, 16).toUpper().rightJustified(2, QLatin1Char('0'))));
        headerLen = 32;
        header = QByteArray(h, 32);
        count = fileCount = 0;
        return;
    }
    // The count is an unsigned 32-bit number in the file and an int here, so larger values are
    // held at INT_MAX; the comparison with the file size below then corrects them.
    fileCount = static_cast<int>(std::min<uint32_t>(le32(h + 4), INT_MAX));
    headerLen = le16(h + 8);
    recLen = le16(h + 10);
    counter = le32(h + kCounterOffset);
    cp = cp::fromHeaderByte(static_cast<uint8_t>(h[29]));
    measure();
    // The smallest header is 32 fixed bytes and the end mark, and a row has at least its deletion
    // flag. A zero row length would also break the division that counts the rows.
    if (headerLen < 33 || recLen < 1 || headerLen > size) {
        damaged(QStringLiteral("el encabezado no es válido"));
        header = QByteArray(h, 32);
        headerLen = std::max(headerLen, 32);
        recLen = std::max(recLen, 1);
        count = fileCount = 0;
        return;
    }
    header.resize(headerLen);
    if (preadAll(fd, header.data(), headerLen, 0) != headerLen) {
        damaged(QStringLiteral("el encabezado está incompleto"));
        return;
    }
    int offset = 1;
    for (int p = 32; p + 32 <= headerLen; p += 32) {
        const char* f = header.constData() + p;
        // 0x0D ends the field list. Without it the loop stops where no full 32-byte description
        // fits in the header.
        if (static_cast<uint8_t>(f[0]) == 0x0D) break;
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f[11])));
        int width = static_cast<uint8_t>(f[16]);
        int dec = static_cast<uint8_t>(f[17]);
        // Here the decimals byte is the high part of the width: width 44 with decimals 1 means 1 *
        // 256 + 44 = 300 characters. The versions in isVfp do not use it this way.
        if (type == 'C' && dec > 0 && !isVfp(version)) {  // long character field
            width += dec * 256;
            dec = 0;
        }
        QByteArray rawName(f, static_cast<int>(strnlen(f, 11)));
        QString fname = QString::fromLatin1(rawName).trimmed().toUpper();
        static const char* kTypes = "CNFDLMIBYTGPV0QW@+O";
        // A number with as many decimals as its width leaves no place for the point, as in N 5,5.
        const bool badDecimals = (type == 'N' || type == 'F') && dec > 0 && dec >= width;
        // The test against recLen keeps fields inside the row, which the decoders rely on when
        // they read without a check of their own. Reading stops at the first bad description,
        // because the offsets after it would be unknown; earlier fields stay usable.
        if (fname.isEmpty() || width <= 0 || !std::strchr(kTypes, type) || offset + width > recLen || badDecimals) {
            damaged(QStringLiteral("la descripción del campo %1 no es válida").arg(def->fields.size() + 1));
            break;
        }
        // System fields take room in the row but are hidden from the structure. They go into
        // neither def->fields nor layout, so one index means the same field in both.
        bool system = (static_cast<uint8_t>(f[18]) & 0x01) != 0 || type == '0';
        if (system) systemFields.push_back({offset, width, type, dec});
        else {
            FieldDef fd2;
            fd2.name = fname;
            fd2.type = type;
            fd2.width = width;
            fd2.decimals = dec;
            def->fields.push_back(fd2);
            layout.push_back({offset, width, type, dec});
            if (isMemoType(type)) hasMemoFields = true;
        }
        // Hidden fields advance the offset too, or the fields after them would be read from the
        // wrong place.
        offset += width;
    }
    if (def->fields.empty() && damage.isEmpty()) damaged(QStringLiteral("no tiene campos"));
    // The division drops an incomplete last row and the end mark. With a 97-byte header, 20-byte
    // rows and 158 bytes in the file, 61 / 20 gives 3 rows.
    physRows = static_cast<int>(std::min<qint64>((size - headerLen) / recLen, INT_MAX));
    // Fewer rows than the header counts means the file was cut, and the count is lowered to what
    // is there. Extra rows beyond the count are accepted and left out.
    if (fileCount > physRows) {
        damaged(QStringLiteral("el encabezado cuenta %1 registros y el archivo tiene %2 completos")
                    .arg(fileCount)
                    .arg(physRows));
        fileCount = physRows;
    }
    count = fileCount;
    // Field positions are sorted by kind once, at opening, into numbers, plain text and the rest.
    for (int i = 0; i < static_cast<int>(layout.size()); ++i)
        (layout[i].type == 'N' || layout[i].type == 'F' ? numberFields
         : layout[i].type == 'C'                       ? charFields
                                                       : otherFields)
            .push_back(i);
    // A new row is spaces, which also marks it as not deleted; hidden system fields start as zero
    // bytes instead.
    blankRow.assign(recLen, ' ');
    for (const FieldLayout& l : systemFields)
        if (l.offset + l.width <= recLen) std::memset(blankRow.data() + l.offset, 0, l.width);
    if (hasMemoFields || version == 0x83 || version == 0x8B || version == 0xF5) openMemo();
    // The pointer check reads through the rows, so it runs when nothing else has been found wrong.
    if (hasMemoFields && memoFd >= 0 && damage.isEmpty()) checkMemoPointers();
}

// Every memo pointer of the rows points inside the memo file: a table whose
// pointers lead past its end was cut or mixed with another file's memos.
void Table::Impl::checkMemoPointers() {
    struct stat st {};
    if (::fstat(memoFd, &st) != 0) return;
    const qint64 size = st.st_size;
    std::vector<int> memo;
    for (int i = 0; i < static_cast<int>(layout.size()); ++i)
        if (isMemoType(layout[i].type)) memo.push_back(i);
    // A row longer than the chunk still gets a buffer of its own size, because at least one row is
    // read at a time.
    const int perChunk = std::max(1, kChunkBytes / recLen);
    std::vector<char> buf(static_cast<size_t>(perChunk) * recLen);
    // Rows are numbered from 1, so row r starts at headerLen + (r - 1) * recLen: with a 97-byte
    // header and 20-byte rows, row 3 starts at 137.
    for (int first = 1; first <= fileCount; first += perChunk) {
        const int n = std::min(perChunk, fileCount - first + 1);
        const ssize_t got = preadAll(fd, buf.data(), static_cast<size_t>(n) * recLen,
                                     headerLen + static_cast<off_t>(first - 1) * recLen);
        if (got < static_cast<ssize_t>(n) * recLen) return;
        for (int r = 0; r < n; ++r) {
            const char* row = buf.data() + static_cast<size_t>(r) * recLen;
            for (int i : memo) {
                const FieldLayout& l = layout[i];
                const qint64 block = memoBlockAt(row + l.offset, l.width);
                // Block 0 means the row has no memo. Other blocks start at block * memoBlock: with
                // 64-byte blocks and a 640-byte file, block 9 starts at 576 and is accepted, while
                // block 10 starts at 640, the very end, and is not.
                if (block != 0 && block * memoBlock >= size) {
                    damage = QStringLiteral("La tabla %1 está dañada (el registro %2 señala un memo fuera del archivo "
                                            "de memos); se abre solo para lectura.")
                                 .arg(path)
                                 .arg(first + r);
                    readOnly = true;
                    return;
                }
            }
        }
    }
}

// --- header state ---------------------------------------------------------

void Table::Impl::refreshHeader() {
    // A damaged table keeps the counts readStructure settled on, since its header cannot be relied
    // on.
    if (fd < 0 || !damage.isEmpty()) return;
    flushSiblings();
    char h[32];
    // A short or failed read leaves the previous counts in place.
    if (preadAll(fd, h, 32, 0) != 32) return;
    int n = static_cast<int>(std::min<uint32_t>(le32(h + 4), INT_MAX));
    counter = le32(h + kCounterOffset);
    // The size is measured again just when the header counts more rows than were known, which
    // spares a system call on most refreshes. If 100 rows were known and the header says 103, the
    // file is measured and the count held to the complete rows found.
    if (n > physRows) {
        struct stat st {};
        ::fstat(fd, &st);
        physRows = static_cast<int>(std::clamp<qint64>((st.st_size - headerLen) / recLen, 0, INT_MAX));
        n = std::min(n, physRows);
    }
    fileCount = count = n;
}

// The Impl points back to the Table that owns it, so the pointer lasts as long as the Impl is held
// here.
Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)) { d->owner = this; }

Table::~Table() {
    if (d && d->lockDepth > 0) {
        // Nested locks are brought down to one level so that a single unlock() ends them. Its
        // errors are swallowed because a destructor must not throw.
        d->lockDepth = 1;
        try {
            d->unlock();
        } catch (...) {
        }
    }
}

QString Table::findFile(const QString& folder, const QString& name, const QString& ext) {
    checkBareName(name);
    const QString wanted = name + '.' + ext;
    QDir dir(folder);
    // The upper-case name is tried first, which costs one lookup and makes it win over other
    // spellings. Otherwise the folder is listed and compared without regard to case; an empty
    // result means not found.
    const QString upper = dir.filePath(wanted.toUpper());
    if (QFileInfo(upper).isFile()) return upper;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return QString();
}

bool Table::exists(const QString& folder, const QString& name) { return !findFile(folder, name).isEmpty(); }

// Opens the file, takes its share or exclusive lock, makes sure it is still the file under that
// name, and then reads the structure. Damage found in the structure does not stop the opening; a
// missing file or a refused lock throws.
std::unique_ptr<Table> Table::open(const QString& folder, const QString& name, OpenMode mode) {
    checkBareName(name);
    auto d = std::make_unique<Impl>();
    d->folder = folder;
    d->name = name.toUpper();
    d->exclusive = mode == OpenMode::Exclusive;
    for (int attempt = 0;; ++attempt) {
        d->path = findFile(folder, name);
        if (d->path.isEmpty())
            throw TableError(QStringLiteral("No existe la tabla %1 en %2").arg(d->name, folder));
        const QByteArray np = nativePath(d->path);
        // Reset on each round, because a retry may find a different file with other rights.
        d->readOnly = false;
        int fd = ::open(np.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            fd = ::open(np.constData(), O_RDONLY | O_CLOEXEC);
            d->readOnly = true;
        }
        if (fd < 0) throw TableError(failure("abrir", d->path));
        // A write lock needs a descriptor open for writing, so a read-only file cannot be held
        // exclusively.
        if (d->exclusive && d->readOnly) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 es de solo lectura y no se puede usar en exclusiva").arg(d->path));
        }
        bool locked = false;
        try {
            // Shared users hold a read lock on one marker byte and an exclusive user a write lock,
            // so shared users coexist and an exclusive one keeps out the rest. The lock lasts as
            // long as the descriptor.
            locked = ofdLock(fd, d->exclusive ? F_WRLCK : F_RDLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (d->exclusive) {
            if (!locked) {
                ::close(fd);
                throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(d->name));
            }
        } else if (!locked) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 está en uso exclusivo por otro usuario").arg(d->name));
        }
        // A pack or zap elsewhere may have renamed a new file over this one.
        struct stat a {}, b {};
        // Device and inode tell whether the name still leads to the locked file. If it was
        // replaced between open and lock, the lock is on a file with no name, and the loop starts
        // again.
        if (::fstat(fd, &a) == 0 && ::stat(np.constData(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            d->fd = fd;
            break;
        }
        ::close(fd);
        // Attempts count from 0, so the error comes after the 22nd file that did not match.
        if (attempt > 20) throw TableError(QStringLiteral("No se pudo abrir %1").arg(d->path));
    }
    d->registerFile();
    d->readStructure();
    d->constDef = d->def;
    {
        // The decoder has its own copy of the layout and code page and is shared by pointer, so a
        // record that holds it does not depend on the table staying open.
        auto dec = std::make_shared<StoredRowDecoder>();
        dec->layout = d->layout;
        dec->cp = d->cp;
        d->decoder = std::move(dec);
    }
    // Tags come from the definition declared for this table name, not from the file, and are added
    // one by one so that one failure does not lose the others.
    if (const TableDef* declared = findTableDef(d->name)) {
        for (const TagDef& t : declared->tags) {
            try {
                d->addTag(t);
            } catch (const TableError&) {
                // A tag over a field this file lacks is left out.
            }
        }
    }
    return std::unique_ptr<Table>(new Table(std::move(d)));
}

// The definition is checked before the disk is touched. The header is then built in memory, and
// the memo file and the table are each written to a temporary file and renamed into place.
void Table::create(const QString& folder, const TableDef& def, bool replace) {
    checkBareName(def.name);
    const QString upperName = def.name.toUpper();
    if (def.fields.empty()) throw TableError(QStringLiteral("La tabla %1 no tiene campos").arg(upperName));
    bool memo = false;
    int recLen = 1;
    QStringList seen;
    for (const FieldDef& f : def.fields) {
        const QString n = f.name.toUpper();
        // The name slot has 11 bytes, so ten characters leave room for the closing zero.
        // Duplicates are compared in upper case: Name and NAME clash.
        bool ok = !n.isEmpty() && n.size() <= 10 && !seen.contains(n);
        for (QChar c : n) ok = ok && c.unicode() < 128 && (c.isLetterOrNumber() || c == '_');
        switch (f.type) {
        case 'C': ok = ok && f.width >= 1 && f.width <= 254; break;
        case 'N': case 'F': ok = ok && f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals < f.width; break;
        case 'D': ok = ok && f.width == 8; break;
        case 'L': ok = ok && f.width == 1; break;
        // A memo field may be declared 4 or 10 wide, but it is written as 10, and the row length
        // and offsets below count it so.
        case 'M': ok = ok && (f.width == 10 || f.width == 4); memo = true; break;
        default: ok = false;
        }
        if (!ok)
            throw TableError(QStringLiteral("El campo %1 (%2 %3,%4) de la tabla %5 no es válido")
                                 .arg(f.name, QString(QChar(f.type)))
                                 .arg(f.width)
                                 .arg(f.decimals)
                                 .arg(upperName));
        seen << n;
        recLen += f.type == 'M' ? 10 : f.width;
    }
    // The header keeps the row length in 16 bits.
    if (recLen > 65535) throw TableError(QStringLiteral("Los registros de la tabla %1 son demasiado largos").arg(upperName));

    QString target = findFile(folder, upperName);
    if (!target.isEmpty()) {
        if (!replace) throw TableError(QStringLiteral("La tabla %1 ya existe en %2").arg(upperName, folder));
        int fd = ::open(nativePath(target).constData(), O_RDWR | O_CLOEXEC);
        bool free = false;
        try {
            // The write lock succeeds when nobody has the table open. It serves as a test here and
            // is given up at once by closing the descriptor.
            free = fd >= 0 && ofdLock(fd, F_WRLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (fd >= 0) ::close(fd);
        if (!free) throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(upperName));
    } else {
        target = QDir(folder).filePath(upperName + ".DBF");
    }

    const int n = static_cast<int>(def.fields.size());
    // Fixed part, 32 bytes a field and the end mark: three fields give 32 + 96 + 1 = 129.
    const int headerLen = 32 + 32 * n + 1;
    // One byte beyond the header holds the end-of-file mark. The zero fill also sets the row count
    // to 0 and closes the field names.
    QByteArray h(headerLen + 1, '\0');
    h[0] = static_cast<char>(memo ? 0xF5 : 0x03);
    stampDate(h.data());
    putLe16(h.data() + 8, static_cast<uint16_t>(headerLen));
    putLe16(h.data() + 10, static_cast<uint16_t>(recLen));
    h[29] = static_cast<char>(cp::headerByte(cp::CodePage::Cp1252));
    int offset = 1;
    for (int i = 0; i < n; ++i) {
        const FieldDef& f = def.fields[i];
        char* p = h.data() + 32 + 32 * i;
        QByteArray nm = f.name.toUpper().toLatin1();
        std::memcpy(p, nm.constData(), static_cast<size_t>(nm.size()));
        p[11] = f.type;
        const int width = f.type == 'M' ? 10 : f.width;
        // Offsets start at 1, after the deletion flag: fields of 10, 8 and 1 bytes are placed at
        // 1, 11 and 19.
        putLe32(p + 12, static_cast<uint32_t>(offset));
        p[16] = static_cast<char>(width);
        p[17] = static_cast<char>(f.type == 'N' || f.type == 'F' ? f.decimals : 0);
        offset += width;
    }
    h[headerLen - 1] = 0x0D;
    h[headerLen] = 0x1A;

    // The contents are synced under a temporary name before the rename, so the final name leads to
    // the old file or to a complete new one.
    auto writeFile = [&](const QString& dest, const QByteArray& bytes) {
        const QString tmp = tempPathIn(folder, upperName, "create");
        int fd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw TableError(failure("crear", dest));
        try {
            pwriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, tmp);
            ::fsync(fd);
        } catch (...) {
            ::close(fd);
            ::unlink(nativePath(tmp).constData());
            throw;
        }
        ::close(fd);
        Table::keepPermissions(dest, tmp);
        if (::rename(nativePath(tmp).constData(), nativePath(dest).constData()) != 0) {
            ::unlink(nativePath(tmp).constData());
            throw TableError(failure("crear", dest));
        }
    };

    // The companions are looked up by the base name found on disk, which may be spelled
    // differently from the definition.
    const QString oldMemo = findFile(folder, QFileInfo(target).completeBaseName(), QStringLiteral("FPT"));
    const QString oldDbt = findFile(folder, QFileInfo(target).completeBaseName(), QStringLiteral("DBT"));
    if (memo) {
        QByteArray m(kFptHeader, '\0');
        // The first four bytes, high byte first, give the next free block: the header size divided
        // by the 64-byte block. Bytes 6 and 7 hold the block size.
        putBe32(m.data(), static_cast<uint32_t>(kFptHeader / 64));
        m[6] = 0;
        m[7] = 64;
        // The memo file is put in place before the table, so a table with memo fields does not
        // appear without one.
        writeFile(oldMemo.isEmpty() ? QDir(folder).filePath(upperName + ".FPT") : oldMemo, m);
    } else if (!oldMemo.isEmpty()) {
        // The new table has no memo fields, so the memo file of the table it replaces is removed.
        QFile::remove(oldMemo);
    }
    if (!oldDbt.isEmpty()) QFile::remove(oldDbt);
    writeFile(target, h);
    fsyncFolder(folder);
}

void Table::erase(const QString& folder, const QString& name) {
    const QString path = findFile(folder, name);
    if (!path.isEmpty()) {
        int fd = ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
        bool free = fd < 0;
        try {
            // When the file could not be opened there is no descriptor to lock, and the test is
            // skipped.
            free = free || ofdLock(fd, F_WRLCK, kOpenMarker, 1);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (!free) {
            ::close(fd);
            throw TableError(QStringLiteral("La tabla %1 está abierta por otro usuario").arg(name.toUpper()));
        }
        // The file is removed while its lock is still held, so nobody can open it in between.
        // Another open() already holding the old file finds the name gone, tries again and reports
        // that the table does not exist.
        QFile::remove(path);
        if (fd >= 0) ::close(fd);
    }
    // Companions are removed even when the table file is absent, which clears what a half-made
    // table left behind.
    for (const char* ext : {"FPT", "DBT", "CDX", "IDX"}) {
        const QString p = findFile(folder, name, QLatin1String(ext));
        if (!p.isEmpty()) QFile::remove(p);
    }
}

const TableDef& Table::def() const { return *d->def; }
QString Table::name() const { return d->name; }
QString Table::path() const { return d->path; }
QString Table::folder() const { return d->folder; }
bool Table::isExclusive() const { return d->exclusive; }
bool Table::isReadOnly() const { return d->readOnly; }
QString Table::damage() const { return d->damage; }

void requireIntact(const Table& t, const QStringList& fields) {
    QString why = t.damage();
    if (!why.isEmpty()) {
        // The tail about opening for reading makes no sense in a refusal. It must match the
        // wording in readStructure and checkMemoPointers, or it stays in the message.
        why.replace(QStringLiteral("; se abre solo para lectura."), QStringLiteral("."));
        throw TableError(why + QStringLiteral(" Debe repararse o reponerse desde una copia de seguridad."));
    }
    for (const QString& f : fields)
        if (t.def().fieldIndex(f) < 0)
            throw TableError(QStringLiteral("La tabla %1 no es válida: le falta el campo %2.").arg(t.path(), f));
}

// --- temporary tables --------------------------------------------------------

TempTable::TempTable(const QString& folder, const TableDef& def) : folder_(folder) {
    for (int attempt = 0;; ++attempt) {
        QString id = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        // The underscore and seven hexadecimal digits make an eight-character name. It is taken
        // when no table, memo or index file has it, so leftovers of another table are not picked
        // up.
        name_ = "_" + id.left(7);
        if (!Table::exists(folder, name_) && Table::findFile(folder, name_, QStringLiteral("FPT")).isEmpty() &&
            Table::findFile(folder, name_, QStringLiteral("CDX")).isEmpty())
            break;
        if (attempt > 100) throw TableError(QStringLiteral("No se pudo crear una tabla temporal en %1").arg(folder));
    }
    TableDef nd = def;
    nd.name = name_;
    // The tags are left out of the definition used to create the file and added to the open table
    // below, from the original definition.
    nd.tags.clear();
    Table::create(folder, nd, false);
    try {
        table_ = Table::open(folder, name_, OpenMode::Exclusive);
        for (const TagDef& t : def.tags) table_->addTag(t);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the files are removed here.
        // The table is closed first because erase refuses one that is open.
        table_.reset();
        try {
            Table::erase(folder, name_);
        } catch (...) {
        }
        throw;
    }
}

TempTable::~TempTable() {
    // Closing comes first: this object's own exclusive lock would make erase report the table as
    // in use.
    table_.reset();
    try {
        Table::erase(folder_, name_);
    } catch (...) {
    }
}

}  // namespace data
