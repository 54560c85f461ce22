// The box colour palette and the general palette through the exported calls and the control
// object's "boxcolor" and "getboxcolor", and the palette file that the next start reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_palette.h"
#include "rux_textprefs.h"
#include "app/palette.h"
#include "app/rux_control_test_util.h"
#include "kernel/kernel_test_util.h"
#include "system/prefs_test_util.h"

namespace {

using ruxtest::L;
using ruxtest::rux_control;
using ruxtest::S;
using ruxtest::send_control;

// Drives the box colours through the exported calls and through control messages, and compares
// whole RGB values. The palette is shared by the process, so the fixture saves it before each test
// and restores what the tests can change. Answers to "getboxcolor" go to a symbol; a Listener
// bound to that symbol records them for the test to compare. The last test follows a colour from
// the message into the preferences file and back into the palette.
bool same(const RGBColor &a, const RGBColor &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// An object with a "list" method, bound to a name, that keeps the lists it hears.
struct t_listener {
    t_object ob;
    // Points at the vector inside the Listener. It is a pointer because object_alloc is given only
    // a class with a byte size, so no C++ constructor would run for a vector placed here.
    std::vector<std::vector<long>> *heard;
};
// Each message adds one inner vector, so a test can check how many answers came as well as what
// they held.
void *listener_list(t_listener *x, t_symbol *, long ac, t_atom *av) {
    std::vector<long> list;
    for (long i = 0; i < ac; ++i) list.push_back(atom_getlong(av + i));
    x->heard->push_back(list);
    return nullptr;
}
class Listener {
public:
    explicit Listener(const char *name) : name_(gensym(name)) {
        // The class is made when the first Listener is constructed and shared by later ones, so
        // its name is registered only once.
        static t_class *c = [] {
            t_class *k = class_new("palettetest_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
            class_addmethod(k, reinterpret_cast<t_method>(listener_list), "list", A_GIMME, 0);
            return k;
        }();
        x_ = static_cast<t_listener *>(object_alloc(c));
        // Set before the symbol is bound, so no list can arrive while the pointer is still unset.
        x_->heard = &heard;
        name_->thing = x_;
    }
    ~Listener() {
        // Unbind first: otherwise the symbol would still lead to the object after it is freed.
        name_->thing = nullptr;
        object_free(x_);
    }
    std::vector<std::vector<long>> heard;

private:
    t_symbol *name_;
    t_listener *x_;
};

// Keeps the sixteen box colours as they were and puts them back.
struct BoxColours : ::testing::Test {
    void SetUp() override {
        for (long i = 0; i < 16; ++i) saved[i] = rux::boxcolor_get(i);
    }
    void TearDown() override {
        // Starts at 1 because entry 0 is fixed as far as these tests go: they expect it to stay
        // 0xaaaa grey whatever index is sent.
        for (long i = 1; i < 16; ++i) rux::boxcolor_set(i, saved[i]);
    }
    RGBColor saved[16];
};

TEST_F(BoxColours, TheExportedCallsReadThePalettes) {
    const RGBColor six{0x28f5, 0xcccc, 0x8ccc};
    EXPECT_EQ(boxcolor_rgb2index(&six), 6);
    // The first colour differs from entry 6 by one in blue, 0x8ccd against 0x8ccc, and still finds
    // nothing: the match is exact, not the nearest colour.
    for (RGBColor other : {RGBColor{0x28f5, 0xcccc, 0x8ccd}, RGBColor{0, 0, 0}, RGBColor{0xffff, 0xffff, 0xffff}})
        EXPECT_EQ(boxcolor_rgb2index(&other), -1);
    EXPECT_EQ(boxcolor_rgb2index(nullptr), -1);

    ruxtest::ConsoleCapture console;
    RGBColor c{1, 2, 3};
    EXPECT_EQ(box_getcolor(nullptr, 6, &c), &c);
    EXPECT_TRUE(same(c, six));
    EXPECT_TRUE(console.contains("box_getcolor: we need a simple way to do this."));
    for (short outside : {-1, 16, 1000}) {
        // Reset on every pass, so finding 1, 2, 3 afterwards proves that the call wrote nothing.
        c = RGBColor{1, 2, 3};
        box_getcolor(nullptr, outside, &c);
        EXPECT_TRUE(same(c, RGBColor{1, 2, 3})) << outside << " copies nothing";
    }
    EXPECT_EQ(box_getcolor(nullptr, 3, nullptr), nullptr);

    palette_getcolor(nullptr, 20, &c);
    EXPECT_TRUE(same(c, RGBColor{0xeeee, 0xeeee, 0xeeee}));
    palette_getcolor(nullptr, 47, &c);
    EXPECT_TRUE(same(c, RGBColor{0x5eb3, 0xcddd, 0xcddd}));
    // c is deliberately not reset: it still holds the colour of entry 47, the last valid index,
    // and the check below relies on that.
    palette_getcolor(nullptr, 48, &c);
    EXPECT_TRUE(same(c, RGBColor{0x5eb3, 0xcddd, 0xcddd})) << "48 copies nothing";

    console.clear();
    forecolor(nullptr);
    backcolor(nullptr);
    colorinfo(nullptr);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"forecolor: not supported", "backcolor: not supported",
                                                        "colorinfo: not supported"}));
}

TEST_F(BoxColours, BoxColorSetsEntriesOneToFifteenOnly) {
    // The 8-bit components land in the high byte: 255 becomes 0xff00 and 128 becomes 0x8000. The
    // closing 0 asks for no file to be written.
    send_control("boxcolor", {L(3), L(255), L(0), L(128), L(0)});
    EXPECT_TRUE(same(rux::boxcolor_get(3), RGBColor{0xff00, 0, 0x8000}));
    for (long index : {0L, 16L, -1L}) {
        send_control("boxcolor", {L(index), L(1), L(2), L(3), L(0)});
        EXPECT_TRUE(same(rux::boxcolor_get(0), RGBColor{0xaaaa, 0xaaaa, 0xaaaa})) << index;
    }
    // Compares the other entries with their saved values, so an index that wrapped round into the
    // table would show up here. Entry 3 was changed above.
    for (long i = 1; i < 16; ++i) {
        if (i == 3) continue;
        EXPECT_TRUE(same(rux::boxcolor_get(i), saved[i])) << i;
    }
}

// Components are 8-bit: a larger one would spill into nothing, or wrap, once shifted.
TEST_F(BoxColours, BoxColorClampsItsComponents) {
    // 300 and 0x1ff (511) are both held to 255, giving 0xff00, and -4 is held to 0.
    send_control("boxcolor", {L(5), L(300), L(-4), L(0x1ff), L(0)});
    EXPECT_TRUE(same(rux::boxcolor_get(5), RGBColor{0xff00, 0, 0xff00}));
}

TEST_F(BoxColours, GetBoxColorAnswersTheHighBytes) {
    Listener hears("palettetest_hears");
    ruxtest::ConsoleCapture console;
    send_control("getboxcolor", {L(0), S("palettetest_hears")});
    send_control("boxcolor", {L(9), L(1), L(2), L(3), L(0)});
    send_control("getboxcolor", {L(9), S("palettetest_hears")});
    // Index 16 is outside the palette and the next name has no object bound to it, so only two
    // lists are expected. The first is 170 three times, the high byte of 0xaaaa.
    send_control("getboxcolor", {L(16), S("palettetest_hears")});
    send_control("getboxcolor", {L(1), S("palettetest_nobody")});
    EXPECT_EQ(hears.heard, (std::vector<std::vector<long>>{{170, 170, 170}, {1, 2, 3}}));
    EXPECT_TRUE(console.contains("box_getcolor: we need a simple way to do this."));
}

// With its last argument set, "boxcolor" writes the sixteen entries, which the next start reads.
TEST_F(BoxColours, TheWrittenPaletteIsRestoredByTheNextStart) {
    // Made before the message is sent, so that the file is written under the folder read below.
    ruxtest::ConfigFolder config;
    send_control("boxcolor", {L(3), L(255), L(0), L(128), L(1)});
    const std::string text = ruxtest::read_all(config.prefs() + "/ruxboxcolors.txt");
    size_t lines = 0;
    for (size_t at = text.find("rux boxcolor"); at != std::string::npos; at = text.find("rux boxcolor", at + 1)) ++lines;
    EXPECT_EQ(lines, 16u) << text;
    // The line has the form of a "boxcolor" message whose last argument is 0, so carrying it out
    // sets the colour without writing the file again.
    EXPECT_NE(text.find("rux boxcolor 3 255 0 128 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("rux boxcolor 0 170 170 170 0;"), std::string::npos) << text;

    // Puts the old colour back first, so that the value checked after the read can only have come
    // from the file.
    rux::boxcolor_set(3, saved[3]);
    ASSERT_EQ(textpreferences_read("ruxboxcolors.txt", 0, 0), 0);
    EXPECT_TRUE(same(rux::boxcolor_get(3), RGBColor{0xff00, 0, 0x8000}));
    EXPECT_TRUE(same(rux::boxcolor_get(0), RGBColor{0xaaaa, 0xaaaa, 0xaaaa}));
    // Components written as high bytes come back without their low ones.
    EXPECT_TRUE(same(rux::boxcolor_get(6), RGBColor{0x2800, 0xcc00, 0x8c00}));
}

}  // namespace
