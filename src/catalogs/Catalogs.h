#pragma once
// The reference catalogs' screens, registered by their screen names.

#include "shell/Screens.h"

namespace catalogs {

// af_distr, af_divi, af_finan, af_nucleo, af_ugral, af_ubica, af_respo,
// af_rubro, af_srubro, af_piepag.
void registerScreens(shell::ScreenRegistry& registry);

}  // namespace catalogs
