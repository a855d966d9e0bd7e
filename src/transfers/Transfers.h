#pragma once
// The asset transfer screens: af_trans (the transfer) and af_reptrans (the
// reprint of a recorded transfer's document).

#include "shell/Screens.h"

namespace transfers {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace transfers
