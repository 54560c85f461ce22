// The ten colour-conversion classes. Each one's "matrix_calc" gives the output the input's
// description with the width and plane count of the target layout, checks both matrices, and
// converts row by row through the parallel calculation with the class's row kernel.
//
// The loop never runs past what both matrices have: an output that kept another description
// (one that cannot be resized) is converted only where it overlaps the input, and one whose
// plane count does not fit the kernel is refused. A pixel row one pixel wide makes a UYVY cell
// from that pixel taken twice.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_colorspace.h"
#include "pxm_mop.h"
#include "pxm_parallel.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "matrix/ops/pxm_colorspace_class.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "matrix/ops/pxm_ops_attr.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace {

using pxm::as_method;
using pxm::MatrixHold;

struct t_pxm_colour {
    t_object ob;
    int32_t noalpha;  // "pxm_uyvy2ayuv" and "pxm_uyvy2argb" only
};

// What dimension 0 counts on each side: UYVY cells hold two pixels.
enum class Shape { FromUyvy, ToUyvy, Same };

struct Conversion {
    const char *name;
    Shape shape;
    int32_t in_planes;            // accepted input plane count
    int32_t in_planes_three;      // 3 when three-plane input is accepted too, else 0
    int32_t out_planes;           // plane count of the output (4 or 1), 3 with "noalpha"
    t_pxm_colorspace_kernel *kernel;
    t_pxm_colorspace_kernel *kernel_three;  // three-plane input, or output with "noalpha"
    bool noalpha;                 // has the attribute
    // What the operator description declares to the patcher-side wrapper.
    int32_t single_planecount;    // 0: none
    int32_t out_minplanes, out_maxplanes;  // 0: none
    bool planelink;
};

enum Index { kUyvy2Argb, kArgb2Uyvy, kUyvy2Ayuv, kAyuv2Uyvy, kArgb2Ayuv, kAyuv2Argb, kUyvy2Luma, kLuma2Uyvy,
             kAyuv2Luma, kLuma2Ayuv, kCount };

const Conversion kConversions[kCount] = {
    {"pxm_uyvy2argb", Shape::FromUyvy, 4, 0, 4, pxm_uyvy2argb_vector_char, pxm_uyvy2rgb_vector_char, true, 0, 3, 4,
     true},
    {"pxm_argb2uyvy", Shape::ToUyvy, 4, 3, 4, pxm_argb2uyvy_vector_char, pxm_rgb2uyvy_vector_char, false, 4, 0, 0,
     true},
    {"pxm_uyvy2ayuv", Shape::FromUyvy, 4, 0, 4, pxm_uyvy2ayuv_vector_char, pxm_uyvy2yuv_vector_char, true, 0, 3, 4,
     true},
    {"pxm_ayuv2uyvy", Shape::ToUyvy, 4, 3, 4, pxm_ayuv2uyvy_vector_char, pxm_yuv2uyvy_vector_char, false, 4, 0, 0,
     true},
    {"pxm_argb2ayuv", Shape::Same, 4, 0, 4, pxm_argb2ayuv_vector_char, nullptr, false, 4, 0, 0, true},
    {"pxm_ayuv2argb", Shape::Same, 4, 0, 4, pxm_ayuv2argb_vector_char, nullptr, false, 4, 0, 0, true},
    {"pxm_uyvy2luma", Shape::FromUyvy, 4, 0, 1, pxm_uyvy2luma_vector_char, nullptr, false, 1, 0, 0, false},
    {"pxm_luma2uyvy", Shape::ToUyvy, 1, 0, 4, pxm_luma2uyvy_vector_char, nullptr, false, 0, 4, 4, false},
    {"pxm_ayuv2luma", Shape::Same, 4, 0, 1, pxm_ayuv2luma_vector_char, nullptr, false, 1, 0, 0, false},
    {"pxm_luma2ayuv", Shape::Same, 1, 0, 4, pxm_luma2ayuv_vector_char, nullptr, false, 0, 4, 4, false},
};

t_class *g_classes[kCount] = {};

struct Syms {
    t_symbol *dimlink = gensym("dimlink");
    t_symbol *planelink = gensym("planelink");
    t_symbol *minplanecount = gensym("minplanecount");
    t_symbol *maxplanecount = gensym("maxplanecount");
    t_symbol *getoutput = gensym("getoutput");
};

const Syms &syms() {
    static const Syms s;
    return s;
}

int32_t extent(const pxm_matrix_info &info, int32_t d) {
    return d < info.dimcount && info.dim[d] > 1 ? info.dim[d] : 1;
}

// One calculation's row work, shared read-only by the workers.
struct RowJob {
    t_pxm_colorspace_kernel *kernel;
    int32_t doubled_pixel;  // bytes of the one input pixel to take twice; 0 normally
};

void convert_row(const RowJob &job, int32_t n, const char *in, char *out) {
    const auto *src = reinterpret_cast<const uint8_t *>(in);
    auto *dst = reinterpret_cast<uint8_t *>(out);
    if (job.doubled_pixel > 0) {
        uint8_t pair[8];
        std::memcpy(pair, src, static_cast<size_t>(job.doubled_pixel));
        std::memcpy(pair + job.doubled_pixel, src, static_cast<size_t>(job.doubled_pixel));
        job.kernel(1, pair, dst);
        return;
    }
    job.kernel(n, src, dst);
}

void walk(const RowJob &job, int32_t d, int32_t *dim, const pxm_matrix_info *ii, const char *in,
          const pxm_matrix_info *oi, char *out) {
    if (d < 1) return;
    if (d == 1) {
        dim[1] = 1;
        d = 2;
    }
    if (d == 2) {
        for (int32_t r = 0; r < dim[1]; ++r)
            convert_row(job, dim[0], in + static_cast<intptr_t>(r) * ii->dimstride[1],
                        out + static_cast<intptr_t>(r) * oi->dimstride[1]);
        return;
    }
    const int32_t top = d - 1;
    for (int32_t i = 0; i < dim[top]; ++i)
        walk(job, top, dim, ii, in + static_cast<intptr_t>(i) * ii->dimstride[top], oi,
             out + static_cast<intptr_t>(i) * oi->dimstride[top]);
}

void colour_rows(RowJob *job, long dimcount, int32_t *dim, long, pxm_matrix_info *ii, char *in, pxm_matrix_info *oi,
                 char *out) {
    if (!job || !dim || !ii || !oi || dimcount > PXM_MATRIX_MAX_DIMCOUNT) return;
    walk(*job, static_cast<int32_t>(dimcount), dim, ii, in, oi, out);
}

// The output's description: the input's, with the width in the target layout's unit.
void target_info(const Conversion &c, pxm_matrix_info &info, int32_t planes) {
    if (c.shape == Shape::FromUyvy) info.dim[0] = static_cast<int32_t>(std::min<int64_t>(int64_t{info.dim[0]} * 2, INT32_MAX));
    if (c.shape == Shape::ToUyvy) info.dim[0] /= 2;
    info.planecount = planes;
}

// The steps of the loop in every dimension: what both matrices have, counted on the UYVY side.
// False when nothing is converted.
bool loop_extents(const Conversion &c, const pxm_matrix_info &in, const pxm_matrix_info &out,
                  int32_t dim[PXM_MATRIX_MAX_DIMCOUNT], bool &doubled) {
    doubled = false;
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d)
        dim[d] = d < out.dimcount ? std::min(extent(in, d), extent(out, d)) : 1;
    const int32_t iw = extent(in, 0), ow = extent(out, 0);
    if (c.shape == Shape::FromUyvy) dim[0] = std::min(iw, ow / 2);
    if (c.shape == Shape::ToUyvy) {
        dim[0] = std::min(ow, iw / 2);
        if (dim[0] == 0 && iw == 1) {
            dim[0] = 1;
            doubled = true;
        }
    }
    return dim[0] > 0;
}

t_pxm_result colour_calc(const Conversion &c, t_pxm_colour *x, void *inputs, void *outputs) {
    if (!x || !inputs || !outputs) return PXM_ERR_INVALID_PTR;
    MatrixHold in(pxm::list_element(inputs, 0)), out(pxm::list_element(outputs, 0));
    if (!in.matrix() || !out.matrix()) return PXM_ERR_INVALID_PTR;
    // Read once: the value that shapes the output also picks the kernel.
    const bool noalpha = c.noalpha && x->noalpha != 0;

    in.lock();
    pxm_matrix_info target = in.info();
    const int32_t in_planes = in.info().planecount;
    target_info(c, target, noalpha ? 3 : (c.noalpha ? in_planes : c.out_planes));
    out.setinfo(&target);
    out.lock();
    // Both again: the output may be the input itself, now reshaped.
    in.refresh();

    if (!in.data() || !out.data()) return PXM_ERR_GENERIC;
    if (in.info().type != _pxm_sym_char || out.info().type != in.info().type) return PXM_ERR_MISMATCH_TYPE;
    const int32_t planes = in.info().planecount;
    if (planes != c.in_planes && (c.in_planes_three == 0 || planes != c.in_planes_three))
        return PXM_ERR_MISMATCH_PLANE;
    const bool three_in = c.in_planes_three != 0 && planes == 3;
    if (out.info().planecount != (noalpha ? 3 : c.out_planes)) return PXM_ERR_MISMATCH_PLANE;

    RowJob job = {(noalpha || three_in) ? c.kernel_three : c.kernel, 0};
    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT];
    bool doubled = false;
    if (!loop_extents(c, in.info(), out.info(), dim, doubled)) return PXM_ERR_NONE;
    if (doubled) job.doubled_pixel = planes;
    pxm_parallel_ndim_simplecalc2(as_method(colour_rows), &job, out.info().dimcount, dim, out.info().planecount,
                                  &in.info(), in.data(), &out.info(), out.data(), 0L, 0L);
    return PXM_ERR_NONE;
}

template <int I> void *colour_new() {
    return g_classes[I] ? object_alloc(g_classes[I]) : nullptr;
}

void colour_free(t_pxm_colour *) {}

template <int I> void *colour_matrix_calc(t_pxm_colour *x, void *inputs, void *outputs) {
    return pxm::result_word(colour_calc(kConversions[I], x, inputs, outputs));
}

void declare(const Conversion &c, pxm_mop *mop) {
    pxm_mop_single_type(mop, _pxm_sym_char);
    if (c.single_planecount) pxm_mop_single_planecount(mop, c.single_planecount);
    void *io = pxm_object_method(mop, syms().getoutput, 1L);
    if (!io) return;
    pxm_attr_setlong(io, syms().dimlink, 0);
    if (!c.planelink) pxm_attr_setlong(io, syms().planelink, 0);
    if (c.out_minplanes) {
        pxm_attr_setlong(io, syms().minplanecount, c.out_minplanes);
        pxm_attr_setlong(io, syms().maxplanecount, c.out_maxplanes);
    }
}

template <int I> t_pxm_result colour_init() {
    if (g_classes[I]) return PXM_ERR_NONE;
    const Conversion &c = kConversions[I];
    const size_t size = c.noalpha ? sizeof(t_pxm_colour) : sizeof(t_object);
    t_class *cls = pxm_class_new(c.name, as_method(colour_new<I>), as_method(colour_free), static_cast<long>(size),
                                 A_CANT, 0);
    if (!cls) {
        post("couldn't allocate memory for class %s", c.name);
        return PXM_ERR_NONE;
    }
    g_classes[I] = cls;
    if (auto *mop = static_cast<pxm_mop *>(pxm_object_new(_pxm_sym_pxm_mop, 1L, 1L))) {
        declare(c, mop);
        pxm_class_addadornment(cls, &mop->ob);
    }
    if (c.noalpha) {
        auto *attr = static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, "noalpha", _pxm_sym_long,
                                                            pxm::kUserAttrFlags, nullptr, nullptr,
                                                            static_cast<long>(offsetof(t_pxm_colour, noalpha))));
        if (attr) pxm_class_addattr(cls, attr);
    }
    pxm_class_addmethod(cls, as_method(colour_matrix_calc<I>), "matrix_calc", A_CANT, 0);
    pxm_class_register(cls);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

t_pxm_result pxm_uyvy2argb_init(void) { return colour_init<kUyvy2Argb>(); }
t_pxm_result pxm_argb2uyvy_init(void) { return colour_init<kArgb2Uyvy>(); }
t_pxm_result pxm_uyvy2ayuv_init(void) { return colour_init<kUyvy2Ayuv>(); }
t_pxm_result pxm_ayuv2uyvy_init(void) { return colour_init<kAyuv2Uyvy>(); }
t_pxm_result pxm_argb2ayuv_init(void) { return colour_init<kArgb2Ayuv>(); }
t_pxm_result pxm_ayuv2argb_init(void) { return colour_init<kAyuv2Argb>(); }
t_pxm_result pxm_uyvy2luma_init(void) { return colour_init<kUyvy2Luma>(); }
t_pxm_result pxm_luma2uyvy_init(void) { return colour_init<kLuma2Uyvy>(); }
t_pxm_result pxm_ayuv2luma_init(void) { return colour_init<kAyuv2Luma>(); }
t_pxm_result pxm_luma2ayuv_init(void) { return colour_init<kLuma2Ayuv>(); }

}  // extern "C"
