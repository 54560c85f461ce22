// The object box's creation and freeing.
#include "newobj.h"

#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_atombuf.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "kernel/attributes/attr_meta.h"
#include "kernel/containers/dictionary.h"
#include "kernel/containers/linklist.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher.h"
#include "patcher/cords/jpatchline.h"
#include "rux_jpatcher.h"
#include "newobj_internal.h"
#include "rux_patcher.h"

extern "C" {
char newobj_constructing = 0;
}

namespace rux {

namespace {

constexpr long kBoxFlags = 0x5C800;

t_symbol *first_word(t_jbox *b) {
    if (!b->textatoms || b->textatoms->a_argc < 1) return nullptr;
    const t_atom &a = b->textatoms->a_argv[0];
    return a.a_type == A_SYM ? a.a_w.w_sym : nullptr;
}

bool is_subpatcher_word(t_symbol *s) { return s == PATCHER_SYM("p") || s == PATCHER_SYM("patcher"); }

bool has_separator(t_jbox *b) {
    for (long i = 0; b->textatoms && i < b->textatoms->a_argc; ++i)
        if (b->textatoms->a_argv[i].a_type == A_COMMA || b->textatoms->a_argv[i].a_type == A_SEMI) return true;
    return false;
}

void **newest_slot() { return static_cast<void **>(PATCHER_SYM("g_rux_newest")->thing); }
void *newest() { return newest_slot() ? *newest_slot() : nullptr; }

bool holds_own_patcher(t_jbox *b, void *inner) {
    for (t_object *p = reinterpret_cast<t_object *>(b->patcher); p && inner; p = jpatcher_getparentpatcher(p))
        if (p == inner) return true;
    return false;
}

// What a legacy "newobj" line must not take as its object although the object maker made it last:
// the line wraps the object an earlier "#N" line made, and when something else was made in between
// (another box, a cord, a box's object), a second holder would free it a second time. (The box
// being made is never the newest: the maker records a box when its constructor has returned.)
// A patcher is taken only when it is the subpatcher the text just closed and nothing holds yet:
// never a document, another read's patcher, nor one a box or a bpatcher holds.
bool held_elsewhere(t_jbox *b, void *inner) {
    if (!inner) return false;
    t_class *c = object_class(inner);
    if (!c) return true;
    if (c->name == PATCHER_SYM("jpatcher")) return !loader_legacyloose(inner);
    if (c->flags & CLASS_FLAG_UIOBJECT) {
        auto *other = static_cast<t_jbox *>(inner);
        auto *p = reinterpret_cast<t_jpatcher *>(other->patcher);
        if (jpatcher_islisted(p, other)) return true;
    }
    if (c->name == PATCHER_SYM("jpatchline")) {
        t_jpatcher *p = static_cast<t_jpatchline *>(inner)->patcher;
        if (p && linklist_hasitem(p->lines, inner)) return true;
    }
    t_object *holder = nullptr;
    return object_obex_lookup(inner, PATCHER_SYM("#B"), &holder) == RUX_ERR_NONE && holder && holder != &b->header;
}

void set_newest(void *x) {
    if (newest_slot()) *newest_slot() = x;
}

// A binding of a symbol's thing for the length of a scope.
struct Bind {
    t_symbol *s;
    void *saved;
    Bind(t_symbol *sym, void *thing) : s(sym), saved(sym->thing) { s->thing = thing; }
    ~Bind() { s->thing = saved; }
};

// Evaluates saved messages with the patcher's arguments in place of their "$" arguments.
void eval_saved(t_jbox *b, t_dictionary *d, t_symbol *key, t_object *receiver) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_copyatoms(d, key, &ac, &av) != RUX_ERR_NONE || ac < 1) return;
    long pac = 0;
    t_atom *pav = nullptr;
    if (b->patcher) object_attr_getvalueof(b->patcher, PATCHER_SYM("arguments"), &pac, &pav);
    for (long i = 0; i < ac; ++i) atom_replacepoundarg(av + i, pac, pav, '$', 0, 0);
    sysmem_freeptr(pav);
    atoms_eval(av, ac, 0, nullptr, receiver);
    sysmem_freeptr(av);
}

// The saved attributes of the inner object, its frozen attributes and its attributes'
// attributes.
void apply_saved_attributes(t_object *o, t_dictionary *d) {
    t_object *sub = nullptr;
    for (const char *key : {"saved_object_attributes", "frozen_object_attributes"}) {
        if (dictionary_getdictionary(d, gensym(key), &sub) != RUX_ERR_NONE || !sub) continue;
        auto *attrs = reinterpret_cast<t_dictionary *>(sub);
        long count = 0;
        t_symbol **keys = nullptr;
        if (dictionary_getkeys(attrs, &count, &keys) != RUX_ERR_NONE) continue;
        for (long i = 0; i < count; ++i) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(attrs, keys[i], &ac, &av) != RUX_ERR_NONE) continue;
            object_attr_setvalueof(o, keys[i], ac, av);
            if (key[0] == 'f') object_attr_freeze(o, keys[i], 1);
        }
        dictionary_freekeys(attrs, count, keys);
    }
    t_dictionary *values = nullptr;
    if (dictionary_getdictionary(d, PATCHER_SYM("saved_object_attributes"), &sub) == RUX_ERR_NONE && sub)
        values = reinterpret_cast<t_dictionary *>(sub);
    sub = nullptr;
    if (dictionary_getdictionary(d, PATCHER_SYM("saved_attribute_attributes"), &sub) != RUX_ERR_NONE || !sub) return;
    auto *all = reinterpret_cast<t_dictionary *>(sub);
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(all, &count, &keys) != RUX_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        t_object *one = nullptr;
        if (!object_attr_get(o, keys[i]) || dictionary_getdictionary(all, keys[i], &one) != RUX_ERR_NONE || !one) continue;
        auto *meta = reinterpret_cast<t_dictionary *>(one);
        long mc = 0;
        t_symbol **mkeys = nullptr;
        if (dictionary_getkeys(meta, &mc, &mkeys) != RUX_ERR_NONE) continue;
        // Whether a parameter's name follows its scripting name decides what a saved name sets,
        // whatever order the keys come in: that setting goes first.
        t_symbol *const linknames = PATCHER_SYM("parameter_linknames");
        auto apply = [&](t_symbol *setting) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(meta, setting, &ac, &av) == RUX_ERR_NONE)
                object_attr_attr_setvalueof(o, keys[i], setting, ac, av);
        };
        if (dictionary_hasentry(meta, linknames)) apply(linknames);
        for (long k = 0; k < mc; ++k)
            if (mkeys[k] != linknames) apply(mkeys[k]);
        dictionary_freekeys(meta, mc, mkeys);
        // The value was set before the settings it depends on, in whatever order they were saved:
        // a parameter's type derives its range from the range settings, so set the type again,
        // then the value.
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(meta, PATCHER_SYM("parameter_type"), &ac, &av) == RUX_ERR_NONE)
            object_attr_attr_setvalueof(o, keys[i], PATCHER_SYM("parameter_type"), ac, av);
        if (values && dictionary_getatoms(values, keys[i], &ac, &av) == RUX_ERR_NONE) object_attr_setvalueof(o, keys[i], ac, av);
    }
    dictionary_freekeys(all, count, keys);
}

// The subpatcher of a "p" or "patcher" box: the saved patcher entry (with the parent's arguments
// for the time it is made), else a new visible unlocked patcher.
void make_subpatcher(t_jbox *b, t_dictionary *d) {
    t_object *entry = nullptr;
    t_dictionary *pd = nullptr;
    bool fresh = false;
    if (dictionary_getdictionary(d, PATCHER_SYM("patcher"), &entry) == RUX_ERR_NONE && entry) {
        pd = reinterpret_cast<t_dictionary *>(entry);
        long ac = 0;
        t_atom *av = nullptr;
        if (b->patcher && object_attr_getvalueof(b->patcher, PATCHER_SYM("arguments"), &ac, &av) == RUX_ERR_NONE && ac > 0)
            dictionary_appendatoms(pd, PATCHER_SYM("arguments"), ac, av);
        sysmem_freeptr(av);
    } else {
        pd = dictionary_sprintf("@visible 1 @locked 0");
        fresh = true;
    }
    if (!pd) return;
    t_atom a;
    atom_setobj(&a, pd);
    void *sub = object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatcher"), 1, &a);
    set_newest(sub);
    if (fresh) object_free(pd);
    else dictionary_deleteentry(pd, PATCHER_SYM("arguments"));
}

// A user-interface box named by the text takes the object box's place: its dictionary gets the
// class, the remaining words as attribute arguments, the position and the identity.
t_jbox *replace_by_ui(t_jnewobj *x, t_dictionary *d, t_symbol *classname) {
    t_jbox *b = &x->box;
    auto *patcher = reinterpret_cast<t_jpatcher *>(b->patcher);
    t_dictionary *nd = dictionary_new();
    if (!nd || !patcher) {
        if (nd) object_free(nd);
        object_free(x);
        return nullptr;
    }
    dictionary_appendsym(nd, PATCHER_SYM("ruxclass"), classname);
    if (b->textatoms && b->textatoms->a_argc > 1)
        attr_args_dictionary(nd, static_cast<short>(b->textatoms->a_argc - 1), b->textatoms->a_argv + 1);
    auto copy_position = [&](const char *position, const char *rect) {
        if (dictionary_hasentry(nd, gensym(position)) || dictionary_hasentry(nd, gensym(rect))) return;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(position), &ac, &av) == RUX_ERR_NONE && ac >= 2)
            dictionary_appendatoms(nd, gensym(position), 2, av);
        else if (dictionary_getatoms(d, gensym(rect), &ac, &av) == RUX_ERR_NONE && ac >= 2)
            dictionary_appendatoms(nd, gensym(position), 2, av);
    };
    copy_position("patching_position", "patching_rect");
    copy_position("presentation_position", "presentation_rect");
    for (const char *key : {"id", "varname", "hidden", "orderfront", "orderbefore", "presentation"}) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(key), &ac, &av) == RUX_ERR_NONE && ac > 0) dictionary_appendatoms(nd, gensym(key), ac, av);
    }
    if (t_class *c = class_findbyname(PATCHER_SYM("box"), classname)) dictionary_copyclassdefaults(c, nd);
    // The object box leaves first, so that the new box can take its id.
    object_free(x);
    t_atom a, rv;
    atom_setobj(&a, nd);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(patcher, PATCHER_SYM("newobject"), 1, &a, &rv);
    object_free(nd);
    return rv.a_type == A_OBJ ? reinterpret_cast<t_jbox *>(rv.a_w.w_obj) : nullptr;
}

bool is_ui_class(t_class *c) { return c && (c->flags & CLASS_FLAG_UIOBJECT); }

}  // namespace

void *jnewobj_new(t_symbol *, long argc, t_atom *argv) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    t_atom_long donewobj = 0, noeval = 0;
    dictionary_getlong(d, PATCHER_SYM("donewobj"), &donewobj);
    auto *x = static_cast<t_jnewobj *>(object_alloc(jnewobj_class()));
    if (!x) return nullptr;
    t_jbox *b = &x->box;
    Bind box_binding(PATCHER_SYM("#B"), x);
    x->bgcolor = {1, 1, 1, 1};
    if (jbox_new(b, kBoxFlags, argc, argv) != RUX_ERR_NONE) {
        jbox_ready(b);
        return x;
    }
    dictionary_getlong(d, PATCHER_SYM("noeval"), &noeval);
    if (!donewobj) set_newest(nullptr);
    t_symbol *word = first_word(b);

    if (!loader_jsondepth() && word) {
        t_class *c = class_findbyname(PATCHER_SYM("box"), word);
        if (is_ui_class(c) && c != object_class(x)) return replace_by_ui(x, d, word);
    }
    bool attempted = false;
    if (donewobj || !is_subpatcher_word(word)) {
        if (dictionary_hasentry(d, PATCHER_SYM("save"))) {
            Bind dict_binding(PATCHER_SYM("#D"), d);
            eval_saved(b, d, PATCHER_SYM("save"), nullptr);
            attempted = true;
        } else if (!donewobj) {
            if (has_separator(b)) {
                object_error(&b->header, "object box has comma or semicolon");
                attempted = true;
            } else if (!noeval && b->textatoms && b->textatoms->a_argc > 0) {
                Bind dict_binding(PATCHER_SYM("#D"), d);
                atoms_eval(b->textatoms->a_argv, b->textatoms->a_argc, 0, nullptr, objmaker());
                attempted = true;
            }
        } else {
            attempted = true;
        }
    } else {
        make_subpatcher(b, d);
        attempted = true;
    }
    if (attempted) {
        // A box never holds the patcher it lies in, nor one around it: that patcher would free
        // itself through the box. (Text that names a patcher already made, such as an older
        // "#N vpatcher" line inside a box while a paste hands over its patcher, gives a bogus box.)
        if (holds_own_patcher(b, newest()) || (donewobj && held_elsewhere(b, newest()))) set_newest(nullptr);
        if (!newest()) {
            typedmess(objmaker(), PATCHER_SYM("jbogus"), 0, nullptr);
            b->bogus = 1;
        }
        auto *inner = static_cast<t_object *>(newest());
        if (inner && is_ui_class(object_class(inner)) && word) {
            object_free(inner);
            set_newest(nullptr);
            return replace_by_ui(x, d, word);
        }
        jbox_attachnewest(b);
        if (b->object) object_obex_store(b->object, PATCHER_SYM("#B"), &b->header);
        set_newest(nullptr);
        if (b->object) {
            eval_saved(b, d, PATCHER_SYM("save2"), nullptr);
            apply_saved_attributes(b->object, d);
        }
    }
    if (b->textfield) {
        object_attr_setchar(b->textfield, PATCHER_SYM("editwhenunlocked"), 1);
        object_attr_setchar(b->textfield, PATCHER_SYM("autofixwidth"), 1);
        object_attr_setchar(b->textfield, PATCHER_SYM("editonclick"), 0);
        object_attr_setchar(b->textfield, PATCHER_SYM("wantsreturn"), 0);
    }
    if (b->object && ispatcher(b->object) && is_subpatcher_word(word) && b->textatoms)
        atoms_eval(b->textatoms->a_argv, b->textatoms->a_argc, 0, nullptr, b->object);
    attr_dictionary_process(x, d);
    jbox_ready(b);
    return x;
}

void jnewobj_free(t_jnewobj *x) {
    t_jbox *b = &x->box;
    // The cords go while the objects they join still exist.
    if (b->patcher) jpatcher_freelinesof(reinterpret_cast<t_jpatcher *>(b->patcher), &b->header);
    t_object *inner = b->object;
    b->object = nullptr;
    b->header.inlets = nullptr;
    b->header.outlets = nullptr;
    if (inner && inner != &b->header) object_free(inner);
    jbox_free(b);
}

}  // namespace rux
