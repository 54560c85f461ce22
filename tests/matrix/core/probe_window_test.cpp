// The matrix probe window: the picture and summary its view makes of a matrix, and the shipped
// window patcher, opened once by the probe's opener, whose view shows what the probe delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxm_matrix_util.h"
#include "pxm_test_util.h"
#include "probe_picture.h"
#include "probeview_class.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_path.h"

namespace {

using pxmtest::make_matrix;
using pxmtest::put;

// Checks the probe window from two sides. The first test calls picture_of directly on matrices
// built in memory and compares pixels and summary lines, with a width of 0 standing for no
// picture. The second goes the whole way: it registers the class, opens the patcher through the
// opener, sends a matrix name to the receive point and reads back what the view shows. There the
// order matters, since each step uses what the one before has set up.
class ProbeWindow : public pxmtest::Library {};

TEST_F(ProbeWindow, PicturesOfCharAndFloatMatricesOfOneAndFourPlanes) {
    auto argb = make_matrix("char", 4, {2, 1});
    const unsigned char cells[2][4] = {{0, 255, 128, 0}, {9, 1, 2, 3}};
    for (int32_t x = 0; x < 2; ++x)
        for (int32_t p = 0; p < 4; ++p) put<unsigned char>(argb.get(), {x, 0}, p, cells[x][p]);
    // Plane 0 is left out and the top byte is always ff: planes {0, 255, 128, 0} give ffff8000,
    // although plane 0 holds 0.
    ruxprobe::Picture pic = ruxprobe::picture_of("m1", argb->info, argb->data);
    EXPECT_EQ(ruxprobe::picture_lines(pic),
              (std::vector<std::string>{"name: m1", "type: char", "planes: 4", "dims: 2 x 1"}));
    ASSERT_EQ(pic.width, 2);
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0xffff8000u, 0xff010203u})) << "alpha is not shown";

    auto grey = make_matrix("float32", 1, {1, 3});
    const float values[3] = {-1.0f, 0.5f, 7.0f};
    for (int32_t y = 0; y < 3; ++y) put<float>(grey.get(), {0, y}, 0, values[y]);
    // Floats are clamped to 0..1 and then scaled to a byte repeated in red, green and blue: -1
    // gives 00, 0.5 gives 80 and 7 gives ff.
    pic = ruxprobe::picture_of("m2", grey->info, grey->data);
    ASSERT_EQ(pic.height, 3);
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0xff000000u, 0xff808080u, 0xffffffffu}));

    // Other types, plane counts and dimension counts show their summary only.
    const struct {
        const char *type;
        int32_t planes;
        std::vector<int32_t> dims;
        const char *dimtext;
    } none[] = {{"long", 1, {2, 2}, "2 x 2"}, {"char", 3, {2, 2}, "2 x 2"}, {"char", 1, {4}, "4"},
                {"float32", 4, {2, 2, 2}, "2 x 2 x 2"}, {"float64", 1, {2, 2}, "2 x 2"}};
    for (const auto &c : none) {
        pxm_matrix_info info = pxmtest::info_of(c.type, c.planes, {1});
        // The shape is written over the one-dimension description before pxm_object_new uses it,
        // so one loop covers one, two and three dimensions.
        info.dimcount = static_cast<int32_t>(c.dims.size());
        for (size_t i = 0; i < c.dims.size(); ++i) info.dim[i] = c.dims[i];
        pxmtest::Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
        ASSERT_NE(m, nullptr);
        pic = ruxprobe::picture_of("m", m->info, m->data);
        EXPECT_EQ(pic.width, 0) << c.type << " " << c.planes;
        EXPECT_EQ(ruxprobe::picture_lines(pic).back(), std::string("dims: ") + c.dimtext);
    }
    // Strides that would read past the cells give no picture.
    pxm_matrix_info bad = grey->info;
    // Row 1 would start at the first byte after the cells.
    bad.dimstride[1] = bad.size;
    EXPECT_EQ(ruxprobe::picture_of("m", bad, grey->data).width, 0);
    bad = grey->info;
    // A float32 cell takes 4 bytes, so a step of 1 is refused even though this matrix has a single
    // column.
    bad.dimstride[0] = 1;
    EXPECT_EQ(ruxprobe::picture_of("m", bad, grey->data).width, 0) << "cells overlap";
}

TEST_F(ProbeWindow, TheOpenerOpensTheShippedPatcherOnceAndItsViewShowsTheProbedMatrix) {
    ruxprobe::initclass();
    short folder = 0;
    char leaf[MAX_FILENAME_CHARS] = "";
    ASSERT_EQ(path_frompathname(RUX_PATCHERS_DIR, &folder, leaf), 0);
    // The folder has to be on the search path before show() runs, and is taken off again at the
    // end.
    path_addpath(folder, 0, -1);
    auto show = reinterpret_cast<void (*)()>(gensym("matrixprobe_show")->thing);
    ASSERT_NE(show, nullptr);
    const long before = ruxprobe::viewcount();
    show();
    show();
    ASSERT_EQ(ruxprobe::viewcount(), before + 1) << "the second call brings the same window forward";

    auto m = make_matrix("char", 1, {3, 2});
    // The message below carries only a name, so the matrix is registered under it first.
    ASSERT_NE(pxm_object_register(m.get(), gensym("probe_window_m")), nullptr);
    t_object *receiver = static_cast<t_object *>(gensym("__pxm_matrix_probe_receive")->thing);
    ASSERT_NE(receiver, nullptr) << "the patcher binds the receive point";
    t_atom name;
    atom_setsym(&name, gensym("probe_window_m"));
    typedmess(receiver, gensym("pxm_matrix"), 1, &name);
    // The count taken before opening doubles as the new view's index: with 0 views before, the new
    // one is view 0.
    const ruxprobe::Picture *shown = ruxprobe::viewshown(before);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ruxprobe::picture_lines(*shown),
              (std::vector<std::string>{"name: probe_window_m", "type: char", "planes: 1", "dims: 3 x 2"}));
    EXPECT_EQ(shown->width, 3);
    path_removepath(folder);
}

}  // namespace
