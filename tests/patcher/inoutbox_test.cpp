// Inlet and outlet boxes: their numbers follow their places, the holding box's cords stay on
// the same objects when they move, they draw a number only when wide enough, show their comment
// as assistance and open the holding patcher when double-clicked.
#include "patcher_test_util.h"

#include <string>
#include <vector>

#include "rux_jgraphics.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_patcherview.h"
#include "common/patcher_probe.h"
#include "patcher/boxes/inoutbox.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/cords/jpatchline.h"

namespace {

using rux::t_jpatcher;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using ruxtest::probe_heard;

std::string port_json(const char *cls, const std::string &id, double x, double y, const std::string &comment = "") {
    return std::string("{\"box\":{\"ruxclass\":\"") + cls + "\",\"id\":\"" + id + "\",\"patching_rect\":[" +
           std::to_string(x) + "," + std::to_string(y) + ",25,25]" +
           (comment.empty() ? "" : ",\"comment\":\"" + comment + "\"") + "}}";
}

class InOutBox : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        probe_heard().clear();
    }
    void TearDown() override {
        for (t_jpatcher *p : made) freeobject(p);
    }
    t_jpatcher *load(const std::string &json) {
        auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        if (p) made.push_back(p);
        return p;
    }
    // A parent whose probes x and y feed inlets 0 and 1 of "p sub"; inside, inlet box a (left)
    // feeds probe ia and inlet box b (right) feeds probe ib.
    t_jpatcher *two_inlets() {
        const std::string inner =
            patcher_json(port_json("inlet", "a", 10, 10) + "," + port_json("inlet", "b", 100, 10) + "," +
                             newobj_json("ia", "lprobe ia", 10, 80) + "," + newobj_json("ib", "lprobe ib", 100, 80),
                         line_json("a", 0, "ia", 0) + "," + line_json("b", 0, "ib", 0));
        const std::string sub = "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"sub\",\"text\":\"p sub\","
                                "\"patching_rect\":[10,100,60,20],\"patcher\":" +
                                inner + "}}";
        return load(patcher_json(newobj_json("x", "lprobe x", 10, 10) + "," + newobj_json("y", "lprobe y", 60, 10) + "," + sub,
                                 line_json("x", 0, "sub", 0) + "," + line_json("y", 0, "sub", 1)));
    }
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    static t_jpatcher *inner(t_jpatcher *p) { return reinterpret_cast<t_jpatcher *>(box(p, "sub")->object); }
    static void send(t_jpatcher *p, const char *probe, long n) {
        object_method(box(p, probe)->object, gensym("int"), reinterpret_cast<void *>(n));
    }
    std::vector<t_jpatcher *> made;
};

TEST_F(InOutBox, SwappedInletsSwapNumbersAndTheHoldingBoxsCordsStayOnTheirObjects) {
    t_jpatcher *p = two_inlets();
    ASSERT_NE(p, nullptr);
    t_jpatcher *in = inner(p);
    EXPECT_EQ(rux::inoutbox_getindex(box(in, "a")), 1);
    EXPECT_EQ(rux::inoutbox_getindex(box(in, "b")), 2);
    probe_heard().clear();
    send(p, "x", 1);
    send(p, "y", 10);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"x int 1", "ia int 2", "y int 10", "ib int 11"}));

    const double right[4] = {200, 10, 25, 25};
    object_attr_setdouble_array(box(in, "a"), gensym("patching_rect"), 4, right);
    EXPECT_EQ(rux::inoutbox_getindex(box(in, "a")), 2);
    EXPECT_EQ(rux::inoutbox_getindex(box(in, "b")), 1);
    // The cord from x now ends at inlet 1 of the holding box and still reaches ia.
    const long getindex = reinterpret_cast<long>(object_method(box(in, "a"), gensym("getindex")));
    EXPECT_EQ(getindex, 2);
    probe_heard().clear();
    send(p, "x", 1);
    send(p, "y", 10);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"x int 1", "ia int 2", "y int 10", "ib int 11"}));
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "x"), 0, box(p, "sub"), 1), nullptr);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "y"), 0, box(p, "sub"), 0), nullptr);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
}

TEST_F(InOutBox, AssistanceShowsTheCommentInQuotesElseTheDefault) {
    t_jpatcher *p = load(patcher_json(port_json("inlet", "i", 10, 10) + "," + port_json("outlet", "o", 60, 10) + "," +
                                      port_json("inlet", "ic", 110, 10, "left in") + "," +
                                      port_json("outlet", "oc", 160, 10, "result")));
    ASSERT_NE(p, nullptr);
    const struct {
        const char *id;
        const char *text;
    } cases[] = {
        {"i", "Outputs Incoming Messages to Patcher"},
        {"o", "Sends Messages Out Patcher's Outlet"},
        {"ic", "\"left in\""},
        {"oc", "\"result\""},
    };
    for (const auto &c : cases) {
        char text[512] = "";
        object_method(box(p, c.id), gensym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0),
                      text);
        EXPECT_STREQ(text, c.text) << c.id;
    }
    // A top-level box has no number.
    EXPECT_EQ(rux::inoutbox_getindex(box(p, "i")), 0);
}

// At the top level a double click opens nothing.
TEST_F(InOutBox, DoubleClickAtTheTopLevelOpensNothing) {
    t_jpatcher *top = load(patcher_json(port_json("inlet", "i", 10, 10)));
    ASSERT_NE(top, nullptr);
    t_pt pt = {1, 1};
    object_method(box(top, "i"), gensym("mousedoubleclick"), nullptr, &pt, nullptr);
    EXPECT_EQ(linklist_getsize(top->boxes), 1);
    EXPECT_TRUE(!top->views || linklist_getsize(top->views) == 0);
    // (That a box inside a subpatcher shows the holding patcher needs the toolkit: this program
    // runs without it.)
}

// White pixels inside the box are the number.
int white_pixels(t_jsurface *s, int size) {
    int n = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            if (c.red > 0.9 && c.green > 0.9 && c.blue > 0.9 && c.alpha > 0.9) ++n;
        }
    return n;
}

TEST_F(InOutBox, ANumberIsDrawnOnlyFromFourteenPixelsWide) {
    t_jpatcher *p = two_inlets();
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(inner(p), "a");
    t_object *view = reinterpret_cast<t_object *>(dictionary_new());
    for (int size : {13, 14, 30}) {
        SCOPED_TRACE(size);
        const double rect[4] = {10, 10, static_cast<double>(size), static_cast<double>(size)};
        object_attr_setdouble_array(a, gensym("patching_rect"), 4, rect);
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, size, size);
        t_jgraphics *g = jgraphics_create(s);
        patcherview_set_jgraphics(view, g);
        object_method(a, gensym("paint"), view);
        patcherview_set_jgraphics(view, nullptr);
        // The inner square is the inlet colour; the corner is outside the rounded grey.
        t_jrgba mid{};
        jgraphics_image_surface_get_pixel(s, size / 2, size * 3 / 4, &mid);
        EXPECT_NEAR(mid.red, 108 / 255.0, 0.02);
        if (size < 14) EXPECT_EQ(white_pixels(s, size), 0);
        else EXPECT_GT(white_pixels(s, size), 0);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
    freeobject(view);
}

// An outlet box feeds the holding box's outlet; freeing it takes that outlet away.
TEST_F(InOutBox, AnOutletBoxFeedsTheHoldingBoxUntilItIsFreed) {
    const std::string contents = patcher_json(port_json("inlet", "i", 10, 10) + "," + port_json("outlet", "o", 10, 80),
                                              line_json("i", 0, "o", 0));
    const std::string sub = "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"sub\",\"text\":\"p sub\","
                            "\"patching_rect\":[10,50,60,20],\"patcher\":" +
                            contents + "}}";
    t_jpatcher *p = load(patcher_json(newobj_json("x", "lprobe x", 10, 10) + "," + sub + "," +
                                          newobj_json("z", "lprobe z", 10, 100),
                                      line_json("x", 0, "sub", 0) + "," + line_json("sub", 0, "z", 0)));
    ASSERT_NE(p, nullptr);
    send(p, "x", 1);
    EXPECT_EQ(probe_heard().back(), "z int 2");
    EXPECT_EQ(rux::jbox_outletcount(box(p, "sub")), 1);
    freeobject(box(inner(p), "o"));
    EXPECT_EQ(rux::jbox_outletcount(box(p, "sub")), 0);
    probe_heard().clear();
    send(p, "x", 1);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"x int 1"}));
}

}  // namespace
