#include "Assets.h"

#include "AdditionScreen.h"
#include "BajasScreen.h"
#include "ModifyScreen.h"
#include "ReprintScreen.h"

namespace assets {

void registerScreens(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_altas"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new AdditionScreen(ctx); }));
    registry.add(QStringLiteral("af_cambios"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new ModifyScreen(ctx); }));
    registry.add(QStringLiteral("af_bajas"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new BajasScreen(ctx); }));
    registry.add(QStringLiteral("af_doc_baja"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new ReprintScreen(ctx); }));
}

}  // namespace assets
