// Memo files (.FPT, and .DBT of dBase III and IV): finding and opening a
// table's memo file, reading a memo text, writing a new one.

#include "TableImpl.h"

#include <fcntl.h>

namespace data {

// Keeps long texts in a separate file of fixed-size blocks, where a row stores just the number of
// a text's first block. Opening picks the file and sets the format flags and block size that
// reading and writing depend on, so the table's version, folder, name and memo-field flag must be
// set first. Taking the table lock reloads the next free block from the file header; each write
// then uses new blocks from there, advances that number and returns the block for the row.
void Table::Impl::openMemo() {
    const bool dbt = version == 0x83 || version == 0x8B;
    memoPath = Table::findFile(folder, name, dbt ? QStringLiteral("DBT") : QStringLiteral("FPT"));
    if (memoPath.isEmpty() && !dbt) memoPath = Table::findFile(folder, name, QStringLiteral("DBT"));
    if (memoPath.isEmpty() && dbt) memoPath = Table::findFile(folder, name, QStringLiteral("FPT"));
    if (memoPath.isEmpty()) {
        if (hasMemoFields) {
            damage = QStringLiteral("Falta el archivo de memos de la tabla %1; se abre solo para lectura.").arg(path);
            readOnly = true;
        }
        return;
    }
    memoDbt = memoPath.endsWith(QLatin1String("DBT"), Qt::CaseInsensitive);
    memoDbt4 = memoDbt && version == 0x8B;
    memoFd = ::open(nativePath(memoPath).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (memoFd < 0) memoFd = ::open(nativePath(memoPath).constData(), O_RDONLY | O_CLOEXEC);
    char h[32] = {};
    // Eight bytes reach the FPT block size in bytes 6-7. The buffer starts zeroed, so a DBT header
    // too short to hold bytes 20-21 gives 0, which is raised to 512 below.
    if (memoFd < 0 || preadAll(memoFd, h, 32, 0) < 8) {
        damage = QStringLiteral("El archivo de memos %1 no se puede leer; se abre solo para lectura.").arg(memoPath);
        readOnly = true;
        return;
    }
    if (memoDbt) {
        memoBlock = memoDbt4 ? std::max<int>(le16(h + 20), 512) : 512;
        if (memoDbt4 && memoBlock == 0) memoBlock = 512;
    } else {
        // High byte first: 0x00 0x40 gives 64.
        memoBlock = (static_cast<uint8_t>(h[6]) << 8) | static_cast<uint8_t>(h[7]);
        if (memoBlock <= 1) {
            damage = QStringLiteral("El archivo de memos %1 está dañado (su tamaño de bloque es %2); la tabla se abre "
                                    "solo para lectura.")
                         .arg(memoPath)
                         .arg(memoBlock);
            // Set after the message has taken the bad value; a size of 0 would put every block at
            // offset 0.
            memoBlock = 64;
            readOnly = true;
        }
    }
}

uint32_t Table::Impl::readMemoNext() {
    char h[4];
    // 0 tells writeMemo to start at the first block after the header.
    if (memoFd < 0 || preadAll(memoFd, h, 4, 0) != 4) return 0;
    return memoDbt ? le32(h) : be32(h);
}

QString Table::Impl::readMemo(const char* p, const FieldLayout& l) {
    const uint32_t block = memoBlockAt(p, l.width);
    if (block == 0 || memoFd < 0) return QString();
    // Widened before multiplying: block 70000000 of 64 bytes lies at 4480000000, beyond 32 bits.
    const off_t at = static_cast<off_t>(block) * memoBlock;
    QByteArray data;
    if (memoDbt && !memoDbt4) {
        // dBase III: text up to the 0x1A terminator.
        QByteArray chunk(memoBlock, Qt::Uninitialized);
        for (off_t pos = at;; pos += memoBlock) {
            ssize_t got = preadAll(memoFd, chunk.data(), memoBlock, pos);
            if (got <= 0) break;
            int end = chunk.left(static_cast<int>(got)).indexOf('\x1A');
            if (end >= 0) {
                data.append(chunk.constData(), end);
                break;
            }
            data.append(chunk.constData(), got);
            // Bounds the read when no terminator turns up; the text gathered so far is still
            // returned.
            if (data.size() > (64 << 20)) break;
        }
    } else {
        char h[8];
        if (preadAll(memoFd, h, 8, at) != 8) return QString();
        // The dBase IV length includes its 8-byte block header, the FPT length does not. A stored
        // length below 8 wraps to a huge number and is rejected by the next check.
        uint32_t len = memoDbt4 ? le32(h + 4) - 8 : be32(h + 4);
        if (len > (256u << 20)) return QString();
        data.resize(static_cast<int>(len));
        ssize_t got = preadAll(memoFd, data.data(), len, at + 8);
        if (got < 0) return QString();
        data.resize(static_cast<int>(got));
    }
    // Latin-1 maps each byte to one character, so non-text content comes through unconverted;
    // writeMemo reverses this.
    if (l.type != 'M') return QString::fromLatin1(data);
    return cp::decode(data.constData(), static_cast<int>(data.size()), cp);
}

// Writes a memo text into a new block (lock held); returns its number.
uint32_t Table::Impl::writeMemo(const QString& text, char type) {
    if (memoFd < 0) fail(QStringLiteral("La tabla %1 no tiene archivo de memos").arg(path));
    QByteArray data = type == 'M' ? cp::encode(text, cp) : text.toLatin1();
    uint32_t block = memoNext;
    // The header's size in blocks, rounded up: 512 bytes take 8 blocks of 64, or 1 of 1024.
    if (block == 0) block = memoDbt ? 1 : static_cast<uint32_t>((kFptHeader + memoBlock - 1) / memoBlock);
    QByteArray out;
    if (memoDbt && !memoDbt4) {
        out = data + "\x1A\x1A";
    } else {
        char h[8];
        if (memoDbt4) {
            h[0] = h[1] = static_cast<char>(0xFF);
            h[2] = 0x08;
            h[3] = 0x00;
            putLe32(h + 4, static_cast<uint32_t>(data.size() + 8));
        } else {
            putBe32(h, type == 'M' ? 1u : 0u);
            putBe32(h + 4, static_cast<uint32_t>(data.size()));
        }
        out = QByteArray(h, 8) + data;
    }
    // With 64-byte blocks, 100 bytes of text plus 8 of header take 2 blocks, padded with 20 zeros.
    const uint32_t blocks = static_cast<uint32_t>((out.size() + memoBlock - 1) / memoBlock);
    out.append(QByteArray(static_cast<int>(blocks) * memoBlock - static_cast<int>(out.size()), '\0'));
    pwriteAll(memoFd, out.constData(), static_cast<size_t>(out.size()), static_cast<off_t>(block) * memoBlock, memoPath);
    // Advanced only once the text is written, so an exception there leaves the next free block
    // unchanged.
    memoNext = block + blocks;
    char nh[4];
    if (memoDbt) putLe32(nh, memoNext);
    else putBe32(nh, memoNext);
    pwriteAll(memoFd, nh, 4, 0, memoPath);
    return block;
}

}  // namespace data
