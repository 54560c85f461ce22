// The control object's messages for editing and interface settings, and those of the files
// and registries: each changes the value its preference shows, or the registry it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_fileformat.h"
#include "rux_preferences.h"
#include "app/jmenu_test_util.h"
#include "app/control/rux_control.h"
#include "app/control/rux_control_methods.h"
#include "app/rux_control_test_util.h"
#include "system/files/fileformat.h"
#include "system/paths/path_test_util.h"
#include "system/info/post.h"

namespace {

using ruxtest::F;
using ruxtest::L;
using ruxtest::rux_control;
using ruxtest::S;
using ruxtest::send_control;

// An object bound to a name that keeps the numbers it hears as "int" and "float".
struct t_numbers {
    t_object ob;
    // A pointer rather than a vector, because class_new is told only the size of the struct and so
    // no C++ constructor runs for its members. The vector belongs to whoever makes the object and
    // must outlive it.
    std::vector<double> *heard;
};
void *numbers_int(t_numbers *x, long n) {
    x->heard->push_back(n);
    return nullptr;
}
void *numbers_float(t_numbers *x, double f) {
    x->heard->push_back(f);
    return nullptr;
}
// Owns one receiver and binds it to a fixed name for as long as it lives. The name is shared, so
// two of these at once would overwrite each other's binding.
class Numbers {
public:
    Numbers() {
        // The static keeps the class to one per process, however many tests make a Numbers.
        static t_class *c = [] {
            t_class *k = class_new("settingstest_numbers", nullptr, nullptr, sizeof(t_numbers), nullptr, 0);
            class_addmethod(k, reinterpret_cast<t_method>(numbers_int), "int", A_LONG, 0);
            class_addmethod(k, reinterpret_cast<t_method>(numbers_float), "float", A_FLOAT, 0);
            return k;
        }();
        x_ = static_cast<t_numbers *>(object_alloc(c));
        x_->heard = &heard;
        gensym("settingstest_hears")->thing = x_;
    }
    ~Numbers() {
        // Unbound before it is freed, so the symbol never names a dead object.
        gensym("settingstest_hears")->thing = nullptr;
        object_free(x_);
    }
    // The value a "get" message answers.
    double ask(const char *selector) {
        // Cleared first, so that exactly one answer is expected from this message alone. Both
        // handlers store into the same list, which lets one helper read integer and float answers.
        heard.clear();
        send_control(selector, {S("settingstest_hears")});
        EXPECT_EQ(heard.size(), 1u) << selector;
        // The odd number stands for "no answer"; it equals none of the values the tests expect, so
        // the caller's own check fails too.
        return heard.empty() ? -12345 : heard.back();
    }
    std::vector<double> heard;

private:
    t_numbers *x_;
};

// Each row is tried in both directions: the message writes and the preference reads, then the
// preference writes and the "get" message reads. The first two rows cross their names on purpose
// of coverage: both spellings of the set and get messages meet in the one preference.
TEST(RuxControlSettings, SwitchesOfBoxEditingAreTheirPreferences) {
    Numbers n;
    const struct {
        const char *set, *get, *preference;
    } cases[] = {
        {"autoboxedit_patching", "getautoboxedit", "autoboxedit_patching"},
        {"autoboxedit", "getautoboxedit_patching", "autoboxedit_patching"},
        {"autoboxedit_presentation", "getautoboxedit_presentation", "autoboxedit_presentation"},
        {"selecttextonclick_patching", "getselecttextonclick_patching", "selecttextonclick_patching"},
        {"selecttextonclick_presentation", "getselecttextonclick_presentation", "selecttextonclick_presentation"},
        {"setdlgtofilepath", "getsetdlgtofilepath", "savedialogshowsfilelocation"},
    };
    for (const auto &c : cases) {
        send_control(c.set, {L(1)});
        EXPECT_EQ(preferences_getlong(c.preference), 1) << c.set;
        EXPECT_EQ(n.ask(c.get), 1) << c.get;
        // Setting 0 behind the message's back shows that the answer is read from the preference's
        // own value and not from a copy kept by the message.
        preferences_setlong(c.preference, 0);
        EXPECT_EQ(n.ask(c.get), 0) << c.get;
    }
}

TEST(RuxControlSettings, RatiosScalesSizesAndTheConsoleMirror) {
    Numbers n;
    send_control("fixwidthratio", {F(1.5)});
    EXPECT_EQ(object_attr_getfloat(rux_control(), gensym("fixwidthratio")), 1.5);
    EXPECT_EQ(n.ask("getfixwidthratio"), 1.5);
    object_attr_setfloat(rux_control(), gensym("fixwidthratio"), 1.0);
    EXPECT_EQ(n.ask("getfixwidthratio"), 1.0);

    // The answer stays 1.0 after 2.5 is sent, so the value is not stored as given.
    send_control("importfontscale", {F(2.5)});
    EXPECT_EQ(n.ask("getimportfontscale"), 1.0);

    // Read beforehand because 100 and 50 must leave the sizes as they were, whatever those are. A
    // width of 101 is then taken.
    const long width = rux::rux_defaultpatcherwidth(), height = rux::rux_defaultpatcherheight();
    send_control("setdefaultpatcherwidth", {L(100)});
    send_control("setdefaultpatcherheight", {L(50)});
    EXPECT_EQ(n.ask("getdefaultpatcherwidth"), width);
    EXPECT_EQ(n.ask("getdefaultpatcherheight"), height);
    send_control("setdefaultpatcherwidth", {L(101)});
    EXPECT_EQ(n.ask("getdefaultpatcherwidth"), 101);
    // The sizes are 16-bit: a larger value keeps the largest instead of wrapping below zero.
    send_control("setdefaultpatcherheight", {L(70000)});
    // 70000 cut to 16 bits would be 70000 - 65536 = 4464, so 32767 can only come from limiting the
    // value.
    EXPECT_EQ(n.ask("getdefaultpatcherheight"), 32767);
    send_control("setdefaultpatcherwidth", {L(600)});
    send_control("setdefaultpatcherheight", {L(400)});

    send_control("setmirrortoconsole", {L(1)});
    EXPECT_EQ(n.ask("getmirrortoconsole"), 1);
    send_control("setmirrortoconsole", {L(0)});
    EXPECT_EQ(n.ask("getmirrortoconsole"), 0);
    // This one answers 1 before and after a 0 is sent: the message is accepted but does not switch
    // the cache off.
    EXPECT_EQ(n.ask("getenablepathcache"), 1);
    send_control("enablepathcache", {L(0)});
    EXPECT_EQ(n.ask("getenablepathcache"), 1);
}

TEST(RuxControlSettings, RuxInWindowMenuKeepsTheInverse) {
    send_control("ruxinwmenu", {L(0)});
    EXPECT_EQ(rux::rux_noruxinwmenu(), 1);
    // 5 rather than 1 shows that every non-zero number need not be stored as it is: the inverse
    // comes out as plain 0.
    send_control("ruxinwmenu", {L(5)});
    EXPECT_EQ(rux::rux_noruxinwmenu(), 0);
}

// Without a display only the state changes; hiding twice and showing once shows the pointer.
TEST(RuxControlSettings, TheCursorIsHiddenOnceWhateverTheCalls) {
    // The state is a flag and not a count. Two hides followed by one show would leave a counter at
    // one hide, and the pointer would still be hidden.
    ASSERT_TRUE(rux::rux_cursorshown());
    send_control("hidecursor", {});
    send_control("hidecursor", {});
    EXPECT_FALSE(rux::rux_cursorshown());
    send_control("showcursor", {});
    EXPECT_TRUE(rux::rux_cursorshown());
    send_control("showcursor", {});
    EXPECT_TRUE(rux::rux_cursorshown());
    // No result is checked here; the calls only have to return when there is no display.
    send_control("movecursor", {L(100), L(200)});
    send_control("pupdate", {L(1), L(2)});
}

// ---- files and registries ----

class Sniffers : public ::testing::Test {
protected:
    // The sniffers are registered for the whole process, so they are dropped after each test;
    // otherwise a type would keep its pattern from an earlier one.
    void TearDown() override { rux::ctl::forgetsniffers(); }
    // The type the content sniffers give the file of these bytes, among the types (0 for none).
    t_fourcc sniff(const std::string &bytes, std::vector<t_fourcc> types) {
        // Each call writes the same file name again, so the tree holds the bytes of the latest
        // call only. The type starts at 0 and keeps that value when no sniffer matches.
        tree_.file("sample", bytes);
        t_fourcc type = 0;
        fileformat_sniff("sample", tree_.id(), &type, types.data(), static_cast<long>(types.size()));
        return type;
    }
    ruxtest::TempTree tree_;
};

// A symbol shorter than four characters is filled up with spaces, so "X" registers this code.
const t_fourcc kX = FOURCC('X', ' ', ' ', ' ');

TEST_F(Sniffers, APatternMatchesItsBytesAndAnyByteForAStar) {
    // The pattern is 77, any byte, 90. Bytes after the pattern do not matter, but a file shorter
    // than it, or an empty one, does not match.
    send_control("definesniffer", {S("X"), L(77), S("*"), L(90)});
    const struct {
        std::string bytes;
        bool matches;
    } cases[] = {
        {{77, 0, 90}, true},           {{77, static_cast<char>(200), 90, 1, 2}, true},
        {{77, 0, 91}, false},          {{78, 0, 90}, false},
        {{77, 0}, false},              {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(sniff(c.bytes, {kX}) == kX, c.matches) << c.bytes.size();
}

TEST_F(Sniffers, SymbolsGiveTheirFirstCharacterAndATypeKeepsItsFirstPattern) {
    // "Rux" counts as 'R' and "u" as 'u'. The float entry accepts the '?' of the file below, whose
    // code is 63 and not 2. The second definition for the same type is dropped, so "Q" finds
    // nothing.
    send_control("definesniffer", {S("ZZab"), S("Rux"), S("u"), F(2.5)});
    send_control("definesniffer", {S("ZZab"), S("Q")});
    EXPECT_EQ(sniff("Ru?", {FOURCC('Z', 'Z', 'a', 'b')}), FOURCC('Z', 'Z', 'a', 'b'));
    EXPECT_EQ(sniff("Q", {FOURCC('Z', 'Z', 'a', 'b')}), 0u);
    // Without a symbol first nothing is registered.
    const size_t before = rux::fileformat_sniffers().size();
    send_control("definesniffer", {L(1), L(2)});
    send_control("definesniffer", {});
    EXPECT_EQ(rux::fileformat_sniffers().size(), before);
}

// Entries are not 16-bit: 65535 is no "any byte" and 65613 no 77.
TEST_F(Sniffers, ALongOutsideAByteMatchesNothing) {
    // Cut to 16 bits, 65535 would be -1 and 65613 would be 65613 - 65536 = 77. The first file
    // would then match through the wildcard, and the second through the low byte 255.
    send_control("definesniffer", {S("W"), L(65535), L(65613)});
    const t_fourcc w = FOURCC('W', ' ', ' ', ' ');
    for (std::string bytes : {std::string{0, 77}, std::string{static_cast<char>(255), 77}})
        EXPECT_EQ(sniff(bytes, {w}), 0u);
}

TEST(RuxControlFiles, MidiPassesTheRestToTheMidiSystem) {
    t_symbol *sm = gensym("#SM");
    // Saved before the recorder takes over the symbol, and put back at the end for the rest of the
    // process.
    void *was = sm->thing;
    {
        ruxtest::Recorder midi("#SM");
        send_control("midi", {S("inport"), L(3), S("a")});
        send_control("midi", {L(4), S("b")});
        send_control("midi", {});
        // Only the first message arrives: its leading symbol becomes the selector and the
        // remaining atoms its arguments. A leading number or an empty list passes nothing on.
        EXPECT_EQ(midi.heard, (std::vector<ruxtest::Heard>{{"inport", {"3", "a"}}}));
    }
    // With nothing bound to the symbol the message must simply return.
    sm->thing = nullptr;
    send_control("midi", {S("inport"), L(3)});
    sm->thing = was;
}

}  // namespace
