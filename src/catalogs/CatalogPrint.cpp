/*
 * Turns a table into a printed report or a PDF. The rows are put in key order, copied into memory
 * with the caller's adjustment applied, and handed to a report layout whose header variables come
 * from the session. Preview and PDF share these steps and differ in where the result goes and how
 * a problem is told: as a message or as returned text. A build without the print header gets
 * functions of the same signatures that answer that printing is unavailable.
 */
#include "CatalogPrint.h"

#include "shell/Diario.h"
#include "shell/Messages.h"

#include <algorithm>

#if __has_include("print/Print.h")
#include "print/Print.h"
#define CATALOGS_CAN_PRINT 1
#endif

namespace catalogs {

// Keeps just the keys and record numbers, then sorts. Keys compare as numbers, first field first:
// {1,9}, {1,10}, {2,1} is ascending, where text would put 10 before 9. With no key fields the keys
// are all equal, and the stable sort leaves the stored order.
std::vector<int> rowsInKeyOrder(data::Table& table, const QStringList& keyFields) {
    struct Row {
        std::vector<long long> key;
        int recno;
    };
    std::vector<Row> rows;
    table.forEach([&](int recno, const data::Record& r) {
        Row row{{}, recno};
        for (const QString& f : keyFields) row.key.push_back(r.num(f).toLongLong());
        rows.push_back(std::move(row));
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.key < b.key; });
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.recno);
    return out;
}

#ifdef CATALOGS_CAN_PRINT
namespace {

print::MemoryRows memoryRows(data::Table& table, const QStringList& keyFields,
                             const RowAdjust& adjust) {
    QStringList names;
    for (const auto& f : table.def().fields) names << f.name;
    print::MemoryRows rows(names);
    for (int recno : rowsInKeyOrder(table, keyFields)) {
        data::Record r = table.read(recno);
        // The adjustment works on r, and nothing here writes r back. Values meet the names by
        // position, so it has to keep the number and order of the fields.
        if (adjust) adjust(r);
        std::vector<data::Value> values;
        for (int i = 0; i < r.size(); ++i) values.push_back(r.at(i));
        rows.add(std::move(values));
    }
    return rows;
}

// The report header: the values of DIARIO in the year folder, as every
// report restores them; the session's when the file is missing.
void setHeader(print::Report& report, const shell::Session& s) {
    for (const auto& [name, value] : shell::reportHeader(s)) report.setVariable(name, value);
}

}  // namespace

void previewThenPrint(const shell::Session& s, const QString& layout, data::Table& table,
                      const QStringList& keyFields, QWidget* parent, const RowAdjust& adjust) {
    print::Report report = print::Report::load(layout);
    // A layout that fails to load ends the job before the table is read.
    if (!report.ok()) {
        s.msg().show(report.notice());
        return;
    }
    setHeader(report, s);
    print::MemoryRows rows = memoryRows(table, keyFields, adjust);
    print::Result r = print::previewThenPrint(report, rows, parent);
    if (!r.ok) s.msg().show(r.notice());
}

QString renderPdf(const shell::Session& s, const QString& layout, data::Table& table,
                  const QStringList& keyFields, const QString& pdfPath, const RowAdjust& adjust) {
    print::Report report = print::Report::load(layout);
    if (!report.ok()) return report.notice().text;
    setHeader(report, s);
    print::MemoryRows rows = memoryRows(table, keyFields, adjust);
    print::Result r = print::renderPdf(report, rows, pdfPath);
    return r.ok ? QString() : r.notice().text;
}

#else

void previewThenPrint(const shell::Session& s, const QString& layout, data::Table&,
                      const QStringList&, QWidget*, const RowAdjust&) {
    s.msg().show(QStringLiteral("No se puede imprimir %1: el generador de reportes no está "
                                "disponible")
                     .arg(layout),
                 QStringLiteral("Visualizar"), shell::Icon::Stop);
}

QString renderPdf(const shell::Session&, const QString& layout, data::Table&,
                  const QStringList&, const QString&, const RowAdjust&) {
    // Not empty, so a caller that takes empty text as success sees the failure.
    return QStringLiteral("report writer not built (%1)").arg(layout);
}

#endif

}  // namespace catalogs
