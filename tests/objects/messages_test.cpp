// Error subscription and the error object, print and its post name, the picture holder, and
// patchbox with the withdrawn editor calls.
#include "objects_test_util.h"

#include <utility>

#include "common/stdout_capture.h"
#include "objects/classic/messages/error_subscribers.h"
#include "tools/console.h"

namespace objtest {
namespace {

// Every test starts with an empty probe record and console capture, so the expectations compare
// whole lists from heard() and lines(). Objects made with the fixture's make() or handed to own()
// are freed at TearDown if they are still alive.
class Messages : public ObjectsTest {};

// An object with a post name of its own, to post errors with.
struct t_poster {
    t_object ob;
};

// The class is built on the first call and kept in a static, so it is registered once however many
// posters are made. Each call allocates a new object that the caller has to free, here through
// own().
t_object *poster() {
    static t_class *c = [] {
        t_class *k = class_new("messages_test_poster", nullptr, nullptr, sizeof(t_poster), nullptr, 0);
        // The unary plus turns the lambda into a plain function pointer; a closure object itself
        // could not be cast to t_method.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_poster *, t_symbol **out) -> void * {
                            *out = gensym("theposter");
                            return nullptr;
                        }),
                        "postname", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

TEST_F(Messages, TheErrorObjectPutsOutWhatObjectsPost) {
    t_object *e = make("error", {num(1)});
    probe(e, 0, "e");
    t_object *p = own(poster());
    object_error(p, "something went %s", "wrong");
    error("not for subscribers");
    object_error(nullptr, "nobody's 3");
    // error() names no object and reaches no subscriber. object_error() with a null object does
    // reach them, but without the "theposter: " prefix.
    EXPECT_EQ(heard(), (std::vector<std::string>{"e:error theposter: something went wrong", "e:error nobody's 3"}));
}

TEST_F(Messages, SwitchingOnTwiceSubscribesOnce) {
    long before = rux::error_subscribercount();
    t_object *e = make("error", {num(5)});
    EXPECT_EQ(rux::error_subscribercount(), before + 1);
    send_int(e, 0, 1);
    // 2.5 is cut to 2, still non-zero, so the object stays on and the count does not move.
    send_float(e, 0, 2.5);
    EXPECT_EQ(rux::error_subscribercount(), before + 1);
    // 0.5 is cut to 0, which switches the object off.
    send_float(e, 0, 0.5);
    EXPECT_EQ(rux::error_subscribercount(), before);
    // Switched on again so that freeing the object has a subscription to take away.
    send_int(e, 0, 1);
    freeobject(e);
    EXPECT_EQ(rux::error_subscribercount(), before);
}

TEST_F(Messages, TwoErrorObjectsHearEachErrorTheLaterFirst) {
    t_object *a = make("error", {num(1)});
    t_object *b = make("error", {num(1)});
    probe(a, 0, "a");
    probe(b, 0, "b");
    object_error(nullptr, "x");
    EXPECT_EQ(heard(), (std::vector<std::string>{"b:error x", "a:error x"}));
}

// A subscriber that, hearing an error, switches off and frees the next subscriber: that one is
// not told, and nothing freed is touched.
struct t_unsubscriber {
    // Has to stay the first member, so that the struct and the t_object the kernel handles share
    // one address.
    t_object ob;
    // Freed by the "error" method, not by the fixture; may be null.
    t_object *victim;
};

TEST_F(Messages, SubscribersMayLeaveWhileAnErrorIsHandedRound) {
    static t_class *c = [] {
        t_class *k = class_new("messages_test_unsubscriber", nullptr, nullptr, sizeof(t_unsubscriber), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_unsubscriber *x, t_symbol *, long, t_atom *) -> void * {
                            heard().push_back("unsubscriber");
                            error_unsubscribe(&x->ob);
                            if (x->victim) {
                                freeobject(x->victim);
                                // Cleared after the free, so a later error could not free the same
                                // object twice.
                                x->victim = nullptr;
                            }
                            return nullptr;
                        }),
                        "error", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // Made with objtest::make, which leaves it out of the fixture's list, because the subscriber's
    // method frees it during the test.
    t_object *victim = objtest::make("error", {num(1)});
    probe(victim, 0, "victim");
    auto *u = static_cast<t_unsubscriber *>(object_alloc(c));
    own(&u->ob);
    u->victim = victim;
    // Subscribed after the victim and therefore told before it, so the victim is still waiting its
    // turn in the round when it is freed.
    error_subscribe(&u->ob);
    object_error(nullptr, "first");
    object_error(nullptr, "second");
    // One entry covers both errors: "first" reaches the unsubscriber, which leaves and frees the
    // victim, and "second" finds neither of them.
    EXPECT_EQ(heard(), (std::vector<std::string>{"unsubscriber"}));
}

TEST_F(Messages, PrintPostsUnderItsName) {
    t_object *foo = make("print", {sym("foo")});
    t_object *plain = make("print");
    t_object *five = make("print", {num(5)});
    send(foo, 0, "list", {num(1), num(2), num(3)});
    send_int(plain, 0, -7);
    send_float(five, 0, 2.5);
    send(foo, 0, "bang");
    send(foo, 0, "hello", {sym("world"), num(1)});
    // The captured text does not include the post name, and a lone float is written with six
    // decimals.
    EXPECT_EQ(lines(), (std::vector<std::string>{"1 2 3", "-7", "2.500000", "bang", "hello world 1"}));
    EXPECT_EQ(poster_of("1 2 3"), foo);
    EXPECT_STREQ(rux::object_getpostname(foo)->name, "foo");
    EXPECT_STREQ(rux::object_getpostname(plain)->name, "print");
    // A number given as the argument is turned into a name as well.
    EXPECT_STREQ(rux::object_getpostname(five)->name, "5");
    // A null object yields the empty symbol, not a null pointer, so its name can be read without a
    // check.
    EXPECT_STREQ(rux::object_getpostname(nullptr)->name, "");
}

// The sample patcher's chain: loadbang into "int 5" into "+ 3" into a plain print puts the
// line "print: 8" on standard output, the line headed with print's class name.
TEST_F(Messages, TheSampleChainPrintsEightUnderPrintsClassName) {
    t_object *lb = make("loadbang");
    t_object *five = make("int", {num(5)});
    t_object *plus = make("+", {num(3)});
    t_object *out = make("print");
    ASSERT_TRUE(lb && five && plus && out);
    const std::pair<t_object *, t_object *> cords[] = {{lb, five}, {five, plus}, {plus, out}};
    // outlet_add answers 0 on success; a missing cord would break the chain, so the test stops
    // there.
    for (auto &cord : cords) ASSERT_EQ(outlet_add(outlet_nth(cord.first, 0), cord.second), 0);
    // Echo is on just around the send, so that standard output holds nothing but the chain's own
    // line.
    rux::console_setecho(true);
    const std::string echoed = ruxtest::stdout_of([&] { send(lb, 0, "loadbang"); });
    rux::console_setecho(false);
    EXPECT_EQ(echoed, "print: 8\n");
    EXPECT_EQ(poster_of("8"), out);
}

TEST_F(Messages, PrintCutsALongListAtTheLineLimit) {
    t_object *x = make("print");
    // 1000 words of four letters with 999 spaces between them come to 4999 characters, well over
    // the 2048 checked below.
    std::vector<t_atom> many(1000, sym("abcd"));
    send(x, 0, "list", many);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_LE(lines()[0].size(), 2048u);
}

struct PictureData {
    t_handle data = nullptr;
    // Starts at -1 so that an unanswered "getpictdata" cannot pass for an empty picture, whose
    // count is 0.
    long count = -1;
};

PictureData picture_data(t_object *x) {
    PictureData d;
    object_method(x, gensym("getpictdata"), &d.data, &d.count);
    return d;
}

// Goes through the handle to its current block. There is no range check: the handle must be set
// and i must be below d.count.
uint32_t word(const PictureData &d, long i) { return reinterpret_cast<uint32_t *>(*d.data)[i]; }

TEST_F(Messages, APictureIsByteSwappedWhenItsLastWordArrives) {
    t_object *x = make("picture");
    ASSERT_NE(x, nullptr);
    // A new picture leaves itself in the thing of #K.
    EXPECT_EQ(gensym("#K")->thing, x);
    send(x, 0, "set", {num(0), num(1)});  // before "replace": nothing
    EXPECT_EQ(picture_data(x).count, 0);
    send(x, 0, "replace", {num(2)});
    send(x, 0, "set", {num(0), num(1)});
    PictureData d = picture_data(x);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(word(d, 0), 1u);
    // Index 1 is the last of two words, so its arrival swaps the whole block: word 0 goes from
    // 0x00000001 to 0x01000000. Until then word 0 read back as plain 1.
    send(x, 0, "set", {num(1), num(2)});
    d = picture_data(x);
    EXPECT_EQ(word(d, 0), 0x01000000u);
    EXPECT_EQ(word(d, 1), 0x02000000u);
}

TEST_F(Messages, APictureDropsWordsOutsideItsData) {
    t_object *x = make("picture");
    send(x, 0, "replace", {num(3)});
    // The first number is the start index: 7 falls at -2 and 8 at -1, both dropped, and 9 lands at
    // 0. The last word has not arrived, so 9 is still unswapped.
    send(x, 0, "set", {num(-2), num(7), num(8), num(9)});
    PictureData d = picture_data(x);
    EXPECT_EQ(word(d, 0), 9u);
    EXPECT_EQ(word(d, 1), 0u);
    // 5 lands at index 2, the last word, and sets off the swap to 0x05000000; 6 and 7 would fall
    // at 3 and 4 and are dropped.
    send(x, 0, "set", {num(2), num(5), num(6), num(7)});
    d = picture_data(x);
    EXPECT_EQ(word(d, 2), 0x05000000u);
    // A negative count is taken as 0.
    send(x, 0, "replace", {num(-4)});
    EXPECT_EQ(picture_data(x).count, 0);
    send(x, 0, "set", {num(0), num(1)});
    EXPECT_EQ(picture_data(x).count, 0);
}

TEST_F(Messages, APictureCannotBeDrawnHere) {
    t_object *x = make("picture");
    // A non-null marker that is never dereferenced, so the null checked below must have been
    // written by the method.
    t_jsurface *surface = reinterpret_cast<t_jsurface *>(1);
    object_method(x, gensym("getpictsurface"), &surface);
    EXPECT_EQ(surface, nullptr);
}

struct Call {
    void *patcher;
    short v[8];
};
// Global because patchbox takes a plain function, which has no other place to leave what it was
// given.
Call g_call;

void *creator(void *patcher, short a, short b, short c, short d, short e, short f, short g, short h) {
    g_call = {patcher, {a, b, c, d, e, f, g, h}};
    // A marker value, to show that patchbox hands back the creator's own result.
    return reinterpret_cast<void *>(0x1234);
}

TEST_F(Messages, PatchboxFillsTheEightNumbers) {
    int patcher = 0;
    t_atom two[2] = {num(10), num(20)};
    EXPECT_EQ(patchbox(&patcher, creator, 2, two, 77), reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(g_call.patcher, &patcher);
    // The two atoms fill the first places, the last argument of patchbox, 77, fills the third, and
    // the rest are 0.
    EXPECT_EQ(std::vector<short>(g_call.v, g_call.v + 8), (std::vector<short>{10, 20, 77, 0, 0, 0, 0, 0}));
    patchbox(&patcher, creator, 0, nullptr, 60);
    // Without atoms the first two numbers fall back to 50.
    EXPECT_EQ(std::vector<short>(g_call.v, g_call.v + 8), (std::vector<short>{50, 50, 60, 0, 0, 0, 0, 0}));
    t_atom mixed[6] = {num(1), sym("x"), num(3), num(4), flt(5), num(6)};
    patchbox(&patcher, creator, 6, mixed, 60);
    // The symbol in second place sends both of the first two numbers to 50, although the first was
    // a valid 1. The float in fifth place counts as 0, while the 6 after it is kept.
    EXPECT_EQ(std::vector<short>(g_call.v, g_call.v + 8), (std::vector<short>{50, 50, 3, 4, 0, 6, 0, 0}));
}

TEST_F(Messages, TheEditorCallsAreWithdrawn) {
    // Null arguments are enough, since the calls are expected to do no more than post their line,
    // with ed_new also returning null.
    EXPECT_EQ(ed_new(nullptr), nullptr);
    ed_settext(nullptr, nullptr, 0);
    ed_vis(nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{"ed_new: no longer supported", "ed_settext: no longer supported",
                                                 "ed_vis: no longer supported"}));
}

}  // namespace
}  // namespace objtest
