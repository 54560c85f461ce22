// What the shape messages share.
#pragma once

#include "objects/sketch/sketch.h"

namespace rux::sketch {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// normalize((a - b) x (c - a)); a zero vector stays zero.
Vec3 face_normal(const Vec3 &a, const Vec3 &b, const Vec3 &c);
// The preamble of every drawing message: the context current, an open primitive closed, GL's
// work finished.
void shape_begin(t_sketch *x);
// The corner radius a rounded plane draws with.
double roundedplane_radius(double r, double half_width, double half_height);

void sketch_solids_setup(t_class *c);

}  // namespace rux::sketch
