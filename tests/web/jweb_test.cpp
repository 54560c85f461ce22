// The web box with a scripted engine: navigation and pending URLs, the back/forward stack, the
// history and its file, autosize, the window title, failures, links, find and editing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jpatcher.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_systime.h"
#include "common/tick_until.h"
#include "common/toolkit_environment.h"
#include "patcher/document/jpatcher.h"
#include "patcher/patcher_test_util.h"
#include "system/preferences/preferences.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/patcher_frame_component.h"
#include "graphics/findbar/find_component.h"
#include "view/web/jweb.h"
#include "view/web/my_web_component.h"
#include "web/scripted_engine.h"

namespace {

using webtest::engine_log;
using webtest::engines;
using webtest::ScriptedEngine;

// What comes out of the box, one line a message.
std::vector<std::string> &outlet_heard() {
    // The list lives as long as the process, so lines heard in one test would still be there in
    // the next. SetUp clears it, and tests clear it again before a step whose exact output they
    // compare.
    static std::vector<std::string> h;
    return h;
}

// Each atom gets a letter for its type, so an integer 1 and a symbol 1 stay apart: play with 1,
// 2.5 and go reads "play L1 F2.5 Sgo". An atom of another type leaves just its space.
std::string atoms_text(t_symbol *s, long ac, t_atom *av) {
    std::ostringstream out;
    out << (s ? s->name : "");
    for (long i = 0; i < ac; ++i) {
        out << ' ';
        if (av[i].a_type == A_LONG) out << "L" << atom_getlong(av + i);
        else if (av[i].a_type == A_FLOAT) out << "F" << atom_getfloat(av + i);
        else if (av[i].a_type == A_SYM) out << "S" << atom_getsym(av + i)->name;
    }
    return out.str();
}

// Bound to "anything", so the selector arrives in s and becomes the first word of the line. A
// title, an error and a link's message can thus all be told apart in one log.
void *heard_anything(t_object *, t_symbol *s, long ac, t_atom *av) {
    outlet_heard().push_back(atoms_text(s, ac, av));
    return nullptr;
}

// SetUp asks for the class before each test, so the registered class is kept in a static and made
// once. An instance has no fields beyond the object header, which is why what it hears goes to the
// shared list.
t_class *listener_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jweb_test_listener", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard_anything), "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// One patcher and one listener serve each test; the view comes from openView. Some tests open it
// before make and some after, because a box that finds a view open loads at once while one without
// a view has to keep its URL.
class Jweb : public ::testing::Test {
protected:
    void SetUp() override {
        rux::patcherview_initclass();
        boxcomponent_install(nullptr);
        rux::jweb_register();
        // Must be in place before a box meets a view, or the box would not get a scripted engine.
        // The list of engines needs no clearing here, since an engine takes itself off the list
        // when destroyed.
        rux::webengine_setmaker(webtest::make_scripted);
        engine_log().clear();
        outlet_heard().clear();
        listener = static_cast<t_object *>(object_alloc(listener_class()));
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        // The view goes before the patcher it shows, and the listener after the patcher, whose
        // boxes have outlets connected to it. A test that never opened a view leaves the pointer
        // null.
        if (view) freeobject(view);
        freeobject(p);
        freeobject(listener);
        rux::webengine_setmaker(nullptr);
        // Lets messages already posted to the message thread be delivered now, not in the middle
        // of the next test.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    // Sets the member that TearDown frees, so a test that wants a second view makes it by hand and
    // frees it itself. The ASSERTs leave this function, not the calling test.
    void openView(bool locked = true) {
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
        pc = patchercomponent_of_view(view);
        ASSERT_NE(pc, nullptr);
        pc->setSize(800, 600);
        // Written in both cases, so that no test depends on the state a new view starts in.
        object_attr_setchar(view, gensym("locked"), locked ? 1 : 0);
    }
    // Builds the box from a dictionary of attributes, through the patcher's own way of making
    // objects. The result is null if the new object is not a jweb. The listener is connected after
    // creation, so anything sent while the box is being made is not heard.
    rux::t_jweb *make(const char *attrs = "@patching_rect 10 20 300 200") {
        t_dictionary *d = dictionary_sprintf("@ruxclass jweb %s", attrs);
        t_atom a, rv;
        atom_setobj(&a, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(p, gensym("newobject"), 1, &a, &rv);
        object_free(d);
        auto *x = rux::jweb_cast(atom_getobj(&rv));
        if (x) outlet_add(static_cast<t_outlet *>(x->outlet), listener);
        return x;
    }
    // Engines are numbered in the order they were made, and those after a destroyed one move down
    // by one. Past the end the result is null, which visit checks for.
    ScriptedEngine *engine(size_t i = 0) { return i < engines().size() ? engines()[i] : nullptr; }
    // A visit to the URL, loaded by the first view's engine.
    void visit(rux::t_jweb *x, const char *url, const char *title = "T") {
        // Works only when the box already has a view: load replays the last URL the engine was
        // asked for, and without a view there is no engine to ask. With two views the second
        // engine's load has to be played separately.
        object_method(x, gensym("read"), gensym(url));
        ASSERT_NE(engine(), nullptr);
        engine()->load(title);
    }
    // The order is newest first, and history->position is an index into it: 0 is the newest page,
    // and going back raises it.
    std::vector<std::string> stack(rux::t_jweb *x) {
        std::vector<std::string> out;
        for (t_symbol *s : x->history->stack) out.push_back(s->name);
        return out;
    }
    // Compares whole lines, type letters included, wherever they are in the log. Tests that care
    // about order or about extra messages compare the whole list.
    bool heard(const std::string &line) {
        for (const std::string &h : outlet_heard())
            if (h == line) return true;
        return false;
    }

    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *listener = nullptr;
    PatcherComponent *pc = nullptr;
};

// The component exists from the start, even in an unlocked view; locking changes its visibility
// and nothing else here.
TEST_F(Jweb, EachViewGetsAComponentShownOnlyWhileTheViewIsLocked) {
    openView(false);
    rux::t_jweb *x = make();
    ASSERT_NE(x, nullptr);
    EXPECT_NE(pc->boxViewFor<BoxComponent>(&x->box.header), nullptr);
    ASSERT_EQ(x->views->size(), 1u);
    rux::MyWebComponent *c = x->views->front();
    EXPECT_FALSE(c->isVisible());
    object_attr_setchar(view, gensym("locked"), 1);
    EXPECT_TRUE(c->isVisible());
    object_attr_setchar(view, gensym("locked"), 0);
    EXPECT_FALSE(c->isVisible());
    freeobject(x);
    // An engine leaves the list in its destructor, so an empty list shows that freeing the box
    // destroyed its engines as well.
    EXPECT_TRUE(engines().empty());
}

// Follows the URL through three stages: kept in pendingurl while there is no view, taken out when
// patcherview_vis arrives, and handed to the engine once the delay has passed.
TEST_F(Jweb, ReadBeforeAnyViewLoadsHalfASecondAfterAViewShows) {
    rux::t_jweb *x = make();
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("read"), gensym("file:///pending.html"));
    EXPECT_EQ(x->pendingurl, gensym("file:///pending.html"));
    openView();
    // Opening the view is not enough to load the page; the patcherview_vis message below starts
    // the delay.
    EXPECT_TRUE(engine_log().empty());
    double shown = 0, loaded = 0;
    // Read before the message is sent, so the measured time can be longer than the delay but not
    // shorter. The check for 499 rather than 500 leaves a millisecond for rounding.
    clock_getftime(&shown);
    object_method(x, gensym("patcherview_vis"), view);
    EXPECT_EQ(x->pendingurl, nullptr);
    EXPECT_TRUE(engine_log().empty());
    // Half a second of the scheduler's time, the time the delay counts in.
    ASSERT_TRUE(ruxtest::tick_until([&] {
        for (const std::string &line : engine_log())
            if (line.rfind("navigate ", 0) == 0) {
                clock_getftime(&loaded);
                return true;
            }
        return false;
    }));
    EXPECT_GE(loaded - shown, 499.0);
    EXPECT_EQ(engine_log().back(), "navigate file:///pending.html");
}

// The box is freed between the start of the delay and its end. If the delayed call were still
// armed, it would run on freed memory.
TEST_F(Jweb, ThePendingLoadOfAFreedBoxDoesNothing) {
    rux::t_jweb *x = make();
    object_method(x, gensym("read"), gensym("file:///gone.html"));
    openView();
    object_method(x, gensym("patcherview_vis"), view);
    freeobject(x);
    // Longer than the half second, so the load would be due by now. The idle ticks then give the
    // scheduler the chance to run it.
    juce::Thread::sleep(600);
    for (int i = 0; i < 20; ++i) main_idletick();
    EXPECT_TRUE(engine_log().empty());
}

// With the stack c, b, a the position goes 0, 1, 2 on two steps back. Visiting d from a then drops
// c and b, which lay ahead of a, puts d in front and returns the position to 0.
TEST_F(Jweb, BackTwiceThenANewPageDropsTheForwardPart) {
    openView();
    rux::t_jweb *x = make();
    visit(x, "http://a/1");
    visit(x, "http://b/1");
    visit(x, "http://c/1");
    EXPECT_EQ(stack(x), (std::vector<std::string>{"http://c/1", "http://b/1", "http://a/1"}));
    char can = 0;
    object_method(x, gensym("canforward"), &can);
    EXPECT_EQ(can, 0);
    object_method(x, gensym("back"));
    EXPECT_EQ(engine()->last, "http://b/1");
    // The load that ends a step back must not count as a new page. Were it pushed on the stack,
    // the next back would not reach a.
    engine()->load("B");
    object_method(x, gensym("back"));
    EXPECT_EQ(engine()->last, "http://a/1");
    engine()->load("A");
    object_method(x, gensym("canback"), &can);
    EXPECT_EQ(can, 0);
    object_method(x, gensym("canforward"), &can);
    EXPECT_EQ(can, 1);
    object_method(x, gensym("back"));  // nothing behind A
    EXPECT_EQ(engine()->last, "http://a/1");
    visit(x, "http://d/1");
    EXPECT_EQ(stack(x), (std::vector<std::string>{"http://d/1", "http://a/1"}));
    EXPECT_EQ(x->history->position, 0);
}

// Both views share one history but have an engine each, so a single back must send the same URL to
// both engines and still move the position by one, from 0 to 1.
TEST_F(Jweb, ForwardReturnsAndBackAndForwardMoveOnceWithTwoViews) {
    openView();
    t_atom a;
    atom_setobj(&a, p);
    t_object *second = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    ASSERT_NE(second, nullptr);
    rux::t_jweb *x = make();
    ASSERT_EQ(x->views->size(), 2u);
    visit(x, "http://a/1");
    // The second engine reports the page that the first has already reported. The stack checked
    // further down has two entries, so this second report adds none.
    engine(1)->load("T");
    visit(x, "http://b/1");
    engine(1)->load("T");
    object_method(x, gensym("back"));
    EXPECT_EQ(engine(0)->last, "http://a/1");
    EXPECT_EQ(engine(1)->last, "http://a/1");
    EXPECT_EQ(x->history->position, 1);
    engine(0)->load("A");
    engine(1)->load("A");
    EXPECT_EQ(stack(x), (std::vector<std::string>{"http://b/1", "http://a/1"}));
    object_method(x, gensym("forward"));
    EXPECT_EQ(engine(0)->last, "http://b/1");
    EXPECT_EQ(x->history->position, 0);
    // The fixture does not know this view, so the test frees it; the box must then drop that
    // view's component from its list.
    freeobject(second);
    EXPECT_EQ(x->views->size(), 1u);
}

// Visits a, b and a again. The old entry for a moves to the front with its count at 2 and the
// newer title, while b stays behind it, so there are two entries and not three.
TEST_F(Jweb, OneUrlTwiceIsOneHistoryEntryWithTwoViewsFirst) {
    openView();
    rux::t_jweb *x = make();
    visit(x, "http://a/1", "A");
    visit(x, "http://b/1", "B");
    visit(x, "http://a/1", "A again");
    ASSERT_EQ(x->history->entries.size(), 2u);
    rux::t_jweb_history *first = x->history->entries.front();
    EXPECT_EQ(first->url, gensym("http://a/1"));
    EXPECT_EQ(first->views, 2);
    EXPECT_EQ(first->title, gensym("A again"));
    // The date-time clock's seconds since 1904, in 32 bits as the atoms carry them.
    const uint32_t now = systime_seconds();
    EXPECT_LE(static_cast<uint32_t>(first->last_access), now);
    EXPECT_GE(static_cast<uint32_t>(first->last_access) + 5u, now);
    // A scheme and host alone get a final slash.
    visit(x, "http://host.example");
    EXPECT_EQ(x->history->entries.front()->url, gensym("http://host.example/"));
    outlet_heard().clear();
    object_method(x, gensym("gethistory"));
    // Three entries, newest first, and a closing line: the bare host is at 0, a at 1, b at 2 and
    // "done" at 3.
    ASSERT_EQ(outlet_heard().size(), 4u);
    EXPECT_EQ(outlet_heard()[1], "history Shttp://a/1 SA again L2 L" + std::to_string(first->last_access));
    EXPECT_EQ(outlet_heard()[3], "history Sdone");
}

TEST_F(Jweb, ALoadedPageSendsTitleThenUrlWithItsCanonicalForm) {
    openView();
    rux::t_jweb *x = make();
    object_method(x, gensym("read"), gensym("file:///tmp/a%20b.html"));
    engine()->load("Page");
    // Comparing the whole list checks the order and that nothing else was sent. The URL goes out
    // with %20 turned into a space, and the box keeps that same form.
    EXPECT_EQ(outlet_heard(), (std::vector<std::string>{"title SPage", "url Sfile:///tmp/a b.html"}));
    EXPECT_EQ(x->url, gensym("file:///tmp/a b.html"));
}

TEST_F(Jweb, AFailedLoadRestoresUrlAndTitleAndSendsError) {
    openView();
    rux::t_jweb *x = make();
    visit(x, "http://a/1", "A");
    object_method(x, gensym("read"), gensym("http://missing/1"));
    // The box takes the new URL as soon as the load is asked for, before the engine has answered.
    // That is why a failure has to put back both the old URL and the old title.
    EXPECT_EQ(x->url, gensym("http://missing/1"));
    engine()->client.webFailed(404);
    EXPECT_EQ(x->url, gensym("http://a/1"));
    EXPECT_EQ(x->title, gensym("A"));
    EXPECT_TRUE(heard("error L404"));
    // An engine that cannot run fails at once with -1.
    engine()->runs = false;
    object_method(x, gensym("read"), gensym("http://b/1"));
    EXPECT_TRUE(heard("error L-1"));
    EXPECT_EQ(x->url, gensym("http://a/1"));
}

TEST_F(Jweb, WithoutAnEngineNavigationFailsAndThePlaceholderStays) {
    // Replaces the fixture's maker before a view or box exists, so no scripted engine is made. The
    // plus turns the lambda into a plain function pointer; TearDown resets the maker.
    rux::webengine_setmaker(+[](rux::WebEngineClient &) -> std::unique_ptr<rux::WebEngine> { return nullptr; });
    openView();
    rux::t_jweb *x = make();
    object_method(x, gensym("read"), gensym("http://a/1"));
    EXPECT_TRUE(heard("error L-1"));
    EXPECT_EQ(x->url, gensym(""));
}

TEST_F(Jweb, PatcherTitleWithAndWithoutPrefix) {
    openView();
    // The prefix and the page's title are joined by a colon and a space. With the prefix emptied
    // below, the separator goes too.
    rux::t_jweb *x = make("@patching_rect 0 0 100 100 @patcher_title 1 @patcher_title_prefix Docs");
    visit(x, "file:///a.html", "Page One");
    EXPECT_STREQ(jpatcher_get_title(&p->ob)->name, "Docs: Page One");
    object_attr_setsym(x, gensym("patcher_title_prefix"), gensym(""));
    visit(x, "file:///b.html", "Page Two");
    EXPECT_STREQ(jpatcher_get_title(&p->ob)->name, "Page Two");
}

TEST_F(Jweb, AutosizeKeepsTheGapsButNeverGoesBelowEightyBySixty) {
    openView();
    rux::t_jweb *x = make("@patching_rect 10 20 300 200");
    t_rect visible{0, 0, 0, 0};
    object_method(view, gensym("getvisiblecanvasrect"), &visible);
    object_attr_setchar(x, gensym("autosize"), 1);
    // The gaps are measured when autosize is turned on: the box's right edge is at 10 + 300 = 310
    // and its bottom at 20 + 200 = 220. Later the position stays and the size takes up the change,
    // so a view 50 wider makes the box 350 wide.
    const double right = visible.width - 310, bottom = visible.height - 220;
    EXPECT_DOUBLE_EQ(x->rightmargin, right);
    EXPECT_DOUBLE_EQ(x->bottommargin, bottom);
    // The view's component (its frame) follows the window.
    juce::Component *outer = nullptr;
    object_method(view, gensym("getcomponent"), &outer);
    ASSERT_NE(outer, nullptr);
    outer->setSize(1000, 700);
    object_method(view, gensym("getvisiblecanvasrect"), &visible);
    t_rect r;
    jbox_get_patching_rect(&x->box.header, &r);
    EXPECT_DOUBLE_EQ(r.width, visible.width - 10 - right);
    EXPECT_DOUBLE_EQ(r.height, visible.height - 20 - bottom);
    // A frame this small has no room for the box's offset and both gaps, so the lower limits
    // decide the size.
    outer->setSize(120, 100);
    jbox_get_patching_rect(&x->box.header, &r);
    EXPECT_DOUBLE_EQ(r.width, 80);
    EXPECT_DOUBLE_EQ(r.height, 60);
}

TEST_F(Jweb, LinksOfThePrivateSchemes) {
    openView();
    rux::t_jweb *x = make();
    visit(x, "file:///page.html", "P");
    outlet_heard().clear();
    // The first argument false marks a ruxmessage link, which goes to the box's outlet. It is sent
    // although the last argument, which says whether the page is a file, is false too.
    engine()->client.webLink(false, "play/1/2.5/go", false);
    EXPECT_EQ(outlet_heard(), (std::vector<std::string>{"ruxmessage Splay L1 F2.5 Sgo"}));
    EXPECT_EQ(x->url, gensym("file:///page.html"));
    // "rux:" goes to the application object, from pages of files only.
    t_symbol *rux = gensym("rux");
    void *app = rux->thing;
    rux->thing = listener;
    outlet_heard().clear();
    engine()->client.webLink(true, "open/-3", true);
    // Not from a file's page, so "quit" must be missing from what the listener heard.
    engine()->client.webLink(true, "quit", false);
    rux->thing = app;
    EXPECT_EQ(outlet_heard(), (std::vector<std::string>{"open L-3"}));
    // A navigation to a link's URL sends its message once and leaves the page.
    outlet_heard().clear();
    engine_log().clear();
    object_method(x, gensym("read"), gensym("ruxmessage:a/b"));
    EXPECT_EQ(outlet_heard(), (std::vector<std::string>{"ruxmessage Sa Sb"}));
    // The box deals with the link itself: the engine is not asked to navigate, and the current URL
    // stays.
    EXPECT_TRUE(engine_log().empty());
    EXPECT_EQ(x->url, gensym("file:///page.html"));
}

TEST_F(Jweb, EditingCommandsGoToTheFirstViewsPage) {
    openView();
    rux::t_jweb *x = make();
    visit(x, "file:///page.html");
    // Neither of the two possible answers, so a 1 shows that the box really wrote it.
    char can = 9;
    object_method(x, gensym("cancopy"), &can);
    EXPECT_EQ(can, 1);
    object_method(x, gensym("cancut"), &can);
    EXPECT_EQ(can, 0);
    engine_log().clear();
    object_method(x, gensym("bcopy"));
    object_method(x, gensym("selectall"));
    // The numbers are the values of the WebEdit commands. The scripted engine allows 1 and 3,
    // which is why copy was reported as possible above.
    EXPECT_EQ(engine_log(), (std::vector<std::string>{"edit 1", "edit 3"}));
}

// The box and its view point at each other: patcherview_vis makes the view the box's find master
// and registers the box in the view's findmaster attribute. Freeing the box must clear that
// attribute, since the view lives on.
TEST_F(Jweb, FindWorksThroughTheFindMasterView) {
    openView();
    rux::t_jweb *x = make("@patching_rect 0 0 100 100 @enablefind 1");
    object_method(x, gensym("patcherview_vis"), view);
    EXPECT_EQ(object_attr_getobj(view, gensym("findmaster")), &x->box.header);
    visit(x, "file:///page.html");
    long shown = 0;
    object_method(x, gensym("showfind"), &shown);
    EXPECT_EQ(shown, 1);
    object_method(view, gensym("setfindtext"), "needle");
    // The message carries no text; the box fetches it from the find master and keeps it in
    // findtext for the buttons.
    object_method(x, gensym("findtextchanged"));
    ASSERT_NE(x->findtext, nullptr);
    engine_log().clear();
    object_method(x, gensym("findnextclicked"));
    object_method(x, gensym("findprevclicked"));
    object_method(x, gensym("findreturnkeypressed"));
    EXPECT_EQ(engine_log(), (std::vector<std::string>{"find needle", "findback needle", "find needle"}));
    freeobject(x);
    EXPECT_EQ(object_attr_getobj(view, gensym("findmaster")), nullptr);
}

// A find master that goes without telling the box (a view of another patcher) is never used again.
TEST_F(Jweb, AFindMasterThatWentIsForgotten) {
    openView();
    rux::t_jweb *x = make("@patching_rect 0 0 100 100 @enablefind 1");
    rux::t_jpatcher *other = patchertest::new_patcher();
    ASSERT_NE(other, nullptr);
    t_atom a;
    atom_setobj(&a, other);
    t_object *elsewhere = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    ASSERT_NE(elsewhere, nullptr);
    // Hands the box a view of a patcher it is not in, so that this view can be freed while the box
    // and its own patcher stay.
    object_method(x, gensym("patcherview_vis"), elsewhere);
    ASSERT_EQ(x->findmaster, elsewhere);
    freeobject(elsewhere);
    freeobject(other);
    // The view is gone by now, so neither message may reach it. Afterwards both the find master
    // and the text taken from it are null.
    object_method(x, gensym("findtextchanged"));
    object_method(x, gensym("finddoneclicked"));
    EXPECT_EQ(x->findmaster, nullptr);
    EXPECT_EQ(x->findtext, nullptr);
    freeobject(x);
}

// Takes the same route as a user: the view's find command opens the bar, the bar's owner is the
// web box, and typing and clicking in the bar reach the engine through that box.
TEST_F(Jweb, FindInALockedViewOpensTheFindBarForTheWebBox) {
    openView();
    auto *pv = reinterpret_cast<rux::t_patcherview *>(view);
    ASSERT_NE(pv->frame, nullptr);
    EXPECT_EQ(object_commandenabled(view, gensym("find")), 0);  // locked, no web box yet
    rux::t_jweb *x = make("@patching_rect 0 0 100 100 @enablefind 1");
    object_method(x, gensym("patcherview_vis"), view);
    visit(x, "file:///page.html");
    ASSERT_NE(object_commandenabled(view, gensym("find")), 0);
    object_handlecommand(view, gensym("find"), nullptr, nullptr, nullptr);
    EXPECT_EQ(pv->findbarshown, 1);
    FindComponent *bar = nullptr;
    for (juce::Component *c : pv->frame->getChildren())
        if (auto *b = dynamic_cast<FindComponent *>(c)) bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getOwner(), &x->box.header);
    engine_log().clear();
    bar->getSearchField().setText("word", true);  // the field tells the box
    bar->getNextButton().triggerClick();
    // JUCE delivers triggerClick as a posted message, so the click has no effect until the
    // dispatch loop runs. The one line logged also shows that typing alone starts no search.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(engine_log(), (std::vector<std::string>{"find word"}));
    bar->getDoneButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(pv->findbarshown, 0);
}

TEST_F(Jweb, WriteHistoryWritesTheDefaultFileNewestFirstAndRefusesOtherFolders) {
    openView();
    rux::t_jweb *x = make();
    t_atom a;
    atom_setsym(&a, gensym("_default"));
    const std::string folder = rux::jweb_historyfolder();
    // With an empty folder the path below would be relative, and the remove would act on the
    // working directory.
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = std::filesystem::path(folder) / "jweb_history.xml";
    std::filesystem::remove(file);
    // Passes the selector, count and atoms by hand, as a method taking a list of atoms receives
    // them.
    object_method(x, gensym("writehistory"), gensym("writehistory"), 1, &a);
    EXPECT_FALSE(std::filesystem::exists(file));  // no history yet
    visit(x, "http://a/1", "A & B");
    visit(x, "http://b/1", "B");
    object_method_typed(x, gensym("writehistory"), 1, &a, nullptr);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    EXPECT_NE(xml.find("<jweb_history>"), std::string::npos);
    EXPECT_NE(xml.find("encoding=\"utf-8\""), std::string::npos);
    EXPECT_NE(xml.find("<history_entry url=\"http://b/1\" title=\"B\""), std::string::npos);
    EXPECT_NE(xml.find("title=\"A &amp; B\""), std::string::npos);
    const size_t b = xml.find("url=\"http://b/1\""), first = xml.find("url=\"http://a/1\"");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(b, first);
    EXPECT_NE(xml.find("views=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("last_access=\"" + std::to_string(x->history->entries.front()->last_access) + "\""), std::string::npos);
    // The folder must be open to its owner and nobody else. The mask keeps the nine permission
    // bits and leaves out set-user, set-group and sticky.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // A step up, a subfolder and the bare parent: the argument has to be a plain file name inside
    // the history folder.
    for (const char *bad : {"../escape.xml", "sub/file.xml", ".."}) {
        atom_setsym(&a, gensym(bad));
        object_method_typed(x, gensym("writehistory"), 1, &a, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "escape.xml"));
    std::filesystem::remove(file);
}

}  // namespace
