// The object maker's table: its order, aliases sharing one class, classes made on first use and
// at start-up, the fallback to loading by name, and errors posted on the box being made.
#include "objects_test_util.h"

#include <fstream>

#include "rux_loader.h"
#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "kernel/objects/object_internal.h"
#include "platform/plat_file.h"

namespace objtest {
namespace {

class ClassicTable : public ObjectsTest {};

TEST_F(ClassicTable, TheMakerIsTheOneObjectOfClassN) {
    t_object *maker = rux::objmaker();
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(gensym("#N")->thing, maker);
    EXPECT_STREQ(object_classname(maker)->name, "#N");
}

TEST_F(ClassicTable, MethodsFollowTheTableOrder) {
    t_class *c = object_class(rux::objmaker());
    ASSERT_NE(c, nullptr);
    std::vector<std::string> names;
    for (t_messlist *m = c->messlist + 1; m->sym; ++m) names.push_back(m->sym->name);
    const std::vector<std::string> head = {"anything", "vpatcher", "vpreset", "picture", "comlet", "loadbang",
                                           "closebang", "freebang", "active", "print", "i", "int", "f", "float"};
    ASSERT_GE(names.size(), 92u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + head.size()), head);
    // The operators sit between "change" and "gate"; the MIDI objects in the table's order.
    auto at = [&](const char *n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_EQ(at("+"), at("change") + 1);
    EXPECT_EQ(at("gate"), at(">>") + 1);
    EXPECT_EQ(at("touchout"), at("touchin") + 1);
    EXPECT_EQ(at("tcin"), at("rtin") + 1);
    EXPECT_EQ(at("setclock"), at("bag") + 1);
    EXPECT_EQ(names[91], "pvar");
}

TEST_F(ClassicTable, AliasesMakeObjectsOfOneClass) {
    const std::pair<const char *, const char *> pairs[] = {
        {"i", "int"}, {"f", "float"}, {"s", "send"}, {"r", "receive"}, {"v", "value"}};
    for (auto [alias, name] : pairs) {
        std::vector<t_atom> args;
        if (alias[0] == 's' || alias[0] == 'r' || alias[0] == 'v') args = {sym("classic_table_alias")};
        t_object *a = make(alias, args);
        t_object *b = make(name, args);
        ASSERT_NE(a, nullptr) << alias;
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(object_class(a), object_class(b)) << alias;
        EXPECT_STREQ(object_classname(a)->name, name);
    }
}

TEST_F(ClassicTable, OperatorClassesExistBeforeTheFirstBox) {
    t_class *before = class_findbyname(gensym("box"), gensym("+"));
    ASSERT_NE(before, nullptr);
    t_object *plus = make("+", {num(3)});
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(object_class(plus), before);
    EXPECT_STREQ(before->filename->name, "plus");
    // Other classic classes are made on first use, and a second object reuses the class.
    t_object *a = make("change");
    t_object *b = make("change");
    EXPECT_EQ(object_class(a), object_class(b));
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("change")), object_class(a));
}

TEST_F(ClassicTable, ANameMissingFromTheTableGoesToLoadingByName) {
    std::string folder = plat::private_temp_folder("classic-table");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/classic_zzz.vqe") << "not a library";
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((folder + "/classic_zzz.vqe").c_str(), &path, name), 0);
    loader_setpath(FOURCC('i', 'L', 'a', 'F'), path);
    t_symbol *s = gensym("classic_zzz");
    void *x = typedmess(rux::objmaker(), s, 0, nullptr);
    EXPECT_EQ(x, nullptr);
    EXPECT_TRUE(posted("Error 8 loading external classic_zzz"));
    EXPECT_FALSE(posted("doesn't understand \"classic_zzz\""));
    plat::folder_remove_all(folder);
}

TEST_F(ClassicTable, ConstructorErrorsArePostedOnTheBoxBeingMade) {
    ConstructingBox box;
    EXPECT_EQ(make("v"), nullptr);
    EXPECT_EQ(poster_of("value: new: missing or bad arguments"), box.box);
    EXPECT_EQ(make("&", {flt(1.5)}), nullptr);
    EXPECT_EQ(poster_of("int only"), box.box);
}

// "vpreset" makes the collector of an older patcher's preset slots and binds it to "#X"; the
// next one replaces a collector no preset took.
TEST_F(ClassicTable, VpresetMakesTheCollectorBoundToX) {
    t_object *first = objtest::make("vpreset", {num(64)});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(first), gensym("vpreset"));
    EXPECT_EQ(gensym("#X")->thing, first);
    const long live = rux::objects_live_count();
    t_object *second = objtest::make("vpreset", {num(64)});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gensym("#X")->thing, second);
    EXPECT_EQ(rux::objects_live_count(), live) << "the first collector was freed";
    freeobject(second);
    gensym("#X")->thing = nullptr;
}

}  // namespace
}  // namespace objtest
