// volminar: the fixed-asset program, started in a fiscal-year folder.
#include "RegisterScreens.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
    registerAllScreens(shell::ScreenRegistry::instance());
    return shell::runVolminar(argc, argv);
}
