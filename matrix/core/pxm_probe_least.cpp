// The matrix probe in its least form: a box can be made the probed box, the outlet index is
// kept, and the probe stops on "endprobe", on a start on another box and when the probed box
// is freed. The window and the 100 ms delivery come later.
#include "matrix/core/pxm_probe_least.h"

#include "pxm_wrapper.h"
#include "matrix/core/pxm_wrapper_internal.h"

namespace pxm {

namespace {

void *g_probed = nullptr;
long g_index = 0;

}  // namespace

void probe_show() {}

void probe_end() { g_probed = nullptr; }

void probe_stop_if(void *box) {
    if (!box || box == g_probed) probe_end();
}

void *probe_start(void *box) {
    if (!box || box == g_probed) return nullptr;
    probe_end();
    if (!rux_pxm_obex_adornment_get(box, wrapper_syms().pxm_mop)) return nullptr;
    g_probed = box;
    return box;
}

void *probe_value(void *, void *, long index) {
    g_index = index;
    return nullptr;
}

void probe_endbox(void *) {
    probe_end();
    return;
}

void *probe_current() { return g_probed; }

}  // namespace pxm
