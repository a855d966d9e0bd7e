#pragma once
// The launcher's start and main loop (main0p): the splash window, then at
// every turn the picker; a chosen fiscal year is started by running
// volminar in the same process with the year folder as current folder,
// after which the root is made current again and the picker shown again.
// The loop ends when the user leaves the picker or after an
// administration form changed the register.

#include "launcher/Picker.h"
#include "shell/Startup.h"

#include <QMainWindow>
#include <functional>

namespace launcher {

// The splash window: a small centred window with "Espere..." and the busy
// pointer; an optional caption from the first start argument.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString& caption = {});
    ~SplashWindow() override;
};

// The launcher's main window: maximised, caption and icon of the system,
// dark blue background, not closable from its frame.
class LauncherWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LauncherWindow(const QString& rootDir);
    // The window's properties, set again at every turn.
    void setUp();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString root_;
};

// Main-window caption.
QString launcherCaption();

struct LauncherOptions {
    QString rootDir;                      // installation root; empty: the current folder
    shell::Messenger* messenger = nullptr;// empty: Qt message boxes
    QString splashCaption;                // first start argument
    // Called once the picker of a turn is shown, before its event loop
    // (tests drive it from here).
    std::function<void(PickerScreen&)> pickerShown;
    // Runs the program in the year folder (already current). Empty: volminar
    // through shell::runVolminar with `program` (its folder set per turn).
    std::function<int(const QString& yearFolder)> runProgram;
    shell::RunOptions program;
};

// Runs the launcher until the user leaves it; 0, or 1 when the root has no
// register.
int runLauncher(const LauncherOptions& options);

}  // namespace launcher
