// The box's context menu and the control boxes it makes: what is listed and enabled for an
// inlet, the values of attributes, and the box each choice makes, where, joined how and edited.
#include "patcher_test_util.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rux_inlet.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "common/patcher_probe.h"
#include "graphics/input/jpopupmenu.h"
#include "patcher/boxes/jbox_contextmenu.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/cords/jpatchline.h"
#include "tools/clue/jclue.h"

namespace {

using rux::t_jpatcher;
using ruxtest::patcher_json;

// The control boxes the menu makes are not classes of this system: stand-ins with one outlet
// (and a text for "message"), registered for each test and taken out again after it, so that
// documents of later tests holding message boxes do not load them.
struct t_standin {
    t_jbox box;
    void *out;
};

void *standin_new(t_symbol *s, long argc, t_atom *argv);
void standin_free(t_standin *x) { jbox_free(&x->box); }

t_class *standin_class(const char *name) {
    if (t_class *c = class_findbyname(gensym("box"), gensym(name))) return c;
    t_class *c = class_new(name, reinterpret_cast<t_method>(standin_new), reinterpret_cast<t_method>(standin_free),
                           sizeof(t_standin), nullptr, A_GIMME, 0);
    jbox_initclass(c, JBOX_TEXTFIELD);
    class_register(gensym("box"), c);
    return c;
}

void *standin_new(t_symbol *s, long argc, t_atom *argv) {
    auto *x = static_cast<t_standin *>(object_alloc(standin_class(s->name)));
    if (!x) return nullptr;
    jbox_new(&x->box, JBOX_TEXTFIELD, argc, argv);
    x->box.object = &x->box.header;
    x->out = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

// "cmtarget": the object of an object box with a three-argument "set", a message without
// arguments documented for its first inlet only, a six-value attribute, a second inlet that
// takes only ints and a third that takes everything.
struct t_cmtarget {
    t_object ob;
    int32_t values[6];  // a "long" attribute holds 32 bits
    int32_t count;
    void *out;
};

t_class *cmtarget_class();

void *cmtarget_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_cmtarget *>(object_alloc(cmtarget_class()));
    if (!x) return nullptr;
    for (long i = 0; i < 6; ++i) x->values[i] = i + 1;
    x->count = 6;
    // Inlets are made from right to left.
    inlet_new(x, nullptr);
    intin(x, 1);
    x->out = outlet_new(x, nullptr);
    return x;
}

t_class *cmtarget_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("cmtarget", reinterpret_cast<t_method>(cmtarget_new), nullptr, sizeof(t_cmtarget), nullptr, A_GIMME, 0);
    auto nothing = reinterpret_cast<t_method>(+[](t_cmtarget *) -> void * { return nullptr; });
    class_addmethod(c, nothing, "set", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, nothing, "reset", 0);
    class_addmethod(c, nothing, "bang", 0);
    class_addmethod(c, nothing, "int", A_LONG, 0);
    class_addattr(c, attr_offset_array_new("values", gensym("long"), 6, 0, nullptr, nullptr, offsetof(t_cmtarget, count),
                                           offsetof(t_cmtarget, values)));
    // The documentation record of "reset" names inlet 0 alone.
    t_object *doc = class_getmethod_object(c, gensym("reset"));
    object_addattr(doc, attribute_new("inlet", gensym("long"), 0, nullptr, nullptr));
    object_attr_setlong(doc, gensym("inlet"), 1);
    class_register(gensym("box"), c);
    return c;
}

// A view that records what the box code asks of it.
struct t_cmview {
    t_object ob;
    char presentation;
    char locked;
};

struct ViewLog {
    t_object *editing = nullptr;
    long caret = -1;
    long region[2] = {-1, -1};
    t_object *sendboxmsg = nullptr;
};

ViewLog &viewlog() {
    static ViewLog log;
    return log;
}

t_class *cmview_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("cmview", nullptr, nullptr, sizeof(t_cmview), nullptr, 0);
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr, offsetof(t_cmview, presentation)));
    class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, offsetof(t_cmview, locked)));
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_cmview *, t_object *box) -> void * {
                        viewlog().editing = box;
                        return nullptr;
                    }),
                    "begineditbox", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_cmview *, long at) -> void * {
                        viewlog().caret = at;
                        return nullptr;
                    }),
                    "seteditboxcaretposition", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_cmview *, long from, long to) -> void * {
                        viewlog().region[0] = from;
                        viewlog().region[1] = to;
                        return nullptr;
                    }),
                    "seteditboxhighlightedregion", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_cmview *, t_object *box) -> void * {
                        viewlog().sendboxmsg = box;
                        return nullptr;
                    }),
                    "sendboxmsg", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

std::vector<const juce::PopupMenu::Item *> items_of(const juce::PopupMenu &menu) {
    std::vector<const juce::PopupMenu::Item *> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) out.push_back(&it.getItem());
    return out;
}

// The first item whose text starts with the word (headers included).
const juce::PopupMenu::Item *item_named(const juce::PopupMenu &menu, const std::string &word) {
    for (const auto *item : items_of(menu)) {
        const std::string text = item->text.toStdString();
        if (text == word || text.rfind(word + " ", 0) == 0) return item;
    }
    return nullptr;
}

std::string text_of(t_jbox *b) {
    const char *text = b && b->textfield ? static_cast<const char *>(object_method(b->textfield, gensym("getptr"))) : nullptr;
    return text ? text : "";
}

// The cord from outlet 0 of `from` to `to`, and its inlet; -1 when there is none.
long cord_inlet(t_jpatcher *p, t_jbox *from, t_jbox *to) {
    for (long i = 0; i < linklist_getsize(p->lines); ++i) {
        auto *l = static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, i));
        if (l->box1 == from && l->box2 == to && l->outletnum == 0) return l->inletnum;
    }
    return -1;
}

class BoxContextMenuIsolated : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        cmtarget_class();
        for (const char *name : {"button", "number", "flonum", "message"}) names.add(name, standin_class);
        viewlog() = ViewLog{};
        const std::string json = patcher_json(
            "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"t\",\"text\":\"cmtarget\",\"patching_rect\":[200,100,80,20]}}");
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        target = rux::jpatcher_boxwithid(p, gensym("t"));
        ASSERT_NE(target, nullptr);
        view = static_cast<t_object *>(object_alloc(cmview_class()));
    }
    void TearDown() override {
        rux::jbox_setcontextmenushower(nullptr);
        if (p) freeobject(p);
        if (view) freeobject(view);
        names.give_back();
    }

    // Opens the menu for the inlet: `pick` looks at the menu and answers the id to choose.
    void open(long inlet, long options, std::function<int(t_jpopupmenu *)> pick) {
        rux::jbox_setcontextmenushower([pick](t_jpopupmenu *menu, t_jbox *, t_object *) { return pick(menu); });
        jbox_contextmenu(options, target, view, inlet);
    }
    // Chooses the entry named `word` and answers the box it made (the patcher's newest box).
    t_jbox *choose(long inlet, long options, const std::string &word) {
        const long before = linklist_getsize(p->boxes);
        open(inlet, options, [word](t_jpopupmenu *menu) {
            const auto *item = item_named(menu->menu, word);
            EXPECT_NE(item, nullptr) << word;
            return item ? item->itemID : 0;
        });
        if (linklist_getsize(p->boxes) != before + 1) return nullptr;
        for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
            auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
            if (b != target) return b;
        }
        return nullptr;
    }

    t_jpatcher *p = nullptr;
    t_jbox *target = nullptr;
    t_object *view = nullptr;
    patchertest::BorrowedBoxNames names;
};

TEST_F(BoxContextMenuIsolated, BangOnInletZeroMakesAButtonThirtyAboveJoinedToIt) {
    t_jbox *made = choose(0, 0, "bang");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("button"));
    EXPECT_DOUBLE_EQ(made->patching_rect.x, target->patching_rect.x);
    EXPECT_DOUBLE_EQ(made->patching_rect.y, target->patching_rect.y - 30);
    EXPECT_EQ(cord_inlet(p, made, target), 0);
    EXPECT_EQ(viewlog().editing, nullptr) << "a button is not edited";
}

TEST_F(BoxContextMenuIsolated, NumberBoxesForIntAndFloatMessages) {
    t_jbox *made = choose(0, 0, "int");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("number"));
    // The click on the second inlet places the box over that inlet and joins it there.
    freeobject(made);
    made = choose(1, 0, "int");
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->patching_rect.x, target->patching_rect.x);
    EXPECT_EQ(cord_inlet(p, made, target), 1);
}

TEST_F(BoxContextMenuIsolated, AThreeArgumentMessageMakesAnEditedMessageBoxWithPlaceholders) {
    t_jbox *made = choose(0, 0, "set");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("message"));
    const std::string text = text_of(made);
    EXPECT_EQ(text, "set $1 $2 $3");
    EXPECT_EQ(cord_inlet(p, made, target), 0);
    EXPECT_EQ(viewlog().editing, &made->header);
    EXPECT_EQ(viewlog().caret, static_cast<long>(text.size())) << "the caret at the end";
    EXPECT_EQ(viewlog().region[0], static_cast<long>(text.find('$')));
    EXPECT_EQ(viewlog().region[1], static_cast<long>(text.size()));
}

TEST_F(BoxContextMenuIsolated, MessagesWithoutArgumentsAndAttributesMakeTheirTexts) {
    struct {
        const char *entry;
        const char *text;
        bool edited;
    } cases[] = {
        {"reset", "reset", false},
        {"values", "values $1 $2 $3 $4 $5 $6", true},
    };
    for (const auto &c : cases) {
        viewlog() = ViewLog{};
        t_jbox *made = choose(0, 0, c.entry);
        ASSERT_NE(made, nullptr) << c.entry;
        EXPECT_EQ(text_of(made), c.text);
        EXPECT_EQ(viewlog().editing != nullptr, c.edited) << c.entry;
        freeobject(made);
    }
}

TEST_F(BoxContextMenuIsolated, ABoxAttributeOfAnObjectBoxIsSentToTheBox) {
    // Without option 1 an object box lists only its object.
    open(0, 0, [](t_jpopupmenu *menu) {
        EXPECT_EQ(item_named(menu->menu, "Box Attributes:"), nullptr);
        EXPECT_NE(item_named(menu->menu, "Attributes:"), nullptr);
        return 0;
    });
    t_jbox *made = choose(0, 1, "hint");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(text_of(made).rfind("sendbox hint ", 0), 0u) << text_of(made);
    EXPECT_EQ(viewlog().editing, &made->header);
    freeobject(made);
    // An attribute set by another message name ("msgattrname") makes a box of that message.
    made = choose(0, 1, "color");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(text_of(made), "sendbox bordercolor $1 $2 $3 $4");
}

TEST_F(BoxContextMenuIsolated, AMessageTheClickedInletRefusesIsDisabled) {
    // Inlet 1 takes only ints; "reset" is documented for inlet 0 alone; an inlet the box does
    // not have is no inlet (inlet 0's bit).
    struct {
        long inlet;
        bool bang_enabled;
        bool reset_enabled;
    } cases[] = {{1, false, false}, {2, true, false}, {0, true, true}, {7, true, true}, {-3, true, true}};
    for (const auto &c : cases) {
        open(c.inlet, 0, [&c](t_jpopupmenu *menu) {
            const auto *bang = item_named(menu->menu, "bang");
            const auto *number = item_named(menu->menu, "int");
            const auto *reset = item_named(menu->menu, "reset");
            EXPECT_TRUE(bang && number && reset) << c.inlet;
            if (bang && number && reset) {
                EXPECT_EQ(bang->isEnabled, c.bang_enabled) << c.inlet;
                EXPECT_EQ(reset->isEnabled, c.reset_enabled) << c.inlet;
                EXPECT_TRUE(number->isEnabled) << c.inlet;
            }
            return 0;
        });
    }
    // An inlet past the box's inlets is no inlet: the box goes above the box's left edge and
    // joins inlet 0.
    t_jbox *made = choose(7, 0, "bang");
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->patching_rect.x, target->patching_rect.x);
    EXPECT_EQ(cord_inlet(p, made, target), 0);
}

TEST_F(BoxContextMenuIsolated, AttributeValuesShowInBracesInTheirColour) {
    open(0, 1, [](t_jpopupmenu *menu) {
        const auto *values = item_named(menu->menu, "values");
        EXPECT_NE(values, nullptr);
        if (values) {
            const std::string text = values->text.toStdString();
            EXPECT_EQ(text.substr(text.size() - 10), " {1 2 3 4}") << "four atoms at most: " << text;
            EXPECT_NEAR(values->colour.getFloatRed(), 0.2235, 1 / 255.0);
            EXPECT_NEAR(values->colour.getFloatGreen(), 0.3647, 1 / 255.0);
            EXPECT_NEAR(values->colour.getFloatBlue(), 0.6157, 1 / 255.0);
            EXPECT_EQ(values->colour.getAlpha(), 255);
        }
        const auto *reset = item_named(menu->menu, "reset");
        EXPECT_TRUE(reset && reset->colour == juce::Colour()) << "messages keep the menu's colour";
        for (const char *header : {"Box Attributes:", "Box Messages:", "Attributes:", "Messages:", "Actions:"}) {
            const auto *item = item_named(menu->menu, header);
            EXPECT_TRUE(item && item->isSectionHeader) << header;
        }
        EXPECT_NE(item_named(menu->menu, "Send Message..."), nullptr);
        return 0;
    });
}

TEST_F(BoxContextMenuIsolated, TheClueWindowStaysClearWhileTheMenuIsOpen) {
    jclue_show("A title", 0, "A clue");
    long shows = 0;
    open(0, 0, [&shows](t_jpopupmenu *menu) {
        const auto *bang = item_named(menu->menu, "bang");
        menu->listeners.notifyItemHighlighted(menu, bang->text, bang->itemID, true, false, false);
        EXPECT_EQ(rux::jclue_lastshown().title, "");
        EXPECT_EQ(rux::jclue_lastshown().text, "");
        shows = rux::jclue_lastshown().shows;
        return 0;
    });
    EXPECT_EQ(rux::jclue_lastshown().text, "");
    EXPECT_GT(rux::jclue_lastshown().shows, shows) << "cleared again when the menu closes";
}

TEST_F(BoxContextMenuIsolated, UndoTakesBackTheBoxAndItsCordAndRedoBringsBothBack) {
    t_jbox *made = choose(0, 0, "bang");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    auto send = [this](const char *m) { return reinterpret_cast<intptr_t>(object_method(p->controller, gensym(m))); };
    ASSERT_EQ(send("undo"), 0);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    ASSERT_EQ(send("redo"), 0);
    ASSERT_EQ(linklist_getsize(p->boxes), 2);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    auto *cord = static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, 0));
    EXPECT_EQ(cord->box2, target);
    EXPECT_EQ(object_classname(cord->box1), gensym("button"));
}

TEST_F(BoxContextMenuIsolated, TheActionsMakeNoBoxAndSendMessageAsksTheView) {
    const long boxes = linklist_getsize(p->boxes);
    for (const char *action : {"Open", "Search"}) {
        open(0, 0, [action](t_jpopupmenu *menu) {
            const auto *item = item_named(menu->menu, action);
            EXPECT_NE(item, nullptr) << action;
            return item ? item->itemID : 0;
        });
    }
    // Help and reference have the same first word: the second of them.
    open(0, 0, [](t_jpopupmenu *menu) { return item_named(menu->menu, "Open")->itemID + 1; });
    EXPECT_EQ(linklist_getsize(p->boxes), boxes);
    open(0, 0, [](t_jpopupmenu *menu) { return item_named(menu->menu, "Send Message...")->itemID; });
    EXPECT_EQ(viewlog().sendboxmsg, &target->header);
    open(0, 0, [](t_jpopupmenu *menu) { return item_named(menu->menu, "Actions:") ? 0 : -1; });
    EXPECT_EQ(linklist_getsize(p->boxes), boxes);
    EXPECT_EQ(rux::jbox_quickcreate(gensym(""), target, view, 0), nullptr) << "an empty name makes nothing";
    EXPECT_EQ(linklist_getsize(p->boxes), boxes);
}

}  // namespace
