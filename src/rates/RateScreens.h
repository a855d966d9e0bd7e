#pragma once
// The screens of the rate series, registered by their screen names:
//   "cn_tc"    exchange-rate year grid (CN_TC)
//   "cn_ufv"   UFV year grid (CN_UFV)
// The one-date dialogs (af_adtc, af_adufv) and the range generator
// (cn_gentc) work on a table their caller holds open; they are opened
// through the functions of RateDialogs.h, not through the registry.

#include "shell/Screens.h"

namespace rates {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace rates
