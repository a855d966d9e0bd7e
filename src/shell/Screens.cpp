#include "Screens.h"

#include "shell/Desktop.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include <cstdlib>

namespace shell {

void closeScreen(QWidget* screen, QCloseEvent* e, ClosePolicy policy, bool leaving,
                 const std::function<bool()>& wayOut) {
    if (leaving) {
        e->accept();
        return;
    }
    switch (policy) {
    case ClosePolicy::Refused:
        e->ignore();
        return;
    case ClosePolicy::Leaves:
        if (!wayOut || wayOut()) e->accept();
        else e->ignore();
        return;
    case ClosePolicy::Asks:
        e->ignore();
        if (wayOut) QTimer::singleShot(0, screen, [wayOut] { wayOut(); });
        return;
    }
}

std::function<bool()> pressButton(QWidget* screen, const char* button) {
    QPointer<QWidget> owner(screen);
    const QString name = QString::fromLatin1(button);
    return [owner, name] {
        if (!owner) return false;
        auto* b = owner->findChild<QPushButton*>(name);
        if (!b || !b->isEnabled() || !b->isVisible()) return false;
        b->click();
        return true;
    };
}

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

QStringList ScreenRegistry::names() const {
    QStringList out;
    for (const auto& [name, factory] : factories_) out << name;
    return out;
}

bool ScreenRegistry::open(const QString& screen, ScreenContext& ctx) const {
    auto it = factories_.find(screen.toLower());
    if (it == factories_.end()) return false;
    // Every window the screen opens belongs to the main window: it stays
    // above it and cannot be minimised on its own.
    const QWidgetList before = QApplication::topLevelWidgets();
    it->second(ctx);
    if (ctx.mainWindow) {
        std::vector<QPointer<QWidget>> opened;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != ctx.mainWindow && !before.contains(w)) opened.emplace_back(w);
        for (const QPointer<QWidget>& w : opened)
            if (w) ownWindow(w, ctx.mainWindow);
    }
    return true;
}

}  // namespace shell
