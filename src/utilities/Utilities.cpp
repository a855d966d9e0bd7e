#include "Utilities.h"

#include "BackupScreen.h"
#include "Screens.h"

namespace utilities {

namespace {
template <typename Make>
shell::ScreenFactory factory(Make make) {
    return [make](shell::ScreenContext& ctx) {
        auto* screen = make(ctx);
        if (screen->start()) screen->show();
        else delete screen;
    };
}
}  // namespace

void registerScreens(shell::ScreenRegistry& r) {
    r.add("af_backs", factory([](shell::ScreenContext& ctx) {
              return new BackupScreen(ctx, BackupScreen::Mode::Exit);
          }));
    r.add("af_backn", factory([](shell::ScreenContext& ctx) {
              return new BackupScreen(ctx, BackupScreen::Mode::Backup);
          }));
    r.add("af_ddos", factory([](shell::ScreenContext& ctx) { return new ImportScreen(ctx); }));
    r.add("cn_empre", factory([](shell::ScreenContext& ctx) { return new CompanyScreen(ctx); }));
    r.add("af_index", factory([](shell::ScreenContext& ctx) { return new ReindexScreen(ctx); }));
}

}  // namespace utilities
