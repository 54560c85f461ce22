// Fuzz target: image import. The first bytes choose the options (scale mode, pixel format,
// matrix, rectangle, a world of the caller's or a new one); the rest is the picture file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_qtimage.h"

namespace {

constexpr size_t kOptionBytes = 16;



int16_t s16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The longer side of the picture as its header states it, where the header is one we know:
// pictures the decoder accepts may be thousands of pixels a side, which only slows the search.
long stated_side(const uint8_t *p, size_t n) {
    auto be32 = [](const uint8_t *q) { return long((uint32_t(q[0]) << 24) | (q[1] << 16) | (q[2] << 8) | q[3]); };
    if (n >= 24 && std::memcmp(p + 1, "PNG", 3) == 0) return std::max(be32(p + 16), be32(p + 20));
    if (n >= 10 && std::memcmp(p, "GIF", 3) == 0) return std::max(p[6] | (p[7] << 8), p[8] | (p[9] << 8));
    long most = 0;
    for (size_t i = 0; i + 9 <= n; ++i)  // any start-of-frame marker of a JPEG
        if (p[i] == 0xFF && p[i + 1] >= 0xC0 && p[i + 1] <= 0xCF && p[i + 1] != 0xC4 && p[i + 1] != 0xC8 && p[i + 1] != 0xCC)
            most = std::max(most, long(std::max((p[i + 5] << 8) | p[i + 6], (p[i + 7] << 8) | p[i + 8])));
    return most;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kOptionBytes || size > 1 << 16 || ruxfuzz::folder().name.empty()) return 0;
    const uint8_t *o = data;
    if (stated_side(data + kOptionBytes, size - kOptionBytes) > 1024) return 0;
    if (!ruxfuzz::write_file("p", data + kOptionBytes, size - kOptionBytes)) std::abort();

    t_qti_extra *extra = qti_extra_new();
    const int32_t formats[] = {QTI_PIXELFORMAT_ARGB, QTI_PIXELFORMAT_BGRA, QTI_PIXELFORMAT_RGBA, QTI_PIXELFORMAT_ABGR, 7};
    qti_extra_scalemode_set(extra, o[0] % 5);
    qti_extra_pixelformat_set(extra, formats[o[1] % 5]);
    t_qti_rect rect{static_cast<short>(s16(o + 2) % 2048), static_cast<short>(s16(o + 4) % 2048),
                    static_cast<short>(s16(o + 6) % 2048), static_cast<short>(s16(o + 8) % 2048)};
    qti_extra_rect_set(extra, &rect);
    t_qti_matrix matrix{};
    // Scales and shears of at most 2 either way: the caller's options may ask for any size, and
    // a world of thousands of pixels a side only slows the search down.
    matrix.m[0][0] = static_cast<int8_t>(o[10]) * 1024;
    matrix.m[1][1] = static_cast<int8_t>(o[12]) * 1024;
    matrix.m[2][0] = static_cast<int8_t>(o[14]) * 65536;
    matrix.m[0][1] = static_cast<int8_t>(o[15]) * 1024;
    matrix.m[2][2] = 1 << 30;
    qti_extra_matrix_set(extra, &matrix);

    // A world of the caller's (small, of the chosen format) or a new one.
    t_qti_gworld *world = nullptr;
    if (o[1] & 0x80) world = qti_gworld_new(static_cast<short>(1 + o[2] % 64), static_cast<short>(1 + o[3] % 64),
                                            formats[o[1] % 4]);
    long err = qtimage_open("p", ruxfuzz::folder().path, &world, extra);
    if (err == 0 && !world) std::abort();
    if (world) {
        long width = world->bounds.right - world->bounds.left, height = world->bounds.bottom - world->bounds.top;
        if (width < 0 || height < 0 || world->rowbytes < width * 4) std::abort();
        // Every row of the world is readable from its first to its last byte.
        volatile unsigned sum = 0;
        for (long y = 0; width > 0 && y < height; ++y)
            sum = sum + world->pixels[y * world->rowbytes] + world->pixels[y * world->rowbytes + width * 4 - 1];
    }
    qti_gworld_dispose(world);
    qti_extra_free(extra);
    rux::console_pending_clear();
    return 0;
}
