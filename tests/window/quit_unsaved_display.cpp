// SIGTERM ends the program on a display without asking anybody, also while a text window holds
// changes: it names on the console what it did not save, and exits 0.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "common/fake_input.h"
#include "common/program_run.h"

namespace {

// The id of the top-level window whose name is `name` (or starts with it and goes on with "*"), 0
// when there is none.
Window find_window(Display *d, const std::string &name, bool *edited) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        // The toolkit names its windows in UTF-8, which XFetchName does not read.
        XTextProperty title{};
        if (XGetWMName(d, children[i], &title) && title.value) {
            const std::string t(reinterpret_cast<const char *>(title.value), title.nitems);
            if (t == name || t == name + "*") {
                found = children[i];
                if (edited) *edited = t != name;
            }
            XFree(title.value);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST(QuitUnsaved, SigtermEndsTheProgramWithoutAskingAboutAnEditedTextWindow) {
    const ruxtest::FakeInput &input = ruxtest::FakeInput::get();
    ASSERT_TRUE(input.usable()) << "the server's test extension";
    const char *display = getenv("DISPLAY");
    ASSERT_TRUE(display && *display);
    const std::unique_ptr<Display, int (*)(Display *)> connection(XOpenDisplay(display), XCloseDisplay);
    Display *d = connection.get();
    ASSERT_NE(d, nullptr);

    ruxtest::TempFolder config, runtime, work;
    const std::string file = work.path() + "/notes.txt";
    std::ofstream(file) << "some notes\n";
    ruxtest::ProgramOptions options;
    options.with_stderr = true;
    options.env = {{"DISPLAY", display}};
    ruxtest::Program program(RUXRT_PATH, config.path(), runtime.path(), {file}, options);

    // The window comes up; the pointer rests on it (the test display has no window manager, so the
    // keyboard follows the pointer) and a key is typed until the window says it holds changes.
    bool edited = false;
    Window w = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!edited && std::chrono::steady_clock::now() < deadline) {
        program.read_some(100);
        w = find_window(d, "notes.txt", &edited);
        if (!w || edited) continue;
        XWindowAttributes a;
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
        input.motion(d, -1, x, y, 0);
        const unsigned code = XKeysymToKeycode(d, XK_a);
        input.key(d, code, True, 0);
        input.key(d, code, False, 0);
        XSync(d, False);
    }
    ASSERT_TRUE(edited) << program.output();

    kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.wait_for("quit: changes to \"notes.txt\" were not saved", 30)) << program.output();
    // A question left open would keep the program running: it is ended by force then.
    const bool ended = program.wait_exit(30);
    if (!ended) kill(program.pid(), SIGKILL);
    EXPECT_TRUE(ended) << "still running: " << program.output();
    EXPECT_EQ(program.finish(), ended ? 0 : -1) << program.output();
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "some notes\n") << "nothing was saved";
}

}  // namespace
