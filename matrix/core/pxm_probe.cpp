// The matrix probe. The cord probe starts, feeds and ends it on the main thread; a scheduler
// clock sets a queue element every 100 ms, so that every delivery runs on the main thread.
#include "matrix/core/pxm_probe.h"

#include "pxm_mop.h"
#include "pxm_wrapper.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_qelem.h"
#include "rux_quittask.h"
#include "rux_sched.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr long kInterval = 100;  // ms between deliveries

void *g_probed = nullptr;
// Counted from 0; deliver adds 1, so index 0 asks for output 1.
long g_index = 0;
t_clock *g_clock = nullptr;
t_qelem *g_qelem = nullptr;
t_symbol *g_receive = nullptr;

// The clock is stopped before the queue element, since a tick would set the element again.
void stop() {
    if (g_clock) clock_unset(g_clock);
    if (g_qelem) qelem_unset(g_qelem);
}

// At quit nothing may fire any more.
void quit_task(void *) {
    stop();
    g_probed = nullptr;
}

// Checks everything anew each time, because the box, its output or the receiver may have gone
// since the last tick. A failed check skips this delivery only, and the clock keeps running.
void deliver(void *) {
    if (!g_receive) g_receive = gensym("__pxm_matrix_probe_receive");
    if (!g_probed || g_index < 0 || !rux_pxm_obex_adornment_get(g_probed, wrapper_syms().pxm_mop)) return;
    pxm_mop_io *io = rux_pxm_mop_getoutput(g_probed, g_index + 1);
    auto *receiver = static_cast<t_object *>(g_receive->thing);
    if (!io || !io->matrixname || !receiver) return;
    t_atom name;
    atom_setsym(&name, io->matrixname);
    typedmess(receiver, gensym("pxm_matrix"), 1, &name);
}

// Hands the work to the queue element and sets the clock again, which keeps the deliveries coming
// until stop.
void tick(void *) {
    if (g_qelem) qelem_set(g_qelem);
    if (g_clock) clock_delay(g_clock, kInterval);
}

}  // namespace

void probe_show() {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    if (!control) return;
    t_atom args[2];
    atom_setsym(args, gensym("__pxm_matrix_probe_window_ptr"));
    atom_setsym(args + 1, gensym("pxm_matrix_probe.ruxpat"));
    typedmess(control, gensym("openfilefront"), 2, args);
}

void probe_end() {
    stop();
    g_probed = nullptr;
}

// A null box ends whatever probe is running; a box other than the probed one changes nothing.
void probe_stop_if(void *box) {
    if (!box || box == g_probed) probe_end();
}

// Returns the box when a new probe begins, and null for a null box, the box already probed or one
// without a pxm_mop adornment. In that last case the earlier probe has already been ended.
void *probe_start(void *box) {
    if (!box || box == g_probed) return nullptr;
    probe_end();
    if (!rux_pxm_obex_adornment_get(box, wrapper_syms().pxm_mop)) return nullptr;
    g_probed = box;
    return box;
}

// Stores the output index and starts the clock; probe_start alone delivers nothing. The clock and
// queue element are made on the first call and kept for later probes.
void *probe_value(void *, void *, long index) {
    g_index = index;
    if (!g_qelem || !g_clock) {
        t_object *owner = kernel_object();
        if (!g_qelem) g_qelem = qelem_new(owner, reinterpret_cast<t_qelem_fun>(deliver));
        if (!g_clock) g_clock = clock_new(owner, reinterpret_cast<t_clock_fun>(tick));
        // The quit task is installed once, even if making the clock or the element has to be tried
        // again.
        static bool installed = false;
        if (!installed) {
            quittask_install(reinterpret_cast<t_method>(quit_task), nullptr);
            installed = true;
        }
    }
    // A delay of 0 makes the first tick due at once instead of after 100 ms; later ones follow at
    // kInterval.
    if (g_clock) clock_delay(g_clock, 0);
    return nullptr;
}

void probe_endbox(void *) { probe_end(); }

void *probe_current() { return g_probed; }

}  // namespace pxm
