#pragma once
// Registers the screens of every subsystem library linked into the program
// (see app/CMakeLists.txt: VOLMINAR_HAVE_<NAME> for each library that
// defines <name>::registerScreens). Used by volminar and by the launcher,
// which runs volminar in the same process.

#include "shell/Screens.h"
#include "shell/UserScreens.h"

#define VOLMINAR_SCREENS(ns) \
    namespace ns { void registerScreens(shell::ScreenRegistry& registry); }
#ifdef VOLMINAR_HAVE_CATALOGS
VOLMINAR_SCREENS(catalogs)
#endif
#ifdef VOLMINAR_HAVE_RATES
VOLMINAR_SCREENS(rates)
#endif
#ifdef VOLMINAR_HAVE_DIALOGS
VOLMINAR_SCREENS(dialogs)
#endif
#ifdef VOLMINAR_HAVE_ASSETS
VOLMINAR_SCREENS(assets)
#endif
#ifdef VOLMINAR_HAVE_VALUATION
VOLMINAR_SCREENS(valuation)
#endif
#ifdef VOLMINAR_HAVE_TRANSFERS
VOLMINAR_SCREENS(transfers)
#endif
#ifdef VOLMINAR_HAVE_INVENTORY
VOLMINAR_SCREENS(inventory)
#endif
#ifdef VOLMINAR_HAVE_REPORTS
VOLMINAR_SCREENS(reports)
#endif
#ifdef VOLMINAR_HAVE_UTILITIES
VOLMINAR_SCREENS(utilities)
#endif
#undef VOLMINAR_SCREENS

inline void registerAllScreens(shell::ScreenRegistry& r) {
    shell::registerScreens(r);
#ifdef VOLMINAR_HAVE_CATALOGS
    catalogs::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_RATES
    rates::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_DIALOGS
    dialogs::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_ASSETS
    assets::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_VALUATION
    valuation::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_TRANSFERS
    transfers::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_INVENTORY
    inventory::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_REPORTS
    reports::registerScreens(r);
#endif
#ifdef VOLMINAR_HAVE_UTILITIES
    utilities::registerScreens(r);
#endif
}
