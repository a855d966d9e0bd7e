#include "Transfers.h"

#include "TransferScreen.h"

namespace transfers {

void registerScreens(shell::ScreenRegistry& registry) {
    auto add = [&](const char* name, TransferScreen::Mode mode) {
        registry.add(QString::fromLatin1(name), [mode](shell::ScreenContext& ctx) {
            auto* screen = new TransferScreen(ctx, mode);
            if (screen->start()) screen->show();
            else delete screen;
        });
    };
    add("af_trans", TransferScreen::Mode::Transfer);
    add("af_reptrans", TransferScreen::Mode::Reprint);
}

}  // namespace transfers
