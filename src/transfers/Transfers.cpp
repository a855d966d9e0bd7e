/*
 * Registers two screen names on the same TransferScreen class, each with its own fixed mode, which
 * the factory captures by value and passes on at opening.
 */
#include "Transfers.h"

#include "TransferScreen.h"

namespace transfers {

void registerScreens(shell::ScreenRegistry& registry) {
    auto add = [&](const char* name, TransferScreen::Mode mode) {
        registry.add(QString::fromLatin1(name), shell::startingScreen([mode](shell::ScreenContext& ctx) {
                         return new TransferScreen(ctx, mode);
                     }));
    };
    add("af_trans", TransferScreen::Mode::Transfer);
    add("af_reptrans", TransferScreen::Mode::Reprint);
}

}  // namespace transfers
