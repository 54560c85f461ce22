// The listener lists, the registry of port objects, the argument parser and the small helpers
// of the MIDI objects.
#include "midi_objects.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "rux_critical.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_internal.h"
#include "sysmidi.h"

namespace rux {

namespace {

// Each listener list is kept in two forms that must stay in step: g_heads and the links inside the
// objects give the order, while g_links tells whether an address is listed. Both are touched only
// under the global lock; midi_snapshot copies a list so that the guard is released before
// listeners are called.
t_object *g_heads[kListCount] = {};
// The live listeners and their links, for the check before each call.
std::unordered_map<t_object *, MidiLink *> g_links[kListCount];
// Incremented before use, so a live serial is at least 1 and the 0 written on removal matches
// none.
uint64_t g_serial = 0;
std::vector<t_object *> g_portobjects;

// True for # and a digit, as in #1; whatever follows the digit is not looked at.
bool pound_digit(const t_atom &a) {
    return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '#' && a.a_w.w_sym->name[1] >= '0' &&
           a.a_w.w_sym->name[1] <= '9';
}

}  // namespace

// The object must not be in this list already, since its link has room for one next pointer.
void midi_listen(MidiListKind kind, t_object *x, MidiLink *link) {
    CriticalGuard guard(critical_global());
    link->serial = ++g_serial;
    link->next = g_heads[kind];
    g_heads[kind] = x;
    g_links[kind][x] = link;
}

void midi_unlisten(MidiListKind kind, t_object *x, MidiLink *link) {
    CriticalGuard guard(critical_global());
    auto it = g_links[kind].find(x);
    if (it == g_links[kind].end()) return;
    // at points to the pointer that leads to the object, the head or some link's next, so the
    // first entry needs no special case. Every member has a map entry, so the [] lookup finds one
    // and never inserts null.
    t_object **at = &g_heads[kind];
    while (*at && *at != x) at = &g_links[kind][*at]->next;
    if (*at) *at = link->next;
    g_links[kind].erase(it);
    link->next = nullptr;
    link->serial = 0;
}

bool midi_haslisteners(MidiListKind kind) {
    CriticalGuard guard(critical_global());
    return g_heads[kind] != nullptr;
}

t_method midi_listenermethod(MidiListKind kind, t_symbol *sel) {
    CriticalGuard guard(critical_global());
    return g_heads[kind] ? zgetfn(g_heads[kind], sel) : nullptr;
}

std::vector<MidiListenerRef> &midi_snapshot(MidiListKind kind, std::vector<MidiListenerRef> &out) {
    out.clear();
    CriticalGuard guard(critical_global());
    for (t_object *x = g_heads[kind]; x;) {
        MidiLink *link = g_links[kind][x];
        out.push_back({x, link->serial});
        x = link->next;
    }
    return out;
}

// Asked right before each call, because an earlier listener may have removed or freed a later one.
// The serial catches a new object at a freed one's address.
bool midi_stilllistening(MidiListKind kind, const MidiListenerRef &ref) {
    CriticalGuard guard(critical_global());
    auto it = g_links[kind].find(ref.object);
    return it != g_links[kind].end() && it->second->serial == ref.serial && object_isalive_valid(ref.object);
}

void midi_portobject_add(t_object *x) {
    CriticalGuard guard(critical_global());
    g_portobjects.push_back(x);
}

void midi_portobject_remove(t_object *x) {
    CriticalGuard guard(critical_global());
    g_portobjects.erase(std::remove(g_portobjects.begin(), g_portobjects.end(), x), g_portobjects.end());
}

void midi_objects_portdeleted(t_symbol *sel, t_sysmidi_port *port) {
    std::vector<t_object *> objects;
    {
        CriticalGuard guard(critical_global());
        // A copy is walked because a handler may add or remove port objects; for the same reason
        // each one's life is checked just before its call.
        objects = g_portobjects;
    }
    using PortFn = void *(*)(t_object *, t_sysmidi_port *);
    for (t_object *x : objects) {
        if (!object_isalive_valid(x)) continue;
        if (t_method m = zgetfn(x, sel)) reinterpret_cast<PortFn>(m)(x, port);
    }
}

bool midiobj_parseargs(const char *classname, short isinput, long ac, const t_atom *av, MidiArgs *out) {
    sysmidi_openports();
    *out = MidiArgs{};
    if (ac <= 0 || !av) return true;
    long i = 0;
    if (pound_digit(av[0])) {
        // A placeholder names the port only when at least two arguments follow: #1 #2 #3 gives id
        // 1 and both numbers 1, while #1 #2 is read as two numbers and leaves id 0.
        if (ac >= 3) {
            out->id = 1;
            i = 1;
        }
    } else if (av[0].a_type == A_SYM) {
        SysmidiFound f = sysmidi_findport(isinput, av[0].a_w.w_sym);
        out->id = f.id;
        out->abbrev = f.abbrev;
        out->found = f.found;
        i = 1;
    }
    out->count = ac - i;
    long *numbers[2] = {&out->n1, &out->n2};
    // Arguments past the second number are counted but not checked; a float or ordinary symbol
    // among these two fails.
    for (int k = 0; k < 2 && i + k < ac; ++k) {
        const t_atom &a = av[i + k];
        if (a.a_type == A_LONG) {
            *numbers[k] = a.a_w.w_long;
        } else if (pound_digit(a)) {
            *numbers[k] = 1;
        } else {
            error("%s: bad argument", classname);
            return false;
        }
    }
    return true;
}

t_sysmidi_port *midi_rebind(short isinput, short abbrev) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    if (abbrev)
        for (long i = 0; i < n; ++i) {
            auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
            if (p && p->abbrev == abbrev) return p;
        }
    return sysmidi_indextoport(0, isinput);
}

void midi_send(t_sysmidi_port *port, long count, long b1, long b2, long b3) {
    if (!port || !port->driver) return;
    auto *d = reinterpret_cast<t_mididriver *>(port->driver);
    if (d->send) d->send(d, port, count, b1, b2, b3);
}

long midi_truncate(double f) { return static_cast<long>(float_to_long(f)); }

void midi_assist(char *dst, const char *text) {
    if (!dst) return;
    // strncpy pads with zeros up to its limit, so dst must hold 256 bytes even for a short text.
    std::strncpy(dst, text ? text : "", 255);
    dst[255] = 0;
}

void midi_objects_setup() {
    midi_chanin_register();
    midi_chanout_register();
    midi_bytes_register();
    midi_format_register();
}

}  // namespace rux
