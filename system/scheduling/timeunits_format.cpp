// Writing a time as atoms in a unit.
#include <cmath>

#include "rux_atom.h"
#include "rux_quickmap.h"
#include "rux_symbol.h"
#include "itm.h"
#include "timeunits.h"

using namespace rux;

extern "C" {

// The caller supplies the time both as ms and as ticks; the unit decides which one is written, and
// the two are not checked against each other.
RUX_API t_rux_err itm_format(t_itm *x, double ms, double ticks, long flags, t_symbol *unit, long *ac,
                             t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    const ItmSyms &s = itm_syms();
    // The count includes the trailing unit name: one value, four fields for hh:mm:ss or three for
    // bars.beats.units, plus one.
    long n = 2;
    if (unit == s.hhmmss) n = 5;
    else if (unit == s.bbu || unit == s.barsbeatsunits) n = 4;
    bool withunit = !(flags & ITM_FLAG_NOUNITS);
    if (!withunit) --n;
    char alloc = 0;
    t_rux_err err = atom_alloc_array(n, ac, av, &alloc);
    if (err != RUX_ERR_NONE) return err;
    t_atom *a = *av;
    // The atoms get a defined content first, because a unit that no branch below handles leaves
    // its value atom untouched.
    for (long i = 0; i < n; ++i) {
        a[i].a_type = A_NOTHING;
        a[i].a_w.w_long = 0;
    }
    if (unit == s.hhmmss) {
        // Each field is taken off before the next is computed: 3723004 ms gives 1, 2, 3 and 4. A
        // fraction of a millisecond is dropped.
        double rest = ms;
        double h = std::trunc(rest / 3600000.0);
        rest -= h * 3600000.0;
        double m = std::trunc(rest / 60000.0);
        rest -= m * 60000.0;
        double sec = std::trunc(rest / 1000.0);
        rest -= sec * 1000.0;
        atom_setlong(a + 0, time_trunc32(h));
        atom_setlong(a + 1, time_trunc32(m));
        atom_setlong(a + 2, time_trunc32(sec));
        atom_setlong(a + 3, time_trunc32(rest));
    } else if (unit == s.bbu || unit == s.barsbeatsunits) {
        t_atom_long bars = 0, beats = 0;
        double units = 0;
        itm_tickstobarbeatunits(x, ticks, &bars, &beats, &units, (flags & ITM_FLAG_POSITION) ? 1 : 0);
        atom_setlong(a + 0, bars);
        atom_setlong(a + 1, beats);
        atom_setlong(a + 2, time_trunc32(units));
    } else if (unit == s.ms) {
        atom_setfloat(a, ms);
    } else if (unit == s.ticks) {
        atom_setfloat(a, ticks);
    } else if (unit == s.hz) {
        // A period of 500 ms is 2 Hz; 0 ms is written as 0 instead of dividing by it.
        atom_setfloat(a, ms != 0 ? 1000.0 / ms : 0.0);
    } else if (unit == s.notevalues) {
        void *name = nullptr;
        t_quickmap *map = itm_notevalues();
        // The table is searched by whole ticks, so only an exact note length finds a name; other
        // lengths are written as 0.
        intptr_t key = time_trunc32(ticks);
        if (map && key > 0 && quickmap_lookup_key2(map, reinterpret_cast<void *>(key), &name) == RUX_ERR_NONE && name)
            atom_setsym(a, static_cast<t_symbol *>(name));
        else
            atom_setfloat(a, 0);
    } else if (unit == s.samples) {
        atom_setfloat(a, ms * itm_sr_of(x) * 0.001);
    } else if (unit == s.seconds) {
        atom_setfloat(a, ms / 1000.0);
    }
    // The name goes into the last slot, whatever the number of fields before it.
    if (withunit && unit) atom_setsym(a + n - 1, unit);
    return RUX_ERR_NONE;
}

}  // extern "C"
