// The fonts the look-and-feel start-up sets before any window opens.
#pragma once

namespace rux {

// Makes "Tahoma" the toolkit's default sans-serif face and copies it into the graphics layer's
// default face. Runs once; later calls do nothing.
void lookandfeel_startup();

}  // namespace rux
