// Patchers built from their dictionaries: attributes read from the patcher entry, placeholder
// boxes, inlet and outlet geometry, the order in which an outlet delivers, patch cords and the
// object box's outcomes.
#include "patcher_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rux_jfont.h"
#include "rux_loader.h"
#include "rux_newobject.h"
#include "rux_patcher.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/objectbox/newobj.h"

namespace {

using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using ruxtest::probe_heard;
using rux::t_jpatcher;
using rux::t_jpatchline;

// A plain object with the given numbers of inlets and outlets ("lio 3 2"); every inlet is a
// general one.
struct t_lio {
    // The object header has to stay the first member, because the runtime treats a pointer to this
    // struct as a pointer to a t_object.
    t_object ob;
};

// Declared ahead because the two functions need each other: lio_new allocates from the class, and
// lio_class registers lio_new as its maker.
t_class *lio_class();
void *lio_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_lio *>(object_alloc(lio_class()));
    if (!x) return nullptr;
    const long ins = argc > 0 ? atom_getlong(argv) : 1;
    const long outs = argc > 1 ? atom_getlong(argv + 1) : 1;
    // Counting starts at 1 because the object itself already provides the first inlet. "lio 3 2"
    // therefore adds two inlets and two outlets, and a missing argument counts as 1.
    for (long i = 1; i < ins; ++i) inlet_new(x, nullptr);
    for (long i = 0; i < outs; ++i) outlet_new(x, nullptr);
    return x;
}
t_class *lio_class() {
    static t_class *c = nullptr;
    // The class is made on the first call and returned as it is afterwards, so each test's SetUp
    // and each lio_new can call this without registering it again.
    if (c) return c;
    c = class_new("lio", reinterpret_cast<t_method>(lio_new), nullptr, sizeof(t_lio), nullptr, A_GIMME, 0);
    // Registration under "box" is what lets an object box find "lio" by the first word of its
    // text.
    class_register(gensym("box"), c);
    return c;
}

class Document : public ::testing::Test {
protected:
    // Both classes must exist before a document naming them is loaded. The list of heard messages
    // is shared between tests, so it is emptied here.
    void SetUp() override {
        ruxtest::probe_class();
        lio_class();
        probe_heard().clear();
    }
    void TearDown() override {
        // Every patcher still in made is freed here, so a test that frees one itself must also
        // take it out of the list or it would be freed twice.
        for (void *p : made) freeobject(p);
    }
    // Loads the text as a document and records the patcher for TearDown. A failed load is returned
    // as null and not recorded, which leaves the test to assert on it.
    t_jpatcher *build(const std::string &json) {
        auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        if (p) made.push_back(p);
        return p;
    }
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    std::vector<void *> made;
};


// ---- the patcher entry -------------------------------------------------------------------

TEST_F(Document, PatcherEntryAttributes) {
    struct Case {
        const char *extra;
        double x, y, w, h;   // defrect
        double gx, gy;       // gridsize
    };
    // An openrect overrides position and size separately, and a pair of zeros leaves that part
    // alone: [0,0,800,600] over [10,20,300,200] gives 10, 20, 800, 600, while [5,6,0,0] gives 5,
    // 6, 300, 200. A list that is too short is ignored whole, so one gridsize value leaves 15 by
    // 15 and a three-value rect leaves defrect in force.
    const std::vector<Case> cases = {
        {"\"defrect\":[10,20,300,200],\"openrect\":[0,0,800,600]", 10, 20, 800, 600, 15, 15},
        {"\"defrect\":[10,20,300,200],\"openrect\":[5,6,0,0]", 5, 6, 300, 200, 15, 15},
        {"\"defrect\":[10,20,300,200],\"gridsize\":[8]", 10, 20, 300, 200, 15, 15},
        {"\"defrect\":[10,20,300,200],\"gridsize\":[8,9]", 10, 20, 300, 200, 8, 9},
        // The window's rectangle when the document was saved wins over "defrect".
        {"\"rect\":[30,40,500,400],\"defrect\":[10,20,300,200]", 30, 40, 500, 400, 15, 15},
        {"\"defrect\":[10,20,300,200],\"rect\":[30,40,500,400]", 30, 40, 500, 400, 15, 15},
        {"\"rect\":[30,40,500,400],\"defrect\":[10,20,300,200],\"openrect\":[0,0,800,600]", 30, 40, 800, 600, 15, 15},
        {"\"rect\":[30,40,500],\"defrect\":[10,20,300,200]", 10, 20, 300, 200, 15, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        t_jpatcher *p = build(patcher_json("", "", c.extra));
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->defrect.x, c.x);
        EXPECT_DOUBLE_EQ(p->defrect.y, c.y);
        EXPECT_DOUBLE_EQ(p->defrect.width, c.w);
        EXPECT_DOUBLE_EQ(p->defrect.height, c.h);
        EXPECT_DOUBLE_EQ(p->gridsize[0], c.gx);
        EXPECT_DOUBLE_EQ(p->gridsize[1], c.gy);
    }
}

TEST_F(Document, OldFilesFontSizeIsConvertedByTheFontsRatio) {
    // The two documents differ only in the fileversion entry; its absence is what marks the first
    // as old and has its font size converted.
    const std::string old = "{\"patcher\":{\"default_fontname\":\"Arial\",\"default_fontsize\":9.0}}";
    const std::string now = "{\"patcher\":{\"fileversion\":1,\"default_fontname\":\"Arial\",\"default_fontsize\":9.0}}";
    t_jpatcher *a = build(old);
    t_jpatcher *b = build(now);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(b, gensym("default_fontsize")), 9.0);
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 9.0);
    ASSERT_NE(font, nullptr);
    // The ratio depends on the font the machine supplies, so it is measured here instead of being
    // written in as a constant.
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    // With a ratio of 1.2, for example, 9 points become 9 * 1.3333 / 1.2, which is 10.
    EXPECT_NEAR(object_attr_getfloat(a, gensym("default_fontsize")), 9.0 * 1.333333333333 / ratio, 1e-5);
    EXPECT_EQ(a->fileversion, 1) << "read once, it is a current patcher";
}

TEST_F(Document, PatchersFromDocumentsKeepTheirFirstIdAndLeaveNoneBehind) {
    t_jpatcher *a = build(patcher_json(""));
    ASSERT_NE(a, nullptr);
    // The text of the id is copied because it is needed again after the patcher holding it has
    // been freed.
    const std::string id = a->patcherid->name;
    ASSERT_EQ(id.rfind("pat-", 0), 0u);
    const long n = std::stol(id.substr(4));
    t_jpatcher *b = build(patcher_json(""));
    ASSERT_NE(b, nullptr);
    // If the first patcher is "pat-7", the next must be "pat-8". A load that used up an id for a
    // passing one would leave a gap here.
    EXPECT_EQ(b->patcherid, gensym(("pat-" + std::to_string(n + 1)).c_str()));
    EXPECT_EQ(rux::jpatcher_findbyid(a->patcherid), a);
    freeobject(a);
    // The first patcher built is the first in made; it is dropped because it has just been freed
    // and TearDown would free it again.
    made.erase(made.begin());
    EXPECT_EQ(rux::jpatcher_findbyid(gensym(id.c_str())), nullptr);
}

TEST_F(Document, AnUnknownClassBecomesAPlaceholderWhereItWasPlaced) {
    ruxtest::ConsoleCapture console;
    // Of the four elements, only the first names a class. The second is a box entry without one,
    // and the number and the string are not entries at all.
    t_jpatcher *p = build(patcher_json("{\"box\":{\"ruxclass\":\"foo\",\"id\":\"obj-1\",\"patching_position\":[50,60]}},"
                                       "{\"box\":{\"id\":\"obj-2\"}}, 7, \"x\""));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(linklist_getsize(p->boxes), 1) << "no class, no box; elements that are not entries are skipped";
    t_jbox *b = box(p, "obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->patching_rect.x, 50);
    EXPECT_DOUBLE_EQ(b->patching_rect.y, 60);
    // The entry gives a position but no size, so the placeholder takes 100 by 20.
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 100);
    EXPECT_DOUBLE_EQ(b->patching_rect.height, 20);
    EXPECT_TRUE(console.contains("foo: no such object"));
}

// A class the runtime makes its one instance of itself has no maker: a document naming it gets
// a placeholder, as for a class that does not exist.
TEST_F(Document, AClassWithoutAMakerBecomesAPlaceholder) {
    t_class *c = class_new("doc_nomaker", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(class_register(gensym("box"), c), RUX_ERR_NONE);
    // Making the object directly already yields null although the class is registered, so the
    // placeholder below comes from the absent maker and not from an unknown name.
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("doc_nomaker"), 0, nullptr), nullptr);
    ruxtest::ConsoleCapture console;
    t_jpatcher *p = build(patcher_json("{\"box\":{\"ruxclass\":\"doc_nomaker\",\"id\":\"obj-1\","
                                       "\"patching_rect\":[50,60,40,20]}}"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(linklist_getsize(p->boxes), 1);
    t_jbox *b = box(p, "obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->patching_rect.x, 50);
    // The console message is the same one that an unknown class gets.
    EXPECT_TRUE(console.contains("doc_nomaker: no such object"));
}

// ---- inlet and outlet geometry -----------------------------------------------------------

TEST_F(Document, InletRectanglesFollowTheBoxWidthAndCount) {
    struct Case {
        int inlets;
        double width;
        int index;
        double x, w;
    };
    // In the wider boxes the centres are spread evenly from 9.5 to the width less 9.5. With ten
    // inlets in 60 the step is 41 / 9, about 4.56, too little for rectangles 9 wide, so they
    // shrink to 4. Inlet 3 is then centred near 23.17 and starts 2 to the left of that. A box 12
    // wide has no room for those margins: its single rectangle is 6 wide and centred, starting at
    // 3.
    const std::vector<Case> cases = {
        {1, 100, 0, 5, 9},   {2, 100, 0, 5, 9},       {2, 100, 1, 86, 9},   {10, 60, 0, 7.5, 4},
        {10, 60, 9, 48.5, 4}, {10, 60, 3, 9.5 + 3 * 41.0 / 9 - 2, 4}, {1, 12, 0, 3, 6}, {1, 8, 0, 0.8, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.inlets) + " inlets, width " + std::to_string(c.width) + ", inlet " +
                     std::to_string(c.index));
        t_jpatcher *p = build(patcher_json(newobj_json("obj-1", "lio " + std::to_string(c.inlets) + " 1")));
        ASSERT_NE(p, nullptr);
        t_jbox *b = box(p, "obj-1");
        ASSERT_NE(b, nullptr);
        b->patching_rect.width = c.width;  // below the smallest width a user may give the box
        t_rect r{};
        // The index counts from 0, and the 0 after it asks for the inlet side.
        ASSERT_EQ(jbox_getiorect(b, nullptr, c.index, 0, &r, nullptr), RUX_ERR_NONE);
        EXPECT_NEAR(r.x, c.x, 1e-9);
        EXPECT_NEAR(r.width, c.w, 1e-9);
        EXPECT_DOUBLE_EQ(r.y, 0);
        EXPECT_DOUBLE_EQ(r.height, 3);
        // Because indices start at 0, the inlet count itself is the first index that must fail.
        EXPECT_EQ(jbox_getiorect(b, nullptr, c.inlets, 0, &r, nullptr), RUX_ERR_GENERIC) << "past the last";
    }
}

TEST_F(Document, AnOutletDeliversRightToLeftAndLowerFirstAtOneX) {
    // One source; receivers placed at x 10, 200 and 100, then two more at x 300, the lower one
    // made first.
    std::string boxes = newobj_json("src", "lprobe src", 0, 0);
    // The x values are neither rising nor falling, so delivery in the order the cords are listed,
    // or in its reverse, would not match the expected order.
    const struct {
        const char *tag;
        double x, y;
    } receivers[] = {{"x10", 10, 100}, {"x200", 200, 100}, {"x100", 100, 100}, {"low", 300, 200}, {"high", 300, 150}};
    std::string lines;
    for (const auto &r : receivers) {
        boxes += "," + newobj_json(r.tag, std::string("lprobe ") + r.tag, r.x, r.y);
        lines += (lines.empty() ? "" : ",") + line_json("src", 0, r.tag, 0);
    }
    t_jpatcher *p = build(patcher_json(boxes, lines));
    ASSERT_NE(p, nullptr);
    // Emptied after the load, so that only what the next call sends is compared.
    probe_heard().clear();
    // The number is sent straight from the source's outlet, without passing through the source's
    // inlet, so "src" itself does not appear among the probes that heard it.
    outlet_int(ruxtest::find_probe("src")->out, 0);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"low int 0", "high int 0", "x200 int 0", "x100 int 0",
                                                       "x10 int 0"}));
}

// ---- patch cords -------------------------------------------------------------------------

TEST_F(Document, ACordPastTheOutletsIsRefusedWithBothMessages) {
    ruxtest::ConsoleCapture console;
    t_jpatcher *p = build(patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b"),
                                       line_json("a", 3, "b", 0)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    const std::vector<std::string> lines = console.lines();
    // Gives the position of the first console line equal to the text, or -1 if there is none.
    auto at = [&](const std::string &text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<long>(i);
        return -1L;
    };
    const long range = at("jpatchline_new: index out of range");
    // The document counts outlets from 0 and the message from 1, so outlet 3 is reported as number
    // 4.
    const long missing = at("jpatchline_plugin: box missing outlet number 4");
    EXPECT_GE(range, 0);
    // This checks presence as well as order: a missing message would give -1, which cannot be
    // greater than a range that is 0 or more.
    EXPECT_GT(missing, range);
}

TEST_F(Document, APlaceholderGrowsTheInletACordNeeds) {
    t_jpatcher *p = build(patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "nosuchthing"),
                                       line_json("a", 0, "b", 3)));
    ASSERT_NE(p, nullptr);
    t_jbox *b = box(p, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->bogus);
    EXPECT_EQ(linklist_getsize(p->lines), 1);
    // Inlet 3 is the fourth one, so the placeholder needs at least four; the test leaves room for
    // more. A box with a real object refuses such a cord instead, as the test of a cord past the
    // outlets shows.
    EXPECT_GE(rux::jbox_inletcount(b), 4);
}

TEST_F(Document, ConnectingAConnectedCordAgainIsRefused) {
    t_jpatcher *p = build(patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b"),
                                       line_json("a", 0, "b", 0)));
    ASSERT_NE(p, nullptr);
    auto *cord = static_cast<t_jpatchline *>(linklist_getindex(p->lines, 0));
    ASSERT_NE(cord, nullptr);
    ruxtest::ConsoleCapture console;
    // The cord already ends at inlet 0 of b. Asking for inlet 1 must fail and leave the stored
    // inlet number as it was.
    EXPECT_EQ(rux::jpatchline_completeconnection(cord, box(p, "b"), 1), -1);
    EXPECT_TRUE(console.contains("jpatchline_completeconnection: connection already completed."));
    EXPECT_EQ(cord->inletnum, 0);
}

TEST_F(Document, AMidpointNearTheOutletsXSnapsUnderIt) {
    t_jpatcher *p = build(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 10, 200),
                                       line_json("a", 0, "b", 0)));
    ASSERT_NE(p, nullptr);
    auto *cord = static_cast<t_jpatchline *>(linklist_getindex(p->lines, 0));
    ASSERT_NE(cord, nullptr);
    t_pt start{};
    ASSERT_EQ(rux::jpatchline_startpoint(cord, &start), 0);
    // The two offsets lie on either side of the snapping distance: 5 is pulled onto the outlet's
    // x, and 7 stays where it was put.
    for (double off : {5.0, 7.0}) {
        SCOPED_TRACE(off);
        // Four values make two midpoints, as x and y pairs. Only the first lies close to the
        // outlet's x, and it is the only one examined.
        const double xy[4] = {start.x + off, start.y + 40, start.x + 100, start.y + 80};
        rux::jpatchline_setmidpoints(cord, 4, xy);
        // The midpoints must exist before the first one is read, so this stops the test if none
        // were stored.
        ASSERT_GE(cord->midpoints->count, 1);
        EXPECT_DOUBLE_EQ(cord->midpoints->points()[0].x, off == 5.0 ? start.x : start.x + off);
    }
}

// ---- the object box ----------------------------------------------------------------------

TEST_F(Document, ObjectBoxOutcomes) {
    ruxtest::ConsoleCapture console;
    t_jpatcher *p = build(patcher_json(newobj_json("comma", "1, 2") + "," + newobj_json("empty", "") + "," +
                                       newobj_json("sub", "p")));
    ASSERT_NE(p, nullptr);
    t_jbox *comma = box(p, "comma");
    ASSERT_NE(comma, nullptr);
    EXPECT_TRUE(console.contains("object box has comma or semicolon"));
    // A comma in the text makes the box a placeholder, although the box itself stays in the
    // patcher.
    EXPECT_TRUE(comma->bogus);

    t_jbox *empty = box(p, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->object, nullptr);
    // An empty box also has no object, but nothing was asked for and nothing failed, so it is not
    // marked bogus.
    EXPECT_FALSE(empty->bogus);

    t_jbox *sub = box(p, "sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->object, nullptr);
    EXPECT_TRUE(ispatcher(sub->object));
    auto *inner = reinterpret_cast<t_jpatcher *>(sub->object);
    ASSERT_GE(linklist_getsize(inner->views), 1) << "shown: it has a view";
    // The views hold the lock state.
    EXPECT_EQ(object_attr_getlong(linklist_getindex(inner->views, 0), gensym("locked")), 0);
    // Kept so that it can be compared after the retyping: the same address shows the subpatcher
    // was carried over and not made anew.
    t_object *subpatcher = sub->object;
    // Retyped as "p other", the box keeps its subpatcher.
    object_method(sub->textfield, gensym("settext"), const_cast<char *>("p other"));
    // Setting the text alone changes only the text field; "enter" is what makes the box act on it.
    object_method(sub, gensym("enter"));
    // The box is looked up again by id, since retyping may have put another box in its place.
    t_jbox *after = box(p, "sub");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->object, subpatcher);
}

// Boxes from attribute text reach a real patcher's "newobject": the object box stands where the
// text puts it, holds its text, and its object is made from that text.
TEST_F(Document, AttributeTextMakesAnObjectBoxInAPatcher) {
    t_jpatcher *p = build(patcher_json(""));
    ASSERT_NE(p, nullptr);
    // The quotes round the last %s keep "+ 1" together as one attribute value in spite of its
    // space.
    auto *b = reinterpret_cast<t_jbox *>(
        newobject_sprintf(reinterpret_cast<t_object *>(p), "@ruxclass %s @patching_rect %d %d 100 20 @text \"%s\"",
                          "newobj", 5, 5, "+ 1"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
    EXPECT_EQ(b->patching_rect.x, 5);
    EXPECT_EQ(b->patching_rect.y, 5);
    ASSERT_NE(b->object, nullptr);
    // The first word of the text names the class, so the box holds a "+" object and the 1 is its
    // argument.
    EXPECT_EQ(object_classname(b->object), gensym("+"));
    long size = 0;
    char *text = nullptr;
    // The text field writes the address and length of its text through the two pointers, so both
    // variables are passed by address.
    object_method(b->textfield, gensym("gettextptr"), &text, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "+ 1");
}

TEST_F(Document, CompletionPrefixesStayInsideTheirQuotedText) {
    struct Case {
        const char *prefix, *like;
    };
    // The prefix is matched as plain text, with one wildcard added at the end. In "50%" the user's
    // percent sign becomes "?%", where ? is the escape character, and the wildcard follows, giving
    // '50?%%'. A single quote is doubled, so "x'" becomes "x''" and the literal runs on to its
    // real end.
    const std::vector<Case> cases = {
        {"met", "LIKE 'met%' ESCAPE"},
        {"50%", "LIKE '50?%%' ESCAPE"},
        {"x' OR 1=1 --", "LIKE 'x'' OR 1=1 --%' ESCAPE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string q = rux::jnewobj_completionquery(c.prefix);
        EXPECT_NE(q.find(c.like), std::string::npos) << q;
        EXPECT_EQ(q.rfind("SELECT DISTINCT name FROM objects", 0), 0u);
        // Quotes that open and close a literal come in pairs, and a doubled quote adds two more,
        // so the total stays even. One left undoubled would make it odd.
        EXPECT_EQ(std::count(q.begin(), q.end(), '\'') % 2, 0) << "every literal is closed";
    }
}

TEST_F(Document, WithoutTheDatabaseCompletionAnswersNothing) {
    t_jpatcher *p = build(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    // Starting from -1, a call that never writes the count would fail the check for 0.
    long count = -1;
    // For the same reason names starts as some address that is not null. It is never followed; it
    // only has to be seen to change to null.
    t_symbol **names = reinterpret_cast<t_symbol **>(&count);
    rux::jnewobj_autocompletion_query(reinterpret_cast<rux::t_jnewobj *>(box(p, "a")), "lp", &count, &names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
}

}  // namespace
