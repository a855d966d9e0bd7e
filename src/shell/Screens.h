#pragma once
// How menu bars find their screens. Each subsystem registers a factory under
// the screen's own name ("af_rubro", "cn_tc", ...); a menu bar whose screen
// is not registered stays disabled.
//
// Where screens are registered: each subsystem library defines
//   namespace <library> { void registerScreens(shell::ScreenRegistry&); }
// (catalogs::registerScreens, rates::registerScreens, ...). app/CMakeLists.txt
// links every library that exists and app/RegisterScreens.h calls the
// function of each library that defines it; the shell's own screens are
// shell::registerScreens (shell/UserScreens.h). A screen factory opens its
// screen modeless, parented to ctx.mainWindow, and calls
// ctx.menuLock->input() when it starts and output() on each way out.
// ScreenRegistry::open makes every window the factory opened owned by the
// main window (shell::ownWindow): a dialog window above it, no minimise.

#include "shell/Desktop.h"
#include "shell/Session.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

namespace shell {

class BarSwitch;

// Disables and enables the exit pad and the fixed-asset popup while a
// screen is open.
class MenuLock {
public:
    virtual ~MenuLock() = default;
    virtual void input() = 0;   // a screen opens
    virtual void output() = 0;  // it closes
};

// Holds the menu lock while a screen is open: taken with take(), given back
// exactly once, at release() or when the holder goes away.
class MenuHold {
public:
    MenuHold() = default;
    ~MenuHold() { release(); }
    MenuHold(const MenuHold&) = delete;
    MenuHold& operator=(const MenuHold&) = delete;
    void take(MenuLock* lock) {
        release();
        lock_ = lock;
        if (lock_) lock_->input();
    }
    void release() {
        if (MenuLock* l = lock_) {
            lock_ = nullptr;
            l->output();
        }
    }

private:
    MenuLock* lock_ = nullptr;
};

struct ScreenContext {
    Session& session;
    QWidget* mainWindow = nullptr;
    MenuLock* menuLock = nullptr;
    // Ends the event loop (the login's "Cancelar", the exit screen, ...).
    std::function<void()> quit;
    // Ends the whole process, launcher included (an unusable fiscal year).
    // Empty: the process exits with this code.
    std::function<void(int)> endProcess;
    // The single bars of the main menu, for the rights of the login.
    BarSwitch* bars = nullptr;

    void terminate(int code = 1) const;
};

using ScreenFactory = std::function<void(ScreenContext&)>;

// A factory for a screen class with `bool start()`: the screen is made,
// started, and shown; a screen that refuses to start is deleted again.
template <typename Make>
ScreenFactory startingScreen(Make make) {
    return [make](ScreenContext& ctx) {
        auto* screen = make(ctx);
        if (screen->start()) {
            ownWindow(screen, ctx.mainWindow);   // before it is first shown
            screen->show();
        } else {
            delete screen;
        }
    };
}

class ScreenRegistry {
public:
    static ScreenRegistry& instance();
    void add(const QString& screen, ScreenFactory factory);
    bool has(const QString& screen) const;
    // Opens the screen; false when none is registered under that name.
    bool open(const QString& screen, ScreenContext& ctx) const;

private:
    std::map<QString, ScreenFactory> factories_;
};

}  // namespace shell
