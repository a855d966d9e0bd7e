#pragma once
// The screens of the month cycle, registered by their screen names:
//   "af_proc"    monthly revaluation and depreciation (RunScreen)
//   "af_cierr"   monthly closing (ClosingScreen)
//   "af_inic"    opening of the asset module for the fiscal year (OpeningScreen)

#include "shell/Screens.h"

namespace valuation {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace valuation
