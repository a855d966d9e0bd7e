#pragma once
// The report-header memory file DIARIO of a fiscal-year folder: seven named
// values written at every start of the program and loaded by the report
// screens just before they print.
//
//   diario1     text  company name as stored
//   diario2     text  trimmed city, "-", trimmed country
//   diario3     text  "dd/mm/yyyy  AL  dd/mm/yyyy" (first and last day)
//   gestione    text  fiscal-year text as stored
//   ciudade     text  city as stored
//   fecha_inie  date  first day of the fiscal year
//   fecha_fine  date  last day of the fiscal year
//
// File layout (ours): UTF-8 text, one value a line, "name<TAB>type<TAB>value"
// with type C (text, escaped: \\ \t \n) or D (yyyymmdd, empty for no date).

#include "data/Record.h"
#include "data/Value.h"

#include <QString>
#include <map>

namespace shell {

struct Session;

inline const QString kDiarioFile = QStringLiteral("DIARIO.MEM");

using MemoryValues = std::map<QString, data::Value>;

// The seven values built from the year row of EMPRESAS.
MemoryValues diarioValues(const data::Record& yearRow);

// Writes exactly these values to DIARIO in `folder`, replacing any earlier
// file in one step. Throws data::TableError when the file cannot be written.
void writeDiario(const QString& folder, const MemoryValues& values);

// The seven values read back from DIARIO in `folder` (names lower case);
// other names in the file are ignored. Throws data::TableError when the
// file is missing or unreadable.
MemoryValues loadDiario(const QString& folder);
// Adds the values of DIARIO to `into`, replacing same-named ones.
void loadDiarioInto(const QString& folder, MemoryValues& into);

// The seven values as the session holds them; where the session has none
// (DIARIO was not loaded), the company's own values stand in: the company
// name, "city-country", the fiscal year's first and last day, the folder's
// fiscal-year text and the city.
MemoryValues sessionDiario(const Session& s);
// The report-header values a print uses: DIARIO of the session's year
// folder over sessionDiario(s); sessionDiario(s) alone when the file cannot
// be read.
MemoryValues reportHeader(const Session& s);

}  // namespace shell
