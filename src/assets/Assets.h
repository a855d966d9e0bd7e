#pragma once
// The asset screens, registered by their screen names:
//   "af_altas"   the addition screen (menu "Alta de Activos Fijos ")

#include "shell/Screens.h"

namespace assets {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace assets
