// launcher: the company and fiscal-year picker; runs volminar in the chosen
// fiscal-year folder, in the same process, with the installation root as
// its own current folder.
#include "RegisterScreens.h"
#include "launcher/Launcher.h"
#include "print/Face.h"
#include "shell/Desktop.h"

#include "shell/Procs.h"

#include <QApplication>

int main(int argc, char** argv) {
    shell::GuardedApplication app(argc, argv);
    shell::installSpanishTranslation();
    print::loadFaces();  // the report face, before any screen can print
    registerAllScreens(shell::ScreenRegistry::instance());
    launcher::LauncherOptions options;
    if (argc > 1) options.splashCaption = QString::fromLocal8Bit(argv[1]);
    return launcher::runLauncher(options);
}
