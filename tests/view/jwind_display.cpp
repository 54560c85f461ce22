// Window containers with their document windows on the test display: the cascade, the title
// with its dirty mark, our own style flags kept from the toolkit, the window manager hints, the
// z-order walk, closing the last visible window, and the save question of a changed document.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_jwind.h"
#include "app/ouchstring.h"
#include "app/startup/ruxapplication.h"
#include "common/display_wait.h"
#include "common/when_shown.h"
#include "common/fake_input.h"
#include "platform/display/plat_x11_windows.h"
#include "view/windows/jwind.h"
#include "view/windows/native_hooks.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

using rux::t_jwind;

// Runs the message loop for 60 ms, so that work posted to it, such as a window's delayed deletion,
// is done before the test looks. It also gives the display server time to answer.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

// The least a container needs of its document: the two attributes it reads and the three messages
// it sends, each of which is written to a log.
struct t_windoc {
    t_object ob;
    char dirty;
    t_symbol *title;
    // Null once the document has been closed. The destructor of Shown relies on this to tell
    // whether the container is still there to dispose of.
    t_jwind *container;
    // Points into the Shown that made the document, so the document must not outlive it.
    std::vector<std::string> *heard;
};

// The document disposes of its own container here. The field is cleared first, so that a second
// "close" arriving during the disposal, or the destructor of Shown later, does not dispose of it
// again.
void *windoc_close(t_windoc *x) {
    x->heard->push_back("close");
    if (t_jwind *c = x->container) {
        x->container = nullptr;
        rux::jwind_dispose(c);
    }
    return nullptr;
}
// Only logged. The number of entries tells how often the window was rebuilt.
void *windoc_recreate_invis(t_windoc *x) {
    x->heard->push_back("recreate_invis");
    return nullptr;
}
void *windoc_activate(t_windoc *x, long flag) {
    x->heard->push_back("activate " + std::to_string(flag));
    return nullptr;
}

// The initializer of the static runs once, so the class is registered a single time and shared by
// the documents of all tests here.
t_class *windoc_class() {
    static t_class *c = [] {
        t_class *k = class_new("v2atest_windoc", nullptr, nullptr, sizeof(t_windoc), nullptr, 0);
        // Being an attribute lets a change made through object_attr_setlong reach the window,
        // whose title then gains or loses its star.
        class_addattr(k, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, offsetof(t_windoc, dirty)));
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_windoc, title)));
        class_addmethod(k, reinterpret_cast<t_method>(windoc_close), "close", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(windoc_activate), "activate", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(windoc_recreate_invis), "recreate_invis", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Owns a document and the container around it for the length of a scope. A test that checks the
// program's quit state declares its QuitWatch earlier, so that the windows are gone before that
// state is reset.
struct Shown {
    explicit Shown(const char *title = "doc", bool show = true) {
        doc = static_cast<t_windoc *>(object_alloc(windoc_class()));
        // Has to be set before the container exists, because the document's methods write through
        // this pointer as soon as a message arrives.
        doc->heard = &heard;
        doc->title = gensym(title);
        // The container receives its document as its one creation argument.
        t_atom a;
        atom_setobj(&a, doc);
        container = static_cast<t_jwind *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
        doc->container = container;
        // Without "vis" the window exists but is not shown, which the cascade test and the
        // hidden-window case need.
        if (show && container) object_method(container, gensym("vis"));
        settle();
    }
    ~Shown() {
        // Asks the document's field and not the member "container", which keeps its old value
        // after a close. The document is freed last, since the container refers to it.
        if (doc->container) rux::jwind_dispose(doc->container);
        object_free(doc);
        settle();
    }
    RuxTopLevelWindow *window() const { return container ? container->window : nullptr; }
    std::vector<std::string> heard;
    t_windoc *doc;
    t_jwind *container;
};

// Reads the property over a connection of its own, so the answer is what the display server holds
// and not what the toolkit believes it has set.
std::vector<std::string> net_wm_state(unsigned long window) {
    std::vector<std::string> out;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // True asks only for an atom that already exists. If no client has made it, no window can
    // carry the property, and the list stays empty.
    const Atom property = XInternAtom(d, "_NET_WM_STATE", True);
    // The length counts 32-bit units, so up to 64 states are read. Xlib hands items of format 32
    // back as longs, which is why the data can be read as an array of Atom.
    if (property != None && XGetWindowProperty(d, window, property, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        auto *atoms = reinterpret_cast<Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(d, atoms[i]);
            out.push_back(name ? name : "");
            if (name) XFree(name);
        }
        XFree(data);
    }
    XCloseDisplay(d);
    return out;
}

bool has(const std::vector<std::string> &v, const std::string &s) { return std::count(v.begin(), v.end(), s) > 0; }

TEST(JwindDisplay, AContainerOpensADocumentWindowAndAnswersItsRectangle) {
    Shown s;
    ASSERT_NE(s.window(), nullptr);
    EXPECT_TRUE(s.window()->isOnDesktop());
    EXPECT_TRUE(s.window()->isVisible());
    t_rect r{};
    // These messages answer -1 when they have done their work, and the rectangle itself comes back
    // through the pointer.
    EXPECT_EQ(object_method(s.container, gensym("getrect"), &r), reinterpret_cast<void *>(-1));
    EXPECT_EQ(r.width, s.window()->getWidth());
    t_rect wanted{40, 50, 320, 240};
    EXPECT_EQ(object_method(s.container, gensym("setrect"), &wanted), reinterpret_cast<void *>(-1));
    EXPECT_EQ(s.window()->getBounds(), juce::Rectangle<int>(40, 50, 320, 240));
    EXPECT_NE(object_method(s.container, gensym("getsyswind")), nullptr);
    // A container answers with itself when the native handle it is asked about is its own, so its
    // own handle has to lead back to it.
    EXPECT_EQ(object_method(s.container, gensym("withnativehandle"), object_method(s.container, gensym("getsyswind"))),
              s.container);
    // The window list of the toolkit finds it.
    bool found = false;
    for (long i = 0; i < jwind_getcount(); ++i) found = found || jwind_getat(i) == &s.container->ob;
    EXPECT_TRUE(found);
}

TEST(JwindDisplay, NewWindowsStepDownTheCascadeAndTheSeventhTakesPositionZero) {
    // Positions are handed out across the whole program, so the cascade is reset for the first
    // window here to get position 0.
    rux::jwind_cascade_reset();
    std::vector<std::unique_ptr<Shown>> docs;
    for (int i = 0; i < 7; ++i) docs.push_back(std::make_unique<Shown>("c", false));
    // Not shown yet, a window's place is the one it will be shown at.
    for (int i = 0; i < 6; ++i) {
        // Positions 0 to 5 lie 25 pixels apart, so the sixth window stands 5 * 25 = 125 to the
        // right of the first. The seventh starts over at 0, exactly on top of the first.
        EXPECT_EQ(docs[static_cast<size_t>(i)]->window()->cascadeSlot(), i);
        EXPECT_EQ(docs[static_cast<size_t>(i)]->window()->getPlacement().getX() -
                      docs[0]->window()->getPlacement().getX(),
                  25 * i);
    }
    EXPECT_EQ(docs[6]->window()->cascadeSlot(), 0);
    EXPECT_EQ(docs[6]->window()->getPlacement().getPosition(), docs[0]->window()->getPlacement().getPosition());
    // Moving a window gives its position up at once.
    docs[2]->window()->setTopLeftPosition(400, 300);
    // 127 is what a window without a place in the cascade reports. The position it gave up is free
    // again, so the next new window gets 2 and not the one after the seventh.
    EXPECT_EQ(docs[2]->window()->cascadeSlot(), 127);
    Shown next("c", false);
    EXPECT_EQ(next.window()->cascadeSlot(), 2);
    docs.clear();
    rux::jwind_cascade_reset();
}

// A UTF-8 property of the window as the server holds it ("-" when it has none).
std::string utf8_property(unsigned long window, const char *name) {
    std::string out = "-";
    Display *d = XOpenDisplay(nullptr);
    if (!d) return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length of 1024 units allows 4096 bytes. The type and the format are checked as well,
    // because the call also succeeds when the property is missing or of another type, and then
    // there is no text to take.
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        type == XInternAtom(d, "UTF8_STRING", False) && format == 8)
        out.assign(reinterpret_cast<const char *>(data), count);
    if (data) XFree(data);
    XCloseDisplay(d);
    return out;
}

// The window's names for window lists and task bars (UTF-8) follow its title, dirty mark included.
TEST(JwindDisplay, TheTitleIsTheDocumentsAndADirtyOneEndsWithAStar) {
    Shown s("song \xc3\xa9t\xc3\xa9");
    const std::string title = "song \xc3\xa9t\xc3\xa9";
    const unsigned long w = reinterpret_cast<unsigned long>(s.window()->getWindowHandle());
    // The window's number is captured by value, and the lambda waits until both properties hold
    // the name. The toolkit's own name changes at once, but the server's copy may follow later.
    const auto names_are = [w](const std::string &name) {
        return ruxtest::display_until([&] {
            return utf8_property(w, "_NET_WM_NAME") == name && utf8_property(w, "_NET_WM_ICON_NAME") == name;
        });
    };
    EXPECT_EQ(s.window()->getName(), juce::String::fromUTF8(title.c_str()));
    EXPECT_TRUE(names_are(title)) << utf8_property(w, "_NET_WM_NAME");
    // Set through the attribute and not the field, so that the window hears of the change.
    object_attr_setlong(s.doc, gensym("dirty"), 1);
    EXPECT_EQ(s.window()->getName(), juce::String::fromUTF8((title + "*").c_str()));
    EXPECT_TRUE(names_are(title + "*")) << utf8_property(w, "_NET_WM_NAME");
    object_attr_setlong(s.doc, gensym("dirty"), 0);
    EXPECT_EQ(s.window()->getName(), juce::String::fromUTF8(title.c_str()));
    EXPECT_TRUE(names_are(title)) << utf8_property(w, "_NET_WM_NAME");
}

// A window manager's EWMH mark on the root, as one leaves it while it runs: a window of its own
// that names itself. The atoms a window manager makes come with it.
class StandInWindowManager {
public:
    StandInWindowManager() {
        d_ = XOpenDisplay(nullptr);
        if (!d_) return;
        const Window root = DefaultRootWindow(d_);
        // The window is never mapped and lies outside the screen, because only its number matters.
        check_ = XCreateSimpleWindow(d_, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom mark = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
        for (const char *name : {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER"})
            XInternAtom(d_, name, False);
        // The mark is written on the root and on the window itself. A root mark alone could be
        // left over from a manager that has ended, while a window that names itself shows that its
        // owner still runs.
        for (Window w : {root, check_})
            XChangeProperty(d_, w, mark, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&check_),
                            1);
        // Waits until the server has handled the requests, because the code under test looks over
        // another connection.
        XSync(d_, False);
    }
    ~StandInWindowManager() {
        if (!d_) return;
        // The mark leaves the root before the window is destroyed, so the root does not name a
        // window that is gone.
        XDeleteProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False));
        XDestroyWindow(d_, check_);
        XCloseDisplay(d_);
    }

private:
    Display *d_ = nullptr;
    Window check_ = 0;
};

TEST(JwindDisplay, FloatingAndNoTitleBarAreOurFlagsAndNeverTheToolkits) {
    // The hints go to a window manager only: without one nothing is written.
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "with a window manager" : "without a window manager");
        // Declared before the Shown below, so that the document window is gone before the
        // manager's mark is removed.
        std::unique_ptr<StandInWindowManager> wm;
        if (manager) wm = std::make_unique<StandInWindowManager>();
        EXPECT_EQ(plat::x11_has_window_manager(), manager);
        Shown s;
        ASSERT_NE(s.window(), nullptr);
        EXPECT_EQ(object_attr_getlong(s.container, gensym("floating")), 0);
        object_attr_setlong(s.container, gensym("floating"), 1);
        object_attr_setlong(s.container, gensym("hastitlebar"), 0);
        settle();
        EXPECT_EQ(object_attr_getlong(s.container, gensym("floating")), 1);
        EXPECT_EQ(object_attr_getlong(s.container, gensym("hastitlebar")), 0);
        // After both changes the window reports the two bits 1024 and 2048 as its own. The flags
        // passed to the toolkit and those of the peer must have them masked out.
        EXPECT_EQ(s.window()->styleFlags() & (1024 | 2048), 1024 | 2048);
        EXPECT_EQ(s.window()->getDesktopWindowStyleFlags() & (1024 | 2048), 0);
        ASSERT_NE(s.window()->getPeer(), nullptr);
        EXPECT_EQ(s.window()->getPeer()->getStyleFlags() & (1024 | 2048), 0);
        const auto state = net_wm_state(s.window()->nativeId());
        EXPECT_EQ(has(state, "_NET_WM_STATE_ABOVE"), manager);
        EXPECT_EQ(has(state, "_NET_WM_STATE_SKIP_TASKBAR"), manager);
        object_attr_setlong(s.container, gensym("floating"), 0);
        settle();
        // Without a manager this holds from the start. With one it shows that the hint is
        // withdrawn when the flag is cleared.
        EXPECT_FALSE(has(net_wm_state(s.window()->nativeId()), "_NET_WM_STATE_ABOVE"));
    }
    EXPECT_FALSE(plat::x11_has_window_manager());
}

TEST(JwindDisplay, ExecAppliesTheQueuedFlagsWithOneRecreation) {
    Shown s;
    std::vector<t_atom> flags(4), exec(1);
    atom_setsym(&flags[0], gensym("flags"));
    atom_setsym(&flags[1], gensym("float"));
    atom_setsym(&flags[2], gensym("noclose"));
    atom_setsym(&flags[3], gensym("nozoom"));
    atom_setsym(&exec[0], gensym("exec"));
    // The "window" message takes its command as the first atom, here "flags", followed by the
    // three words. It changes nothing until "exec" arrives.
    object_method(s.container, gensym("window"), gensym("window"), reinterpret_cast<void *>(4), flags.data());
    EXPECT_EQ(object_attr_getlong(s.container, gensym("floating")), 0) << "flags only queue";
    // Drops the entries from opening the window, so that the count below covers "exec" alone.
    s.heard.clear();
    object_method(s.container, gensym("window"), gensym("window"), reinterpret_cast<void *>(1), exec.data());
    settle();
    // Three flags change, but the native window is rebuilt once.
    EXPECT_EQ(std::count(s.heard.begin(), s.heard.end(), "recreate_invis"), 1);
    EXPECT_EQ(object_attr_getlong(s.container, gensym("floating")), 1);
    EXPECT_EQ(object_attr_getlong(s.container, gensym("hasclose")), 0);
    EXPECT_EQ(object_attr_getlong(s.container, gensym("haszoom")), 0);
    // "nominimize" was not in the list, so this button stays: flags that are not named keep their
    // value.
    EXPECT_EQ(object_attr_getlong(s.container, gensym("hasminimize")), 1);
}

// The "size" attribute takes whole pixels; a float beyond any window's reach takes the largest
// size the windows take.
TEST(JwindDisplay, TheSizeAttributeTakesWholePixelsWithinTheWindowsReach) {
    Shown s;
    ASSERT_NE(s.window(), nullptr);
    const struct {
        double width, height;
        int want_width, want_height;
    } cases[] = {{300.7, 200.2, 300, 200}, {1e30, 150, 32768, 150}};
    // Fractions are cut off, so 300.7 gives 300. The value 1e30 does not fit an int, so it has to
    // be limited to 32768 before the conversion, and the height of 150 beside it stays as asked.
    for (const auto &c : cases) {
        t_atom av[2];
        atom_setfloat(av, c.width);
        atom_setfloat(av + 1, c.height);
        ASSERT_EQ(object_attr_setvalueof(s.container, gensym("size"), 2, av), RUX_ERR_NONE);
        EXPECT_EQ(s.window()->getWidth(), c.want_width) << c.width;
        EXPECT_EQ(s.window()->getHeight(), c.want_height) << c.height;
    }
}

// Zero for both values does not give a window of no size: the minimum becomes 1 by 1, and the
// maximum is the largest size, 32768 each way.
TEST(JwindDisplay, ConstrainGivesTheWindowItsLimits) {
    Shown s;
    t_atom av[3];
    atom_setsym(av, gensym("constrain"));
    atom_setlong(av + 1, 0);
    atom_setlong(av + 2, 0);
    object_method(s.container, gensym("window"), gensym("window"), reinterpret_cast<void *>(3), av);
    auto *c = s.window()->getConstrainer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((std::vector<int>{c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight()}),
              (std::vector<int>{1, 1, 32768, 32768}));
}

TEST(JwindDisplay, TheZOrderWalkFindsTheWindowsAboveAndBelow) {
    // The windows are raised one after the other with a settle after each, so that the server has
    // the first order in place before the second one changes it.
    Shown lower, upper;
    lower.window()->toFront(false);
    settle();
    upper.window()->toFront(false);
    settle();
    const auto stack = plat::x11_stacking();
    ASSERT_FALSE(stack.empty());
    // "prev" leads to the window above and "next" to the one below.
    EXPECT_EQ(object_attr_getobj(lower.container, gensym("prev")), &upper.container->ob);
    EXPECT_EQ(object_attr_getobj(upper.container, gensym("next")), &lower.container->ob);
    // The exported walk: the same neighbours, the ends of the order and the native handles.
    EXPECT_EQ(jwind_previnorder(&lower.container->ob), &upper.container->ob);
    EXPECT_EQ(jwind_nextinorder(&upper.container->ob), &lower.container->ob);
    EXPECT_EQ(jwind_getfrontmost(), &upper.container->ob);
    // The test rules out the upper window but does not name the backmost, since another window of
    // the program may lie lower still.
    EXPECT_NE(jwind_getbackmost(), &upper.container->ob);
    // The walk does not wrap around: below the backmost and above the frontmost there is null.
    EXPECT_EQ(jwind_nextinorder(jwind_getbackmost()), nullptr);
    EXPECT_EQ(jwind_previnorder(jwind_getfrontmost()), nullptr);
    for (const Shown *w : {&lower, &upper})
        EXPECT_EQ(jwind_fromnativehandle(reinterpret_cast<void *>(w->window()->nativeId())), &w->container->ob);
    // Null is a valid question and gets null as its answer.
    EXPECT_EQ(jwind_fromnativehandle(nullptr), nullptr);
    EXPECT_EQ(jwind_nextinorder(nullptr), nullptr);
    // "sendbehind" puts the upper one right below the lower one.
    object_method(upper.container, gensym("sendbehind"), lower.container);
    settle();
    EXPECT_EQ(object_attr_getobj(upper.container, gensym("prev")), &lower.container->ob);
    EXPECT_EQ(jwind_getfrontmost(), &lower.container->ob);
}

// Closing a last window leaves a quit request in the program's shared state. This clears it before
// the test and again afterwards, so that one test's closing does not show up in the next.
struct QuitWatch {
    QuitWatch() {
        rux::ruxapplication_resetquit();
        control = static_cast<t_object *>(gensym("rux")->thing);
    }
    ~QuitWatch() {
        rux::ruxapplication_resetquit();
        // The "quitting" attribute is put back too, because one case below sets it by hand.
        if (control) object_attr_setlong(control, gensym("quitting"), 0);
    }
    t_object *control = nullptr;
};

TEST(JwindDisplay, ClosingTheLastVisibleWindowAsksTheProgramToQuit) {
    {
        QuitWatch watch;
        Shown one, two;
        // 0 means that the window was closed. A close that is turned down answers -1 instead.
        EXPECT_EQ(reinterpret_cast<long>(object_method(two.container, gensym("close"))), 0);
        EXPECT_FALSE(rux::ruxapplication_quitting()) << "another window is still shown";
        EXPECT_EQ(reinterpret_cast<long>(object_method(one.container, gensym("close"))), 0);
        EXPECT_TRUE(rux::ruxapplication_quitting());
    }
    {
        QuitWatch watch;
        // Created without being shown, so closing it is not the closing of a visible window,
        // although no other window is left.
        Shown hidden("hidden", false);
        object_method(hidden.container, gensym("close"));
        EXPECT_FALSE(rux::ruxapplication_quitting()) << "a window never shown was not visible";
    }
    {
        QuitWatch watch;
        Shown last;
        // With the program marked as already quitting, closing the last window must not ask for it
        // again. The request and this attribute are separate, which is why the expectation below
        // can still be false.
        object_attr_setlong(watch.control, gensym("quitting"), 1);
        object_method(last.container, gensym("close"));
        EXPECT_FALSE(rux::ruxapplication_quitting()) << "no second request while quitting";
    }
}

TEST(JwindDisplay, ARetainedWindowOnlyHides) {
    QuitWatch watch;
    // The other window stays visible, so that hiding the retained one is not the closing of the
    // last.
    Shown other, retained;
    object_method(retained.container, gensym("retain"));
    object_method(retained.container, gensym("close"));
    settle();
    EXPECT_FALSE(retained.window()->isVisible());
    EXPECT_EQ(retained.window()->cascadeSlot(), 127);
    // The document never hears "close": the container hides its window and keeps both. The window
    // also gives up its place in the cascade, hence 127 above.
    EXPECT_FALSE(has(retained.heard, "close"));
    // Takes back the retain above before the container is disposed of at the end of the scope.
    object_method(retained.container, gensym("release"));
}

TEST(JwindDisplay, ClosingFromTheCloseButtonKeepsTheWindowUntilItsCallbackReturns) {
    QuitWatch watch;
    Shown other;
    auto *s = new Shown("closing");
    // Becomes null by itself when the window is deleted, so the test can ask about the window
    // without touching freed memory.
    juce::Component::SafePointer<RuxTopLevelWindow> window(s->window());
    // The close button's own callback frees the container, which frees the window only later.
    juce::Button *close = nullptr;
    // The button is looked for among the grandchildren of the window, since it sits inside a
    // component of the frame and not directly in the window.
    for (auto *child : window->getChildren())
        for (auto *grand : child->getChildren())
            if (auto *b = dynamic_cast<juce::Button *>(grand)) close = b;
    if (close) {
        close->triggerClick();
    } else {
        // The native title bar: ask the window as its button would.
        window->userTriedToCloseWindow();
    }
    settle();
    EXPECT_EQ(std::count(s->heard.begin(), s->heard.end(), "close"), 1);
    EXPECT_EQ(window.getComponent(), nullptr) << "deleted from the message loop";
    // The document's container field is already null, so this frees the document and leaves the
    // container alone.
    delete s;
}

// Asks the dialog's window to close as a window manager's close does.
void send_delete_window(juce::DialogWindow *w) {
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(reinterpret_cast<uintptr_t>(w->getWindowHandle()));
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    // Makes sure that the event has reached the server before the connection is closed.
    XSync(d, False);
    XCloseDisplay(d);
}

// Escape, the question's own close button and a window manager's close all leave a changed
// document's window open with its changes, also after "Don't Save" answered an earlier question.
// The key and the click come through the display server.
TEST(JwindDisplay, DismissingTheSaveQuestionKeepsTheWindowAndItsChanges) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    // An answerer left in place would reply before a dialog opened, and there would be nothing to
    // dismiss.
    rux::alert_setanswerer(nullptr);
    struct Case {
        const char *what;
        std::function<void(juce::DialogWindow *)> act;
    };
    const Case cases[] = {
        {"Escape",
         [](juce::DialogWindow *w) {
             EXPECT_TRUE(ruxtest::fake_key(reinterpret_cast<uintptr_t>(w->getWindowHandle()), XK_Escape));
         }},
        {"the question's close button",
         [](juce::DialogWindow *w) {
             ASSERT_NE(w->getCloseButton(), nullptr);
             // The click goes through the display server, so it needs the button's place on the
             // screen and not its place in the window.
             const juce::Point<int> p = w->getCloseButton()->getScreenBounds().getCentre();
             EXPECT_TRUE(ruxtest::fake_click(p.x, p.y));
         }},
        {"the window manager's close", send_delete_window},
    };
    // The earlier answer is planted before each question. If dismissing the dialog left it
    // standing, the old 2 would be taken for the new answer and the changes would be lost.
    for (int16_t before : {int16_t(-1), int16_t(2)}) {
        for (const Case &c : cases) {
            QuitWatch watch;
            Shown s("changed");
            ASSERT_NE(s.window(), nullptr);
            // Written straight into the field, which is enough here: the container reads the value
            // when it is asked to close.
            s.doc->dirty = 1;
            rux::alert_setlastanswer(before);
            // Has to be in place before "close" is sent, because that call returns only once the
            // question is gone. The act runs meanwhile, with the dialog open.
            ruxtest::WhenAlertShown when(c.act);
            EXPECT_EQ(reinterpret_cast<long>(object_method(s.container, gensym("close"))), -1) << c.what;
            ASSERT_FALSE(has(s.heard, "close")) << c.what << " after answer " << before;
            EXPECT_EQ(s.doc->dirty, 1) << c.what;
            EXPECT_TRUE(s.window()->isVisible()) << c.what;
            EXPECT_FALSE(rux::ruxapplication_quitting()) << c.what;
        }
    }
    // Puts back -1, the value that stands for no earlier answer, so the planted 2 does not reach
    // later tests.
    rux::alert_setlastanswer(-1);
}

TEST(JwindDisplay, TheQuitDeletesAWindowTheStoppedLoopNeverReached) {
    QuitWatch watch;
    Shown other;
    // Kept on the heap and deleted at the very end, so that its log can still be read after the
    // window is gone.
    auto *s = new Shown("closing");
    juce::Component::SafePointer<RuxTopLevelWindow> window(s->window());
    // The window's own callback frees its container; the loop then stops before the deletion.
    window->userTriedToCloseWindow();
    ASSERT_NE(window.getComponent(), nullptr) << "the deletion waits for the loop";
    // The window still counts as a desktop component while it waits, so its deletion must lower
    // the count by exactly one.
    const int shown = juce::Desktop::getInstance().getNumComponents();
    rux::jwind_deletependingwindows();
    EXPECT_EQ(window.getComponent(), nullptr);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), shown - 1);
    settle();
    // By now the loop has run as well. Neither it nor a second call may delete the window again,
    // and the document has heard "close" only once.
    rux::jwind_deletependingwindows();
    EXPECT_EQ(std::count(s->heard.begin(), s->heard.end(), "close"), 1);
    delete s;
}

}  // namespace

namespace {

TEST(JwindDisplay, FloatingWindowsStayOnTopOnlyWhileTheProgramIsActive) {
    Shown floating("floating"), plain("plain");
    ASSERT_NE(floating.window(), nullptr);
    ASSERT_NE(plain.window(), nullptr);
    object_attr_setlong(floating.container, gensym("floating"), 1);
    // The settle belongs here, before the program is declared active, so that rebuilding the
    // window for its new flag is finished by then.
    settle();
    // (No settling below: without a window manager no window is ever active, and the check that
    // follows every activation change would find the program inactive again.)
    rux::jwind_applicationactivated(true);
    EXPECT_TRUE(rux::jwind_applicationactive());
    EXPECT_TRUE(floating.window()->isAlwaysOnTop());
    // Going inactive lowers the floating window but leaves its flag set, which is why the next
    // activation can raise it again without being told.
    rux::jwind_applicationactivated(false);
    EXPECT_FALSE(rux::jwind_applicationactive());
    EXPECT_FALSE(floating.window()->isAlwaysOnTop());
    EXPECT_FALSE(plain.window()->isAlwaysOnTop());
    rux::jwind_applicationactivated(true);
    EXPECT_TRUE(floating.window()->isAlwaysOnTop());
    EXPECT_FALSE(plain.window()->isAlwaysOnTop()) << "only floating windows rise";
    // A document window carries a menu bar of its own, a floating one none.
    EXPECT_EQ(object_attr_getlong(plain.container, gensym("reallyhasmenu")), 1);
    EXPECT_EQ(object_attr_getlong(floating.container, gensym("reallyhasmenu")), 0);
}

}  // namespace
