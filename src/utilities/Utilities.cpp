/*
 * Ties each utility's screen name to a function that creates its screen, which startingScreen
 * wraps for the registry.
 */
#include "Utilities.h"

#include "BackupScreen.h"
#include "Screens.h"

namespace utilities {

void registerScreens(shell::ScreenRegistry& r) {
    // The exit and backup entries share one class and differ only in the mode given, so a change
    // to BackupScreen affects both.
    r.add("af_backs", shell::startingScreen([](shell::ScreenContext& ctx) {
              return new BackupScreen(ctx, BackupScreen::Mode::Exit);
          }));
    r.add("af_backn", shell::startingScreen([](shell::ScreenContext& ctx) {
              return new BackupScreen(ctx, BackupScreen::Mode::Backup);
          }));
    r.add("af_ddos", shell::startingScreen([](shell::ScreenContext& ctx) { return new ImportScreen(ctx); }));
    r.add("cn_empre", shell::startingScreen([](shell::ScreenContext& ctx) { return new CompanyScreen(ctx); }));
    r.add("af_index", shell::startingScreen([](shell::ScreenContext& ctx) { return new ReindexScreen(ctx); }));
}

}  // namespace utilities
