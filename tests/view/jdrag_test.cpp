// Dragged objects: what a target is asked and told, the clue a drag shows, which action a drop
// runs, and where the boxes a drop creates go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/toolkit_environment.h"
#include "graphics/input/jpopupmenu.h"
#include "view/drawing_test_util.h"
#include "rux_newobject.h"
#include "tools/clue/jclue.h"
#include "view/canvas/drag_recipient.h"
#include "view/jdrag.h"

namespace {

using rux::t_jpatcher;

// A dragged thing: a name and a drag role.
struct Item {
    // The object header has to stay the first member: object_alloc's result is used as an Item,
    // and &x->ob is handed out as the plain object.
    t_object ob;
    t_symbol *name;
    // Null means the item has no role, which role matching treats differently from a role of
    // another name.
    t_symbol *dragrole;
};

// The class is made and registered on the first call and kept in the static, so later items share
// it and the name is registered once.
t_class *item_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jdragtest_item", nullptr, nullptr, sizeof(Item), nullptr, 0);
    // The name goes out through the pointer argument, and the return value carries nothing. The
    // unary + turns the lambda into a plain function pointer, which the cast to t_method needs.
    class_addmethod(c, reinterpret_cast<t_method>(+[](Item *x, t_symbol **out) -> void * {
                        *out = x->name;
                        return nullptr;
                    }),
                    "getname", A_CANT, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr, offsetof(Item, dragrole)));
    class_register(gensym("nobox"), c);
    return c;
}

// The caller owns the new item. The tests pass it through own(), so that TearDown frees it after
// the drag that refers to it.
t_object *new_item(const char *name, const char *role = nullptr) {
    auto *x = static_cast<Item *>(object_alloc(item_class()));
    x->name = gensym(name);
    x->dragrole = role ? gensym(role) : nullptr;
    return &x->ob;
}

// What the target heard, in order.
std::vector<std::string> &heard() {
    // One log is shared by the targets of both classes and outlives a single test, so SetUp
    // empties it.
    static std::vector<std::string> h;
    return h;
}

// A target offering as many actions as it is told ("act1", "act2", ...).
struct Target {
    t_object ob;
    // Stays between 0 and 3, because "acceptsdrag" uses it to index arrays of three entries.
    long actions;
};

// Logs the selector with the index of the dragged item. An action runs once for each item, so
// dropping two items on a target whose first action is chosen logs "act1 0" and then "act1 1".
void *target_act(Target *, t_object *, long index, t_object *, void *, const char *which) {
    heard().push_back(std::string(which) + " " + std::to_string(index));
    return nullptr;
}

t_class *target_class(bool accepts) {
    static t_class *with = nullptr, *without = nullptr;
    // The reference picks the static that belongs to the wanted kind, so the assignment from
    // class_new below fills the right one and the two classes are cached separately.
    t_class *&c = accepts ? with : without;
    if (c) return c;
    c = class_new(accepts ? "jdragtest_target" : "jdragtest_deaf", nullptr, nullptr, sizeof(Target), nullptr, 0);
    // The two classes differ in this method alone, so when a target of the second kind refuses a
    // drag, the missing "acceptsdrag" is the cause.
    if (accepts)
        class_addmethod(c, reinterpret_cast<t_method>(+[](Target *x, t_object *drag, t_object *) -> void * {
                            heard().push_back("acceptsdrag");
                            const char *texts[] = {"First %s", "Second %s", "Third %s"};
                            const char *selectors[] = {"act1", "act2", "act3"};
                            // The order of adding is the order of the actions: the first is the
                            // default, and a menu lists them the same way. The "%s" in a text is
                            // where the item's name goes.
                            for (long i = 0; i < x->actions; ++i)
                                jdrag_add(drag, &x->ob, gensym(selectors[i]), texts[i], nullptr);
                            // A non-null answer accepts the drag, even when the loop above added
                            // no action because the count was 0.
                            return reinterpret_cast<void *>(1);
                        }),
                        "acceptsdrag", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *, t_object *, t_object *) -> void * {
                        heard().push_back("dragmove");
                        return nullptr;
                    }),
                    "dragmove", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *, t_object *, t_object *) -> void * {
                        heard().push_back("dragenter");
                        return nullptr;
                    }),
                    "dragenter", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *) -> void * {
                        heard().push_back("dragexit");
                        return nullptr;
                    }),
                    "dragexit", A_CANT, 0);
    // Passing the drop on to jdrag_performdrop is what chooses and runs an action. "dragdrop" is
    // logged before that call, so it stands ahead of the action entries in the log.
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *x, t_object *drag, t_object *view, void *, double px,
                                                      double py) -> void * {
                        heard().push_back("dragdrop");
                        jdrag_performdrop(&x->ob, drag, view, px, py);
                        return nullptr;
                    }),
                    "dragdrop", A_CANT, 0);
    // A lambda without captures is needed for the plain function pointer, so the selector's name
    // cannot be bound to it. Each of the three handlers passes its own literal to target_act.
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *x, t_object *d, long i, t_object *v, void *e) {
                        return target_act(x, d, i, v, e, "act1");
                    }),
                    "act1", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *x, t_object *d, long i, t_object *v, void *e) {
                        return target_act(x, d, i, v, e, "act2");
                    }),
                    "act2", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Target *x, t_object *d, long i, t_object *v, void *e) {
                        return target_act(x, d, i, v, e, "act3");
                    }),
                    "act3", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

t_object *new_target(long actions, bool accepts = true) {
    auto *x = static_cast<Target *>(object_alloc(target_class(accepts)));
    x->actions = actions;
    return &x->ob;
}

// Binds the canvas side of a drag to a fixed object. The base class reaches its target through
// getDropTarget(), and the recipient does not free that target.
class Recipient : public DragRecipient {
public:
    explicit Recipient(t_object *t) : dropTarget(t) {}
    t_object *getDropTarget() override { return dropTarget; }
    t_object *dropTarget;
};

// The drag travels as text inside the description, and the recipient has to turn that text back
// into the live object. No source component is given.
juce::DragAndDropTarget::SourceDetails details(t_object *jdrag, int x = 12, int y = 34) {
    return {juce::var(juce::String(jdrag_tostring(jdrag))), nullptr, {x, y}};
}

// Alt held for the length of a scope.
struct AltHeld {
    // JUCE keeps the current modifiers in a static, so setting it here makes code that reads it
    // see the key as held. The destructor leaves no modifier set, whatever was there before.
    AltHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier); }
    ~AltHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

class Drags : public ::testing::Test {
protected:
    void SetUp() override {
        heard().clear();
        jdrag = jdrag_new();
        ASSERT_NE(jdrag, nullptr);
    }
    // The drag goes first, while the items it refers to are still alive, and then the owned
    // objects are freed.
    void TearDown() override {
        object_free(jdrag);
        for (t_object *o : owned) object_free(o);
        // The menu shower is shared by the whole program, and the one a test sets captures that
        // test's locals by reference, so it must not stay behind.
        rux::jdrag_setmenushower(nullptr);
    }
    // Returns its argument so that a new object can be registered inside the call that uses it.
    // The order is kept, which lets a test name an item as owned[1].
    t_object *own(t_object *o) {
        owned.push_back(o);
        return o;
    }
    t_object *jdrag = nullptr;
    std::vector<t_object *> owned;
};

TEST_F(Drags, ADescriptionThatIsNoLiveDragIsIgnored) {
    Recipient r(own(new_target(1)));
    t_object *item = own(new_item("foo"));
    // The texts are no number at all, nothing, a null address, the address of a live object that
    // is no drag, and the real drag's text with one digit too many.
    for (const juce::String &text : {juce::String("zz"), juce::String(""), juce::String("0"),
                                     juce::String::toHexString(reinterpret_cast<juce::pointer_sized_int>(item)),
                                     juce::String(jdrag_tostring(jdrag)) + "1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jdrag_fromstring(text.toRawUTF8()), nullptr);
        const juce::DragAndDropTarget::SourceDetails d(text, nullptr, {1, 1});
        EXPECT_FALSE(r.isInterestedInDragSource(d));
        r.itemDragEnter(d);
        r.itemDragMove(d);
        // The enter, move and drop calls are made although the drag was refused, to show that each
        // of them checks the description again by itself.
        r.itemDropped(d);
    }
    EXPECT_TRUE(heard().empty());
    // The real text still finds its drag, so the refusals above come from the texts and not from a
    // lookup that fails throughout.
    EXPECT_EQ(jdrag_fromstring(jdrag_tostring(jdrag)), jdrag);
}

TEST_F(Drags, ATargetWithoutAcceptsdragRefuses) {
    Recipient r(own(new_target(1, false)));
    jdrag_appenditem(jdrag, own(new_item("foo")));
    EXPECT_FALSE(r.isInterestedInDragSource(details(jdrag)));
    Recipient willing(own(new_target(1)));
    EXPECT_TRUE(willing.isInterestedInDragSource(details(jdrag)));
}

TEST_F(Drags, WithoutActionsAMoveSendsNothingAndShowsNoClue) {
    Recipient r(own(new_target(0)));
    jdrag_appenditem(jdrag, own(new_item("foo")));
    ASSERT_TRUE(r.isInterestedInDragSource(details(jdrag)));
    // The count of shows is compared and not the clue's text, because the last clue may come from
    // an earlier test and would look the same if it were shown again.
    const long shows = rux::jclue_lastshown().shows;
    r.itemDragMove(details(jdrag));
    EXPECT_EQ(rux::jclue_lastshown().shows, shows);
    // The single entry comes from the interest question. The move added no "dragmove".
    EXPECT_EQ(heard(), std::vector<std::string>({"acceptsdrag"}));
}

TEST_F(Drags, TheClueNamesTheRoleTheTargetAndTheAction) {
    jdrag_appenditem(jdrag, own(new_item("50%s off %d", "file")));
    t_jpatcher *p = patchertest::new_patcher();
    t_object *box = drawingtest::add_box(p, 10, 10, 50, 20);
    ASSERT_NE(box, nullptr);
    t_object *target = own(new_target(3));
    struct Case {
        // An object box is named by the first word of its text, so the box "+ 1" appears as "+".
        // The other two show under their class name and as "patcher".
        t_object *target;
        std::string title;
    } cases[] = {{target, "Drag file to jdragtest_target"}, {&p->ob, "Drag file to patcher"}, {box, "Drag file to +"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(rux::jdrag_cluetitle(jdrag, c.target).toStdString(), c.title);
    }
    Recipient r(target);
    ASSERT_TRUE(r.isInterestedInDragSource(details(jdrag)));
    // Three actions are on offer, but without Alt the clue describes only the first, since that is
    // the one a drop would run.
    r.itemDragMove(details(jdrag));
    EXPECT_EQ(heard().back(), "dragmove");
    EXPECT_EQ(rux::jclue_lastshown().title, "Drag file to jdragtest_target");
    // A "%" in the item's name is the name's own text, not a format.
    EXPECT_EQ(rux::jclue_lastshown().text, "First 50%s off %d");
    EXPECT_EQ(rux::jclue_lastshown().highlight, 0);
    {
        // With Alt held a drop of three actions opens a menu, so the clue cannot name a single
        // action. The scope releases the key before the drag leaves.
        AltHeld alt;
        r.itemDragMove(details(jdrag));
        EXPECT_EQ(rux::jclue_lastshown().text, "Multiple actions possible, menu will appear when item dropped");
    }
    r.itemDragExit(details(jdrag));
    EXPECT_EQ(heard().back(), "dragexit");
    EXPECT_EQ(rux::jclue_lastshown().title, "");
    EXPECT_EQ(rux::jclue_lastshown().text, "");
    drawingtest::free_patcher(p);
}

// Without Alt the first action runs, however many there are. With Alt, two actions run the second
// directly and three open a menu. The menu's answer counts from 1, so 3 runs "act3", and 0 runs
// nothing.
TEST_F(Drags, WhichActionADropRuns) {
    jdrag_appenditem(jdrag, own(new_item("a")));
    jdrag_appenditem(jdrag, own(new_item("b")));
    struct Case {
        long actions;
        bool alt;
        int menuChoice;  // -1: no menu expected
        std::vector<std::string> ran;
    } cases[] = {
        {1, false, -1, {"act1 0", "act1 1"}},
        {2, false, -1, {"act1 0", "act1 1"}},
        {2, true, -1, {"act2 0", "act2 1"}},
        {3, false, -1, {"act1 0", "act1 1"}},
        {3, true, 3, {"act3 0", "act3 1"}},
        {3, true, 0, {}},  // the menu dismissed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.actions << " actions, alt " << c.alt << ", menu " << c.menuChoice);
        Recipient r(own(new_target(c.actions)));
        int menus = 0;
        std::vector<std::string> entries;
        juce::Colour background;
        // Stands in for the user: it notes what the menu offered and how it looked, then answers
        // with the case's choice at once, so no menu has to open on a display.
        rux::jdrag_setmenushower([&](t_jpopupmenu *menu, t_pt) {
            ++menus;
            for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next();)
                entries.push_back(it.getItem().text.toStdString());
            background = menu->lookandfeel->findColour(juce::PopupMenu::backgroundColourId);
            return c.menuChoice;
        });
        ASSERT_TRUE(r.isInterestedInDragSource(details(jdrag)));
        // Removes the "acceptsdrag" of the interest question, so that the log starts with the drop
        // itself.
        heard().clear();
        // Held through a pointer so that the key is down only during the drop and only in the
        // cases that want it. Deleting null does nothing.
        AltHeld *alt = c.alt ? new AltHeld : nullptr;
        r.itemDropped(details(jdrag, 7, 9));
        delete alt;
        // Skips the target's own "dragdrop" entry. What remains are the actions, one entry per
        // item.
        std::vector<std::string> ran(heard().begin() + 1, heard().end());
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(menus, c.menuChoice >= 0 ? 1 : 0);
        if (c.menuChoice >= 0) {
            EXPECT_EQ(entries, std::vector<std::string>({"First a", "Second a", "Third a"}));
            EXPECT_EQ(background.getARGB(), 0xffffffe0u);
        }
        double x = 0, y = 0;
        // The drop point is kept in the drag even when the menu was dismissed and no action ran.
        jdrag_getlocation(jdrag, &x, &y);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 9);
    }
}

// With 0 as the last argument a role matches only if the items agree on it, and a drag without
// items does not match. With 1 a single item with the role is enough.
TEST_F(Drags, RolesAndItemStrings) {
    EXPECT_EQ(jdrag_matchdragrole(jdrag, gensym("file"), 0), 0) << "no items";
    jdrag_appenditem(jdrag, own(new_item("a \"b\"", "file")));
    jdrag_appenditem(jdrag, own(new_item("c")));
    EXPECT_EQ(jdrag_matchdragrole(jdrag, gensym("file"), 0), 0) << "an item without a role";
    EXPECT_EQ(jdrag_matchdragrole(jdrag, gensym("file"), 1), 1);
    EXPECT_EQ(jdrag_matchdragrole(jdrag, gensym("patcher"), 1), 0);
    EXPECT_STREQ(jdrag_getitemstring(jdrag, 0, 0, 0), "a \"b\"");
    // With both flags set the name comes back in quotes and its inner quotes are escaped. With
    // both at 0, as above, it is returned unchanged.
    EXPECT_STREQ(jdrag_getitemstring(jdrag, 0, 1, 1), "\"a \\\"b\\\"\"");
    // An index past the end gives an empty string and not null, so the result can be used as text
    // without a check.
    EXPECT_STREQ(jdrag_getitemstring(jdrag, 5, 0, 0), "");
    // A name of 5000 characters has to come back whole, so the string cannot be cut to a short
    // fixed buffer.
    const std::string longname(5000, 'x');
    jdrag_appenditem(jdrag, own(new_item(longname.c_str())));
    EXPECT_EQ(std::string(jdrag_getitemstring(jdrag, 2, 0, 0)), longname);
    EXPECT_EQ(jdrag_getobject(jdrag, 1), owned[1]);
    EXPECT_EQ(jdrag_getobject(jdrag, 3), nullptr);
    long count = -1;
    t_atom *names = nullptr;
    // The list of atoms is allocated for the caller, who frees it below.
    jdrag_getitemnames(jdrag, &count, &names);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getsym(names + 1), gensym("c"));
    sysmem_freeptr(names);
}

// Boxes a drop creates in a real patcher and view.
class DropBoxes : public Drags {
protected:
    void SetUp() override {
        Drags::SetUp();
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        p->locked = 0;
        view = drawingtest::add_view(p);
        ASSERT_NE(view, nullptr);
        box = drawingtest::add_box(p, 100, 200, 50, 20);
        ASSERT_NE(box, nullptr);
    }
    // The patcher takes its view and boxes with it, so these are never passed to own(), which
    // would free them a second time. The drag goes afterwards, in the base class.
    void TearDown() override {
        drawingtest::free_patcher(p);
        Drags::TearDown();
    }
    t_rect rect(t_object *b) { return reinterpret_cast<t_jbox *>(b)->patching_rect; }
    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *box = nullptr;
};

// The existing box has its top at 200, and the new one lands at the same x with its top at 160, 40
// higher. That place is used once: the next box goes to the drop point 30, 40.
TEST_F(DropBoxes, ABoxForADropOnABoxGoesAboveItOnceThenToTheDropPoint) {
    t_jdrag *d = rux::jdrag_cast(jdrag);
    d->dropX = 30;
    d->dropY = 40;
    jdrag_setboxlocation(jdrag, box);
    t_object *above = jdrag_createnewobj(jdrag, view, "+", "2");
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(rect(above).x, 100);
    EXPECT_EQ(rect(above).y, 160);
    t_object *next = jdrag_createnewobj(jdrag, view, "+", "3");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(rect(next).x, 30);
    EXPECT_EQ(rect(next).y, 40);
    EXPECT_EQ(linklist_getsize(p->boxes), 3);
}

// The drag still remembers a box that is gone. The new box has to fall back to the drop point 5,
// 6, without reading the freed box's rectangle.
TEST_F(DropBoxes, AKeptBoxThatWasDeletedIsNotUsed) {
    t_object *gone = drawingtest::add_box(p, 300, 300, 50, 20);
    ASSERT_NE(gone, nullptr);
    jdrag_setboxlocation(jdrag, gone);
    object_method(p, gensym("deleteobj"), gone);
    ASSERT_FALSE(rux_object_isalive(gone));
    ASSERT_EQ(linklist_getsize(p->boxes), 1);
    rux::jdrag_cast(jdrag)->dropX = 5;
    rux::jdrag_cast(jdrag)->dropY = 6;
    t_object *made = jdrag_createnewobj(jdrag, view, "+", "2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rect(made).x, 5);
    EXPECT_EQ(rect(made).y, 6);
}

TEST_F(DropBoxes, AttributesDraggedOntoABoxAreAcceptedOnlyWhenSomeoneHasThem) {
    const struct {
        const char *attribute;
        bool locked;
        bool accepted;
    } cases[] = {
        {"patching_rect", false, true},  // the box has it, its object does not
        {"nosuchattribute", false, false},
        {"patching_rect", true, false},  // locked: the object decides, and it has no opinion
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attribute);
        // Each case gets a drag of its own, because actions pile up in a drag and would spoil the
        // count of the next case.
        t_object *d = jdrag_new();
        jdrag_appenditem(d, own(new_item(c.attribute, "attribute")));
        // The lock is set on the view that is passed to "acceptsdrag", while the patcher's own
        // field is left alone.
        object_attr_setlong(view, gensym("locked"), c.locked);
        EXPECT_EQ(object_method(box, gensym("acceptsdrag"), d, view) != nullptr, c.accepted);
        const auto actions = rux::jdrag_actions(d);
        ASSERT_EQ(actions.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(actions[0]->selector, gensym("drag_attr_connectmessage"));
        }
        object_free(d);
    }
}

// The item is called "100%" so that a name ending in a percent sign also passes through the action
// texts unharmed.
TEST_F(DropBoxes, BoxActionsDescribeTheItemAndHighlightTheBoxWhileOver) {
    jdrag_appenditem(jdrag, own(new_item("100%")));
    ASSERT_EQ(jdrag_box_add(jdrag, box, gensym("read")), 0);
    const auto actions = rux::jdrag_actions(jdrag);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(rux::jdrag_describe(actions[0], "100%"), "Read 100% into this object (using message read)");
    EXPECT_EQ(rux::jdrag_describe(actions[1], "100%"), "Connect a message box containing 'read 100%' to this object");
    p->locked = 1;
    // The earlier two actions have to go first, or the one added now would be counted on top of
    // them.
    rux::jdrag_clearactions(jdrag);
    jdrag_box_add(jdrag, box, gensym("read"));
    EXPECT_EQ(rux::jdrag_actions(jdrag).size(), 1u) << "no connecting in a locked patcher";

    auto *b = reinterpret_cast<t_jbox *>(box);
    object_method(box, gensym("dragenter"), jdrag, view, nullptr, 0.0, 0.0);
    EXPECT_EQ(b->draghilite, 1);
    object_method(box, gensym("dragexit"));
    EXPECT_EQ(b->draghilite, 0);
    // Enters again because the exit above has already cleared the highlight. This time the drop
    // has to clear it, and with it the view the box remembered.
    object_method(box, gensym("dragenter"), jdrag, view, nullptr, 0.0, 0.0);
    object_method(box, gensym("dragdrop"), jdrag, view, nullptr, 3.7, 4.2);
    EXPECT_EQ(b->draghilite, 0);
    EXPECT_EQ(b->dropview, nullptr);
    // The drop point is cut to whole pixels: 3.7 becomes 3, where rounding would give 4.
    EXPECT_EQ(rux::jdrag_cast(jdrag)->dropX, 3);
    EXPECT_EQ(rux::jdrag_cast(jdrag)->dropY, 4);
}

}  // namespace
