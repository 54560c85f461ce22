// The font table of older patcher files and the font map: the last registration of a name
// wins, names compare without regard to case, and the font map replaces an existing entry.
#include <gtest/gtest.h>

#include "rux_symbol.h"
#include "app/fonttable.h"

namespace {

// The start leaves the built-in list for the first question; every question answers as a table
// filled at start would, and an entry added first comes after the built-in list as it did.
TEST(FontTable, TheBuiltInListIsRegisteredByTheFirstQuestion) {
    struct Asker {
        const char *what;
        void (*ask)();
    };
    const Asker askers[] = {
        {"a number", [] { rux::fonttable_number(gensym("Arial")); }},
        {"a name", [] { rux::fonttable_name(4); }},
        {"an entry added", [] { rux::fonttable_add(4, gensym("Added Face")); }},
    };
    for (const Asker &a : askers) {
        rux::fonttable_reset_fortests();
        rux::fonttable_init();
        EXPECT_FALSE(rux::fonttable_builtinsregistered()) << a.what;
        a.ask();
        EXPECT_TRUE(rux::fonttable_builtinsregistered()) << a.what;
        EXPECT_EQ(rux::fonttable_number(gensym("tahoma")), 293) << a.what;
        EXPECT_EQ(rux::fonttable_name(148), gensym("Arial Black")) << a.what;
    }
    EXPECT_EQ(rux::fonttable_name(4), gensym("Added Face")) << "the entry added replaced the built-in one";
    // A table that held entries before the start keeps only them.
    rux::fonttable_reset_fortests();
    rux::fonttable_add(7, gensym("Only Face"));
    rux::fonttable_init();
    EXPECT_EQ(rux::fonttable_name(4), nullptr);
    EXPECT_EQ(rux::fonttable_name(7), gensym("Only Face"));
    rux::fonttable_reset_fortests();
    rux::fonttable_init();
}

TEST(FontTable, NumbersAndNames) {
    const struct { const char *name; int16_t number; } byname[] = {
        {"Times New Roman", 140}, {"tImEs NeW rOmAn", 140}, {"Arial", 139}, {"Tahoma", 293},
        {"Verdana", 300},         {"WST_Span", 315},        {"no such font", -1},
    };
    for (const auto &c : byname) EXPECT_EQ(rux::fonttable_number(gensym(c.name)), c.number) << c.name;
    const struct { int16_t number; const char *name; } bynumber[] = {
        {12077, "Arial Black"}, {148, "Arial Black"}, {142, "@Arial Unicode MS"}, {4, "Courier New"},
        {23, "Symbol"},         {128, "MS Serif"},    {141, "Courier New"},
    };
    for (const auto &c : bynumber) EXPECT_EQ(rux::fonttable_name(c.number), gensym(c.name)) << c.number;
    EXPECT_EQ(rux::fonttable_name(400), nullptr);
}

TEST(FontMap, ALaterMappingOfTheSameNameReplacesIt) {
    rux::fontmap_add(gensym("Geneva"), gensym("Arial"), false);
    rux::fontmap_add(gensym("Geneva"), gensym("Verdana"), false);
    EXPECT_EQ(rux::fontmap_lookup(gensym("Geneva")), gensym("Verdana"));
    EXPECT_EQ(rux::fontmap_lookup(gensym("Monaco")), nullptr);
}

}  // namespace
