/*
 * Shows a fixed-size modal X11 window with a picture drawn in memory. about_show gets the loaded
 * calls and the shared display, then runs a Dialog on the caller's thread, which stays blocked
 * until a key, a button or a close request arrives. The picture is rendered once into a pixel
 * buffer that the X image borrows, and each exposure copies it to the window again. Dialog's
 * destructor releases the grabs and the X resources on the way out, while the display itself stays
 * open for the rest of the library.
 */
#include "matrix/platform/pxm_plat_about.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "matrix/platform/pxm_plat_x11.h"
#include "rux_jgraphics.h"

namespace pxm::plat {

namespace {

constexpr int kWidth = 476;
constexpr int kHeight = 545;

// The library's picture: a matrix of coloured cells over a dark ground, drawn with the
// runtime's graphics into pixels of the display's order (B, G, R, unused).
std::vector<uint32_t> picture() {
    // Starts as all zeros, so a surface that can't be made or locked still yields a full-size
    // black picture rather than an empty vector.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    if (!s) return pixels;
    if (t_jgraphics *g = jgraphics_create(s)) {
        t_jpattern *ground = jgraphics_pattern_create_linear(0, 0, 0, kHeight);
        jgraphics_pattern_add_color_stop_rgba(ground, 0.0, 0.08, 0.09, 0.12, 1.0);
        jgraphics_pattern_add_color_stop_rgba(ground, 1.0, 0.02, 0.02, 0.04, 1.0);
        jgraphics_set_source(g, ground);
        jgraphics_rectangle(g, 0, 0, kWidth, kHeight);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(ground);
        const int cells = 12;
        const double cell = 30.0, gap = 4.0;
        // Centres the grid across the width: 12 cells of 30 and 11 gaps of 4 take 404, so left is
        // (476 - 404) / 2 = 36.
        const double left = (kWidth - cells * cell - (cells - 1) * gap) / 2.0, top = 70.0;
        for (int r = 0; r < cells; ++r)
            for (int c = 0; c < cells; ++c) {
                // Runs from 0 at the first cell to 143/144 at the last, so green rises steadily
                // down the grid, while the sine wave trades red against blue.
                const double t = (r * cells + c) / double(cells * cells);
                const double wave = 0.5 + 0.5 * std::sin(c * 0.7 + r * 0.45);
                jgraphics_set_source_rgba(g, 0.15 + 0.8 * wave, 0.25 + 0.6 * t, 0.9 - 0.6 * wave, 1.0);
                jgraphics_rectangle_rounded(g, left + c * (cell + gap), top + r * (cell + gap), cell, cell, 6, 6);
                jgraphics_fill(g);
            }
        jgraphics_set_source_rgba(g, 0.9, 0.92, 0.95, 1.0);
        jgraphics_set_line_width(g, 6);
        jgraphics_ellipse(g, kWidth / 2.0 - 60, 480 - 30, 120, 60);
        jgraphics_stroke(g);
        jgraphics_destroy(g);
    }
    int32_t linestride = 0, pixelstride = 0;
    if (const unsigned char *p =
            jgraphics_image_surface_lockpixels_readonly(s, 0, 0, kWidth, kHeight, &linestride, &pixelstride)) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Steps by the strides that the lock returned, since a surface row may be longer
                // than kWidth pixels; the result is packed with no gaps, as CreateImage is told
                // below.
                const unsigned char *q = p + y * linestride + x * pixelstride;
                pixels[static_cast<size_t>(y) * kWidth + x] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
            }
        jgraphics_image_surface_unlockpixels_readonly(s, p);
    }
    jgraphics_surface_destroy(s);
    return pixels;
}

// Owns the X resources of one showing. Members start at 0 or null so that the destructor frees
// just what run got as far as making.
struct Dialog {
    const X11 &x;
    Display *d;
    Window w = 0;
    Cursor blank = 0;
    Pixmap dot = 0;
    GC gc = nullptr;
    XImage *image = nullptr;
    std::vector<uint32_t> pixels;

    Dialog(const X11 &x11, Display *display) : x(x11), d(display) {}
    ~Dialog() {
        x.UngrabKeyboard(d, CurrentTime);
        x.UngrabPointer(d, CurrentTime);
        if (image) {
            // The image's destroy call would otherwise free the data pointer, which is the
            // vector's memory.
            image->data = nullptr;  // the pixels are ours
            image->f.destroy_image(image);
        }
        if (gc) x.FreeGC(d, gc);
        if (w) x.DestroyWindow(d, w);
        if (blank) x.FreeCursor(d, blank);
        if (dot) x.FreePixmap(d, dot);
        // The requests above may only be queued in the client's buffer; without a flush the window
        // and the grabs could outlast the dialog.
        x.Flush(d);
    }

    void centre_pointer() { x.WarpPointer(d, None, w, 0, 0, 0, 0, kWidth / 2, kHeight / 2); }

    void run() {
        const int screen = DefaultScreen(d);
        const int sx = (DisplayWidth(d, screen) - kWidth) / 2, sy = (DisplayHeight(d, screen) - kHeight) / 2;
        w = x.CreateSimpleWindow(d, RootWindow(d, screen), sx, sy, kWidth, kHeight, 0, BlackPixel(d, screen),
                                 BlackPixel(d, screen));
        XSizeHints hints{};
        // The position is marked as the user's choice so that window managers tend to honour it,
        // and equal minimum and maximum sizes keep the window from being resized.
        hints.flags = USPosition | PMinSize | PMaxSize;
        hints.x = sx;
        hints.y = sy;
        hints.min_width = hints.max_width = kWidth;
        hints.min_height = hints.max_height = kHeight;
        x.SetWMNormalHints(d, w, &hints);
        x.StoreName(d, w, "About Pixmo");
        // Asks the window manager to send a message on close instead of cutting the connection,
        // which is shared with the rest of the library.
        Atom close = x.InternAtom(d, "WM_DELETE_WINDOW", False);
        x.SetWMProtocols(d, w, &close, 1);
        x.SelectInput(d, w, ExposureMask | KeyPressMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask);
        pixels = picture();
        // The pixels are 32 bits each, so an image is made only for depths of 24 or more. On a
        // shallower screen image stays null and the window shows its black background.
        if (DefaultDepth(d, screen) >= 24)
            image = x.CreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                  reinterpret_cast<char *>(pixels.data()), kWidth, kHeight, 32, kWidth * 4);
        gc = x.CreateGC(d, w, 0, nullptr);
        static const char zero[1] = {0};
        // A single zero bit serves as both shape and mask of the cursor. With the mask clear
        // nothing is painted, so the colour passed below has no effect.
        dot = x.CreateBitmapFromData(d, w, zero, 1, 1);
        XColor black{};
        blank = x.CreatePixmapCursor(d, dot, dot, &black, &black, 0, 0);
        x.MapRaised(d, w);
        bool grabbed = false;
        for (;;) {
            XEvent e;
            x.NextEvent(d, &e);
            switch (e.type) {
            case MapNotify:
                // Grabs wait for the window to be mapped, because the server refuses a grab on a
                // window that can't be seen yet.
                if (!grabbed) {
                    // The pointer disappears and stays at the centre until the box closes.
                    x.GrabPointer(d, w, False, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                                  blank, CurrentTime);
                    x.GrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
                    centre_pointer();
                    grabbed = true;
                }
                break;
            case Expose:
                // Exposures come in batches, with count telling how many still follow. As the
                // whole picture is copied, one copy at the last is enough.
                if (image && e.xexpose.count == 0) x.PutImage(d, w, gc, image, 0, 0, 0, 0, kWidth, kHeight);
                break;
            case MotionNotify:
                // Moving the pointer causes a motion event of its own, at (238, 272). Ignoring
                // that position stops the box from answering its own moves forever.
                if (e.xmotion.x != kWidth / 2 || e.xmotion.y != kHeight / 2) centre_pointer();
                break;
            case KeyPress:
            case ButtonPress: return;
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == close) return;
                break;
            default: break;
            }
        }
    }
};

}  // namespace

void about_show() {
    const X11 *x = x11();
    Display *d = x11_display();
    if (!x || !d) return;
    Dialog dialog(*x, d);
    dialog.run();
}

}  // namespace pxm::plat
