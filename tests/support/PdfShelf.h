#pragma once
// Prints of screens under test rendered to PDF files in a private folder,
// with the text pdftotext reads back. Header only: the test binary links
// the print library.

#include "print/Print.h"
#include "print/Report.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

// The text of a PDF file as `pdftotext -layout` reads it.
inline QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out), 0) << pdf.toStdString();
    return out;
}

// The text in the order the file draws it (`pdftotext -raw`), blanks and
// line ends squeezed: a value that wraps reads as one run of words.
inline QString pdfFlowText(const QString& pdf) {
    QString out;
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}, &out), 0) << pdf.toStdString();
    return out.simplified();
}

class PdfShelf {
public:
    struct Printed {
        QString layout, pdf, text, flow;   // text: the page's layout; flow: pdfFlowText
        int rows = 0;
    };
    // Renders the layout `layout` with `vars` over `rows` to the next file.
    print::Result render(const QString& layout, const print::RowSource& rows, const print::Variables& vars) {
        print::Report report = print::Report::load(layout);
        EXPECT_TRUE(report.ok()) << layout.toStdString() << ": " << report.error().toStdString();
        report.setVariables(vars);
        return render(report, rows);
    }
    // Renders a loaded report (its variables set) to the next file.
    print::Result render(const print::Report& report, const print::RowSource& rows) {
        const QString pdf = dir_.file(QStringLiteral("%1-%2.pdf").arg(prints.size()).arg(report.name()));
        const print::Result r = print::renderPdf(report, rows, pdf);
        EXPECT_TRUE(r.ok) << report.name().toStdString() << ": " << r.error.toStdString();
        const bool made = QFileInfo::exists(pdf);
        if (made && qEnvironmentVariableIsSet("KEEP_PDF"))   // a folder to keep the files in, for a look
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + QLatin1Char('/') + QFileInfo(pdf).fileName());
        prints.push_back({report.name(), pdf, made ? pdfText(pdf) : QString(), made ? pdfFlowText(pdf) : QString(),
                          rows.rowCount()});
        return r;
    }
    const Printed* last() const { return prints.empty() ? nullptr : &prints.back(); }

    std::vector<Printed> prints;

private:
    TempFolder dir_;
};

}  // namespace testsupport
