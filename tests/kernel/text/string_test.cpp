// String objects: the owned text, its atoms and its text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"

namespace {

// Checks string objects through both their functions and their messages, with attention to who
// owns which block. A string owns its text: setting it replaces the block, and freeing the object
// frees it. Text and atoms handed out into a null pointer are fresh blocks that the caller frees.
TEST(String, NullTextIsEmptyAsText) {
    t_string *s = string_new(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(string_getptr(s), nullptr);
    EXPECT_EQ(object_method(s, gensym("getptr")), nullptr);
    long size = 0;
    char *text = nullptr;
    object_method(s, gensym("getvaluetext"), &size, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    // The size counts the closing zero, so an empty text has size 1.
    EXPECT_EQ(size, 1);
    sysmem_freeptr(text);
    long ac = 0;
    t_atom *av = nullptr;
    object_method(s, gensym("getvalueof"), &ac, &av);
    EXPECT_EQ(ac, 0);
    freeobject(s);
}

TEST(String, TextAndAtoms) {
    t_string *s = string_new("hello 1 2.5");
    EXPECT_STREQ(string_getptr(s), "hello 1 2.5");
    long ac = 0;
    t_atom *av = nullptr;
    object_method(s, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[2].a_type, A_FLOAT);
    // A symbol with a space must come back in quotes, or it would read as two atoms.
    av[0].a_w.w_sym = gensym("a b");
    object_method(s, gensym("setvalueof"), ac, av);
    sysmem_freeptr(av);
    EXPECT_STREQ(string_getptr(s), "\"a b\" 1 2.5");

    char room[4];
    long size = sizeof(room);
    // With a buffer given, the text is cut to fit: four bytes hold three characters and the zero.
    char *text = room;
    object_method(s, gensym("getvaluetext"), &size, &text);
    EXPECT_STREQ(room, "\"a ");

    object_method(s, gensym("setvaluetext"), "other");
    EXPECT_STREQ(string_getptr(s), "other");
    char *block = sysmem_newptr(4);
    std::strcpy(block, "own");
    object_method(s, gensym("setptr"), block);
    EXPECT_EQ(string_getptr(s), block);
    freeobject(s);  // frees the block
}

TEST(String, CloneHasItsOwnText) {
    t_string *s = string_new("text");
    auto *c = static_cast<t_string *>(object_method(s, gensym("object_clone")));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(string_getptr(c), string_getptr(s));
    freeobject(s);
    // The original is already freed, so a shared text would fail here.
    EXPECT_STREQ(string_getptr(c), "text");
    t_atom a;
    atom_setobj(&a, c);
    EXPECT_NE(atomisstring(&a), 0);
    freeobject(c);
}

TEST(String, PlaceholderReplacementMakesStrings) {
    t_string *s = string_new("#1-suffix");
    t_atom a;
    atom_setobj(&a, s);
    t_atom args[2];
    atom_setlong(args, 0);
    // #1 takes args[1], so "#1-suffix" becomes "pre-suffix"; args[0] is not used by this text.
    atom_setsym(args + 1, gensym("pre"));
    EXPECT_EQ(atom_replacepoundarg(&a, 2, args, '#', 0, 0), 1);
    ASSERT_NE(atomisstring(&a), 0);
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(a.a_w.w_obj)), "pre-suffix");
    freeobject(a.a_w.w_obj);
}

}  // namespace
