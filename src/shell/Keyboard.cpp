// Caps Lock and Num Lock switched on through XKB (X11 only). Kept apart:
// the X11 headers define macros that clash with Qt's names.
#include "Procs.h"

#include <QGuiApplication>

#ifdef VOLMINAR_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace shell {

bool switchLocksOn() {
#ifdef VOLMINAR_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const unsigned int numMask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    const unsigned int mask = LockMask | numMask;
    const bool ok = XkbLockModifiers(dpy, XkbUseCoreKbd, mask, mask);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return ok;
#else
    return false;
#endif
}

}  // namespace shell
