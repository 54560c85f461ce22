// The patch cord's life: making it from its saved entry or from its two ends, connecting it in
// the kernel, and freeing it. Geometry and painting are in jpatchline_geometry.cpp, the
// class's attributes and messages in jpatchline_class.cpp.
#include "jpatchline.h"

#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/containers/dictionary.h"
#include "kernel/containers/linklist.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_cordindex.h"
#include "patcher/document/jpatcher_notify.h"
#include "jpatchline_internal.h"
#include "patcher/files/jpatcher_readpass.h"
#include "patcher/document/jpatcher_spatial.h"

namespace rux {

namespace {

// A box given as an object: only a live box of the patcher itself.
t_jbox *box_object(t_jpatcher *p, t_object *o) {
    // The pointer comes from a caller or a name table and may be stale, so it is tested for life
    // before its class is read. The class flag must then show a box before the cast, and a box of
    // another patcher gives null.
    if (!o || !object_isalive_valid(o)) return nullptr;
    t_class *c = object_class_of(o);
    if (!c || !(c->flags & CLASS_FLAG_UIOBJECT)) return nullptr;
    auto *b = reinterpret_cast<t_jbox *>(o);
    return reinterpret_cast<t_jpatcher *>(b->patcher) == p ? b : nullptr;
}

// A box named by an id (translated through the id map of the contents being read), else by a
// scripting name.
t_jbox *box_named(t_jpatcher *p, t_symbol *id) {
    if (!p || !id) return nullptr;
    // Contents being read may carry ids that were changed on the way in. An id without an entry in
    // the map is looked up as it stands.
    if (p->idmap) {
        t_symbol *got = nullptr;
        if (dictionary_getsym(p->idmap, id, &got) == RUX_ERR_NONE && got) id = got;
    }
    if (t_jbox *b = jpatcher_boxwithid(p, id)) return b;
    t_object *named = nullptr;
    // The name table holds plain objects, so a hit goes through the same tests as an object given
    // by a caller.
    if (p->nametable && hashtab_lookup(p->nametable, id, &named) == RUX_ERR_NONE) return box_object(p, named);
    return nullptr;
}

// A default End has no box and index 0; that is also what an absent end comes back as.
struct End {
    t_jbox *box = nullptr;
    long index = 0;
    bool given = false;
};

// An end given by a caller: a box (object) or a box id (symbol), then a long index.
End end_from(t_jpatcher *p, long ac, const t_atom *av) {
    End e;
    // jpatchline_new passes its count less the atoms before this end, so the count can be zero or
    // negative when the end was left out. With three atoms in all, the destination gets 0 and
    // stays empty.
    if (ac < 2 || !av) return e;
    e.given = true;
    if (av->a_type == A_OBJ) e.box = box_object(p, av->a_w.w_obj);
    else if (av->a_type == A_SYM) e.box = box_named(p, av->a_w.w_sym);
    e.index = atom_getlong(av + 1);
    return e;
}

// The first two atoms of an end entry (box id and index). A list read from a file is read as it
// is held, its id text taken as the symbol a fetch would turn it into (the entry goes once the
// cord is made); any other value is fetched.
bool end_atoms(t_dictionary *d, t_symbol *key, t_atom out[2]) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_plainlist(d, key, &ac, &av)) {
        if (ac < 2 || !av) return false;
        for (int i = 0; i < 2; ++i) {
            out[i] = av[i];
            if (av[i].a_type == kPlainText) atom_setsym(out + i, gensym(plain_text(av[i])));
        }
        return true;
    }
    if (dictionary_getatoms(d, key, &ac, &av) != RUX_ERR_NONE || ac < 2 || !av) return false;
    out[0] = av[0];
    out[1] = av[1];
    return true;
}

// An end of a saved cord: [box id, index]. A document names a box by its id only; anything else
// it holds there (an array, a dictionary) is no box, and the cord is refused, told to the pass.
End end_from_entry(t_jpatcher *p, t_dictionary *d, t_symbol *key, bool *refused) {
    t_atom av[2];
    // An entry without this key is not a refusal: the empty End lets the cord be made with its
    // other end alone.
    if (!end_atoms(d, key, av)) return End();
    End e;
    e.given = true;
    std::string why;
    const bool number = av[1].a_type == A_LONG || av[1].a_type == A_FLOAT;
    // Long and float indices share one range test as doubles. 2.7 becomes 2, while -0.5 is refused
    // before any truncation. The upper bound is the largest int32_t, the type the cord stores;
    // written as a negated comparison, the test also refuses NaN.
    const double index = av[1].a_type == A_LONG ? static_cast<double>(av[1].a_w.w_long) : number ? av[1].a_w.w_float : 0;
    if (av[0].a_type != A_SYM) {
        why = std::string("its ") + key->name + " is not a box id";
    } else if (!number) {
        why = std::string("its ") + key->name + " index is not a number";
    } else if (index < 0) {
        why = std::string("its ") + key->name + " index is negative";
    } else if (!(index <= 2147483647.0)) {
        why = std::string("its ") + key->name + " index is out of range";
    } else if (!(e.box = box_named(p, av[0].a_w.w_sym))) {
        why = std::string("no box \"") + av[0].a_w.w_sym->name + "\" for its " + key->name;
    } else {
        e.index = static_cast<long>(index);
        return e;
    }
    *refused = true;
    // During a document read the pass takes the reason; at other times it is posted at once under
    // the document's name.
    if (ReadPass *pass = ReadPass::of(p)) pass->cord_refused(why.c_str());
    else error("%s: patch cord not made: %s", jpatcher_documentname(p).c_str(), why.c_str());
    return e;
}

// Tells the source's object and then the destination's about the cord, handing both the same
// arguments. An object without the method is passed over, and one that is wired to itself is told
// twice.
void patchlineupdate(t_jpatchline *x, long connected) {
    t_object *src = x->box1 ? x->box1->object : nullptr;
    t_object *dst = x->box2 ? x->box2->object : nullptr;
    for (t_object *o : {src, dst}) {
        if (!o || !object_isalive_valid(o)) continue;
        if (t_method m = zgetfn(o, PATCHER_SYM("patchlineupdate")))
            m(o, x, reinterpret_cast<void *>(connected), src, reinterpret_cast<void *>(static_cast<intptr_t>(x->outletnum)),
              dst, reinterpret_cast<void *>(static_cast<intptr_t>(x->inletnum)));
    }
}

// Order matters here. Ending a probe finds its method through the stored outlet, and the objects
// are told while the cord still knows its ends. The kernel connection is removed if both outlet
// and inlet are still alive, as either may have gone with its box. Clearing the connected mark
// makes a second call do nothing.
void disconnect(t_jpatchline *x) {
    if (!x->connected || !x->box1 || !x->box2) return;
    if (x->probing) object_method(x, PATCHER_SYM("endprobe"));
    patchlineupdate(x, 0);
    if (x->outlet && object_isalive(x->outlet) && x->inlet && object_isalive(x->inlet)) outlet_rm(x->outlet, x->inlet);
    x->connected = 0;
    x->outlet = nullptr;
    x->inlet = nullptr;
}

}  // namespace

void jpatchline_free(t_jpatchline *x) {
    // This comes first, while the boxes, outlet and patcher are still set, because ending a probe
    // and telling the objects use them.
    disconnect(x);
    if (x->patcher && object_isalive_valid(x->patcher)) {
        jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("free"), &x->ob);
        // The list of a patcher that is being freed is left alone. Otherwise the cord is taken out
        // without being freed, since it is already on its way out.
        if (!x->patcher->freeing && x->patcher->lines) linklist_chuckitem(x->patcher->lines, x);
        jpatcher_cordindex_remove(x->patcher, x);
        jpatcher_spatial_cordremoved(x->patcher, x);
        // The patcher's pointer to its last cord would dangle if it still named this one.
        if (x->patcher->lastcord == &x->ob) x->patcher->lastcord = nullptr;
    }
    sysmem_freeptr(x->midpoints);
    x->midpoints = nullptr;
    if (x->path) jgraphics_path_destroy(x->path);
    x->path = nullptr;
    if (x->wiretap) object_free(x->wiretap);
    x->wiretap = nullptr;
}

// The atoms are the patcher, then either a saved entry or the two ends as box, outlet, box, inlet.
// Both ends are settled before anything is allocated, so a refusal there leaves nothing to undo.
// One usable end is enough: the cord is then made unconnected, and jpatchline_complete or
// jpatchline_takebox can fill in the rest.
void *jpatchline_new(t_symbol *, long argc, t_atom *argv) {
    if (argc <= 0 || !argv) return nullptr;
    if (argv[0].a_type != A_OBJ || !argv[0].a_w.w_obj) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    auto *p = reinterpret_cast<t_jpatcher *>(argv[0].a_w.w_obj);
    t_dictionary *d = nullptr;
    End src, dst;
    if (argc > 1 && atomisdictionary(argv + 1)) {
        d = reinterpret_cast<t_dictionary *>(argv[1].a_w.w_obj);
        bool refused = false;
        src = end_from_entry(p, d, PATCHER_SYM("source"), &refused);
        if (refused) return nullptr;
        // Indices count from 0: index 2 on a box with two outlets gives 3 > 2 and is reported.
        // This just posts; with both boxes present, jpatchline_plugin decides whether the
        // connection can be made. A bogus box is exempt because its missing outlets are made on
        // demand.
        if (src.box && !src.box->bogus && src.index + 1 > jbox_outletcount(src.box))
            object_error(&src.box->header, "jpatchline_new: index out of range");
        dst = end_from_entry(p, d, PATCHER_SYM("destination"), &refused);
        if (refused) return nullptr;
    } else {
        src = end_from(p, argc - 1, argv + 1);
        if (src.box && !src.box->bogus && src.index + 1 > jbox_outletcount(src.box))
            object_error(&src.box->header, "jpatchline_new: index out of range");
        dst = end_from(p, argc - 3, argv + 3);
    }
    // A negative index is refused at an end that has a box, but allowed at the missing end, where
    // it means "no number yet". So box, 0, null, -1 makes a cord drawn from an outlet, and null,
    // -1, box, 0 one drawn from an inlet. With no box at either end there is no cord.
    if (src.box && src.index < 0) return nullptr;
    if (src.box && dst.box && dst.index < 0) return nullptr;
    if (!src.box && (!dst.box || dst.index < 0)) return nullptr;

    auto *x = static_cast<t_jpatchline *>(object_alloc(jpatchline_class()));
    if (!x) return nullptr;
    jpatchline_reserve(x, 10);
    x->patcher = p;
    x->box1 = src.box;
    x->outletnum = static_cast<int32_t>(src.index);
    x->box2 = dst.box;
    x->inletnum = static_cast<int32_t>(dst.index);
    x->outlet = src.box ? static_cast<t_outlet *>(jbox_getoutlet(src.box, src.index)) : nullptr;
    x->inlet = dst.box ? jbox_getinlet(dst.box, dst.index) : nullptr;
    x->straightthresh = 6.0;
    x->color = jpatchline_defaultcolor(x);
    x->defpaintmethod = gensym("");
    // Both ends are already in the cord, so no box is passed and the call just checks and
    // connects. It runs before the cord joins the list and the indexes, so a failed cord has no
    // entries to take back.
    if (src.box && dst.box && jpatchline_complete(x, nullptr, 0) != 0) {
        x->patcher = nullptr;  // never announced: nobody is told of its freeing
        object_free(x);
        return nullptr;
    }
    if (d) {
        // The saved values go through the attribute setters, so midpoints are snapped and the
        // colour mark is worked out as for any later change.
        for (const char *key : {"hidden", "color", "midpoints"}) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(d, gensym(key), &ac, &av) == RUX_ERR_NONE && ac > 0)
                object_attr_setvalueof(x, gensym(key), ac, av);
        }
    }
    jpatchline_choosepaintmethod(x);
    if (p->lines) {
        // New cords go to the front of the list. The cord index and the spatial index are kept in
        // step with it; a cord missing from them would not be found through its boxes.
        linklist_insertindex(p->lines, x, 0);
        jpatcher_cordindex_add(p, x);
        jpatcher_spatial_cordadded(p, x);
    }
    jpatcher_notifyviews_line(p, PATCHER_SYM("newobject"), &x->ob);
    t_atom_long id = 0, flags = 0;
    // A watchpoint is restored when both keys are there. It comes last because the message needs a
    // connected cord, and the views have by then been told that the cord exists.
    if (d && dictionary_getlong(d, gensym("watchpoint_id"), &id) == RUX_ERR_NONE &&
        dictionary_getlong(d, gensym("watchpoint_flags"), &flags) == RUX_ERR_NONE)
        object_method(x, PATCHER_SYM("addwiretap"), reinterpret_cast<void *>(static_cast<intptr_t>(id)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(flags)));
    return x;
}

// Fills in whichever end is missing: with a source present the box becomes the destination,
// otherwise the source. A null box means that both ends are already set. It leaves 0 on success
// and -1 once a failure has been posted.
long jpatchline_complete(t_jpatchline *x, t_jbox *box, long index) {
    if (x->connected) {
        error("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    if (box) {
        // A cord already in the patcher is filed under the box that completes it too.
        const bool filed = x->patcher && jpatcher_cordindex_remove(x->patcher, x);
        // The old entry is taken out before the ends change and put back after, since the index
        // files a cord under its boxes. A cord that was not filed, as during jpatchline_new, is
        // not filed here either.
        if (filed) jpatcher_spatial_cordremoved(x->patcher, x);
        if (x->box1) {
            x->box2 = box;
            x->inletnum = static_cast<int32_t>(index);
        } else {
            x->box1 = box;
            x->outletnum = static_cast<int32_t>(index);
        }
        if (filed) {
            jpatcher_cordindex_add(x->patcher, x);
            jpatcher_spatial_cordadded(x->patcher, x);
        }
    }
    if (!x->box1 || !x->box2) {
        error("jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    // A bogus box may lack the inlet at this point, because jpatchline_plugin makes it.
    if (!jbox_getinlet(x->box2, x->inletnum) && !x->box2->bogus) {
        error("jpatchline_completeconnection: index out of range.");
        return -1;
    }
    return jpatchline_plugin(x);
}

void jpatchline_letgoofbox(t_jpatchline *x) {
    if (!x || (x->box1 && x->box2)) return;
    if (x->patcher && jpatcher_cordindex_remove(x->patcher, x)) jpatcher_spatial_cordremoved(x->patcher, x);
    // The outlet and inlet numbers stay as they are: jpatchline_takebox uses them to tell which
    // end was let go and to find its new outlet or inlet.
    x->box1 = x->box2 = nullptr;
    x->outlet = nullptr;
    x->inlet = nullptr;
}

bool jpatchline_takebox(t_jpatchline *x, t_jbox *box) {
    if (!x || !box || x->box1 || x->box2) return false;
    // Drawn from an outlet the cord has no inlet number yet, and the other way round.
    const bool fromoutlet = x->inletnum < 0;
    // Looked up before any field changes, so a box without that number leaves the cord untouched.
    // For example, outletnum 1 and inletnum -1 ask the new box for its second outlet.
    void *end = fromoutlet ? jbox_getoutlet(box, x->outletnum) : jbox_getinlet(box, x->inletnum);
    if (!end) return false;
    if (fromoutlet) {
        x->box1 = box;
        x->outlet = static_cast<t_outlet *>(end);
    } else {
        x->box2 = box;
        x->inlet = end;
    }
    if (x->patcher && x->patcher->lines) {
        jpatcher_cordindex_add(x->patcher, x);
        jpatcher_spatial_cordadded(x->patcher, x);
    }
    jpatchline_invalidate(x);
    return true;
}

long jpatchline_completeconnection(t_jpatchline *x, t_jbox *box, long index) {
    if (jpatchline_complete(x, box, index) != 0) return -1;
    jpatchline_choosepaintmethod(x);
    return 0;
}

// Finds both connection points, joins them in the kernel, and only then marks the cord connected.
// The outlet and inlet fields are cleared first, so each failure leaves them null and disconnect
// has nothing to remove. Error texts count from 1, so outletnum 0 is reported as outlet 1.
long jpatchline_plugin(t_jpatchline *x) {
    if (!x->box1 || !x->box2) return -1;
    x->outlet = nullptr;
    x->inlet = nullptr;
    auto *outlet = static_cast<t_outlet *>(jbox_getoutlet(x->box1, x->outletnum));
    // A bogus box gets the outlet it lacks, so a saved cord to it can still be connected; the
    // inlet below is treated the same way.
    if (!outlet && x->box1->bogus) outlet = static_cast<t_outlet *>(jbox_makeoutlet(x->box1, x->outletnum));
    if (!outlet) {
        error("jpatchline_plugin: box missing outlet number %ld", static_cast<long>(x->outletnum) + 1);
        return -1;
    }
    void *inlet = jbox_getinlet(x->box2, x->inletnum);
    if (!inlet && x->box2->bogus) inlet = jbox_makeinlet(x->box2, x->inletnum);
    if (!inlet) {
        error("jpatchline_plugin: box missing inlet number %ld", static_cast<long>(x->inletnum) + 1);
        return -1;
    }
    if (outlet_add(outlet, inlet) != 0) {
        // A box may have no object of its own, and then its header stands in for naming the class
        // and posting the error.
        t_object *dstobj = x->box2->object ? x->box2->object : &x->box2->header;
        object_error(x->box1->object ? x->box1->object : &x->box1->header, "error connecting outlet %ld to %s inlet %ld",
                     static_cast<long>(x->outletnum) + 1, object_classname(dstobj)->name,
                     static_cast<long>(x->inletnum) + 1);
        return -1;
    }
    x->connected = 1;
    x->outlet = outlet;
    x->inlet = inlet;
    jpatchline_choosepaintmethod(x);
    // While a document's cords are read, each outlet is put in order once, after the last.
    if (ReadPass *pass = x->patcher ? ReadPass::of(x->patcher) : nullptr) pass->sort_later(outlet);
    else jbox_sortconnections(outlet);
    jpatchline_snapends(x);
    jpatchline_invalidate(x);
    // The objects are told last, when the cord is marked connected and its outlet, inlet and end
    // points are up to date.
    patchlineupdate(x, 1);
    return 0;
}

// The stored pointer identifies the inlet and the number follows it. If an inlet is inserted in
// front of number 1, the same pointer is found at 2 and inletnum becomes 2. When it is not found,
// the old number stays and an error is posted.
void jpatchline_updateinletnum(t_jpatchline *x, long notify) {
    if (!x->box2 || !x->inlet) return;
    const long count = jbox_inletcount(x->box2);
    for (long i = 0; i < count; ++i)
        if (jbox_getinlet(x->box2, i) == x->inlet) {
            x->inletnum = static_cast<int32_t>(i);
            if (notify) jpatchline_invalidate(x);
            return;
        }
    error("jpatchline_updateinletnum: inlet not found");
}

// The same search at the source end; a cord without a box or a stored outlet there is left alone.
void jpatchline_updateoutletnum(t_jpatchline *x, long notify) {
    if (!x->box1 || !x->outlet) return;
    const long count = jbox_outletcount(x->box1);
    for (long i = 0; i < count; ++i)
        if (jbox_getoutlet(x->box1, i) == x->outlet) {
            x->outletnum = static_cast<int32_t>(i);
            if (notify) jpatchline_invalidate(x);
            return;
        }
    error("jpatchline_updateoutletnum: outlet not found");
}

t_symbol *outlet_resolvetype(t_outlet *outlet, long *index, t_object **owner) {
    // Pass-through links: an inlet whose messages the outlet passes on; the search moves to the
    // first outlet that feeds that inlet.
    while (outlet && outlet->chainedinlet) {
        t_inlet *in = outlet->chainedinlet;
        if (!is_inlet(in)) return nullptr;
        t_outlet *source = nullptr;
        // The incoming list can hold entries that are not outlets, so each one is tested. The
        // first outlet found ends the scan; an inlet that no outlet feeds has no type to give.
        for (t_dll *d = in->incoming; d && !source; d = d->next)
            if (d->data2 && is_outlet(d->data2)) source = static_cast<t_outlet *>(d->data2);
        if (!source) return nullptr;
        outlet = source;
    }
    if (!outlet) return nullptr;
    if (index || owner) {
        long n = 0;
        t_object *o = outlet->owner;
        // The index is the number of outlets ahead of this one in its owner's list, so the first
        // gives 0. It belongs to the outlet reached through the links, which may sit on another
        // object than the one asked about.
        for (t_outlet *k = o ? o->outlets : nullptr; k && k != outlet; k = k->next) ++n;
        if (index) *index = n;
        if (owner) *owner = o;
    }
    return outlet->type;
}

// An outlet whose links lead nowhere, or which has no type, falls through to the inlet's own type.
t_symbol *jpatchline_gettype(t_jpatchline *x) {
    if (x->outlet)
        if (t_symbol *type = outlet_resolvetype(x->outlet, nullptr, nullptr)) return type;
    if (x->inlet && is_inlet(x->inlet)) return static_cast<t_inlet *>(x->inlet)->type;
    return nullptr;
}

t_jpatchline *jpatcher_findline(t_jpatcher *p, t_jbox *box1, long outlet, t_jbox *box2, long inlet) {
    if (!p) return nullptr;
    // Through the cords of either end when there is one, else every cord.
    t_jbox *end = box1 ? box1 : box2;
    // All four values must match, nulls included, so a cord with one end can be found by passing
    // null for the other. A given box narrows the search to its own cords.
    for (t_jpatchline *l : end ? jpatcher_cordsof(p, end) : jpatcher_items<t_jpatchline>(p->lines)) {
        if (l->box1 == box1 && l->outletnum == outlet && l->box2 == box2 && l->inletnum == inlet) return l;
    }
    return nullptr;
}

}  // namespace rux
