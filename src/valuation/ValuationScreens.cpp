#include "ValuationScreens.h"

#include "ClosingScreen.h"
#include "OpeningScreen.h"
#include "RunScreen.h"

namespace valuation {

void registerScreens(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_proc"), [](shell::ScreenContext& ctx) {
        auto* w = new RunScreen(ctx, ctx.mainWindow);
        if (!w->isReady()) {
            w->close();
            return;
        }
        w->show();
    });
    registry.add(QStringLiteral("af_cierr"), [](shell::ScreenContext& ctx) {
        auto* w = new ClosingScreen(ctx, ctx.mainWindow);
        w->show();
        w->start();
    });
    registry.add(QStringLiteral("af_inic"), [](shell::ScreenContext& ctx) {
        auto* w = new OpeningScreen(ctx, ctx.mainWindow);
        w->show();
    });
}

}  // namespace valuation
