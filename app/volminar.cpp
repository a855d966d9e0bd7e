// volminar: the fixed-asset program, started in a fiscal-year folder.
#include "RegisterScreens.h"
#include "print/Face.h"
#include "shell/Desktop.h"
#include "shell/Procs.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
    shell::GuardedApplication app(argc, argv);
    shell::installSpanishTranslation();
    // The report face, registered before any screen can print (a face that
    // cannot be read is told by the print that needs it).
    print::loadFaces();
    registerAllScreens(shell::ScreenRegistry::instance());
    return shell::runVolminar(argc, argv);
}
