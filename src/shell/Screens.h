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
// screen modeless, parented to ctx.mainWindow; the screen takes
// ctx.menuLock through a MenuHold when it starts and gives it back on each
// way out, and states what a close from outside does (ClosePolicy).
// A factory shows its screen through showScreen(), which makes it owned by
// the main window (shell::ownWindow: a dialog window above it, no minimise)
// before it is first shown; what a screen does at opening beyond building
// itself runs through whenShown(), once the screen is on the screen.
// ScreenRegistry::open makes any other window the factory opened, and not
// yet shown, owned the same way; a window already shown is never re-parented
// (that would hide and re-create it while the window manager maps it).

#include "shell/Desktop.h"
#include "shell/Session.h"

#include <QCloseEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace shell {

class BarSwitch;

// Disables and enables the exit pad and the fixed-asset popup while a
// screen is open.
class MenuLock {
public:
    MenuLock() = default;
    MenuLock(const MenuLock&) {}
    MenuLock& operator=(const MenuLock&) { return *this; }
    virtual ~MenuLock() = default;
    virtual void input() = 0;   // a screen opens
    virtual void output() = 0;  // it closes

private:
    friend class MenuHold;
    // Lets a holder that outlives the lock (a screen deleted after the run
    // ended) see that it is gone.
    std::shared_ptr<MenuLock*> self_ = std::make_shared<MenuLock*>(this);
};

// Holds the menu lock while a screen is open: taken with take(), given back
// exactly once, at release() or when the holder goes away. Every screen
// holds the lock through one of these.
class MenuHold {
public:
    MenuHold() = default;
    ~MenuHold() { release(); }
    MenuHold(const MenuHold&) = delete;
    MenuHold& operator=(const MenuHold&) = delete;
    void take(MenuLock* lock) {
        release();
        if (lock) {
            lock_ = lock->self_;
            lock->input();
        }
    }
    void release() {
        const auto l = lock_.lock();
        lock_.reset();
        if (l) (*l)->output();
    }
    // The run ends with the menu locked: the lock is let go of without
    // being given back.
    void keep() { lock_.reset(); }
    bool held() const { return !lock_.expired(); }

private:
    std::weak_ptr<MenuLock*> lock_;
};

// What a close from outside (the window's close box, the window manager)
// does to a screen; each screen states its own and hands its close events
// to closeScreen().
enum class ClosePolicy {
    Refused,  // ignored: only the screen's own buttons lead out
    Leaves,   // the screen goes at once, as through its Salir/Cancelar
    Asks,     // refused, and the screen's Salir runs (it may ask, and closes the screen itself)
};

// Decides the close event `e` of `screen` by `policy`. `leaving`: the
// screen's own way out is closing it, which is always let through.
// `wayOut`: with Leaves, what the screen does as it goes (false keeps it
// open: a question answered No); with Asks, the screen's Salir, run from
// the event loop once the close is refused.
void closeScreen(QWidget* screen, QCloseEvent* e, ClosePolicy policy, bool leaving,
                 const std::function<bool()>& wayOut = {});
// A way out for Asks: presses the screen's own button named `button` (its
// Salir or Cancelar), and nothing while that button is disabled or hidden.
std::function<bool()> pressButton(QWidget* screen, const char* button);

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

// Shows the screen made by a factory: owned by `mainWindow` first, then
// shown, then raised and activated.
void showScreen(QWidget* screen, QWidget* mainWindow);

// Runs `work` from the event loop once `screen`'s window is exposed (mapped
// by the window manager and painted once), so that the screen is in sight
// before its opening work starts. Nothing runs when the screen is gone
// first. A window system that never tells the exposure gets the work after
// a short wait all the same.
void whenShown(QWidget* screen, std::function<void()> work);

// The text told when a screen could not be opened.
QString screenNotOpenedText();

// A factory for a screen class with `bool start()`: the screen is made,
// started, and shown; a screen that refuses to start is deleted again.
template <typename Make>
ScreenFactory startingScreen(Make make) {
    return [make](ScreenContext& ctx) {
        auto* screen = make(ctx);
        if (screen->start()) {
            showScreen(screen, ctx.mainWindow);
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
    // The names registered, in letter order (lower case).
    QStringList names() const;
    // Opens the screen; false when none is registered under that name.
    bool open(const QString& screen, ScreenContext& ctx) const;

private:
    std::map<QString, ScreenFactory> factories_;
};

}  // namespace shell
