// The display-name table: labels of interface elements by table and id, falling back to the
// id's own name.
#include <gtest/gtest.h>

#include <string>

#include "kernel/objects/displayname.h"
#include "rux.h"
#include "system/paths/path_test_util.h"

namespace {

// Checks how labels are read from ruxelements.json into tables and found by table name and id. A
// look-up answers 0 when it finds a label, or -1 with the id's own name as the text, so the text
// can be used in both cases. A file is read at once by ruxelements_read or left by
// ruxelements_defer until it is needed. The tables outlive a fixture, so each test clears them
// when it ends.
class DisplayNames : public ::testing::Test {
protected:
    void TearDown() override { rux::ruxelements_clear(); }
    ruxtest::TempTree tree_;
};

TEST_F(DisplayNames, WithoutTablesEveryLookupAnswersTheId) {
    // TearDown only clears after a test, so this removes tables that other code may have made
    // before it.
    rux::ruxelements_clear();
    const char *text = nullptr;
    EXPECT_EQ(rux::ruxelements_lookup(gensym("undo"), &text, gensym("cut")), -1);
    EXPECT_STREQ(text, "cut");
    EXPECT_EQ(rux::ruxelements_read(tree_.id()), -1) << "no file";
    EXPECT_EQ(rux::ruxelements_lookup(gensym("undo"), &text, gensym("cut")), -1);
}

TEST_F(DisplayNames, TablesFromTheInterfaceFile) {
    // Useful entries are mixed with ones that do not fit: the number 5 among the tables, and the
    // number 3 and an element without an id among the elements. The read still answers 0 and keeps
    // the rest.
    tree_.file("ruxelements.json",
               "{ \"ruxelements\" : [ 5, { \"class\" : \"undo\", \"elements\" : ["
               " { \"id\" : \"cut\", \"label\" : \"Cut Objects\" },"
               " { \"id\" : \"paste\" },"
               " { \"id\" : \"number\", \"label\" : 7 },"
               " { \"label\" : \"no id\" }, 3 ] },"
               " { \"elements\" : [ { \"id\" : \"x\", \"label\" : \"Nameless\" } ] },"
               " { \"class\" : \"finder\" } ] }");
    rux::ruxelements_maketables();
    ASSERT_EQ(rux::ruxelements_read(tree_.id()), 0);
    const char *text = nullptr;
    EXPECT_EQ(rux::ruxelements_lookup(gensym("undo"), &text, gensym("cut")), 0);
    EXPECT_STREQ(text, "Cut Objects");
    EXPECT_EQ(rux::ruxelements_lookup(gensym("undo"), &text, gensym("paste")), -1) << "a missing label";
    EXPECT_STREQ(text, "paste");
    // A label of the wrong type counts as found and answers 0, whereas a missing label answers -1
    // and falls back to the id.
    EXPECT_EQ(rux::ruxelements_lookup(gensym("undo"), &text, gensym("number")), 0) << "a label that is no symbol";
    EXPECT_STREQ(text, "");
    EXPECT_EQ(rux::ruxelements_lookup(gensym(""), &text, gensym("x")), 0) << "a table without a name";
    EXPECT_STREQ(text, "Nameless");
    EXPECT_EQ(rux::ruxelements_lookup(gensym("finder"), &text, gensym("x")), -1) << "a table without elements";
    EXPECT_EQ(rux::ruxelements_lookup(gensym("other"), &text, gensym("cut")), -1);
    EXPECT_STREQ(text, "cut");
}

TEST_F(DisplayNames, ALaterTableOfTheSameNameReplacesTheFirst) {
    tree_.file("ruxelements.json",
               "{ \"ruxelements\" : [ { \"class\" : \"t\", \"elements\" : [ { \"id\" : \"a\", \"label\" : \"A\" } ] },"
               " { \"class\" : \"t\", \"elements\" : [ { \"id\" : \"b\", \"label\" : \"B\" } ] } ] }");
    rux::ruxelements_maketables();
    ASSERT_EQ(rux::ruxelements_read(tree_.id()), 0);
    const char *text = nullptr;
    // The later table replaces the earlier one whole and is not merged with it, so "a" is gone
    // although only "b" was defined anew.
    EXPECT_EQ(rux::ruxelements_lookup(gensym("t"), &text, gensym("a")), -1);
    EXPECT_EQ(rux::ruxelements_lookup(gensym("t"), &text, gensym("b")), 0);
}

// The start leaves the program's file for the first look-up, which answers as a read at start
// would; a file read later is read after it and replaces its tables of the same names; a
// cleared table forgets the file.
TEST_F(DisplayNames, AFileLeftForTheFirstLookUpAnswersAsOneReadAtOnce) {
    tree_.file("ruxelements.json",
               "{ \"ruxelements\" : [ { \"class\" : \"t\", \"elements\" : [ { \"id\" : \"a\", \"label\" : \"A\" } ] },"
               " { \"class\" : \"u\", \"elements\" : [ { \"id\" : \"b\", \"label\" : \"B\" } ] } ] }");
    tree_.folder("later");
    tree_.file("later/ruxelements.json",
               "{ \"ruxelements\" : [ { \"class\" : \"u\", \"elements\" : [ { \"id\" : \"c\", \"label\" : \"C\" } ] } ] }");
    const char *text = nullptr;
    rux::ruxelements_clear();
    rux::ruxelements_defer(tree_.id());
    EXPECT_TRUE(rux::ruxelements_deferred());
    // This look-up is what reads the deferred file; until then ruxelements_deferred stays true.
    EXPECT_EQ(rux::ruxelements_lookup(gensym("t"), &text, gensym("a")), 0);
    EXPECT_STREQ(text, "A");
    EXPECT_FALSE(rux::ruxelements_deferred()) << "read once";

    rux::ruxelements_clear();
    rux::ruxelements_defer(tree_.id());
    // Reading another folder first brings in the one that was deferred. Table "t" therefore exists
    // with "a", and "u" goes from "b" to "c"; in the opposite order "u" would end with "b".
    ASSERT_EQ(rux::ruxelements_read(tree_.id("later")), 0);
    EXPECT_FALSE(rux::ruxelements_deferred());
    EXPECT_EQ(rux::ruxelements_lookup(gensym("t"), &text, gensym("a")), 0);
    EXPECT_EQ(rux::ruxelements_lookup(gensym("u"), &text, gensym("b")), -1) << "the later file replaced the table";
    EXPECT_EQ(rux::ruxelements_lookup(gensym("u"), &text, gensym("c")), 0);
    EXPECT_STREQ(text, "C");

    rux::ruxelements_defer(tree_.id());
    // Here the clear follows the defer, so the waiting folder is dropped and the look-up of "a",
    // which succeeded twice above, has nothing left to read.
    rux::ruxelements_clear();
    EXPECT_FALSE(rux::ruxelements_deferred());
    EXPECT_EQ(rux::ruxelements_lookup(gensym("t"), &text, gensym("a")), -1);
}

}  // namespace
