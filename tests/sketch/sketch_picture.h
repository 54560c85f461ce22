// Pictures of the sketch tests: the pinned font (text draws alike on every machine) and the
// comparison of a sketch's picture with a reference PNG in tests/sketch/data.
//
// To make a reference again after a deliberate change of the picture, run the test program
// with RUX_UPDATE_SKETCH_REFERENCE=1: it writes the pictures over the references.
#pragma once

#include <string>

#include "sketch_test_util.h"

namespace sketchtest {

// The folder holding only the pinned font, made before anything draws text.
const std::string &pinned_font_folder();

// Compares the picture (as getnative answers it) with the reference of that name; the failures
// name the pixels that differ.
::testing::AssertionResult matches_reference(const t_sketch_native &picture, const std::string &name);

}  // namespace sketchtest
