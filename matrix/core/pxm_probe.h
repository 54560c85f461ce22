// The matrix probe: while the runtime's cord probe watches a cord from a matrix operator box,
// the name of the matrix of that cord's output goes every 100 ms to the probe window (the thing
// of "__pxm_matrix_probe_receive"). One box is probed at a time.
#pragma once

namespace pxm {

// The function bound to "matrixprobe_show": opens the probe window patcher once and brings it
// to the front on later calls.
void probe_show();
// "endprobe" of the settings object: stops the probe.
void probe_end();
// The box being probed, or null.
void *probe_current();

}  // namespace pxm
