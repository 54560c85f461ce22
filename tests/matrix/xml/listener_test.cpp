// Listeners: attaching to a named library object (also one that appears later), following it
// across its freeing, and the messages and atoms their callbacks receive.
#include "xml_test_util.h"

#include <cstdint>

#include "app/startup/main_idletick.h"
#include "pxm_attr.h"
#include "pxm_listener.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "common/unique_name.h"

namespace {

using namespace pxmtest;

// One callback, with its names and atoms copied, so the checks do not depend on the arguments
// staying valid after the call.
struct Heard {
    std::string subject, msg;
    std::vector<t_atom> atoms;
};

// A shared list rather than a fixture member, because record is a plain function and ignores its
// data pointer. SetUp empties it for each test.
std::vector<Heard> &heard() {
    static std::vector<Heard> h;
    return h;
}

// A null subject or message is stored as an empty string, and a count of zero gives an empty atom
// list.
void record(void *, t_symbol *subject, t_symbol *msg, long ac, t_atom *av) {
    heard().push_back({subject ? subject->name : "", msg ? msg->name : "", std::vector<t_atom>(av, av + ac)});
}

int g_cleanups = 0;
void *g_cleaned = nullptr;
void cleanup(void *data) {
    ++g_cleanups;
    g_cleaned = data;
}

class Listener : public Library {
protected:
    rux::SchedHarness harness;

    void SetUp() override {
        heard().clear();
        g_cleanups = 0;
        // A fresh name per test keeps a listener from finding an object that another test
        // registered.
        name_ = gensym(ruxtest::unique_name("listened").c_str());
    }

    void *listen(t_symbol *name) {
        t_atom a;
        atom_setsym(&a, name);
        // The subject's name goes in as a creation argument, so the search starts before the
        // callback is set on the next line.
        void *x = pxm_object_new(gensym("pxm_listener"), gensym("pxm_listener"), 1L, &a);
        pxm_object_method(x, gensym("setcallback"), record);
        return x;
    }
    // A library object registered under the test's name.
    void *subject() {
        void *s = pxm_object_new(gensym("pxm_linklist"));
        // Registration answers the object to use, so the tests keep this pointer rather than s.
        return pxm_object_register(s, name_);
    }
    // Lets the scheduler run for `ms` milliseconds, with the main thread's queue after each.
    void run(int ms) { harness.run(ms, 1); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Heard &h : heard()) out.push_back(h.msg);
        return out;
    }

    t_symbol *name_ = nullptr;
};

TEST_F(Listener, FollowsANamedObjectThatExistsAlready) {
    void *s = subject();
    // The subject is there already, so the listener attaches while it is made. No scheduler time
    // passes before the first notification.
    void *x = listen(name_);
    pxm_object_notify(s, gensym("hello"), nullptr);
    ASSERT_EQ(messages(), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(heard()[0].subject, name_->name);
    EXPECT_TRUE(heard()[0].atoms.empty());
    // Once freed, the listener must be off the subject's list, or the next notification would call
    // into a dead object.
    pxm_object_free(x);
    pxm_object_notify(s, gensym("later"), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"hello"}));
    pxm_object_free(s);
}

TEST_F(Listener, AttachesWithinOnePollPeriodAfterTheNameAppears) {
    void *x = listen(name_);
    // The listener first searches in vain for a while. The 101 ms after the subject appears then
    // cover one full period of up to 100 ms, wherever in the period it came.
    run(150);
    void *s = subject();
    run(101);
    pxm_object_notify(s, gensym("attached"), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"attached"}));
    pxm_object_free(x);
    pxm_object_free(s);
}

TEST_F(Listener, AFreedSubjectIsToldAndTheNextObjectOfTheNameIsFollowed) {
    void *x = listen(name_);
    void *first = subject();
    run(101);
    pxm_object_free(first);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(messages().front(), "free");
    // The listener goes back to searching by itself: the second object is found under the same
    // name without setting the name again.
    void *second = subject();
    run(101);
    pxm_object_notify(second, gensym("again"), nullptr);
    // Only the last message is compared, since the "free" of the first subject is still in the
    // list.
    EXPECT_EQ(messages().back(), "again");
    pxm_object_free(second);
    pxm_object_free(x);
}

TEST_F(Listener, PollTimesBelowTwoAreRaisedToTwoAndLongerOnesKept) {
    void *x = listen(name_);
    pxm_attr_setlong(x, gensym("polltime"), 500);
    // Setting the name again, even to the same one, starts a new search with the poll time just
    // set.
    pxm_attr_setsym(x, gensym("subjectname"), name_);
    run(3);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("polltime")), 500);
    void *s = subject();
    // About 403 ms have passed since the search began, less than the period of 500, so "too soon"
    // is lost. The next 101 ms bring it to about 504, past the poll.
    run(400);
    pxm_object_notify(s, gensym("too soon"), nullptr);
    run(101);
    pxm_object_notify(s, gensym("in time"), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"in time"}));
    pxm_object_free(s);

    // 0 is stored as 2, which the attribute then reports. Running 3 ms is therefore enough for one
    // poll.
    pxm_attr_setlong(x, gensym("polltime"), 0);
    pxm_attr_setsym(x, gensym("subjectname"), name_);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("polltime")), 2);
    s = subject();
    run(3);
    pxm_object_notify(s, gensym("quick"), nullptr);
    EXPECT_EQ(messages().back(), "quick");
    pxm_object_free(s);
    pxm_object_free(x);
}

TEST_F(Listener, TheEmptyNameDetachesAndStopsPolling) {
    void *s = subject();
    void *x = listen(name_);
    pxm_attr_setsym(x, gensym("subjectname"), gensym(""));
    pxm_object_notify(s, gensym("ignored"), nullptr);
    // Neither this freeing nor the later object with the old name may be heard. The final check
    // for an empty list covers both.
    pxm_object_free(s);
    run(200);
    s = subject();
    run(200);
    pxm_object_notify(s, gensym("still ignored"), nullptr);
    EXPECT_TRUE(heard().empty());
    pxm_object_free(s);
    pxm_object_free(x);
}

TEST_F(Listener, ATypedMessageValueArrivesAsItsMessageAndAtoms) {
    void *s = subject();
    void *x = listen(name_);
    t_atom value[3];
    atom_setsym(value, gensym("pos"));
    atom_setlong(value + 1, 1);
    atom_setlong(value + 2, 2);
    t_atomarray *data = atomarray_new(3, value);
    // The first atom becomes the message name and the two behind it the arguments. The word
    // "typedmess" itself does not reach the callback.
    pxm_object_notify(s, gensym("typedmess"), data);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].msg, "pos");
    ASSERT_EQ(heard()[0].atoms.size(), 2u);
    EXPECT_EQ(heard()[0].atoms[0].a_type, A_LONG);
    EXPECT_EQ(heard()[0].atoms[0].a_w.w_long, 1);
    EXPECT_EQ(heard()[0].atoms[1].a_w.w_long, 2);
    // The sender keeps ownership of the atom array and frees it after the notification.
    object_free(data);
    pxm_object_free(x);
    pxm_object_free(s);
}

TEST_F(Listener, AnAttributeChangeArrivesWithTheAttributesName) {
    Probe *p = make_probe("watched");
    pxm_object_register(p, name_);
    void *x = listen(name_);
    // Setting the attribute is enough to notify. The callback gets the attribute's name but not
    // its new value.
    pxm_attr_setfloat(p, gensym("gain"), 0.5f);
    ASSERT_EQ(messages(), (std::vector<std::string>{"attr_modified"}));
    ASSERT_EQ(heard()[0].atoms.size(), 1u);
    EXPECT_EQ(atom_getsym(&heard()[0].atoms[0]), gensym("gain"));
    pxm_object_free(x);
    pxm_object_free(p);
}

// A sender of "mouseout" answers "get_mouse_info" with its record.
t_pxm_mouse_info g_mouse;
// Hands out a pointer to the static record, which therefore stays valid after the call returns.
void *answer_mouse(void *, t_pxm_mouse_info **out) {
    *out = &g_mouse;
    return nullptr;
}

TEST_F(Listener, AMouseOutArrivesAsTheSendersMessageAndEightAtoms) {
    // Static, so that the class is made once even if the test repeats. Its constructor is a stub
    // that is not needed, because the sender comes from object_alloc.
    static t_class *const c = [] {
        t_class *k = pxm_class_new("xmltest_mouser", reinterpret_cast<t_method>(+[]() -> void * {
                                       return nullptr;
                                   }),
                                   nullptr, sizeof(t_object), A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(answer_mouse), "get_mouse_info", A_CANT, 0);
        return k;
    }();
    auto *sender = static_cast<t_object *>(object_alloc(c));
    pxm_object_register(sender, name_);
    // Atom i holds i * 10, so the 70 in the last place shows that all eight arrive in order.
    for (int i = 0; i < 8; ++i) atom_setlong(&g_mouse.atoms[i], i * 10);
    g_mouse.message = gensym("mouseleft");
    void *x = listen(name_);
    // The notification carries no data. The listener has to ask the sender for its record while
    // the message is delivered.
    pxm_object_notify(sender, gensym("mouseout"), nullptr);
    ASSERT_EQ(messages(), (std::vector<std::string>{"mouseleft"}));
    ASSERT_EQ(heard()[0].atoms.size(), 8u);
    EXPECT_EQ(heard()[0].atoms[7].a_w.w_long, 70);
    pxm_object_free(x);
    object_free(sender);
}

TEST_F(Listener, FreeingCallsTheCleanupWithTheData) {
    void *x = listen(name_);
    int data = 0;
    pxm_object_method(x, gensym("setcbdata"), &data);
    pxm_object_method(x, gensym("setcleanup"), cleanup);
    EXPECT_EQ(pxm_object_method(x, gensym("getcbdata")), &data);
    pxm_object_free(x);
    // Exactly one call, with the same pointer that was set. The data is a local variable, so the
    // listener must not free it.
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(g_cleaned, &data);
}

}  // namespace
