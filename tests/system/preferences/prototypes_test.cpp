// Object prototypes: class folders indexed by prototype name, a ".ruxproto" file preferred to
// an older file of the same name, and prototypes read as dictionaries or binbufs.
#include <gtest/gtest.h>

#include <string>

#include "tests/system/paths/path_test_util.h"
#include "rux.h"
#include "rux_json.h"
#include "rux_prototypes.h"
#include "system/preferences/prototypes.h"

namespace {

using ruxtest::TempTree;

// Builds a small temporary tree of prototype folders for each test and checks how it is indexed
// and read. SetUp writes the files first and indexes the parent folder last, since the index is
// made from what is on disk at that moment. The tests then ask for a prototype by class and name,
// through prototype_exists or one of the two read calls, and free what a successful read hands
// them. The sink test at the end needs no tree and works on the object behind a symbol.
class Prototypes : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.folder("protos/slider");
        tree_.folder("protos/button");
        tree_.file("protos/slider/big.ruxproto", "{ \"box\" : { \"size\" : 40 } }");
        tree_.file("protos/slider/big.txt", "rux old;\r\n");
        tree_.file("protos/slider/old.txt", "#P slider 1 2;\r\n");
        tree_.file("protos/slider/picture.png", "not a prototype");
        tree_.file("protos/slider/twin.pat", "#P old;\r\n");  // listed before its newer twin
        tree_.file("protos/slider/twin.ruxproto", "{ \"box\" : { \"twin\" : 1 } }");
        tree_.file("protos/button/round.ruxproto", "{ \"box\" : { \"round\" : 1 } }");
        prototypes_init();  // already done at start-up: changes nothing
        rux::prototypes_index(tree_.id("protos"));
    }
    TempTree tree_;
};

TEST_F(Prototypes, ClassesListTheirPrototypesOnce) {
    // Two files, big.ruxproto and big.txt, stand behind this one name.
    EXPECT_EQ(prototype_exists(gensym("slider"), gensym("big")), 1);
    EXPECT_EQ(prototype_exists(gensym("slider"), gensym("old")), 1);
    EXPECT_EQ(prototype_exists(gensym("slider"), gensym("picture")), 0) << "other types are not indexed";
    // The name exists, but under button, so a lookup stays within the class it is given.
    EXPECT_EQ(prototype_exists(gensym("slider"), gensym("round")), 0);
    EXPECT_EQ(prototype_exists(gensym("button"), gensym("round")), 1);
    EXPECT_EQ(prototype_exists(gensym("knob"), gensym("big")), 0);
    // A null class finds nothing here, although prototype_readdictionary below takes it to mean
    // any class.
    EXPECT_EQ(prototype_exists(nullptr, gensym("big")), 0);
}

TEST_F(Prototypes, TheNewerFormIsReadAsADictionary) {
    t_dictionary *d = nullptr;
    ASSERT_EQ(prototype_readdictionary(gensym("slider"), gensym("big"), &d), 0);
    ASSERT_NE(d, nullptr);
    t_object *box = nullptr;
    // The inner dictionary is reached through d and is not freed separately, so it has to be read
    // before d is freed.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("box"), &box), 0);
    t_atom_long size = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<t_dictionary *>(box), gensym("size"), &size), 0);
    EXPECT_EQ(size, 40);
    object_free(d);
    ASSERT_EQ(prototype_readdictionary(gensym("slider"), gensym("twin"), &d), 0) << "the newer file wins";
    object_free(d);
    ASSERT_EQ(prototype_readdictionary(nullptr, gensym("round"), &d), 0) << "any class for a null class";
    object_free(d);
    // A pointer that is not null goes in, so the null found afterwards must have been written by
    // the failing call.
    d = reinterpret_cast<t_dictionary *>(1);
    EXPECT_EQ(prototype_readdictionary(gensym("slider"), gensym("old"), &d), -1) << "an older form";
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(prototype_readdictionary(gensym("slider"), gensym("none"), &d), -1);
}

TEST_F(Prototypes, OlderFormsAreReadAsBinbufs) {
    t_binbuf *b = nullptr;
    ASSERT_EQ(prototype_readbinbuf(gensym("slider"), gensym("old"), &b), 0);
    ASSERT_NE(b, nullptr);
    // Both positions start at 0 to read the first atom, which is the "#P" that opens old.txt.
    long ti = 0, vo = 0;
    t_atom a;
    ASSERT_EQ(binbuf_getatom(b, &ti, &vo, &a), 0);
    EXPECT_EQ(atom_getsym(&a), gensym("#P"));
    freeobject(b);
    EXPECT_EQ(prototype_readbinbuf(gensym("knob"), gensym("old"), &b), -1);
}

TEST_F(Prototypes, PrototypeFoldersLeaveTheSearchPath) {
    path_addpath(tree_.id(), 1, 0);
    // Indexing is repeated because SetUp did it before the tree was added to the search path, and
    // this test is about what indexing takes off that path.
    rux::prototypes_index(tree_.id("protos"));
    short found = 0;
    EXPECT_NE(path_nameinpath("slider", tree_.id("protos"), &found), 0) << "class folders are no search folders";
    EXPECT_NE(nameinpath("protos", &found), 0);
    // The temporary tree goes away with the fixture, so its folder must not stay in the search
    // path.
    path_removepath(tree_.id());
}

TEST(PrototypeSink, AcceptsEveryMessage) {
    void *sink = gensym("#XXX")->thing;
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(object_classname(sink), gensym("protoxxx"));
    t_atom a;
    atom_setlong(&a, 1);
    // There is no result to compare: the test passes if a message with an unknown name and an
    // argument comes back without trouble.
    typedmess(static_cast<t_object *>(sink), gensym("whatever"), 1, &a);
}

}  // namespace
