// A box's object freed while one of its methods is running stays whole until that method returns,
// is then freed exactly once, and does not wait for the rest of the event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/objects/object_internal.h"

namespace {

std::vector<std::string> &said() {
    static std::vector<std::string> v;
    return v;
}

// "go" sends a bang out of its outlet, then says its value; freed, it says "free".
struct t_talker {
    t_object ob;
    t_outlet *out;
    long value;
    t_object *victim;  // what its "bang" frees
};

void *talker_go(t_talker *x) {
    outlet_bang(x->out);
    said().push_back("value " + std::to_string(x->value));
    return nullptr;
}
void *talker_bang(t_talker *x) {
    if (x->victim) object_free(x->victim);
    if (x->victim) freeobject(x->victim);  // a second free of an object waiting is no free
    said().push_back("bang");
    return nullptr;
}
// Frees itself, then reads and writes itself, and asks whether it is still alive.
void *talker_die(t_talker *x) {
    object_free(x);
    x->value += 1;
    said().push_back("died " + std::to_string(x->value) + (rux_object_isalive(x) ? " alive" : " gone"));
    return nullptr;
}
// Calls "go" of the given object, then tells whether that object still lives.
void *talker_call(t_talker *x, t_object *other) {
    object_method(other, gensym("go"));
    said().push_back(std::string("after go ") + (rux::object_isalive(other) ? "alive" : "freed"));
    return nullptr;
}
void talker_free(t_talker *) { said().push_back("free"); }

t_class *talker_class() {
    static t_class *c = [] {
        auto m = [](auto f) { return reinterpret_cast<t_method>(f); };
        t_class *k = class_new("busytest_talker", nullptr, m(talker_free), sizeof(t_talker), nullptr, 0);
        class_addmethod(k, m(talker_go), "go", 0);
        class_addmethod(k, m(talker_bang), "bang", 0);
        class_addmethod(k, m(talker_die), "die", 0);
        class_addmethod(k, m(talker_call), "call", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

t_talker *talker(long value) {
    auto *x = static_cast<t_talker *>(object_alloc(talker_class()));
    x->out = outlet_new(x, nullptr);
    x->value = value;
    return x;
}

class ObjectBusy : public ::testing::Test {
protected:
    void SetUp() override { said().clear(); }
};

// The sender's receiver frees the sender: the sender's method goes on with its own value, and the
// free comes after it, once.
TEST_F(ObjectBusy, ASenderFreedByItsReceiverIsFreedWhenItsMethodReturns) {
    for (const char *how : {"typed", "untyped"}) {
        SCOPED_TRACE(how);
        said().clear();
        t_talker *a = talker(7);
        t_talker *b = talker(0);
        b->victim = &a->ob;
        outlet_add(a->out, b);
        if (std::string(how) == "typed")
            typedmess(&a->ob, gensym("go"), 0, nullptr);
        else
            object_method(a, gensym("go"));
        EXPECT_EQ(said(), (std::vector<std::string>{"bang", "value 7", "free"}));
        EXPECT_FALSE(rux::object_isalive(a));
        freeobject(b);
    }
}

TEST_F(ObjectBusy, AnObjectThatFreesItselfInItsMethodIsFreedAfterIt) {
    t_talker *a = talker(1);
    typedmess(&a->ob, gensym("die"), 0, nullptr);
    EXPECT_EQ(said(), (std::vector<std::string>{"died 2 gone", "free"}));
    EXPECT_FALSE(rux::object_isalive(a));
}

// Freed as soon as its own method has returned, while the method that called it still runs.
TEST_F(ObjectBusy, TheFreeDoesNotWaitForTheCaller) {
    t_talker *caller = talker(0);
    t_talker *a = talker(3);
    t_talker *b = talker(0);
    b->victim = &a->ob;
    outlet_add(a->out, b);
    object_method(caller, gensym("call"), a);
    EXPECT_EQ(said(), (std::vector<std::string>{"bang", "value 3", "free", "after go freed"}));
    freeobject(b);
    freeobject(caller);
}

// Freed outside any method, an object goes at once as before.
TEST_F(ObjectBusy, AnIdleObjectIsFreedAtOnce) {
    t_talker *a = talker(0);
    freeobject(a);
    EXPECT_EQ(said(), (std::vector<std::string>{"free"}));
    EXPECT_FALSE(rux::object_isalive(a));
}

}  // namespace
