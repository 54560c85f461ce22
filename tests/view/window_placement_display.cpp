// A document's window under a window manager that frames it: saved and opened again three times,
// the window opens where the document says each time and the document keeps the same rectangle,
// the frame counted once; the console, hidden and shown again, comes back where it was.
//
// Under a window manager that places every window whose size hints do not ask for its position,
// a document's window opens, and comes back after being hidden, where the document says.
//
// The rounds run on a framed display of their own (the DISABLED_ tests below).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "rux.h"
#include "rux_path.h"
#include "app/loading/loader.h"
#include "bench/bench_patcher.h"
#include "common/display_wait.h"
#include "common/framed_display.h"
#include "common/program_run.h"
#include "common/toolkit_environment.h"
#include "tools/console/jruxwindow.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

constexpr int kX = 100, kY = 100, kWidth = 400, kHeight = 300;

std::string read_text(const std::string &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The four numbers of the document's "rect", or -1s.
std::string saved_rect(const std::string &file) {
    const std::string text = read_text(file);
    const size_t at = text.find("\"rect\"");
    double r[4] = {-1, -1, -1, -1};
    if (at != std::string::npos) std::sscanf(text.c_str() + text.find('[', at) + 1, "%lf , %lf , %lf , %lf", r, r + 1, r + 2, r + 3);
    char out[128];
    std::snprintf(out, sizeof(out), "%g %g %g %g", r[0], r[1], r[2], r[3]);
    return out;
}

// Where the window's frame stands on the screen (the top left of the window manager's window
// that holds the window) and where the window itself stands.
struct Places {
    int frameX = -1, frameY = -1, windowX = -1, windowY = -1;
};

// Reading them also changes a property of the window, as the user's input would bring the program
// news from the display: what the display told it may wait in its connection's queue until more
// comes.
bool places_of(unsigned long window, Places *p) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    const unsigned char nudge = 1;
    XChangeProperty(d, window, XInternAtom(d, "RUX_TEST_NUDGE", False), XA_CARDINAL, 8, PropModeReplace, &nudge, 1);
    Window root = 0, parent = 0, *children = nullptr, child = 0;
    unsigned n = 0;
    bool ok = XQueryTree(d, window, &root, &parent, &children, &n) && parent && parent != root;
    if (children) XFree(children);
    ok = ok && XTranslateCoordinates(d, parent, root, 0, 0, &p->frameX, &p->frameY, &child) &&
         XTranslateCoordinates(d, window, root, 0, 0, &p->windowX, &p->windowY, &child);
    XCloseDisplay(d);
    return ok;
}

void settle(int ms) { ruxtest::display_settle(ms); }

// The position the window's size hints ask the window manager for ("x y"), or "none" when they
// ask for none: window managers read the hints again whenever they change.
std::string hinted_position(unsigned long window) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return "no display";
    XSizeHints hints{};
    long supplied = 0;
    std::string out = "none";
    if (XGetWMNormalHints(d, window, &hints, &supplied) && (hints.flags & (USPosition | PPosition)))
        out = std::to_string(hints.x) + " " + std::to_string(hints.y);
    XCloseDisplay(d);
    return out;
}

// The places of a window once the window manager has framed it and the program has heard of it
// (it knows the frame, and its window's place agrees with the screen's).
Places framed_places(rux::t_jwind *container) {
    Places at;
    ruxtest::display_until([&] {
        auto *peer = container->window->getPeer();
        const bool framed = peer && peer->getFrameSizeIfPresent() && peer->getFrameSizeIfPresent()->getTop() > 0;
        return framed && places_of(container->window->nativeId(), &at) &&
               container->window->getScreenPosition() == juce::Point<int>(at.windowX, at.windowY);
    });
    return at;
}

// Opens the document as the program opens a file and answers its window's container.
rux::t_jwind *open_document(const char *doc) {
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (path_frompathname(doc, &path, name) != 0) return nullptr;
    loader_openfile(path, name);
    rux::t_jwind *container = nullptr;
    for (rux::t_jwind *w : rux::jwind_all())
        if (w->window) container = w;
    return container;
}

// The rounds, on the framing display: open, wait for the frame, save, close; then the console
// shown and closed (hidden) three times.
TEST(WindowPlacementRounds, DISABLED_OpenSaveAndCloseThreeTimes) {
    const char *doc = std::getenv("RUX_PLACEMENT_DOCUMENT");
    ASSERT_NE(doc, nullptr);
    for (int round = 1; round <= 3; ++round) {
        rux::t_jwind *container = open_document(doc);
        ASSERT_NE(container, nullptr) << "round " << round;
        const Places at = framed_places(container);
        std::printf("round %d frame %d %d\n", round, at.frameX, at.frameY);
        EXPECT_EQ(at.frameX, kX) << "round " << round;
        EXPECT_EQ(at.frameY, kY) << "round " << round;
        ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(&container->ob, gensym("save"))), 0);
        std::printf("round %d saved %s\n", round, saved_rect(doc).c_str());
        t_object *view = container->assoc;
        freeobject(object_attr_getobj(view, gensym("patcher")));
        settle(100);
    }
    // Hidden and shown again: its rectangle while hidden is where it stood, and it comes back there.
    {
        rux::t_jwind *container = open_document(doc);
        ASSERT_NE(container, nullptr);
        framed_places(container);
        object_method(&container->ob, gensym("invis"));
        // Let go of by the window manager, and heard of.
        ruxtest::display_until([&] {
            Places gone;
            return !places_of(container->window->nativeId(), &gone);
        });
        t_rect r{-1, -1, -1, -1};
        object_method(&container->ob, gensym("getrect"), &r);
        std::printf("hidden at %g %g\n", r.x, r.y);
        object_method(&container->ob, gensym("vis"));
        const Places back = framed_places(container);
        std::printf("shown again at %d %d\n", back.frameX, back.frameY);
        freeobject(object_attr_getobj(container->assoc, gensym("patcher")));
        settle(100);
    }
    for (int round = 1; round <= 3; ++round) {
        jruxwindow_show();
        t_object *patcher = rux::jruxwindow_patcher();
        ASSERT_NE(patcher, nullptr);
        t_object *view = object_attr_getobj(patcher, gensym("firstview"));
        auto *container = rux::jwind_cast(object_method(view, gensym("getwind")));
        ASSERT_NE(container, nullptr);
        const Places at = framed_places(container);
        std::printf("console %d frame %d %d\n", round, at.frameX, at.frameY);
        object_method(&container->ob, gensym("close"));
        settle(100);
        // Hidden, the rectangle the console keeps (and saves as a setting) is where it stood.
        double r[4] = {-1, -1, -1, -1};
        rux::jruxwindow_getrect(r);
        std::printf("console %d hidden at %g %g\n", round, r[0], r[1]);
    }
}

// Under a window manager that places windows whose hints do not ask for a position: opened, then
// hidden and shown again twice, each time after everything the display said of the window was
// heard (the toolkit writes the window's hints again whenever it hears it moved).
TEST(WindowPlacementPlacedRounds, DISABLED_OpenedAndShownAgainAfterItsNewsWasHeard) {
    const char *doc = std::getenv("RUX_PLACEMENT_DOCUMENT");
    ASSERT_NE(doc, nullptr);
    rux::t_jwind *container = open_document(doc);
    ASSERT_NE(container, nullptr);
    const Places opened = framed_places(container);
    std::printf("opened at %d %d\n", opened.frameX, opened.frameY);
    std::printf("opened hints %s\n", hinted_position(container->window->nativeId()).c_str());
    for (int round = 1; round <= 2; ++round) {
        object_method(&container->ob, gensym("invis"));
        ruxtest::display_until([&] {
            Places gone;
            return !places_of(container->window->nativeId(), &gone);
        });
        object_method(&container->ob, gensym("vis"));
        const Places back = framed_places(container);
        std::printf("shown again %d at %d %d\n", round, back.frameX, back.frameY);
        std::printf("shown again %d hints %s\n", round, hinted_position(container->window->nativeId()).c_str());
    }
    freeobject(object_attr_getobj(container->assoc, gensym("patcher")));
    settle(100);
}

// A patcher's window made, and shown once everything the display said of it was heard.
TEST(WindowPlacementPlacedRounds, DISABLED_MadeThenShownAfterItsNewsWasHeard) {
    t_object *patcher = bench_newpatcher(kX, kY, kWidth, kHeight, true);
    ASSERT_NE(patcher, nullptr);
    auto *view = static_cast<t_object *>(object_method(patcher, gensym("makeview")));
    ASSERT_NE(view, nullptr);
    auto *container = rux::jwind_cast(object_method(view, gensym("getwind")));
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->window, nullptr);
    ruxtest::display_catch_up();
    object_method(patcher, gensym("vis"));
    const Places at = framed_places(container);
    std::printf("made and shown at %d %d\n", at.frameX, at.frameY);
    std::printf("made and shown hints %s\n", hinted_position(container->window->nativeId()).c_str());
    freeobject(patcher);
    settle(100);
}

// A document whose window stands at kX, kY, kWidth, kHeight.
std::string write_placed_document(const ruxtest::TempFolder &work) {
    const std::string doc = work.path() + "/placed.ruxpat";
    std::ofstream(doc) << "{\"patcher\":{\"fileversion\":1,\"rect\":[" << kX << "," << kY << "," << kWidth << ","
                       << kHeight << "],\"defrect\":[" << kX << "," << kY << "," << kWidth << "," << kHeight
                       << "],\"boxes\":[],\"lines\":[]}}";
    return doc;
}

TEST(WindowPlacement, UnderAPlacingWindowManagerADocumentOpensAndComesBackWhereItSays) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ruxtest::TempFolder work;
    const std::string doc = write_placed_document(work);
    const ruxtest::FramedRun rounds = ruxtest::run_on_framed_display(
        "WindowPlacementPlacedRounds", {{"RUX_PLACEMENT_DOCUMENT", doc}}, {"--place"});
    ASSERT_EQ(rounds.error, "");
    const std::string &out = rounds.output;
    EXPECT_EQ(rounds.status, 0) << out;
    EXPECT_NE(out.find("opened at 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown again 1 at 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown again 2 at 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("made and shown at 100 100\n"), std::string::npos) << out;
    // The hints keep asking for that place after the window is shown, whatever the toolkit heard.
    EXPECT_NE(out.find("opened hints 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown again 1 hints 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown again 2 hints 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("made and shown hints 100 100\n"), std::string::npos) << out;
}

TEST(WindowPlacement, ADocumentSavedAndOpenedThreeTimesUnderAFrameStaysWhereItWas) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    ruxtest::TempFolder work;
    const std::string doc = write_placed_document(work);
    const ruxtest::FramedRun rounds =
        ruxtest::run_on_framed_display("WindowPlacementRounds", {{"RUX_PLACEMENT_DOCUMENT", doc}});
    ASSERT_EQ(rounds.error, "");
    const std::string &out = rounds.output;
    EXPECT_EQ(rounds.status, 0) << out;
    for (int round = 1; round <= 3; ++round) {
        const std::string r = std::to_string(round);
        EXPECT_NE(out.find("round " + r + " frame 100 100\n"), std::string::npos) << out;
        EXPECT_NE(out.find("round " + r + " saved 100 100 400 300\n"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("hidden at 100 100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shown again at 100 100\n"), std::string::npos) << out;
    // The console comes back where it was each time it is shown again.
    const size_t first = out.find("console 1 frame ");
    ASSERT_NE(first, std::string::npos) << out;
    const std::string place = out.substr(first + 16, out.find('\n', first) - first - 16);
    for (int round = 2; round <= 3; ++round)
        EXPECT_NE(out.find("console " + std::to_string(round) + " frame " + place + "\n"), std::string::npos) << out;
    for (int round = 1; round <= 3; ++round)
        EXPECT_NE(out.find("console " + std::to_string(round) + " hidden at " + place + "\n"), std::string::npos) << out;
}

}  // namespace
