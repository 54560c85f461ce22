// Small helpers over the framework's records: the rectangles of regions, ports and pixel maps,
// and length-prefixed strings.
#include <algorithm>
#include <cstring>

#include "matrix/movie/pxm_qt_utils_internal.h"

using namespace pxm;

extern "C" {

// Hands out rectangles as pointers, with an optional copy in `out`, and converts strings between
// length-prefixed and zero-terminated form. The region and pixel map pointers lead into the record
// itself, so a write through them changes it.
t_pxm_qt_rect *pxm_qt_region_getbounds(t_pxm_qt_rect *out, plat::movie::Region *region) {
    if (!region) return nullptr;
    auto *r = reinterpret_cast<t_pxm_qt_rect *>(&region->bounds);
    if (out) *out = *r;
    return r;
}

t_pxm_qt_rect *pxm_qt_port_getbounds(t_pxm_qt_gworld port, t_pxm_qt_rect *out) {
    if (!port) return nullptr;
    auto *r = reinterpret_cast<t_pxm_qt_rect *>(qt().world_port_rect(qt_of(port)));
    if (r && out) *out = *r;
    return r;
}

t_pxm_qt_rect *pxm_qt_pixmap_getbounds(t_pxm_qt_rect *out, t_pxm_qt_pixmap *pixmap) {
    if (!pixmap) return nullptr;
    if (out) *out = pixmap->bounds;
    return &pixmap->bounds;
}

// `dst` needs room for the length byte's value plus one, at most 256 bytes. A null source gives an
// empty string.
void pxm_qt_pstrtocstr(char *dst, const unsigned char *src) {
    if (!dst) return;
    const size_t n = src ? src[0] : 0;
    if (n) std::memcpy(dst, src + 1, n);
    dst[n] = 0;
}

void pxm_qt_fill(void *dst, long count, unsigned char value) {
    if (dst && count > 0) std::memset(dst, value, static_cast<size_t>(count));
}

// A length byte can't count past 255, so 300 characters are cut to 255. No terminating zero is
// written.
void pxm_qt_cstrtopstr(unsigned char *dst, const char *src) {
    if (!dst) return;
    const size_t n = src ? std::min<size_t>(std::strlen(src), 255) : 0;
    dst[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(dst + 1, src, n);
}

}  // extern "C"
