/*
 * Reads the three keyboard lock lights from the X server's keyboard extension. The constructor
 * finds the display through Qt's X11 interface, checks for the extension and resolves each named
 * indicator to a bit number. Read then fetches the indicator mask in one request and tests those
 * bits.
 */
#include "ui/KeyLockReader.h"

#include <QGuiApplication>

// Last: Xlib's macros (None, Bool, Status...) would clash with Qt's names.
#include <X11/XKBlib.h>

CKeyLockReader::CKeyLockReader()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* x = x11 ? x11->display() : nullptr;
    if (!x)
        return;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(x, &opcode, &event, &error, &major, &minor))
        return;
    // The indicators by the names every keymap gives them.
    const char* names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (size_t i = 0; i < bits.size(); ++i) {
        Atom name = XInternAtom(x, names[i], True);
        int index = -1;
        Bool on = False;
        // Read shifts 1u by this number inside an unsigned mask, so only bits 0 to 31 are kept;
        // any other result leaves -1 and that lock reads off.
        if (name != None && XkbGetNamedIndicator(x, name, &index, &on, nullptr, nullptr) && index >= 0 && index < 32)
            bits[i] = index;
    }
    // Set only after the extension answered, so a missing display or extension leaves the reader
    // unreadable and Read all off. A missing indicator alone still leaves it readable.
    display = x;
}

KeyLocks CKeyLockReader::Read() const
{
    if (!display)
        return {};
    unsigned int state = 0;
    if (XkbGetIndicatorState(static_cast<Display*>(display), XkbUseCoreKbd, &state) != Success)
        return {};
    // A -1 bit is never tested. For example, bits {1, 4, -1} with state 0b10 gives caps on, num
    // off and scroll off.
    auto lit = [state](int bit) { return bit >= 0 && (state & (1u << bit)) != 0; };
    return {lit(bits[0]), lit(bits[1]), lit(bits[2])};
}
