// The X display as pxmlib's platform layer reaches it: libX11 (and libXfixes for the pointer)
// are loaded at run time, so the library needs no display to load and does nothing without one.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pxm::plat {

// The calls of libX11 that the layer uses; null members when the library is missing.
struct X11 {
    Display *(*OpenDisplay)(const char *);
    int (*CloseDisplay)(Display *);
    int (*Flush)(Display *);
    int (*Sync)(Display *, Bool);
    Window (*CreateSimpleWindow)(Display *, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                 unsigned long);
    int (*DestroyWindow)(Display *, Window);
    int (*MapRaised)(Display *, Window);
    int (*SelectInput)(Display *, Window, long);
    int (*NextEvent)(Display *, XEvent *);
    int (*Pending)(Display *);
    int (*GrabPointer)(Display *, Window, Bool, unsigned, int, int, Window, Cursor, Time);
    int (*UngrabPointer)(Display *, Time);
    int (*GrabKeyboard)(Display *, Window, Bool, int, int, Time);
    int (*UngrabKeyboard)(Display *, Time);
    int (*WarpPointer)(Display *, Window, Window, int, int, unsigned, unsigned, int, int);
    Pixmap (*CreateBitmapFromData)(Display *, Drawable, const char *, unsigned, unsigned);
    Cursor (*CreatePixmapCursor)(Display *, Pixmap, Pixmap, XColor *, XColor *, unsigned, unsigned);
    int (*FreePixmap)(Display *, Pixmap);
    int (*FreeCursor)(Display *, Cursor);
    XImage *(*CreateImage)(Display *, Visual *, unsigned, int, int, char *, unsigned, unsigned, int, int);
    int (*PutImage)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned);
    GC (*CreateGC)(Display *, Drawable, unsigned long, XGCValues *);
    int (*FreeGC)(Display *, GC);
    int (*Free)(void *);
    int (*StoreName)(Display *, Window, const char *);
    void (*SetWMNormalHints)(Display *, Window, XSizeHints *);
    Atom (*InternAtom)(Display *, const char *, Bool);
    Status (*SetWMProtocols)(Display *, Window, Atom *, int);
    // libXfixes
    void (*HideCursor)(Display *, Window);
    void (*ShowCursor)(Display *, Window);
};

// The loaded calls, or null when libX11 is missing.
const X11 *x11();
// The display named by DISPLAY, opened once and kept for the process; null without one.
Display *x11_display();

}  // namespace pxm::plat
