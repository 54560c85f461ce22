// Colours, rectangles and points between attributes, dictionaries, atom lists and the older
// 16-bit records; the box colour palettes; the class entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_uiconvert.h"
#include "app/classref.h"
#include "app/nametab.h"
#include "app/palette.h"

namespace {

// Converts colours, rectangles, points and sizes back and forth and compares the results with
// exact numbers, including short lists, values out of range, NaN and null arguments. The attribute
// tests share a fixture whose object can hold a varying number of doubles, while the others work
// on plain atom arrays, palettes or a dictionary. Results are often preset to odd values such as
// 9, which shows whether a call wrote to them or left them alone. The last two tests replace the
// object bound to the symbol "rux" for a while and restore it afterwards.
t_symbol *S(const char *s) { return gensym(s); }

// An object whose "vals" attribute holds up to eight doubles.
struct Holder {
    // Stays the first member, so that a pointer to the Holder is also a pointer to its object
    // header.
    t_object ob;
    // How many of the values are in use. The attribute gets this field's offset, and its setters
    // update it.
    t_atom_long count;
    double vals[8];
};

// The static local builds and registers the class on the first call; later calls return the same
// one.
t_class *holder_class() {
    static t_class *c = [] {
        t_class *k = class_new("uiconvert_holder", nullptr, nullptr, sizeof(Holder), nullptr, 0);
        // The 8 is the most values the attribute takes and must agree with the length of vals.
        class_addattr(k, attr_offset_array_new("vals", S("float64"), 8, 0, nullptr, nullptr,
                                               static_cast<long>(offsetof(Holder, count)),
                                               static_cast<long>(offsetof(Holder, vals))));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

struct HolderFixture : ::testing::Test {
    Holder *h = nullptr;
    void SetUp() override { h = static_cast<Holder *>(object_alloc(holder_class())); ASSERT_NE(h, nullptr); }
    void TearDown() override { object_free(h); }
    // Sets both the values and their number, which is how a test chooses the length that a getter
    // will meet.
    void hold(std::vector<double> v) {
        object_attr_setdouble_array(h, S("vals"), static_cast<long>(v.size()), v.data());
    }
};

using AttrConvert = HolderFixture;

TEST_F(AttrConvert, ColourReadsExactlyFourValues) {
    hold({0.1, 0.2, 0.3, 0.4});
    t_jrgba c{9, 9, 9, 9};
    ASSERT_EQ(object_attr_getcolor(h, S("vals"), &c), 0);
    EXPECT_FLOAT_EQ(c.red, 0.1);
    EXPECT_FLOAT_EQ(c.alpha, 0.4);
    for (std::vector<double> wrong : {std::vector<double>{0.1, 0.2, 0.3}, std::vector<double>{1, 2, 3, 4, 5}}) {
        hold(wrong);
        // Set again for each wrong length, so that the 9s afterwards prove this call wrote
        // nothing.
        c = {9, 9, 9, 9};
        EXPECT_EQ(object_attr_getcolor(h, S("vals"), &c), -1) << wrong.size();
        EXPECT_EQ(c.red, 9);
        EXPECT_EQ(c.alpha, 9);
    }
    EXPECT_EQ(object_attr_getcolor(h, S("vals"), nullptr), -1);
}

// 0.1 and 1.1 have no exact binary form, so their float and double values differ and the exact
// comparison shows the narrowing. Whole numbers such as 4 survive unchanged.
TEST_F(AttrConvert, SettersStoreSinglePrecision) {
    const t_jrgba c{0.1, 0.2, 0.3, 1};
    ASSERT_EQ(object_attr_setcolor(h, S("vals"), &c), 0);
    EXPECT_EQ(h->count, 4);
    EXPECT_EQ(h->vals[0], static_cast<double>(0.1f));
    const t_rect r{1.1, 2, 3, 4};
    ASSERT_EQ(object_attr_set_rect(h, S("vals"), &r), 0);
    t_rect back{};
    ASSERT_EQ(object_attr_get_rect(h, S("vals"), &back), 0);
    EXPECT_EQ(back.x, static_cast<double>(1.1f));
    EXPECT_EQ(back.height, 4);
    const t_pt p{5, 6};
    // Storing a point cuts the held count from four to two. The same two values then read back as
    // a size, x as width and y as height.
    ASSERT_EQ(object_attr_setpt(h, S("vals"), &p), 0);
    t_size sz{};
    ASSERT_EQ(object_attr_getsize(h, S("vals"), &sz), 0);
    EXPECT_EQ(sz.width, 5);
    EXPECT_EQ(sz.height, 6);
    EXPECT_EQ(object_attr_get_rect(h, S("vals"), &back), -1);  // two values held now
}

// Leaves out the object, the attribute name and the value in turn; each has to be refused with -1
// and not dereferenced.
TEST_F(AttrConvert, NullArgumentsAnswerMinusOne) {
    t_rect r{};
    t_pt p{};
    t_jrgba c{};
    EXPECT_EQ(object_attr_setcolor(nullptr, S("vals"), &c), -1);
    EXPECT_EQ(object_attr_get_rect(nullptr, S("vals"), &r), -1);
    EXPECT_EQ(object_attr_get_rect(h, nullptr, &r), -1);
    EXPECT_EQ(object_attr_set_rect(h, S("vals"), nullptr), -1);
    EXPECT_EQ(object_attr_getpt(h, S("vals"), nullptr), -1);
    EXPECT_EQ(object_attr_setpt(h, nullptr, &p), -1);
    EXPECT_EQ(object_attr_setsize(nullptr, S("vals"), nullptr), -1);
}

// These two fix the atom's type as well as its value, so a test can feed integers or floats on
// purpose.
t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }

// Missing colour components become 0, but a missing alpha becomes 1. With a count of 3 the list
// still has 0.75 in its fourth place, so a read past the count would show up as a wrong alpha.
TEST(AtomConvert, AtomsToJrgbaFillsMissingComponents) {
    t_atom av[4] = {F(0.5), F(0.25), F(0.125), F(0.75)};
    struct Case { long n; t_jrgba want; } cases[] = {
        {0, {0, 0, 0, 1}}, {1, {0.5, 0, 0, 1}}, {3, {0.5, 0.25, 0.125, 1}}, {4, {0.5, 0.25, 0.125, 0.75}}};
    for (const Case &k : cases) {
        t_jrgba c{9, 9, 9, 9};
        atomstojrgba(k.n, av, &c);
        EXPECT_EQ(c.red, k.want.red) << k.n;
        EXPECT_EQ(c.green, k.want.green) << k.n;
        EXPECT_EQ(c.blue, k.want.blue) << k.n;
        EXPECT_EQ(c.alpha, k.want.alpha) << k.n;
    }
    t_jrgba c{};
    // A null list counts as empty even though the count says 4. Alpha starts at 0 here, so the 1
    // must have been written.
    atomstojrgba(4, nullptr, &c);
    EXPECT_EQ(c.alpha, 1);
}

// With a last argument of 0 the atoms are bytes, multiplied by 257 to fill 16 bits: 255 gives
// 65535 and 1 gives 257. Values are clamped first, so 300 acts as 255 and -4 as 0.
TEST(AtomConvert, AtomsToRgbScalesAndClamps) {
    t_atom bytes[3] = {L(255), L(300), L(-4)};
    RGBColor c{1, 1, 1};
    atomstorgb(3, bytes, &c, 0);
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(c.green, 65535);
    EXPECT_EQ(c.blue, 0);
    t_atom one[1] = {L(1)};
    atomstorgb(1, one, &c, 0);  // missing atoms read 0, never past the list
    EXPECT_EQ(c.red, 257);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    // With a last argument of 1 the range is 0 to 1. 0.5 * 65535 is 32767.5, cut to 32767; 2.0 is
    // clamped to full, and NaN ends as 0.
    t_atom floats[3] = {F(0.5), F(2.0), F(std::numeric_limits<double>::quiet_NaN())};
    atomstorgb(3, floats, &c, 1);
    EXPECT_EQ(c.red, 32767);
    EXPECT_EQ(c.green, 65535);
    EXPECT_EQ(c.blue, 0);
}

// The integer form keeps the high byte: 0x1234 gives 0x12, which is 18, 0xff00 gives 255 and
// 0x00ff gives 0. Dividing by 257 would make 254 of 0xff00.
TEST(AtomConvert, RgbToAtomsBothForms) {
    const RGBColor c{0x1234, 0xff00, 0x00ff};
    t_atom av[4];
    rgbtoatoms(&c, av, 0);
    EXPECT_EQ(atom_gettype(av), A_LONG);
    EXPECT_EQ(atom_getlong(av), 18);
    EXPECT_EQ(atom_getlong(av + 1), 255);
    EXPECT_EQ(atom_getlong(av + 2), 0);
    rgbtoatoms(&c, av, 1);
    EXPECT_EQ(atom_gettype(av), A_FLOAT);
    EXPECT_NEAR(atom_getfloat(av + 1), 0xff00 / 65535.0, 1e-6);
    // The float form writes a fourth atom, an opaque alpha, so the caller's array needs room for
    // four.
    EXPECT_EQ(atom_getfloat(av + 3), 1.0);
    const t_jrgba j{0.1, 0.2, 0.3, 0.4};
    jrgbatoatoms(&j, av);
    EXPECT_EQ(atom_getfloat(av + 3), static_cast<double>(0.4f));
}

// Indexes 0 and 1 give white too, not just 17 and -1. The colour starts zeroed, so white must come
// from the call.
TEST(Palettes, BoxColourIndexOutOfRangeIsWhite) {
    for (short i : {0, 1, 17, -1}) {
        t_jrgba c{};
        set_jrgba_from_boxcolor_index(i, &c);
        EXPECT_EQ(c.red, 1) << i;
        EXPECT_EQ(c.green, 1) << i;
        EXPECT_EQ(c.alpha, 1) << i;
    }
    t_jrgba c{};
    set_jrgba_from_boxcolor_index(2, &c);
    EXPECT_NEAR(c.red, 0.8, 1e-5);
}

TEST(Palettes, GeneralPaletteAndOutOfRange) {
    t_jrgba c{};
    set_jrgba_from_palette_index(20, &c);
    EXPECT_DOUBLE_EQ(c.red, 0xeeee / 65535.0);
    EXPECT_EQ(c.alpha, 1);
    set_jrgba_from_palette_index(0, &c);
    EXPECT_EQ(c.red, 1);
    // Here the fallback is opaque black, where the box colour palette falls back to white. Index 1
    // gives black as well.
    for (short i : {48, -1, 1}) {
        c = {9, 9, 9, 9};
        set_jrgba_from_palette_index(i, &c);
        EXPECT_EQ(c.red, 0) << i;
        EXPECT_EQ(c.blue, 0) << i;
        EXPECT_EQ(c.alpha, 1) << i;
    }
    EXPECT_EQ(rux::palette_getcolor(47).green, 0xcddd);
}

TEST(Palettes, BoxColourIndexFromJrgbaClamps) {
    const t_jrgba grey{0xaaaa / 65535.0, 0xaaaa / 65535.0, 0xaaaa / 65535.0, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&grey), 0);
    const t_jrgba nine{0x9c28 / 65535.0, 0xb332 / 65535.0, 1.0, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&nine), 9);
    // Blue 7.0 is clamped to 1.0 before the search and so finds the same entry as the colour
    // above.
    const t_jrgba over{0x9c28 / 65535.0, 0xb332 / 65535.0, 7.0, 1};  // clamped to full blue
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&over), 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and a negative component must not upset the conversion; the colour they lead to matches
    // no entry, which is answered with -1.
    const t_jrgba odd{nan, -3, 0.5, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&odd), -1);
    EXPECT_EQ(rux::boxcolor_rgb2index(RGBColor{0xaaaa, 0xaaaa, 0xaaaa}), 0);
    EXPECT_EQ(rux::boxcolor_rgb2index(RGBColor{1, 2, 3}), -1);
}

TEST(DictConvert, RoundTripsAndErrors) {
    t_dictionary *d = dictionary_new();
    // The fields are in the order top, left, bottom, right, while the stored list starts with
    // left. Different numbers in each place reveal a swap on either way.
    const Rect q{-3, 4, 100, 200};
    ASSERT_EQ(dictionary_appendqdrect(d, S("q"), &q), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_lookupatoms(d, S("q"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(av), 4);  // left first
    Rect back{};
    ASSERT_EQ(dictionary_getqdrect(d, S("q"), &back), 0);
    EXPECT_EQ(back.top, -3);
    EXPECT_EQ(back.left, 4);
    EXPECT_EQ(back.bottom, 100);
    EXPECT_EQ(back.right, 200);

    const t_rect r{1, 2, 3, 4};
    dictionary_appendtrect(d, S("r"), &r);
    t_rect rb{};
    ASSERT_EQ(dictionary_gettrect(d, S("r"), &rb), 0);
    EXPECT_EQ(rb.height, 4);
    t_pt pt{};
    ASSERT_EQ(dictionary_gettpt(d, S("r"), &pt), 0);  // the first two of four serve
    EXPECT_EQ(pt.y, 2);
    const t_pt p2{7, 8};
    dictionary_appendtpt(d, S("p"), &p2);
    // A rectangle needs four values, so the two of a point are refused, although a point may be
    // read from a rectangle.
    EXPECT_EQ(dictionary_gettrect(d, S("p"), &rb), -1);
    EXPECT_EQ(dictionary_getqdrect(d, S("p"), &back), -1);
    EXPECT_NE(dictionary_gettrect(d, S("missing"), &rb), 0);
    // The failed lookup left the earlier rectangle in place.
    EXPECT_EQ(rb.height, 4);

    const t_jrgba def{0.5, 0.5, 0.5, 0.5};
    t_jrgba c{};
    // A missing key returns an error and still fills in the default, so a nonzero result doesn't
    // mean that the colour is unset.
    EXPECT_NE(dictionary_getdefjrgba(d, S("missing"), &c, &def), 0);
    EXPECT_EQ(c.alpha, 0.5);
    const t_jrgba col{0.25, 0.5, 0.75, 1};
    dictionary_appendjrgba(d, S("c"), &col);
    ASSERT_EQ(dictionary_getdefjrgba(d, S("c"), &c, &def), 0);
    EXPECT_EQ(c.blue, 0.75);

    const RGBColor rgb{0x1234, 0xff00, 0x00ff};
    // The integer form stores three atoms and the float form four, the last being alpha.
    dictionary_appendrgbcolor(d, S("b"), &rgb, 0);
    ASSERT_EQ(dictionary_lookupatoms(d, S("b"), &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    dictionary_appendrgbcolor(d, S("f"), &rgb, 1);
    ASSERT_EQ(dictionary_lookupatoms(d, S("f"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    RGBColor rback{}, rdef{1, 2, 3};
    ASSERT_EQ(dictionary_getdefrgbcolor(d, S("b"), &rback, &rdef, 0), 0);
    EXPECT_EQ(rback.green, 0xffff);  // 255 * 257
    EXPECT_NE(dictionary_getdefrgbcolor(d, S("none"), &rback, &rdef, 0), 0);
    EXPECT_EQ(rback.blue, 3);
    object_free(d);
}

// Stands in for the control object and records what it is sent.
std::vector<std::string> &sent() { static std::vector<std::string> v; return v; }

// Registered once, like the holder class. Its single method takes any list of atoms and turns the
// message into one line of text.
t_class *control_stub_class() {
    static t_class *c = [] {
        t_class *k = class_new("uiconvert_control", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *, t_symbol *s, long ac, t_atom *av) {
                            std::string line = s->name;
                            // The brackets mark where each atom begins and ends, so a query split
                            // at its spaces would look different from one sent whole.
                            for (long i = 0; i < ac; ++i) line += std::string(" [") + atom_getsym(av + i)->name + "]";
                            sent().push_back(line);
                        }),
                        "newfilebrowser", A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ClassEntries, OpenQuerySendsOneQueryAtom) {
    t_object *stub = static_cast<t_object *>(object_alloc(control_stub_class()));
    void *saved = S("rux")->thing;
    S("rux")->thing = stub;
    // The list is static and outlives a test, so it is emptied before the messages are counted.
    sent().clear();
    classname_openquery("foo");
    classname_openquery("a \"b\" @c");  // a quote cannot end the query
    // Restored before the ASSERT below, which leaves the test on failure and would otherwise keep
    // "rux" bound to a freed object.
    S("rux")->thing = saved;
    object_free(stub);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0], "newfilebrowser [@default_query] [ezquery text contains foo]");
    EXPECT_EQ(sent()[1], "newfilebrowser [@default_query] [ezquery text contains a \"b\" @c]");
}

TEST(ClassEntries, RefnameAndQueryWithoutControl) {
    EXPECT_EQ(rux::classname_getrefname(S("jpatcher")), S("patcher"));
    // A name that isn't in the table comes back unchanged. For one that is, the third argument of
    // nametab_add is the answer.
    EXPECT_EQ(rux::classname_getrefname(S("uiconvert_unknown")), S("uiconvert_unknown"));
    rux::nametab_add(S("uiconvert_named"), S("uiconvert_file"), S("uiconvert_ref"));
    EXPECT_EQ(rux::classname_getrefname(S("uiconvert_named")), S("uiconvert_ref"));
    void *saved = S("rux")->thing;
    // The three calls below give no result to check; the test passes by getting through them with
    // nothing bound to "rux".
    S("rux")->thing = nullptr;
    classname_openquery("foo");  // no control object: nothing happens
    classname_openhelp("uiconvert_named");
    classname_openrefpage(nullptr);
    S("rux")->thing = saved;
}

}  // namespace
