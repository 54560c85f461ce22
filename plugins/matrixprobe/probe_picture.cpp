// A matrix's picture: one plane as grey, four planes as alpha, red, green and blue (the alpha
// plane is not shown: the picture is opaque); chars as they are, floats from 0 to 1.
#include "probe_picture.h"

#include <cstring>

#include "pxm_library.h"

namespace ruxprobe {

namespace {

// A picture is made for at most this many cells, so a huge matrix cannot take the memory.
constexpr long long kMaxCells = 4096LL * 4096LL;

uint8_t level(const char *cell, int plane, bool isfloat) {
    if (!isfloat) return static_cast<uint8_t>(cell[plane]);
    float f;
    std::memcpy(&f, cell + plane * 4, 4);
    if (!(f > 0)) return 0;  // NaN and negatives are black
    if (f >= 1) return 255;
    return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

}  // namespace

Picture picture_of(const std::string &name, const pxm_matrix_info &info, const char *data) {
    Picture p;
    p.name = name;
    p.type = info.type ? info.type->name : "";
    p.planes = info.planecount;
    for (int32_t i = 0; i < info.dimcount && i < PXM_MATRIX_MAX_DIMCOUNT; ++i) p.dims.push_back(info.dim[i]);
    const bool ischar = info.type && info.type == _pxm_sym_char;
    const bool isfloat = info.type && info.type == _pxm_sym_float32;
    if (!data || info.dimcount != 2 || (!ischar && !isfloat) || (info.planecount != 1 && info.planecount != 4))
        return p;
    const int32_t w = info.dim[0], h = info.dim[1];
    const long long cellbytes = static_cast<long long>(info.planecount) * (isfloat ? 4 : 1);
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxCells || info.dimstride[0] < cellbytes ||
        info.dimstride[1] < static_cast<long long>(info.dimstride[0]) * w ||
        static_cast<long long>(info.dimstride[1]) * (h - 1) + static_cast<long long>(info.dimstride[0]) * (w - 1) +
                cellbytes >
            info.size)
        return p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char *cell = data + static_cast<long long>(info.dimstride[1]) * y +
                               static_cast<long long>(info.dimstride[0]) * x;
            uint32_t r, g, b;
            if (info.planecount == 1) {
                r = g = b = level(cell, 0, isfloat);
            } else {
                r = level(cell, 1, isfloat);
                g = level(cell, 2, isfloat);
                b = level(cell, 3, isfloat);
            }
            p.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                0xff000000u | r << 16 | g << 8 | b;
        }
    return p;
}

std::vector<std::string> picture_lines(const Picture &p) {
    std::string dims;
    for (long d : p.dims) dims += (dims.empty() ? "" : " x ") + std::to_string(d);
    return {"name: " + p.name, "type: " + p.type, "planes: " + std::to_string(p.planes), "dims: " + dims};
}

}  // namespace ruxprobe
