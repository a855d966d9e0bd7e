// Whole-table operations that need exclusive use (zap, pack), by writing a
// new file and renaming it over the old one, and copying a structure.

#include "TableImpl.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

// --- rewriting (exclusive) ----------------------------------------------------

void Table::Impl::requireExclusive(const char* what) const {
    checkWritable();
    // Callers run this before they flush or write, so a refusal leaves the file as it is. `what`
    // opens the message, as in "Vaciar de la tabla ...".
    if (!exclusive)
        fail(QStringLiteral("%1 de la tabla %2 requiere uso exclusivo").arg(QLatin1String(what), name));
}

// Writes a new table file beside the old one and renames it over it.
// `rows` writes the rows at the given offset and returns their number.
void Table::Impl::rewrite(const std::function<int(int tfd, off_t at)>& rows) {
    struct stat st {};
    ::fstat(fd, &st);
    const QString tmp = tempPathIn(folder, name, "new");
    // O_EXCL makes the open fail instead of reusing a file that is already there. The umask can
    // take bits away from this mode, so the fchmod below sets them exactly.
    int tfd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (tfd < 0) fail(failure("crear", tmp));
    // The group changes before the mode because a change of ownership may clear the set-id bits.
    // The owner is left alone by the -1.
    if (::fchown(tfd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a member of that group: the file keeps the running user's.
    }
    ::fchmod(tfd, st.st_mode & 07777);
    try {
        QByteArray h = header;
        // The old header goes in first to fill its space. Its first 32 bytes are written again
        // below, once the number of rows is known.
        pwriteAll(tfd, h.constData(), static_cast<size_t>(h.size()), 0, tmp);
        int n = rows(tfd, headerLen);
        char eof = 0x1A;
        // The end mark follows the last row: with a header of 296 bytes, rows of 50 and n = 3 it
        // lands at 296 + 150 = 446.
        pwriteAll(tfd, &eof, 1, headerLen + static_cast<off_t>(n) * recLen, tmp);
        stampDate(h.data());
        putLe32(h.data() + 4, static_cast<uint32_t>(n));
        putLe32(h.data() + kCounterOffset, counter + 1);
        pwriteAll(tfd, h.constData(), 32, 0, tmp);
        // The contents must be on disk before the rename, or a crash could leave the table's name
        // on an incomplete file.
        if (::fsync(tfd) != 0) fail(failure("grabar", tmp));
        // Locked while it still has its temporary name, so the exclusive use has no gap when the
        // file appears under the table's name.
        if (!ofdLock(tfd, F_WRLCK, kOpenMarker, 1)) fail(QStringLiteral("No se pudo bloquear %1").arg(tmp));
        Table::renameOver(tmp, path);
        ::close(fd);
        fd = tfd;
        // The table now lives in a different file, so its registration is given up and made anew,
        // with fd already pointing to the new one.
        unregisterFile();
        registerFile();
        // The state in memory changes after the rename, so a failure before it leaves header and
        // counts matching the old file.
        header = h;
        count = fileCount = physRows = n;
        counter = counter + 1;
    } catch (...) {
        ::close(tfd);
        ::unlink(nativePath(tmp).constData());
        throw;
    }
    // Cached rows and index entries refer to the old record numbers, which no longer hold after a
    // pack.
    resetWindow();
    indexBuilt = false;
}

// --- whole-table operations ------------------------------------------------

void Table::zap() {
    d->requireExclusive("Vaciar");
    // Pending changes go to the old file first, so none is left to be written into the new one.
    d->flush();
    d->rewrite([](int, off_t) { return 0; });
    if (d->memoFd >= 0 && !d->memoDbt) {
        QByteArray m(kFptHeader, '\0');
        char old[8] = {};
        preadAll(d->memoFd, old, 8, 0);
        std::memcpy(m.data() + 4, old + 4, 4);  // block size kept
        // The next free block is the header size rounded up to whole blocks: a 512-byte header
        // with 64-byte blocks gives (512 + 63) / 64 = 8.
        putBe32(m.data(), static_cast<uint32_t>((kFptHeader + d->memoBlock - 1) / d->memoBlock));
        const QString tmp = tempPathIn(d->folder, d->name, "memo");
        int mfd = ::open(nativePath(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // The rows are already gone here, so failing to renew the memo file is not an error: the
        // old one stays in use with no row pointing into it.
        if (mfd >= 0) {
            bool ok = ::pwrite(mfd, m.constData(), kFptHeader, 0) == kFptHeader;
            if (ok) {
                try {
                    Table::renameOver(tmp, d->memoPath);
                } catch (const TableError&) {
                    ok = false;
                }
            }
            if (ok) {
                ::close(d->memoFd);
                d->memoFd = mfd;
            } else {
                ::close(mfd);
                ::unlink(nativePath(tmp).constData());
            }
        }
        // Read again from whichever memo file is now open, the new one or the old.
        d->memoNext = d->readMemoNext();
    }
}

void Table::pack() {
    d->requireExclusive("Compactar");
    d->flush();
    const int total = d->count;
    const int recLen = d->recLen;
    // Copies the unmarked rows in order and closes the gaps: with 2 and 4 of five rows marked,
    // rows 1, 3 and 5 become 1, 2 and 3. Memo pointers are copied as stored, since the memo file
    // is not rewritten.
    d->rewrite([&](int tfd, off_t at) {
        std::vector<char> out;
        // The buffer is written out once it reaches kChunkBytes, so it can pass that size by less
        // than one row and does not have to grow.
        out.reserve(kChunkBytes + recLen);
        int kept = 0;
        off_t pos = at;
        d->resetWindow();
        const int saved = d->lockDepth;
        d->lockDepth = 0;  // read the file directly
        try {
            d->walkRows(1, total, [&](int, const char* row) {
                if (row[0] == '*') return true;
                out.insert(out.end(), row, row + recLen);
                ++kept;
                if (static_cast<int>(out.size()) >= kChunkBytes) {
                    pwriteAll(tfd, out.data(), out.size(), pos, d->path);
                    pos += static_cast<off_t>(out.size());
                    out.clear();
                }
                return true;
            });
        } catch (...) {
            // Restored on the failing path as well, or the table would go on as if it held no
            // lock.
            d->lockDepth = saved;
            throw;
        }
        d->lockDepth = saved;
        if (!out.empty()) pwriteAll(tfd, out.data(), out.size(), pos, d->path);
        // This count sets both the place of the end mark and the row count in the header.
        return kept;
    });
}

void Table::copyStructure(const QString& folder, const QString& name, const QStringList& fields) const {
    TableDef nd;
    nd.name = name.toUpper();
    if (fields.isEmpty()) {
        nd.fields = d->def->fields;
    } else {
        // The new table takes its fields in the order of this list. An unknown name throws before
        // any file is created.
        for (const QString& f : fields) {
            int i = d->def->fieldIndex(f);
            if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(f, d->name));
            nd.fields.push_back(d->def->fields[i]);
        }
    }
    for (FieldDef& f : nd.fields) {
        // Memo fields get width 10 whatever they had. C, N, F, D and L pass unchanged, and the
        // rest are mapped below: a Y field becomes N 20 with 4 decimals, and a B field with 8
        // decimals becomes N 20 with 6.
        if (f.type == 'M') f.width = 10;
        else if (f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'D' && f.type != 'L') {
            // Types the writer does not create become their nearest kind.
            if (f.type == 'T') f = FieldDef{f.name, 'C', 19, 0};
            else if (f.type == 'G' || f.type == 'P') f = FieldDef{f.name, 'M', 10, 0};
            else f = FieldDef{f.name, 'N', 20, f.type == 'Y' ? 4 : std::min(f.decimals, 6)};
        }
    }
    create(folder, nd, true);
}

}  // namespace data
