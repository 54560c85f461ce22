// The MIDI system object "#SM": start-up of the layer, the port records and their lists.
#include "sysmidi.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "rux_classic.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/oldclass_context.h"
#include "platform/threads/plat_quit.h"
#include "system/paths/locatefile.h"

namespace rux {

namespace {

t_classhandle g_class = nullptr;
t_sysmidi *g_sysmidi = nullptr;
t_critical g_lock = nullptr;
short g_driverpath = 0;
std::atomic<short> g_uniqueid{0};

// Drivers found at start load in the main loop's first turn after start-up, off the way to the
// first document and its loadbang, and so before any packet can reach the scheduler's poll (a
// driver delivers none before it is loaded); whatever asks sooner for a port, a driver or the port
// lists (a MIDI object, the setup window, a message to the MIDI object) loads them then. A program
// that is quitting loads none. Other threads that ask meanwhile wait for the load; the loading
// thread's own questions (drivers making their ports) go straight through.
std::atomic<bool> g_pending{false};
short g_pendingfolder = 0;
bool g_loading = false;

std::recursive_mutex &pending_lock() {
    static std::recursive_mutex *lock = new std::recursive_mutex;
    return *lock;
}

long start_drivers_now(short folder);

// A start given directly, or a reset, replaces the deferred start (unless it is the one running).
void give_up_pending() {
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    if (!g_loading) g_pending.store(false, std::memory_order_release);
}

void sysmidi_initclass(void *) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym("sysmidi");
    c->filename = c->name;
    c->freefun = nullptr;
    c->size = sizeof(t_sysmidi);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    sysmidi_addmessages();
}

// Counts the input and output channels from the ports.
void count_channels(t_sysmidi *x) {
    x->inchannels = static_cast<int16_t>(16 * linklist_getsize(x->inports));
    x->outchannels = static_cast<int16_t>(16 * linklist_getsize(x->outports));
}

// "midi_mme" found by name along the search path: the name as given, then with the suffix of
// external code.
bool find_default_driver(short *path) {
    static const char *const names[] = {"midi_mme", "midi_mme.vqe"};
    const t_fourcc type = FOURCC('i', 'L', 'a', 'F');
    for (const char *n : names) {
        char name[MAX_PATH_CHARS];
        std::strncpy(name, n, sizeof(name) - 1);
        name[sizeof(name) - 1] = 0;
        t_fourcc found = 0;
        if (locatefile_extended(name, path, &found, &type, 1) == 0) return true;
    }
    return false;
}

}  // namespace

t_sysmidi *sysmidi_object() { return g_sysmidi; }

t_critical sysmidi_lock() { return critical_slot(&g_lock); }

namespace {

// The deferred start: put off again while a quit is under way, so that a quit that is refused
// still has the drivers load in the main loop.
void start_deferred(void *, t_symbol *, short, t_atom *) {
    if (plat::quit_underway()) {
        if (g_pending.load(std::memory_order_acquire)) defer_low(nullptr, start_deferred, nullptr, 0, nullptr);
        return;
    }
    sysmidi_startpending();
}

}  // namespace

void sysmidi_deferdrivers(short folder) {
    {
        std::lock_guard<std::recursive_mutex> guard(pending_lock());
        g_pendingfolder = folder;
        g_pending.store(true, std::memory_order_release);
    }
    defer_low(nullptr, start_deferred, nullptr, 0, nullptr);
}

bool sysmidi_driverspending() { return g_pending.load(std::memory_order_acquire); }

void sysmidi_startpending() {
    // Loading a driver may look for it along the whole search path: a program that is quitting
    // loads none, and writes no settings for them at its end (nothing of them has changed).
    if (!g_pending.load(std::memory_order_acquire) || plat::quit_underway()) return;
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    if (g_loading || !g_pending.load(std::memory_order_relaxed)) return;
    g_loading = true;
    start_drivers_now(g_pendingfolder);
    g_loading = false;
    g_pending.store(false, std::memory_order_release);
}

t_linklist *sysmidi_list(short isinput) {
    if (!g_sysmidi) return nullptr;
    sysmidi_startpending();
    return isinput ? g_sysmidi->inports : g_sysmidi->outports;
}

bool sysmidi_hasdrivers() { return g_sysmidi && linklist_getsize(g_sysmidi->drivers) > 0; }

short sysmidi_driverpath() {
    sysmidi_startpending();
    return g_driverpath;
}

t_sysmidi *sysmidi_make() {
    if (g_sysmidi) return g_sysmidi;
    critical_new(&g_lock);
    auto *x = static_cast<t_sysmidi *>(oldclass_newobject(&g_class, reinterpret_cast<t_method>(sysmidi_initclass)));
    if (!x) return nullptr;
    x->inchannels = 16;
    x->outchannels = 16;
    x->drivers = linklist_new();
    linklist_flags(x->drivers, ITEM_FLAG_REFERENCE);
    x->inports = linklist_new();
    linklist_flags(x->inports, ITEM_FLAG_DATA);
    x->outports = linklist_new();
    linklist_flags(x->outports, ITEM_FLAG_DATA);
    x->client[0] = x->client[1] = x->client[2] = 0;
    x->portsopened = 0;
    x->ringcapacity = kSysmidiRingCapacity;
    x->ringsize = kSysmidiRingCapacity;
    x->readpos = x->writepos = 0;
    // Only what the writer put in the ring is ever read, so the ring is not cleared: its pages
    // stay untouched until packets arrive instead of being written over at start.
    x->ring = reinterpret_cast<unsigned char *>(sysmem_newptr(kSysmidiRingCapacity + kSysmidiRingSpare));
    g_sysmidi = x;
    gensym("#SM")->thing = x;
    // The first line of every settings file is addressed to "midi"; it is this object.
    gensym("midi")->thing = x;
    sysmidi_installinput();
    return x;
}

namespace {

long start_drivers_now(short folder) {
    t_sysmidi *x = g_sysmidi;
    if (!x) return 0;
    short path = 0;
    if (folder && sysmidi_loadfolder(folder) > 0) g_driverpath = folder;
    if (linklist_getsize(x->drivers) == 0 && find_default_driver(&path) && sysmidi_loadfolder(path) > 0)
        g_driverpath = path;
    long n = linklist_getsize(x->drivers);
    if (n == 0) {
        error("No midi driver folder or default driver");
        return 0;
    }
    count_channels(x);
    return n;
}

}  // namespace

long sysmidi_startdrivers(short folder) {
    give_up_pending();
    return start_drivers_now(folder);
}

void sysmidi_reset() {
    give_up_pending();
    t_sysmidi *x = g_sysmidi;
    if (!x) return;
    for (short input = 0; input < 2; ++input) {
        t_linklist *l = sysmidi_list(input);
        while (auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, 0))) {
            linklist_chuckobject(l, p);
            if (input) sysmidi_ring_removeport(p);
            freebytes(p, sizeof(t_sysmidi_port));
        }
    }
    while (auto *d = static_cast<t_object *>(linklist_getindex(x->drivers, 0))) {
        linklist_chuckobject(x->drivers, d);
        freeobject(d);
    }
    sysmidi_ringreset();
    x->portsopened = 0;
    x->inchannels = x->outchannels = 16;
    g_driverpath = 0;
}

void sysmidi_openports() {
    t_sysmidi *x = g_sysmidi;
    if (!x) return;
    sysmidi_startpending();
    if (x->portsopened) return;
    x->portsopened = 1;
    t_symbol *sel = gensym("openports");
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; ++i)
        if (auto *d = static_cast<t_object *>(linklist_getindex(x->drivers, i))) typedmess(d, sel, 0, nullptr);
}

void sysmidi_shutdown() {
    t_sysmidi *x = g_sysmidi;
    if (!x) return;
    // Drivers still waiting for their start load now, unless the program is quitting: then none
    // loaded, and none has settings to write.
    sysmidi_startpending();
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; ++i)
        if (auto *d = static_cast<t_object *>(linklist_getindex(x->drivers, i))) sysmidi_savesettings(d, x);
    t_symbol *stop = gensym("stop");
    for (long i = 0; i < n; ++i)
        if (auto *d = static_cast<t_object *>(linklist_getindex(x->drivers, i))) typedmess(d, stop, 0, nullptr);
}

t_sysmidi_port *sysmidi_indextoport(long index, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    if (!l || index < 0) return nullptr;
    return static_cast<t_sysmidi_port *>(linklist_getindex(l, index));
}

bool sysmidi_portalive(t_sysmidi_port *port, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    return port && l && linklist_objptr2index(l, port) >= 0;
}

t_sysmidi_port *sysmidi_offsettoport(long offset, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        if (p && p->offset == offset) return p;
    }
    return nullptr;
}

t_sysmidi_port *sysmidi_nametoport(t_symbol *name, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        if (p && p->name == name) return p;
    }
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

void sysmidi_init(void) {
    if (g_sysmidi) return;
    if (!sysmidi_make()) return;
    short path = 0;
    const short folder = path_sysnameinpath("mididrivers", &path) == 0 ? path : 0;
    // Without a folder or a default driver the start says so at once, as it always did.
    short fallback = 0;
    if (!folder && !find_default_driver(&fallback)) {
        sysmidi_startdrivers(0);
        return;
    }
    sysmidi_deferdrivers(folder);
}

RUX_API t_sysmidi_port *sysmidi_createport(short id, int32_t driverref, t_symbol *name, t_object *driver, short isinput,
                                           long flags) {
    t_linklist *l = sysmidi_list(isinput);
    if (!l) return nullptr;
    auto *p = reinterpret_cast<t_sysmidi_port *>(getbytes(sizeof(t_sysmidi_port)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof(*p));
    p->name = name;
    p->driver = driver;
    p->driverref = driverref;
    p->id = id;
    p->enabled = static_cast<int8_t>(flags & SYSMIDI_PORT_ENABLED ? 1 : 0);
    p->dynamic = static_cast<int8_t>(flags & SYSMIDI_PORT_DYNAMIC ? 1 : 0);
    p->saved = static_cast<int8_t>(flags & SYSMIDI_PORT_SAVED ? 1 : 0);
    p->p_minus1 = -1;
    linklist_append(l, p);
    if (isinput) sysmidi_ring_addport(p);
    return p;
}

RUX_API t_sysmidi_port *sysmidi_idtoport(short id, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        if (p && p->id == id) return p;
    }
    return nullptr;
}

RUX_API void *sysmidi_iterate(t_method fn, void *arg, short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    if (!l || !fn) return nullptr;
    // The list's own visit has no result to hand on.
    linklist_funall(l, fn, arg);
    return nullptr;
}

RUX_API short sysmidi_uniqueid(void) { return ++g_uniqueid; }

RUX_API long sysmidi_deletemarked(short isinput) {
    t_linklist *l = sysmidi_list(isinput);
    if (!l) return 0;
    t_symbol *sel = gensym(isinput ? "inportdeleted" : "outportdeleted");
    for (;;) {
        t_sysmidi_port *marked = nullptr;
        long n = linklist_getsize(l);
        for (long i = 0; i < n && !marked; ++i) {
            auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
            if (p && p->deleted) marked = p;
        }
        if (!marked) break;
        linklist_chuckobject(l, marked);
        if (isinput) sysmidi_ring_removeport(marked);
        sysmidi_notifydeleted(sel, marked);
        freebytes(marked, sizeof(t_sysmidi_port));
    }
    return -1;
}

RUX_API t_symbol *sysmidi_indextoname(long index, short isinput) {
    t_sysmidi_port *p = sysmidi_indextoport(index, isinput);
    return p ? p->name : nullptr;
}

RUX_API long sysmidi_numinports(void) {
    sysmidi_startpending();
    return g_sysmidi ? linklist_getsize(g_sysmidi->inports) : 1;
}

RUX_API long sysmidi_numoutports(void) {
    sysmidi_startpending();
    return g_sysmidi ? linklist_getsize(g_sysmidi->outports) : 1;
}

}  // extern "C"
