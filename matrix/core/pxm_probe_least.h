// The matrix probe window, in its least form until the probe lands: showing and ending it do
// nothing.
#pragma once

namespace pxm {

// The function bound to "matrixprobe_show".
void probe_show();
// "endprobe" of the settings object.
void probe_end();

}  // namespace pxm

namespace pxm {
// The box being probed, or null.
void *probe_current();
}  // namespace pxm
