// The watchpoint object: its number, the monitor that records each message of the watched
// connection, and the process-wide list of watchpoints.
#include "tools/watchpoints/wiretap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/cords/jpatchline.h"
#include "tools/jed/jed.h"

namespace rux {

namespace {

// Each use expands to its own lambda with its own static, so the symbol is looked up once per
// place. The text must be constant there: a varying one would keep the first symbol.
#define WT_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

t_class *g_class = nullptr;
t_object *g_lastmessage_attr = nullptr;
std::atomic<long> g_removeall_runs{0};

// The list in ascending id and the table of used ids, made once and kept for the process.
struct Registry {
    // Guards the list and the table together, and the numbers that order the list; set_id changes
    // all three in one hold.
    std::mutex lock;
    std::vector<t_wiretap *> list;
    unsigned char used[kWiretapMaxId] = {};
};

Registry &registry() {
    static Registry *r = new Registry;
    return *r;
}

// The caller holds r.lock. A request out of range or in use falls through to the lowest free
// number: with 1, 2 and 4 taken, asking for 4 gives 3. A result of 0 means the table is full, and
// nothing is marked.
long claim_id(Registry &r, long requested) {
    if (requested >= 1 && requested <= kWiretapMaxId && !r.used[requested - 1]) {
        r.used[requested - 1] = 1;
        return requested;
    }
    for (long i = 0; i < kWiretapMaxId; ++i)
        if (!r.used[i]) {
            r.used[i] = 1;
            return i + 1;
        }
    return 0;
}

void release_id(Registry &r, long id) {
    // Number 0, handed out when the table was full, fails the test and touches no entry.
    if (id >= 1 && id <= kWiretapMaxId) r.used[id - 1] = 0;
}

// Needs the number set and the list already sorted by it. upper_bound puts equal numbers after
// those already there, so several watchpoints numbered 0 stay at the front in the order they were
// filed.
void file_in_order(Registry &r, t_wiretap *x) {
    auto at = std::upper_bound(r.list.begin(), r.list.end(), x,
                               [](const t_wiretap *a, const t_wiretap *b) { return a->id < b->id; });
    r.list.insert(at, x);
}

void unfile(Registry &r, t_wiretap *x) { r.list.erase(std::remove(r.list.begin(), r.list.end(), x), r.list.end()); }

// The cord of a watchpoint redrawn, when it is a cord still alive.
void invalidate_cord(t_object *cord) {
    if (cord && object_isalive_valid(cord) && object_classname(cord) == WT_SYM("jpatchline"))
        jpatchline_invalidate(reinterpret_cast<t_jpatchline *>(cord));
}

// The number and the place in the list go first, so wiretap_list stops handing out the watchpoint
// before its buffers are released. The lock goes last.
void wiretap_free(t_wiretap *x) {
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        release_id(r, x->id);
        unfile(r, x);
    }
    sysmem_freeptr(x->lastmessage);
    x->lastmessage = nullptr;
    x->lastlength = 0;
    if (x->history) object_free(x->history);
    x->history = nullptr;
    delete x->lock;
    x->lock = nullptr;
}

// Builds the message as the list shows it: bang, int and float as their one atom, a list of
// numbers without its selector, anything else with its selector first.
long shape_message(t_symbol *s, long ac, const t_atom *av, t_atom *out, long room, const t_atom **whole) {
    *whole = nullptr;
    if (s == WT_SYM("bang")) {
        atom_setsym(out, s);
        return 1;
    }
    if ((s == WT_SYM("int") || s == WT_SYM("float")) && ac > 0 && av) {
        out[0] = av[0];
        if (s == WT_SYM("int") && av[0].a_type != A_LONG) atom_setlong(out, atom_getlong(av));
        if (s == WT_SYM("float") && av[0].a_type != A_FLOAT) atom_setfloat(out, atom_getfloat(av));
        return 1;
    }
    // A list is shown without its selector when it starts with a number; any other message
    // keeps its selector, numbers or not ("foo 3 4").
    if (s == WT_SYM("list") && ac > 0 && av && (av[0].a_type == A_LONG || av[0].a_type == A_FLOAT)) {
        *whole = av;
        // The caller's atoms are only pointed at, so m_monitor must copy them before it returns.
        return ac;
    }
    (void)room;
    // Also reached by an int or float without atoms, and by a list that is empty or starts with a
    // symbol.
    return -1;  // the selector and the atoms
}

// "monitor" (selector, count, atoms): the outlet calls it before each delivery through the
// watched connection, on whatever thread sends.
void *m_monitor(t_wiretap *x, t_symbol *s, long ac, t_atom *av) {
    if (!x->lock) return nullptr;
    if (ac < 0 || !av) ac = 0;
    t_atom one;
    const t_atom *whole = nullptr;
    long n = shape_message(s, ac, av, &one, 1, &whole);
    const bool prefixed = n < 0;
    // "foo 3 4" arrives with ac 2 and needs 3 atoms, the selector in the first.
    if (prefixed) n = ac + 1;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        // The buffer is reused while the length stays the same. If the allocation fails,
        // lastlength is 0 and lastmessage null, so the next message tries again.
        if (x->lastlength != n || !x->lastmessage) {
            sysmem_freeptr(x->lastmessage);
            x->lastmessage = static_cast<t_atom *>(static_cast<void *>(sysmem_newptr(sizeof(t_atom) * n)));
            x->lastlength = x->lastmessage ? static_cast<int32_t>(n) : 0;
        }
        if (x->lastmessage) {
            if (prefixed) {
                atom_setsym(x->lastmessage, s ? s : WT_SYM(""));
                if (ac > 0) std::memcpy(x->lastmessage + 1, av, sizeof(t_atom) * ac);
            } else {
                std::memcpy(x->lastmessage, whole ? whole : &one, sizeof(t_atom) * n);
            }
        }
        ++x->count;
        // The ring takes the shaped message, selector included, so "foo 3 4" hands it three atoms.
        // The count above rises by one per message, even without a buffer or with the history off.
        if (x->historyon && x->lastmessage) history_add(x->history, x->lastlength, x->lastmessage);
    }
    // Announced outside the lock: the rows only ask for a redraw.
    object_notify(x, WT_SYM("attr_modified"), g_lastmessage_attr);
    return nullptr;
}

// "remove": the watched connection forgets its monitor.
void *m_remove(t_wiretap *x) {
    // The stored flags are passed back here, so set_flags must keep them equal to those last given
    // to the outlet. The watchpoint itself is not freed.
    if (x->outlet) outlet_removemonitor(x->outlet, x->connection, WT_SYM("monitor"), x->flags);
    return nullptr;
}

t_rux_err get_lastmessage(t_wiretap *x, t_object *, long *ac, t_atom **av) {
    const std::vector<t_atom> copy = wiretap_lastmessage(x);
    if (copy.empty()) {
        if (ac) *ac = 0;
        return RUX_ERR_NONE;
    }
    if (t_rux_err e = attr_room(ac, av, static_cast<long>(copy.size()))) return e;
    std::memcpy(*av, copy.data(), sizeof(t_atom) * copy.size());
    return RUX_ERR_NONE;
}

// Setting it stores nothing: it only announces the change.
t_rux_err set_lastmessage(t_wiretap *, t_object *, long, t_atom *) { return RUX_ERR_NONE; }

t_rux_err set_flags(t_wiretap *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    const long flags = atom_getlong(av);
    if (x->outlet) outlet_addmonitor(x->outlet, &x->ob, x->connection, WT_SYM("monitor"), flags);
    x->flags = static_cast<int32_t>(flags);
    invalidate_cord(x->patchline);
    return RUX_ERR_NONE;
}

// A new number goes through the table as a request does; the list stays in id order.
t_rux_err set_id(t_wiretap *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        // The old number is freed before the claim, so asking for the current number gives it
        // back, and a request that cannot be met may return it too. The list entry must come out
        // before id changes, or the order would break.
        release_id(r, x->id);
        unfile(r, x);
        x->id = static_cast<int32_t>(claim_id(r, atom_getlong(av)));
        file_in_order(r, x);
    }
    invalidate_cord(x->patchline);
    return RUX_ERR_NONE;
}

void redraw_all(void *, t_symbol *, short, t_atom *) {
    // Walks a copy of the list, so the registry's lock is not held while the cords redraw.
    for (t_wiretap *w : wiretap_list()) invalidate_cord(w->patchline);
    tapviewer_redraw();
}

}  // namespace

void wiretap_initclass() {
    if (g_class) return;
    t_class *c = class_new("wiretap", nullptr, reinterpret_cast<t_method>(wiretap_free), sizeof(t_wiretap), nullptr, 0);
    if (!c) return;
    g_lastmessage_attr = attribute_new("lastmessage", gensym("atom"), 0x200, reinterpret_cast<t_method>(get_lastmessage),
                                       reinterpret_cast<t_method>(set_lastmessage));
    class_addattr(c, g_lastmessage_attr);
    class_addattr(c, attr_offset_new("id", gensym("long"), 0x200, nullptr, reinterpret_cast<t_method>(set_id),
                                     static_cast<long>(offsetof(t_wiretap, id))));
    class_addattr(c, attr_offset_new("flags", gensym("long"), 0x200, nullptr, reinterpret_cast<t_method>(set_flags),
                                     static_cast<long>(offsetof(t_wiretap, flags))));
    class_addmethod(c, reinterpret_cast<t_method>(m_monitor), "monitor", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_remove), "remove", A_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set before the calls below, so a nested wiretap_initclass returns at once. It stays null
    // when class_new fails, and the next call tries again.
    g_class = c;
    tapwindow_initclasses();
    history_initclass();
    registry();
}

t_wiretap *wiretap_new(t_outlet *outlet, t_object *sender, t_object *receiver, void *connection, t_object *patcher,
                       t_object *patchline, long id, long flags) {
    wiretap_initclass();
    auto *x = static_cast<t_wiretap *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The lock and the ring must exist before outlet_addmonitor, after which m_monitor can run on
    // any sending thread.
    x->lock = new std::mutex;
    x->history = history_new(kHistoryCapacity);
    if (!x->history) {
        object_free(x);
        return nullptr;
    }
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        // The number is reserved here, but the watchpoint is filed only once its fields are set,
        // so wiretap_list never returns one half filled.
        x->id = static_cast<int32_t>(claim_id(r, id));
    }
    x->patcher = patcher;
    x->sender = sender;
    x->receiver = receiver;
    x->patchline = patchline;
    x->outlet = outlet;
    x->connection = connection;
    x->classname = sender ? object_classname(sender) : WT_SYM("");
    x->historyon = 1;
    if (outlet) outlet_addmonitor(outlet, &x->ob, connection, WT_SYM("monitor"), flags);
    x->flags = static_cast<int32_t>(flags);
    object_register(gensym("nobox"), symbol_unique(), x);
    {
        std::lock_guard<std::mutex> hold(r.lock);
        file_in_order(r, x);
    }
    // Called with the registry's lock released: std::mutex is not recursive, so a wiretap_list
    // call from the viewer could otherwise deadlock.
    tapviewer_addwatchpoint(x);
    return x;
}

std::vector<t_wiretap *> wiretap_list() {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.list;
}

long wiretap_listcount() {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return static_cast<long>(r.list.size());
}

// The order matters: a dangling pointer must pass object_isalive_valid before object_class reads
// it.
bool wiretap_alive(const void *x) { return g_class && object_isalive_valid(x) && object_class(const_cast<void *>(x)) == g_class; }

std::vector<t_atom> wiretap_lastmessage(t_wiretap *x) {
    if (!x || !x->lock) return {};
    std::lock_guard<std::mutex> hold(*x->lock);
    if (!x->lastmessage) return {};
    return std::vector<t_atom>(x->lastmessage, x->lastmessage + x->lastlength);
}

long wiretap_count(t_wiretap *x) {
    if (!x || !x->lock) return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->count;
}

long wiretap_historysize(t_wiretap *x) {
    if (!x || !x->lock || !x->history) return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->history->count;
}

std::vector<t_atom> wiretap_recent(t_wiretap *x, long most) {
    std::vector<t_atom> out;
    if (!x || !x->lock || !x->history || most <= 0) return out;
    std::lock_guard<std::mutex> hold(*x->lock);
    const t_history *h = x->history;
    // A single atom is the newest itself, which the result leaves out.
    if (!h->storage || h->count < 2) return out;
    const long n = std::min(most, static_cast<long>(h->count) - 1);
    // The newest is at start + count - 1; indices wrap around the storage's end.
    const long newest = static_cast<long>(h->start) + h->count - 1;
    // With a full ring of 2048 and start 5, newest is 2052: the newest atom lies at index 4, and k
    // = 1 reads 2051 % 2048 = 3. As k stays below count, the index never goes negative.
    for (long k = 1; k <= n; ++k) out.push_back(h->storage[(newest - k) % h->capacity]);
    return out;
}

std::string wiretap_historytext(t_wiretap *x) {
    if (!x || !x->lock || !x->history) return {};
    // The ring is copied under the lock and made into text outside it.
    t_history copy{};
    std::vector<t_atom> storage;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        // Copies the struct with its storage pointer, which still points to the live ring until it
        // is redirected below to the copied atoms. history_gettext would otherwise read the ring
        // unlocked.
        copy = *x->history;
        if (copy.storage) storage.assign(copy.storage, copy.storage + copy.capacity);
    }
    copy.storage = storage.empty() ? nullptr : storage.data();
    long length = 0;
    char *text = nullptr;
    history_gettext(&copy, copy.count, &length, &text);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    return out;
}

void wiretap_resetcount(t_wiretap *x) {
    if (!x || !x->lock) return;
    std::lock_guard<std::mutex> hold(*x->lock);
    x->count = 0;
}

void wiretap_clearhistory(t_wiretap *x) {
    if (!x || !x->lock) return;
    std::lock_guard<std::mutex> hold(*x->lock);
    history_clear(x->history);
}

void wiretap_sethistoryon(t_wiretap *x, bool on) {
    if (!x || !x->lock) return;
    std::lock_guard<std::mutex> hold(*x->lock);
    // Off stops only the filling of the ring, from the next message on; its contents stay, and the
    // count and last message are still updated.
    x->historyon = on ? 1 : 0;
}

void wiretap_showhistory(const std::string &text, t_symbol *classname) {
    if (text.empty()) return;
    t_object *editor = jed_new(nullptr, 0);
    if (!editor) return;
    object_method(editor, WT_SYM("settext"), const_cast<char *>(text.c_str()), WT_SYM("utf-8"));
    char title[512];
    std::snprintf(title, sizeof(title), "Wiretap History (%s)", classname ? classname->name : "");
    object_attr_setsym(editor, WT_SYM("title"), gensym(title));
}

long wiretap_removeall_count() { return g_removeall_runs.load(std::memory_order_relaxed); }

}  // namespace rux

// The cords and the window are drawn on the main thread; the debugger may end tracing on another.
extern "C" void wiretap_removeall(void) {
    // Counts calls, not finished redraws. Relaxed order is enough, since no other data depends on
    // the counter.
    rux::g_removeall_runs.fetch_add(1, std::memory_order_relaxed);
    // Off the main thread the redraw is queued, so the call may return before anything is redrawn.
    if (systhread_ismainthread())
        rux::redraw_all(nullptr, nullptr, 0, nullptr);
    else
        defer_low(nullptr, reinterpret_cast<t_defer_fun>(rux::redraw_all), nullptr, 0, nullptr);
}
