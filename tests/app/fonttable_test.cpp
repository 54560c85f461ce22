// The font table of older patcher files and the font map: the last registration of a name
// wins, names compare without regard to case, and the font map replaces an existing entry.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "rux_fontinfo.h"
#include "app/fonttable.h"
#include "app/rux_control_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using ruxtest::L;
using ruxtest::S;
using ruxtest::send_control;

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
    rux::fontmap_reset_fortests();
}

// Puts the font table and the maps back as the start leaves them.
struct FontTables : ::testing::Test {
    void TearDown() override {
        rux::fonttable_reset_fortests();
        rux::fonttable_init();
        rux::fontmap_reset_fortests();
    }
};

TEST_F(FontTables, TheExportedQueriesAnswerFromTheTable) {
    const struct { const char *name; short number; } numbers[] = {
        {"tImEs NeW rOmAn", 140}, {"Arial", 139}, {"arial black", 12077}, {"no such font", -1}, {"", -1}};
    for (const auto &c : numbers) EXPECT_EQ(fontinfo_getnumber(gensym(c.name)), c.number) << c.name;
    EXPECT_EQ(fontinfo_getnumber(nullptr), -1);
    EXPECT_EQ(fontinfo_getname(12077), gensym("Arial Black"));
    EXPECT_EQ(fontinfo_getname(400), gensym("Arial"));
    EXPECT_EQ(fontinfo_getsize(9), 9.0);
    EXPECT_EQ(fontinfo_getsize(-3), -3.0);
}

TEST_F(FontTables, FontInfoRegistersANumberAndItsNameForBothLookUps) {
    send_control("fontinfo", {L(400), S("Foo")});
    EXPECT_EQ(fontinfo_getname(400), gensym("Foo"));
    EXPECT_EQ(fontinfo_getnumber(gensym("FOO")), 400);
    // A later registration of the name wins; the number keeps its own.
    send_control("fontinfo", {L(401), S("foo")});
    EXPECT_EQ(fontinfo_getnumber(gensym("Foo")), 401);
    EXPECT_EQ(fontinfo_getname(400), gensym("Foo"));
}

// Font numbers are 16-bit: 70000 would register as 4464 and replace that font.
TEST_F(FontTables, FontInfoRefusesNumbersOutsideSixteenBits) {
    ruxtest::ConsoleCapture console;
    for (long number : {70000L, 32768L, -32769L}) send_control("fontinfo", {L(number), S("Wide Face")});
    EXPECT_EQ(fontinfo_getnumber(gensym("Wide Face")), -1);
    EXPECT_EQ(fontinfo_getname(4464), gensym("Arial"));
    EXPECT_TRUE(console.contains("fontinfo: 70000 is not a font number (-32768 to 32767)"));
    for (long number : {32767L, -32768L}) {
        send_control("fontinfo", {L(number), S("Edge Face")});
        EXPECT_EQ(fontinfo_getname(static_cast<short>(number)), gensym("Edge Face")) << number;
    }
}

// Names longer than any buffer compare whole: two that share their first 1,023 bytes are two.
TEST_F(FontTables, LongNamesCompareWhole) {
    const std::string stem(1023, 'q');
    send_control("fontinfo", {L(500), S((stem + "A").c_str())});
    EXPECT_EQ(fontinfo_getnumber(gensym((stem + "B").c_str())), -1);
    EXPECT_EQ(fontinfo_getnumber(gensym(stem.c_str())), -1);
    EXPECT_EQ(fontinfo_getnumber(gensym((stem + "a").c_str())), 500);
}

TEST_F(FontTables, FontMapMessagesReplaceOrAppendAndKeepTheFlag) {
    send_control("fontmap", {S("Geneva"), S("Arial")});
    send_control("fontmap", {S("Geneva"), S("Verdana")});
    long found = -1;
    EXPECT_EQ(fontmap_getmapping(gensym("Geneva"), &found), gensym("Verdana"));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(fontmap_getmapping(gensym("Monaco"), &found), gensym("Monaco"));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(fontmap_getmapping(gensym("Monaco"), nullptr), gensym("Monaco"));
    send_control("genericfontmap", {S("Geneva"), S("Tahoma")});
    send_control("genericfontmap", {S("Chicago"), S("Tahoma")});
    const auto map = rux::fontmap_entries(false);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].to, gensym("Tahoma"));
    EXPECT_FALSE(map[0].generic) << "an existing entry keeps its flag";
    EXPECT_TRUE(map[1].generic);
    // The save font map always appends, and nothing looks it up.
    send_control("savefontmap", {S("Geneva"), S("Arial")});
    send_control("genericsavefontmap", {S("Geneva"), S("Arial")});
    const auto saved = rux::fontmap_entries(true);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved[0].generic);
    EXPECT_TRUE(saved[1].generic);
    EXPECT_EQ(fontmap_getmapping(gensym("Geneva"), nullptr), gensym("Tahoma"));
}

}  // namespace
