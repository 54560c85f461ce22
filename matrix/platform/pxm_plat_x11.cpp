/*
 * Loads the X libraries on first use and hands out one table of calls and one display connection
 * for the whole process. x11_display depends on x11, and both keep their first result, including a
 * null one, so a failed load or open is not tried again.
 */
#include "matrix/platform/pxm_plat_x11.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace pxm::plat {

namespace {

// A missing library or symbol leaves the slot null; F is deduced from the slot, so the cast
// follows the member's declared type.
template <typename F> void bind(void *lib, F &slot, const char *name) {
    slot = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

// Covers the libX11 members and leaves out HideCursor and ShowCursor, which callers must test for
// themselves. A call added to the table from libX11 belongs here too.
bool complete(const X11 &x) {
    return x.OpenDisplay && x.CloseDisplay && x.Flush && x.Sync && x.CreateSimpleWindow && x.DestroyWindow &&
           x.MapRaised && x.SelectInput && x.NextEvent && x.Pending && x.GrabPointer && x.UngrabPointer &&
           x.GrabKeyboard && x.UngrabKeyboard && x.WarpPointer && x.CreateBitmapFromData && x.CreatePixmapCursor &&
           x.FreePixmap && x.FreeCursor && x.CreateImage && x.PutImage && x.CreateGC && x.FreeGC && x.Free &&
           x.StoreName && x.SetWMNormalHints && x.InternAtom && x.SetWMProtocols;
}

}  // namespace

const X11 *x11() {
    static const X11 *loaded = []() -> const X11 * {
        void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        // Static, because the returned pointer has to stay valid after the lambda ends. The
        // library handle is kept open for the same reason.
        static X11 x{};
        bind(lib, x.OpenDisplay, "XOpenDisplay");
        bind(lib, x.CloseDisplay, "XCloseDisplay");
        bind(lib, x.Flush, "XFlush");
        bind(lib, x.Sync, "XSync");
        bind(lib, x.CreateSimpleWindow, "XCreateSimpleWindow");
        bind(lib, x.DestroyWindow, "XDestroyWindow");
        bind(lib, x.MapRaised, "XMapRaised");
        bind(lib, x.SelectInput, "XSelectInput");
        bind(lib, x.NextEvent, "XNextEvent");
        bind(lib, x.Pending, "XPending");
        bind(lib, x.GrabPointer, "XGrabPointer");
        bind(lib, x.UngrabPointer, "XUngrabPointer");
        bind(lib, x.GrabKeyboard, "XGrabKeyboard");
        bind(lib, x.UngrabKeyboard, "XUngrabKeyboard");
        bind(lib, x.WarpPointer, "XWarpPointer");
        bind(lib, x.CreateBitmapFromData, "XCreateBitmapFromData");
        bind(lib, x.CreatePixmapCursor, "XCreatePixmapCursor");
        bind(lib, x.FreePixmap, "XFreePixmap");
        bind(lib, x.FreeCursor, "XFreeCursor");
        bind(lib, x.CreateImage, "XCreateImage");
        bind(lib, x.PutImage, "XPutImage");
        bind(lib, x.CreateGC, "XCreateGC");
        bind(lib, x.FreeGC, "XFreeGC");
        bind(lib, x.Free, "XFree");
        bind(lib, x.StoreName, "XStoreName");
        bind(lib, x.SetWMNormalHints, "XSetWMNormalHints");
        bind(lib, x.InternAtom, "XInternAtom");
        bind(lib, x.SetWMProtocols, "XSetWMProtocols");
        // Optional: without this library the two pointer calls are null and the rest of the table
        // still counts as complete.
        void *fixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
        bind(fixes, x.HideCursor, "XFixesHideCursor");
        bind(fixes, x.ShowCursor, "XFixesShowCursor");
        return complete(x) ? &x : nullptr;
    }();
    return loaded;
}

Display *x11_display() {
    static Display *display = [] () -> Display * {
        const char *name = std::getenv("DISPLAY");
        const X11 *x = x11();
        // An unset or empty DISPLAY counts as no display, before any attempt to connect.
        if (!x || !name || !*name) return nullptr;
        return x->OpenDisplay(name);
    }();
    return display;
}

}  // namespace pxm::plat
