#include "Catalogs.h"

#include "AssetTypeScreen.h"
#include "CategoryScreen.h"
#include "FlatScreen.h"
#include "FooterScreen.h"
#include "HierarchyScreen.h"

namespace catalogs {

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
    for (const FlatCatalog* c : {&unitCatalog(), &divisionCatalog(), &projectCatalog(), &personCatalog()})
        r.add(c->screen, factory([c](shell::ScreenContext& ctx) { return new FlatScreen(ctx, *c); }));
    for (int depth : {Hierarchy::kCity, Hierarchy::kBuilding, Hierarchy::kOffice})
        r.add(HierarchyScreen::screenName(depth), factory([depth](shell::ScreenContext& ctx) {
                  return new HierarchyScreen(ctx, depth);
              }));
    r.add("af_rubro", factory([](shell::ScreenContext& ctx) { return new CategoryScreen(ctx); }));
    r.add("af_srubro", factory([](shell::ScreenContext& ctx) { return new AssetTypeScreen(ctx); }));
    r.add("af_piepag", factory([](shell::ScreenContext& ctx) { return new FooterScreen(ctx); }));
}

}  // namespace catalogs
