#include "Assets.h"

#include "AltasScreen.h"
#include "BajasScreen.h"
#include "ReprintScreen.h"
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
    registry.add(QStringLiteral("af_bajas"), [](shell::ScreenContext& ctx) { auto* s = new BajasScreen(ctx); if (s->start()) s->show(); else delete s; });
    registry.add(QStringLiteral("af_doc_baja"), [](shell::ScreenContext& ctx) { auto* s = new ReprintScreen(ctx); if (s->start()) s->show(); else delete s; });
}

}  // namespace assets
