// The object categories that "oblist" fills and "findertest" posts: categories and names sorted
// without regard to case, an equal name after those already there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/objcategories.h"
#include "kernel/kernel_test_util.h"

namespace {

void oblist(const char *category, const char *name) {
    t_atom av[3];
    atom_setsym(av, gensym(category));
    atom_setsym(av + 1, gensym(name));
    atom_setsym(av + 2, gensym("ignored"));
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("oblist"), 3, av);
}

struct Categories : ::testing::Test {
    void SetUp() override { rux::objcategories_reset_fortests(); }
    void TearDown() override { rux::objcategories_reset_fortests(); }
};

TEST_F(Categories, FindertestPostsCategoriesAndNamesInOrder) {
    oblist("Math", "+");
    oblist("Math", "abs");
    oblist("Audio", "cycle~");
    ruxtest::ConsoleCapture console;
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("findertest"), 0, nullptr);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"cat: Audio", " cycle~", "cat: Math", " +", " abs"}));
}

TEST_F(Categories, OrderIgnoresCaseAndAnEqualNameGoesAfter) {
    for (const char *name : {"Zeta", "alpha", "Beta", "ALPHA", "beta", "gamma"}) oblist("lists", name);
    oblist("Lists", "delta");  // the same category, whatever its case
    oblist("MIDI", "note");
    oblist("audio", "dac~");
    const auto all = rux::objcategories_list();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, gensym("audio"));
    EXPECT_EQ(all[1].first, gensym("lists"));
    EXPECT_EQ(all[2].first, gensym("MIDI"));
    std::vector<std::string> names;
    for (t_symbol *s : all[1].second) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "ALPHA", "Beta", "beta", "delta", "gamma", "Zeta"}));
}

}  // namespace
