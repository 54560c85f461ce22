// Typed message dispatch: argument checking, conversion and the calling rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "kernel/kernel_test_util.h"

namespace {

// What the last called method received, as text.
std::string g_called;

// Reads the name without a null check, so a method that calls it needs a real symbol. An omitted
// A_DEFSYM argument must therefore arrive as a symbol too, not as null.
std::string sym(void *s) { return static_cast<t_symbol *>(s)->name; }

struct t_probe {
    t_object ob;
};

// Each method writes a tag and its arguments into g_called, and the cases compare that text. The
// parameters must match the types registered in probe_class, because the cast there hides any
// mismatch from the compiler. A_FLOAT arrives as a double, which std::to_string prints with six
// decimals: 1.5 gives "1.500000".
void *m_l(t_probe *, long a) { g_called = "l " + std::to_string(a); return nullptr; }
void *m_f(t_probe *, double a) { g_called = "f " + std::to_string(a); return nullptr; }
void *m_s(t_probe *, t_symbol *a) { g_called = "s " + sym(a); return nullptr; }
// Records only whether an object arrived, 1 or 0, since an address would differ from run to run.
void *m_o(t_probe *, t_object *a) { g_called = "o " + std::to_string(a != nullptr); return nullptr; }
void *m_lf(t_probe *, long a, double b) { g_called = "lf " + std::to_string(a) + " " + std::to_string(b); return nullptr; }
void *m_fl(t_probe *, double a, long b) { g_called = "fl " + std::to_string(a) + " " + std::to_string(b); return nullptr; }
void *m_sf(t_probe *, t_symbol *a, double b) { g_called = "sf " + sym(a) + " " + std::to_string(b); return nullptr; }
void *m_fs(t_probe *, double a, t_symbol *b) { g_called = "fs " + std::to_string(a) + " " + sym(b); return nullptr; }
void *m_ff(t_probe *, double a, double b) { g_called = "ff " + std::to_string(a) + " " + std::to_string(b); return nullptr; }
void *m_fff(t_probe *, double a, double b, double c) {
    g_called = "fff " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    return nullptr;
}
void *m_lfs(t_probe *, long a, double b, t_symbol *c) {
    g_called = "lfs " + std::to_string(a) + " " + std::to_string(b) + " " + sym(c);
    return nullptr;
}
void *m_sfl(t_probe *, t_symbol *a, double b, long c) {
    g_called = "sfl " + sym(a) + " " + std::to_string(b) + " " + std::to_string(c);
    return nullptr;
}
void *m_ffl(t_probe *, double a, double b, long c) {
    g_called = "ffl " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    return nullptr;
}
// Five and more words: the larger frame.
void *m_lllll(t_probe *, long a, long b, long c, long d, long e) {
    g_called = "lllll " + std::to_string(a + b + c + d + e);
    return nullptr;
}
// Six words beside the receiver: one more than the argument registers hold.
void *m_llllll(t_probe *, long a, long b, long c, long d, long e, long f) {
    // Joining the digits rather than adding them makes the order visible: 1 to 6 must give
    // "123456", and a swapped pair would show.
    g_called = "6l " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d) + std::to_string(e) +
               std::to_string(f);
    return nullptr;
}
// Has eight parameters but is registered with seven longs. The case expects the undeclared last
// one to arrive as 0, hence "12345670".
void *m_llllllll(t_probe *, long a, long b, long c, long d, long e, long f, long g, long h) {
    g_called = "8l " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d) + std::to_string(e) +
               std::to_string(f) + std::to_string(g) + std::to_string(h);
    return nullptr;
}
// The floats are added up, 1 to 6 giving 21, and the trailing long is recorded apart, so it must
// not be lost or mixed up behind the six floats.
void *m_ffffffl(t_probe *, double a, double b, double c, double d, double e, double f, long g) {
    g_called = "6fl " + std::to_string(a + b + c + d + e + f) + " " + std::to_string(g);
    return nullptr;
}
// The body should never run: the case expects "message too long". As seven longs and six floats
// with a long are both accepted, it is the seventh float that goes too far.
void *m_fffffff(t_probe *, double, double, double, double, double, double, double) {
    g_called = "7f";
    return nullptr;
}
// Floats stand fourth and sixth among symbols and longs, so each argument must reach the right
// parameter although integers and floating-point values are passed in different registers.
void *m_sllfsf(t_probe *, t_symbol *a, long b, long c, double d, t_symbol *e, double f) {
    g_called = "sllfsf " + sym(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " " +
               sym(e) + " " + std::to_string(f);
    return nullptr;
}
// Exists to be refused: its case expects an unknown argument combination, and g_called must stay
// empty.
void *m_of(t_probe *, t_object *, double) {
    g_called = "of";
    return nullptr;
}
// The brackets make an empty symbol visible, so an omitted third argument reads as "[]".
void *m_defaults(t_probe *, long a, double b, t_symbol *c) {
    g_called = "defaults " + std::to_string(a) + " " + std::to_string(b) + " [" + sym(c) + "]";
    return nullptr;
}
void *m_gimme(t_probe *, t_symbol *s, long ac, t_atom *av) {
    g_called = "gimme " + sym(s) + " " + std::to_string(ac);
    return nullptr;
}
// Records the selector because this method stands in for any unknown message and must learn which
// one was sent.
void *m_anything(t_probe *, t_symbol *s, long ac, t_atom *) {
    g_called = "anything " + sym(s) + " " + std::to_string(ac);
    return nullptr;
}
// Returns a recognisable non-null value, so a test can tell that the method's own result came back
// through typedmess.
void *m_result(t_probe *) { return reinterpret_cast<void *>(42); }

t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("typedmess_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        // class_addmethod reads its types up to a zero, so the list is padded with zeros to eight
        // entries. That leaves room for at most seven real types; an eighth would take the place
        // of the terminator.
        auto add = [k](void *fn, const char *sel, std::initializer_list<int> types) {
            std::vector<int> t(types);
            t.resize(8, 0);
            class_addmethod(k, reinterpret_cast<t_method>(fn), sel, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
        };
        add((void *)m_l, "l", {A_LONG});
        add((void *)m_f, "f", {A_FLOAT});
        add((void *)m_s, "s", {A_SYM});
        add((void *)m_o, "o", {A_OBJ});
        add((void *)m_lf, "lf", {A_LONG, A_FLOAT});
        add((void *)m_fl, "fl", {A_FLOAT, A_LONG});
        add((void *)m_sf, "sf", {A_SYM, A_FLOAT});
        add((void *)m_fs, "fs", {A_FLOAT, A_SYM});
        add((void *)m_ff, "ff", {A_FLOAT, A_FLOAT});
        add((void *)m_fff, "fff", {A_FLOAT, A_FLOAT, A_FLOAT});
        add((void *)m_lfs, "lfs", {A_LONG, A_FLOAT, A_SYM});
        add((void *)m_sfl, "sfl", {A_SYM, A_FLOAT, A_LONG});
        add((void *)m_ffl, "ffl", {A_FLOAT, A_FLOAT, A_LONG});
        add((void *)m_lllll, "lllll", {A_LONG, A_LONG, A_LONG, A_LONG, A_LONG});
        add((void *)m_llllll, "6l", {A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG});
        add((void *)m_llllllll, "8l", {A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG});
        add((void *)m_ffffffl, "6fl", {A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_LONG});
        add((void *)m_fffffff, "7f", {A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT});
        add((void *)m_sllfsf, "sllfsf", {A_SYM, A_LONG, A_LONG, A_FLOAT, A_SYM, A_FLOAT});
        add((void *)m_of, "of", {A_OBJ, A_FLOAT});
        // Only the long is required. One atom, 5, is enough, and the rest is filled in as 0.0 and
        // an empty symbol.
        add((void *)m_defaults, "defaults", {A_LONG, A_DEFFLOAT, A_DEFSYM});
        add((void *)m_gimme, "gimme", {A_GIMME});
        // The empty list becomes all zeros, which declares a method without arguments.
        add((void *)m_result, "result", {});
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Kept apart from probe_class, which must have no "anything" method: there an unknown selector has
// to end in a console line instead of being caught.
t_class *anything_class() {
    static t_class *c = [] {
        t_class *k = class_new("typedmess_anything", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(m_l), "l", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(m_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_atom L(t_atom_long v) { t_atom a; a.a_type = A_LONG; a.a_w.w_long = v; return a; }
t_atom F(float v) { t_atom a; a.a_type = A_FLOAT; a.a_w.w_float = v; return a; }
t_atom S(const char *v) { t_atom a; a.a_type = A_SYM; a.a_w.w_sym = gensym(v); return a; }
// Takes a void pointer so that a null object can be written as O(nullptr), which the "of" case
// uses.
t_atom O(void *v) { t_atom a; a.a_type = A_OBJ; a.a_w.w_obj = static_cast<t_object *>(v); return a; }

class TypedMess : public ::testing::Test {
protected:
    void SetUp() override {
        x = static_cast<t_object *>(object_alloc(probe_class()));
        // Cleared after the object is made, so console lines from building the class or the object
        // don't count against the test.
        g_called.clear();
        console.clear();
    }
    void TearDown() override { object_free(x); }
    t_object *x = nullptr;
    ruxtest::ConsoleCapture console;
};

struct CallCase {
    const char *sel;
    std::vector<t_atom> atoms;
    const char *expect;  // the method's record, or "" when it must not be called
    const char *posted;  // the console line, or null for none
};

// Floats sent to a long are cut toward zero, 2.7 to 2 and -2.7 to -2. A symbol starting with #
// passes for a number and gives 0, while "abc" is refused.
TEST_F(TypedMess, EveryDeclaredShapeReceivesItsArguments) {
    // Too few or unfit atoms mean no call and one console line, but surplus atoms are dropped with
    // a line and the call still happens: l with 1 and 2 records "l 1". The lines are compared
    // whole, including whether the class name stands in front.
    const CallCase cases[] = {
        {"l", {L(7)}, "l 7", nullptr},
        {"l", {F(2.7f)}, "l 2", nullptr},
        {"l", {F(-2.7f)}, "l -2", nullptr},
        {"l", {S("#1")}, "l 0", nullptr},
        {"f", {L(3)}, "f 3.000000", nullptr},
        {"f", {F(1.5f)}, "f 1.500000", nullptr},
        {"f", {S("#x")}, "f 0.000000", nullptr},
        {"s", {S("hello")}, "s hello", nullptr},
        {"lf", {L(1), F(2.5f)}, "lf 1 2.500000", nullptr},
        {"fl", {F(2.5f), L(-4)}, "fl 2.500000 -4", nullptr},
        {"sf", {S("a"), F(0.25f)}, "sf a 0.250000", nullptr},
        {"fs", {F(0.25f), S("b")}, "fs 0.250000 b", nullptr},
        {"ff", {F(1), F(2)}, "ff 1.000000 2.000000", nullptr},
        {"fff", {F(1), F(2), F(3)}, "fff 1.000000 2.000000 3.000000", nullptr},
        {"lfs", {L(9), F(0.5f), S("z")}, "lfs 9 0.500000 z", nullptr},
        {"sfl", {S("q"), F(4), L(5)}, "sfl q 4.000000 5", nullptr},
        {"ffl", {F(1), F(2), L(3)}, "ffl 1.000000 2.000000 3", nullptr},
        {"lllll", {L(1), L(2), L(3), L(4), L(5)}, "lllll 15", nullptr},
        {"6l", {L(1), L(2), L(3), L(4), L(5), L(6)}, "6l 123456", nullptr},
        {"6l", {L(1), L(2)}, "", "missing arguments for message \"6l\""},
        {"8l", {L(1), L(2), L(3), L(4), L(5), L(6), L(7)}, "8l 12345670", nullptr},
        {"6fl", {F(1), F(2), F(3), F(4), F(5), F(6), L(7)}, "6fl 21.000000 7", nullptr},
        {"sllfsf", {S("a"), L(1), L(2), F(3), S("b"), F(4)}, "sllfsf a 1 2 3.000000 b 4.000000", nullptr},
        {"defaults", {L(5)}, "defaults 5 0.000000 []", nullptr},
        {"gimme", {L(1), S("x"), F(2)}, "gimme gimme 3", nullptr},
        {"l", {L(1), L(2)}, "l 1", "typedmess_probe: extra arguments for message \"l\""},
        {"l", {S("abc")}, "", "bad arguments for message \"l\""},
        {"f", {S("abc")}, "", "typedmess_probe: bad arguments for message \"f\""},
        {"s", {L(1)}, "", "typedmess_probe: bad arguments for message \"s\""},
        {"s", {}, "", "missing arguments for message \"s\""},
        {"o", {S("typedmess_no_thing")}, "", "typedmess_no_thing: no such object"},
        {"o", {L(3)}, "", "bad arguments for message \"o\""},
        {"7f", {F(1), F(2), F(3), F(4), F(5), F(6), F(7)}, "", "message too long (\"7f\")"},
        {"of", {O(nullptr), F(1)}, "", "of: 36: unknown argument combination"},
        {"nosuch", {}, "", "doesn't understand \"nosuch\""},
    };
    for (const CallCase &c : cases) {
        // Both records are emptied for each row, because a refused call writes nothing and would
        // otherwise show the previous row's text.
        g_called.clear();
        console.clear();
        // Copied because the row is const and typedmess takes a pointer to writable atoms.
        std::vector<t_atom> atoms = c.atoms;
        typedmess(x, gensym(c.sel), static_cast<long>(atoms.size()), atoms.data());
        EXPECT_EQ(g_called, c.expect) << c.sel;
        auto lines = console.lines();
        if (c.posted) {
            // A fatal check, since lines[0] below needs an entry. When it fails, the test ends
            // there and later rows are not run.
            ASSERT_EQ(lines.size(), 1u) << c.sel;
            EXPECT_EQ(lines[0], c.posted) << c.sel;
        } else {
            EXPECT_TRUE(lines.empty()) << c.sel << ": " << (lines.empty() ? "" : lines[0]);
        }
    }
}

TEST_F(TypedMess, ObjectArgumentsComeFromSymbolThings) {
    t_symbol *name = gensym("typedmess_bound_probe");
    // An A_OBJ argument sent as a symbol is looked up through the symbol's thing, so binding x to
    // the name makes the message deliver x.
    name->thing = x;
    t_atom a = S("typedmess_bound_probe");
    typedmess(x, gensym("o"), 1, &a);
    EXPECT_EQ(g_called, "o 1");
    int not_an_object = 0;
    name->thing = &not_an_object;
    // Needed because "o 1" from the successful call is still recorded and the next call is
    // expected to record nothing.
    g_called.clear();
    typedmess(x, gensym("o"), 1, &a);
    EXPECT_EQ(g_called, "");
    EXPECT_TRUE(console.contains("typedmess_bound_probe: garbage object"));
    // gensym gives one shared symbol per name, which outlives the test, so its thing must not go
    // on pointing at a local variable.
    name->thing = nullptr;
}

TEST_F(TypedMess, ResultOfTheMethodIsAnswered) {
    EXPECT_EQ(typedmess(x, gensym("result"), 0, nullptr), reinterpret_cast<void *>(42));
    // An unknown selector answers null, so the result alone can't tell it from a method that
    // returns null.
    EXPECT_EQ(typedmess(x, gensym("nosuch"), 0, nullptr), nullptr);
}

TEST_F(TypedMess, UnknownSelectorsGoToAnythingUnlessRefused) {
    // This second object is not the fixture's, so the test frees it itself.
    auto *y = static_cast<t_object *>(object_alloc(anything_class()));
    t_atom a = L(1);
    typedmess(y, gensym("whatever"), 1, &a);
    EXPECT_EQ(g_called, "anything whatever 1");
    // The same selector that just reached the "anything" method is refused here: with 1 as the
    // last argument the lookup answers null and posts a line.
    EXPECT_EQ(typedmess_findmethod(y, gensym("whatever"), 1), nullptr);
    EXPECT_TRUE(console.contains("doesn't understand \"whatever\""));
    object_free(y);
}

TEST_F(TypedMess, LookupFunctions) {
    // The three lookups differ on an unknown selector: zgetfn answers null silently, egetfn
    // answers nullfn silently, and getfn answers nullfn and posts a line. The empty-console check
    // must therefore come before getfn is called.
    EXPECT_EQ(zgetfn(x, gensym("nosuch")), nullptr);
    EXPECT_EQ(zgetfn(x, gensym("l")), reinterpret_cast<t_method>(m_l));
    EXPECT_EQ(egetfn(x, gensym("nosuch")), reinterpret_cast<t_method>(nullfn));
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(getfn(x, gensym("nosuch")), reinterpret_cast<t_method>(nullfn));
    EXPECT_TRUE(console.contains("doesn't understand \"nosuch\""));

    t_probe fake{};  // not an object: no magic
    console.clear();
    // A corrupt object gives nullfn, not the null of a missing method, so a null test on the
    // result won't detect it.
    EXPECT_EQ(zgetfn(&fake.ob, gensym("l")), reinterpret_cast<t_method>(nullfn));
    EXPECT_TRUE(console.contains("zgetfn (l): corrupt object"));
    EXPECT_EQ(reinterpret_cast<t_method>(method_false), reinterpret_cast<t_method>(nullfn));
    EXPECT_EQ(method_true(nullptr), reinterpret_cast<void *>(1));
}

TEST_F(TypedMess, CorruptReceiverIsReportedNotCalled) {
    // A zeroed probe on the stack, never made by object_alloc and so not to be freed. "l" with one
    // long would suit a real probe, which leaves the receiver as the only ground for refusal.
    t_probe fake{};
    t_atom a = L(1);
    EXPECT_EQ(typedmess(&fake.ob, gensym("l"), 1, &a), nullptr);
    EXPECT_TRUE(console.contains("typedmess: l: corrupt object"));
    EXPECT_EQ(g_called, "");
}

}  // namespace
