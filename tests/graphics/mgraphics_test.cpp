// Drawing by message: the dispatcher's checks and reports, relative coordinates, automatic
// filling, the queries that give back an atom, and "redraw" of an owner that is gone.
#include <string>
#include <vector>

#include "rux_atomarray.h"
#include "graphics/graphics_test_util.h"
#include "graphics/adapters/mgraphics.h"
#include "kernel/kernel_test_util.h"

namespace {

using gtest_graphics::Canvas;

t_symbol *S(const char *s) { return gensym(s); }

// An mgraphics object drawing into a canvas of the given size.
struct Drawing {
    // The owner is passed as an argument only when there is one; otherwise the argument count is 0
    // and the atom is not looked at. The canvas context and the size are set afterwards as
    // attributes, and the size is what relative coordinates are measured against.
    Drawing(int w = 200, int h = 100, t_object *owner = nullptr) : c(w, h) {
        rux::mgraphics_initclass();
        t_atom a;
        atom_setobj(&a, owner);
        x = static_cast<t_object *>(object_new_typed(S("nobox"), S("mgraphics"), owner ? 1 : 0, &a));
        object_attr_setobj(x, S("jgraphics"), reinterpret_cast<t_object *>(c.g));
        const t_atom_long size[2] = {w, h};
        object_attr_setlong_array(x, S("size"), 2, size);
    }
    // The object is freed in the destructor's body, before the member canvas goes, so it does not
    // outlive the context it points to.
    ~Drawing() { object_free(x); }
    // A copy would free the same object a second time.
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    t_atom send(const char *msg, std::vector<double> args = {}) {
        std::vector<t_atom> av(args.size());
        for (size_t i = 0; i < args.size(); ++i) atom_setfloat(&av[i], args[i]);
        t_atom rv;
        // A reply preset to -99 tells a message that answers nothing from one that answers 0.
        atom_setlong(&rv, -99);
        object_method_typed(x, S(msg), static_cast<long>(av.size()), av.data(), &rv);
        return rv;
    }
    // The numbers of an atom array given back (which the receiver frees).
    static std::vector<double> numbers(const t_atom &rv) {
        std::vector<double> out;
        // A reply that is no object gives an empty list, so a comparison with expected numbers
        // fails cleanly.
        if (atom_gettype(&rv) != A_OBJ) return out;
        auto *array = static_cast<t_atomarray *>(atom_getobj(&rv));
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(array, &ac, &av);
        // The numbers are copied out before the array is freed, because av points at atoms the
        // array holds.
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(&av[i]));
        object_free(array);
        return out;
    }
    std::vector<double> point() { return numbers(send("get_current_point")); }
    rux::t_mgraphics *record() const { return reinterpret_cast<rux::t_mgraphics *>(x); }

    // Declared before x because the constructor hands c.g to the new object.
    Canvas c;
    t_object *x = nullptr;
};

TEST(Mgraphics, CreationDefaultsAndInit) {
    Drawing d;
    EXPECT_EQ(object_attr_getlong(d.x, S("autosketch")), 1);
    EXPECT_EQ(object_attr_getlong(d.x, S("autopaint")), 0);
    EXPECT_EQ(object_attr_getlong(d.x, S("autofill")), 0);
    EXPECT_EQ(object_attr_getlong(d.x, S("relative_coords")), 0);
    // "init" swaps two defaults: sketching goes off and painting goes on.
    d.send("init");
    EXPECT_EQ(object_attr_getlong(d.x, S("autosketch")), 0);
    EXPECT_EQ(object_attr_getlong(d.x, S("autopaint")), 1);
}

TEST(Mgraphics, TooFewArgumentsOrNoContextReportAndDrawNothing) {
    ruxtest::ConsoleCapture console;
    Drawing d(20, 20);
    d.send("line_to", {5});
    EXPECT_TRUE(console.contains("mgraphics: not enough arguments for line_to"));
    d.send("in_fill", {5});
    EXPECT_TRUE(console.contains("mgraphics: in_fill needs x and y args"));
    object_attr_setobj(d.x, S("jgraphics"), nullptr);
    // Clearing the reports about missing arguments lets the next check compare the complete list:
    // one line for each of the two drawing messages.
    console.clear();
    d.send("rectangle", {0, 0, 20, 20});
    d.send("paint");
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"mgraphics: no jgraphics context",
                                                         "mgraphics: no jgraphics context"}));
    // Queries without a context still give back arrays of their usual length, filled with zeros,
    // so a caller can index them.
    EXPECT_EQ(Drawing::numbers(d.send("get_current_point")), (std::vector<double>{0, 0}));
    EXPECT_EQ(Drawing::numbers(d.send("fill_extents")), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(d.c.alpha(10, 10), 0);
}

TEST(Mgraphics, RelativeCoordinatesRunFromTheCentre) {
    Drawing d(200, 100);
    object_attr_setlong(d.x, S("relative_coords"), 1);
    // One unit is half the height, here 50 pixels, and y points up from the centre at (100, 50).
    // So (-2, 1) becomes (100 - 100, 50 - 50) = (0, 0). Offsets are scaled alike, but their y is
    // not turned over: 0.5 down from 50 gives 75.
    const struct {
        const char *msg;
        std::vector<double> args;
        double x, y;  // the current point after, in the context's units
    } steps[] = {{"move_to", {0, 0}, 100, 50},   {"move_to", {-2, 1}, 0, 0},   {"line_to", {2, -1}, 200, 100},
                 {"move_to", {0, 0}, 100, 50},   {"rel_line_to", {0, 0.5}, 100, 75},
                 {"rel_move_to", {0.2, 0}, 110, 75}};
    // The steps share one path, so the relative ones depend on the move just before them.
    for (const auto &s : steps) {
        d.send(s.msg, s.args);
        double x = -1, y = -1;
        jgraphics_get_current_point(d.c.g, &x, &y);
        EXPECT_DOUBLE_EQ(x, s.x) << s.msg;
        EXPECT_DOUBLE_EQ(y, s.y) << s.msg;
    }
    // Points given back are relative again.
    const std::vector<double> p = d.point();
    ASSERT_EQ(p.size(), 2u);
    // (Atoms carry 32-bit floats.)
    EXPECT_NEAR(p[0], 0.2, 1e-6);
    EXPECT_NEAR(p[1], -0.5, 1e-6);
    // Widths are lengths, scaled by the same 50: 0.02 * 50 = 1.
    d.send("set_line_width", {0.02});
    EXPECT_NEAR(jgraphics_get_line_width(d.c.g), 1, 1e-6);
    // Angles pass unchanged; the centre and radius do not.
    d.send("new_path");
    // The centre becomes (100, 50) and the radius 25, so the half turn ends at x = 100 - 25 = 75.
    d.send("arc", {0, 0, 0.5, 0, 3.141592653589793});
    double x = 0, y = 0;
    jgraphics_get_current_point(d.c.g, &x, &y);
    EXPECT_NEAR(x, 75, 1e-4);
    EXPECT_NEAR(y, 50, 1e-4);
    // The point of "in_fill" is converted like any other.
    d.send("new_path");
    d.send("rectangle", {-1, 1, 1, 1});  // the square (50, 0, 50, 50)
    // The points become (75, 25), inside the square, and (125, 25), outside it. The cast allows
    // the address of the temporary reply to be taken; it lives until the end of the statement.
    EXPECT_EQ(atom_getlong(&static_cast<const t_atom &>(d.send("in_fill", {-0.5, 0.5}))), 1);
    EXPECT_EQ(atom_getlong(&static_cast<const t_atom &>(d.send("in_fill", {0.5, 0.5}))), 0);
}

TEST(Mgraphics, AutofillFillsShapesAtOnceAndEmptiesThePath) {
    Drawing d(40, 40);
    object_attr_setlong(d.x, S("autofill"), 1);
    d.send("move_to", {30, 30});
    d.send("line_to", {35, 35});
    EXPECT_EQ(d.c.alpha(32, 32), 0) << "a line is no shape";
    // The line is still in the path and would otherwise be filled together with the rectangle.
    d.send("new_path");
    d.send("rectangle", {0, 0, 10, 10});
    EXPECT_EQ(d.c.alpha(5, 5), 255);
    EXPECT_TRUE(d.c.g->path.isEmpty());
    d.send("ellipse", {20, 0, 10, 10});
    EXPECT_EQ(d.c.alpha(25, 5), 255);
    EXPECT_TRUE(d.c.g->path.isEmpty());
}

TEST(Mgraphics, FillExtentsAndTransformsGiveBackNumbers) {
    Drawing d(100, 100);
    d.send("rectangle", {10, 10, 20, 20});
    // The four numbers are two corners, not a corner and a size: 10 + 20 = 30.
    EXPECT_EQ(Drawing::numbers(d.send("fill_extents")), (std::vector<double>{10, 10, 30, 30}));
    d.send("translate", {5, 7});
    d.send("scale", {2, 3});
    // The scale applies first: 1 * 2 + 5 = 7 and 1 * 3 + 7 = 10. With y missing, 0 * 3 + 7 = 7.
    EXPECT_EQ(Drawing::numbers(d.send("user_to_device", {1, 1})), (std::vector<double>{7, 10}));
    EXPECT_EQ(Drawing::numbers(d.send("device_to_user", {7, 10})), (std::vector<double>{1, 1}));
    EXPECT_EQ(Drawing::numbers(d.send("user_to_device", {1})), (std::vector<double>{7, 7}))
        << "a missing number counts as 0";
    // Colours and painting go through as given.
    d.send("set_source_rgba", {1, 0, 0, 1});
    // Paint covers the surface regardless of the path: (50, 50) lies outside the rectangle and
    // still turns opaque red.
    d.send("paint");
    EXPECT_EQ(d.c.argb(50, 50), 0xffff0000u);
}

// An object that stands for an owner and can be freed before the drawing object is.
TEST(Mgraphics, RedrawAsksOnlyALiveBox) {
    // A second mgraphics object serves as owner because it is a real object but not a box.
    t_object *owner = static_cast<t_object *>(object_new(S("nobox"), S("mgraphics")));
    ASSERT_NE(owner, nullptr);
    Drawing d(10, 10, owner);
    EXPECT_EQ(d.record()->owner, owner);
    d.send("redraw");  // not a box: nothing
    // The drawing object still holds this address, so its next "redraw" has to find out that the
    // owner is gone before touching it.
    object_free(owner);
    d.send("redraw");  // gone: nothing is read of it
    Drawing none(10, 10);
    EXPECT_EQ(none.record()->owner, nullptr);
    none.send("redraw");
}

}  // namespace
