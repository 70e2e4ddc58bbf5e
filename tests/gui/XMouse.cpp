// The X headers stay in this file: their macros (None, True, Bool) clash
// with the test framework's names.
#include "gui/XMouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zanto::test
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installHostXErrorHandler()
{
    XSetErrorHandler (ignoreError);
}

XMouse::XMouse() : display (XOpenDisplay (nullptr)) {}

XMouse::~XMouse()
{
    if (display == nullptr)
        return;
    release();
    XCloseDisplay (asDisplay (display));
}

void XMouse::pressAt (int x, int y)
{
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, 0);
    XTestFakeButtonEvent (asDisplay (display), 1, True, 0);
    XFlush (asDisplay (display));
    held = true;
}

void XMouse::release()
{
    if (display == nullptr || ! held)
        return;
    XTestFakeButtonEvent (asDisplay (display), 1, False, 0);
    XFlush (asDisplay (display));
    held = false;
}
} // namespace zanto::test
