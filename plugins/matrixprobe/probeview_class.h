// The probe view box "matrixprobe" of the matrix probe window.
#pragma once

#include "probe_picture.h"

namespace ruxprobe {

// Registers "matrixprobe" in "box" (once).
void initclass();
// The views that exist, and what the one of that index (oldest first) shows.
long viewcount();
const Picture *viewshown(long index);

}  // namespace ruxprobe
