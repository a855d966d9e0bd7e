// Every layout of layouts/ printed with values of their fields' full widths:
// every value must come out whole (in the PDF's text and inside its box), and
// every total and count must be wide enough for what the register can hold.
#include "data/Schema.h"
#include "print/Face.h"
#include "print/Format.h"
#include "print/Print.h"
#include "print/Render.h"
#include "Pictures.h"
#include "pdfwriters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

using data::Decimal;
using data::Value;

namespace {

struct Width {
    char type = 'C';
    int width = 60;
    int decimals = 0;
};

// The table each layout is printed from (its fields take that table's widths);
// a name the table lacks, and every name of a layout not listed, takes the
// widest same-named field of any table (the transfer document's names are
// the catalogs', wider than the transfer register's).
const std::map<QString, QString>& sourceTables() {
    static const std::map<QString, QString> m = {
        {"AF_DISTR", "AF_DISTR"},   {"AF_DIVI", "AF_DIVI"},     {"AF_FINAN", "AF_FINAN"},
        {"AF_NUCLEO", "AF_NUCLEO"}, {"AF_UGRAL", "AF_UGRAL"},   {"AF_UBICA", "AF_UBICA"},
        {"AF_RESPO", "AF_RESPO"},   {"AF_RUBRO", "AF_RUBRO"},   {"AF_SRUBRO", "AF_SRUBRO"},
        {"AF_DOCBAJA", "AF_BAJAS"}, {"AF_OFIC_INVENTARIACION", "AF_IFISICO"},
        {"CN_TC", "CN_TC"},         {"CN_UFV", "CN_UFV"},       {"AF_DOCALTA", "AF_ITEMS"},
        {"AF_ACTA", "AF_ITEMS"},    {"AF_RALTB", "AF_ALTAS"},   {"AF_RBAJB", "AF_BAJAS"},
    };
    return m;
}

// Variables whose width is not a field's of the same name.
const std::map<QString, Width>& variableWidths() {
    static const std::map<QString, Width> m = {
        {"DIARIO1", {'C', 150}},  {"EMPRESA_", {'C', 150}}, {"DIARIO2", {'C', 36}},
        {"GESTIONE", {'C', 4}},   {"NAME_USU_", {'C', 12}}, {"PIEPAG1", {'C', 35}},
        {"PIEPAG2", {'C', 35}},   {"PIEPAG3", {'C', 35}},   {"PIEPAG4", {'C', 35}},
        {"TPIEPAG3", {'C', 35}},  {"TPIEPAG4", {'C', 35}},
        {"NOM_TIPO", {'C', 31}},  {"NOM_MONEDA", {'C', 3}}, {"DIA", {'N', 2}},
        {"MES_INI", {'N', 2}},    {"VAL_DA_BSE", {'N', 15, 2}}, {"RES_BS", {'N', 15, 2}},
        {"RES_SUS", {'N', 12, 2}},
    };
    static const std::map<QString, Width> all = [] {
        std::map<QString, Width> a = m;
        a["EXPRESADO_EN"] = {'C', 53};  // "TIPO CAMBIO EN Bs. POR UNIDAD DE " and the currency
        for (int month = 1; month <= 12; ++month) a[QStringLiteral("MM%1").arg(month)] = {'N', 7, 5};  // rate grid cells
        return a;
    }();
    return all;
    return m;
}

std::optional<Width> fieldIn(const data::TableDef* t, const QString& name) {
    if (!t) return std::nullopt;
    int i = t->fieldIndex(name);
    if (i < 0) return std::nullopt;
    const auto& f = t->fields[size_t(i)];
    return Width{f.type, f.width, f.decimals};
}

std::optional<Width> widestField(const QString& name) {
    std::optional<Width> best;
    for (const auto& t : data::allTableDefs())
        if (auto w = fieldIn(&t, name); w && (!best || w->width > best->width)) best = w;
    return best;
}

Width widthOf(const QString& layout, const QString& upper) {
    if (auto it = variableWidths().find(upper); it != variableWidths().end()) return it->second;
    const data::TableDef* table = nullptr;
    if (auto it = sourceTables().find(layout.toUpper()); it != sourceTables().end())
        table = data::findTableDef(it->second);
    // Header copies of fields: Nom_RubroE, Nom_Ubica_Origen, fe_bajae ...
    QStringList candidates = {upper};
    for (const char* suffix : {"_ORIGEN", "_DESTINO", "_U", "E"})
        if (upper.endsWith(QLatin1String(suffix))) candidates << upper.left(upper.size() - int(qstrlen(suffix)));
    for (const QString& c : candidates)
        if (auto w = fieldIn(table, c)) return *w;
    for (const QString& c : candidates)
        if (auto w = widestField(c)) return *w;
    if (upper.startsWith(QLatin1String("FE_")) || upper.startsWith(QLatin1String("FECHA"))) return {'D', 8};
    return {'C', 60};
}

QString letters(int n) {
    QString s;
    do {
        s.prepend(QChar('A' + n % 26));
        n /= 26;
    } while (n > 0);
    return s;
}

// A text of exactly `width` characters made of words no other value has;
// codes are one word, mostly digits.
QString wideText(int tag, int width, bool code) {
    QString s;
    if (code) {
        s = letters(tag) + QStringLiteral("-");
        for (int n = 0; s.size() < width; ++n) s += QChar('0' + n % 10);
        return s.left(width);
    }
    for (int n = 0; s.size() < width; ++n) {
        if (!s.isEmpty()) s += QStringLiteral(" ");
        s += QStringLiteral("R") + letters(tag) + QStringLiteral("O") + letters(n);
    }
    s.truncate(width);
    while (s.endsWith(' ')) s[s.size() - 1] = 'E';
    return s;
}

bool isCode(const QString& upper) {
    return upper.contains(QLatin1String("CODIGO")) || upper.contains(QLatin1String("PLACA"));
}

// A number of the field's full width; amounts over a billion (two rows add
// up to over two billion).
Decimal wideNumber(const Width& w) {
    int digits = qMin(10, qMax(1, w.width - (w.decimals > 0 ? w.decimals + 1 : 0)));
    QString s(digits, '9');
    if (w.decimals == 0) s[digits - 1] = '8';  // 99 and 9999 stand for "every unit / place"
    if (w.decimals > 0) s += '.' + QString(w.decimals, '9');
    return *Decimal::parse(s);
}

struct Filled {
    print::MemoryRows rows;
    print::Variables vars;
    std::vector<std::pair<QString, QString>> texts;  // name and text value to find whole
};

void collectNames(const print::Band& b, QSet<QString>& fields, QSet<QString>& vars) {
    for (const print::Element& e : b.elements) {
        if (e.kind == print::Element::Field) fields << e.text.toUpper();
        else if (e.kind == print::Element::Var) vars << e.text.toUpper();
        else
            for (const QString& n : e.expr.names()) fields << n;
        for (const QString& n : e.when.names()) fields << n;
    }
}

std::vector<const print::Band*> bands(const print::Layout& l) {
    std::vector<const print::Band*> out = {&l.title, &l.pageHeader, &l.columnHeader, &l.detail, &l.summary,
                                           &l.pageFooter};
    for (const auto& g : l.groups) {
        out.push_back(&g.header);
        out.push_back(&g.footer);
    }
    return out;
}

Value valueFor(const QString& layout, const QString& upper, int tag, Filled& f) {
    if (upper == QLatin1String("DIARIO3")) return QStringLiteral("01/01/2024  AL  31/12/2024");
    if (upper == QLatin1String("LCIMAGE_") || upper == QLatin1String("RUTA_IMAGE_")) return QString();
    // The addition's kind, the longer of its two texts.
    if (upper == QLatin1String("NOM_TIPO")) return QStringLiteral("2-Revalorizado ó Bienes Usados");
    Width w = widthOf(layout, upper);
    switch (w.type) {
    case 'N': case 'F': return wideNumber(w);
    case 'D': return QDate(2024, 12, 31);
    case 'L': return true;
    default: {
        QString s = wideText(tag, w.width, isCode(upper));
        f.texts.push_back({upper, s});
        // The certificate's third paragraph ends with a blank, as the
        // program's own text does, before the fourth is joined to it.
        if (upper == QLatin1String("PARRAFO3")) s += ' ';
        return s;
    }
    }
}

Filled fill(const print::Layout& l) {
    QSet<QString> fieldSet, varSet;
    for (const print::Band* b : bands(l)) collectNames(*b, fieldSet, varSet);
    for (const auto& g : l.groups)
        for (const QString& n : g.key.names()) fieldSet << n;
    fieldSet.remove(QStringLiteral("PAGE"));
    fieldSet.remove(QStringLiteral("PAGES"));
    for (const QString& v : varSet) fieldSet.remove(v);
    QStringList fields = fieldSet.values(), vars = varSet.values();
    fields.sort();
    vars.sort();

    Filled f;
    int tag = 0;
    std::vector<Value> row;
    for (const QString& n : fields) row.push_back(valueFor(l.name, n, tag++, f));
    f.rows = print::MemoryRows(fields);
    f.rows.add(row);
    f.rows.add(row);  // two rows: the totals add up
    for (const QString& n : vars) f.vars.set(n, valueFor(l.name, n, tag++, f));
    return f;
}

QString pdfText(const QString& pdf) {
    QString out, err;
    EXPECT_EQ(testsupport::run("pdftotext", {pdf, "-"}, &out, &err), 0) << err.toStdString();
    return out;
}

// Text items of the laid-out pages whose lines do not fit their box, and
// texts whose ink overprints another text of the same page. Widths are the
// face's own (what every output draws).
QStringList misplaced(const print::Layout& l, const print::Pages& pages) {
    QStringList out;
    for (const auto& page : pages.pages) {
        std::vector<std::pair<QRectF, QString>> inks;
        for (const print::DrawItem& it : page) {
            if (it.kind != print::DrawItem::Text) continue;
            const print::FontSpec& fs = l.fonts[size_t(it.font)];
            const print::Face* face = print::Face::get(fs.bold, fs.italic);
            const double size = print::sizeOf(l, it), mm = size / face->unitsPerEm() * 25.4 / 72;
            const double ascent = face->ascent() * mm, descent = face->descent() * mm;
            const QRectF& box = it.rect;
            const double slack = (ascent + descent) * 0.2;
            for (const print::TextLine& line : it.lines) {
                const QString text = it.text.mid(line.from, line.length);
                const double width = face->widthMm(text, size);
                if (std::abs(width - line.width) > 1e-6) out << "width not its own: " + text.left(40);
                if (line.at.x() < box.left() - 1e-6 || line.at.x() + width > box.right() + 0.01 ||
                    line.at.y() - ascent < box.top() - slack - std::max(0.0, ascent + descent - box.height()) / 2 ||
                    line.at.y() + descent > box.bottom() + slack + std::max(0.0, ascent + descent - box.height()) / 2)
                    out << "does not fit its box: " + text.left(40);
                // The ink: the line's own width, its letters' height.
                const QRectF ink(line.at.x() + 0.05, line.at.y() - ascent * 0.7, width - 0.1, ascent * 0.7 + descent * 0.5);
                for (const auto& [other, was] : inks)
                    if (ink.intersects(other)) out << "overprints: " + text.left(30) + " / " + was.left(30);
                inks.push_back({ink, text});
            }
        }
    }
    return out;
}

TEST(PrintLayouts, EveryLayoutPrintsEveryValueWholeAndTotalsFit) {
    QDir dir(testsupport::sourceDir() + "/layouts");
    const QStringList files = dir.entryList({"*.xml"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 30);
    // What the register can hold: amounts of the register's widest amount
    // field added over many assets, and counts of a million assets.
    const Decimal bigTotal = *Decimal::parse(QStringLiteral("999999999999.99"));
    const Decimal bigCount(9999999LL);

    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        print::Report report = print::Report::fromFile(dir.filePath(file));
        ASSERT_TRUE(report.ok()) << report.error().toStdString();
        const print::Layout& l = *report.layout();

        for (const print::Band* b : bands(l))
            for (const print::Element& e : b->elements) {
                if (e.kind == print::Element::Count) {
                    EXPECT_FALSE(print::formatNumber(bigCount, e.format).contains('*'))
                        << "count of line " << e.line << " format " << e.format.toStdString();
                }
                if (e.kind == print::Element::Sum && l.totals[size_t(e.total)].reset != print::Reset::Page &&
                    !e.format.isEmpty()) {
                    const Decimal& big = e.format.contains('.') ? bigTotal : bigCount;  // sums of counts
                    EXPECT_FALSE(print::formatNumber(big, e.format).contains('*'))
                        << "total of line " << e.line << " format " << e.format.toStdString();
                }
            }

        Filled f = fill(l);
        report.setVariables(f.vars);
        print::Pages pages;
        QString error;
        ASSERT_TRUE(report.layOut(f.rows, pages, &error)) << error.toStdString();
        QStringList wrong = misplaced(l, pages);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(" | ").toStdString();

        testsupport::TempFolder tmp;
        QString pdf = tmp.file("out.pdf");
        print::Result r = print::renderPdf(report, f.rows, pdf);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QString qpdfOut, qpdfErr;
        EXPECT_EQ(testsupport::run("qpdf", {"--check", pdf}, &qpdfOut, &qpdfErr), 0) << qpdfOut.toStdString();
        EXPECT_FALSE(qpdfOut.contains("WARNING") || !qpdfErr.trimmed().isEmpty())
            << qpdfOut.toStdString() << qpdfErr.toStdString();
        if (qEnvironmentVariableIsSet("KEEP_LAYOUT_PDFS"))  // to look at them: pdftoppm -png -r 60
            QFile::copy(pdf, qEnvironmentVariable("KEEP_LAYOUT_PDFS") + "/" + QFileInfo(file).baseName() + ".pdf");
        const QString text = pdfText(pdf).simplified();
        EXPECT_FALSE(text.contains('*')) << "a number printed as asterisks";
        // Amounts of over a billion each: their totals print whole.
        bool sums = false;
        for (const print::Band* b : bands(l))
            for (const print::Element& e : b->elements)
                sums |= e.kind == print::Element::Sum && e.format.contains('.');
        if (sums) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b[1-9]\\d?,\\d{3},\\d{3},\\d{3}\\.\\d\\d\\b")).match(text).hasMatch())
                << "no total over a billion";
        }
        for (const auto& [name, value] : f.texts) {
            QStringList missing;
            for (const QString& word : value.split(' ', Qt::SkipEmptyParts))
                if (!QRegularExpression("(^|[\\s(:])" + QRegularExpression::escape(word) + "(\\s|$|[-,.)])")
                         .match(text)
                         .hasMatch())
                    missing << word;
            EXPECT_TRUE(missing.isEmpty()) << "cut: " << name.toStdString() << " \"" << value.toStdString() << "\" lacks " << missing.join(' ').toStdString();
        }
    }
}

// The file written straight from the pages looks like the pages painted
// through Qt's PDF engine (as a printer paints them), page by page, but for
// the edges of letters.
TEST(PrintLayouts, EveryLayoutsPdfLooksAsPainted) {
    QDir dir(testsupport::sourceDir() + "/layouts");
    const QStringList files = dir.entryList({"*.xml"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 30);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        print::Report report = print::Report::fromFile(dir.filePath(file));
        ASSERT_TRUE(report.ok()) << report.error().toStdString();
        Filled f = fill(*report.layout());
        report.setVariables(f.vars);
        testsupport::TempFolder tmp;
        const QString pdf = tmp.file("out.pdf");
        ASSERT_TRUE(print::renderPdf(report, f.rows, pdf).ok);
        const QString painted = tmp.file("painted.pdf");
        ASSERT_TRUE(bench::paintedPdf(report, f.rows, painted).ok);
        if (qEnvironmentVariableIsSet("KEEP_LAYOUT_PDFS"))
            QFile::copy(painted, qEnvironmentVariable("KEEP_LAYOUT_PDFS") + "/" + QFileInfo(file).baseName() + "-painter.pdf");
        constexpr int kDpi = 75;
        const std::vector<QImage> ours = testpictures::pages(pdf, tmp.file("ours"), kDpi);
        const std::vector<QImage> theirs = testpictures::pages(painted, tmp.file("theirs"), kDpi);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t p = 0; p < ours.size(); ++p) {
            EXPECT_LE(testpictures::apart(ours[p], theirs[p]), 50) << "page " << p + 1 << " differs from the painter's";
            EXPECT_LE(testpictures::apart(theirs[p], ours[p]), 50) << "page " << p + 1 << " lacks what the painter drew";
        }
    }
}

}  // namespace
