#pragma once
// Large table files for tests without writing their rows: the file is
// grown as blank space the file system does not store.

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

// Grows the table's file to `rows` rows of `recLen` bytes after a header of
// `headerLen` bytes, with the end marker, and sets the header's row count.
inline void growSparse(const QString& path, int headerLen, int recLen, qint64 rows) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    const off_t end = headerLen + static_cast<off_t>(rows) * recLen;
    ASSERT_EQ(::ftruncate(fd, end + 1), 0);
    const char eof = 0x1A;
    ASSERT_EQ(::pwrite(fd, &eof, 1, end), 1);
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>((rows >> (8 * i)) & 0xFF);
    ASSERT_EQ(::pwrite(fd, count, 4, 4), 4);
    ::close(fd);
}

}  // namespace testsupport
