// Objects: allocation, freeing, untyped calls and the retain count.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"

namespace {

// Counts runs of counter_free. SetUp sets it back to 0, so a test can compare it with an exact
// number whatever earlier tests freed.
int g_freed = 0;

struct t_counter {
    // The header has to stay first: the tests and the kernel use one address both as t_counter and
    // as t_object.
    t_object ob;
    long count;
    double last;
    // counter_class passes this field's offset to the class, and object_alloc then fills the
    // pointer in.
    t_hashtab *obex;
};

// Finds the class by name, so counter_class has to have run before the first creation. A failed
// lookup is not kept: c stays null and the next call looks again.
void *counter_new(long start) {
    static t_class *c = nullptr;
    if (!c) {
        c = class_findbyname(gensym("nobox"), gensym("object_test_counter"));
    }
    auto *x = static_cast<t_counter *>(object_alloc(c));
    if (x) x->count = start;
    return x;
}

// Only counts. Returning from here does not end the object's memory; the kernel does that after
// the call.
void *counter_free(t_counter *) {
    ++g_freed;
    return nullptr;
}

// Returns the new count inside the pointer-sized result, so a test can check the return path of an
// untyped call as well as its arguments.
void *counter_add(t_counter *x, long n) {
    x->count += n;
    return reinterpret_cast<void *>(x->count);
}

// The double sits between two words on purpose: a caller that misplaced it could also hand over a
// wrong c, and count would not come out as a + c.
void *counter_mix(t_counter *x, long a, double b, long c) {
    x->count = a + c;
    x->last = b;
    return nullptr;
}

// With the receiver this makes nine words, more than the usual 64-bit calling conventions pass in
// registers, so the last ones travel on the stack.
void *counter_many(t_counter *x, long a, long b, long c, long d, long e, long f, long g, long h) {
    x->count = a + b + c + d + e + f + g + h;
    return nullptr;
}

// The static initializer builds and registers the class once per process, since a registered class
// stays under its name for all later tests.
t_class *counter_class() {
    static t_class *c = [] {
        t_class *k = class_new("object_test_counter", reinterpret_cast<t_method>(counter_new),
                               reinterpret_cast<t_method>(counter_free), sizeof(t_counter), nullptr, A_DEFLONG, 0);
        class_obexoffset_set(k, offsetof(t_counter, obex));
        class_addmethod(k, reinterpret_cast<t_method>(counter_add), "add", A_LONG, 0);
        // A_CANT closes mix and many to typed calls. They are reached through object_method only,
        // and TypedCallsByEntry relies on the refusal.
        class_addmethod(k, reinterpret_cast<t_method>(counter_mix), "mix", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(counter_many), "many", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Objects : public ::testing::Test {
protected:
    // Defines the class before the test body, so that creation by name also works when a single
    // test is run alone.
    void SetUp() override {
        counter_class();
        g_freed = 0;
    }
};

TEST_F(Objects, AllocationFillsTheHeaderAndZeroes) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.magic, OBJ_MAGIC);
    // Slot 0 of a class's message list is a header, not a method, so an object points at slot 1.
    EXPECT_EQ(x->ob.messlist, counter_class()->messlist + 1);
    EXPECT_EQ(x->count, 0);
    EXPECT_NE(x->obex, nullptr) << "classes with an obex offset get their storage";
    EXPECT_EQ(object_class(x), counter_class());
    EXPECT_EQ(object_classname(x), gensym("object_test_counter"));
    EXPECT_EQ(object_classname_compare(x, gensym("object_test_counter")), 1);
    EXPECT_EQ(object_classname_compare(x, nullptr), 0);
    EXPECT_EQ(object_classname(nullptr), gensym(""));
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(object_alloc(nullptr), nullptr);
}

TEST_F(Objects, CreationByName) {
    // The argument is a long literal because the call is untyped: counter_new reads a whole word,
    // and nothing converts an int on the way.
    auto *x = static_cast<t_counter *>(object_new(gensym("nobox"), gensym("object_test_counter"), 7L));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->count, 7);
    object_free(x);
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 9;
    auto *y = static_cast<t_counter *>(object_new_typed(gensym("nobox"), gensym("object_test_counter"), 1, &a));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->count, 9);
    // No atoms are given, so the array may be null. A_DEFLONG makes the missing start 0, where
    // A_LONG would make it a required argument.
    auto *z = static_cast<t_counter *>(object_new_typed(gensym("nobox"), gensym("object_test_counter"), 0, nullptr));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->count, 0) << "default argument";
    object_free(y);
    object_free(z);
    EXPECT_EQ(object_new(gensym("nobox"), gensym("object_test_no_such_class")), nullptr);
}

TEST_F(Objects, ObjectMethodForwardsWordsAndDoubles) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    // The object starts zeroed, so 0 + 5 comes back as the pointer value 5.
    EXPECT_EQ(object_method(x, gensym("add"), 5L), reinterpret_cast<void *>(5));
    // Here a = 2 and c = 40 give 42. 0.75 has an exact binary form, so it has to arrive unchanged.
    object_method(x, gensym("mix"), 2L, 0.75, 40L);
    EXPECT_EQ(x->count, 42);
    EXPECT_DOUBLE_EQ(x->last, 0.75);
    // 1 + 2 + ... + 8 = 36. If the 8 on the stack were lost, the sum would be 28 or some stray
    // value.
    object_method(x, gensym("many"), 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L);
    EXPECT_EQ(x->count, 36);
    EXPECT_EQ(object_method(x, gensym("nosuch")), nullptr);
    object_free(x);
}

TEST_F(Objects, ObjectMethodReportsBadCalls) {
    ruxtest::ConsoleCapture console;
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    EXPECT_EQ(object_method(x, nullptr), nullptr);
    EXPECT_TRUE(console.contains("trying to call NULL method"));
    EXPECT_EQ(object_method(nullptr, gensym("add")), nullptr);
    EXPECT_TRUE(console.contains("method add called on invalid object"));
    object_free(x);
}

TEST_F(Objects, DefaultGetvalueofNamesTheClass) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    // The count of 0 and the null array ask the callee to allocate the atoms. The caller then owns
    // them and releases them with sysmem_freeptr.
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(object_getvalueof(x, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].a_type, A_SYM);
    EXPECT_STREQ(av[0].a_w.w_sym->name, "object (object_test_counter)");
    sysmem_freeptr(av);
    EXPECT_EQ(object_getvalueof(x, nullptr, &av), RUX_ERR_INVALID_PTR);
    object_free(x);
}

TEST_F(Objects, TypedCallsByEntry) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    t_atom rv;
    // Calls through the method entry instead of a lookup by name. A refused call runs nothing, so
    // count stays 0, yet it still sets rv to A_NOTHING.
    EXPECT_EQ(object_method_typedfun(x, class_mess(counter_class(), gensym("mix")), gensym("mix"), 0, nullptr, &rv), -1)
        << "code 9 is never called";
    EXPECT_EQ(x->count, 0);
    EXPECT_EQ(rv.a_type, A_NOTHING);
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 3;
    // The result pointer may be null when the caller does not want the return value.
    EXPECT_EQ(object_method_typed(x, gensym("add"), 1, &a, nullptr), 0);
    EXPECT_EQ(x->count, 3);
    EXPECT_EQ(object_method_typed(x, gensym("absent"), 1, &a, nullptr), -1);
    object_free(x);
}

TEST_F(Objects, FreeingChecksTheObject) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(object_free(nullptr), RUX_ERR_INVALID_PTR);
    // A zeroed struct on the stack has no method list, so the free has to stop before it runs a
    // method or releases memory.
    t_counter fake{};
    EXPECT_EQ(object_free(&fake), RUX_ERR_INVALID_PTR) << "no method list";
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    object_free(x);
    EXPECT_EQ(g_freed, 1);
    freeobject(x);  // already freed: reported, nothing run twice
    EXPECT_EQ(g_freed, 1);
    char text[64];
    // The report prints the object's address in hexadecimal, so the expected text is built from x
    // itself. Only the pointer value is used here, not the memory behind it.
    std::snprintf(text, sizeof(text), "freeobject: %lx: bad object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
    EXPECT_TRUE(console.contains(text));
}

TEST_F(Objects, RetainedObjectsOutliveOneFree) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    // The retain takes a second hold on the object. object_free then gives up one hold without
    // running counter_free, and object_release gives up the last one, which runs it.
    EXPECT_EQ(object_retain(&x->ob), 0);
    object_free(x);
    EXPECT_EQ(g_freed, 0);
    EXPECT_TRUE(rux::object_isalive(x));
    EXPECT_EQ(object_release(&x->ob), 0);
    EXPECT_EQ(g_freed, 1);
    EXPECT_FALSE(rux::object_isalive(x));
}

TEST_F(Objects, ObexStorage) {
    auto *x = static_cast<t_counter *>(object_alloc(counter_class()));
    t_symbol *value = gensym("stored");
    // The value is a symbol, not an object, so it is stored flagged as data; the test needs only
    // the same pointer back.
    EXPECT_EQ(object_obex_storeflags(x, gensym("key"), reinterpret_cast<t_object *>(value), ITEM_FLAG_DATA), 0);
    t_object *out = nullptr;
    EXPECT_EQ(object_obex_lookup(x, gensym("key"), &out), 0);
    EXPECT_EQ(out, reinterpret_cast<t_object *>(value));
    // out still holds the pointer from the lookup before. A failed lookup has to overwrite it with
    // null, or a caller could take the old value for a result.
    EXPECT_EQ(object_obex_lookup(x, gensym("nokey"), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object_obex_lookup(x, gensym("key"), nullptr), -1);
    object_free(x);
}

TEST_F(Objects, BridgeIsUnavailableWithoutTheMatrixLibrary) { EXPECT_EQ(pixmo_bridge_resolve(), 0); }

void *bridge_stub(void *) { return nullptr; }

// An object bound to "pixmo" that has nine of the ten bridge methods: the bridge stays off, at
// every try.
TEST_F(Objects, NineOfTheTenBridgeMethodsNeverEnableTheBridge) {
    static t_class *c = [] {
        t_class *k = class_new("object_test_ninebridge", nullptr, nullptr, sizeof(t_object), nullptr, A_CANT, 0);
        // Leaving one name out is the point of the list. With a tenth method added, the
        // expectation of 0 below would no longer test an incomplete set.
        for (const char *name : {"exp_pxm_object_method", "exp_pxm_object_getmethod", "exp_pxm_object_findregistered",
                                 "exp_rux_pxm_obex_pxmob_get", "exp_rux_pxm_method_is_attr",
                                 "exp_rux_pxm_obex_attrlist_get", "exp_pxm_mop_ioproc_tosym", "exp_rux_pxm_classex_get",
                                 "exp_rux_pxm_usurp_method"})
            class_addmethod(k, reinterpret_cast<t_method>(bridge_stub), name, A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *nine = static_cast<t_object *>(object_alloc(c));
    t_symbol *pixmo = gensym("pixmo");
    // A symbol is shared by the whole process, so its binding is saved here and put back before
    // nine is freed. Otherwise later tests would find a dangling pointer under the name.
    void *saved = pixmo->thing;
    pixmo->thing = nine;
    EXPECT_EQ(pixmo_bridge_resolve(), 0);
    // The second try shows that methods found by the first are not remembered as a complete set.
    EXPECT_EQ(pixmo_bridge_resolve(), 0);
    pixmo->thing = saved;
    object_free(nine);
}

TEST_F(Objects, TheLiveObjectQueryNeverReadsAFreedObject) {
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("object_test_counter"), 0L));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rux_object_isalive(x), 1);
    EXPECT_EQ(rux_object_isalive(nullptr), 0);
    t_object fake{};
    fake.magic = OBJ_MAGIC;
    EXPECT_EQ(rux_object_isalive(&fake), 0) << "the magic word alone makes no object";
    object_free(x);
    // x is dangling here, so the answer has to come from the registry of addresses and not from
    // the object's header.
    EXPECT_EQ(rux_object_isalive(x), 0);
}

}  // namespace
