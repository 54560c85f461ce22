// Revealing, showing and inspecting objects: which view of the patcher that holds an object is
// brought up, and what it is asked to do.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "rux.h"

namespace {

// Stand-ins with the messages the functions use, each recording what it heard.
struct Log {
    // Lines stand in the order heard. Tests compare the whole list, so an extra message fails them
    // as much as a missing one.
    std::vector<std::string> lines;
};
Log &log_of() {
    static Log l;
    return l;
}

// The object header comes first so that a t_object pointer and a t_view pointer can be cast to
// each other. A null holder stands for a view in a window of its own.
struct t_view {
    t_object ob;
    const char *name;
    t_object *holder;
};

struct t_holder {
    t_object ob;
};

// Tests fill in just the fields they need and count on object_alloc handing out zeroed memory for
// the rest. The view count is separate from the array, so a test with two views sets both.
struct t_patcher {
    t_object ob;
    void *obex;
    t_object *views[3];
    long numviews;
    t_object *assoc;
    t_object *box;  // the box holding the patcher, when it lies in a bpatcher
};

struct t_assoc {
    t_object ob;
    t_object *opens;  // what "openassoc" answers
};

// The obex slot is where object_obex_store keeps the links to the patcher ("#P") and the box
// ("#B").
struct t_thing {
    t_object ob;
    void *obex;
};

void hear(const std::string &line) { log_of().lines.push_back(line); }

// An offset of 0 means the class has no obex. It can't be a real offset, since the object header
// lies there.
t_class *make(const char *name, size_t size, long obexoffset = 0) {
    t_class *c = class_new(name, nullptr, nullptr, static_cast<long>(size), nullptr, 0);
    if (obexoffset) class_obexoffset_set(c, obexoffset);
    return c;
}

t_class *view_class() {
    // The static is set by a lambda that runs on the first call only, so the class is registered
    // once however many tests use it. The other class functions work the same way.
    static t_class *c = [] {
        t_class *k = make("revealtest_view", sizeof(t_view));
        // The plus sign turns the lambda into a plain function pointer, which the cast to t_method
        // needs; such a lambda can't capture anything.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_view *x) -> void * {
                            hear(std::string(x->name) + " vis");
                            return nullptr;
                        }),
                        "vis", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_view *x, long n, t_atom *av, long a, long b, long keep) -> void * {
                            std::string line = std::string(x->name) + " tinge " + std::to_string(n);
                            // The three flags are written without spaces: 3 objects with 1, 1 and
                            // 0 give "v tinge 3 110 objects".
                            line += " " + std::to_string(a) + std::to_string(b) + std::to_string(keep);
                            // Only the first atom's type is looked at.
                            if (n > 0) line += av[0].a_type == A_OBJ ? " objects" : " ?";
                            hear(line);
                            return nullptr;
                        }),
                        "tinge", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_view *x, t_symbol *, long ac, t_atom *) -> void * {
                            // Just the number of arguments is recorded, which is enough to tell
                            // how many boxes were passed on.
                            hear(std::string(x->name) + " inspector " + std::to_string(ac));
                            return nullptr;
                        }),
                        "inspector", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_view *x, t_object **out) -> void * {
                            if (out) *out = x->holder;
                            return nullptr;
                        }),
                        "getholder", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A holder carries nothing beyond its header, so its class is all that can tell what kind of
// holder it is.
t_class *holder_class() {
    static t_class *c = [] {
        t_class *k = make("bpatcher_holder", sizeof(t_holder));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_rux_err get_firstview(t_patcher *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    // Makes room for one atom when the caller brought none; the caller then frees it. The other
    // two getters do the same.
    atom_alloc(ac, av, &alloc);
    atom_setobj(*av, x->views[0]);
    return RUX_ERR_NONE;
}
t_rux_err get_numviews(t_patcher *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    atom_alloc(ac, av, &alloc);
    atom_setlong(*av, x->numviews);
    return RUX_ERR_NONE;
}
t_rux_err get_box(t_patcher *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    atom_alloc(ac, av, &alloc);
    atom_setobj(*av, x->box);
    return RUX_ERR_NONE;
}

t_class *patcher_class() {
    static t_class *c = [] {
        t_class *k = make("revealtest_patcher", sizeof(t_patcher), offsetof(t_patcher, obex));
        class_addattr(k, attribute_new("firstview", gensym("object"), 0, reinterpret_cast<t_method>(get_firstview), nullptr));
        class_addattr(k, attribute_new("numviews", gensym("long"), 0, reinterpret_cast<t_method>(get_numviews), nullptr));
        class_addattr(k, attribute_new("box", gensym("object"), 0, reinterpret_cast<t_method>(get_box), nullptr));
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_patcher *x) -> void * {
                            hear("patcher vis");
                            if (!x->views[0]) x->numviews = 1;
                            return nullptr;
                        }),
                        "vis", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_patcher *x, t_object **out) -> void * {
                            // The answer goes through the pointer, not the return value; null
                            // means no associate, as in a fresh Scene.
                            if (out) *out = x->assoc;
                            return nullptr;
                        }),
                        "getassoc", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_patcher *x, long i) -> void * {
                            // An index outside 0 to 2 answers null instead of reading past the
                            // array.
                            return i >= 0 && i < 3 ? x->views[i] : nullptr;
                        }),
                        "getnthview", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_class *assoc_class() {
    static t_class *c = [] {
        t_class *k = make("revealtest_assoc", sizeof(t_assoc));
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_assoc *x, t_object *) -> void * {
                            hear("openassoc");
                            // Null here says that the associate opened nothing, and the reveal
                            // then falls back on the patcher.
                            return x->opens;
                        }),
                        "openassoc", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_class *thing_class() {
    static t_class *c = [] {
        t_class *k = make("revealtest_thing", sizeof(t_thing), offsetof(t_thing, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Same layout as revealtest_thing; the class name "bpatcher" is the only difference.
t_class *bpatcher_class() {
    static t_class *c = [] {
        t_class *k = make("bpatcher", sizeof(t_thing), offsetof(t_thing, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A patcher with its views and objects, freed at the end of the test.
struct Scene {
    Scene() {
        log_of().lines.clear();
        patcher = static_cast<t_patcher *>(object_alloc(patcher_class()));
        for (int i = 0; i < 3; ++i) {
            objects[i] = static_cast<t_thing *>(object_alloc(thing_class()));
            // This link is how an object leads to its patcher; without it nothing can be revealed.
            object_obex_store(objects[i], gensym("#P"), &patcher->ob);
        }
        // Only the first two objects get a box. The third stays without one for the inspector
        // test.
        for (int i = 0; i < 2; ++i) {
            boxes[i] = static_cast<t_thing *>(object_alloc(thing_class()));
            object_obex_store(objects[i], gensym("#B"), &boxes[i]->ob);
        }
    }
    ~Scene() {
        for (t_object *o : made) object_free(o);
        for (t_thing *o : objects) object_free(o);
        for (t_thing *o : boxes) object_free(o);
        // The patcher goes last because the objects still point to it.
        object_free(patcher);
    }
    // The scene owns the view but does not put it in the patcher; the test chooses the slot.
    t_object *view(const char *name, t_object *holder = nullptr) {
        auto *v = static_cast<t_view *>(object_alloc(view_class()));
        v->name = name;
        v->holder = holder;
        made.push_back(&v->ob);
        return &v->ob;
    }
    template <typename T> T *keep(T *o) {
        made.push_back(&o->ob);
        return o;
    }
    t_object *obj(int i) { return &objects[i]->ob; }
    // A reference to the live log, not a copy: later calls add to what it shows.
    const std::vector<std::string> &heard() { return log_of().lines; }

    t_patcher *patcher;
    t_thing *objects[3];
    t_thing *boxes[2];
    std::vector<t_object *> made;
};

TEST(Reveal, AnObjectInNoPatcherIsNotRevealed) {
    t_thing *lone = static_cast<t_thing *>(object_alloc(thing_class()));
    EXPECT_EQ(object_reveal(&lone->ob, 1), nullptr);
    EXPECT_EQ(object_reveal(nullptr, 1), nullptr);
    t_object *objects[] = {&lone->ob};
    // With no patcher to be found, these two have no answer to check; they only have to return.
    object_show(1, objects);
    object_inspect(1, objects);
    object_free(lone);
}

TEST(Reveal, ThePatchersFirstViewIsShownAndAnswered) {
    Scene s;
    t_object *view = s.view("first");
    s.patcher->views[0] = view;
    // With 0 as second argument the view is still answered, but it gets no message.
    EXPECT_EQ(object_reveal(s.obj(0), 0), view);
    EXPECT_TRUE(s.heard().empty()) << "without bring to front nothing is shown";
    EXPECT_EQ(object_reveal(s.obj(0), 1), view);
    EXPECT_EQ(s.heard(), std::vector<std::string>{"first vis"});
}

TEST(Reveal, AnAssociateThatOpensThePatcherAnswersTheView) {
    Scene s;
    t_object *opened = s.view("opened");
    t_assoc *assoc = s.keep(static_cast<t_assoc *>(object_alloc(assoc_class())));
    assoc->opens = opened;
    s.patcher->assoc = &assoc->ob;
    s.patcher->views[0] = s.view("first");
    EXPECT_EQ(object_reveal(s.obj(0), 1), opened);
    // The log holds no "first vis", so an associate's view is taken as it is and the patcher's own
    // view is left alone.
    EXPECT_EQ(s.heard(), std::vector<std::string>{"openassoc"});
    // An associate that opens nothing: the patcher is shown.
    assoc->opens = nullptr;
    log_of().lines.clear();
    EXPECT_EQ(object_reveal(s.obj(0), 1), s.patcher->views[0]);
    // The fallback asks the patcher itself to show, not its first view, though that view is the
    // answer.
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"openassoc", "patcher vis"}));
}

// An object inside a bpatcher that is also open in a window of its own: that window's view.
TEST(Reveal, APatcherInABpatcherIsShownInAWindowOfItsOwn) {
    Scene s;
    t_thing *bpatcher = s.keep(static_cast<t_thing *>(object_alloc(bpatcher_class())));
    s.patcher->box = &bpatcher->ob;
    t_holder *holder = s.keep(static_cast<t_holder *>(object_alloc(holder_class())));
    // The first view has a holder and the second has none, so the search must pass over the first
    // although it would otherwise be the answer.
    s.patcher->views[0] = s.view("in the bpatcher", &holder->ob);
    s.patcher->views[1] = s.view("own window");
    s.patcher->numviews = 2;
    EXPECT_EQ(object_reveal(s.obj(0), 1), s.patcher->views[1]);
    EXPECT_EQ(s.heard(), std::vector<std::string>{"own window vis"});
}

TEST(Reveal, ShowHighlightsEveryObjectInTheRevealedView) {
    Scene s;
    s.patcher->views[0] = s.view("v");
    t_object *objects[] = {s.obj(0), s.obj(1), s.obj(2)};
    object_show(3, objects);
    // The view is shown before it highlights. One message carries all three objects, with the
    // flags 1, 1 and 0.
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"v vis", "v tinge 3 110 objects"}));
}

// Of three objects one has no box: the inspector is asked for the other two boxes.
TEST(Reveal, InspectAsksTheViewForTheInspectorOnTheBoxes) {
    Scene s;
    s.patcher->views[0] = s.view("v");
    // The object without a box stands in the middle, so the count of 2 shows that it is skipped
    // and does not end the gathering.
    t_object *objects[] = {s.obj(0), s.obj(2), s.obj(1)};
    object_inspect(3, objects);
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"v vis", "v inspector 2"}));
}

}  // namespace
