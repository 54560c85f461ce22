// Store, recall and clear: the objects of the preset's patcher (or those connected to its left
// outlet) answer "preset" into the current preset buffer, whose messages become the slot's
// entries; a recall sends each entry back to its object while that object lives.
#include <cstdarg>
#include <vector>

#include "objects/preset/preset.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_jpatcher.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_object.h"
#include "rux_preset.h"
#include "rux_symbol.h"
#include "kernel/messages/dll.h"
#include "kernel/messages/outlet.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlist.h"

namespace rux {

namespace {

constexpr long kMaxStoreAtoms = 30;

t_symbol *buffer_symbol() { return PATCHER_SYM("_preset"); }

t_binbuf *current_buffer() { return static_cast<t_binbuf *>(buffer_symbol()->thing); }

void append_message(long ac, t_atom *av) {
    if (t_binbuf *b = current_buffer()) binbuf_insert(b, nullptr, ac, av);
}

void append_value(t_object *obj, t_symbol *selector, t_atom_long value) {
    if (!current_buffer() || !obj) return;
    t_atom av[4];
    atom_setobj(av, obj);
    atom_setsym(av + 1, object_classname(obj));
    atom_setsym(av + 2, selector);
    atom_setlong(av + 3, value);
    append_message(4, av);
}

// The outlet leads somewhere (connections being removed during a send do not count).
bool connected(t_outlet *o) {
    if (!o) return false;
    for (t_dll *d = o->connections; d; d = d->next)
        if (!(d->flags & kDllRemoved)) return true;
    return false;
}

t_outlet *include_outlet(t_preset *x) { return x->box.header.outlets; }

// A store's buffer, read message by message as the objects answer: each message becomes an
// entry (its atom count plus one, then its atoms); atoms an object leaves after its last
// semicolon are dropped, as are messages too short to be sent back.
class Collector {
public:
    Collector() : buffer_(binbuf_new()), previous_(buffer_symbol()->thing) {
        if (buffer_) buffer_symbol()->thing = buffer_;
    }
    ~Collector() {
        buffer_symbol()->thing = previous_;
        if (buffer_) freeobject(buffer_);
    }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;
    bool ok() const { return buffer_ != nullptr; }

    // Takes what was written since the last call.
    void take() {
        t_atom a;
        while (binbuf_getatom(buffer_, &typeindex_, &valueoffset_, &a) == 0) {
            if (a.a_type != A_SEMI) {
                message_.push_back(a);
                continue;
            }
            if (static_cast<long>(message_.size()) >= kPresetEntryMin - 1) {
                t_atom length;
                atom_setlong(&length, static_cast<t_atom_long>(message_.size() + 1));
                entries_.push_back(length);
                entries_.insert(entries_.end(), message_.begin(), message_.end());
            }
            message_.clear();
        }
        message_.clear();
        // Emptied for the next object: a buffer that grew with every answer would move its
        // contents at each growth.
        binbuf_set(buffer_, nullptr, 0, nullptr);
        typeindex_ = 0;
        valueoffset_ = 0;
    }
    std::vector<t_atom> &entries() { return entries_; }

private:
    t_binbuf *buffer_;
    void *previous_;
    long typeindex_ = 0;
    long valueoffset_ = 0;
    std::vector<t_atom> message_;
    std::vector<t_atom> entries_;
};

struct Visit {
    Collector *collector;
    t_outlet *exclude;  // null when exclusion is off
};

long visit_box(void *arg, t_object *target) {
    auto *v = static_cast<Visit *>(arg);
    auto *box = reinterpret_cast<t_jbox *>(target);
    if (object_classname(target) == PATCHER_SYM("newobj")) return 0;
    t_object *obj = box->object ? box->object : target;
    if (object_classname(obj) == PATCHER_SYM("jpatcher")) return 0;
    t_method answer = zgetfn(obj, PATCHER_SYM("preset"));
    if (!answer) return 0;
    if (v->exclude && outlet_isconnectedto(obj, v->exclude)) return 0;
    answer(obj);
    v->collector->take();
    return 0;
}

// The slots are saved with the document: changing them changes the document, so closing it asks
// to save instead of losing them. A linked storage object keeps its own slots.
void mark_changed(t_preset *x) {
    if (!preset_storage(x) && x->box.patcher) jpatcher_set_dirty(x->box.patcher, 1);
}

}  // namespace

void preset_storeslot(t_preset *x, long n) {
    if (n < 0 || n > kPresetMaxSlot || x->busy) return;
    if (n == 0) {
        if (!x->current) x->current = 1;
        n = x->current;
    }
    t_preobj *slot = preset_slot(x->slots, n);
    if (!slot) return;
    atomarray_clear(slot->data);
    if (preset_storage(x)) {
        t_atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, PATCHER_SYM("store"), 1, &a, nullptr);
    } else {
        Collector collector;
        if (!collector.ok()) return;
        if (connected(include_outlet(x))) {
            outlet_sendselector(include_outlet(x), PATCHER_SYM("preset"));
            collector.take();
        } else if (auto *patcher = reinterpret_cast<t_jpatcher *>(x->box.patcher)) {
            Visit v{&collector, connected(x->exclude) ? x->exclude : nullptr};
            jpatcher_iterate(patcher, visit_box, &v, JPATCHER_ITERATE_BOXES, nullptr);
        }
        std::vector<t_atom> &entries = collector.entries();
        if (!entries.empty()) atomarray_appendatoms(slot->data, static_cast<long>(entries.size()), entries.data());
        preset_remember_entries(x, static_cast<long>(entries.size()), entries.data());
    }
    slot->used = 1;
    mark_changed(x);
    jbox_redraw(&x->box);
}

void preset_recall(t_preset *x, long n) {
    preset_pending(x);
    if (n < 1 || x->busy) return;
    t_preobj *slot = preset_slot_get(x->slots, n);
    if (!slot || !slot->data) return;
    if (preset_storage(x)) {
        t_atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, PATCHER_SYM("int"), 1, &a, nullptr);
    } else if (slot->data->ac > 1) {
        // A copy: the objects answering may change the slot list while the walk goes on.
        const std::vector<t_atom> atoms(slot->data->av, slot->data->av + slot->data->ac);
        const long ac = static_cast<long>(atoms.size());
        x->busy = 1;
        for (long i = 0; i < ac;) {
            const long length = preset_entry_length(ac, atoms.data(), i);
            if (!length) break;  // damaged data ends the walk
            const t_atom *e = atoms.data() + i;
            i += length;
            if (e[1].a_type != A_OBJ || e[2].a_type != A_SYM || e[3].a_type != A_SYM) continue;
            // A box deleted and brought back by undo holds the entry's object anew.
            t_atom reached = e[1];
            t_object *target = preset_entryobject(x, &reached, e[2].a_w.w_sym);
            if (!target) continue;
            const long at = (e + 1) - atoms.data();
            if (reached.a_w.w_obj != e[1].a_w.w_obj && at < static_cast<long>(slot->data->ac) &&
                slot->data->av[at].a_type == A_OBJ && slot->data->av[at].a_w.w_obj == e[1].a_w.w_obj)
                slot->data->av[at] = reached;
            object_method_typed(target, e[3].a_w.w_sym, length - kPresetEntryMin, const_cast<t_atom *>(e + 4), nullptr);
            if (!rux_object_isalive(x)) return;  // a message deleted the preset box
        }
        x->busy = 0;
    }
    x->current = n;
    jbox_redraw(&x->box);
}

void preset_clearslot(t_preset *x, long n) {
    if (n < -1 || n > kPresetMaxSlot || x->busy) return;
    if (n == 0) {
        if (!x->current) x->current = 1;
        n = x->current;
    }
    if (preset_storage(x)) {
        t_atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, PATCHER_SYM("delete"), n > 0 ? 1 : 0, n > 0 ? &a : nullptr, nullptr);
    } else if (n == -1) {
        for (t_preobj *slot : *x->slots) {
            atomarray_clear(slot->data);
            slot->used = 0;
        }
    } else if (t_preobj *slot = preset_slot_get(x->slots, n)) {
        atomarray_clear(slot->data);
        slot->used = 0;
    }
    if (n == -1 || n == x->current) x->current = 0;
    mark_changed(x);
    jbox_redraw(&x->box);
}

void preset_clearall(t_preset *x) {
    if (!x->busy) preset_clearslot(x, -1);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void preset_store(const char *fmt, ...) {
    if (!current_buffer() || !fmt) return;
    t_atom av[kMaxStoreAtoms];
    long ac = 0;
    va_list ap;
    va_start(ap, fmt);
    for (const char *f = fmt; *f && ac < kMaxStoreAtoms; ++f) {
        t_atom &a = av[ac];
        if (*f == 'o') atom_setobj(&a, va_arg(ap, void *));
        else if (*f == 's') atom_setsym(&a, va_arg(ap, t_symbol *));
        else if (*f == 'l') atom_setlong(&a, static_cast<t_atom_long>(va_arg(ap, long)));
        else if (*f == 'f') atom_setfloat(&a, va_arg(ap, double));
        else break;
        ++ac;
    }
    va_end(ap);
    if (ac > 0) append_message(ac, av);
}

RUX_API void preset_set(t_object *obj, t_atom_long value) { append_value(obj, PATCHER_SYM("set"), value); }

RUX_API void preset_int(t_object *obj, t_atom_long value) { append_value(obj, PATCHER_SYM("int"), value); }

}  // extern "C"
