// The web box with the real engine under the test display: the "ruxweb" helper loads local
// pages, reports titles, loads, failures and links (refusing links to the application from pages
// of the web framed in a local page), and finds text round the page's end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "app/startup/main_idletick.h"
#include "common/toolkit_environment.h"
#include "common/unique_name.h"
#include "patcher/document/jpatcher.h"
#include "patcher/patcher_test_util.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/web/helper_engine.h"
#include "view/web/jweb.h"
#include "view/web/my_web_component.h"
#include "web/loopback_page.h"

// Last: the X headers' macros would clash with the toolkit's names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

void *heard_anything(t_object *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) {
        line += ' ';
        if (av[i].a_type == A_LONG) line += std::to_string(atom_getlong(av + i));
        else if (av[i].a_type == A_FLOAT) line += "F" + std::to_string(atom_getfloat(av + i));
        else if (av[i].a_type == A_SYM) line += atom_getsym(av + i)->name;
    }
    heard().push_back(line);
    return nullptr;
}

t_class *listener_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jweb_display_listener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard_anything), "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Runs the toolkit's loop and the runtime's ticks until the condition holds (at most 20 s: the
// page engine starts a few processes of its own the first time).
bool wait_for(const std::function<bool()> &done,
              std::chrono::steady_clock::duration longest = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + longest;
    while (std::chrono::steady_clock::now() < until) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        main_idletick();
        if (done()) return true;
    }
    return false;
}

bool has_line(const std::string &prefix) {
    for (const std::string &h : heard())
        if (h.rfind(prefix, 0) == 0) return true;
    return false;
}

// The window the X server shows at a screen point: the topmost viewable child of the root there.
::Window topmost_at(::Display *d, juce::Point<int> at) {
    ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    ::Window found = 0;
    // The children come bottom first.
    for (unsigned int i = n; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && at.x >= a.x &&
            at.x < a.x + a.width + 2 * a.border_width && at.y >= a.y && at.y < a.y + a.height + 2 * a.border_width)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// The toolkit's window of the popup menu that is up, or 0.
::Window menu_window(const juce::Component &besides) {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component *c = desktop.getComponent(i);
        if (c != &besides && c->isShowing())
            if (juce::ComponentPeer *peer = c->getPeer())
                return reinterpret_cast<::Window>(peer->getNativeHandle());
    }
    return 0;
}

class JwebOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        rux::patcherview_initclass();
        boxcomponent_install(nullptr);
        rux::jweb_register();
        rux::webengine_setmaker(nullptr);
        rux::helperengine_setprogram(RUXWEB_PATH);
        heard().clear();
        dir = fs::temp_directory_path() / ruxtest::unique_name("jweb_display");
        fs::create_directories(dir);
        std::ofstream(dir / "page.html") << "<html><head><title>Local Page</title></head><body>"
                                            "<p>Needle at the top.</p><p>haystack</p><p>more hay</p></body></html>";
        std::ofstream(dir / "link.html")
            << "<html><head><title>Links</title></head><body onload=\"setTimeout(function(){"
               "location.href='ruxmessage:play/1/2.5/go';},50)\"><p>x</p></body></html>";
        listener = static_cast<t_object *>(object_alloc(listener_class()));
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
        object_method(view, gensym("getcomponent"), &outer);
        ASSERT_NE(outer, nullptr);
        window.setBounds(50, 50, 640, 480);
        window.addAndMakeVisible(outer);
        outer->setBounds(0, 0, 640, 480);
        window.addToDesktop(0);
        window.setVisible(true);
        object_attr_setchar(view, gensym("locked"), 1);
        t_dictionary *d = dictionary_sprintf("@ruxclass jweb @patching_rect 10 10 400 300");
        t_atom rv;
        atom_setobj(&a, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(p, gensym("newobject"), 1, &a, &rv);
        object_free(d);
        x = rux::jweb_cast(atom_getobj(&rv));
        ASSERT_NE(x, nullptr);
        outlet_add(static_cast<t_outlet *>(x->outlet), listener);
    }
    void TearDown() override {
        if (x) freeobject(x);
        window.removeChildComponent(outer);
        window.removeFromDesktop();
        if (view) freeobject(view);
        freeobject(p);
        freeobject(listener);
        rux::helperengine_setprogram("");
        std::error_code ec;
        fs::remove_all(dir, ec);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    std::string url(const char *name) { return "file://" + (dir / name).string(); }
    void read(const std::string &u) { object_method(x, gensym("read"), gensym(u.c_str())); }

    fs::path dir;
    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *listener = nullptr;
    juce::Component *outer = nullptr;
    juce::Component window;
    rux::t_jweb *x = nullptr;
};

TEST_F(JwebOnScreen, ALocalPageSendsItsTitleThenItsUrl) {
    read(url("page.html"));
    ASSERT_TRUE(wait_for([] { return has_line("url "); }));
    ASSERT_GE(heard().size(), 2u);
    EXPECT_EQ(heard()[0], "title Local Page");
    EXPECT_EQ(heard()[1], "url " + url("page.html"));
    // The page shows in the box: the helper's window is embedded in the view.
    rux::MyWebComponent *c = x->views->front();
    ASSERT_NE(c->getEngine(), nullptr);
    EXPECT_NE(c->getEngine()->component(), nullptr);
    EXPECT_TRUE(c->isShowing());
}

TEST_F(JwebOnScreen, AMissingFileSendsErrorAndKeepsThePage) {
    read(url("page.html"));
    ASSERT_TRUE(wait_for([] { return has_line("url "); }));
    read(url("missing.html"));
    ASSERT_TRUE(wait_for([] { return has_line("error "); }));
    EXPECT_EQ(x->url, gensym(url("page.html").c_str()));
    EXPECT_EQ(x->title, gensym("Local Page"));
}

TEST_F(JwebOnScreen, FindWrapsRoundThePage) {
    read(url("page.html"));
    ASSERT_TRUE(wait_for([] { return has_line("url "); }));
    rux::MyWebComponent *c = x->views->front();
    c->findInPage("needle", true);
    ASSERT_TRUE(wait_for([c] { return c->getLastFound() == 1; }));
    // The only match lies behind the one just found: the next find wraps round to it.
    c->webFound(false);
    c->findInPage("needle", true);
    ASSERT_TRUE(wait_for([c] { return c->getLastFound() != 0; }));
    EXPECT_EQ(c->getLastFound(), 1);
    c->webFound(true);
    c->findInPage("absent words", true);
    ASSERT_TRUE(wait_for([c] { return c->getLastFound() == 0; }));
}

TEST_F(JwebOnScreen, ALinkOfThePageSendsItsMessageAndThePageStays) {
    read(url("link.html"));
    ASSERT_TRUE(wait_for([] { return has_line("ruxmessage "); }));
    EXPECT_TRUE(has_line("ruxmessage play 1 F2.500000 go"));
    EXPECT_EQ(x->url, gensym(url("link.html").c_str()));
}

// A page of the web, framed in a page of a file: it asks for a link to the application, in its
// own frame or in the top one as its address's query says, then for a message out of the box
// that tells the test it has asked.
const char *const kFramePage =
    "<html><body><script>setTimeout(function() {"
    "  var how = location.search.substring(1), link = 'rux:ruxwebtest/' + how;"
    "  try { if (how == 'top') top.location.href = link; else location.href = link; } catch (e) {}"
    "  setTimeout(function() { location.href = 'ruxmessage:done/' + how; }, 300);"
    "}, 50);</script></body></html>";

// Messages to the application reach a listener in its place while it lives.
class ApplicationStandIn {
public:
    ApplicationStandIn() : saved_(gensym("rux")->thing), listener_(static_cast<t_object *>(object_alloc(listener_class()))) {
        gensym("rux")->thing = listener_;
    }
    ~ApplicationStandIn() {
        gensym("rux")->thing = saved_;
        freeobject(listener_);
    }

private:
    void *saved_;
    t_object *listener_;
};

// Only a page of a file sends links to the application: a page of the web framed in it is
// refused, whether it asks in its own frame or in the top one, and the file's own page is heard.
TEST_F(JwebOnScreen, ALinkToTheApplicationFromAWebPageFramedInAFilePageIsRefused) {
    webtest::LoopbackPage web(kFramePage);
    ASSERT_FALSE(web.url("frame").empty());
    ApplicationStandIn application;
    for (const std::string how : {"own", "top"}) {
        SCOPED_TRACE(how);
        heard().clear();
        const std::string outer = "outer_" + how + ".html";
        std::ofstream(dir / outer) << "<html><body><iframe src=\"" << web.url("frame?" + how)
                                   << "\"></iframe></body></html>";
        read(url(outer.c_str()));
        ASSERT_TRUE(wait_for([&] { return has_line("ruxmessage done " + how); }));
        EXPECT_FALSE(has_line("ruxwebtest")) << "the application heard the framed page";
    }
    heard().clear();
    std::ofstream(dir / "own.html") << "<html><body onload=\"setTimeout(function(){"
                                       "location.href='rux:ruxwebtest/file';},50)\"><p>x</p></body></html>";
    read(url("own.html"));
    ASSERT_TRUE(wait_for([] { return has_line("ruxwebtest file"); }));
}

// A menu opened over the page shows above it, whether the page was loaded while its view was
// on the screen or off it.
TEST_F(JwebOnScreen, AMenuOpenedOverThePageShowsAboveIt) {
    std::unique_ptr<::Display, int (*)(::Display *)> d(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(d, nullptr);
    enum class Way { loadedShowing, loadedHidden };
    for (Way way : {Way::loadedShowing, Way::loadedHidden}) {
        SCOPED_TRACE(static_cast<int>(way));
        heard().clear();
        if (way == Way::loadedHidden) outer->setVisible(false);
        read(url("page.html"));
        ASSERT_TRUE(wait_for([] { return has_line("url "); }));
        if (way == Way::loadedHidden) outer->setVisible(true);
        rux::MyWebComponent *c = x->views->front();
        ASSERT_TRUE(wait_for([c] { return c->isShowing() && c->getEngine() && c->getEngine()->component(); }));
        const juce::Point<int> centre = c->getScreenBounds().getCentre();
        const juce::Point<int> inMenu(centre.x - 20, centre.y - 20);
        ASSERT_NE(topmost_at(d.get(), inMenu), 0u);
        // A menu stays up only while the program is the one in front.
        window.toFront(true);
        ASSERT_TRUE(wait_for([] { return juce::Process::isForegroundProcess(); }));
        juce::PopupMenu menu;
        for (int i = 1; i <= 8; ++i) menu.addItem(i, "Item " + juce::String(i));
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({centre.x - 40, centre.y - 40, 1, 1}));
        ::Window shown = 0;
        ASSERT_TRUE(wait_for([&] { return (shown = menu_window(window)) != 0; }));
        // Whatever the page's helper does when the menu takes the pointer has happened by then.
        wait_for([] { return false; }, std::chrono::milliseconds(600));
        XSync(d.get(), False);
        EXPECT_EQ(topmost_at(d.get(), inMenu), shown);
        juce::PopupMenu::dismissAllActiveMenus();
        wait_for([&] { return menu_window(window) == 0; });
    }
}

}  // namespace
