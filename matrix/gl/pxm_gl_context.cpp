// GL contexts: creation for the three targets, selection, update, swapping, swap interval and
// destruction. Creation leaves the new context current, in the platform and as the library's
// current context record.
#include <GL/gl.h>

#include <cstring>

#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_proctable_internal.h"
#include "pxm_memory.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

#ifndef GL_MULTISAMPLE
// The platform's gl.h stops at OpenGL 1.1, and this token came later.
#define GL_MULTISAMPLE 0x809D
#endif

namespace pxm::gl {

// Creation and pxm_gl_set_context write this record, and destroying the recorded context clears
// it. Access is relaxed: the pointer itself is atomic, but loading it orders no other memory
// between threads.
std::atomic<t_pxm_gl_context *> g_current{nullptr};

// Null stands alike for no object, an object no longer alive and a class without the message. The
// liveness test has to come before object_class looks at the object.
t_method method_of(void *object, t_symbol *message) {
    if (!object || !rux_object_isalive(object)) return nullptr;
    t_messlist *m = class_mess(object_class(object), message);
    return m ? m->fun : nullptr;
}

namespace {

// What a creation has made so far, released again when it fails.
struct Making {
    // Steers release, so it is set before anything else is made.
    int target_type = 0;
    HDC dc = nullptr;
    HWND window = nullptr;  // type 0: the target's window; type 2: the child window
    HBITMAP bitmap = nullptr;
    HGLRC rc = nullptr;
    // Null when the caller supplied the format, so release leaves the caller's block alone.
    t_pxm_gl_pixelformat *owned_format = nullptr;

    // Undoes the steps in reverse: the rendering context goes before its device, the memory device
    // before the bitmap (GDI will not delete a bitmap still selected into one), and a window's
    // device before the window. The reset at the end makes a second call find nothing to free.
    void release() {
        if (rc) plat::wglDeleteContext(rc);
        if (target_type == 1) {
            if (dc) plat::DeleteDC(dc);
            if (bitmap) plat::DeleteObject(bitmap);
        } else if (dc && window) {
            plat::ReleaseDC(window, dc);
        }
        if (target_type == 2 && window) plat::DestroyWindow(window);
        pxm_gl_pixelformat_free(owned_format);
        *this = Making{};
    }
};

// The native window a window object or a box answers through its "nativeparentwind"
// function; null (with *answers false) when it has none.
HWND native_parent(void *object, bool *answers) {
    static t_symbol *const s = gensym("nativeparentwind");
    const t_method m = method_of(object, s);
    *answers = m != nullptr;
    if (!m) return nullptr;
    return reinterpret_cast<HWND>(reinterpret_cast<void *(*)(void *)>(m)(object));
}

// The object writes its box through the pointer, so the result stays null for a null target or
// when nothing is written.
void *rux_box_of(void *target) {
    static t_symbol *const s = gensym("get_rux_obj");
    void *box = nullptr;
    if (target) pxm_object_method(target, s, &box);
    return box;
}

// Each flag maps to a fixed value: DOUBLEBUFFER with DEPTH gives doublebuffer 1 and depthbits 16,
// while samples, samplebuffers and the rest become 0. MULTISAMPLE sets samples 4 and samplebuffers
// 1 together.
void fill_from_flags(t_pxm_gl_pixelformat *pf, uint32_t flags) {
    pf->doublebuffer = (flags & PXM_GL_FLAG_DOUBLEBUFFER) ? 1 : 0;
    pf->accelerated = (flags & PXM_GL_FLAG_ACCELERATED) ? 1 : 0;
    pf->depthbits = (flags & PXM_GL_FLAG_DEPTH) ? 16 : 0;
    pf->samples = (flags & PXM_GL_FLAG_MULTISAMPLE) ? 4 : 0;
    pf->samplebuffers = (flags & PXM_GL_FLAG_MULTISAMPLE) ? 1 : 0;
    pf->spare = (flags & PXM_GL_FLAG_SPARE) ? 1 : 0;
    pf->stereo = (flags & PXM_GL_FLAG_STEREO) ? 1 : 0;
}

// The native window of an object that must answer "nativeparentwind"; null after a message.
HWND window_of(void *object, const char *invalid) {
    // The two failures differ: an object without the function gets the caller's text as an error,
    // one that answers a null window gets the posted message.
    bool answers = false;
    HWND w = native_parent(object, &answers);
    if (!answers) error("%s", invalid);
    else if (!w) post("pxm.gl.context: no window for new gl context!");
    return w;
}

// The device of the window being made for, and the probe for the choice by attributes.
bool window_device(Making &m, t_pxm_gl_pixelformat *pf, plat::PROC *choose_arb) {
    // Kept in m at once, so the caller's release gives the device back if a later step fails.
    m.dc = plat::GetDC(m.window);
    if (!m.dc) {
        post("pxm.gl.context: no device for new gl context!");
        return false;
    }
    pf->kind = 0;
    pf->colorformat = 4;
    *choose_arb = find_choose_pixel_format(m.window);
    return true;
}

// Makes the device for the target; false after the message.
bool prepare_target(void *target, int type, t_pxm_gl_pixelformat *pf, Making &m, plat::PROC *choose_arb) {
    switch (type) {
    case 1:
        m.dc = offscreen_begin(target, &m.bitmap);
        if (!m.dc) return false;
        pf->kind = 1;
        pf->colorformat = 4;
        pf->colorbits = 32;
        // An offscreen target overrides what the request asked for here; doublebuffer 0 later
        // makes creation draw to and read from the front buffer.
        pf->accelerated = 0;
        pf->doublebuffer = 0;
        return true;
    case 2: {
        void *box = rux_box_of(target);
        if (!box) {
            post("pxm.gl.context: no rux object for pxm.pwindow!");
            return false;
        }
        HWND parent = window_of(box, "pxm.pwindow invalid jpatcher object");
        if (!parent) return false;
        // The child window belongs to this creation from here on: release destroys it on failure,
        // and pxm_gl_destroy_context does so later through native.
        m.window = create_window(box, parent);
        if (!m.window) {
            post("pxm.gl.context: could not create window for new gl context!");
            return false;
        }
        plat::ShowWindow(m.window, plat::SW_SHOWNORMAL);
        return window_device(m, pf, choose_arb);
    }
    case 3:
        // Pbuffer contexts are made by the pbuffer object; no device is made here.
        pf->kind = 2;
        // This type ends with false and no message, so creation returns null; the values stay
        // behind in the request's own format if it brought one.
        pf->colorformat = 4;
        pf->options |= 0x40;
        return false;
    default:
        // Here the window belongs to the target, so only its device is ever given back.
        m.window = window_of(target, "pxm.window invalid jpatcher object");
        return m.window && window_device(m, pf, choose_arb);
    }
}

// Moves the handles in m into a new context record. It needs the new context to be current,
// because it reads the GL extension string. Making has no destructor, so on success nothing in m
// is released and the record owns the handles.
t_pxm_gl_context *finish(void *target, int type, int index, Making &m) {
    auto *c = static_cast<t_pxm_gl_context *>(pxm_newptr(sizeof(t_pxm_gl_context)));
    auto *format_block = static_cast<int32_t *>(pxm_getbytes(sizeof(int32_t)));
    auto *table = static_cast<t_pxm_glproctable *>(pxm_newptr(sizeof(t_pxm_glproctable)));
    t_pxm_gl_support *support = pxm_gl_support_new();
    // The four allocations are tested together, so whichever succeeded are freed here before the
    // GL and window handles go.
    if (!c || !format_block || !table || !support) {
        if (c) sysmem_freeptr(c);
        if (format_block) pxm_freebytes(format_block, sizeof(int32_t));
        if (table) sysmem_freeptr(table);
        pxm_gl_support_free(support);
        error("pxm.gl.context: out of memory for new gl context!");
        m.release();
        return nullptr;
    }
    std::memset(c, 0, sizeof *c);
    c->rc = m.rc;
    c->dc = m.dc;
    *format_block = index;
    // A block of one int holding the chosen index; destruction frees it with the same size.
    c->pixelformat = format_block;
    c->target = target;
    c->target_type = type;
    c->reserved2 = 0;
    // The string belongs to GL: it is kept as a pointer and never freed here.
    c->extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    // A type 0 context stores no window, which is why destruction finds it again from the device.
    c->native = type == 1 ? static_cast<void *>(m.bitmap) : (type == 2 ? static_cast<void *>(m.window) : nullptr);
    // Each context gets its own copy of the table, freed with the context.
    std::memcpy(table, &pxm_gl_global_proctable, sizeof *table);
    c->proctable = table;
    c->support = support;
    pxm_gl_support_init(c->extensions, support);
    // Only the index is needed from now on. For a caller's format this pointer is null.
    pxm_gl_pixelformat_free(m.owned_format);
    g_current.store(c, std::memory_order_relaxed);
    return c;
}

}  // namespace

}  // namespace pxm::gl

using namespace pxm::gl;

t_pxm_gl_context *pxm_gl_create_context(void *target, t_pxm_gl_context_request *request) {
    if (!request) return nullptr;
    Making m;
    // Must precede the first release, which picks the way to free the device by this type.
    m.target_type = request->target_type;
    m.owned_format = pxm_gl_pixelformat_new();
    if (!m.owned_format) {
        post("pxm.gl: unable to create new pixelformat: out of memory!");
        return nullptr;
    }
    t_pxm_gl_pixelformat *pf = m.owned_format;
    if (request->pixelformat) {
        // The caller's request is used as it is and stays the caller's.
        pxm_gl_pixelformat_free(m.owned_format);
        m.owned_format = nullptr;
        // prepare_target writes into this block, so the caller sees the kind, color format and
        // other values it sets.
        pf = request->pixelformat;
    } else {
        fill_from_flags(pf, request->flags);
    }
    request->result = 0;
    sys_init();

    plat::PROC choose_arb = nullptr;
    if (!prepare_target(target, request->target_type, pf, m, &choose_arb)) {
        m.release();
        return nullptr;
    }
    int index = choose_format(m.dc, request->target_type, pf, choose_arb);
    if (index == 0) {
        m.release();
        return nullptr;
    }
    // Windows lets a window's pixel format be set only once, so one already there wins. If 7 is
    // present and 9 was chosen, the message is posted and 7 is used and recorded.
    const int present = plat::GetPixelFormat(m.dc);
    if (present != 0 && present != index) {
        post("warning: pixel format has already been set to %d, cannot set to %d", present, index);
        index = present;
    } else if (present == 0 && !plat::SetPixelFormat(m.dc, index, nullptr)) {
        post("pxm.gl.context: SetPixelFormat failed - %d", static_cast<int>(plat::GetLastError()));
        m.release();
        return nullptr;
    }
    m.rc = plat::wglCreateContext(m.dc);
    if (!m.rc) {
        post("pxm.gl.context: wglCreateContext failed - %d", static_cast<int>(plat::GetLastError()));
        post("Please make sure that your monitor is set to 32 bit resolution.");
        m.release();
        return nullptr;
    }
    if (request->share && request->share->rc) plat::wglShareLists(m.rc, request->share->rc);
    plat::SelectClipRgn(m.dc, nullptr);
    if (!plat::wglMakeCurrent(m.dc, m.rc)) {
        post("pxm.gl.context: wglMakeCurrent failed - %d", static_cast<int>(plat::GetLastError()));
        m.release();
        return nullptr;
    }
    // GL_MULTISAMPLE became core in OpenGL 1.3; on an older version disabling it could itself
    // raise a GL error.
    if (pf->samples > 0) glEnable(GL_MULTISAMPLE);
    else if (pxm_gl_is_min_version(1, 3, 0)) glDisable(GL_MULTISAMPLE);
    pxm_gl_report_error("pxm_gl_create_context: multisamples");
    // A single-buffered format has no back buffer, and selecting GL_BACK there would be a GL
    // error.
    glDrawBuffer(pf->doublebuffer ? GL_BACK : GL_FRONT);
    glReadBuffer(pf->doublebuffer ? GL_BACK : GL_FRONT);
    pxm_gl_report_error("pxm_gl_create_context: read/draw buffer");
    return finish(target, request->target_type, index, m);
}

// Answers 1 in each case. A record without a rendering context has only its own memory freed.
long pxm_gl_destroy_context(t_pxm_gl_context *c) {
    if (!c) return 1;
    if (c->rc) {
        // The current record never points at freed memory.
        t_pxm_gl_context *expected = c;
        // Clears the record only if it is this context; another one recorded as current stays.
        g_current.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
        plat::wglDeleteContext(c->rc);
        c->rc = nullptr;
        switch (c->target_type) {
        // The type decides how the device is given back, matching the way prepare_target obtained
        // it.
        case 0: plat::ReleaseDC(plat::WindowFromDC(c->dc), c->dc); break;
        case 1:
            plat::DeleteDC(c->dc);
            plat::DeleteObject(static_cast<HBITMAP>(c->native));
            break;
        case 2:
            plat::ReleaseDC(static_cast<HWND>(c->native), c->dc);
            plat::DestroyWindow(static_cast<HWND>(c->native));
            break;
        default: break;
        }
        if (c->proctable) sysmem_freeptr(c->proctable);
        if (c->pixelformat) pxm_freebytes(c->pixelformat, sizeof(int32_t));
        pxm_gl_support_free(c->support);
        c->dc = nullptr;
        c->proctable = nullptr;
        c->pixelformat = nullptr;
        c->support = nullptr;
        c->extensions = nullptr;
        c->native = nullptr;
    }
    sysmem_freeptr(c);
    return 1;
}

// Moves the child window of a type 2 context to its box's present rectangle. Other contexts need
// nothing and answer 1.
long pxm_gl_update_context(t_pxm_gl_context *c) {
    if (!c || !c->rc || c->target_type != 2) return 1;
    void *box = rux_box_of(c->target);
    if (!box) {
        post("pxm_gl_update_context: no rux object for pxm.pwindow!");
        return 0;
    }
    HWND child = static_cast<HWND>(c->native);
    if (!child) {
        post("pxm_gl_update_context: no HWND for pxm.pwindow!");
        return 0;
    }
    bool answers = false;
    // Only whether the function exists matters here; the window it returns is ignored.
    native_parent(box, &answers);
    if (!answers) {
        error("update context: not in rux5");
        return 1;
    }
    int32_t r[4];
    if (!patch_rect(box, r)) return 1;
    plat::POINT a{r[0], r[1]};
    // The rectangle is x, y, width, height. With 100, 50, 320, 240 the corners are (100, 50) and
    // (420, 290). Adding in double and saturating keeps a huge rectangle from overflowing int.
    plat::POINT b{saturate_int(static_cast<double>(r[0]) + r[2]), saturate_int(static_cast<double>(r[1]) + r[3])};
    HWND parent = plat::GetParent(child);
    // MoveWindow places a child in its parent's client coordinates. With the parent's client
    // origin at (90, 20) on screen, the corners above become (10, 30) and (330, 270), and the size
    // stays 320 by 240.
    plat::ScreenToClient(parent, &a);
    plat::ScreenToClient(parent, &b);
    plat::MoveWindow(child, a.x, a.y, b.x - a.x, b.y - a.y, TRUE);
    return 1;
}

long pxm_gl_set_context(t_pxm_gl_context *c) {
    // Stored before the platform call is known to succeed; pxm_gl_get_context compares the record
    // with the platform before handing it out.
    g_current.store(c, std::memory_order_relaxed);
    if (!c) return plat::wglMakeCurrent(nullptr, nullptr);
    plat::SelectClipRgn(c->dc, nullptr);
    // Skips a needless switch when this thread already has the context current.
    if (c->rc && plat::wglGetCurrentContext() == c->rc) return 1;
    return plat::wglMakeCurrent(c->dc, c->rc);
}

t_pxm_gl_context *pxm_gl_get_context(void) {
    t_pxm_gl_context *c = g_current.load(std::memory_order_relaxed);
    // wglGetCurrentContext answers per thread, so a thread where the recorded context is not
    // current gets null.
    if (c && c->rc && c->rc == plat::wglGetCurrentContext()) return c;
    return nullptr;
}

// Changes the record only. The type also steers update, swapping and the release at destruction,
// so it has to match the handles the context was made with.
void pxm_gl_set_target(t_pxm_gl_context *c, void *target, long type) {
    if (!c) return;
    c->target = target;
    c->target_type = static_cast<int32_t>(type);
}

long pxm_gl_swap_buffers(t_pxm_gl_context *c) {
    if (!c || !c->dc) return 0;
    const BOOL ok = plat::SwapBuffers(c->dc);
    // An offscreen target has no window to show the image, so its pixels are copied out after a
    // successful swap.
    if (ok && c->target_type == 1) copyDIBtoMatrix(c);
    return ok;
}

long pxm_gl_set_swap_interval(t_pxm_gl_context *c, long interval) {
    if (!c) return 0;
    using SwapInterval = BOOL (*)(int);
    static SwapInterval entry = nullptr;
    static bool looked_up = false;
    // The interval belongs to the given context: it is made current for the call, and what
    // was current before is current again afterwards.
    HGLRC was_rc = plat::wglGetCurrentContext();
    HDC was_dc = plat::wglGetCurrentDC();
    // A context without a rendering context causes no switch.
    const bool switched = c->rc && was_rc != c->rc;
    if (switched) plat::wglMakeCurrent(c->dc, c->rc);
    // wglGetProcAddress needs a current context, hence the lookup after the switch. The result,
    // null included, is kept for later calls.
    if (!looked_up) {
        looked_up = true;
        entry = reinterpret_cast<SwapInterval>(plat::wglGetProcAddress("wglSwapIntervalEXT"));
    }
    // Without the extension nothing is set, and the answer is still 1.
    if (entry) entry(static_cast<int>(interval));
    if (switched) plat::wglMakeCurrent(was_dc, was_rc);
    return 1;
}

long pxm_gl_configure(void) { return 1; }
