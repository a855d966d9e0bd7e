#pragma once
// The transfer document af_trans: printed over the document table (the
// moved assets, or a recorded transfer's rows) with the header values of the
// transfer, the four footer lines of AF_CODIG (NOMPPTR1..4, TNOMPPTR4) and
// the report-header values of the company.

#include "TransferRules.h"
#include "catalogs/Footer.h"
#include "print/Print.h"
#include "shell/Session.h"

namespace transfers {

// The header values (No_Distr_Origen ... Cargo_Destino, No_RespoA_Origen
// ...), with the division, project and category values at 0 and blank.
print::Variables headerVariables(const Header& h);

// Every variable of the document: the company header (diario1 ...), the
// header values and the footer lines.
print::Variables documentVariables(const shell::Session& s, const Header& h,
                                   const catalogs::FooterVariables& footer);

}  // namespace transfers
