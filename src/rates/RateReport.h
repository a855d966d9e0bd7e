#pragma once
// What the layouts CN_TC and CN_UFV are filled from: the grid's rows as the
// work table TC_DMESY (DIA, then MM<m> in fiscal-year order) and the
// variables fecha_inie, fecha_fine, mes_ini (the fiscal year's first month),
// empresa_, name_usu_ and, for the exchange rate, Expresado_en.
#ifdef VOLMINAR_HAVE_PRINT

#include "print/Print.h"
#include "rates/RateRules.h"
#include "shell/Session.h"

namespace rates {

QString gridLayoutName(Series s);   // "CN_TC" / "CN_UFV"
print::MemoryRows gridReportRows(const YearGrid& grid);
void setGridReportVariables(print::Report& report, const shell::Session& session, Series s);

}  // namespace rates

#endif
