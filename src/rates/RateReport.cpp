/*
 * Feeds the print layouts of the rate grids: the grid's cells are copied into in-memory rows and
 * the session's values become report variables. Everything here exists only when
 * VOLMINAR_HAVE_PRINT is defined.
 */
#include "RateReport.h"

#ifdef VOLMINAR_HAVE_PRINT

namespace rates {

QString gridLayoutName(Series s) { return tableName(s); }

print::MemoryRows gridReportRows(const YearGrid& grid) {
    QStringList fields;
    for (const auto& f : grid.workTableDef().fields) fields << f.name;
    print::MemoryRows rows(fields);
    for (int r = 0; r < grid.rowCount(); ++r) {
        // Values go in by position, so day first and then columns 0 to 11 must match the field
        // order of workTableDef().
        std::vector<data::Value> values{data::Value(grid.row(r).dia)};
        for (int c = 0; c < 12; ++c) values.push_back(data::Value(grid.cell(r, c)));
        rows.add(std::move(values));
    }
    return rows;
}

void setGridReportVariables(print::Report& report, const shell::Session& s, Series series) {
    report.setVariable(QStringLiteral("fecha_inie"), data::Value(s.fecha_inie));
    report.setVariable(QStringLiteral("fecha_fine"), data::Value(s.fecha_fine));
    // Falls back to month 1 like the YearGrid constructor, so mes_ini agrees with the first month
    // column.
    report.setVariable(QStringLiteral("mes_ini"),
                       data::Value(s.fecha_inie.isValid() ? s.fecha_inie.month() : 1));
    report.setVariable(QStringLiteral("empresa_"), data::Value(s.empresa_));
    report.setVariable(QStringLiteral("name_usu_"), data::Value(s.name_usu_));
    if (series == Series::ExchangeRate)
        report.setVariable(QStringLiteral("Expresado_en"),
                           data::Value(QStringLiteral("TIPO CAMBIO EN Bs. POR UNIDAD DE ") + s.money_.trimmed()));
}

}  // namespace rates

#endif
