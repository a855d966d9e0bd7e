#pragma once
// The physical-inventory screen af_ifisico, registered under its name.

#include "shell/Screens.h"

namespace inventory {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace inventory
