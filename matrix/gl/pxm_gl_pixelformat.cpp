// Pixel-format requests, their attribute lists, and the choice of a format when a context is
// made: by attribute list with relaxation (fewer samples, then fixed-point instead of float
// pixels, then no hardware acceleration), or by descriptor.
#include <cstring>
#include <vector>

#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_memory.h"
#include "rux_post.h"
#include "rux_sysmem.h"

namespace pxm::gl {

namespace {

// The float kind the attribute list uses: with a current context that has a valid capability
// record, the record's; else the request's.
int32_t list_float_kind(const t_pxm_gl_pixelformat &pf) {
    // Stays null when there is no current context, since pxm_gl_support_valid writes its out
    // pointer only when it finds one.
    t_pxm_gl_support *s = nullptr;
    if (!pf.floatpixels || !pxm_gl_support_valid(&s) || !s) return pf.floatkind;
    // Kind 2 is a pbuffer request. The record's 3 (WGL_NV_float_buffer) becomes list kind 2 and
    // its 2 (WGL_ATI_pixel_format_float) becomes 4; a record with neither keeps the request's own
    // kind.
    if (pf.kind == 2) {
        if (s->floatpbufferkind == 3) return 2;
        if (s->floatpbufferkind == 2) return 4;
        return pf.floatkind;
    }
    if (s->float_pixelformats) return 1;
    // The record and the list number the float kinds differently. pxm_gl_support_init stores 1 for
    // ARB, 2 for ATI, 3 for NV and 4 for APPLE, while the list uses 1, 4, 2 and 8 for the same
    // four, so the value has to be translated and not copied.
    switch (s->floattexturekind) {
    case 3: return 2;
    case 2: return 4;
    case 4: return 8;
    case 1: return 1;
    default: return pf.floatkind;
    }
}

// Name and value go in together, so names stay at even positions, which is how WGL walks the list.
void add(std::vector<int32_t> &l, int32_t name, int32_t value) {
    l.push_back(name);
    l.push_back(value);
}

// A request fresh from pxm_gl_pixelformat_new gives seven pairs, 14 integers: OpenGL support,
// window drawing, RGBA pixel type, full acceleration, 32 colour bits, double buffering and the
// closing 0, 0.
std::vector<int32_t> attribute_pairs(const t_pxm_gl_pixelformat &pf) {
    std::vector<int32_t> l;
    const int32_t float_kind = list_float_kind(pf);
    add(l, WGL_SUPPORT_OPENGL_ARB, 1);
    if (pf.kind == 0) add(l, WGL_DRAW_TO_WINDOW_ARB, 1);
    else if (pf.kind == 1) add(l, WGL_DRAW_TO_BITMAP_ARB, 1);
    else if (pf.kind == 2) add(l, WGL_DRAW_TO_PBUFFER_ARB, 1);
    // Binding to a texture is asked for only with option bit 0x40. Depth (colour format 5) is
    // tested first, then the NV float rectangle case, so a float request that qualifies for the
    // latter does not fall through to the plain RGB or RGBA attribute.
    if (pf.options & 0x40) {
        if (pf.colorformat == 5) {
            add(l, pf.rectangletexture ? WGL_BIND_TO_TEXTURE_RECTANGLE_DEPTH_NV : WGL_BIND_TO_TEXTURE_DEPTH_NV, 1);
        } else if (pf.rectangletexture && pf.floatpixels && float_kind == 2 && pf.colorformat >= 1 &&
                   pf.colorformat <= 4) {
            static const int32_t nv[] = {WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_R_NV, WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RG_NV,
                                         WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGB_NV,
                                         WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGBA_NV};
            // The test on colorformat above keeps this index within 0 to 3; format 4, for example,
            // picks the RGBA entry at index 3.
            add(l, nv[pf.colorformat - 1], 1);
        } else if (pf.colorformat == 3) {
            add(l, WGL_BIND_TO_TEXTURE_RGB_ARB, 1);
        } else if (pf.colorformat == 4) {
            add(l, WGL_BIND_TO_TEXTURE_RGBA_ARB, 1);
        }
    }
    if (pf.colorformat == 0) {
        add(l, WGL_PIXEL_TYPE_ARB, WGL_TYPE_COLORINDEX_ARB);
    } else if (pf.colorformat == 3 || pf.colorformat == 4) {
        if (!pf.floatpixels) {
            add(l, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
        } else if (float_kind == 1 || float_kind == 4) {
            add(l, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_FLOAT_ARB);
        } else if (float_kind == 2) {
            // The NV form of float pixels keeps the ordinary RGBA pixel type and marks the
            // components as float with a second attribute, whereas kinds 1 and 4 have a pixel type
            // of their own.
            add(l, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
            add(l, WGL_FLOAT_COMPONENTS_NV, 1);
        }
    }
    // Without the flag the attribute is left out, not set to "no acceleration", so any format may
    // match. The last step of relax depends on this.
    if (pf.accelerated) add(l, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB);
    const std::pair<int32_t, int32_t> sizes[] = {
        {WGL_COLOR_BITS_ARB, pf.colorbits},          {WGL_RED_BITS_ARB, pf.redbits},
        {WGL_GREEN_BITS_ARB, pf.greenbits},          {WGL_BLUE_BITS_ARB, pf.bluebits},
        {WGL_ALPHA_BITS_ARB, pf.alphabits},          {WGL_DEPTH_BITS_ARB, pf.depthbits},
        {WGL_STENCIL_BITS_ARB, pf.stencilbits},      {WGL_ACCUM_RED_BITS_ARB, pf.accumredbits},
        {WGL_ACCUM_GREEN_BITS_ARB, pf.accumgreenbits}, {WGL_ACCUM_BLUE_BITS_ARB, pf.accumbluebits},
        {WGL_ACCUM_ALPHA_BITS_ARB, pf.accumalphabits},
    };
    // Sizes of 0 and -1 mean "no demand" and stay out of the list. After a reset only the 32
    // colour bits pass this test.
    for (const auto &s : sizes)
        if (s.second > 0) add(l, s.first, s.second);
    // Sent in both cases, because WGL matches this attribute exactly: a request for a single
    // buffer must say 0 to keep double-buffered formats out.
    add(l, WGL_DOUBLE_BUFFER_ARB, pf.doublebuffer ? 1 : 0);
    if (pf.stereo) add(l, WGL_STEREO_ARB, 1);
    if (pf.samplebuffers > 0) {
        add(l, WGL_SAMPLE_BUFFERS_ARB, pf.samplebuffers);
        add(l, WGL_SAMPLES_ARB, pf.samples);
    }
    if (pf.auxbuffers > 0) add(l, WGL_AUX_BUFFERS_ARB, pf.auxbuffers);
    // The pair of zeros ends the list for WGL, which gets no length. It is counted in the size
    // that pxm_gl_pixelformat_create_attributes hands out.
    add(l, 0, 0);
    return l;
}

int32_t channel_sum(const t_pxm_gl_pixelformat &pf) { return pf.redbits + pf.greenbits + pf.bluebits + pf.alphabits; }

// One relaxation step after a failed choice; false when nothing is left to give up.
bool relax(t_pxm_gl_pixelformat &pf) {
    // Samples go down by two, so 8 is followed by 6, 4, 2 and 0, and 3 by 1 and 0. Every step of
    // relax moves one field towards its end value, so the retry loop must finish: 4 samples with
    // float kind 1 and acceleration allow six steps, hence at most seven choices.
    if (pf.samples > 0) {
        pf.samples = pf.samples > 2 ? pf.samples - 2 : 0;
        return true;
    }
    if (pf.floatpixels && pf.floatkind != 0) {
        int32_t *channels[] = {&pf.redbits, &pf.greenbits, &pf.bluebits, &pf.alphabits};
        // Float channels have 16 or 32 bits, so other sizes are raised to 32, while a channel of 0
        // stays unrequested. Four channels of 8 become four of 32, and colorbits must then follow
        // to 128.
        for (int32_t *c : channels)
            if (*c != 0 && *c != 16 && *c != 32) *c = 32;
        pf.colorbits = channel_sum(pf);
        // The float kinds are tried in the order 1, 4, 2; a failure at 2, or at a kind outside
        // this chain, gives up float pixels.
        if (pf.floatkind == 1) {
            pf.floatkind = 4;
        } else if (pf.floatkind == 4) {
            pf.floatkind = 2;
        } else {
            post("pxm.gl.context: error choosing float pixels: switching to fixed point.");
            // Clearing both fields keeps later calls out of this branch, so the next failure
            // reaches the acceleration step. Requested channels drop to 8 bits, which makes 32
            // colour bits for four of them.
            pf.floatpixels = 0;
            pf.floatkind = 0;
            for (int32_t *c : channels)
                if (*c != 0) *c = 8;
            pf.colorbits = channel_sum(pf);
        }
        return true;
    }
    if (pf.accelerated) {
        pf.accelerated = 0;
        return true;
    }
    return false;
}

using ChooseArb = BOOL (*)(HDC, const int *, const FLOAT *, UINT, int *, UINT *);

// Works on the caller's record in place: after a success it holds the relaxed values that were
// accepted, not those first asked for. Returns 0 when no format is found.
int choose_by_attributes(HDC dc, t_pxm_gl_pixelformat &pf, ChooseArb choose) {
    static const FLOAT no_floats[2] = {0.f, 0.f};
    int index = 0;
    for (;;) {
        int32_t *list = nullptr;
        long count = 0;
        // With a request at hand this fails only for lack of memory, which no relaxation would
        // cure, so the loop is left at once.
        if (pxm_gl_pixelformat_create_attributes(&pf, &list, &count) != 0) {
            pxm_gl_report_error("pxm.gl.context: error creating pixel format");
            error("pxm.gl.context: unable to get a valid pixel format!");
            return 0;
        }
        // Holds the single index asked for. If it can't be allocated, ok stays FALSE and the round
        // counts as a failed choice.
        auto *block = static_cast<int32_t *>(pxm_getbytes(sizeof(int32_t)));
        UINT found = 0;
        BOOL ok = FALSE;
        if (block) {
            *block = 0;
            ok = choose(dc, list, no_floats, 1, block, &found);
        }
        // The list belongs to this round only; a relaxed request needs a new one.
        sysmem_freeptr(list);
        // The call can succeed and still match nothing, so the number found is tested along with
        // the result.
        if (block && ok && found >= 1) index = *block;
        if (block) pxm_freebytes(block, sizeof(int32_t));
        // The index is tested first so that relax does not run after a success, which would leave
        // the record describing a weaker format than the one chosen.
        if (index > 0 || !relax(pf)) break;
    }
    if (!pf.accelerated) post("pxm.gl.context: using software renderer.");
    return index;
}

// Used for target type 1 and wherever the attribute call is missing. The descriptor carries only
// the drawing target, buffering, acceleration, colour and depth; samples, stencil, stereo and
// float pixels of the request are not passed on.
int choose_by_descriptor(HDC dc, int target_type, t_pxm_gl_pixelformat &pf) {
    plat::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    const DWORD draw_to = (target_type == 0 || target_type == 2) ? plat::PFD_DRAW_TO_WINDOW : plat::PFD_DRAW_TO_BITMAP;
    pfd.dwFlags = draw_to | plat::PFD_SUPPORT_OPENGL;
    if (pf.doublebuffer) pfd.dwFlags |= plat::PFD_DOUBLEBUFFER;
    if (!pf.accelerated) pfd.dwFlags |= plat::PFD_GENERIC_FORMAT;
    pfd.iPixelType = plat::PFD_TYPE_RGBA;
    // The default is written back to the caller's record as well.
    if (pf.colorbits < 1) pf.colorbits = 32;
    // The descriptor's fields are single bytes, so values are clamped before the cast: 300 would
    // otherwise wrap to 44, and the depth of -1 left by a reset would turn into 255 instead of 0.
    pfd.cColorBits = static_cast<unsigned char>(pf.colorbits > 255 ? 255 : pf.colorbits);
    pfd.cDepthBits = static_cast<unsigned char>(pf.depthbits < 0 ? 0 : (pf.depthbits > 255 ? 255 : pf.depthbits));
    pfd.iLayerType = plat::PFD_MAIN_PLANE;
    int index = plat::ChoosePixelFormat(dc, &pfd);
    if (index == 0) {
        // The flags are built anew for a second try that accepts the generic implementation; the
        // request's accelerated field keeps its value.
        pfd.dwFlags = draw_to | plat::PFD_SUPPORT_OPENGL | plat::PFD_GENERIC_FORMAT;
        if (pf.doublebuffer) pfd.dwFlags |= plat::PFD_DOUBLEBUFFER;
        index = plat::ChoosePixelFormat(dc, &pfd);
    }
    return index;
}

}  // namespace

// The request must not be null, and either path may change it.
int choose_format(HDC dc, int target_type, t_pxm_gl_pixelformat *pf, plat::PROC choose_arb) {
    if (target_type != 1 && choose_arb) return choose_by_attributes(dc, *pf, reinterpret_cast<ChooseArb>(choose_arb));
    return choose_by_descriptor(dc, target_type, *pf);
}

}  // namespace pxm::gl

using namespace pxm::gl;

t_pxm_gl_pixelformat *pxm_gl_pixelformat_new(void) {
    auto *pf = static_cast<t_pxm_gl_pixelformat *>(pxm_newptr(sizeof(t_pxm_gl_pixelformat)));
    if (!pf) return nullptr;
    // Needed besides the reset, which does not set every field: kind, for one, gets its 0 (a
    // window) from here.
    std::memset(pf, 0, sizeof *pf);
    pxm_gl_pixelformat_reset(pf);
    return pf;
}

void pxm_gl_pixelformat_free(t_pxm_gl_pixelformat *format) {
    if (format) pxm_disposeptr(format);
}

// Restores the defaults but leaves kind as it was, so a pbuffer request stays one. The -1 values
// mean that attribute_pairs asks for nothing.
t_pxm_result pxm_gl_pixelformat_reset(t_pxm_gl_pixelformat *pf) {
    if (!pf) return PXM_CODE('E', 'R', 'O', 'R');
    pf->colorformat = 4;
    pf->colorbits = 32;
    pf->floatpixels = 0;
    pf->floatkind = 1;
    pf->redbits = pf->greenbits = pf->bluebits = pf->alphabits = 0;
    pf->depthbits = -1;
    pf->stencilbits = -1;
    pf->accumbits = -1;
    pf->accumredbits = pf->accumgreenbits = pf->accumbluebits = pf->accumalphabits = -1;
    pf->samples = 0;
    pf->samplebuffers = 0;
    pf->auxbuffers = 0;
    pf->stereo = 0;
    pf->spare = 0;
    pf->doublebuffer = 1;
    pf->accelerated = 1;
    pf->rectangletexture = 1;
    pf->reserved = 0;
    pf->options = 0;
    return 0;
}

// On success the caller owns the list and releases it with sysmem_freeptr. On failure neither out
// parameter is written.
t_pxm_result pxm_gl_pixelformat_create_attributes(t_pxm_gl_pixelformat *pf, int32_t **list, long *count) {
    if (!pf) return PXM_CODE('E', 'R', 'O', 'R');
    const std::vector<int32_t> pairs = attribute_pairs(*pf);
    auto *block = reinterpret_cast<int32_t *>(sysmem_newptr(static_cast<long>(pairs.size() * sizeof(int32_t))));
    if (!block) {
        error("pxm.gl: error creating pixel format attributes: out of memory!");
        return PXM_CODE('I', 'N', 'V', 'P');
    }
    std::memcpy(block, pairs.data(), pairs.size() * sizeof(int32_t));
    // With no place to put the list the block is freed here, so a caller can ask for the count
    // alone. The count is in integers, not pairs.
    if (list) *list = block;
    else sysmem_freeptr(block);
    if (count) *count = static_cast<long>(pairs.size());
    return 0;
}
