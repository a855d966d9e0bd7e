#pragma once
// The count sheet AF_OFIC_INVENTARIACION: the layout with the report-header
// values of DIARIO (the session's own values where the file cannot be read).

#include "print/Print.h"
#include "shell/Session.h"

namespace inventory {

// The layout loaded and given the DIARIO values; check ok() before use.
print::Report countSheetReport(const shell::Session& s);

}  // namespace inventory
