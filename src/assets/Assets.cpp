#include "Assets.h"

#include "AltasScreen.h"
#include "CambiosScreen.h"

namespace assets {

void registerScreens(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_altas"), [](shell::ScreenContext& ctx) {
        auto* screen = new AltasScreen(ctx);
        if (screen->start()) screen->show();
        else delete screen;
    });
    registry.add(QStringLiteral("af_cambios"), [](shell::ScreenContext& ctx) {
        auto* screen = new CambiosScreen(ctx);
        if (screen->start()) screen->show();
        else delete screen;
    });
}

}  // namespace assets
