// The movie component class: one open component instance shared by users known by keys, the
// instance, value, count and world of a key, ownership by "access", and the instances closed
// when the object is freed.
#include <vector>

#include "movie_test_util.h"
#include "qt_double.h"

#include "pxm_attr.h"
#include "pxm_object.h"
#include "matrix/movie/pxm_qt_component.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

namespace mv = plat::movie;

using MovieComponent = qttest::Started;

// The null first argument starts the search at the beginning, so this gives the first video
// output, or null when there is none.
mv::Component video_output() {
    return pxm::qt().component_next(nullptr, mv::ComponentDescription{mv::kVideoOutput, 0, 0, 0, 0});
}

// The value is what the object later answers as the instance name of its keys, and as its owner.
void *make(mv::Component c, long value) {
    return pxm_object_new(gensym("pxm_qt_component"), pxm::pxm_of(c), value);
}

// Messages answer through a pointer-sized result, so numbers are read back out of the pointer. For
// "getinstance" the number is only good for a test against 0.
long ask(void *x, const char *message, void *key) {
    return static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym(message), key)));
}

// A client that counts the notifications it hears.
std::vector<t_symbol *> g_heard;
void *heard(t_object *, t_symbol *, t_symbol *msg, void *, void *) {
    g_heard.push_back(msg);
    return nullptr;
}
t_object *listener() {
    // The static local registers the class once for the whole process, however many listeners the
    // tests make.
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxmtest_component_listener", nullptr, nullptr, sizeof(t_object), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(heard), "notify", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

TEST_F(MovieComponent, ANewObjectKnowsNoKey) {
    ASSERT_NE(video_output(), nullptr);
    void *x = make(video_output(), 7);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(pxm_object_classname(x), gensym("pxm_qt_component"));
    EXPECT_EQ(ask(x, "class_pxm_qt_component", nullptr), 1);
    int key = 0;
    // A key that was never added answers 0 to each of these and is not an error.
    for (const char *m : {"getcount", "getinstance", "getinstancename", "getgworld"}) EXPECT_EQ(ask(x, m, &key), 0) << m;
    EXPECT_EQ(ask(x, "getowner", nullptr), 0);
    EXPECT_EQ(ask(x, "is_owner", &key), 0) << "the owner 0 is not the key";
    // A null key gives -1, which sets it apart from the 0 of a key that does not own.
    EXPECT_EQ(ask(x, "is_owner", nullptr), -1);
    EXPECT_EQ(ask(nullptr, "getowner", nullptr), 0);
    // "name" is the code's to set.
    EXPECT_EQ(pxm_attr_setsym(x, gensym("name"), gensym("vout")), PXM_ERR_NONE);
    EXPECT_EQ(pxm_attr_getsym(x, gensym("name")), gensym("vout"));
    pxm_object_free(x);
    EXPECT_EQ(make(nullptr, 1), nullptr) << "no component";
}

TEST_F(MovieComponent, AccessNotifiesAndMakesTheKeysValueTheOwner) {
    void *x = make(video_output(), 7);
    ASSERT_NE(x, nullptr);
    t_object *client = listener();
    ASSERT_EQ(object_attach_byptr_register(client, x, gensym("nobox")), RUX_ERR_NONE);
    int stranger = 0, member = 0;
    // Cleared after attaching, so that only what "access" sends is counted; the list is shared by
    // the whole file.
    g_heard.clear();
    pxm_object_method(x, gensym("access"), &stranger);
    EXPECT_EQ(g_heard, std::vector<t_symbol *>{gensym("qtcomponent_accessed")}) << "even for a key no node holds";
    EXPECT_EQ(ask(x, "getowner", nullptr), 0) << "the owner stays";
    // A key that is its own value owns when the owner equals it.
    EXPECT_EQ(ask(x, "is_owner", &stranger), 0);

    ASSERT_NE(pxm::qt_component_add_key(x, &member), nullptr);
    EXPECT_NE(ask(x, "getinstance", &member), 0);
    // The key takes the value 7 given to make, and its count starts at 0. Adding a key does not
    // make it the owner; only "access" does that.
    EXPECT_EQ(ask(x, "getinstancename", &member), 7);
    EXPECT_EQ(ask(x, "getcount", &member), 0);
    EXPECT_EQ(ask(x, "is_owner", &member), 0);
    pxm_object_method(x, gensym("access"), &member);
    // The owner is the key's value, 7, not the key's address. The check below therefore has to
    // look up the value of the key before it compares.
    EXPECT_EQ(ask(x, "getowner", nullptr), 7);
    EXPECT_EQ(ask(x, "is_owner", &member), 1);
    EXPECT_EQ(ask(x, "is_owner", &stranger), 0);
    EXPECT_EQ(g_heard.size(), 2u);
    // The client detaches while both objects are alive, so freeing x cannot notify a listener that
    // is already gone.
    object_detach_byptr(client, x);
    object_free(client);
    pxm_object_free(x);
}

TEST_F(MovieComponent, ClearingMakesTheWorldBeAskedForAgain) {
    qttest::Double dbl;
    // Declared after the double, so it ends first and the double is never in force once destroyed.
    qttest::Use use(dbl);
    void *x = make(video_output(), 3);
    ASSERT_NE(x, nullptr);
    int key = 0;
    pxm::qt_component_add_key(x, &key);
    void *world = pxm_object_method(x, gensym("getgworld"), &key);
    EXPECT_NE(world, nullptr);
    EXPECT_EQ(pxm_object_method(x, gensym("getgworld"), &key), world);
    // Two requests have reached the framework only once, so the second was answered from the
    // stored world. After "clear_misc" the next request asks again, which makes 2.
    EXPECT_EQ(dbl.world_calls, 1) << "kept once asked for";
    pxm_object_method(x, gensym("clear_misc"), &key);
    EXPECT_NE(pxm_object_method(x, gensym("getgworld"), &key), nullptr);
    EXPECT_EQ(dbl.world_calls, 2);
    // Freed inside the test while the double is still in force, so that the closing is counted
    // there.
    pxm_object_free(x);
    EXPECT_EQ(dbl.closed, 1) << "freeing closes the instance";
}

}  // namespace
