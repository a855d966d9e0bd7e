#pragma once
// The screens of the month cycle, registered by their screen names:
//   "af_proc"    monthly revaluation and depreciation (RunScreen)
//   "af_cierr"   monthly closing (ClosingScreen)
//   "af_inic"    opening of the asset module for the fiscal year (OpeningScreen)

#include "shell/Screens.h"

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace valuation {

void registerScreens(shell::ScreenRegistry& registry);

// The "Aceptar" / "Cancelar" pair of the month-cycle screens, centred in a
// row; neither is a default button.
QHBoxLayout* acceptCancelRow(QWidget* screen, QPushButton*& ok, QPushButton*& cancel);

}  // namespace valuation
