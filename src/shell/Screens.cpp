/*
 * Finds, shows and closes the program's screens. ScreenRegistry::open looks a factory up by its
 * lower-cased name and runs it; the factory shows its screen through showScreen and can leave
 * opening work to whenShown. Close events go to closeScreen, which decides by the screen's policy
 * and may use a function from pressButton as the way out. Delayed steps are tied to the screen and
 * lapse when it is destroyed.
 */
#include "Screens.h"

#include "shell/Desktop.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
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
        // Without a way out the close is simply accepted.
        if (!wayOut || wayOut()) e->accept();
        else e->ignore();
        return;
    case ClosePolicy::Asks:
        e->ignore();
        // Run after the close event has been dealt with, so the way out may ask a question or
        // close the screen itself. With `screen` as context the call is dropped if the screen goes
        // first.
        if (wayOut) QTimer::singleShot(0, screen, [wayOut] { wayOut(); });
        return;
    }
}

std::function<bool()> pressButton(QWidget* screen, const char* button) {
    // The returned function may outlive the screen, so it holds it weakly and looks the button up
    // at each press.
    QPointer<QWidget> owner(screen);
    const QString name = QString::fromLatin1(button);
    return [owner, name] {
        if (!owner) return false;
        auto* b = owner->findChild<QPushButton*>(name);
        if (!b || !b->isEnabled() || !b->isVisible()) return false;
        b->click();
        // True means the button was pressed, not that the screen closed.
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
    // Adding a name again, in whatever letter case, replaces the earlier factory.
    factories_[screen.toLower()] = std::move(factory);
}

bool ScreenRegistry::has(const QString& screen) const {
    return factories_.count(screen.toLower()) > 0;
}

void showScreen(QWidget* screen, QWidget* mainWindow) {
    if (!screen) return;
    ownWindow(screen, mainWindow);  // before it is first shown
    screen->show();
    screen->raise();
    screen->activateWindow();
}

namespace {

// Waits for the exposure of one screen's window, then runs the work once.
class ShownWatch : public QObject {
public:
    // Being a child of the screen, the watch and its timer go with it, and the work then never
    // runs.
    ShownWatch(QWidget* screen, std::function<void()> work) : QObject(screen), screen_(screen), work_(std::move(work)) {
        clock_.start();
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &ShownWatch::check);
        timer_.start();
    }

private:
    void check() {
        if (!screen_) return;
        const QWindow* win = screen_->windowHandle();
        const bool exposed = screen_->isVisible() && win && win->isExposed();
        // Polled every 10 ms; after 3000 ms the work goes ahead without the exposure.
        if (!exposed && clock_.elapsed() < kLongestWaitMs) return;
        timer_.stop();
        // Once more through the event loop: the first paint of the exposed
        // window comes before the work.
        QPointer<ShownWatch> self(this);
        QTimer::singleShot(0, screen_, [self] {
            if (!self) return;
            // Moved onto the stack first, because the work may delete the screen and this watch
            // with it.
            std::function<void()> work = std::move(self->work_);
            self->deleteLater();
            if (work) work();
        });
    }

    static constexpr int kLongestWaitMs = 3000;
    QPointer<QWidget> screen_;
    std::function<void()> work_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace

void whenShown(QWidget* screen, std::function<void()> work) {
    if (screen && work) new ShownWatch(screen, std::move(work));
}

QString screenNotOpenedText() {
    return QStringLiteral("La pantalla no se pudo abrir. Intente de nuevo.");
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
    // above it and cannot be minimised on its own. The factories own their
    // screens before showing them; a window shown already is left as it is.
    const QWidgetList before = QApplication::topLevelWidgets();
    it->second(ctx);
    if (ctx.mainWindow) {
        std::vector<QPointer<QWidget>> opened;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != ctx.mainWindow && !before.contains(w) && !w->isVisible()) opened.emplace_back(w);
        // The pointers are weak, so a window destroyed before its turn is skipped.
        for (const QPointer<QWidget>& w : opened)
            if (w) ownWindow(w, ctx.mainWindow);
    }
    // Tells that a factory ran, not that a screen is showing: one made by startingScreen may have
    // refused to start.
    return true;
}

}  // namespace shell
