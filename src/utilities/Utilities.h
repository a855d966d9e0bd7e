#pragma once
// The maintenance utilities: exit and backup, import of another folder's
// tables, company data and index maintenance.

#include "shell/Screens.h"

namespace utilities {

// af_backs, af_backn, af_ddos, cn_empre, af_index.
void registerScreens(shell::ScreenRegistry& registry);

}  // namespace utilities
