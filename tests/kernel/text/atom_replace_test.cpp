// Replacing "#N" and "$N" placeholders in one atom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"

namespace {

// Runs atom_replacepoundarg on single atoms and compares both its return value and the rewritten
// atom with what is expected. One table covers symbols, numbers and dollar atoms, a second test
// covers overlong results, and a third covers atoms that hold a string object. That last test
// counts frees in g_freed to show who owns the object after the call.
t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }
// The pointer member is cleared first, so no byte of the union stays unset if the integer member
// is narrower than a pointer.
t_atom T(short type, t_atom_long v) { t_atom a; a.a_w.w_obj = nullptr; a.a_type = type; a.a_w.w_long = v; return a; }
t_atom DS(const char *v) { t_atom a = S(v); a.a_type = A_DOLLSYM; return a; }

// The type code goes in front because the text alone can't tell the number 7 from a symbol "7".
std::string text(const t_atom &a) { return std::to_string(a.a_type) + ":" + atom_string(&a); }

struct Case {
    t_atom in;
    char marker;
    long keep;
    // A kept placeholder still counts as replaced: "#5" with keep 1 returns 1 although its text
    // stays "#5".
    long replaced;
    const char *expect;  // type code and atom_string
};

TEST(AtomReplace, PlaceholdersTakeTheirArguments) {
    // N indexes this array directly, so "#0" gives 1045 and "#1" gives 1.50. "#5" lies past the
    // three entries and becomes 0 unless it is kept.
    const t_atom args[] = {L(1045), F(1.5), S("osc")};
    const Case cases[] = {
        {S("#1"), '#', 0, 1, "2:1.50"},
        {S("#1-x"), '#', 0, 1, "3:1.50-x"},
        {S("#2-freq"), '#', 0, 1, "3:osc-freq"},
        {S("#0"), '#', 0, 1, "1:1045"},
        {S("#5"), '#', 0, 1, "1:0"},
        {S("#5"), '#', 1, 1, "3:#5"},
        {S("#5y"), '#', 0, 1, "3:0y"},
        {S("#5y"), '#', 1, 1, "3:#5y"},
        {S("foo"), '#', 0, 0, "3:foo"},
        {S("#x"), '#', 0, 0, "3:#x"},
        {S("#"), '#', 0, 0, "3:#"},
        {S("$1"), '#', 0, 0, "3:$1"},
        {S("$1"), '$', 0, 1, "2:1.50"},
        {L(7), '#', 0, 0, "1:7"},
        // dollar atoms answer the '$' marker only
        {T(A_DOLLAR, 2), '$', 0, 1, "3:osc"},
        {T(A_DOLLAR, 7), '$', 0, 1, "1:0"},
        {T(A_DOLLAR, 7), '$', 1, 1, "3:#7"},
        {T(A_DOLLAR, 2), '#', 0, 0, "12:$2"},
        {DS("1-gain"), '$', 0, 1, "3:1.50-gain"},
        {DS("8-gain"), '$', 1, 1, "3:#8-gain"},
        {DS("8-gain"), '$', 0, 1, "3:0-gain"},
        {DS("x-gain"), '$', 0, 0, "13:$x-gain"},
    };
    for (const Case &c : cases) {
        // The call rewrites its atom in place, so it works on a copy and c.in remains intact for
        // the failure message.
        t_atom a = c.in;
        EXPECT_EQ(atom_replacepoundarg(&a, 3, args, c.marker, c.keep, 0), c.replaced) << text(c.in);
        EXPECT_EQ(text(a), c.expect) << text(c.in);
    }
}

TEST(AtomReplace, ReplacementIsCutToOneTextBuffer) {
    // "arg" plus 40,000 z's would make 40,003 characters; 32,767 of them remain, which leaves one
    // byte of a 32,768-byte buffer for the terminator.
    std::string word = "#1" + std::string(40000, 'z');
    t_atom a = S(word.c_str());
    const t_atom args[] = {L(0), S("arg")};
    EXPECT_EQ(atom_replacepoundarg(&a, 2, args, '#', 0, 0), 1);
    EXPECT_EQ(std::strlen(a.a_w.w_sym->name), 32767u);
    EXPECT_EQ(std::strncmp(a.a_w.w_sym->name, "argzzz", 6), 0);
}

// A stand-in for the string objects of the kernel: an object of a class named "string" that
// answers "getptr".
struct t_fakestring {
    // The object header has to come first, since the kernel handles the block through a t_object
    // pointer.
    t_object ob;
    const char *text;
};

void *fakestring_getptr(t_fakestring *x) { return const_cast<char *>(x->text); }

int g_freed = 0;
void *fakestring_free(t_fakestring *) {
    ++g_freed;
    return nullptr;
}

t_fakestring *fakestring_new(const char *text) {
    static t_class *c = [] {
        t_class *k = class_new("string", nullptr, reinterpret_cast<t_method>(fakestring_free), sizeof(t_fakestring),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fakestring_getptr), "getptr", A_CANT, 0);
        return k;
    }();
    auto *x = static_cast<t_fakestring *>(object_alloc(c));
    x->text = text;
    return x;
}

TEST(AtomReplace, AReplacedStringIsFreedUnlessKept) {
    const t_atom args[] = {L(0), S("value")};
    t_fakestring *s = fakestring_new("#1");
    t_atom a;
    atom_setobj(&a, s);
    g_freed = 0;
    EXPECT_EQ(atom_replacepoundarg(&a, 2, args, '#', 0, 0), 1);
    EXPECT_EQ(text(a), "3:value");
    EXPECT_EQ(g_freed, 1);

    s = fakestring_new("#1");
    atom_setobj(&a, s);
    EXPECT_EQ(atom_replacepoundarg(&a, 2, args, '#', 0, 1), 1);
    EXPECT_EQ(text(a), "3:value");
    // The count is still 1 from the first part, as g_freed isn't reset in between.
    EXPECT_EQ(g_freed, 1);  // kept: the caller still owns it
    object_free(s);

    s = fakestring_new("plain");
    atom_setobj(&a, s);
    // Without a placeholder nothing is replaced, so the atom still holds the object even though
    // the last argument is 0, and the test must free it.
    EXPECT_EQ(atom_replacepoundarg(&a, 2, args, '#', 0, 0), 0);
    EXPECT_EQ(a.a_w.w_obj, &s->ob);
    object_free(s);
}

}  // namespace
