// The lock keys' state from the X server's keyboard indicators, when the
// application runs on X11. Kept apart because the X headers define macros
// (KeyPress, None, Bool) that clash with toolkit names.
#include "platform/mfc/command_ids.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

bool AfxQueryX11LockKey(UINT nIndicatorID, bool* pbOn)
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return false;
    const char* name = nullptr;
    switch (nIndicatorID) {
    case ID_INDICATOR_CAPS: name = "Caps Lock"; break;
    case ID_INDICATOR_NUM: name = "Num Lock"; break;
    case ID_INDICATOR_SCRL: name = "Scroll Lock"; break;
    default: return false;
    }
    // Looked up by name: servers number their indicators differently.
    Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    *pbOn = on != False;
    return true;
}
