/*
 * Leaves the registry it is given unchanged: registerScreens adds no entry.
 */
#include "RateScreens.h"

namespace rates {

void registerScreens(shell::ScreenRegistry& registry) {
    (void)registry;
}

}  // namespace rates
