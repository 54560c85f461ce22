// Native pixel formats: the index wglChoosePixelFormatARB of the current context finds on a
// device for an attribute list, kept in a block of one int32.
#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_sysmem.h"

// The caller owns the returned block and gives it back through pxm_gl_pixelformat_destroy_native.
// A null list returns null without a message; the other failures are reported.
int32_t *pxm_gl_pixelformat_create_native_from_attributes(const int32_t *attributes, HDC device) {
    if (!attributes) return nullptr;
    auto *native = reinterpret_cast<int32_t *>(sysmem_newptr(sizeof(int32_t)));
    if (native) {
        *native = 0;
        static const FLOAT no_floats[2] = {0.f, 0.f};
        UINT count = 0;
        const BOOL ok = _pxm_gl_get_proctable()->wglChoosePixelFormatARB(device, attributes, no_floats, 1, native, &count);
        // A successful call may still have found nothing, so the count and the index are tested
        // too.
        if (ok && count >= 1 && *native > 0) return native;
        sysmem_freeptr(native);
    }
    pxm_gl_report_error("pxm.gl.pbuffer: error creating pixel format");
    error("pxm.gl.pbuffer: unable to get a valid pixel format!");
    return nullptr;
}

int32_t *pxm_gl_pixelformat_create_native(t_pxm_gl_pixelformat *format, HDC device) {
    int32_t *list = nullptr;
    // A null format takes the same reported path as a list that can't be built. The count isn't
    // needed, as the list carries its own end.
    if (!format || pxm_gl_pixelformat_create_attributes(format, &list, nullptr) != 0) {
        pxm_gl_report_error("pxm.gl: error creating pixel format");
        error("pxm.gl: unable to get a valid pixel format!");
        return nullptr;
    }
    int32_t *native = pxm_gl_pixelformat_create_native_from_attributes(list, device);
    // The list is freed whether or not a format was found; only the index block goes to the
    // caller.
    sysmem_freeptr(list);
    return native;
}

t_pxm_result pxm_gl_pixelformat_destroy_native(int32_t *native) {
    if (!native) return PXM_ERR_INVALID_PTR;
    sysmem_freeptr(native);
    return PXM_ERR_NONE;
}
