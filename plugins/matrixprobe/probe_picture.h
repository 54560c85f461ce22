// What the probe view shows of a matrix: its name, type, planes and dimensions, and for a 2-D
// matrix of chars or 32-bit floats with 1 or 4 planes its picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxm_matrix.h"

namespace ruxprobe {

struct Picture {
    std::string name, type;
    long planes = 0;
    std::vector<long> dims;
    int32_t width = 0, height = 0;  // 0 without a picture
    std::vector<uint32_t> pixels;   // opaque 0xAARRGGBB, row by row
};

// The summary and picture of the cells (data may be null: no picture then).
Picture picture_of(const std::string &name, const pxm_matrix_info &info, const char *data);
// The text lines the view shows.
std::vector<std::string> picture_lines(const Picture &p);

}  // namespace ruxprobe
