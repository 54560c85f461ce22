// The clipboard's picture as an image surface. The picture is a device-independent bitmap: a
// header (its size in the first 32-bit word, width at byte 4, height at byte 8, bits per pixel
// as 16 bits at byte 14) followed by rows stored bottom-up, each padded to four bytes. Every
// field comes from outside the program and is checked before the surface is made over it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "rux_clipboard.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "platform/display/plat_clipboard.h"

namespace {

constexpr uint32_t kHeaderBytes = 40;
constexpr int64_t kMaxSide = 16384;

uint32_t read32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t read16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

long damaged() {
    error("clipboard_getimage: clipboard image is damaged");
    return -1;
}

void free_pixels(void *handle) { sysmem_freehandle(static_cast<t_handle>(handle)); }

}  // namespace

extern "C" RUX_API long clipboard_getimage(t_jsurface **out) {
    if (!out) return -1;
    *out = nullptr;
    std::vector<unsigned char> dib;
    if (!plat::clipboard_getpicture(&dib) || dib.empty()) return -1;
    if (dib.size() < kHeaderBytes) return damaged();
    const uint32_t header = read32(dib.data());
    if (header < kHeaderBytes || header > dib.size()) return damaged();
    const int64_t width = static_cast<int32_t>(read32(dib.data() + 4));
    const int64_t height = static_cast<int32_t>(read32(dib.data() + 8));
    if (read16(dib.data() + 14) != 24) {
        error("clipboard_getimage: clipboard image is not 24 bits");
        return -1;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return damaged();
    const int64_t rowbytes = (width * 24 / 8 + 3) & ~int64_t(3);
    if (rowbytes * height > static_cast<int64_t>(dib.size() - header)) return damaged();
    const size_t pixels = static_cast<size_t>(rowbytes * height);
    t_handle h = sysmem_newhandle(pixels);
    if (!h || !*h) {
        sysmem_freehandle(h);
        return -1;
    }
    std::memcpy(*h, dib.data() + header, pixels);
    // The first row shown is the last one stored; the surface steps back through the block.
    unsigned char *top = reinterpret_cast<unsigned char *>(*h) + (height - 1) * rowbytes;
    *out = jgraphics_image_surface_create_for_data(top, JGRAPHICS_FORMAT_RGB24, static_cast<int32_t>(width),
                                                   static_cast<int32_t>(height), static_cast<int32_t>(-rowbytes),
                                                   free_pixels, h);
    if (!*out) {
        sysmem_freehandle(h);
        return -1;
    }
    return 0;
}
