// The object categories that "oblist" fills and "findertest" posts: categories and names sorted
// without regard to case, an equal name after those already there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/objcategories.h"
#include "app/rux_control_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using ruxtest::S;

// Fills the category table by sending "oblist" to the control object, then checks it two ways: by
// the console lines that "findertest" posts, and by the pairs of category and names that
// rux::objcategories_list() answers. The table outlives a single test, so the fixture empties it
// before and after each one; without that, the exact comparisons would also see entries left by
// others.
void oblist(const char *category, const char *name) {
    ruxtest::send_control("oblist", {S(category), S(name), S("ignored")});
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
    ruxtest::send_control("findertest");
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"cat: Audio", " cycle~", "cat: Math", " +", " abs"}));
}

TEST_F(Categories, OrderIgnoresCaseAndAnEqualNameGoesAfter) {
    // Arrival order matters here: "alpha" comes in before "ALPHA" and "Beta" before "beta", so the
    // expected list shows that equal names keep the order they came in.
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
