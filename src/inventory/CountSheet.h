#pragma once
// The count sheet AF_OFIC_INVENTARIACION: the layout with the report-header
// values of DIARIO (the session's own values where the file cannot be read).

#include "print/Print.h"
#include "shell/Session.h"

#include <map>

namespace inventory {

// The layout loaded and given the DIARIO values and the names of the
// header's codes (headerNames; blank where not given); check ok() before use.
print::Report countSheetReport(const shell::Session& s, const std::map<QString, data::Value>& names = {});

}  // namespace inventory
