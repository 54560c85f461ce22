// The patcher holder popup on a display: what the client's answers do with clicks, hovering and
// keys, the badge, closing, size limits and the container's rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "box_view_fixture.h"
#include "rux_jgraphics.h"
#include "view/empty_operation.h"
#include "view/host_views_least.h"
#include "view/toolkit/desktop_windows.h"
#include "view/windows/jpatcherholder.h"

namespace {

using boxviewtest::count;
using boxviewtest::event;
using boxviewtest::heard;

// The client and the target: one class that answers each action from a table and logs what it
// was asked.
struct Client {
    // Keyed by the action's name. An action without an entry is logged, but its return atom is
    // left as the caller set it.
    std::map<std::string, t_atom> answers;
    long options = 0;
    // In the order least width, least height, greatest width, greatest height. They are handed out
    // only while giveLimits is set.
    double limits[4] = {-1, 0, 0, 0};
    bool giveLimits = false;
    std::vector<std::string> log;
};
// One state serves both objects the popup is given, so the log holds the calls to client and
// target in a single sequence. SetUp assigns a fresh value to it, which keeps answers of one test
// out of the next.
Client &client() {
    static Client c;
    return c;
}

// Only the header is needed, as what an instance answers and logs is kept in client().
struct t_holderclient {
    t_object ob;
};

// One function stands behind several message names and tells them apart by the selector. The
// answer goes back through rv; the returned error code is no part of it.
t_rux_err action(t_holderclient *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    std::string line = s->name;
    // For a key the fourth argument is added to the log line, so its text is longer than the bare
    // name. Tests therefore compare the start of such a line.
    if (s == gensym("keyaction") && ac >= 4) line += " " + std::to_string(atom_getlong(av + 3));
    client().log.push_back(line);
    auto it = client().answers.find(s->name);
    if (it != client().answers.end()) *rv = it->second;
    return RUX_ERR_NONE;
}

t_class *client_class() {
    static t_class *c = nullptr;
    if (c) return c;
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // cast to t_method. The instance is allocated from the registered class, so the class must be
    // registered before the first object is made.
    c = class_new("holdertestclient", reinterpret_cast<t_method>(+[]() -> void * {
                      return object_alloc(class_findbyname(gensym("nobox"), gensym("holdertestclient")));
                  }),
                  nullptr, sizeof(t_holderclient), nullptr, 0);
    // These names share the gimmeback signature with a return atom. The methods below are A_CANT
    // instead, because they take raw pointers that no message of atoms can carry.
    for (const char *a : {"clickaction", "doubleclickaction", "trackaction", "keyaction", "caption", "specialcount",
                          "specialclick", "resizeaction"})
        class_addmethod(c, reinterpret_cast<t_method>(action), a, A_GIMMEBACK, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_holderclient *, long *o) -> void * {
                        *o = client().options;
                        return nullptr;
                    }),
                    "holderoptions", A_CANT, 0);
    // With giveLimits off the array is not touched, and the popup goes on with the values it
    // passed in.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_holderclient *, double *l) -> void * {
                        if (client().giveLimits)
                            for (int i = 0; i < 4; ++i) l[i] = client().limits[i];
                        return nullptr;
                    }),
                    "resizelimits", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_holderclient *) -> void * {
                        client().log.push_back("invisaction");
                        return nullptr;
                    }),
                    "invisaction", A_CANT, 0);
    // Records just whether an object was given. A popup that closes sends null, which the closing
    // tests look for as the last line of the log.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_holderclient *, void *arg) -> void * {
                        client().log.push_back(arg ? "showtarget object" : "showtarget null");
                        return nullptr;
                    }),
                    "showtarget", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

t_atom long_atom(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom sym_atom(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Runs the message loop for the given time, so that posted messages and window changes arrive
// before the checks go on.
void settle(int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

class Holder : public boxviewtest::BoxViewFixture {
protected:
    void SetUp() override {
        rux::jpatcherholder_initclass();
        // The reset comes before any object is made, so nothing can be answered from an earlier
        // test's table.
        client() = {};
        client_class();
        boxviewtest::BoxViewFixture::SetUp();
        clientObject = static_cast<t_object *>(object_new(gensym("nobox"), gensym("holdertestclient")));
        targetObject = static_cast<t_object *>(object_new(gensym("nobox"), gensym("holdertestclient")));
        // The boxes cover x 20 to 80 and 150 to 210 at the same height. The gap between them makes
        // a move from one to the other unambiguous.
        a = make("boxviewprobe", "@patching_rect 20 30 60 20");
        b = make("boxviewprobe", "@patching_rect 150 30 60 20");
    }
    void TearDown() override {
        // The popup's view goes first, while its patcher, client and target still exist. The two
        // client objects are freed last because the popup was given pointers to them.
        if (holderView) freeobject(holderView);
        holderView = nullptr;
        boxviewtest::BoxViewFixture::TearDown();
        freeobject(clientObject);
        freeobject(targetObject);
    }
    // The popup's view of the fixture's patcher, shown.
    void open(bool show = true) {
        // The four atoms are the patcher, the class name of the container to make, the target and
        // the client, in that order.
        t_atom av[4];
        atom_setobj(av, p);
        atom_setsym(av + 1, gensym("jpatcherholder"));
        atom_setobj(av + 2, targetObject);
        atom_setobj(av + 3, clientObject);
        holderView = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 4, av));
        ASSERT_NE(holderView, nullptr);
        holderContainer = reinterpret_cast<rux::t_patcherview *>(holderView)->container;
        holder = rux::jpatcherholder_cast(holderContainer);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(holder->window, nullptr);
        window = holder->window;
        screen = window->getClickScreen();
        ASSERT_NE(screen, nullptr);
        canvas = patchercomponent_of_view(holderView);
        // The popup has its own views of the same two boxes. Mouse positions must come from a2 and
        // b2; a and b belong to the fixture's canvas and are used to name the boxes.
        a2 = canvas->boxViewFor<BoxComponent>(&a->getBox()->header);
        b2 = canvas->boxViewFor<BoxComponent>(&b->getBox()->header);
        ASSERT_NE(a2, nullptr);
        ASSERT_NE(b2, nullptr);
        // Tests of limits and rectangles pass false and work on a popup that never appears or
        // becomes modal.
        if (show) {
            object_method(holderView, gensym("vis"));
            settle();
        }
    }
    // The middle of a box view in the screen's coordinates.
    juce::Point<float> middle(BoxComponent *v) { return screen->getLocalPoint(v, v->getLocalBounds().getCentre()).toFloat(); }
    // Calls the screen's handler directly, so the result does not depend on where the real pointer
    // is.
    void moveTo(BoxComponent *v) { screen->mouseMove(event(screen, middle(v))); }
    // Asks the view's attribute, not the component, so the tests can check that both agree after a
    // close.
    bool visible() { return object_attr_getlong(holderView, gensym("visible")) != 0; }

    t_object *clientObject = nullptr, *targetObject = nullptr, *holderView = nullptr, *holderContainer = nullptr;
    t_jpatcherholder *holder = nullptr;
    JPatcherHolderComponent *window = nullptr;
    PatcherClickScreen *screen = nullptr;
    PatcherComponent *canvas = nullptr;
    BoxComponent *a = nullptr, *b = nullptr, *a2 = nullptr, *b2 = nullptr;
};

TEST_F(Holder, ThreeObjectAtomsOrNothing) {
    t_atom av[3];
    atom_setobj(av, view);
    atom_setobj(av + 1, targetObject);
    atom_setobj(av + 2, clientObject);
    // Each of the three attempts fails for another reason: too few atoms, a null object, and a
    // number in place of an object.
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatcherholder"), 2, av), nullptr);
    atom_setobj(av + 1, nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatcherholder"), 3, av), nullptr);
    atom_setlong(av + 1, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatcherholder"), 3, av), nullptr);
}

TEST_F(Holder, ShowsModallyOnTopWithoutTaskbarEntry) {
    open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isCurrentlyModal());
    EXPECT_TRUE(window->isAlwaysOnTop());
    // The mask keeps just the two flags in question; a result of 0 means neither is set, whatever
    // else the window's style has.
    EXPECT_EQ(window->getDesktopWindowStyleFlags() &
                  (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow),
              0);
    EXPECT_EQ(object_method(holderContainer, gensym("paintsbackground")), reinterpret_cast<void *>(1));
    // The method has no useful return value here: it writes the component through the pointer it
    // is given.
    juce::Component *focus = nullptr;
    object_method(holderContainer, gensym("getdefaultfocuscomponent"), &focus);
    EXPECT_EQ(focus, window);
    // "settitle" is taken and does nothing: the common empty operation.
    EXPECT_EQ(object_getmethod(holderContainer, gensym("settitle")), rux::empty_operation());
    EXPECT_EQ(object_method(holderContainer, gensym("settitle"), gensym("ignored")), nullptr);
    EXPECT_EQ(object_getmethod(holderView, gensym("atbclick")), rux::empty_operation());
}

TEST_F(Holder, ClickActionMinusOneGivesTheBoxItsPress) {
    object_attr_setlong(p, gensym("locked"), 1);
    client().answers["clickaction"] = long_atom(-1);
    open();
    // Opening may already have sent messages to the boxes, so the record is emptied before the
    // press.
    heard().clear();
    const juce::Point<float> at = middle(a2);
    screen->mouseDown(event(screen, at));
    // The drag and the release carry the same press position and the dragged flag, as one gesture.
    // The answer of -1 to the press decides for the whole gesture: the box gets the later two
    // events as well.
    screen->mouseDrag(event(screen, at + juce::Point<float>(5, 3), {}, at, true));
    screen->mouseUp(event(screen, at + juce::Point<float>(5, 3), {}, at, true));
    EXPECT_EQ(count("mousedown"), 1);
    EXPECT_EQ(count("mousedrag"), 1);
    EXPECT_EQ(count("mouseup"), 1);
    EXPECT_TRUE(visible());
    // The release must let go of the box, or later moves would still count as its drag.
    EXPECT_EQ(screen->getPressedBox(), nullptr);
}

TEST_F(Holder, ClickActionOneClosesWithSuccess) {
    client().answers["clickaction"] = long_atom(1);
    open();
    client().log.clear();
    heard().clear();
    screen->mouseDown(event(screen, middle(a2)));
    // An answer of 1 is the client's alone to act on, so the box hears nothing of the press.
    EXPECT_EQ(count("mousedown"), 0);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isCurrentlyModal());
    // The order matters: the client is asked, then told of the successful close with invisaction,
    // and the target is cleared last. A close without a choice leaves invisaction out.
    EXPECT_EQ(client().log, (std::vector<std::string>{"clickaction", "invisaction", "showtarget null"}));
}

TEST_F(Holder, OtherClickAnswersChangeNothing) {
    client().answers["clickaction"] = long_atom(0);
    open();
    heard().clear();
    screen->mouseDown(event(screen, middle(a2)));
    // An answer of 0 neither passes the press on nor closes, so the popup stays as it was.
    EXPECT_EQ(count("mousedown"), 0);
    EXPECT_TRUE(visible());
}

TEST_F(Holder, TrackedBoxesGetMovesAndAnExit) {
    object_attr_setlong(p, gensym("locked"), 1);
    // This one symbol is not shown as a caption. It hands the hovering to the box itself, which is
    // why there is a tracked box but no current one.
    client().answers["trackaction"] = sym_atom("__track__");
    open();
    heard().clear();
    moveTo(a2);
    EXPECT_EQ(screen->getTrackedBox(), a2);
    EXPECT_EQ(screen->getCurrent(), nullptr);
    EXPECT_EQ(count("mousemove"), 1);
    moveTo(b2);
    EXPECT_EQ(screen->getTrackedBox(), b2);
    // Moving on sends the first box its leave and the second its own move, so the moves add up to
    // 2 over both boxes.
    EXPECT_EQ(count("mouseleave"), 1);
    EXPECT_EQ(count("mousemove"), 2);
}

// The box under a point is the one the toolkit's own search over the canvas finds, where boxes
// overlap too.
TEST_F(Holder, TheBoxUnderAPointIsTheToolkitsAnswer) {
    // The third box covers x 50 to 110 and y 40 to 60, so it overlaps the first in x 50 to 80 and
    // y 40 to 50. There the answer depends on which box is in front.
    make("boxviewprobe", "@patching_rect 50 40 60 20");
    open();
    int boxes = 0;
    for (int y = 0; y < 120; y += 3)
        for (int x = 0; x < 260; x += 3) {
            const juce::Point<int> at(x, y);
            // The screen steps out of the way for the toolkit's search, so that it cannot be the
            // component found, and takes the mouse again before boxAt is asked.
            screen->setInterceptsMouseClicks(false, false);
            juce::Component *c = canvas->getComponentAt(canvas->getLocalPoint(screen, at));
            screen->setInterceptsMouseClicks(true, true);
            BoxComponent *expected = nullptr;
            // The search may end at a part inside a box or at the canvas itself. Climbing the
            // parents finds the box view, and stopping at the canvas leaves null for a point
            // outside the boxes.
            for (; c && c != canvas && !expected; c = c->getParentComponent()) expected = dynamic_cast<BoxComponent *>(c);
            EXPECT_EQ(screen->boxAt(at), expected) << at.toString();
            boxes += expected != nullptr;
        }
    // Guards the comparison itself: if both ways found no box anywhere, every check in the loop
    // would pass.
    EXPECT_GT(boxes, 100);
}

// Any answer but a symbol, an object included, is an empty caption: the box is current and
// nothing the client named is taken for an object.
TEST_F(Holder, TrackActionAnswersOtherThanSymbolsAreAnEmptyCaption) {
    // A block of memory that is no object. The popup may carry its address in the atom but must
    // not treat it as an object.
    static char notAnObject[64];
    t_atom answer;
    atom_setobj(&answer, reinterpret_cast<t_object *>(notAnObject));
    client().answers["trackaction"] = answer;
    open();
    moveTo(a2);
    EXPECT_EQ(screen->getCurrent(), &a2->getBox()->header);
    EXPECT_EQ(screen->getCaption(), gensym(""));
    EXPECT_EQ(screen->getTrackedBox(), nullptr);
    client().answers["trackaction"] = long_atom(7);
    moveTo(b2);
    EXPECT_EQ(screen->getCurrent(), &b2->getBox()->header);
    EXPECT_EQ(screen->getCaption(), gensym(""));
}

TEST_F(Holder, HoverCaptionBadgeAndTab) {
    client().answers["trackaction"] = sym_atom("a caption");
    client().answers["specialcount"] = long_atom(3);
    client().answers["keyaction"] = long_atom(0);
    open();
    moveTo(a2);
    EXPECT_EQ(screen->getCurrent(), &a2->getBox()->header);
    EXPECT_EQ(screen->getCaption(), gensym("a caption"));
    PrototypeButtonComponent *badge = screen->getBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getCount(), 3);
    EXPECT_EQ(PrototypeButtonComponent::colour(), juce::Colour(46, 124, 102));
    // Centred on the box view's top edge.
    const juce::Rectangle<int> bb = screen->getLocalArea(badge, badge->getLocalBounds());
    const juce::Rectangle<int> vb = screen->getLocalArea(a2, a2->getLocalBounds());
    EXPECT_LE(std::abs(bb.getCentreX() - vb.getCentreX()), 1);
    EXPECT_LE(std::abs(bb.getCentreY() - vb.getY()), 1);

    client().log.clear();
    // The client answered 0, so the key counts as not used. Tab still clears the badge, the
    // current box and the caption.
    EXPECT_FALSE(screen->keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_EQ(screen->getBadge(), nullptr);
    EXPECT_EQ(screen->getCurrent(), nullptr);
    EXPECT_EQ(screen->getCaption(), nullptr);
    ASSERT_EQ(client().log.size(), 1u);
    EXPECT_EQ(client().log[0].rfind("keyaction", 0), 0u);
}

TEST_F(Holder, QuietAfterKeysAndSynthesisedMoves) {
    client().answers["trackaction"] = sym_atom("x");
    open();
    moveTo(a2);
    ASSERT_EQ(screen->getCurrent(), &a2->getBox()->header);
    screen->keyPressed(juce::KeyPress('q'));
    moveTo(b2);
    // Compared with the first box because the move to the second must be ignored, not because the
    // pointer is still there.
    EXPECT_EQ(screen->getCurrent(), &a2->getBox()->header) << "a move right after a key";
    // Puts the last key far in the past, so that only the synthesised move can hold back the next
    // one.
    screen->lastKeyTime = 0;
    rux::toolkit::postSynthesisedMove();
    moveTo(b2);
    EXPECT_EQ(screen->getCurrent(), &a2->getBox()->header) << "a synthesised move";
    // The message loop delivers the posted move; after that a real move counts again.
    settle();
    moveTo(b2);
    EXPECT_EQ(screen->getCurrent(), &b2->getBox()->header);
}

TEST_F(Holder, KeyActionAnswersAnObjectOnlyWhenShownHere) {
    client().answers["caption"] = sym_atom("picked");
    open();
    t_atom other;
    atom_setobj(&other, &b2->getBox()->header);
    client().answers["keyaction"] = other;
    EXPECT_TRUE(screen->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(screen->getCurrent(), &b2->getBox()->header);
    // The caption came from a separate question to the client, as no mouse move took place to ask
    // trackaction.
    EXPECT_EQ(screen->getCaption(), gensym("picked"));
    // An object this popup does not show, and one that is not alive.
    atom_setobj(&other, clientObject);
    client().answers["keyaction"] = other;
    EXPECT_FALSE(screen->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    static char notAnObject[64];
    atom_setobj(&other, reinterpret_cast<t_object *>(notAnObject));
    client().answers["keyaction"] = other;
    EXPECT_FALSE(screen->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    // A refused answer must leave the earlier choice standing and not clear it.
    EXPECT_EQ(screen->getCurrent(), &b2->getBox()->header);
    // The number 1 closes the popup for a key just as it does for a click.
    client().answers["keyaction"] = long_atom(1);
    client().log.clear();
    EXPECT_TRUE(screen->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_FALSE(visible());
}

TEST_F(Holder, AClickOutsideCloses) {
    open();
    client().log.clear();
    // JUCE calls this on a modal component when the user clicks some other one, so the call stands
    // for a click outside the popup.
    window->inputAttemptWhenModal();
    EXPECT_FALSE(visible());
    EXPECT_FALSE(window->isCurrentlyModal());
    // The closing mark has to be down again after the close, since the same window is shown once
    // more below.
    EXPECT_FALSE(window->isClosing());
    EXPECT_EQ(client().log, (std::vector<std::string>{"showtarget null"}));
    // Shown again, it works as before.
    object_method(holderView, gensym("vis"));
    EXPECT_TRUE(window->isCurrentlyModal());
}

TEST_F(Holder, ResizeLimits) {
    // A maximum of -1 in the table means that no exact number is expected, only one over 100000. A
    // leading -1 from the client sets no limits at all. NAN as least width drops the width pair
    // and keeps the heights; 280 over 200 drops the height pair and keeps the widths.
    struct Case {
        double limits[4];
        bool own;
        int minW, maxW, minH, maxH;
    } cases[] = {
        {{-1, 50, 60, 70}, false, 0, 0x3fffffff, 0, 0x3fffffff},
        {{100, 80, 300, 200}, false, 100, 300, 80, 200},
        {{100, 80, 300, 200}, true, 100, 300, 80, 200},
        {{NAN, 80, 300, 200}, false, 0, -1, 80, 200},
        {{100, 280, 300, 200}, false, 100, 300, 0, -1},
    };
    for (const Case &c : cases) {
        client().giveLimits = true;
        std::copy(c.limits, c.limits + 4, client().limits);
        // Set before open because the limits are in force as soon as the popup exists, shown or
        // not.
        client().options = c.own ? 4 | 1 : 0;
        open(false);
        EXPECT_EQ(window->isResizable(), c.own);
        juce::ComponentBoundsConstrainer none;
        // A popup without limits may have no constrainer. A fresh one stands in for it, whose
        // defaults of 0 and 0x3fffffff are the numbers in the first row.
        juce::ComponentBoundsConstrainer *k = window->getConstrainer() ? window->getConstrainer() : &none;
        EXPECT_EQ(k == window->getOwnConstrainer(), c.own);
        EXPECT_EQ(k->getMinimumWidth(), c.minW) << c.limits[0];
        EXPECT_EQ(k->getMinimumHeight(), c.minH) << c.limits[1];
        if (c.maxW >= 0) EXPECT_EQ(k->getMaximumWidth(), c.maxW) << c.limits[0];
        else EXPECT_GT(k->getMaximumWidth(), 100000);
        if (c.maxH >= 0) EXPECT_EQ(k->getMaximumHeight(), c.maxH) << c.limits[1];
        else EXPECT_GT(k->getMaximumHeight(), 100000);
        // Each case needs a new popup, so this one is freed here. The pointer is cleared so that
        // TearDown does not free it a second time.
        freeobject(holderView);
        holderView = nullptr;
    }
}

TEST_F(Holder, RectanglesLeaveTheBorder) {
    open(false);
    t_rect r{200, 150, 320, 240};
    EXPECT_EQ(object_method(holderContainer, gensym("setrect"), &r), reinterpret_cast<void *>(-1));
    const juce::BorderSize<int> border = window->contentBorder();
    // The rectangle given is that of the contents, and the window is larger by its border. With a
    // border of 4 on each side, 200, 150, 320, 240 would give a window at 196, 146 of 328 by 248.
    EXPECT_EQ(window->getBounds(), border.addedTo(juce::Rectangle<int>(200, 150, 320, 240)));
    t_rect back{};
    EXPECT_EQ(object_method(holderContainer, gensym("getrect"), &back), reinterpret_cast<void *>(-1));
    // Reading takes the border off again, so the rectangle comes back as it was set and repeated
    // setting and getting cannot make the window grow.
    EXPECT_EQ(back.x, 200);
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 240);
}

TEST_F(Holder, BadgeClickAsksSpecialClick) {
    client().answers["trackaction"] = sym_atom("x");
    client().answers["specialcount"] = long_atom(2);
    client().answers["specialclick"] = long_atom(1);
    open();
    moveTo(a2);
    PrototypeButtonComponent *badge = screen->getBadge();
    ASSERT_NE(badge, nullptr);
    // The position is in the badge's own coordinates, since the events go to the badge and not to
    // the screen.
    const juce::Point<float> in = badge->getLocalBounds().getCentre().toFloat();
    client().log.clear();
    badge->mouseDown(event(badge, in));
    badge->mouseUp(event(badge, in));
    EXPECT_EQ(screen->getBadge(), nullptr);
    EXPECT_EQ(screen->getCurrent(), nullptr);
    // The badge keeps the click to itself: the log has no clickaction, although the badge sits on
    // the box's edge.
    EXPECT_EQ(client().log, (std::vector<std::string>{"specialclick"}));
}

}  // namespace
