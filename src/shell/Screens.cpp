#include "Screens.h"

#include <cstdlib>

namespace shell {

void ScreenContext::terminate(int code) const {
    if (endProcess) endProcess(code);
    else std::exit(code);
}

ScreenRegistry& ScreenRegistry::instance() {
    static ScreenRegistry r;
    return r;
}

void ScreenRegistry::add(const QString& screen, ScreenFactory factory) {
    factories_[screen.toLower()] = std::move(factory);
}

bool ScreenRegistry::has(const QString& screen) const {
    return factories_.count(screen.toLower()) > 0;
}

bool ScreenRegistry::open(const QString& screen, ScreenContext& ctx) const {
    auto it = factories_.find(screen.toLower());
    if (it == factories_.end()) return false;
    it->second(ctx);
    return true;
}

}  // namespace shell
