// The movie object drawing into a window object's X11 window: the frame appears in the window
// scaled to it, no matrix leaves, and a window that is given up returns the movie to matrices.
#include "movie_object_util.h"
#include "rux_notify.h"

// After the test headers: X11 names macros that they use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace movieobj;

// A library window object: answers "class_pxm_window" and its X11 window to "get_window_ptr".
struct t_testwindow {
    t_object ob;
    // The X11 window is made and destroyed by the fixture; this object just passes its number on.
    Window window;
};

// An X11 window is a number and not an address, so it is widened to pointer size to fit the return
// value.
void *testwindow_ptr(t_testwindow *x) { return reinterpret_cast<void *>(static_cast<uintptr_t>(x->window)); }

t_class *testwindow_class() {
    // The class is built at the first call and kept, since every test of the process uses the same
    // one.
    static t_class *const c = [] {
        t_class *k = pxm_class_new("movietest_window", nullptr, nullptr, sizeof(t_testwindow), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(pxm_method_true), "class_pxm_window", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(testwindow_ptr), "get_window_ptr", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

// Each test gets a black 160 by 120 window, half the movie's size each way, and a registered
// window object that leads to it. Setting the movie's "window" to the object's name sends its
// frames there; pixel() reads them back.
class MovieWindow : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no display";
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 10, 10, 160, 120, 0, 0, 0);
        XMapWindow(display_, window_);
        // Waits until the server has carried out the requests, so that the window exists before
        // its number is passed on.
        XSync(display_, False);
        win_ = static_cast<t_testwindow *>(object_alloc(testwindow_class()));
        win_->window = window_;
        // A new name for each test keeps it from meeting a window object registered earlier.
        name_ = symbol_unique();
        pxm_object_register(win_, name_);
    }
    void TearDown() override {
        // Either pointer can be null here: win_ after a test that freed the window object itself,
        // display_ when SetUp stopped early.
        if (win_) object_free(win_);
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    // The window's pixel at (x, y) as 0xRRGGBB.
    unsigned long pixel(int x, int y) {
        XImage *image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xffffffffu;
        // The low 24 bits hold red, green and blue from the top down, which is how the test takes
        // them apart.
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffffu;
        XDestroyImage(image);
        return p;
    }
    Display *display_ = nullptr;
    Window window_ = 0;
    t_testwindow *win_ = nullptr;
    t_symbol *name_ = nullptr;
};

TEST_F(MovieWindow, TheFrameIsDrawnIntoTheWindowScaledToIt) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    send(m.get(), "frame", {lng(5)});
    setsym(m.get(), "window", name_->name);
    EXPECT_EQ(getsym(m.get(), "window"), name_->name);
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    // The filler shows whether output wrote into the matrix: it has to be untouched while the
    // frame goes to the window.
    std::memset(out->data, 0x44, static_cast<size_t>(out->info.size));
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS) << "no matrix leaves";
    EXPECT_EQ(pxmtest::get<uint8_t>(out.get(), {1, 1}, 1), 0x44);
    // The same frame scaled to the window's size by another program serves as the reference.
    const std::string half = movietest::ffmpeg_frame(test_movie(), 5, "argb", 160, 120);
    ASSERT_EQ(half.size(), 160u * 120u * 4u);
    for (auto at : {std::make_pair(20, 20), std::make_pair(80, 60), std::make_pair(150, 110)}) {
        // Four bytes a pixel, alpha first: the point 20, 20 starts at (20 * 160 + 20) * 4 = 12880,
        // and its colours are the three bytes after that.
        const size_t i = (static_cast<size_t>(at.second) * 160 + static_cast<size_t>(at.first)) * 4;
        const unsigned long want = (static_cast<unsigned long>(static_cast<uint8_t>(half[i + 1])) << 16) |
                                   (static_cast<unsigned long>(static_cast<uint8_t>(half[i + 2])) << 8) |
                                   static_cast<uint8_t>(half[i + 3]);
        const unsigned long got = pixel(at.first, at.second);
        // Channels are compared one by one with room for 4 steps, because two scalers need not
        // round alike.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((want >> shift) & 0xff), 4)
                << at.first << "," << at.second;
    }
    // The window name given up: matrices again.
    setsym(m.get(), "window", "");
    EXPECT_EQ(getsym(m.get(), "window"), "");
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    // The matrix has the movie's full size, so the reference is unscaled here and the tolerance
    // smaller.
    EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 5, "argb")), 2);
}

TEST_F(MovieWindow, ANameOfNoWindowIsRefused) {
    Object m;
    const std::vector<std::string> posts = pxmtest::posts_of([&] { setsym(m.get(), "window", "nowindowhere"); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: could not attach to window nowindowhere"), posts.end());
    // The refused name is not kept, so the attribute goes on telling the real state.
    EXPECT_EQ(getsym(m.get(), "window"), "");
}

TEST_F(MovieWindow, AFreedWindowReturnsTheMovieToMatrices) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    setsym(m.get(), "window", name_->name);
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    object_free(win_);  // tells its clients "free"
    // Keeps TearDown from freeing the object a second time.
    win_ = nullptr;
    // The movie has dropped the name on its own; nothing here set "window" again.
    EXPECT_EQ(getsym(m.get(), "window"), "");
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
}

}  // namespace
