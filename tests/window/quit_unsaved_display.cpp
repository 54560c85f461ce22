// SIGTERM ends the program on a display without asking anybody, also while a text window holds
// changes, while a box's text is being typed and while a save question is up (or the question
// before a save replaces a file another program wrote): it names on the console what it did not
// save, writes nothing, and exits 0.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "common/fake_input.h"
#include "common/program_run.h"

namespace {

// The window's name. The toolkit names its windows in UTF-8, which XFetchName does not read.
std::string window_name(Display *d, Window w) {
    XTextProperty title{};
    std::string name;
    if (XGetWMName(d, w, &title) && title.value) {
        name.assign(reinterpret_cast<const char *>(title.value), title.nitems);
        XFree(title.value);
    }
    return name;
}

// The id of the top-level window whose name is `name` (or starts with it and goes on with "*"), 0
// when there is none.
Window find_window(Display *d, const std::string &name, bool *edited) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        const std::string t = window_name(d, children[i]);
        if (t == name || t == name + "*") {
            found = children[i];
            if (edited) *edited = t != name;
        }
    }
    if (children) XFree(children);
    return found;
}

// Whether the window is on the screen.
bool viewable(Display *d, Window w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The process that made the window, or 0.
pid_t window_pid(Display *d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<long *>(data));
        XFree(data);
    }
    return pid;
}

// The program's top-level windows on the screen (other programs share the display).
std::set<Window> shown_windows(Display *d, pid_t program) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    std::set<Window> shown;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return shown;
    for (unsigned i = 0; i < n; ++i)
        if (viewable(d, children[i]) && window_pid(d, children[i]) == program) shown.insert(children[i]);
    if (children) XFree(children);
    return shown;
}

std::string read_whole(const std::string &file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test display and the server's test extension, which the keys go through.
class QuitUnsaved : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.usable()) << "the server's test extension";
        display = getenv("DISPLAY");
        ASSERT_TRUE(display && *display);
        connection.reset(XOpenDisplay(display));
        d = connection.get();
        ASSERT_NE(d, nullptr);
    }
    const ruxtest::FakeInput &input = ruxtest::FakeInput::get();
    const char *display = nullptr;
    std::unique_ptr<Display, int (*)(Display *)> connection{nullptr, XCloseDisplay};
    Display *d = nullptr;
};

TEST_F(QuitUnsaved, SigtermEndsTheProgramWithoutAskingAboutAnEditedTextWindow) {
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
    EXPECT_EQ(read_whole(file), "some notes\n") << "nothing was saved";
}

// A copy of the sample patcher, unlocked, a new box's text typed and not ended (and, in some
// cases, the save question of a close or a quit then up): SIGTERM ends the program at once
// without a question, names the document, and leaves its file as it was.
TEST_F(QuitUnsaved, SigtermWhileABoxIsTypedOrAQuestionIsUpAsksNothingAndSavesNothing) {
    // The program's windows come and go while they are looked for.
    auto *errors = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    struct Restore {
        XErrorHandler errors;
        ~Restore() { XSetErrorHandler(errors); }
    } restore{errors};
    struct Case {
        const char *what;
        KeySym then;   // with Ctrl after the typing, NoSymbol for none
        bool written;  // another program writes the file first: a save asks before it replaces it
    };
    const Case cases[] = {
        {"a box being typed", NoSymbol, false},
        {"the save question of Ctrl+W up", XK_w, false},
        {"the save question of Ctrl+Q up", XK_q, false},
        {"the question before Ctrl+S replaces a file another program wrote up", XK_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ruxtest::TempFolder config, runtime, work;
        const std::string file = work.path() + "/hello.ruxpat";
        const std::string original = read_whole(RUX_EXAMPLES_DIR "/hello.ruxpat");
        std::ofstream(file) << original;
        ruxtest::ProgramOptions options;
        options.with_stderr = true;
        options.env = {{"DISPLAY", display}};
        ruxtest::Program program(RUXRT_PATH, config.path(), runtime.path(), {file}, options);

        Window w = 0;
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!viewable(d, w) && std::chrono::steady_clock::now() < shown) {
            program.read_some(100);
            w = find_window(d, "hello", nullptr);
        }
        ASSERT_TRUE(viewable(d, w)) << program.output();
        // The pointer over the empty canvas, where Ctrl+1 puts the new box.
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
        input.motion(d, -1, x, y, 0);
        XSync(d, False);
        ASSERT_TRUE(ruxtest::fake_key(w, XK_e, {XK_Control_L}));
        ASSERT_TRUE(ruxtest::fake_key(w, XK_1, {XK_Control_L}));
        ASSERT_TRUE(ruxtest::fake_type(w, "print typed"));
        bool edited = false;
        const auto typed = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!edited && std::chrono::steady_clock::now() < typed) {
            program.read_some(100);
            find_window(d, "hello", &edited);
        }
        ASSERT_TRUE(edited) << "the new box makes the window show changes: " << program.output();
        std::string kept = original;
        if (c.written) {
            kept = original + "\n";
            std::ofstream(file) << kept;
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        Window question = 0;
        if (c.then != NoSymbol) {
            ASSERT_TRUE(ruxtest::fake_key(w, c.then, {XK_Control_L}));
            const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!viewable(d, question) && std::chrono::steady_clock::now() < asked) {
                program.read_some(100);
                question = find_window(d, "Rux", nullptr);
            }
            ASSERT_TRUE(viewable(d, question)) << "the save question: " << program.output();
        }

        const std::set<Window> up = shown_windows(d, program.pid());
        kill(program.pid(), SIGTERM);
        // Until the end, no question or dialog shows (other than the question that was up).
        std::string asked;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (program.running() && std::chrono::steady_clock::now() < deadline) {
            program.read_some(100);
            for (Window now : shown_windows(d, program.pid()))
                if (!up.count(now) && asked.empty()) asked = "\"" + window_name(d, now) + "\"";
        }
        const bool ended = !program.running();
        if (!ended) kill(program.pid(), SIGKILL);
        EXPECT_TRUE(ended) << "still running: " << program.output();
        EXPECT_EQ(program.finish(), ended ? 0 : -1) << program.output();
        EXPECT_EQ(asked, "") << "a window showed";
        EXPECT_NE(program.output().find("quit: changes to \"hello.ruxpat\" were not saved"), std::string::npos)
            << program.output();
        EXPECT_EQ(read_whole(file), kept) << "nothing was saved";
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
            << "the file was written";
    }
}

}  // namespace
