// The stroke record shared by the two stroke classes.
#pragma once

#include <vector>

#include "objects/sketch/sketch.h"
#include "objects/sketch/sketch_spline.h"

namespace rux::sketch {

struct t_sketch_stroke {
    t_object header;
    int32_t flags;     // bit 0 closed, bit 1 outline, bit 2 outline colour set
    int32_t count;     // points added
    int32_t segments;  // samples per span minus one
    t_sketch_spline *spline;
    std::vector<double> *tmpl;  // the values the next point copies
};

t_class *sketch_stroke_line_class();
t_class *sketch_stroke_basic2d_class();
// The preamble of drawing a stroke: the context current, an open primitive closed.
void shape_begin_stroke(t_sketch *x);

}  // namespace rux::sketch
