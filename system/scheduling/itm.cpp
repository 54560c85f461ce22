// Transports: the class "itm", the table of transports by name, references, the resolution,
// the note-value map and the unit conversions.
#include "itm.h"

#include <cstddef>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_quickmap.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "timevalue.h"

namespace rux {

namespace {

// Stays null until itm_initclass has made the class; itm_new gives null before that.
t_class *g_itm_class = nullptr;
t_hashtab *g_transports = nullptr;  // name -> t_itm
// Null before itm_initclass and after the master is freed; the conversions then fall back to fixed
// values.
t_itm *g_master = nullptr;
t_quickmap *g_notevalues = nullptr;
double g_resolution = 480.0;

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

ItmSyms make_syms() {
    ItmSyms s{};
    s.empty = gensym("");
    s.masterclock = gensym("__masterclock__");
    s.dflt = gensym("<default>");
    s.defaultname = gensym("default");
    s.internal = gensym("internal");
    s.nobox = gensym("nobox");
    s.ms = gensym("ms");
    s.ticks = gensym("ticks");
    s.bbu = gensym("bbu");
    s.barsbeatsunits = gensym("bars.beats.units");
    s.notevalues = gensym("notevalues");
    s.hhmmss = gensym("hh:mm:ss");
    s.hz = gensym("hz");
    s.samples = gensym("samples");
    s.seconds = gensym("seconds");
    s.timesigchanged = gensym("timesigchanged");
    s.updatestate = gensym("updatestate");
    s.tempo = gensym("tempo");
    s.seek = gensym("seek");
    s.attr_modified = gensym("attr_modified");
    s.getname = gensym("getname");
    return s;
}

// Note lengths in ticks at 480 to the quarter note.
struct NoteValue {
    const char *name;
    // Pointer-sized, so the number itself can be stored in the map's pointer slot.
    intptr_t ticks;
};
// A trailing d is one and a half times the plain length and t two thirds of it: 4n is 480, 4nd
// 720, 4nt 320. Values are whole ticks, so 128nd, 22.5 by that rule, is held as 22.
constexpr NoteValue kNoteValues[] = {
    {"1nd", 2880}, {"1n", 1920}, {"2nd", 1440}, {"1nt", 1280}, {"2n", 960},   {"4nd", 720},  {"2nt", 640},
    {"4n", 480},   {"8nd", 360}, {"4nt", 320},  {"8n", 240},   {"16nd", 180}, {"8nt", 160},  {"16n", 120},
    {"32nd", 90},  {"16nt", 80}, {"32n", 60},   {"64nd", 45},  {"32nt", 40},  {"64n", 30},   {"128nd", 22},
    {"128n", 15},
};

void make_notevalues() {
    if (g_notevalues) return;
    g_notevalues = quickmap_new();
    if (!g_notevalues) return;
    for (const NoteValue &n : kNoteValues)
        quickmap_add(g_notevalues, gensym(n.name), reinterpret_cast<void *>(n.ticks));
    // Must follow the adds, since the map is not meant to change afterwards.
    quickmap_readonly(g_notevalues, 1);
}

void *itm_debug(t_itm *x, long on) {
    x->debug = on ? 1 : 0;
    return nullptr;
}

// Refuses every write, which makes the attribute using it read-only.
t_rux_err readonly_set(t_itm *, void *, long, t_atom *) { return RUX_ERR_GENERIC; }

void add_attr(t_class *c, const char *name, const char *type, long flags, t_method get, t_method set,
              size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), flags, get, set, static_cast<long>(offset)));
}

void make_itm_class() {
    t_class *c = class_new("itm", m(itm_new), m(itm_free), static_cast<long>(sizeof(t_itm)), nullptr, A_SYM, 0);
    if (!c) return;
    class_addmethod(c, m(itm_notify), "notify", A_CANT, 0);
    class_addmethod(c, m(itm_debug), "debug", A_LONG, 0);
    add_attr(c, "sr", "long", 0, nullptr, nullptr, offsetof(t_itm, sr));
    add_attr(c, "tempo", "float64", 0, nullptr, m(itm_settempo), offsetof(t_itm, tempo));
    add_attr(c, "clocksource", "symbol", 0, nullptr, m(itm_clocksource_attrset), offsetof(t_itm, sourcename));
    add_attr(c, "resetbarcount", "char", 0, nullptr, nullptr, offsetof(t_itm, resetbarcount));
    // Shares the offset of resetbarcount, but has a getter of its own and a setter that always
    // fails.
    add_attr(c, "externalsync", "char", ATTRFLAG_NOSET | ATTRFLAG_USER_NOSET, m(itm_externalsync_get),
             m(readonly_set), offsetof(t_itm, resetbarcount));
    class_register(gensym("nobox"), c);
    // Set last, so the other functions see the class only once it is complete and registered.
    g_itm_class = c;
}

// The reference flag keeps the list from freeing its items: the events belong to others.
t_linklist *reference_list() {
    t_linklist *l = linklist_new();
    if (l) linklist_flags(l, ITEM_FLAG_REFERENCE);
    return l;
}

// Does nothing; itm_reference needs some function to hand over.
long preprocess_nothing() { return 0; }

}  // namespace

const ItmSyms &itm_syms() {
    static const ItmSyms syms = make_syms();
    return syms;
}

t_quickmap *itm_notevalues() { return g_notevalues; }

// A null transport stands for the master throughout the conversions. Without a master, the tempo
// is taken as 120 and the sample rate as 44100.
t_itm *itm_or_master(t_itm *x) { return x ? x : g_master; }
double itm_tempo_of(t_itm *x) {
    x = itm_or_master(x);
    return x ? x->tempo : 120.0;
}
double itm_sr_of(t_itm *x) {
    x = itm_or_master(x);
    return x ? static_cast<double>(x->sr) : 44100.0;
}
t_symbol *itm_name(t_itm *x) { return x ? x->name : itm_syms().empty; }

}  // namespace rux

using namespace rux;

extern "C" {

// The order matters: itm_new needs the class and the internal source, and the table must exist for
// the master to be found by name. Once the class exists, further calls do nothing.
RUX_API void itm_initclass(void) {
    if (g_itm_class) return;
    itm_syms();
    itmclock_makeclass();
    time_makeclasses();
    make_itm_class();
    itm_clocksource_makeclass();
    if (!g_itm_class) return;
    g_transports = hashtab_new(0);
    // The table only refers to transports; freeing it or removing an entry does not free one.
    if (g_transports) hashtab_flags(g_transports, ITEM_FLAG_REFERENCE);
    itm_clocksource_maketable();
    g_resolution = 480.0;
    itm_internalsource();
    g_master = itm_new(itm_syms().masterclock);
    if (!g_master) return;
    // Two references are taken, so the master starts with a count of 2.
    itm_reference(g_master);
    itm_reference(g_master);
    gensym("##plugsync_host##")->thing = g_master->plugsync;
}

// Makes a transport without looking for one of the same name; use itm_getnamed to share. The
// reference count starts at 0.
RUX_API t_itm *itm_new(t_symbol *name) {
    if (!g_itm_class) return nullptr;
    auto *x = static_cast<t_itm *>(object_alloc(g_itm_class));
    if (!x) return nullptr;
    x->name = name ? name : itm_syms().empty;
    x->regular = reference_list();
    x->permanent = reference_list();
    x->synctime = 0;
    x->syncticks = 0;
    x->eventticks = 0;
    x->regclock = clock_new(x, reinterpret_cast<t_clock_fun>(itm_runregular));
    x->permclock = clock_new(x, reinterpret_cast<t_clock_fun>(itm_runpermanent));
    x->running = 0;
    x->maxevents = 300;
    x->lastperm = nullptr;
    x->debug = 0;
    x->tempo = 120.0;
    x->numerator = 4;
    x->denominator = 4;
    x->eventlists = hashtab_new(0);
    x->currentlist = nullptr;
    x->seeking = 0;
    x->refcount = 0;
    x->sr = 44100;
    x->schedpermtick = -1;
    x->source = itm_internalsource();
    x->sourcename = itm_syms().internal;
    x->originticks = 0;
    // The origin is bar 1, beat 1, unit 0: bars and beats count from one, ticks and units from
    // zero.
    x->originbars = 1;
    x->originbeats = 1;
    x->originunits = 0;
    x->resetbarcount = 0;
    itm_recomputerate(x);
    x->plugsync = itm_plugsync_new(x);
    // All parts are checked together, because itm_free tests each for null and can clean up a
    // half-made transport. The name is stored only afterwards, so a failed one is never found in
    // the table.
    if (!x->regular || !x->permanent || !x->regclock || !x->permclock || !x->eventlists || !x->plugsync) {
        freeobject(x);
        return nullptr;
    }
    if (g_transports) hashtab_store(g_transports, x->name, reinterpret_cast<t_object *>(x));
    // Registered under a generated name, so equal transport names cannot clash here; lookup by
    // name goes through g_transports.
    object_register(itm_syms().nobox, symbol_unique(), x);
    if (x->source && !itm_isinternalsource(x->source)) object_attach_byptr(x, x->source);
    make_notevalues();
    return x;
}

RUX_API void itm_free(t_itm *x) {
    if (!x) return;
    t_object *found = nullptr;
    // The entry is removed only if it is this transport, since a later one may have taken over the
    // name.
    if (g_transports && hashtab_lookup(g_transports, x->name, &found) == RUX_ERR_NONE &&
        found == reinterpret_cast<t_object *>(x))
        hashtab_chuckkey(g_transports, x->name);
    // Both global pointers to this transport, the master and the published plugsync, are cleared
    // before its memory goes.
    if (x == g_master) g_master = nullptr;
    if (x->plugsync && gensym("##plugsync_host##")->thing == x->plugsync) gensym("##plugsync_host##")->thing = nullptr;
    // The same test as in itm_new, plus a check that the source is still alive, as it may have
    // been freed first.
    if (x->source && !itm_isinternalsource(x->source) && object_isalive_valid(x->source))
        object_detach_byptr(x, x->source);
    // Events are released while the clocks and lists still exist.
    itm_releaseevents(x);
    if (x->regclock) freeobject(x->regclock);
    if (x->permclock) freeobject(x->permclock);
    x->regclock = x->permclock = nullptr;
    if (x->eventlists) {
        // The named lists go with the table; their events are not the lists'.
        freeobject(x->eventlists);
        x->eventlists = nullptr;
    }
    x->currentlist = nullptr;
    // Chucking frees the list but not the events in it.
    if (x->regular) linklist_chuck(x->regular);
    if (x->permanent) linklist_chuck(x->permanent);
    x->regular = x->permanent = nullptr;
    if (x->plugsync) sysmem_freeptr(x->plugsync);
    x->plugsync = nullptr;
}

RUX_API t_itm *itm_getglobal(void) { return g_master; }

// Null, the empty name and "<default>" all mean the master; "default" without brackets is an
// ordinary name. An unknown name gives a new transport if create is nonzero, else null. The count
// is not raised: callers that keep the result use itm_reference.
RUX_API t_itm *itm_getnamed(t_symbol *name, long create) {
    const ItmSyms &s = itm_syms();
    if (!name || name == s.empty || name == s.dflt) name = s.masterclock;
    t_object *found = nullptr;
    if (g_transports && hashtab_lookup(g_transports, name, &found) == RUX_ERR_NONE && found)
        return reinterpret_cast<t_itm *>(found);
    return create ? itm_new(name) : nullptr;
}

RUX_API t_itm *itm_getfromarg(t_object *, t_symbol *name) { return itm_getnamed(name, 1); }

RUX_API void itm_reference(t_itm *x) {
    if (!x) return;
    ++x->refcount;
    // The function is reached through its symbol, so nothing is called while none is bound there.
    void *thing = gensym("dsp_setpreprocess")->thing;
    if (thing) reinterpret_cast<t_dsp_setpreprocess>(thing)(preprocess_nothing);
}

// Only lowers the count; reaching 0 frees nothing here.
RUX_API void itm_dereference(t_itm *x) {
    if (x) --x->refcount;
}

RUX_API void itm_setresolution(double res) {
    // Written as a negated test so that a value that is not a number is refused along with zero
    // and negatives; the old resolution then stays.
    if (!(res > 0)) {
        error("itm_setresolution: %g ticks per quarter note is not a resolution", res);
        return;
    }
    g_resolution = res;
}

RUX_API double itm_getresolution(void) { return g_resolution; }

// 60000 / tempo is the length of a quarter note in ms: at tempo 120 it is 500, so 240 ticks give
// 250 ms. The 480 is fixed; itm_setresolution does not affect these conversions.
RUX_API double itm_tickstoms(t_itm *x, double ticks) { return 60000.0 / itm_tempo_of(x) * ticks / 480.0; }
// The inverse of itm_tickstoms: at tempo 120, 250 ms give 240 ticks.
RUX_API double itm_mstoticks(t_itm *x, double ms) { return itm_tempo_of(x) / 60000.0 * ms * 480.0; }
// At 44100 samples per second, 10 ms give 441 samples; the result is not rounded.
RUX_API double itm_mstosamps(t_itm *x, double ms) { return itm_sr_of(x) * ms * 0.001; }
RUX_API double itm_sampstoms(t_itm *x, double samps) {
    double sr = itm_sr_of(x);
    // The sample rate is a settable attribute, so a zero is caught here and gives 0 instead of a
    // division by zero.
    return sr != 0 ? samps / (sr * 0.001) : 0.0;
}

}  // extern "C"
