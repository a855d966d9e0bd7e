/*
 * Binds ten screen names to factories, each of which builds a new editor when the registry calls
 * it. The four flat catalogs and the three hierarchy levels share one class per group, told apart
 * by the captured descriptor or depth.
 */
#include "Catalogs.h"

#include "AssetTypeScreen.h"
#include "CategoryScreen.h"
#include "FlatScreen.h"
#include "FooterScreen.h"
#include "HierarchyScreen.h"

namespace catalogs {

void registerScreens(shell::ScreenRegistry& r) {
    // The lambda copies the pointer, not the loop variable, so the catalog object must outlive the
    // registry.
    for (const FlatCatalog* c : {&unitCatalog(), &divisionCatalog(), &projectCatalog(), &personCatalog()})
        r.add(c->screen, shell::startingScreen([c](shell::ScreenContext& ctx) { return new FlatScreen(ctx, *c); }));
    for (int depth : {Hierarchy::kCity, Hierarchy::kBuilding, Hierarchy::kOffice})
        r.add(HierarchyScreen::screenName(depth), shell::startingScreen([depth](shell::ScreenContext& ctx) {
                  return new HierarchyScreen(ctx, depth);
              }));
    r.add("af_rubro", shell::startingScreen([](shell::ScreenContext& ctx) { return new CategoryScreen(ctx); }));
    r.add("af_srubro", shell::startingScreen([](shell::ScreenContext& ctx) { return new AssetTypeScreen(ctx); }));
    r.add("af_piepag", shell::startingScreen([](shell::ScreenContext& ctx) { return new FooterScreen(ctx); }));
}

}  // namespace catalogs
