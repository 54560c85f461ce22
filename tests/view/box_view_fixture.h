// Box views for tests: a patcher with a view object, a box class that records every message its
// view sends it, and synthetic mouse events and key presses.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jkeyboard.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher.h"
#include "patcher/patcher_test_util.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/box_layer.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/canvas/patcherview/patcherview.h"

namespace boxviewtest {

// One message a box heard from its view.
struct Heard {
    std::string selector;
    t_object *view = nullptr;
    double x = 0, y = 0;
    long modifiers = 0;
    double a = 0, b = 0;
};

inline std::vector<Heard> &heard() {
    static std::vector<Heard> h;
    return h;
}

inline long count(const char *selector) {
    long n = 0;
    for (const Heard &h : heard()) n += h.selector == selector;
    return n;
}

inline const Heard *last(const char *selector) {
    for (auto it = heard().rbegin(); it != heard().rend(); ++it)
        if (it->selector == selector) return &*it;
    return nullptr;
}

// What the probe answers to "key" and "keyfilter".
struct Answers {
    bool consumeKeys = false;
    bool refuseKeys = false;
    long filterCharTo = -1;  // the character "keyfilter" writes back, -1 leaves it
    bool editWhenUnlocked = true;  // the text field setting of new boxes
    bool remakeOnEnter = false;    // "enter" replaces the box by a new one, as an object box may
};
inline Answers &answers() {
    static Answers a;
    return a;
}

struct t_probebox {
    t_jbox box;
};

template <const char *Selector> void *mouse(t_probebox *, t_object *view, double x, double y, long m, double a, double b) {
    heard().push_back({Selector, view, x, y, m, a, b});
    return nullptr;
}

inline const char kDown[] = "mousedown", kDrag[] = "mousedrag", kUp[] = "mouseup", kEnter[] = "mouseenter",
                  kMove[] = "mousemove", kLeave[] = "mouseleave", kDouble[] = "mousedoubleclick",
                  kWheel[] = "mousewheel";

inline void *probe_new(t_symbol *s, long argc, t_atom *argv);
inline void probe_free(t_probebox *x) { jbox_free(&x->box); }

// Replaces the box by a new one of the same class, place and id, as an object box whose text
// names another object is remade.
inline void remake(t_probebox *x) {
    t_object *patcher = x->box.patcher;
    t_symbol *cls = object_classname(&x->box.header);
    t_dictionary *d = dictionary_sprintf("@patching_rect %g %g %g %g @id %s", x->box.patching_rect.x,
                                         x->box.patching_rect.y, x->box.patching_rect.width,
                                         x->box.patching_rect.height, x->box.id->name);
    freeobject(&x->box.header);
    t_atom av[2];
    atom_setobj(av, patcher);
    atom_setobj(av + 1, d);
    t_object *made = static_cast<t_object *>(object_new_typed(gensym("box"), cls, 2, av));
    freeobject(d);
    heard().push_back({"remade", made});
}

inline void add_common(t_class *c) {
    auto add = [c](auto fn, const char *name) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, A_CANT, 0); };
    add(&mouse<kDown>, kDown);
    add(&mouse<kDrag>, kDrag);
    add(&mouse<kUp>, kUp);
    add(&mouse<kEnter>, kEnter);
    add(&mouse<kMove>, kMove);
    add(&mouse<kLeave>, kLeave);
    add(&mouse<kDouble>, kDouble);
    add(&mouse<kWheel>, kWheel);
    add(+[](t_probebox *, t_object *view, double dx, double dy, long m) -> void * {
        heard().push_back({"mousedragdelta", view, dx, dy, m, 0, 0});
        return nullptr;
    }, "mousedragdelta");
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_probebox *, t_symbol *, long, t_atom *) -> void * {
                        heard().push_back({"help"});
                        return nullptr;
                    }),
                    "help", A_GIMME, 0);
    add(+[](t_probebox *, t_object *view, long code, long m, long ch) -> void * {
        heard().push_back({"key", view, static_cast<double>(code), static_cast<double>(ch), m, 0, 0});
        return answers().consumeKeys ? reinterpret_cast<void *>(1) : nullptr;
    }, "key");
    add(+[](t_probebox *, t_object *view, long *code, long *m, long *ch) -> void * {
        heard().push_back({"keyfilter", view, static_cast<double>(*code), static_cast<double>(*ch), *m, 0, 0});
        if (answers().filterCharTo >= 0) *ch = answers().filterCharTo;
        return answers().refuseKeys ? nullptr : reinterpret_cast<void *>(1);
    }, "keyfilter");
    add(+[](t_probebox *x, char *text) -> void * {
        heard().push_back({std::string("settext ") + (text ? text : "")});
        if (x->box.textfield) object_method(x->box.textfield, gensym("settext"), text);
        return nullptr;
    }, "settext");
    add(+[](t_probebox *x) -> void * {
        heard().push_back({"enter"});
        if (answers().remakeOnEnter) remake(x);
        return nullptr;
    }, "enter");
    add(+[](t_probebox *, t_object *view) -> void * {
        heard().push_back({"focusgained", view});
        return nullptr;
    }, "focusgained");
    add(+[](t_probebox *, t_object *view) -> void * {
        heard().push_back({"focuslost", view});
        return nullptr;
    }, "focuslost");
    add(+[](t_probebox *, t_object *view, double x, double y, long n, t_atom *) -> void * {
        heard().push_back({"dropfiles", view, x, y, n, 0, 0});
        return nullptr;
    }, "dropfiles");
}

// "boxviewprobe": a box with a text field; "boxviewplain": one without, and without a file
// drop method; "boxviewfiles" takes files.
inline t_class *probe_class(const char *name, long flags, bool files) {
    t_class *c = class_findbyname(gensym("box"), gensym(name));
    if (c) return c;
    c = class_new(name, reinterpret_cast<t_method>(probe_new), reinterpret_cast<t_method>(probe_free),
                  sizeof(t_probebox), nullptr, A_GIMME, 0);
    jbox_initclass(c, flags);
    add_common(c);
    if (files)
        class_addmethod(c, reinterpret_cast<t_method>(+[](t_probebox *, t_object *, long n, t_atom *) -> void * {
                            heard().push_back({"candropfiles"});
                            return reinterpret_cast<void *>(n > 0 ? 1 : 0);
                        }),
                        "candropfiles", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

inline void *probe_new(t_symbol *s, long argc, t_atom *argv) {
    t_class *c = class_findbyname(gensym("box"), s);
    if (!c) return nullptr;
    auto *x = static_cast<t_probebox *>(object_alloc(c));
    if (!x) return nullptr;
    const bool text = s == gensym("boxviewprobe");
    jbox_new(&x->box, text ? JBOX_TEXTFIELD : 0, argc, argv);
    x->box.object = &x->box.header;
    if (x->box.textfield)
        object_attr_setchar(x->box.textfield, gensym("editwhenunlocked"), answers().editWhenUnlocked ? 1 : 0);
    jbox_ready(&x->box);
    return x;
}

inline void register_classes() {
    probe_class("boxviewprobe", JBOX_TEXTFIELD, false);
    probe_class("boxviewplain", 0, false);
    probe_class("boxviewfiles", 0, true);
}

// A synthetic mouse event over a component, at a point of its own pixels.
inline juce::MouseEvent event(juce::Component *c, juce::Point<float> at, juce::ModifierKeys mods = {},
                              juce::Point<float> down = {-1, -1}, bool dragged = false, int clicks = 1) {
    if (down.x < 0) down = at;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, c, c, now,
                            down, now, clicks, dragged);
}

// A patcher with one view object and its canvas; boxes made in it get their views at once.
class BoxViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rux::patcherview_initclass();
        boxcomponent_install(nullptr);  // other tests of the program install views of their own
        register_classes();
        heard().clear();
        answers() = {};
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        openView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(pc, nullptr);
    }
    void TearDown() override {
        if (view) freeobject(view);
        freeobject(p);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    void openView() {
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        pc = view ? patchercomponent_of_view(view) : nullptr;
        if (pc) pc->setSize(800, 600);
    }
    // A box of the class at the rectangle, and its view in this canvas.
    BoxComponent *make(const char *cls, const char *attrs = "@patching_rect 100 50 60 20") {
        t_dictionary *d = dictionary_sprintf("%s", attrs);
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        box = static_cast<t_jbox *>(object_new_typed(gensym("box"), gensym(cls), 2, av));
        freeobject(d);
        return box ? pc->boxViewFor<BoxComponent>(&box->header) : nullptr;
    }
    void lock(bool on) { object_attr_setchar(view, gensym("locked"), on ? 1 : 0); }
    // The view pixel of a canvas point.
    juce::Point<float> at(BoxComponent *v, double cx, double cy) {
        const juce::Point<int> world = pc->patcherToWorld(cx, cy);
        return v->getLocalPoint(pc->getWorld(), world).toFloat();
    }

    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    PatcherComponent *pc = nullptr;
    t_jbox *box = nullptr;
};

// The same with the canvas in a window on the test display (display tests only).
class BoxViewOnScreen : public BoxViewFixture {
protected:
    static void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    void SetUp() override {
        BoxViewFixture::SetUp();
        window.setBounds(50, 50, 600, 400);
        window.addAndMakeVisible(pc);
        pc->setBounds(0, 0, 600, 400);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        window.toFront(true);
        settle();
    }
    void TearDown() override {
        window.removeChildComponent(pc);
        window.removeFromDesktop();
        BoxViewFixture::TearDown();
    }
    juce::Component window;
};

}  // namespace boxviewtest
