#pragma once
// Writes laid-out pages straight into a PDF file, without a painter: texts
// where they were set, in the shipped face (a subset of it embedded per
// file, each glyph with the character it stands for, so that the text can
// be copied out), lines, boxes with their fills and pictures (each embedded
// once per file), one compressed content stream per page, written as the
// page is finished.

#include "Render.h"

#include <memory>
#include <vector>

class QIODevice;

namespace print {

class PdfWriter {
public:
    // Writes to `out` (open for writing). `title` goes into the document's
    // information.
    PdfWriter(QIODevice& out, const Layout& layout, const QString& title);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes one page.
    void addPage(const std::vector<DrawItem>& items);
    // Writes the document's tail (page tree, fonts, cross-reference table).
    // False when anything could not be written.
    bool finish();

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace print
