// What the files of "sketch_image" share.
#pragma once

#include "objects/sketch/sketch.h"

namespace rux::sketch {

// A new opaque black picture of the image's size (the old one deleted); the error line when it
// cannot be made.
void sketch_image_blank(t_sketch_image *x);
// Replaces the picture, taking the size from the new bitmap.
void sketch_image_replace(t_sketch_image *x, HBITMAP b);
// Reads a picture file found by name; the error lines when it cannot be found or read.
void sketch_image_readfile(t_sketch_image *x, t_symbol *name);
// Copies a sketch's or another image's picture; -1 (with a blank picture) for anything else.
long sketch_image_from_object(t_sketch_image *x, t_object *source);

void sketch_image_edit_setup(t_class *c);
void sketch_image_matrix_setup(t_class *c);

}  // namespace rux::sketch
