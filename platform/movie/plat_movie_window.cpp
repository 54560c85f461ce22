// Window ports: a world the size of an X11 window whose pixels are put into the window each time a
// movie draws into it; and movie controllers, which here only keep their box and action filter.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

namespace plat::movie {

namespace {

// The drawing state kept for one window: port_for_window fills it once, and port_dispose gives
// back the graphics context and the world. The visual belongs to Xlib and is not freed here.
struct Port {
    World world = nullptr;
    GC gc = nullptr;
    int depth = 0;
    Visual *visual = nullptr;
};

// Guards the port map and the display pointer, which the port functions below share. display()
// takes no lock itself, so it has to be called with this mutex held.
std::mutex g_mutex;
Display *g_display = nullptr;
std::map<NativeWindow, Port> g_ports;

// The display connection ports are drawn through, opened on first use.
Display *display() {
    // A failed open leaves the pointer null, so the next call tries again.
    if (!g_display) g_display = XOpenDisplay(nullptr);
    return g_display;
}

// Xlib ignores the value returned. Installing this replaces the default handler, which prints the
// error and exits the process.
int ignore_errors(Display *, XErrorEvent *) { return 0; }

}  // namespace

Err FfmpegFramework::port_for_window(NativeWindow window, World *out) {
    if (!out || !window) return kErrParam;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A known window gets back the world made for it on the first call, with the size the window
    // had then.
    auto it = g_ports.find(window);
    if (it != g_ports.end()) {
        *out = it->second.world;
        return kOk;
    }
    Display *d = display();
    if (!d) return kErrParam;
    // A window that went away must not end the program.
    XErrorHandler previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes attrs{};
    const Status ok = XGetWindowAttributes(d, static_cast<Window>(window), &attrs);
    // Waits for the server, so that an error caused above arrives while the ignoring handler is
    // still set.
    XSync(d, False);
    XSetErrorHandler(previous);
    // port_show writes eight bits for each colour, so shallower windows are refused.
    if (!ok || attrs.width <= 0 || attrs.height <= 0 || attrs.depth < 24) return kErrParam;
    // Given as top, left, bottom, right.
    const Rect16 bounds{0, 0, static_cast<int16_t>(std::min(attrs.height, 32767)),
                        static_cast<int16_t>(std::min(attrs.width, 4095))};
    World w = nullptr;
    if (Err err = world_new(&w, k32ARGB, bounds)) return err;
    // The back reference by which port_show finds the port again from the world alone.
    w->window = window;
    Port port;
    port.world = w;
    port.gc = XCreateGC(d, static_cast<Window>(window), 0, nullptr);
    port.depth = attrs.depth;
    port.visual = attrs.visual;
    g_ports.emplace(window, port);
    *out = w;
    return kOk;
}

World FfmpegFramework::port_find(NativeWindow window) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_ports.find(window);
    return it == g_ports.end() ? nullptr : it->second.world;
}

// Frees the world too, so a pointer obtained from port_for_window or port_find is dead afterwards.
// An unknown window is ignored.
void FfmpegFramework::port_dispose(NativeWindow window) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_ports.find(window);
    if (it == g_ports.end()) return;
    if (g_display && it->second.gc) XFreeGC(g_display, it->second.gc);
    world_dispose(it->second.world);
    g_ports.erase(it);
}

// Repacks the world's pixels into a temporary buffer, wraps that in an XImage and puts it at the
// window's top left corner. A world without a port, or one not in A,R,G,B, gets kErrParam.
Err port_show(WorldRec &w) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_ports.find(w.window);
    if (it == g_ports.end() || !g_display || w.format != k32ARGB) return kErrParam;
    const Port &port = it->second;
    const int width = w.port.right - w.port.left;
    const int height = w.port.bottom - w.port.top;
    // The row field carries flag bits besides the length, so they are masked off first.
    const int rowbytes = w.pixmap.rowbytes & kRowBytesMask;
    // A,R,G,B bytes become the server's 32-bit pixels, red in bits 16-23.
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    const auto *base = static_cast<const uint8_t *>(w.pixmap.base);
    for (int y = 0; y < height; ++y) {
        const uint8_t *src = base + static_cast<ptrdiff_t>(y) * rowbytes;
        uint32_t *dst = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Alpha is dropped: the bytes 255, 16, 32, 48 become 0x00102030.
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = (uint32_t{src[1]} << 16) | (uint32_t{src[2]} << 8) | uint32_t{src[3]};
    }
    // Rows are width * 4 bytes here, without the padding that the world's own rows may have.
    XImage *image = XCreateImage(g_display, port.visual, static_cast<unsigned>(port.depth), ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (!image) return kErrMemory;
    XErrorHandler previous = XSetErrorHandler(ignore_errors);
    XPutImage(g_display, static_cast<Window>(w.window), port.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    // Collects errors from the put, for instance when the window is gone, before the previous
    // handler returns.
    XSync(g_display, False);
    XSetErrorHandler(previous);
    image->data = nullptr;  // the pixels are the vector's
    XDestroyImage(image);
    return kOk;
}

Err FfmpegFramework::controller_new(Movie m, const Rect16 &box, int32_t, Controller *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    auto *c = new (std::nothrow) ControllerRec;
    if (!c) return kErrMemory;
    c->movie = m;
    c->box = box;
    *out = c;
    return kOk;
}

void FfmpegFramework::controller_dispose(Controller c) { delete c; }

void FfmpegFramework::controller_movie_changed(Controller c) {
    if (!c || !c->movie) return;
    // The controller follows the movie's box; a changed size is an action for its filter.
    const Rect16 &box = c->movie->box;
    // Compares sizes and not positions: a 320 by 240 box moved 10 to the right stays silent, one
    // widened to 330 calls the filter.
    const bool resized = box.right - box.left != c->box.right - c->box.left || box.bottom - box.top != c->box.bottom - c->box.top;
    // Stored before the filter runs, so the filter already sees the new box in the controller.
    c->box = box;
    if (resized && c->filter) c->filter(c, kControllerSizeChanged, nullptr, c->refcon);
}

void FfmpegFramework::controller_set_filter(Controller c, ControllerFilterFn fn, void *refcon) {
    if (!c) return;
    c->filter = fn;
    c->refcon = refcon;
}

}  // namespace plat::movie
