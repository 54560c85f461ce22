// The box header's life: jbox_new reads the box dictionary, jbox_ready finishes the box once its
// object exists, jbox_free lets it go; and the rectangle, font, name and redraw paths that the
// attributes share.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_atom.h"
#include "rux_notify.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_atombuf.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_sysmem.h"
#include "app/ruxdebug.h"
#include "kernel/attributes/attr.h"
#include "kernel/containers/dictionary.h"
#include "kernel/objects/obex.h"
#include "kernel/objects/object_internal.h"
#include "rux_atomarray.h"
#include "rux_inlet.h"
#include "kernel/objects/registry.h"
#include "kernel/text/atombuf_internal.h"
#include "kernel/containers/linklist.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "jbox_sizing.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_notify.h"
#include "patcher/files/jpatcher_readpass.h"
#include "patcher/document/jpatcher_redraws.h"
#include "patcher/document/jpatcher_spatial.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

long g_instances = 0;
long g_bytes = 0;

t_jpatcher *patcher_of(t_jbox *b) { return reinterpret_cast<t_jpatcher *>(b->patcher); }
t_class *class_of(t_jbox *b) { return object_class(&b->header); }

void count(long instances, long bytes) {
    g_instances += instances;
    g_bytes += bytes;
    ruxdebug_setattr(PATCHER_SYM("jbox_instances"), "l", g_instances);
    ruxdebug_setattr(PATCHER_SYM("jbox_bytecount"), "l", g_bytes);
}

// The symbol of a key named by a literal, looked up once.
t_symbol *key_sym(const char *key) {
    static std::unordered_map<const char *, t_symbol *> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = gensym(key);
}

// Applies the dictionary's entry to the box attribute of the same name, when it has one.
void apply(t_jbox *b, t_dictionary *d, const char *key) {
    long ac = 0;
    t_atom *av = nullptr;
    t_symbol *s = key_sym(key);
    if (dictionary_getatoms(d, s, &ac, &av) == RUX_ERR_NONE && ac > 0) object_attr_setvalueof(b, s, ac, av);
}

bool rect_of(t_dictionary *d, const char *key, t_rect *r) {
    long ac = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, key_sym(key), &ac, &av) != RUX_ERR_NONE || ac < 4) return false;
    *r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

void append_rect(t_dictionary *d, const char *key, const t_rect &r) {
    t_atom av[4];
    atom_setfloat(av, r.x);
    atom_setfloat(av + 1, r.y);
    atom_setfloat(av + 2, r.width);
    atom_setfloat(av + 3, r.height);
    dictionary_appendatoms(d, key_sym(key), 4, av);
}

// The box text "#1 foo" of a patcher opened with arguments becomes "7 foo"; the text as written
// stays in the box's invisible "frozen_text", so that saving writes it back. True when the atoms
// are those the text gives as it is (read, and no argument put in). Every word is kept; a text
// of millions of words stops being read when the read of its document is stopped.
bool read_text(t_jbox *b, const char *text, long argc, t_atom *argv) {
    if (atombuf_readtext(&b->textatoms, text, static_cast<long>(std::strlen(text)), jpatcher_readstopped) != RUX_ERR_NONE)
        return false;
    if (argc > 0 && b->textatoms && atombuf_replacepoundargs(b->textatoms, argc, argv)) {
        object_addattr(b, attribute_new("frozen_text", PATCHER_SYM("object"), 0, nullptr, nullptr));
        object_attr_setobj(b, PATCHER_SYM("frozen_text"), reinterpret_cast<t_object *>(string_new(text)));
        object_attr_addattr_format(b, "frozen_text", "invisible", PATCHER_SYM("long"), 0, "l", 1L);
        return false;
    }
    return b->textatoms != nullptr;
}

// Whether a word is a #-argument ("#" and a digit first), the only words the replacing changes.
bool is_pound_word(const char *word) { return word && word[0] == '#' && word[1] >= '0' && word[1] <= '9'; }

// Whether replacing #-arguments may change one atom of a value: a #-word, or a string or an
// array holding one (a fetch hands out an array's atoms; any other object stays one atom, which
// the replacing leaves alone).
bool may_hold_pound_word(const t_atom &a) {
    if (a.a_type == A_SYM) return a.a_w.w_sym && is_pound_word(a.a_w.w_sym->name);
    if (a.a_type == kPlainText) return is_pound_word(plain_text(a));
    if (a.a_type == kPlainAtoms) {
        const t_atom *av = plain_atoms(a);
        for (long i = plain_count(a); i-- > 0;)
            if (may_hold_pound_word(av[i])) return true;
        return false;
    }
    if (a.a_type != A_OBJ) return false;
    t_object *o = a.a_w.w_obj;
    if (!o) return false;
    if (atomisstring(const_cast<t_atom *>(&a))) return is_pound_word(string_text(o));
    if (!is_atomarray(o)) return false;
    long ac = 0;
    t_atom *av = nullptr;
    if (atomarray_atoms(o, &ac, &av) != RUX_ERR_NONE) return true;
    for (long i = 0; i < ac; ++i)
        if (may_hold_pound_word(av[i])) return true;
    return false;
}

// The keys (in key order, "text" left out) whose values may hold a #-argument: most boxes have
// none, and their values are not copied to find out.
std::vector<t_symbol *> keys_with_pound_words(t_dictionary *d) {
    std::vector<t_symbol *> keys;
    dictionary_visit_plain(
        d,
        [](const DictSlot &slot, void *arg) {
            static t_symbol *const text = PATCHER_SYM("text");
            if (slot.key != text && may_hold_pound_word(slot.value))
                static_cast<std::vector<t_symbol *> *>(arg)->push_back(slot.key);
        },
        &keys);
    return keys;
}

// #-arguments in the other entries are replaced in place; the values as written go to
// "replaced_args", and the box attribute freezes them for saving.
void replace_entry_args(t_jbox *b, t_dictionary *d, long argc, t_atom *argv) {
    const std::vector<t_symbol *> keys = keys_with_pound_words(d);
    const long keycount = static_cast<long>(keys.size());
    for (long k = 0; k < keycount; ++k) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_copyatoms(d, keys[k], &ac, &av) != RUX_ERR_NONE || ac < 1) continue;
        bool changed = false;
        t_atom *written = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * ac));
        if (written) std::memcpy(written, av, sizeof(t_atom) * ac);
        for (long i = 0; i < ac; ++i)
            if (atom_replacepoundarg(av + i, argc, argv, '#', 0, 0)) changed = true;
        if (changed && written) {
            t_object *replaced = nullptr;
            if (dictionary_getdictionary(d, PATCHER_SYM("replaced_args"), &replaced) != RUX_ERR_NONE) {
                replaced = reinterpret_cast<t_object *>(dictionary_new());
                dictionary_appenddictionary(d, PATCHER_SYM("replaced_args"), replaced);
            }
            dictionary_appendatoms(reinterpret_cast<t_dictionary *>(replaced), keys[k], ac, written);
            dictionary_deleteentry(d, keys[k]);
            dictionary_appendatoms(d, keys[k], ac, av);
            object_attr_addattr_format(b, keys[k]->name, "frozen", PATCHER_SYM("long"), 0, "l", 1L);
            object_attr_addattr_atoms(b, keys[k]->name, "freezevalue", PATCHER_SYM("atom"), 0, ac, written);
        }
        sysmem_freeptr(written);
        sysmem_freeptr(av);
    }
}

void add_instance_attributes(t_jbox *b, t_dictionary *d) {
    t_object *sub = nullptr;
    if (dictionary_getdictionary(d, PATCHER_SYM("instance_attributes"), &sub) != RUX_ERR_NONE || !sub) return;
    auto *attrs = reinterpret_cast<t_dictionary *>(sub);
    long keycount = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(attrs, &keycount, &keys) != RUX_ERR_NONE) return;
    for (long k = 0; k < keycount; ++k) {
        object_addattr(b, attribute_new(keys[k]->name, PATCHER_SYM("atom"), 0x300, nullptr, nullptr));
        object_attr_addattr_format(b, keys[k]->name, "instanceattr", PATCHER_SYM("long"), 0, "l", 1L);
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(attrs, keys[k], &ac, &av) == RUX_ERR_NONE) object_attr_setvalueof(b, keys[k], ac, av);
    }
    dictionary_freekeys(attrs, keycount, keys);
}

void insert_in_patcher(t_jbox *b, t_jpatcher *p, t_symbol *orderbefore, long orderfront) {
    if (!p || !p->boxes) return;
    linklist_insertindex(p->boxes, b, 0);
    t_spatial_place where = t_spatial_place::head;
    if (orderbefore && orderbefore->name[0]) {
        // The id index finds the box at once (a walk by index would be quadratic in the boxes).
        t_jbox *other = jpatcher_boxwithid(p, orderbefore);
        if (other && other != b) {
            linklist_movebeforeobjptr(p->boxes, b, other);
            where = t_spatial_place::other;
        }
    } else if (orderfront) {
        linklist_chuckitem(p->boxes, b);
        linklist_append(p->boxes, b);
        where = t_spatial_place::tail;
    }
    jpatcher_spatial_boxadded(p, b, where);
}

// The least ("min") and greatest ("max") size a box class allows, as its "patching_size"
// attribute says; read once per class and thread while no attribute changes anywhere (every box
// of a document asks again and again).
struct SizeLimits {
    bool has[2] = {false, false};
    double width[2] = {0, 0};
    double height[2] = {0, 0};
};

const SizeLimits &size_limits(t_class *c) {
    struct Cache {
        uint64_t generation = 0;
        std::unordered_map<t_class *, SizeLimits> limits;
    };
    thread_local Cache cache;
    const uint64_t now = attr_generation();
    if (cache.generation != now) {
        cache.limits.clear();
        cache.generation = now;
    }
    auto found = cache.limits.find(c);
    if (found != cache.limits.end()) return found->second;
    SizeLimits limits;
    for (int which = 0; which < 2; ++which) {
        long ac = 0;
        t_atom *av = nullptr;
        if (class_attr_attr_getvalueof(c, PATCHER_SYM("patching_size"), key_sym(which ? "max" : "min"), &ac, &av) !=
            RUX_ERR_NONE)
            continue;
        if (ac >= 2) {
            limits.has[which] = true;
            limits.width[which] = atom_getfloat(av);
            limits.height[which] = atom_getfloat(av + 1);
        }
        sysmem_freeptr(av);
    }
    return cache.limits[c] = limits;
}

}  // namespace

// The patcher's part of a box's free: the patcher forgets the box and its views hear that it
// has gone.
void jbox_leavepatcher(t_jbox *b) {
    t_jpatcher *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    jpatcher_boxfreeing(p, b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("free"));
    if (p && !p->freeing && p->boxes) linklist_chuckitem(p->boxes, b);
    jpatcher_spatial_boxremoved(p, b);
    jpatcher_redraws_forget(p, b);
    if (p) jpatcher_removeboxid(p, b->id, b);
}

void jbox_detach_busy(t_object *o) {
    t_class *c = object_class(o);
    if (!c || !(c->flags & CLASS_FLAG_UIOBJECT)) return;
    auto *b = reinterpret_cast<t_jbox *>(o);
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    if (!p) return;
    // The cords go while the objects they join still exist; then the box leaves the patcher
    // for good: the patcher may be freed before the box is.
    jpatcher_freelinesof(p, &b->header);
    jbox_leavepatcher(b);
    b->patcher = nullptr;
}

long jbox_instances() { return g_instances; }

void jbox_constrainsize(t_jbox *b, bool presentation, t_rect *r) {
    if (presentation && !b->presentation && r->width == 0 && r->height == 0) return;
    // A number that is not finite becomes 0, to be raised to the smallest size below.
    for (double *v : {&r->x, &r->y, &r->width, &r->height})
        if (!std::isfinite(*v)) *v = 0;
    t_class *c = class_of(b);
    if (t_messlist *oksize = class_mess(c, PATCHER_SYM("oksize")))
        if (!oksize->fun(b, r, static_cast<long>(presentation))) return;
    const SizeLimits &limits = size_limits(c);
    if (limits.has[0]) {
        if (r->width < limits.width[0]) r->width = limits.width[0];
        if (r->height < limits.height[0]) r->height = limits.height[0];
    }
    if (limits.has[1]) {
        if (r->width > limits.width[1]) r->width = limits.width[1];
        if (r->height > limits.height[1]) r->height = limits.height[1];
    }
    jbox_fittexttoheight(b, r);
    // Whatever the class and the text made of it, the box keeps a finite, positive size.
    if (!(std::isfinite(r->width) && r->width > 0)) r->width = limits.has[0] && limits.width[0] > 0 ? limits.width[0] : 1;
    if (!(std::isfinite(r->height) && r->height > 0)) r->height = limits.has[0] && limits.height[0] > 0 ? limits.height[0] : 1;
}

t_rux_err jbox_setrect(t_jbox *b, bool presentation, long ac, t_atom *av, int first) {
    t_rect *stored = presentation ? &b->presentation_rect : &b->patching_rect;
    double v[4] = {stored->x, stored->y, stored->width, stored->height};
    if (!av) ac = 0;
    // A number that is not finite keeps the present value.
    for (long i = 0; i < ac && first + i < 4; ++i)
        if (const double a = atom_getfloat(av + i); std::isfinite(a)) v[first + i] = a;
    t_rect r = {v[0], v[1], v[2], v[3]};
    jbox_constrainsize(b, presentation, &r);
    if (r.x == stored->x && r.y == stored->y && r.width == stored->width && r.height == stored->height)
        return RUX_ERR_NONE;
    *stored = r;
    jpatcher_spatial_boxmoved(b);
    if (!presentation) jbox_refreshio(b);
    jbox_notify_deferred_box(b, presentation ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"));
    // An inlet or outlet box that moves moves its port among those of the box holding its patcher.
    if (!presentation)
        if (t_method moved = zgetfn(&b->header, PATCHER_SYM("portmoved"))) moved(b);
    return RUX_ERR_NONE;
}

void jbox_constrainrects(t_jbox *b) {
    t_atom r[4];
    for (bool presentation : {false, true}) {
        if (presentation && !b->presentation) continue;
        const t_rect &s = presentation ? b->presentation_rect : b->patching_rect;
        atom_setfloat(r, s.x);
        atom_setfloat(r + 1, s.y);
        atom_setfloat(r + 2, s.width);
        atom_setfloat(r + 3, s.height);
        jbox_setrect(b, presentation, 4, r, 0);
    }
}

void jbox_fontchanged(t_jbox *b) {
    jbox_constrainrects(b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("fontchanged"));
    jbox_redraw(b);
}

void jbox_setvarname(t_jbox *b, t_symbol *name) {
    if (name == b->varname) return;
    t_jpatcher *p = patcher_of(b);
    t_object *holder = nullptr;
    if (p && p->nametable && name->name[0] && hashtab_lookup(p->nametable, name, &holder) == RUX_ERR_NONE) {
        std::string base(name->name);
        size_t open = base.rfind('[');
        if (!base.empty() && base.back() == ']' && open != std::string::npos) base.resize(open);
        for (long n = 1;; ++n) {
            t_symbol *candidate = gensym((base + "[" + std::to_string(n) + "]").c_str());
            holder = nullptr;
            if (hashtab_lookup(p->nametable, candidate, &holder) != RUX_ERR_NONE) {
                if (p->idmap) dictionary_appendsym(p->idmap, name, candidate);
                name = candidate;
                break;
            }
            if (holder == &b->header) return;
        }
    }
    if (b->varname && b->varname->name[0]) jbox_notify_deferred(&b->header, PATCHER_SYM("varname_unset"));
    b->varname = name;
    jbox_notify_deferred(&b->header, PATCHER_SYM("varname_set"));
}

void jbox_sendtoback(t_jbox *b) {
    t_jpatcher *p = patcher_of(b);
    if (p && p->batchorder) {
        // The caller puts every box in its place in one reordering.
        jbox_notify_deferred(&b->header, PATCHER_SYM("zorder"));
        return;
    }
    if (!p || !p->boxes || !linklist_chuckitem(p->boxes, b)) return;
    const long bg = jbox_backgroundcount(p->boxes);
    linklist_insertindex(p->boxes, b, b->background ? 0 : bg);
    jpatcher_spatial_boxadded(p, b, b->background || bg == 0 ? t_spatial_place::head : t_spatial_place::other);
    jbox_notify_deferred(&b->header, PATCHER_SYM("zorder"));
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err jbox_new(t_jbox *b, long flags, long argc, t_atom *argv) {
    if (!b) return RUX_ERR_INVALID_PTR;
    void **newest = static_cast<void **>(PATCHER_SYM("g_rux_newest")->thing);
    void *saved_newest = newest ? *newest : nullptr;
    std::memset(reinterpret_cast<char *>(b) + offsetof(t_jbox, patcher), 0,
                sizeof(t_jbox) - offsetof(t_jbox, patcher));
    t_class *c = class_of(b);
    t_jpatcher *patcher = nullptr;
    t_dictionary *d = nullptr;
    if (!argv) argc = 0;
    if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) {
        if (argc > 0 && argv[0].a_type == A_OBJ) d = reinterpret_cast<t_dictionary *>(argv[0].a_w.w_obj);
        t_object *p = nullptr;
        if (d && dictionary_getobject(d, PATCHER_SYM("#P"), &p) == RUX_ERR_NONE && p)
            patcher = reinterpret_cast<t_jpatcher *>(p);
        else
            object_error(&b->header, "no patcher in box dictionary constructor");
    } else {
        if (argc > 0 && argv[0].a_type == A_OBJ) patcher = reinterpret_cast<t_jpatcher *>(argv[0].a_w.w_obj);
        if (argc > 1 && argv[1].a_type == A_OBJ) d = reinterpret_cast<t_dictionary *>(argv[1].a_w.w_obj);
        else d = c ? dictionary_prototypefromclass(c) : nullptr;
    }
    object_obex_store(b, PATCHER_SYM("#B"), &b->header);

    b->patcher = reinterpret_cast<t_object *>(patcher);
    b->hidden = patcher ? static_cast<char>(patcher->hidenewobjects != 0) : 0;
    b->varname = b->id = b->prototypename = PATCHER_SYM("");
    b->drawfirstin = (flags & JBOX_DRAWFIRSTIN) != 0;
    b->outline = (flags & JBOX_NODRAWBOX) == 0;
    b->drawinlast = (flags & JBOX_DRAWINLAST) != 0;
    b->nogrow = (flags & JBOX_NOGROW) != 0;
    b->growy = (flags & JBOX_GROWY) != 0;
    b->growboth = (flags & JBOX_GROWBOTH) != 0;
    b->ignoreclick = (flags & JBOX_IGNORELOCKCLICK) != 0;
    b->canhilite = (flags & JBOX_HILITE) != 0 || object_attr_get(b, PATCHER_SYM("nextfocus")) != nullptr;
    b->background = (flags & JBOX_BACKGROUND) != 0;
    b->flag10 = (flags & JBOX_FLAG10) != 0;
    b->mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) != 0;
    b->iowhenlocked = (flags & JBOX_DRAWIOLOCKED) != 0;
    b->flag16 = (flags & JBOX_FLAG16) != 0;
    b->inspectbox = (flags & JBOX_INSPECTBOX) != 0;
    b->color = {1, 1, 1, 1};
    b->useimagebuffer = 1;
    // The font comes from the patcher; a box without one takes the program's default font.
    t_object *fontsource = patcher ? reinterpret_cast<t_object *>(patcher) : rux_control();
    b->fontname = fontsource ? object_attr_getsym(fontsource, PATCHER_SYM("default_fontname")) : nullptr;
    if (!b->fontname || !b->fontname->name[0]) b->fontname = PATCHER_SYM("Arial");
    b->fontsize = fontsource ? object_attr_getfloat(fontsource, PATCHER_SYM("default_fontsize")) : 12;
    if (!std::isfinite(b->fontsize) || b->fontsize <= 0) b->fontsize = 12;
    b->fontface = patcher ? static_cast<char>(object_attr_getlong(patcher, PATCHER_SYM("default_fontface"))) : 0;
    if (flags & JBOX_BINBUF) b->textatoms = atombuf_new(0, nullptr);

    t_symbol *requested = nullptr, *orderbefore = nullptr;
    t_atom_long orderfront = 0;
    const char *text = nullptr;
    bool atoms_of_text = false;  // the text atoms are what the text gives as it is
    if (d) {
        long pargc = 0;
        t_atom *pargv = nullptr;
        if (patcher) object_attr_getvalueof(patcher, PATCHER_SYM("arguments"), &pargc, &pargv);
        if (dictionary_getstring(d, PATCHER_SYM("text"), &text) != RUX_ERR_NONE) {
            text = nullptr;
            t_object *tf = nullptr;
            if (dictionary_getdictionary(d, PATCHER_SYM("textfield"), &tf) == RUX_ERR_NONE && tf)
                if (dictionary_getstring(reinterpret_cast<t_dictionary *>(tf), PATCHER_SYM("text"), &text) != RUX_ERR_NONE)
                    text = nullptr;
        }
        if (text && b->textatoms) atoms_of_text = read_text(b, text, pargc, pargv);
        if (pargc > 0) replace_entry_args(b, d, pargc, pargv);
        sysmem_freeptr(pargv);
        t_rect r;
        if (!dictionary_hasentry(d, PATCHER_SYM("patching_rect")) &&
            (rect_of(d, "rect", &r) || rect_of(dictionary_prototypefromclass(c), "rect", &r)))
            append_rect(d, "patching_rect", r);
        apply(b, d, "patching_rect");
        apply(b, d, "patching_position");
        apply(b, d, "presentation");
        if (rect_of(d, "presentation_rect", &r) && r.width > 0 && r.height > 0) apply(b, d, "presentation_rect");
        for (const char *key : {"presentation_position", "hint", "hidden", "fontname", "fontface", "fontsize", "color",
                                "varname"})
            apply(b, d, key);
        dictionary_getsym(d, PATCHER_SYM("id"), &requested);
        for (const char *key : {"background", "ignoreclick", "boxalpha", "annotation", "hinttrack"}) apply(b, d, key);
        dictionary_getsym(d, PATCHER_SYM("prototypename"), &b->prototypename);
        if (!b->prototypename) b->prototypename = PATCHER_SYM("");
        dictionary_getsym(d, PATCHER_SYM("orderbefore"), &orderbefore);
        dictionary_getdeflong(d, PATCHER_SYM("orderfront"), &orderfront, 0);
        apply(b, d, "nextfocus");
        apply(b, d, "prevfocus");
    }
    // A box without a patcher gets no id: there is no patcher to ask for one.
    if (patcher) {
        // While contents are read, cords name boxes by the ids asked for: an id asked for twice
        // keeps naming the first box that asked, and the later one gets a fresh id.
        ReadPass *pass = requested && requested->name[0] ? ReadPass::of(patcher) : nullptr;
        const bool first = !pass || !pass->asked_before(requested);
        if (requested && requested->name[0] && first && !jpatcher_hasboxid(patcher, requested)) {
            b->id = requested;
        } else {
            b->id = jpatcher_newboxid(patcher);
            if (requested && requested->name[0] && first && patcher->idmap)
                dictionary_appendsym(patcher->idmap, requested, b->id);
        }
        jpatcher_addboxid(patcher, b->id, b);
        if (pass && first) pass->asked(requested, b, b->id);
    }
    if (d) {
        add_instance_attributes(b, d);
        t_object *frozen = nullptr;
        if (dictionary_getatomarray(d, PATCHER_SYM("frozen_box_attributes"), &frozen) == RUX_ERR_NONE && frozen)
            object_obex_store(b, PATCHER_SYM("frozen_pendingattrs"), object_clone(frozen));
    }
    if (flags & JBOX_TEXTFIELD) {
        t_atom owner;
        atom_setobj(&owner, b);
        b->textfield = static_cast<t_object *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("textfield"), 1, &owner));
        if (b->textfield) {
            if (b->textatoms) {
                // The text as written, when it is what the atoms were read from.
                if (text && *text && (atoms_of_text || jbox_textgivesatoms(text, b->textatoms)))
                    object_method(b->textfield, PATCHER_SYM("settext"), text);
                else
                    jbox_textatoms_totextfield(b);
            } else if (text && *text) {
                object_method(b->textfield, PATCHER_SYM("settext"), text);
            }
            if (d) apply(b, d, "textcolor");
        }
    }
    insert_in_patcher(b, patcher, orderbefore, orderfront);
    if (newest) *newest = saved_newest;
    t_symbol *name = c ? c->name : nullptr;
    if (name != PATCHER_SYM("newobj") && name != PATCHER_SYM("message") && name != PATCHER_SYM("comment")) {
        object_register(PATCHER_SYM("box"), symbol_unique(), b);
        if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) object_attach_byptr(b, b);
    }
    count(1, static_cast<long>(sysmem_ptrsize(b)));
    return RUX_ERR_NONE;
}

RUX_API void jbox_ready(t_jbox *b) {
    if (!b) return;
    t_object *pending = nullptr;
    if (object_obex_lookup(b, PATCHER_SYM("frozen_pendingattrs"), &pending) == RUX_ERR_NONE && pending) {
        long ac = 0;
        t_atom *av = nullptr;
        if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(pending), &ac, &av) == RUX_ERR_NONE) {
            for (long i = 0; i < ac; ++i) {
                if (av[i].a_type != A_SYM) continue;
                const char *name = av[i].a_w.w_sym->name;
                long vc = 0;
                t_atom *vv = nullptr;
                object_attr_enforcelocal(b, av[i].a_w.w_sym);
                object_attr_addattr_format(b, name, "frozen", PATCHER_SYM("long"), 0, "l", 1L);
                if (object_attr_getvalueof(b, av[i].a_w.w_sym, &vc, &vv) == RUX_ERR_NONE) {
                    object_attr_addattr_atoms(b, name, "freezevalue", PATCHER_SYM("atom"), 0, vc, vv);
                    sysmem_freeptr(vv);
                }
            }
        }
        object_obex_remove(b, PATCHER_SYM("frozen_pendingattrs"));
        freeobject(pending);
    }
    jbox_refreshio(b);
    if (b->textfield) object_attr_setchar(b->textfield, PATCHER_SYM("ready"), 1);
    object_selfnotify_on(b);
    for (bool presentation : {false, true}) {
        if (presentation && !b->presentation) continue;
        t_rect &rect = presentation ? b->presentation_rect : b->patching_rect;
        jbox_constrainsize(b, presentation, &rect);
    }
    jpatcher_spatial_boxmoved(b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("newobject"));
    PATCHER_SYM("g_rux_newest_box")->thing = b;
}

RUX_API void jbox_free(t_jbox *b) {
    if (!b) return;
    jbox_leavepatcher(b);
    // The lists are the object's: they go with it, not with the box.
    if (b->object != &b->header) {
        b->header.inlets = nullptr;
        b->header.outlets = nullptr;
    }
    if (object_attr_get(b, PATCHER_SYM("frozen_text"))) {
        t_object *text = object_attr_getobj(b, PATCHER_SYM("frozen_text"));
        object_attr_setobj(b, PATCHER_SYM("frozen_text"), nullptr);
        if (text) freeobject(text);
    }
    if (b->textfield) freeobject(b->textfield);
    b->textfield = nullptr;
    if (b->textatoms) atombuf_free(b->textatoms);
    b->textatoms = nullptr;
    sysmem_freeptr(b->annotation);
    b->annotation = nullptr;
    sysmem_freeptr(b->hint);
    b->hint = nullptr;
    if (PATCHER_SYM("g_rux_newest_box")->thing == b) PATCHER_SYM("g_rux_newest_box")->thing = nullptr;
    count(-1, -static_cast<long>(sysmem_ptrsize(b)));
}

// The state the box view reads when it repaints; the patcher's redraw trigger, when it has one,
// turns it into one notification per box.
static t_rux_err redraw_request(t_jbox *b, char state) {
    if (!b) return RUX_ERR_INVALID_PTR;
    b->redrawstate = state;
    t_jpatcher *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    if (!p || !p->redrawqelem) return RUX_ERR_NONE;
    jpatcher_redraws_add(p, b);
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(object_method(p->redrawqelem, PATCHER_SYM("set"))));
}

RUX_API t_rux_err jbox_redraw(t_jbox *b) { return redraw_request(b, 2); }

RUX_API t_rux_err jbox_redrawcontents(t_jbox *b) { return redraw_request(b, 1); }

RUX_API t_rux_err jbox_notify(t_jbox *b, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!b || sender != b) return RUX_ERR_NONE;
    if (msg == PATCHER_SYM("attr_modified") && data) {
        t_symbol *name = static_cast<t_symbol *>(object_method(data, PATCHER_SYM("getname")));
        long ac = 0;
        t_atom *av = nullptr;
        if (name && object_attr_attr_getvalueof(b, name, PATCHER_SYM("paint"), &ac, &av) == RUX_ERR_NONE && ac > 0 &&
            atom_getlong(av))
            jbox_redraw(b);
        sysmem_freeptr(av);
    } else if (msg == PATCHER_SYM("free")) {
        jbox_notify_deferred(&b->header, PATCHER_SYM("free"));
    }
    return RUX_ERR_NONE;
}

}  // extern "C"
