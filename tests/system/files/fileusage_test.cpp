// File-usage messages and the recent-files list, which records nothing.
#include <gtest/gtest.h>

#include <vector>

#include "rux.h"
#include "rux_fileusage.h"
#include "tests/system/prefs_test_util.h"

namespace {

// Runs the file-usage calls on fresh binbufs and compares the atoms they leave with lists written
// out by hand, then checks that adding to the recent files leaves no entry to find. atoms_of
// flattens a binbuf into a vector, expect_atoms compares it with the expected one, and S, L and
// semi build the expected atoms. Each table case gets its own binbuf, so the atoms compared come
// from one call alone.
std::vector<t_atom> atoms_of(t_binbuf *b) {
    std::vector<t_atom> out;
    long ti = 0, vo = 0;
    t_atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) out.push_back(a);
    return out;
}

// The size check returns from this helper before the loop could index past the shorter list; the
// caller carries on and still frees its binbuf. Types are compared before values, and a semicolon
// is compared by its type alone.
void expect_atoms(t_binbuf *b, std::vector<t_atom> expected) {
    std::vector<t_atom> got = atoms_of(b);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].a_type, expected[i].a_type) << i;
        if (got[i].a_type == A_LONG) {
            EXPECT_EQ(got[i].a_w.w_long, expected[i].a_w.w_long) << i;
        }
        if (got[i].a_type == A_SYM) {
            // Symbols are compared by pointer, which relies on gensym answering the same symbol
            // for the same text.
            EXPECT_EQ(got[i].a_w.w_sym, expected[i].a_w.w_sym) << i;
        }
    }
}

t_atom S(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
t_atom L(t_atom_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom semi() {
    t_atom a{};
    a.a_type = A_SEMI;
    return a;
}

TEST(FileUsage, EachCallAppendsItsMessageToCX) {
    struct Case {
        void (*call)(t_binbuf *);
        std::vector<t_atom> expected;
    } cases[] = {
        {[](t_binbuf *b) { fileusage_addfile(b, 0, "a.txt", -3); },
         {S("#CX"), S("addfile"), L(0), S("a.txt"), L(-3), semi()}},
        {[](t_binbuf *b) { fileusage_addfilename(b, 2, "b.ruxpat"); },
         {S("#CX"), S("addfilename"), L(2), S("b.ruxpat"), semi()}},
        {[](t_binbuf *b) { fileusage_addpathname(b, 1, "/x/y"); },
         {S("#CX"), S("addpathname"), L(1), S("/x/y"), semi()}},
        {[](t_binbuf *b) { fileusage_copyfolder(b, "media", 1); },
         {S("#CX"), S("copyfolder"), S("media"), L(1), semi()}},
        {[](t_binbuf *b) { fileusage_makefolder(b, "out"); }, {S("#CX"), S("makefolder"), S("out"), semi()}},
    };
    for (const Case &c : cases) {
        t_binbuf *b = binbuf_new();
        c.call(b);
        expect_atoms(b, c.expected);
        freeobject(b);
    }
    // The pass condition here is simply that the call returns.
    fileusage_addfile(nullptr, 0, "ignored", 0);  // no binbuf: nothing happens
}

TEST(RecentFiles, NothingIsRecordedOrListed) {
    ruxtest::ConfigFolder config;
    EXPECT_EQ(recent_add("a.ruxpat", -2, FOURCC('J', 'S', 'O', 'N'), 0), 0);
    t_atom args[3];
    atom_setsym(args, gensym("JSON"));
    atom_setsym(args + 1, gensym(config.tree().root().c_str()));
    atom_setlong(args + 2, 0);
    // The same kind of entry goes in a second way, as a message to the object bound to the symbol
    // rux, with the name, the folder and a number as its three arguments.
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("recentfile"), 3, args);
    // No menu and no command object: the list is read and nothing is appended.
    object_method(gensym("rux")->thing, gensym("listrecent"), nullptr, nullptr);
    EXPECT_EQ(recent_findcmd(0), nullptr);
    EXPECT_EQ(recent_findcmd(0x4000), nullptr) << "no item was made for the list";
}

}  // namespace
