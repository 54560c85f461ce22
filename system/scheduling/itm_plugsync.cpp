// The plug-in sync record: a transport's state in the layout an outside plug-in host reads.
#include <cmath>

#include "rux_sysmem.h"
#include "itm.h"

namespace rux {

// Keeps a record that mirrors a transport for an outside host, which can refresh it through the
// update function stored inside; each refresh reads the state, signature and position anew.
t_plugsync *itm_plugsync_new(t_itm *x) {
    auto *r = reinterpret_cast<t_plugsync *>(sysmem_newptrclear(sizeof(t_plugsync)));
    if (!r) return nullptr;
    r->quarters_per_beat = 1.0f;
    r->update = itm_plugsync_update;
    r->transport = x;
    return r;
}

void itm_plugsync_update(t_plugsync *r) {
    if (!r || !r->transport) return;
    t_itm *x = r->transport;
    double res = itm_getresolution();
    r->reserved1 = 0;
    r->reserved2 = 0;
    r->flags = 0;
    r->running = itm_getstate(x) ? 1 : 0;
    r->numerator = x->numerator;
    r->denominator = x->denominator;
    // A denominator of 8 gives 0.5 quarters per beat.
    r->quarters_per_beat = x->denominator ? 4.0f / static_cast<float>(x->denominator) : 4.0f;
    double t = itm_getticks(x);
    int32_t bars = 0, beats = 0;
    double units = 0;
    itm_tickstobbu_offset(x, t, &bars, &beats, &units);
    r->flags |= 0x1E;
    r->beat = beats;
    r->bar = bars;
    r->unitsfraction = units / res;
    // At 480 ticks per quarter, tick 720 gives 1.5.
    r->ppqpos = t / res;
    // Tempo 120 gives 22050.
    r->samples_per_quarter = 2646000.0 / x->tempo;
}

}  // namespace rux
