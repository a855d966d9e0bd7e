/*
 * Registers the asset screens with the shell under their screen names. Each name is paired with a
 * factory, so a screen is built only when its factory is called with a context, and each call
 * makes a new one.
 */
#include "Assets.h"

#include "AdditionScreen.h"
#include "DisposalScreen.h"
#include "ModifyScreen.h"
#include "ReprintScreen.h"

namespace assets {

void registerScreens(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_altas"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new AdditionScreen(ctx); }));
    registry.add(QStringLiteral("af_cambios"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new ModifyScreen(ctx); }));
    registry.add(QStringLiteral("af_bajas"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new DisposalScreen(ctx); }));
    registry.add(QStringLiteral("af_doc_baja"),
                 shell::startingScreen([](shell::ScreenContext& ctx) { return new ReprintScreen(ctx); }));
}

}  // namespace assets
