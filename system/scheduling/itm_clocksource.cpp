// Clock sources: where a transport takes its position from. The built-in source "internal"
// counts ticks from the scheduler time while the transport runs; outside engines make sources
// by name and supply their own functions.
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "itm.h"

namespace rux {

namespace {

// Transports read their position and running state through two function pointers in a source
// record. The single built-in record works out ticks from the transport's own sync point, while
// records made by name report tick 0 and stopped until their functions are replaced. The class
// must be registered before a record can be made, and the name table must exist for the record to
// be found again by name. Choosing a source moves the transport's notification attachment, seeks
// to 0 and recomputes the rate.
t_class *g_class = nullptr;
t_hashtab *g_sources = nullptr;  // name -> t_itm_clocksource
t_itm_clocksource *g_internal = nullptr;

void internal_ticks(t_itm_clocksource *, t_itm *x, double *ticks) {
    if (!ticks) return;
    if (!x) {
        *ticks = 0;
        return;
    }
    if (x->running) {
        // With syncticks 480, synctime 1000 and tempo 120 at 480 ticks per quarter, a reading at
        // 1500 ms gives 480 + 500 * 57600 / 60000 = 960.
        if (x->eventticks != 0) *ticks = x->eventticks;
        else *ticks = x->syncticks + itm_span_ticks(x, itm_now() - x->synctime);
    } else {
        *ticks = x->syncticks;
    }
}

t_atom_long internal_running(t_itm_clocksource *, t_itm *x) { return x ? x->running : 0; }

void outside_ticks(t_itm_clocksource *, t_itm *, double *ticks) {
    if (ticks) *ticks = 0;
}

t_atom_long outside_running(t_itm_clocksource *, t_itm *) { return 0; }

t_itm_clocksource *make(t_symbol *name) {
    if (!g_class) return nullptr;
    auto *s = static_cast<t_itm_clocksource *>(object_alloc(g_class));
    if (!s) return nullptr;
    s->tickfn = outside_ticks;
    s->runningfn = outside_running;
    s->name = name;
    s->word = 0;
    if (g_sources) hashtab_store(g_sources, name, reinterpret_cast<t_object *>(s));
    object_register(itm_syms().nobox, symbol_unique(), s);
    return s;
}

// The table entry is removed only while it still points at this record, so another record stored
// later under the same name keeps its place.
void source_free(t_itm_clocksource *s) {
    t_object *found = nullptr;
    if (g_sources && hashtab_lookup(g_sources, s->name, &found) == RUX_ERR_NONE &&
        found == reinterpret_cast<t_object *>(s))
        hashtab_chuckkey(g_sources, s->name);
    // Forgetting the built-in record lets itm_internalsource make a new one on the next request.
    if (s == g_internal) g_internal = nullptr;
}

}  // namespace

void itm_clocksource_makeclass() {
    if (g_class) return;
    t_class *c = class_new("itm_clocksource", nullptr, reinterpret_cast<t_method>(source_free),
                           static_cast<long>(sizeof(t_itm_clocksource)), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

void itm_clocksource_maketable() {
    if (g_sources) return;
    g_sources = hashtab_new(0);
    if (g_sources) hashtab_flags(g_sources, ITEM_FLAG_REFERENCE);
}

t_itm_clocksource *itm_internalsource() {
    if (!g_internal) {
        // Made on first use by the general constructor and then given the built-in functions. When
        // the class is not registered yet the answer is null, and the next call tries again.
        g_internal = make(itm_syms().internal);
        if (g_internal) {
            g_internal->tickfn = internal_ticks;
            g_internal->runningfn = internal_running;
        }
    }
    return g_internal;
}

bool itm_isinternalsource(t_itm_clocksource *s) { return s && s == g_internal; }

void itm_setclocksource(t_itm *x, t_symbol *name) {
    if (!x) return;
    const ItmSyms &sy = itm_syms();
    // A null or default name selects the built-in source. Any other unknown name creates a record,
    // so a transport can be tied to a name before an engine fills in its functions.
    t_itm_clocksource *s = (!name || name == sy.empty || name == sy.defaultname) ? itm_internalsource()
                                                                                 : itm_clocksource_getnamed(name, 1);
    // Choosing the current source again returns here, before the seek that would send the position
    // back to 0.
    if (!s || s == x->source) return;
    if (x->source && !itm_isinternalsource(x->source)) object_detach_byptr(x, x->source);
    if (!itm_isinternalsource(s)) object_attach_byptr(x, s);
    // The source must be in place before the seek, because itm_seek asks it for the running state.
    x->source = s;
    x->sourcename = s->name;
    itm_seek(x, 0, 0, 0);
    itm_recomputerate(x);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_itm_clocksource *itm_clocksource_getnamed(t_symbol *name, long create) {
    if (!name) return nullptr;
    t_object *found = nullptr;
    if (g_sources && hashtab_lookup(g_sources, name, &found) == RUX_ERR_NONE && found)
        return reinterpret_cast<t_itm_clocksource *>(found);
    return create ? make(name) : nullptr;
}

RUX_API void itm_getclocksources(long *count, t_symbol ***names) {
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!count || !names || !g_sources) return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(g_sources, &n, &keys) != RUX_ERR_NONE) return;
    *count = n;
    *names = keys;
}

RUX_API t_rux_err itm_clocksource_attrset(t_itm *x, void *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return RUX_ERR_GENERIC;
    // An argument that is not a symbol selects the built-in source.
    itm_setclocksource(x, av[0].a_type == A_SYM ? av[0].a_w.w_sym : itm_syms().empty);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err itm_externalsync_get(t_itm *x, void *, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    // A source made by name counts as external even while it still has its default functions; one
    // that borrows the built-in tick function does not.
    bool external = x && x->source && !itm_isinternalsource(x->source) &&
                    x->source->tickfn != (g_internal ? g_internal->tickfn : nullptr);
    *ac = 1;
    atom_setlong(*av, external ? 1 : 0);
    return RUX_ERR_NONE;
}

}  // extern "C"
