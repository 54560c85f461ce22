// Every window opens at its patcher's rectangle, whichever way it is opened, also under a window
// manager that answers late (as on a busy machine): a document by File > Open, a subpatcher's
// window and two instance windows of one abstraction by double clicks on their boxes, each made
// anew ten times. A window moved more than once before it was shown could be read back at an
// earlier place while the window manager had not yet applied the last move, and its first paint
// made that place its own again: 800 x 600 at the first position of the cascade.
//
// The rounds run on a display of their own with that window manager (the DISABLED_ test).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress

#include <cstdio>
#include <string>
#include <vector>

#include "common/display_wait.h"
#include "common/framed_display.h"
#include "common/server_pointer.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

struct Rect {
    int x, y, width, height;
};

// Where the windows stand: apart, so that the boxes double-clicked are never covered.
constexpr Rect kOpener{40, 560, 300, 150};
constexpr Rect kDocument{40, 60, 320, 200};
constexpr Rect kSub{460, 60, 300, 180};
constexpr Rect kAbstraction{460, 420, 330, 170};

std::string rect_json(const Rect &r) {
    const std::string v = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                          std::to_string(r.height);
    return "\"rect\":[" + v + "],\"defrect\":[" + v + "]";
}

std::string box_json(const char *id, const char *text, int x, int y, const std::string &inner = "") {
    return std::string("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"") + id + "\",\"text\":\"" + text +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",60,20]" +
           (inner.empty() ? "" : ",\"patcher\":" + inner) + "}}";
}

// A patcher, as a box holds it; a document holds it under "patcher".
std::string patcher_json(const Rect &r, const std::string &boxes) {
    return "{\"fileversion\":1," + rect_json(r) + ",\"boxes\":[" + boxes + "],\"lines\":[]}";
}
std::string document_json(const Rect &r, const std::string &boxes) { return "{\"patcher\":" + patcher_json(r, boxes) + "}"; }

// The program's shown window of that title, the newest when there are several (null: none).
RuxTopLevelWindow *shown(const std::string &title, size_t *count = nullptr) {
    RuxTopLevelWindow *found = nullptr;
    size_t n = 0;
    for (rux::t_jwind *x : rux::jwind_all())
        if (x->window && x->window->isShowing() && x->window->getName().toStdString() == title) {
            found = x->window;
            ++n;
        }
    if (count) *count = n;
    return found;
}

class WindowOpeningRounds : public ::testing::Test {
protected:
    void SetUp() override {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        load_interface();
        boxcomponent_install(nullptr);
        ASSERT_TRUE(pointer.ready());
        x = pointer.connection();
        probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XSync(x, False);
    }
    void TearDown() override {
        if (probe) XDestroyWindow(x, probe);
        XSync(x, False);
    }

    // Everything the program asked of the window manager so far is done, and the program heard
    // it: a move of the test's own, asked for after the program's requests reached the server,
    // comes back done (the window manager takes the requests in order).
    void settled(RuxTopLevelWindow *w) {
        if (auto *peer = w->getPeer()) peer->performAnyPendingRepaintsNow();
        ruxtest::display_catch_up();
        const int to = static_cast<int>(++moves % 100);
        XMoveWindow(x, probe, to, 0);
        XSync(x, False);
        ASSERT_TRUE(ruxtest::display_until([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(x, probe, &a) && a.x == to;
        }));
        ruxtest::display_catch_up();
    }

    // The window, once framed and settled, stands with its frame's corner at the rectangle's
    // place and is as wide as the rectangle, on the screen and for the program.
    void expect_at(RuxTopLevelWindow *w, const Rect &r, const std::string &what) {
        ASSERT_NE(w, nullptr) << what;
        const unsigned long id = w->nativeId();
        ASSERT_TRUE(ruxtest::display_until([&] {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(x, static_cast<::Window>(id), &root, &parent, &children, &n)) return false;
            if (children) XFree(children);
            return parent != root;
        })) << what << ": framed";
        settled(w);
        ::Window root = 0, parent = 0, *children = nullptr, child = 0;
        unsigned n = 0;
        ASSERT_TRUE(XQueryTree(x, static_cast<::Window>(id), &root, &parent, &children, &n));
        if (children) XFree(children);
        int fx = -1, fy = -1;
        XTranslateCoordinates(x, parent, root, 0, 0, &fx, &fy, &child);
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(x, static_cast<::Window>(id), &a));
        std::printf("%s: frame at %d %d, %d wide\n", what.c_str(), fx, fy, a.width);
        EXPECT_EQ(fx, r.x) << what;
        EXPECT_EQ(fy, r.y) << what;
        EXPECT_EQ(a.width, r.width) << what;
        const auto placed = w->getPlacement();
        EXPECT_EQ(placed.getPosition(), juce::Point<int>(r.x, r.y)) << what;
        EXPECT_EQ(placed.getWidth(), r.width) << what;
    }

    // A double click through the server on the box of the document's window.
    void double_click(RuxTopLevelWindow *w, PatcherComponent *canvas, t_jbox *box) {
        const juce::Point<int> world = canvas->patcherToWorld(box->patching_rect.x + 10, box->patching_rect.y + 10);
        const juce::Point<int> local = w->getLocalPoint(canvas->getWorld(), world);
        int sx = 0, sy = 0;
        pointer.onScreen(w->nativeId(), local.x, local.y, &sx, &sy);
        pointer.move(sx, sy);
        ruxtest::display_catch_up();
        for (int i = 0; i < 2; ++i) {
            pointer.press(true);
            pointer.press(false);
        }
        ruxtest::display_catch_up();
    }

    Folder folder;
    ruxtest::ServerPointer pointer;
    Display *x = nullptr;
    ::Window probe = 0;
    long moves = 0;
    QuitUndone undone;
};

TEST_F(WindowOpeningRounds, DISABLED_FileOpenSubpatcherAndAbstractionInstancesOpenAtTheirRectangles) {
    folder.write("myabs.ruxpat", document_json(kAbstraction, box_json("in", "+ 1", 30, 30)));
    const std::string doc = folder.write(
        "doc.ruxpat",
        document_json(kDocument, box_json("sub", "p sub", 30, 30, patcher_json(kSub, "")) + "," +
                                    box_json("m1", "myabs", 150, 30) + "," + box_json("m2", "myabs", 150, 90)));
    Document opener(folder.write("opener.ruxpat", document_json(kOpener, "")));
    ASSERT_TRUE(opener.ready());
    Choosers choosers(doc);
    for (int round = 1; round <= 10; ++round) {
        const std::string r = "round " + std::to_string(round) + " ";
        // File > Open, in the opener's menus.
        ASSERT_TRUE(opener.choose("Open...").found) << r;
        RuxTopLevelWindow *w = nullptr;
        ASSERT_TRUE(ruxtest::display_until([&] { return (w = shown("doc")) != nullptr; })) << r;
        expect_at(w, kDocument, r + "document");
        auto *holder = rux::jwind_cast(w->container());
        ASSERT_NE(holder, nullptr);
        t_object *view = holder->assoc;
        auto *p = reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(view, gensym("patcher")));
        PatcherComponent *canvas = patchercomponent_of_view(view);
        ASSERT_TRUE(p && canvas);

        double_click(w, canvas, rux::jpatcher_boxwithid(p, gensym("sub")));
        RuxTopLevelWindow *sub = nullptr;
        ASSERT_TRUE(ruxtest::display_until([&] { return (sub = shown("[sub]")) != nullptr; })) << r;
        expect_at(sub, kSub, r + "subpatcher");

        for (const char *id : {"m1", "m2"}) {
            const size_t before = [] {
                size_t n = 0;
                shown("[myabs]", &n);
                return n;
            }();
            double_click(w, canvas, rux::jpatcher_boxwithid(p, gensym(id)));
            RuxTopLevelWindow *instance = nullptr;
            ASSERT_TRUE(ruxtest::display_until([&] {
                size_t n = 0;
                instance = shown("[myabs]", &n);
                return n > before;
            })) << r << id;
            expect_at(instance, kAbstraction, r + "instance " + id);
        }
        freeobject(reinterpret_cast<t_object *>(p));
        ASSERT_TRUE(ruxtest::display_until([] { return !shown("doc") && !shown("[sub]") && !shown("[myabs]"); }));
    }
    EXPECT_EQ(choosers.asked.size(), 10u);
}

TEST(WindowOpening, EveryWayOfOpeningPutsTheWindowAtItsRectangleUnderALateWindowManager) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("WindowOpeningRounds", {}, {"--lag", "100"});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
