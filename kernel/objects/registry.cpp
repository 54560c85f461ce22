// Registration of objects by name, attachment of clients, and notification. The state lives in
// three hash tables (the namespace directory, one table per namespace, the pointer map) and in
// the registration slots of each object's obex record.
#include <cstring>

#include "rux_class.h"
#include "rux_critical.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/startup/main.h"
#include "obex.h"
#include "object_internal.h"
#include "critical.h"
#include "registry.h"
#include "unique.h"

namespace rux {

namespace {

// One record per registered name, stored in the table of its namespace. `ob` must stay first,
// since the tables hand back a t_object pointer that is cast to the record. `clients` is null
// until someone attaches.
struct t_reg_object {
    t_object ob;
    t_symbol *name;
    t_object *object;
    long refcount;
    t_hashtab *clients;
};

// The way back from an object to its name, stored in g_pointers. It must be added and removed
// together with the t_reg_object, or lookups by name and by pointer disagree.
struct t_reg_object_pmap {
    t_object ob;
    t_object *object;
    t_symbol *name;
    t_symbol *name_space;
};

// Bits of `regflags` in the obex record. A registered object with clients has 0x6, and one that
// also listens to itself has 0x7.
constexpr int32_t kRegistered = 0x2;
constexpr int32_t kSelfAttached = 0x1;
constexpr int32_t kClientsAttached = 0x4;

t_class *g_reg_class = nullptr;
t_class *g_pmap_class = nullptr;
// Maps a namespace symbol to the table of that namespace. Null until registry_init has run, which
// makes lookups come back empty.
t_hashtab *g_directory = nullptr;
// Keyed by the object's address, cast to the symbol type that the table takes as key.
t_hashtab *g_pointers = nullptr;

t_symbol *sym(const char *s) { return gensym(s); }

void *reg_object_free(t_reg_object *x);

// The cached "notify" method of an object.
t_method notify_method(void *x) {
    // With an obex record the method is searched once and the answer kept. An object without one
    // is searched at every call.
    t_obex_record *r = obex_record(x);
    if (!r) {
        t_messlist *m = object_valid(x) ? class_findmethod(object_class_of(x), sym("notify")) : nullptr;
        return m ? m->fun : nullptr;
    }
    if (r->notifymethod == reinterpret_cast<void *>(kNotifyUnresolved)) {
        t_method m = object_getmethod(x, sym("notify"));
        r->notifymethod = m == nothing_method() ? nullptr : reinterpret_cast<void *>(m);
    }
    return reinterpret_cast<t_method>(r->notifymethod);
}

// The table walk passes a single argument to its callback, so the message travels in this bundle,
// which lives on the sender's stack during the walk.
struct NotifyArgs {
    t_symbol *name;
    t_symbol *msg;
    void *sender;
    void *data;
};

// The client table holds plain pointers, and a client may have been freed without detaching, so it
// is tested before use.
void *notify_client(t_hashtab_entry *e, NotifyArgs *a) {
    void *client = e->value;
    if (!object_isalive_valid(client)) return nullptr;
    if (t_method m = notify_method(client)) m(client, a->name, a->msg, a->sender, a->data);
    return nullptr;
}

// Runs when a record is freed and tells the clients "free". Code that wants a record to go quietly
// must take the client table out of it first, since a null table ends this at once.
void *reg_object_free(t_reg_object *x) {
    if (!x->clients) return nullptr;
    critical_enter(nullptr);
    NotifyArgs args{x->name, sym("free"), x->object, nullptr};
    hashtab_funall(x->clients, reinterpret_cast<t_method>(notify_client), &args);
    // Marks the entries as references, so freeing the table leaves the clients themselves alone.
    hashtab_flags(x->clients, ITEM_FLAG_REFERENCE);
    freeobject(x->clients);
    x->clients = nullptr;
    critical_exit(nullptr);
    return nullptr;
}

t_reg_object *reg_object_new(t_symbol *name, t_object *object) {
    auto *x = static_cast<t_reg_object *>(object_alloc(g_reg_class));
    if (!x) return nullptr;
    x->name = name;
    x->object = object;
    // Counts the registration that makes the record.
    x->refcount = 1;
    x->clients = nullptr;
    return x;
}

// Null for an unknown namespace as well as for an unknown name; it does not make the namespace
// table.
t_reg_object *record_of(t_symbol *name_space, t_symbol *name) {
    t_hashtab *table = reg_object_namespace_lookup(name_space);
    t_object *rec = nullptr;
    if (table) hashtab_lookup(table, name, &rec);
    return reinterpret_cast<t_reg_object *>(rec);
}

// Accepts 'u' followed by exactly nine digits: "u123456789" passes, "u12345678" fails on its
// terminator at index 9 and "u1234567890" at index 10. The loop stops at the first character that
// is no digit, so a short name is not read past its end.
bool is_unique_name(t_symbol *s) {
    const char *n = s->name;
    if (n[0] != 'u') return false;
    for (int i = 1; i <= 9; ++i)
        if (n[i] < '0' || n[i] > '9') return false;
    return n[10] == 0;
}

t_hashtab *namespace_table(t_symbol *name_space, bool make) {
    if (!g_directory) return nullptr;
    t_object *table = nullptr;
    if (hashtab_lookup(g_directory, name_space, &table) == RUX_ERR_NONE) return reinterpret_cast<t_hashtab *>(table);
    if (!make) return nullptr;
    // These three namespaces start with a large table.
    bool big = name_space == sym("box") || name_space == sym("nobox") || name_space == sym("pixmo");
    t_hashtab *fresh = hashtab_new(big ? 1999 : 0);
    if (fresh) hashtab_store(g_directory, name_space, reinterpret_cast<t_object *>(fresh));
    return fresh;
}

// The name kept in the object's record lets object_notify reach the clients without going through
// the pointer map.
void set_registration(t_object *x, t_symbol *name_space, t_symbol *name) {
    if (t_obex_record *r = obex_record(x)) {
        r->regflags |= kRegistered;
        r->regnamespace = name_space;
        r->regname = name;
    }
}

void clear_registration(t_object *x) {
    if (t_obex_record *r = obex_record(x)) {
        r->regflags &= ~kRegistered;
        r->regnamespace = nullptr;
        r->regname = nullptr;
    }
}

// Takes the client table from the record without telling the clients anything.
t_hashtab *take_clients(t_reg_object *rec) {
    t_hashtab *clients = rec->clients;
    rec->clients = nullptr;
    return clients;
}

void free_client_table(t_hashtab *clients) {
    if (!clients) return;
    hashtab_flags(clients, ITEM_FLAG_REFERENCE);
    freeobject(clients);
}

// The name given back: a unique name waits in the pool for reuse.
void give_back(t_symbol *name) {
    if (!is_unique_name(name)) return;
    unique_giveback(name);
    if (main_debugswitch) post("object_unregister: slating unique sym %s for reuse", name->name);
}

// Whether unregistering the object would end its registration: its last registration, and no
// retain beyond its own.
bool last_registration(t_object *o, t_reg_object *rec) {
    // With one registration and one retain this is true; one retain more (count 2) makes it false,
    // because someone else still holds the object. Without an obex record the registration count
    // alone decides.
    t_obex_record *r = obex_record_unsettled(o);
    return rec && rec->refcount <= 1 && (!r || r->retaincount.load() <= 1);
}

// The object leaves its name for another while it lives: nothing is freed, so no one hears
// "free"; its clients are answered, to be attached under the new name.
t_hashtab *leave_name(t_object *o, t_symbol *name_space, t_symbol *name, t_reg_object *rec) {
    // The clients must be taken before the name is deleted from its table, because that frees the
    // record and a record with clients tells them "free". Afterwards `rec` is gone and the caller
    // owns the returned table, which may be null.
    t_hashtab *clients = take_clients(rec);
    clear_registration(o);
    hashtab_delete(g_pointers, reinterpret_cast<t_symbol *>(o));
    if (t_hashtab *table = reg_object_namespace_lookup(name_space)) hashtab_delete(table, name);
    give_back(name);
    return clients;
}

}  // namespace

t_rux_err registry_init() {
    // The directory doubles as the mark that set-up was done, so a second call changes nothing.
    if (g_directory) return RUX_ERR_NONE;
    g_reg_class = class_new("reg_object", nullptr, reinterpret_cast<t_method>(reg_object_free), sizeof(t_reg_object),
                            nullptr, 0);
    g_pmap_class = class_new("reg_object_pmap", nullptr, nullptr, sizeof(t_reg_object_pmap), nullptr, 0);
    class_register(sym("nobox"), g_reg_class);
    class_register(sym("nobox"), g_pmap_class);
    g_directory = hashtab_new(0);
    if (!g_directory) {
        error("couldn't make registered object namespace");
        return RUX_ERR_GENERIC;
    }
    g_pointers = hashtab_new(3499);
    return g_pointers ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Does not make the namespace, unlike object_findregistered.
RUX_API t_hashtab *reg_object_namespace_lookup(t_symbol *name_space) {
    return name_space ? namespace_table(name_space, false) : nullptr;
}

// `x` serves as a key and is not read here. On failure the output arguments keep their values;
// `name_space` may be null when just the name is wanted.
RUX_API t_rux_err object_findregisteredbyptr(t_symbol **name_space, t_symbol **s, void *x) {
    if (!x || !s || !g_pointers) return RUX_ERR_GENERIC;
    t_object *entry = nullptr;
    if (hashtab_lookup(g_pointers, reinterpret_cast<t_symbol *>(x), &entry) != RUX_ERR_NONE || !entry)
        return RUX_ERR_GENERIC;
    auto *pmap = reinterpret_cast<t_reg_object_pmap *>(entry);
    *s = pmap->name;
    if (name_space) *name_space = pmap->name_space;
    return RUX_ERR_NONE;
}

// Makes the namespace table if it is missing. The object is returned without an extra retain.
RUX_API void *object_findregistered(t_symbol *name_space, t_symbol *s) {
    if (!s || s == sym("") || !name_space) return nullptr;
    t_hashtab *table = namespace_table(name_space, true);
    t_object *rec = nullptr;
    if (!table || hashtab_lookup(table, s, &rec) != RUX_ERR_NONE || !rec) return nullptr;
    return reinterpret_cast<t_reg_object *>(rec)->object;
}

// Returns the object that now holds the name, which need not be `x`: if the name is taken by an
// object of the same class, that one is returned and `x` may have been freed. Callers must go on
// with the returned pointer. Null means that nothing was registered.
RUX_API void *object_register(t_symbol *name_space, t_symbol *s, void *x) {
    if (!x) return nullptr;
    auto *o = static_cast<t_object *>(x);
    if (!object_obex_enforce(o)) cpost("trying to register object, but no obex pointer\n");
    // Registering under the empty name means giving the registration up.
    if (s == sym("")) {
        object_unregister(o);
        return o;
    }
    if (!s) s = symbol_unique();
    if (!name_space) name_space = sym("nobox");
    if (main_debugswitch)
        post("registering: %s in %lx", s->name, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(name_space)));
    t_hashtab *table = namespace_table(name_space, true);
    if (!table) return nullptr;
    // Held until return, so that finding the name free and taking it are one step for other
    // threads using the same lock.
    CriticalGuard guard(nullptr);

    bool still_registered = false;
    t_hashtab *clients = nullptr;  // of the name the object leaves for this one
    t_symbol *old_ns = nullptr, *old_name = nullptr;
    t_object *existing = nullptr;
    if (object_findregisteredbyptr(&old_ns, &old_name, o) == RUX_ERR_NONE) {
        if (old_ns != name_space) {
            error("object_register: object already registered in %s, cannot reregister in %s", old_ns->name,
                  name_space->name);
            return nullptr;
        }
        // The same name again raises both the retain count and the registration count. Each has to
        // be paid back by object_unregister: after two registrations the first call leaves one and
        // the second ends it.
        if (old_name == s) {
            object_retain(o);
            if (t_reg_object *rec = record_of(name_space, s)) ++rec->refcount;
            return o;
        }
        // Its last registration: given a new name while it lives, the object keeps its clients,
        // which go on hearing it under that name; nothing is freed, so no one hears "free". When
        // the name is taken the object is freed below, its registration with it (it and its
        // clients hear "free" once, as it goes). With registrations left, they are counted down
        // and a copy of it takes the name.
        t_reg_object *old = record_of(old_ns, old_name);
        if (last_registration(o, old)) {
            if (hashtab_lookup(table, s, &existing) != RUX_ERR_NONE || !existing)
                clients = leave_name(o, old_ns, old_name, old);
        } else {
            // An error from object_unregister means that registrations or retains are left, so the
            // object has to keep living under its old name.
            still_registered = object_unregister(o) != RUX_ERR_NONE;
        }
    }

    // The lookup above may have filled this in, so it is cleared before the name is looked up
    // again.
    existing = nullptr;
    if (hashtab_lookup(table, s, &existing) == RUX_ERR_NONE && existing) {
        auto *rec = reinterpret_cast<t_reg_object *>(existing);
        // Sharing a name is for objects of the same class. Otherwise the newcomer is freed, and
        // the caller's pointer with it.
        if (object_classname(rec->object) != object_classname(o)) {
            freeobject(o);
            return nullptr;
        }
        // The object already there is shared, so the newcomer is not needed, unless it is still
        // registered under its old name and others count on it.
        if (!still_registered) freeobject(o);
        object_retain(rec->object);
        ++rec->refcount;
        return rec->object;
    }

    // An object has one name at a time, so while the old registrations stand a copy made by its
    // "newcopy" method takes the new one.
    if (still_registered) {
        o = static_cast<t_object *>(object_method(o, sym("newcopy")));
        if (!o) return nullptr;
        object_obex_enforce(o);
    }
    t_reg_object *rec = reg_object_new(s, o);
    if (!rec) {
        free_client_table(clients);
        return nullptr;
    }
    // Clients carried over from the old name go on being notified: clear_registration leaves the
    // kClientsAttached bit alone.
    rec->clients = clients;
    hashtab_store(table, s, &rec->ob);
    set_registration(o, name_space, s);
    auto *pmap = static_cast<t_reg_object_pmap *>(object_alloc(g_pmap_class));
    // Without this entry the object is found by name but not by pointer.
    if (pmap) {
        pmap->object = o;
        pmap->name = s;
        pmap->name_space = name_space;
        hashtab_store(g_pointers, reinterpret_cast<t_symbol *>(o), &pmap->ob);
    } else {
        error("object_register: could not create pointer map object for %s", s->name);
    }
    return o;
}

// RUX_ERR_NONE means that no registration is left, also when there was none or the object is dead.
// RUX_ERR_GENERIC means that it is still registered, which object_register relies on. The object
// itself is not freed here.
RUX_API t_rux_err object_unregister(void *x) {
    if (!object_isalive_valid(x)) return RUX_ERR_NONE;
    auto *o = static_cast<t_object *>(x);
    bool used_up = object_released(o);
    t_obex_record *r = obex_record_unsettled(o);
    t_symbol *name_space = nullptr, *name = nullptr;
    if (r && (r->regflags & kRegistered) && object_findregisteredbyptr(&name_space, &name, o) == RUX_ERR_NONE) {
        CriticalGuard guard(nullptr);
        t_hashtab *table = reg_object_namespace_lookup(name_space);
        t_object *found = nullptr;
        if (table && hashtab_lookup(table, name, &found) == RUX_ERR_NONE && found) {
            auto *rec = reinterpret_cast<t_reg_object *>(found);
            // Replaces the earlier answer of object_released, which counts for objects found to be
            // unregistered.
            used_up = object_release_nofree(o);
            --rec->refcount;
            if (main_debugswitch)
                post("unregistering: %s in %lx. ref count now %ld", name->name,
                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(name_space)), rec->refcount);
            // Both counts must run out. With two registrations the count goes from 2 to 1 and the
            // name stays.
            if (!used_up || rec->refcount > 0) return RUX_ERR_GENERIC;
            // Read before the notification, since a client may detach while it is told and so
            // clear the bit.
            const bool told = (r->regflags & kClientsAttached) != 0;
            // Must come before the registration is cleared, because object_notify finds the
            // clients through the name in the object's record.
            object_notify(o, sym("free"), nullptr);
            // Told once: the record's free would tell them again.
            if (told) free_client_table(take_clients(rec));
            clear_registration(o);
            hashtab_delete(g_pointers, reinterpret_cast<t_symbol *>(o));
            // Frees the record, so `rec` must not be used after this.
            hashtab_delete(table, name);
            give_back(name);
            return RUX_ERR_NONE;
        }
    }
    // An object can listen to itself without being registered (object_selfnotify_on) and then
    // still hears "free".
    if (used_up && r && (r->regflags & kSelfAttached)) object_notify(o, sym("free"), nullptr);
    return RUX_ERR_NONE;
}

// Returns the registered object, or null if nothing has that name. An object attaching to itself
// gets a flag instead of a table entry, so it is notified once and keeps no pointer to itself.
RUX_API void *object_attach(t_symbol *name_space, t_symbol *s, void *client) {
    if (!client || !s || s == sym("")) return nullptr;
    t_reg_object *rec = record_of(name_space, s);
    if (!rec) return nullptr;
    t_obex_record *r = obex_record(rec->object);
    if (client == rec->object) {
        if (r) r->regflags |= kSelfAttached;
        return rec->object;
    }
    if (r) r->regflags |= kClientsAttached;
    // The table is made for the first client, as few bytes are spent on names that no one listens
    // to.
    if (!rec->clients) {
        rec->clients = hashtab_new(13);
        if (!rec->clients) return nullptr;
        hashtab_flags(rec->clients, ITEM_FLAG_REFERENCE);
        hashtab_store(rec->clients, static_cast<t_symbol *>(client), static_cast<t_object *>(client));
        return rec->object;
    }
    CriticalGuard guard(nullptr);
    t_object *already = nullptr;
    // A client that attaches twice is stored once, so it hears a message once and a single detach
    // removes it.
    if (hashtab_lookup(rec->clients, static_cast<t_symbol *>(client), &already) != RUX_ERR_NONE)
        hashtab_store(rec->clients, static_cast<t_symbol *>(client), static_cast<t_object *>(client));
    return rec->object;
}

RUX_API t_rux_err object_detach(t_symbol *name_space, t_symbol *s, void *client) {
    if (!client || !s || s == sym("")) return RUX_ERR_GENERIC;
    t_reg_object *rec = record_of(name_space, s);
    if (!rec) return RUX_ERR_GENERIC;
    t_obex_record *r = obex_record(rec->object);
    if (client == rec->object) {
        if (r) r->regflags &= ~kSelfAttached;
        return RUX_ERR_NONE;
    }
    if (!rec->clients) {
        if (r) r->regflags &= ~kClientsAttached;
        return RUX_ERR_GENERIC;
    }
    CriticalGuard guard(nullptr);
    hashtab_chuckkey(rec->clients, static_cast<t_symbol *>(client));
    // With the last client gone object_notify can skip the lookup. The empty table stays for the
    // next client.
    if (hashtab_getsize(rec->clients) == 0 && r) r->regflags &= ~kClientsAttached;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err object_attach_byptr(void *client, void *registeredobject) {
    t_symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, registeredobject) != RUX_ERR_NONE) {
        error("object_attach_byptr: %s is not registered. trying to attach %s", object_classname(registeredobject)->name,
              object_classname(client)->name);
        return RUX_ERR_GENERIC;
    }
    object_attach(name_space, name, client);
    return RUX_ERR_NONE;
}

// `name_space` matters just for an object that is not registered yet, which gets a unique name
// there. One already registered keeps its namespace and name.
RUX_API t_rux_err object_attach_byptr_register(void *client, void *object, t_symbol *name_space) {
    t_symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, object) != RUX_ERR_NONE) object_register(name_space, symbol_unique(), object);
    return object_attach_byptr(client, object);
}

RUX_API t_rux_err object_detach_byptr(void *client, void *registeredobject) {
    t_symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, registeredobject) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    object_detach(name_space, name, client);
    return RUX_ERR_NONE;
}

}  // extern "C"

namespace rux {
// Works without a registration; the object's "notify" method then receives a null name.
void object_selfnotify_on(void *x) {
    if (!object_isalive_valid(x)) return;
    if (t_obex_record *r = obex_record(x)) r->regflags |= kSelfAttached;
}
}  // namespace rux

extern "C" {

// The message goes first to the object itself, then to its clients, then to its box. An object
// without an obex record notifies no one and still answers RUX_ERR_NONE.
RUX_API t_rux_err object_notify(void *x, t_symbol *s, void *data) {
    if (!object_isalive_valid(x)) return RUX_ERR_GENERIC;
    auto *o = static_cast<t_object *>(x);
    if (t_obex_record *r = obex_record(o)) {
        if (r->regflags & kSelfAttached)
            if (t_method m = notify_method(o)) m(o, r->regname, s, o, data);
        if (r->regflags & kClientsAttached) {
            if (t_reg_object *rec = r->regname ? record_of(r->regnamespace, r->regname) : nullptr) {
                if (rec->clients) {
                    NotifyArgs args{r->regname, s, o, data};
                    hashtab_funall(rec->clients, reinterpret_cast<t_method>(notify_client), &args);
                }
            }
        }
        t_class *c = object_class_of(o);
        // A box class that is not a user interface object passes the message on to the object in
        // `box_slot`, whose own listeners hear it by the same path. The test against `o` stops an
        // object that is its own box from calling itself without end.
        if ((c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UIOBJECT) && r->box_slot && r->box_slot != o)
            object_notify(r->box_slot, s, data);
    }
    return RUX_ERR_NONE;
}

}  // extern "C"
