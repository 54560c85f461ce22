// Time units: bars/beats/units arithmetic, and reading and writing times as atoms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_itm.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "system/scheduling/itm_test_util.h"

namespace {

// Tests musical time arithmetic at 480 ticks per quarter note: ticks to bars, beats and units and
// back, then parsing atoms into ticks and milliseconds, then formatting times as atoms. Parameter
// tables hold the plain cases, a row being one record of inputs and expected results. Parsing and
// formatting work on the fixture's transport, where tempo 120 makes 500 ms equal to 480 ticks; one
// test changes the tempo and sample rate to show that both are followed.
struct Bbu {
    long num, den;
    double ticks;
    long position;
    t_atom_long bars, beats;
    double units;
};

class TicksToBbu : public ::testing::TestWithParam<Bbu> {};

TEST_P(TicksToBbu, BothWays) {
    const Bbu &c = GetParam();
    // No case expects these values, so an output left unwritten fails the comparison.
    t_atom_long bars = -99, beats = -99;
    double units = -99;
    itm_tickstobarbeatunits_timesig(c.num, c.den, c.ticks, &bars, &beats, &units, c.position);
    EXPECT_EQ(bars, c.bars);
    EXPECT_EQ(beats, c.beats);
    EXPECT_EQ(units, c.units);
    double back = 0;
    itm_barbeatunitstoticks_timesig(c.num, c.den, c.bars, c.beats, c.units, &back, c.position);
    EXPECT_DOUBLE_EQ(back, c.ticks);
}

// A 4/4 bar has 1920 ticks, so 2000 is 1 0 80 as a duration and 2 1 80 as a position, where bars
// and beats count from 1. In 6/8 a beat is 240 ticks, so 1700 is 1440 + 240 + 20. Positions before
// the start skip bar 0: -480 is the fourth beat of bar -1.
INSTANTIATE_TEST_SUITE_P(Cases, TicksToBbu,
                         ::testing::Values(Bbu{4, 4, 1920, 0, 1, 0, 0}, Bbu{4, 4, 1920, 1, 2, 1, 0},
                                           Bbu{4, 4, 2000, 0, 1, 0, 80}, Bbu{4, 4, 2000, 1, 2, 1, 80},
                                           Bbu{4, 4, 0, 1, 1, 1, 0}, Bbu{4, 4, 0, 0, 0, 0, 0},
                                           Bbu{3, 4, 1440, 0, 1, 0, 0}, Bbu{3, 4, 1440, 1, 2, 1, 0},
                                           Bbu{3, 4, 1200, 1, 1, 3, 240}, Bbu{6, 8, 1440, 0, 1, 0, 0},
                                           Bbu{6, 8, 1700, 1, 2, 2, 20}, Bbu{4, 4, -480, 1, -1, 4, 0},
                                           Bbu{4, 4, -2400, 1, -2, 4, 0}));

TEST(TimeUnits, NonsenseSignaturesDoNotDivideByZero) {
    t_atom_long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits_timesig(0, 0, 1000, &bars, &beats, &units, 1);
    // Beats here are 1920 / 100000 ticks long, which would be 0 if cut to a whole number.
    itm_tickstobarbeatunits_timesig(4, 100000, 1000, &bars, &beats, &units, 1);
    EXPECT_EQ(units, 0);
}

TEST(TimeUnits, FixedUnits) {
    for (const char *u : {"ms", "hz", "hh:mm:ss", "samples"}) EXPECT_EQ(itm_isunitfixed(gensym(u)), 1) << u;
    // The unit seconds belongs to this list too; the parse cases below report such input as ms or
    // ticks.
    for (const char *u : {"ticks", "bbu", "bars.beats.units", "notevalues", "seconds", "other"})
        EXPECT_EQ(itm_isunitfixed(gensym(u)), 0) << u;
    EXPECT_EQ(itm_isunitfixed(nullptr), 0);
}

// Parsing on a fresh transport at tempo 120, 44100 Hz, 4/4.
struct ParseCase {
    std::string text;  // atoms separated by blanks
    // As the cases show, 1 counts bars and beats from 1, 2 asks for ticks, 4 asks for a fixed
    // time, and 0x4000 raises a negative value to 0.
    long flags;
    double ticks, ms;
    const char *unit;
};

std::vector<t_atom> atoms(const std::string &text) {
    std::vector<t_atom> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        t_atom a{};
        char *end = nullptr;
        double v = std::strtod(word.c_str(), &end);
        // A word is a number only if strtod consumes the whole of it: 4n stops at the n and
        // 3.2.120 at the second dot, so both become symbols.
        if (end && *end == 0 && !word.empty()) {
            if (word.find('.') == std::string::npos) atom_setlong(&a, static_cast<t_atom_long>(v));
            else atom_setfloat(&a, v);
        } else {
            atom_setsym(&a, gensym(word.c_str()));
        }
        out.push_back(a);
        i = j + 1;
    }
    return out;
}

class Parse : public ruxtest::ItmTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(Parse, Reads) {
    const ParseCase &c = GetParam();
    std::vector<t_atom> av = atoms(c.text);
    double ticks = -1, ms = -1;
    t_symbol *unit = nullptr;
    EXPECT_EQ(itm_parse(x, static_cast<long>(av.size()), av.data(), c.flags, &ticks, &ms, &unit, nullptr, nullptr), 0);
    EXPECT_NEAR(ticks, c.ticks, 1e-6) << c.text;
    EXPECT_NEAR(ms, c.ms, 1e-6) << c.text;
    ASSERT_NE(unit, nullptr) << c.text;
    EXPECT_STREQ(unit->name, c.unit) << c.text;
}

// At tempo 120, ticks are ms * 0.96, so 3600500 ms give 3456480. Short lists are filled from the
// right: 1 240 is one beat and 240 units, 720 ticks, and 1 30 with a fixed time wanted is a minute
// and a half. Text that cannot be read, such as xyz or 9n, still returns success with zeros, and
// an unknown unit after a list falls back to bars.beats.units.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        // single numbers and symbols
        ParseCase{"500", 0, 0, 500, "ms"}, ParseCase{"500", 2, 500, 0, "ticks"}, ParseCase{"4n", 0, 480, 0, "notevalues"},
        ParseCase{"8nt", 2, 160, 0, "notevalues"}, ParseCase{"9n", 0, 0, 0, "notevalues"},
        ParseCase{"4n", 4, 480, 500, "ms"}, ParseCase{"1:00:00.500", 4, 0, 3600500, "hh:mm:ss"},
        ParseCase{"1:00:00.500", 0, 3456480, 3600500, "hh:mm:ss"}, ParseCase{"0:00:01", 2, 960, 1000, "ticks"},
        ParseCase{"2.1.0", 1, 1920, 0, "bbu"}, ParseCase{"1.0.0", 0, 1920, 0, "bbu"}, ParseCase{"xyz", 0, 0, 0, "bbu"},
        // a number and a unit, ticks wanted
        ParseCase{"1000 ms", 2, 960, 0, "ticks"}, ParseCase{"2 hz", 2, 480, 0, "ticks"},
        ParseCase{"0 hz", 2, 0, 0, "ticks"}, ParseCase{"240 ticks", 2, 240, 0, "ticks"},
        ParseCase{"22050 samples", 2, 480, 0, "ticks"}, ParseCase{"2 seconds", 2, 1920, 0, "ticks"},
        ParseCase{"3 notevalues", 2, 3, 0, "notevalues"},
        // a number and a unit, fixed time wanted
        ParseCase{"1000 ms", 4, 0, 1000, "ms"}, ParseCase{"10 hz", 4, 0, 100, "hz"},
        ParseCase{"480 ticks", 4, 0, 500, "ms"}, ParseCase{"44100 samples", 4, 0, 1000, "samples"},
        ParseCase{"2 seconds", 4, 0, 2000, "ms"}, ParseCase{"3 bbu", 4, 0, 0, "ms"},
        // a number and a unit, neither
        ParseCase{"250 ms", 0, 0, 250, "ms"}, ParseCase{"4 hz", 0, 0, 250, "hz"},
        ParseCase{"96 ticks", 0, 96, 0, "ticks"}, ParseCase{"4410 samples", 0, 0, 100, "samples"},
        ParseCase{"1.50 seconds", 0, 0, 1500, "ms"}, ParseCase{"7 hh:mm:ss", 0, 0, 0, "hh:mm:ss"},
        ParseCase{"7 notevalues", 0, 0, 0, "notevalues"},
        // a symbol and a unit
        ParseCase{"4n notevalues", 0, 480, 0, "notevalues"}, ParseCase{"0:01:00 hh:mm:ss", 0, 0, 60000, "hh:mm:ss"},
        // several numbers
        ParseCase{"1 0 0", 0, 1920, 0, "bars.beats.units"}, ParseCase{"1 240", 0, 720, 0, "bars.beats.units"},
        ParseCase{"2 1 0", 1, 1920, 0, "bars.beats.units"}, ParseCase{"1 30", 4, 0, 90000, "hh:mm:ss"},
        ParseCase{"1 2 3 4", 4, 0, 3723004, "hh:mm:ss"}, ParseCase{"0 1 30 ms", 0, 0, 90000, "ms"},
        ParseCase{"1 0 0 ticks", 0, 1920, 0, "ticks"}, ParseCase{"1 0 0 junk", 0, 1920, 0, "bars.beats.units"},
        // clamping
        ParseCase{"-5", 0x4000, 0, 0, "ms"}, ParseCase{"-5", 0x4002, 0, 0, "ticks"},
        ParseCase{"-5", 0, 0, -5, "ms"}));

using TimeUnitsTest = ruxtest::ItmTest;

TEST_F(TimeUnitsTest, ParsingFillsTheBarsBeatsUnitsRecord) {
    std::vector<t_atom> av = atoms("3.2.120");
    t_itm_bbu bbu{0, 0, 0};
    char given = 0;
    double ticks = 0;
    itm_parse(x, 1, av.data(), 1, &ticks, nullptr, nullptr, &bbu, &given);
    EXPECT_EQ(given, 1);
    EXPECT_EQ(bbu.bars, 3);
    EXPECT_EQ(bbu.beats, 2);
    EXPECT_EQ(bbu.units, 120);
    // Bar 3, beat 2 as a position has two full bars and one beat before it.
    EXPECT_DOUBLE_EQ(ticks, 2 * 1920 + 480 + 120);
    av = atoms("4n");
    // A stale nonzero value, to show that the flag is cleared when the text is not in bars, beats
    // and units.
    given = 7;
    itm_parse(x, 1, av.data(), 0, &ticks, nullptr, nullptr, &bbu, &given);
    EXPECT_EQ(given, 0);
    double ms = 5;
    // With no atoms the call fails but still sets both results to 0, so no old value is left
    // behind.
    EXPECT_EQ(itm_parse(x, 0, av.data(), 0, &ticks, &ms, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(ms, 0);
}

TEST_F(TimeUnitsTest, ParsingFollowsTheTransportsTempoAndRate) {
    // At tempo 60 a quarter note lasts 1000 ms, so 1000 ms become 480 ticks instead of 960.
    object_attr_setfloat(x, gensym("tempo"), 60);
    object_attr_setlong(x, gensym("sr"), 48000);
    std::vector<t_atom> av = atoms("1000 ms");
    double ticks = 0, ms = 0;
    itm_parse(x, 2, av.data(), 2, &ticks, nullptr, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(ticks, 480);
    av = atoms("48000 samples");
    itm_parse(x, 2, av.data(), 4, nullptr, &ms, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(ms, 1000);
    av = atoms("4n");
    itm_parse(x, 1, av.data(), 4, nullptr, &ms, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(ms, 1000);
}

struct FormatCase {
    // Both are passed in and the unit decides which one counts: hz, ms and samples use the
    // milliseconds, ticks and notevalues the ticks.
    double ms, ticks;
    // 0x1000 leaves the unit's name out of the output, and 1 counts bars and beats from 1.
    long flags;
    const char *unit;
    std::string expected;  // the atoms' texts joined by blanks
};

std::string text_of(long ac, t_atom *av) {
    std::string out;
    for (long i = 0; i < ac; ++i) {
        if (i) out += " ";
        out += ruxtest::atom_text(av[i]);
    }
    return out;
}

class Format : public ruxtest::ItmTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Format, Writes) {
    const FormatCase &c = GetParam();
    // A zero count with a null pointer makes the call allocate the atoms, which the caller then
    // owns and must free.
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(itm_format(x, c.ms, c.ticks, c.flags, gensym(c.unit), &ac, &av), 0);
    EXPECT_EQ(text_of(ac, av), c.expected);
    sysmem_freeptr(av);
}

// Edge cases that still succeed: 0 ms in hz gives 0 although 1000 / 0 has no value, 500 ticks
// match no note value and give 0.00, and an unknown unit yields an empty atom followed by its
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Format,
    ::testing::Values(FormatCase{3723004, 0, 0, "hh:mm:ss", "1 2 3 4 hh:mm:ss"},
                      FormatCase{3723004, 0, 0x1000, "hh:mm:ss", "1 2 3 4"},
                      FormatCase{0, 480, 0, "notevalues", "4n notevalues"},
                      FormatCase{0, 500, 0, "notevalues", "0.00 notevalues"},
                      FormatCase{0, 2000, 1, "bbu", "2 1 80 bbu"},
                      FormatCase{0, 2000, 0, "bars.beats.units", "1 0 80 bars.beats.units"},
                      FormatCase{250, 0, 0, "ms", "250.00 ms"}, FormatCase{0, 96, 0x1000, "ticks", "96.00"},
                      FormatCase{250, 0, 0, "hz", "4.00 hz"}, FormatCase{0, 0, 0, "hz", "0.00 hz"},
                      FormatCase{1000, 0, 0, "samples", "44100.00 samples"},
                      FormatCase{1500, 0, 0, "seconds", "1.50 seconds"},
                      FormatCase{1, 1, 0, "furlongs", "<nothing> furlongs"}));

TEST_F(TimeUnitsTest, FormattingIntoTheCallersRoom) {
    t_atom room[5];
    // On entry the count is the room available. Five atoms just hold the four numbers and the
    // unit; with room for two the call must report failure.
    long ac = 5;
    t_atom *av = room;
    ASSERT_EQ(itm_format(x, 3723004, 0, 0, gensym("hh:mm:ss"), &ac, &av), 0);
    EXPECT_EQ(av, room);
    EXPECT_EQ(ac, 5);
    ac = 2;
    EXPECT_NE(itm_format(x, 3723004, 0, 0, gensym("hh:mm:ss"), &ac, &av), 0);
}

}  // namespace
