// The standard messages of wrapping boxes: the attribute list, the state, the summary and the
// quick reference, indexed setting, attribute files, and the box's and its library object's
// attributes seen by the runtime as one set.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "box_fixture.h"

#include "pxm_attr.h"
#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"

namespace {

using namespace boxtest;

// A library class without operator description, with attributes of several kinds, and a box
// class that wraps it with the standard messages only and a message of its own.
struct t_plain {
    t_object ob;
    float gain[8];
    // How many of the eight gain slots hold values. The array attribute finds it by offset, and a
    // fresh object has none in use.
    t_atom_long gaincount;
    t_symbol *label;
    t_atom_long level;
    t_atom_long secret;
};

struct t_plainbox {
    t_object ob;
    // The rux_pxm_obex calls find this slot through the offset that define_plainbox hands to
    // rux_pxm_classex_setup.
    void *obex;
};

t_class *g_plain = nullptr;
t_classhandle g_plainbox = nullptr;

void *plain_new() {
    auto *x = static_cast<t_plain *>(pxm_object_alloc(g_plain));
    // Only label is given a value here. The tests count on the other fields starting at zero:
    // getstate expects level 0 and a gain without values.
    if (x) x->label = gensym("");
    return x;
}

void *plainbox_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_plainbox *>(rux_pxm_obex_new(&g_plainbox, gensym("pxm_x5_plain")));
    if (!x) return nullptr;
    rux_pxm_obex_pxmob_set(x, pxm_object_new(gensym("pxm_x5_plain")));
    rux_pxm_obex_dumpout_set(x, outlet_new(x, nullptr));
    // This comes last because the arguments may set attributes of the library object, which has to
    // be in place by then.
    rux_pxm_attr_args(x, static_cast<short>(ac), av);
    return x;
}

void plainbox_free(t_plainbox *x) {
    // The library object is freed first, while the obex can still name it; a box that never got
    // one skips this.
    if (void *ob = rux_pxm_obex_pxmob_get(x)) pxm_object_free(ob);
    rux_pxm_obex_free(x);
}

// Does nothing when called. It is there for its argument types, one long and one float with a
// default, which the quick reference must print as "bump [int, float (0.0)]".
void plainbox_bump(t_plainbox *, long, double) {}

void define_plainbox(void *) {
    // The library class is registered once and kept in g_plain, which must be set before the
    // standard wrap below takes it.
    if (!g_plain) {
        t_class *c = pxm_class_new("pxm_x5_plain", reinterpret_cast<t_method>(plain_new), nullptr, sizeof(t_plain), A_CANT, 0);
        auto attr = [&](void *a) { pxm_class_addattr(c, static_cast<t_object *>(a)); };
        // After the type come the capacity, 8, and at the end two offsets, first that of the count
        // and then that of the data. Swapping them would make the attribute read floats as its
        // length.
        attr(pxm_object_new(gensym("pxm_attr_offset_array"), "gain", gensym("float32"), 8L, 0L, nullptr, nullptr,
                            static_cast<long>(offsetof(t_plain, gaincount)), static_cast<long>(offsetof(t_plain, gain))));
        attr(pxm_object_new(gensym("pxm_attr_offset"), "label", gensym("symbol"), 0L, nullptr, nullptr,
                            static_cast<long>(offsetof(t_plain, label))));
        // The flags of level and secret differ so that both one-way cases are covered: the summary
        // test expects level to be get 1 set 0 and secret to be get 0 set 1.
        attr(pxm_object_new(gensym("pxm_attr_offset"), "level", gensym("long"), 0x200L, nullptr, nullptr,
                            static_cast<long>(offsetof(t_plain, level))));
        attr(pxm_object_new(gensym("pxm_attr_offset"), "secret", gensym("long"), 0x100L, nullptr, nullptr,
                            static_cast<long>(offsetof(t_plain, secret))));
        pxm_class_register(c);
        g_plain = c;
    }
    setup(&g_plainbox, reinterpret_cast<t_method>(plainbox_new), reinterpret_cast<t_method>(plainbox_free),
          sizeof(t_plainbox), nullptr, A_GIMME, 0);
    t_rux_pxm_classex *cex = rux_pxm_classex_setup(offsetof(t_plainbox, obex));
    rux_pxm_classex_standard_wrap(cex, g_plain, 0);
    addmess(reinterpret_cast<t_method>(plainbox_bump), "bump", A_LONG, A_DEFFLOAT, 0);
}

// Adds boxes of the plain class to those of Box. Tests make them with plain(), which records each
// one in plains so that TearDown can free it, and call the methods meant for code through
// quickref() and attrindex().
class StandardWrap : public Box {
protected:
    static void SetUpTestSuite() {
        Box::SetUpTestSuite();
        // The static makes the definition happen once per program, even if the suite is set up
        // again. The name passed to the loader is the one the summary reports as objectname, since
        // setup() itself is given none.
        static bool defined = [] {
            rux::loader_runmain(define_plainbox, nullptr, nullptr, 0, gensym("x5plainbox"));
            return true;
        }();
        (void)defined;
    }
    void TearDown() override {
        // The plain boxes go before the base fixture is torn down, as they were made while it was
        // up.
        for (void *b : plains) freeobject(b);
        Box::TearDown();
    }
    void *plain(std::vector<t_atom> args = {}) {
        // The constructor is called directly; it ignores its symbol argument, so null will do
        // there.
        void *box = plainbox_new(nullptr, static_cast<long>(args.size()), args.data());
        if (box) plains.push_back(box);
        return box;
    }
    // The quick reference's lines.
    static std::vector<std::string> quickref(void *box) {
        // The method is told no capacity, so the lines of a class have to fit in these 256 slots.
        // Starting count at -1 makes a method that leaves it alone yield an empty list.
        t_symbol *lines[256] = {};
        long count = -1;
        auto fn = reinterpret_cast<void (*)(void *, long *, t_symbol **)>(zgetfn(static_cast<t_object *>(box), gensym("quickref")));
        EXPECT_NE(fn, nullptr);
        // ASSERT_NE works only in functions returning void, so a missing method is reported by the
        // EXPECT above and answered with no lines.
        if (!fn) return {};
        fn(box, &count, lines);
        std::vector<std::string> out;
        for (long i = 0; i < count; ++i) out.emplace_back(lines[i]->name);
        return out;
    }
    // "attrindex" is for code: called as the creation arguments call it.
    static void attrindex(void *box, const char *name, long index, long value) {
        t_atom atoms[3] = {S(name), L(index), L(value)};
        auto fn = reinterpret_cast<void (*)(void *, t_symbol *, long, t_atom *)>(zgetfn(static_cast<t_object *>(box), gensym("attrindex")));
        ASSERT_NE(fn, nullptr);
        fn(box, gensym("attrindex"), 3, atoms);
    }
    std::vector<void *> plains;
};

TEST_F(StandardWrap, GetattributesListsTheWrappersThenTheLibrarysInNameOrder) {
    void *box = make();
    // The two matrix outputs take outlets 0 and 1, so this box dumps from outlet 2; the plain box
    // has a single outlet, 0.
    listen(box, 2, "dump");
    send(box, "getattributes");
    ASSERT_EQ(lines.size(), 1u);
    // Fourteen names belong to the wrapper and the last, foo, to the library object. The first
    // output's type, dim and planecount carry no prefix.
    EXPECT_EQ(lines[0], "dump attributes outputmode adapt in2_name in2_type in2_dim in2_planecount out_name type dim "
                        "planecount out2_name out2_type out2_dim out2_planecount foo");
    lines.clear();
    void *p = plain();
    listen(p, 0, "dump");
    rux_pxm_object_attr_dump(p);
    // Without an operator there are no wrapper attributes, so just the library class's four
    // appear; secret is listed although it cannot be read.
    EXPECT_EQ(lines, (std::vector<std::string>{"dump attributes gain label level secret"}));
}

TEST_F(StandardWrap, GetstateSendsEveryReadableAttribute) {
    void *box = make({L(2), S("char"), L(4), L(3)});
    listen(box, 2, "dump");
    send(box, "foo", {L(5)});
    send(box, "getstate");
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "dump outputmode 1");
    EXPECT_EQ(lines[8], "dump dim 4 3");
    EXPECT_EQ(lines.back(), "dump foo 5");
    lines.clear();
    void *p = plain();
    listen(p, 0, "dump");
    send(p, "getstate");
    // gain has no values after its name because gaincount is still 0.
    EXPECT_EQ(lines, (std::vector<std::string>{"dump gain", "dump label ", "dump level 0"})) << "secret cannot be read";
}

TEST_F(StandardWrap, SummaryDescribesTheBox) {
    void *p = plain();
    listen(p, 0, "dump");
    send(p, "summary");
    std::vector<std::string> attrs, messages;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "dump summary objectname x5plainbox");
    for (const std::string &l : lines) {
        // The plain class has no operator, so its summary must not mention matrix inputs or
        // outputs.
        EXPECT_EQ(l.find("matrix"), std::string::npos) << l;
        if (l.find("dump summary pxm_attribute") == 0) attrs.push_back(l);
        if (l.find("dump summary message") == 0) messages.push_back(l.substr(std::string("dump summary message ").size()));
    }
    EXPECT_EQ(attrs, (std::vector<std::string>{"dump summary pxm_attribute gain get 1 set 1 float array 8",
                                               "dump summary pxm_attribute label get 1 set 1 symbol",
                                               "dump summary pxm_attribute level get 1 set 0 int",
                                               "dump summary pxm_attribute secret get 0 set 1 int"}));
    // The 1 is the objectname line at index 0; a line of some other kind would make the total too
    // large.
    EXPECT_EQ(lines.size(), 1 + attrs.size() + messages.size()) << "only these three kinds of line";
    for (const char *m : {"bump", "getattributes", "summary", "exportattrs"})
        EXPECT_NE(std::find(messages.begin(), messages.end(), m), messages.end()) << m;
    // Attribute setters and getters, such as gain and getlabel, do not count as messages, nor do
    // quickref and dumpout.
    for (const char *m : {"gain", "getlabel", "quickref", "dumpout"})
        EXPECT_EQ(std::find(messages.begin(), messages.end(), m), messages.end()) << m;

    // An operator box describes its class's inputs from the second and its outputs.
    lines.clear();
    void *box = make();
    listen(box, 2, "dump");
    send(box, "summary");
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[1], "dump summary matrixinputcount 2");
    EXPECT_EQ(lines[2], "dump summary matrixinput in2 planelink 1 typelink 1 dimlink 1 inmode resamp types char long "
                        "float32 float64");
    EXPECT_EQ(lines[3], "dump summary matrixoutputcount 2");
    EXPECT_EQ(lines[4], "dump summary matrixoutput out planelink 1 typelink 1 dimlink 1 types char long float32 float64");
    // Index 5 is left for the second output, so the attributes begin at 6.
    EXPECT_EQ(lines[6], "dump summary pxm_attribute outputmode get 1 set 1 int");
}

TEST_F(StandardWrap, TheQuickReferenceListsAttributesWithTheirValuesAndMessages) {
    void *box = make({L(4), S("char"), L(320), L(240)});
    const std::vector<std::string> op = quickref(box);
    ASSERT_GE(op.size(), 2u);
    EXPECT_EQ(op[0], "");
    EXPECT_EQ(op[1], "Attributes:");
    EXPECT_NE(std::find(op.begin(), op.end(), "    dim [long array[32]] (val = 320 240)"), op.end());
    EXPECT_NE(std::find(op.begin(), op.end(), "    type [symbol] (val = char)"), op.end());

    void *p = plain();
    // Five values, one more than the quick reference prints, so that the expected line ends in an
    // ellipsis after 1.00.
    const float gains[5] = {0.1f, 0.25f, 0.5f, 1.0f, 2.0f};
    pxm_attr_setfloat_array(rux_pxm_obex_pxmob_get(p), gensym("gain"), 5, gains);
    const std::vector<std::string> q = quickref(p);
    const std::vector<std::string> attributes = {
        "    gain [float32 array[8]] (val = 0.10 0.25 0.50 1.00 ...)",
        "    label [symbol] (val = <none>)",
        "    level [long] (val = 0) (get)",
        "    secret [long] (set)",
    };
    // Two opening lines, four attributes, a separator and the Messages: heading make 8, so at
    // least one message must follow. This also keeps the slice below inside the vector.
    ASSERT_GT(q.size(), 2 + attributes.size() + 2);
    EXPECT_EQ(std::vector<std::string>(q.begin() + 2, q.begin() + 2 + static_cast<long>(attributes.size())), attributes);
    const auto messages = std::find(q.begin(), q.end(), "Messages:");
    ASSERT_NE(messages, q.end());
    EXPECT_EQ(*(messages - 1), "");
    EXPECT_TRUE(std::is_sorted(messages + 1, q.end()));
    EXPECT_NE(std::find(messages, q.end(), "    bump [int, float (0.0)]"), q.end());
    EXPECT_NE(std::find(messages, q.end(), "    summary [variable]"), q.end());
}

TEST_F(StandardWrap, AttrindexSetsOneElement) {
    // The arguments are plane count, type and then dimensions, which shape() gives back as "char 4
    // 8x6".
    void *box = make({L(4), S("char"), L(8), L(6)});
    attrindex(box, "planecount", 0, 3);
    EXPECT_EQ(shape(io_info(box, false, 1)), "char 3 8x6");
    // Setting an element past the current two dimensions extends the matrix to four and fills the
    // gap with 1: 8x6 becomes 8x6x1x7.
    attrindex(box, "dim", 3, 7);
    EXPECT_EQ(shape(io_info(box, false, 1)), "char 3 8x6x1x7");
    attrindex(box, "foo", 0, 4);
    EXPECT_EQ(object_attr_getlong(rux_pxm_obex_pxmob_get(box), gensym("foo")), 4);
    // As a creation argument.
    void *made = make({S("@attrindex"), S("dim"), L(1), L(9)});
    // This box was given no dimensions, so index 1 extends the default single dimension of 1 to
    // 1x9, and the type and plane count stay at char and 4.
    EXPECT_EQ(shape(io_info(made, false, 1)), "char 4 1x9");

    // Indexes outside the attribute are refused, naming it; the attribute stays as it was.
    struct Case {
        const char *name;
        long index;
    };
    // dim has 32 elements, so 32 is the first index past its end; 31, the last one allowed, is
    // accepted after the loop.
    for (const Case &c : {Case{"planecount", 2000000000}, Case{"planecount", -1}, Case{"planecount", 256},
                          Case{"dim", 32}, Case{"dim", -5}}) {
        const std::vector<std::string> posts =
            pxmtest::posts_of([&] { attrindex(box, c.name, c.index, 2); });
        // This must stop the test on failure, because the next line reads posts[0].
        ASSERT_EQ(posts.size(), 1u) << c.name << " " << c.index;
        EXPECT_NE(posts[0].find(c.name), std::string::npos) << posts[0];
        EXPECT_EQ(shape(io_info(box, false, 1)), "char 3 8x6x1x7");
    }
    // The dimension count goes from 4 to 32, and a value of 1 keeps the matrix from growing in
    // cells.
    attrindex(box, "dim", 31, 1);
    EXPECT_EQ(io_info(box, false, 1).dimcount, 32);
}

// The runtime lists and reaches the box's attributes and its library object's as one set: each
// through the object that holds it.
TEST_F(StandardWrap, TheRuntimeSeesTheBoxsAttributesAndItsLibraryObjectsAsOneSet) {
    void *box = make({L(4), S("char"), L(8), L(6)});
    long count = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(box, &count, &names), 0);
    std::vector<std::string> all;
    for (long i = 0; i < count; ++i) all.emplace_back(names[i]->name);
    // The array of names is the caller's to free. The strings were copied out above, so nothing
    // below depends on it.
    sysmem_freeptr(names);
    EXPECT_EQ(all.size(), 15u);
    EXPECT_EQ(all.front(), "outputmode");
    EXPECT_EQ(all.back(), "foo");
    void *ob = rux_pxm_obex_pxmob_get(box);
    // Asking the box must give the very attribute object that the library object holds, not a
    // copy.
    EXPECT_EQ(object_attr_get(box, gensym("foo")), object_attr_get(ob, gensym("foo")));
    EXPECT_NE(object_attr_get(box, gensym("dim")), nullptr);
    EXPECT_EQ(object_attr_get(box, gensym("nosuch")), nullptr);
    // foo is set through the box but stored in the library object, so both must read 12
    // afterwards.
    EXPECT_EQ(object_attr_setlong(box, gensym("foo"), 12), 0);
    EXPECT_EQ(object_attr_getlong(ob, gensym("foo")), 12);
    EXPECT_EQ(object_attr_getlong(box, gensym("foo")), 12);
    t_atom_long dims[2] = {0, 0};
    // The call answers how many elements it copied, here both dimensions.
    EXPECT_EQ(object_attr_getlong_array(box, gensym("dim"), 2, dims), 2);
    EXPECT_EQ(dims[0], 8);
    EXPECT_EQ(pxm_attr_getlong(box, gensym("foo")), 12) << "the library's own accessors too";
}

TEST_F(StandardWrap, AttributeFilesCarryTheBoxsAttributesAndTheLibrarys) {
    pxmtest::Folder folder("pxm-attrfile");
    const std::string file = folder.path("box.xml");
    // Type, plane count and dimensions all differ from a default box's char, 4 and 1, so a match
    // after the import can only come from the file.
    void *box = make({L(2), S("long"), L(5), L(4)});
    send(box, "foo", {L(33)});
    send(box, "exportattrs", {S(file.c_str())});
    void *other = make();
    send(other, "importattrs", {S(file.c_str())});
    EXPECT_EQ(shape(io_info(other, false, 1)), "long 2 5x4");
    // foo lives in the library object, whereas the shape checked above comes from the wrapper's
    // attributes, so the two checks cover both holders.
    EXPECT_EQ(object_attr_getlong(rux_pxm_obex_pxmob_get(other), gensym("foo")), 33);
}

}  // namespace
