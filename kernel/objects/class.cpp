// Building classes: records, method lists, extra values, sticky tables, adornments and typed
// wrappers, registration and the per-class accessors.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "rux_class.h"
#include "rux_commonsyms.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/startup/main.h"
#include "kernel/attributes/attr.h"
#include "class_internal.h"
#include "class_method_records.h"
#include "object_internal.h"
#include "oldclass_context.h"
#include "kernel/messages/sendbox.h"
#include "kernel/memory/sysmem.h"

namespace rux {

// Builds a class record, fills it and files it under a namespace. A new class owns a constructor
// entry and a method list whose first slot is a header and whose last is empty; methods added
// later go through the method records. Sticky tables, adornments, typed wrappers and the file path
// live in one table of extra values, reached by symbol. Registration then builds the prototype,
// marks the tables read-only and files the class. Aliases are shallow copies that share these
// parts, and class_free leaves the shared parts alone when it frees an alias.
t_class *class_record_new() {
    void *mem = getbytes_poolsready() ? static_cast<void *>(getbytes(sizeof(t_class)))
                                      : static_cast<void *>(sysmem_heapalloc(sizeof(t_class)));
    // Neither source is relied on to clear the block; class_new counts on null tables and zero
    // flags.
    if (mem) std::memset(mem, 0, sizeof(t_class));
    return static_cast<t_class *>(mem);
}

// A shallow copy: the method list, constructor and tables stay shared with c.
t_class *class_record_copy(const t_class *c) {
    t_class *copy = class_record_new();
    if (copy) std::memcpy(copy, c, sizeof(t_class));
    return copy;
}

// The list must end in 0. After each code stored one more argument is read, even at the limit, so
// seven codes with a max_types of 7 also consume the closing 0. The limits used here, 6 and 7,
// leave the last byte of out at 0, which ends the walk in typedmess_callmethod.
void read_types(char out[8], long first, va_list ap, int max_types) {
    std::memset(out, 0, 8);
    long code = first;
    for (int i = 0; i < max_types && code; ++i) {
        out[i] = static_cast<char>(code);
        code = va_arg(ap, int);
    }
}

namespace {

t_symbol *sym_sticky_method() {
    static t_symbol *s = gensym("sticky_method");
    return s;
}

// Names every class registration reads, from the table of common symbols.
const t_common_symbols_table &reg_syms() { return *common_symbols_gettable(); }

// The entry slots of a method-list block, between its header and its end slot.
t_messlist *entries_begin(t_class *c) { return c->messlist + 1; }

// Relies on the empty slot at the end of the block to stop.
t_messlist *entry_slot(t_class *c, t_symbol *sel) {
    for (t_messlist *m = entries_begin(c); m->sym; ++m)
        if (m->sym == sel) return m;
    return nullptr;
}

}  // namespace

// Answers the block that was replaced, for the caller to keep or free. Null means there is none:
// the entry overwrote its namesake, fitted in place, or could not be added because memory ran out.
t_messlist *class_messlist_add(t_class *c, const t_messlist &entry, bool replace) {
    if (replace) {
        if (t_messlist *slot = entry_slot(c, entry.sym)) {
            *slot = entry;
            return nullptr;
        }
    }
    // Counts the header and the end slot too: a new class has 3, so its end is slot 2. The entry
    // goes there and slot 3 becomes the end.
    size_t slots = static_cast<size_t>(c->messcount);
    // The block has room to spare (it grows by doubling): the entry goes behind the last one
    // with its selector written last, so that a reader walking to the empty selector sees the
    // old end or the whole new entry. Blocks always end in cleared slots.
    const size_t room = sysmem_ptrsize(c->messlist) / sizeof(t_messlist);
    if (slots + 1 <= room && c->messlist[slots].sym == nullptr) {
        t_messlist &slot = c->messlist[slots - 1];
        slot.fun = entry.fun;
        std::memcpy(slot.types, entry.types, sizeof slot.types);
        __atomic_store_n(&slot.sym, entry.sym, __ATOMIC_RELEASE);
        c->messcount = static_cast<int32_t>(slots + 1);
        return nullptr;
    }
    // A method list may be read by objects made before this call: the old block goes back to
    // the caller, who keeps it unless nothing can hold it.
    const size_t capacity = std::max<size_t>(8, 2 * (slots + 1));
    // Doubling keeps growth rare: a full block with 3 slots in use grows to 8, one with 8 to 18.
    // Cleared memory gives the in-place path above its empty end slots.
    auto *grown = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist) * capacity));
    if (!grown) return nullptr;
    std::memcpy(grown, c->messlist, sizeof(t_messlist) * slots);
    // Overwrites the copied end slot; the next line sets the new end.
    grown[slots - 1] = entry;
    grown[slots].sym = nullptr;
    t_messlist *old = c->messlist;
    // Stored only once the block is complete, so a reader finds either the old list or the
    // finished new one.
    __atomic_store_n(&c->messlist, grown, __ATOMIC_SEQ_CST);
    c->messcount = static_cast<int32_t>(slots + 1);
    return old;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_class *class_new(const char *name, t_method mnew, t_method mfree, long size, t_method mmenu, long type, ...) {
    t_class *c = class_record_new();
    if (!c) return nullptr;
    c->name = gensym(name);
    c->filename = c->name;
    c->freefun = mfree;
    c->size = static_cast<int32_t>(size);
    c->menufun = mmenu;

    auto *ctor = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    // Three slots: the header, the "classname" method and the cleared end slot.
    auto *block = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist) * 3));
    if (!ctor || !block) {
        if (!block) post("class_new: could not allocate messlist handle");
        sysmem_freeptr(ctor);
        sysmem_freeptr(block);
        sysmem_freeptr(c);
        return nullptr;
    }
    ctor->sym = c->name;
    ctor->fun = mnew;
    va_list ap;
    va_start(ap, type);
    read_types(ctor->types, type, ap, 6);
    va_end(ap);
    c->ctor = ctor;

    // The header lies over the first slot, which is why entry walks start at messlist + 1.
    auto *header = reinterpret_cast<t_messlist_header *>(block);
    header->cls = c;
    header->tag = CLASS_TAG_OBEX;
    block[1].sym = reg_syms().s_classname;
    block[1].fun = reinterpret_cast<t_method>(object_classname);
    block[1].types[0] = A_CANT;
    c->messlist = block;
    c->messcount = 3;
    method_records_begin(c);
    return c;
}

RUX_API t_rux_err class_addmethod(t_class *c, t_method m, const char *name, ...) {
    if (!c) return RUX_ERR_INVALID_PTR;
    t_messlist entry{};
    entry.sym = gensym(name);
    entry.fun = m;
    va_list ap;
    va_start(ap, name);
    long first = va_arg(ap, int);
    read_types(entry.types, first, ap, 7);
    va_end(ap);
    // The method object, with the sticky method attributes in force now, is made when asked for.
    method_records_add(c, entry);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err class_addattr(t_class *c, t_object *attr) {
    if (!c || !attr) return RUX_ERR_INVALID_PTR;
    t_symbol *name = rux::attr_name(attr);
    if (!name) return RUX_ERR_INVALID_PTR;
    rux::attr_changed();
    if (!c->attributes) {
        c->attributes = hashtab_new(0);
        if (!c->attributes) return RUX_ERR_GENERIC;
    }
    // Applied before the attribute is stored, so it takes the sticky values set so far; those
    // added later do not reach it through here.
    t_hashtab *sticky = static_cast<t_hashtab *>(class_extra_lookup(c, reg_syms().s_sticky_attr));
    if (sticky) object_attrhash_apply(attr, sticky);
    const t_rux_err err = hashtab_storeflags(c->attributes, name, attr, 0);
    rux::attr_changed();
    return err;
}

RUX_API t_rux_err class_extra_store(t_class *c, t_symbol *s, t_object *o) { return class_extra_storeflags(c, s, o, 0); }

RUX_API t_rux_err class_extra_storeflags(t_class *c, t_symbol *s, t_object *o, long flags) {
    if (!c || !s || !o) return RUX_ERR_INVALID_PTR;
    if (!c->extra) {
        // A class keeps a handful of extra values (its method table, sticky tables, its
        // prototype); nothing visits them in order, and a table that fills grows.
        c->extra = hashtab_new(7);
        if (!c->extra) return RUX_ERR_GENERIC;
    }
    const t_rux_err err = hashtab_storeflags(c->extra, s, o, flags);
    method_records_extrachanged(c, s);
    return err;
}

RUX_API void *class_extra_lookup(t_class *c, t_symbol *s) {
    if (!c || !c->extra) return nullptr;
    t_object *o = nullptr;
    hashtab_lookup(c->extra, s, &o);
    return o;
}

// Keeps values in two steps: the extra table maps stickyname to a table, and that one maps s to o.
// An adornment, for instance, sits under "adornments" and then under its own class name.
RUX_API t_rux_err class_sticky(t_class *c, t_symbol *stickyname, t_symbol *s, t_object *o) {
    if (!c || !stickyname || !s || !o) return RUX_ERR_INVALID_PTR;
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, stickyname));
    if (!table) {
        table = hashtab_new(0);
        if (!table) return RUX_ERR_GENERIC;
        t_rux_err err = class_extra_store(c, stickyname, reinterpret_cast<t_object *>(table));
        if (err) {
            // Nothing else holds the new table yet.
            freeobject(table);
            return err;
        }
    }
    // Told before the table changes, while it still holds the attributes that were in force for
    // methods added earlier.
    if (stickyname == sym_sticky_method()) method_records_stickychanged(c);
    return hashtab_store(table, s, o);
}

RUX_API t_rux_err class_sticky_clear(t_class *c, t_symbol *stickyname, t_symbol *s) {
    if (!c || !stickyname) return RUX_ERR_GENERIC;
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, stickyname));
    if (!table) return RUX_ERR_GENERIC;
    if (stickyname == sym_sticky_method()) method_records_stickychanged(c);
    // Without a symbol, or with "all", the whole table goes, not just one entry.
    if (!s || s == gensym("all")) return hashtab_delete(c->extra, stickyname);
    return hashtab_delete(table, s);
}

RUX_API t_rux_err class_addadornment(t_class *c, t_object *o) {
    if (!c || !o) return RUX_ERR_INVALID_PTR;
    // Keyed by the object's class name, so adornments of the same class share one place in the
    // table.
    return class_sticky(c, gensym("adornments"), object_classname(o), o);
}

RUX_API void *class_adornment_get(t_class *c, t_symbol *classname) {
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, gensym("adornments")));
    t_object *o = nullptr;
    if (table) hashtab_lookup(table, classname, &o);
    return o;
}

RUX_API t_rux_err class_addtypedwrapper(t_class *c, t_method m, const char *name, ...) {
    if (!c) return RUX_ERR_INVALID_PTR;
    auto *entry = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (!entry) return RUX_ERR_OUT_OF_MEMORY;
    entry->sym = gensym(name);
    entry->fun = m;
    va_list ap;
    va_start(ap, name);
    long first = va_arg(ap, int);
    read_types(entry->types, first, ap, 7);
    va_end(ap);
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, gensym("typedwrapper")));
    if (!table) {
        table = hashtab_new(0);
        if (!table || class_extra_store(c, gensym("typedwrapper"), reinterpret_cast<t_object *>(table))) {
            sysmem_freeptr(entry);
            return RUX_ERR_GENERIC;
        }
    }
    // The entry is plain memory cast to an object pointer; the flag tells the table so.
    return hashtab_storeflags(table, entry->sym, reinterpret_cast<t_object *>(entry), ITEM_FLAG_MEMORY);
}

RUX_API t_messlist *class_typedwrapper_get(t_class *c, t_symbol *s) {
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, gensym("typedwrapper")));
    t_object *entry = nullptr;
    if (table) hashtab_lookup(table, s, &entry);
    return reinterpret_cast<t_messlist *>(entry);
}

RUX_API t_rux_err class_register(t_symbol *name_space, t_class *c) {
    if (!c) return RUX_ERR_INVALID_PTR;
    const t_common_symbols_table &sy = reg_syms();
    if (!class_namespace_table(sy.s_nobox, true)) return RUX_ERR_GENERIC;
    if (!name_space) name_space = sy.s_nobox;
    t_symbol *box = sy.s_box;

    if (c->attributes) {
        // The prototype is itself an extra value, so it is built before the extra table is marked
        // below.
        class_buildprototype(c);
        hashtab_readonly(c->attributes, 1);
    }
    if (c->extra) {
        hashtab_readonly(c->extra, 1);
        if (auto *methods = static_cast<t_hashtab *>(class_extra_lookup(c, sy.s_methods))) {
            hashtab_readonly(methods, 1);
            c->methods = methods;
        }
    }
    // The flag wins over the argument: a box class is filed under "box" whatever name_space says.
    if ((c->flags & CLASS_FLAG_BOX) || name_space == box) {
        c->flags |= CLASS_FLAG_BOX;
        class_addmethod(c, reinterpret_cast<t_method>(object_sendbox), "sendbox", A_GIMME, 0);
        if (const OldclassContext *ctx = oldclass_context_current()) {
            if (ctx->filename) c->filename = external_basename(ctx->filename);
            class_setpath(c, ctx->pathid);
        }
        name_space = box;
    }
    return class_file(name_space, c);
}

RUX_API t_rux_err class_registeralias(t_class *c, t_symbol *aliasname) {
    if (!c || !aliasname) return RUX_ERR_INVALID_PTR;
    t_class *copy = class_record_copy(c);
    if (!copy) return RUX_ERR_GENERIC;
    // Keeps class_free from releasing the blocks that the copy shares with c. The alias must not
    // be used once c itself has been freed.
    copy->flags |= CLASS_FLAG_ALIAS;
    copy->name = aliasname;
    return class_file(gensym((c->flags & CLASS_FLAG_BOX) ? "box" : "nobox"), copy);
}

RUX_API t_rux_err class_setpath(t_class *c, short vol) {
    // The number itself is stored as the pointer. A vol of 0 makes a null value, which
    // class_extra_storeflags refuses, and class_getpath answers 0 for a class with no entry.
    return class_extra_storeflags(c, gensym("filevolume"), reinterpret_cast<t_object *>(static_cast<intptr_t>(vol)),
                                  ITEM_FLAG_DATA);
}

RUX_API short class_getpath(t_class *c) {
    return static_cast<short>(reinterpret_cast<intptr_t>(class_extra_lookup(c, gensym("filevolume"))));
}

RUX_API void class_obexoffset_set(t_class *c, long offset) {
    if (c) c->obexoffset = static_cast<int32_t>(offset);
}

RUX_API long class_obexoffset_get(t_class *c) { return c ? c->obexoffset : 0; }

RUX_API t_symbol *class_nameget(t_class *c) { return c ? c->name : nullptr; }

RUX_API t_symbol *class_namespace(t_class *c) {
    auto *ns = static_cast<t_symbol *>(class_extra_lookup(c, gensym("namespace")));
    return ns ? ns : gensym("");
}

RUX_API t_rux_err class_free(t_class *c) {
    if (!c) return RUX_ERR_INVALID_PTR;
    rux::attr_changed();
    // An alias owns nothing but its record.
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        method_records_free(c);
        sysmem_freeptr(c->messlist);
        sysmem_freeptr(c->ctor);
        if (object_isalive_valid(c->attributes)) freeobject(c->attributes);
        if (object_isalive_valid(c->extra)) freeobject(c->extra);
    }
    sysmem_freeptr(c);
    return RUX_ERR_NONE;
}

}  // extern "C"
