#pragma once

#include <X11/Xlib.h>

namespace window_manager
{
/** Asks a window to close, as a window manager does for its close button or Alt+F4. */
inline void askToClose (Display* display, Window window)
{
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &close);
    XFlush (display);
}
} // namespace window_manager
