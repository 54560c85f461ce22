// Pixel-format choice by attribute list (the layer's WGL_ARB_pixel_format): exact attributes
// must match, size attributes are minimums; matches come best first, the one with the least
// to spare first.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "plat_gl_internal.h"

namespace plat {

namespace {

// Matches attribute lists against the display's pixel formats and reports single attributes of a
// format. Both jobs read values through attribute(), so what a choice was matched on is also what
// a later query returns. For a choice, spare() scores each format, mismatches drop out and the
// rest are sorted by score, then handed out as the 1-based indices that gl::format() takes. A
// hook, guarded by the mutex, can turn a choice into an empty result.
std::mutex g_hook_mutex;
std::function<bool(const int *)> g_choose_hook;

// The value of an attribute for a format; false for an attribute the layer does not know.
bool attribute(const gl::Format &f, int name, int *value) {
    switch (name) {
    case WGL_DRAW_TO_WINDOW_ARB: *value = f.window; return true;
    case WGL_DRAW_TO_BITMAP_ARB: *value = f.pbuffer; return true;
    case WGL_DRAW_TO_PBUFFER_ARB: *value = f.pbuffer; return true;
    // Constant because add_formats() keeps only configs that can render desktop OpenGL.
    case WGL_SUPPORT_OPENGL_ARB: *value = 1; return true;
    case WGL_ACCELERATION_ARB: *value = f.accelerated ? WGL_FULL_ACCELERATION_ARB : WGL_NO_ACCELERATION_ARB; return true;
    case WGL_PIXEL_TYPE_ARB: *value = f.is_float ? WGL_TYPE_RGBA_FLOAT_ARB : WGL_TYPE_RGBA_ARB; return true;
    case WGL_DOUBLE_BUFFER_ARB: *value = f.double_buffer; return true;
    case WGL_STEREO_ARB: *value = 0; return true;
    case WGL_COLOR_BITS_ARB: *value = f.colour; return true;
    case WGL_RED_BITS_ARB: *value = f.red; return true;
    case WGL_GREEN_BITS_ARB: *value = f.green; return true;
    case WGL_BLUE_BITS_ARB: *value = f.blue; return true;
    case WGL_ALPHA_BITS_ARB: *value = f.alpha; return true;
    case WGL_DEPTH_BITS_ARB: *value = f.depth; return true;
    case WGL_STENCIL_BITS_ARB: *value = f.stencil; return true;
    case WGL_ACCUM_BITS_ARB:
    case WGL_ACCUM_RED_BITS_ARB:
    case WGL_ACCUM_GREEN_BITS_ARB:
    case WGL_ACCUM_BLUE_BITS_ARB:
    case WGL_ACCUM_ALPHA_BITS_ARB:
    // The layer has no accumulation or auxiliary buffers. Asking for 0 of them matches, and asking
    // for 1 rejects the format instead of failing as an unknown name.
    case WGL_AUX_BUFFERS_ARB: *value = 0; return true;
    case WGL_SAMPLE_BUFFERS_ARB: *value = f.sample_buffers; return true;
    case WGL_SAMPLES_ARB: *value = f.samples; return true;
    // A pbuffer binds as a rectangle texture wherever it binds as a 2-D one; float pixels are
    // of the float pixel type, never float components of the RGBA type.
    case WGL_BIND_TO_TEXTURE_RGB_ARB:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_RGB_NV: *value = f.bind_rgb; return true;
    case WGL_BIND_TO_TEXTURE_RGBA_ARB:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_RGBA_NV: *value = f.bind_rgba; return true;
    case WGL_FLOAT_COMPONENTS_NV:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_R_NV:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RG_NV:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGB_NV:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGBA_NV:
    case WGL_BIND_TO_TEXTURE_DEPTH_NV:
    case WGL_BIND_TO_TEXTURE_RECTANGLE_DEPTH_NV: *value = 0; return true;
    default: return false;
    }
}

// Names listed here are compared as "at least", the rest as exact. A new size attribute has to be
// added both here and in attribute(), or it would demand an exact match.
bool is_minimum(int name) {
    switch (name) {
    case WGL_COLOR_BITS_ARB:
    case WGL_RED_BITS_ARB:
    case WGL_GREEN_BITS_ARB:
    case WGL_BLUE_BITS_ARB:
    case WGL_ALPHA_BITS_ARB:
    case WGL_DEPTH_BITS_ARB:
    case WGL_STENCIL_BITS_ARB:
    case WGL_ACCUM_BITS_ARB:
    case WGL_ACCUM_RED_BITS_ARB:
    case WGL_ACCUM_GREEN_BITS_ARB:
    case WGL_ACCUM_BLUE_BITS_ARB:
    case WGL_ACCUM_ALPHA_BITS_ARB:
    case WGL_AUX_BUFFERS_ARB:
    case WGL_SAMPLE_BUFFERS_ARB:
    case WGL_SAMPLES_ARB: return true;
    default: return false;
    }
}

// How much the format spares over the list, or -1 when it does not match; -2 for a list
// naming an attribute the layer does not know.
long spare(const gl::Format &f, const int *attribs) {
    long extra = 0;
    // Starting at 8 means that 8-bit channels cost nothing even when the list asks for 5. A
    // request for 16 raises the bar, so 16-bit channels are not charged as surplus then.
    int wanted_channel = 8;
    for (const int *a = attribs; a && a[0]; a += 2) {
        int have = 0;
        if (!attribute(f, a[0], &have)) return -2;
        if (is_minimum(a[0])) {
            if (have < a[1]) return -1;
            extra += have - a[1];
            // Relies on the numeric order of the WGL constants. Only names that is_minimum()
            // accepts get here, so the range picks out red, green, blue and alpha.
            if (a[0] >= WGL_RED_BITS_ARB && a[0] <= WGL_ALPHA_BITS_ARB) wanted_channel = std::max(wanted_channel, a[1]);
        } else if ((a[0] == WGL_DRAW_TO_WINDOW_ARB || a[0] == WGL_DRAW_TO_BITMAP_ARB ||
                    a[0] == WGL_DRAW_TO_PBUFFER_ARB || a[0] == WGL_SUPPORT_OPENGL_ARB ||
                    a[0] == WGL_DOUBLE_BUFFER_ARB || a[0] == WGL_STEREO_ARB || a[0] == WGL_FLOAT_COMPONENTS_NV ||
                    (a[0] >= WGL_BIND_TO_TEXTURE_RGB_ARB && a[0] <= WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGBA_NV))
                       ? (have != 0) != (a[1] != 0)
                       : have != a[1]) {
            // The yes-or-no attributes named above compare as truth values, so asking 5 matches a
            // format that reports 1. Others, such as acceleration and pixel type, must be equal as
            // numbers.
            return -1;
        }
    }
    // Channels wider than asked for are spare too (10-bit formats come after 8-bit ones).
    for (int c : {f.red, f.green, f.blue, f.alpha}) extra += 4 * std::max(0, c - wanted_channel);
    return extra;
}

}  // namespace

BOOL wglChoosePixelFormatARB(HDC dc, const int *iattribs, const FLOAT *, UINT max, int *formats, UINT *count) {
    // Cleared before the checks, so that a failure or a refusal by the hook leaves a count of 0.
    if (count) *count = 0;
    if (!gl::devices().has(dc)) return gl::fail(kErrorInvalidHandle, FALSE);
    if (!formats || !count) return gl::fail(kErrorInvalidParameter, FALSE);
    std::function<bool(const int *)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        // Copied under the lock and called after it is released, so a hook may itself call
        // gl_set_choose_hook() without deadlock.
        hook = g_choose_hook;
    }
    // A refusal by the hook is a successful call with no matches, and the last error is left
    // alone.
    if (hook && !hook(iattribs)) return TRUE;
    const auto &all = gl::display().formats;
    std::vector<std::pair<long, int>> matches;
    for (size_t i = 0; i < all.size(); ++i) {
        const long s = spare(all[i], iattribs);
        // An unknown name is an error of the list, not of one format, so it ends the whole call.
        if (s == -2) return gl::fail(kErrorInvalidParameter, FALSE);
        if (s >= 0) matches.emplace_back(s, static_cast<int>(i) + 1);
    }
    // Stability matters for ties. Both records of a window config score the same, so unless the
    // list names double buffering, the double-buffered one stays ahead.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    UINT n = 0;
    // The count is what was written, not what was found: five matches with max 2 give two indices
    // and a count of 2.
    for (; n < max && n < matches.size(); ++n) formats[n] = matches[n].second;
    *count = n;
    return TRUE;
}

BOOL wglGetPixelFormatAttribivARB(HDC dc, int index, int, UINT n, const int *attribs, int *values) {
    if (!gl::devices().has(dc)) return gl::fail(kErrorInvalidHandle, FALSE);
    if (!attribs || !values) return gl::fail(kErrorInvalidParameter, FALSE);
    for (UINT i = 0; i < n; ++i) {
        // The number of formats does not depend on the index, so it is answered before the index
        // is looked up and works with an invalid one.
        if (attribs[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
            values[i] = static_cast<int>(gl::display().formats.size());
            continue;
        }
        const gl::Format *f = gl::format(index);
        // gl::format() has already set the last error.
        if (!f) return FALSE;
        // Values before the failing attribute have been written by now.
        if (!attribute(*f, attribs[i], &values[i])) return gl::fail(kErrorInvalidParameter, FALSE);
    }
    return TRUE;
}

BOOL wglGetPixelFormatAttribfvARB(HDC dc, int index, int layer, UINT n, const int *attribs, FLOAT *values) {
    if (!values) return gl::fail(kErrorInvalidParameter, FALSE);
    // The integers go to a buffer first, so the caller's floats stay untouched when the query
    // fails.
    std::vector<int> ints(n);
    if (!wglGetPixelFormatAttribivARB(dc, index, layer, n, attribs, ints.data())) return FALSE;
    for (UINT i = 0; i < n; ++i) values[i] = static_cast<FLOAT>(ints[i]);
    return TRUE;
}

void gl_set_choose_hook(std::function<bool(const int *attribs)> hook) {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_choose_hook = std::move(hook);
}

}  // namespace plat
