#pragma once
// The asset screens, registered by their screen names:
//   "af_altas"   the addition screen (menu "Alta de Activos Fijos ")
//   "af_bajas"   the disposal screen (menu "Baja de Activos Fijos ")
//   "af_doc_baja" the disposal document reprint (menu "Impresión del Documento de Baja ")

#include "shell/Screens.h"

namespace assets {

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace assets
