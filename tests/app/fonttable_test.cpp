// The font table of older patcher files and the font map: the last registration of a name
// wins, names compare without regard to case, and the font map replaces an existing entry.
#include <gtest/gtest.h>

#include "rux_symbol.h"
#include "app/fonttable.h"

namespace {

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
