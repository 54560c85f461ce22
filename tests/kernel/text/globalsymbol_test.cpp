// Global symbols: references, bindings, class conflicts and the life of an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_class.h"
#include "rux_globalsymbol.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "kernel/kernel_test_util.h"

namespace {

// Exercises the process-wide table that ties a name to a class and to the object bound under it,
// watched through objects that record what they hear. A Listener wraps an object whose notify
// method appends each message and its data pointer to a vector the test can read. Entries outlive
// a single call, so each test uses a name of its own and gives back its references and bindings
// before the objects go.
struct Heard {
    std::string msg;
    void *data;
};

struct t_listener {
    t_object ob;
    std::vector<Heard> *heard;
};

// The message name is copied as text, while data stays a bare pointer that is compared and not
// read through.
void *listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *data) {
    x->heard->push_back({msg->name, data});
    return nullptr;
}

// A_CANT marks notify as a method called with plain C arguments instead of atoms. The class name
// passed here is the one that references name and that conflict messages print.
t_class *make_class(const char *name, bool listens) {
    t_class *c = class_new(name, nullptr, nullptr, sizeof(t_listener), nullptr, 0);
    if (listens) class_addmethod(c, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// The static local registers the class on the first call and hands out the same class afterwards.
t_class *listener_class() {
    static t_class *c = make_class("gstest_listener", true);
    return c;
}
t_class *thing_class() {
    static t_class *c = make_class("gstest_thing", false);
    return c;
}
t_class *other_class() {
    static t_class *c = make_class("gstest_other", false);
    return c;
}

class Listener {
public:
    // The object keeps a pointer to this wrapper's vector, so a Listener must stay at one address
    // while its object lives.
    Listener() {
        x_ = static_cast<t_listener *>(object_alloc(listener_class()));
        x_->heard = &heard_;
    }
    // The object is freed in the destructor's body, before heard_ is destroyed, so a late
    // notification would still find the vector.
    ~Listener() { freeobject(x_); }
    t_object *obj() const { return &x_->ob; }
    const std::vector<Heard> &heard() const { return heard_; }

private:
    t_listener *x_;
    std::vector<Heard> heard_;
};

// Leaves heard unset, so use it just for the classes made without a notify method. The caller
// frees the object.
t_object *make(t_class *c) { return static_cast<t_object *>(object_alloc(c)); }

TEST(GlobalSymbol, ReferrersHearTheBindingAndLaterReferencesGetTheObject) {
    Listener a, b, c;
    EXPECT_EQ(globalsymbol_reference(a.obj(), "gs_one", "gstest_thing"), nullptr);
    EXPECT_EQ(globalsymbol_reference(b.obj(), "gs_one", "gstest_thing"), nullptr);
    t_object *thing = make(thing_class());
    EXPECT_EQ(globalsymbol_bind(thing, "gs_one", 0), 0);
    // Both referred to the name while nothing was bound, so each hears the binding once, with the
    // bound object as data.
    for (const Listener *l : {&a, &b}) {
        ASSERT_EQ(l->heard().size(), 1u);
        EXPECT_EQ(l->heard()[0].msg, "globalsymbol_binding");
        EXPECT_EQ(l->heard()[0].data, thing);
    }
    // A reference made after the binding gets the object as its result instead of having to wait
    // for a message.
    EXPECT_EQ(globalsymbol_reference(c.obj(), "gs_one", "gstest_thing"), thing);

    globalsymbol_unbind(thing, "gs_one");
    // Only the last message is looked at, because a and b already hold the earlier binding
    // message.
    for (const Listener *l : {&a, &b, &c}) {
        ASSERT_FALSE(l->heard().empty());
        EXPECT_EQ(l->heard().back().msg, "globalsymbol_unbinding");
        EXPECT_EQ(l->heard().back().data, thing);
    }
    // The references are given back after the unbinding; dropped earlier, they would have left
    // nobody to hear it.
    for (const Listener *l : {&a, &b, &c}) globalsymbol_dereference(l->obj(), "gs_one", "gstest_thing");
    freeobject(thing);
}

TEST(GlobalSymbol, ClassConflictsArePostedAndChangeNothing) {
    ruxtest::ConsoleCapture console;
    t_object *thing = make(thing_class());
    t_object *other = make(other_class());
    ASSERT_EQ(globalsymbol_bind(thing, "gs_two", 0), 0);
    EXPECT_EQ(globalsymbol_bind(other, "gs_two", 0), -1);
    EXPECT_TRUE(console.contains("gs_two: already bound to a gstest_thing"));

    Listener l;
    // Cleared so that the next check cannot be met by the message from the refused binding.
    console.clear();
    EXPECT_EQ(globalsymbol_reference(l.obj(), "gs_two", "gstest_other"), nullptr);
    EXPECT_TRUE(console.contains("gs_two: already bound to a gstest_thing"));
    // The entry still holds the first object.
    EXPECT_EQ(globalsymbol_reference(l.obj(), "gs_two", "gstest_thing"), thing);
    globalsymbol_dereference(l.obj(), "gs_two", "gstest_thing");
    // Unbinding with an object of another class leaves the binding alone.
    globalsymbol_unbind(other, "gs_two");
    // A new reference serves as the probe: it still answers the first object.
    EXPECT_EQ(globalsymbol_reference(l.obj(), "gs_two", "gstest_thing"), thing);
    globalsymbol_dereference(l.obj(), "gs_two", "gstest_thing");
    globalsymbol_unbind(thing, "gs_two");
    freeobject(thing);
    freeobject(other);
}

TEST(GlobalSymbol, EntryLivesWhileReferredToOrBound) {
    Listener a, b;
    globalsymbol_reference(a.obj(), "gs_three", "gstest_thing");
    globalsymbol_reference(b.obj(), "gs_three", "gstest_thing");
    t_object *thing = make(thing_class());
    ASSERT_EQ(globalsymbol_bind(thing, "gs_three", 0), 0);
    globalsymbol_dereference(a.obj(), "gs_three", "gstest_thing");
    globalsymbol_dereference(b.obj(), "gs_three", "gstest_thing");
    // Still bound: another class is refused.
    t_object *other = make(other_class());
    EXPECT_EQ(globalsymbol_bind(other, "gs_three", 0), -1);
    // Unbinding the last holder frees the entry: the name takes any class anew.
    globalsymbol_unbind(thing, "gs_three");
    // Accepting another class shows that the entry went away, since a surviving one would still
    // insist on gstest_thing.
    EXPECT_EQ(globalsymbol_bind(other, "gs_three", 0), 0);
    globalsymbol_unbind(other, "gs_three");
    // A reference alone keeps an entry until it is given back.
    EXPECT_EQ(globalsymbol_reference(a.obj(), "gs_three", "gstest_other"), nullptr);
    // Nothing is bound here, yet the reference alone has fixed the class to gstest_other.
    EXPECT_EQ(globalsymbol_bind(thing, "gs_three", 0), -1);
    globalsymbol_dereference(a.obj(), "gs_three", "gstest_other");
    EXPECT_EQ(globalsymbol_bind(thing, "gs_three", 0), 0);
    globalsymbol_unbind(thing, "gs_three");
    freeobject(thing);
    freeobject(other);
}

TEST(GlobalSymbol, NotifyReachesReferrersOnly) {
    Listener a, outsider;
    globalsymbol_reference(a.obj(), "gs_four", "gstest_thing");
    int payload = 7;
    // The sender needs no reference of its own, and holding none it hears nothing.
    globalsymbol_notify(outsider.obj(), "gs_four", gensym("hello"), &payload);
    ASSERT_EQ(a.heard().size(), 1u);
    EXPECT_EQ(a.heard()[0].msg, "hello");
    EXPECT_EQ(a.heard()[0].data, &payload);
    EXPECT_TRUE(outsider.heard().empty());
    globalsymbol_dereference(a.obj(), "gs_four", "gstest_thing");
    globalsymbol_notify(outsider.obj(), "gs_four", gensym("hello"), &payload);
    // Still one message: after the dereference the second hello finds no one.
    EXPECT_EQ(a.heard().size(), 1u);
}

TEST(GlobalSymbol, EmptyNameIsNeverAGlobalSymbol) {
    Listener a;
    t_object *thing = make(thing_class());
    EXPECT_EQ(globalsymbol_reference(a.obj(), "", "gstest_thing"), nullptr);
    EXPECT_EQ(globalsymbol_bind(thing, "", 0), -1);
    // A null name is refused in the same way as an empty one.
    EXPECT_EQ(globalsymbol_bind(thing, nullptr, 0), -1);
    globalsymbol_notify(a.obj(), "", gensym("hello"), nullptr);
    globalsymbol_unbind(thing, "");
    globalsymbol_dereference(a.obj(), "", "gstest_thing");
    EXPECT_TRUE(a.heard().empty());
    freeobject(thing);
}

}  // namespace
