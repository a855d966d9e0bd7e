// Tables created from their declarations, read back by an independent xBase
// reader (python3-dbfread): the same field names, types, widths and record
// lengths.
#include "data/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Looks for the interpreter first, then lets it try the import; only exit code 0 counts. Without
// either one the test is skipped, not failed.
bool haveDbfread() {
    return QFileInfo::exists(kPython) &&
           testsupport::run(kPython, {QStringLiteral("-c"), QStringLiteral("import dbfread")}) == 0;
}

struct Read {
    int recordLength = 0;
    int rows = 0;
    QStringList fields;  // "NAME T W D"
};

// Parses the script's output: a TABLE line with path, record length and row count opens a table,
// and the lines after it are its fields. Results are keyed by the upper-cased base name. Lines are
// split at single spaces, so the paths must contain none.
QMap<QString, Read> readWithDbfread(const QStringList& files) {
    QString out, err;
    const QString script = testsupport::sourceDir() + QStringLiteral("/tests/data/schema/dbf_fields.py");
    const int rc = testsupport::run(kPython, QStringList{script} + files, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    QMap<QString, Read> result;
    QString current;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList p = line.split(u' ');
        if (p[0] == QLatin1String("TABLE")) {
            current = QFileInfo(p[1]).completeBaseName().toUpper();
            result[current] = {p[2].toInt(), p[3].toInt(), {}};
        } else {
            // Drops the leading word of the line and keeps the name, type, width and decimals in
            // the form of the expected list.
            result[current].fields << p.mid(1).join(u' ');
        }
    }
    return result;
}

}  // namespace

TEST(TableFiles, EveryDeclaredTableReadsBackInAnIndependentReader) {
    if (!haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    testsupport::TempFolder dir;
    QStringList files;
    for (const auto& def : data::allTableDefs()) {
        data::Table::create(dir.path(), def);
        files << data::Table::findFile(dir.path(), def.name);
    }
    const QMap<QString, Read> read = readWithDbfread(files);
    // The map holds one entry per name, so a table the reader left out shows up here as a smaller
    // count.
    ASSERT_EQ(read.size(), int(data::allTableDefs().size()));
    for (const auto& def : data::allTableDefs()) {
        SCOPED_TRACE(def.name.toStdString());
        // A name missing from the map gives a default Read with length 0, which then fails the
        // length check.
        const Read& r = read.value(def.name.toUpper());
        EXPECT_EQ(r.recordLength, def.recordLength());
        EXPECT_EQ(r.rows, 0);
        QStringList expected;
        for (const auto& f : def.fields)
            expected << QStringLiteral("%1 %2 %3 %4").arg(f.name, QChar(f.type)).arg(f.width).arg(f.decimals);
        EXPECT_EQ(r.fields, expected);
    }
    // Literal lengths, because the loop only shows that file and declaration agree; a mistake made
    // in both would pass it.
    EXPECT_EQ(read.value("AF_ITEMS").recordLength, 873);
    EXPECT_EQ(read.value("AF_TRANS").recordLength, 1518);
}
