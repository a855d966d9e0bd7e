// The report template, the spending groups and the accounting system's
// tables that live in the year folder.
#include "TablesBuild.h"

namespace data::defs {

void addReportTables(std::vector<TableDef>&) {}

}  // namespace data::defs
