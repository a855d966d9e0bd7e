#pragma once
// PDF pages as pictures, and how far two pictures are apart.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <vector>

namespace testpictures {

// The pages of a PDF as grey pictures at `dpi` (files `prefix`-N.pgm).
inline std::vector<QImage> pages(const QString& pdf, const QString& prefix, int dpi) {
    QString out, err;
    EXPECT_EQ(testsupport::run("pdftoppm", {"-gray", "-r", QString::number(dpi), pdf, prefix}, &out, &err), 0)
        << err.toStdString();
    std::vector<QImage> pictures;
    const QFileInfo base(prefix);
    const QStringList files =
        QDir(base.absolutePath()).entryList({base.fileName() + "-*.pgm"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        pictures.push_back(QImage(base.absolutePath() + "/" + f).convertToFormat(QImage::Format_Grayscale8));
    return pictures;
}

// The pixels of `a` that no pixel of `b` next to them (a pixel either way)
// comes near: what two pictures differ in beyond the edges of letters.
inline long apart(const QImage& a, const QImage& b) {
    long differ = 0;
    const int w = qMin(a.width(), b.width()), h = qMin(a.height(), b.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int p = a.constScanLine(y)[x];
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int yy = qBound(0, y + dy, h - 1), xx = qBound(0, x + dx, w - 1);
                    near = qAbs(p - int(b.constScanLine(yy)[xx])) <= 96;
                }
            differ += !near;
        }
    return differ + qAbs(a.width() - b.width()) * h + qAbs(a.height() - b.height()) * w;
}

}  // namespace testpictures
