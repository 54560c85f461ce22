// The placeholder classes.
#include "bogus.h"

#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_loader.h"
#include "rux_obex.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// Both class pointers stay null until bogus_initclasses has made and registered the class, and the
// code below tests for that.
t_class *g_jbogus = nullptr;
t_class *g_juibogus = nullptr;

// The box must stay the first member, because the same pointer is used as t_object, t_jbox and
// t_juibogus.
struct t_juibogus {
    t_jbox box;
    t_symbol *realclass;
    // The entries of the box dictionary that no attribute of the box took, as they were read:
    // they own the dictionaries and arrays that the placeholder's attributes point into, and
    // they are written back in their own form (a one-element array stays an array).
    t_dictionary *kept;
};

// The cast is made only after the class has been compared, so another kind of box, a null pointer
// or a call before the class exists gives null.
t_juibogus *as_juibogus(t_object *o) {
    return g_juibogus && o && object_class_of(o) == g_juibogus ? reinterpret_cast<t_juibogus *>(o) : nullptr;
}

// The types must agree as well as the values, so the integer 1 and the float 1.0 differ. Atoms
// that are not numbers are compared by pointer, which means the same symbol or object and not
// equal contents. Two empty lists count as equal.
bool same_atoms(long n1, const t_atom *a1, long n2, const t_atom *a2) {
    if (n1 != n2) return false;
    for (long i = 0; i < n1; ++i) {
        if (a1[i].a_type != a2[i].a_type) return false;
        switch (a1[i].a_type) {
        case A_LONG: if (a1[i].a_w.w_long != a2[i].a_w.w_long) return false; break;
        case A_FLOAT: if (a1[i].a_w.w_float != a2[i].a_w.w_float) return false; break;
        default: if (a1[i].a_w.w_obj != a2[i].a_w.w_obj) return false; break;
        }
    }
    return true;
}

void *m_ignore(t_object *) { return nullptr; }

void mark_noinlet(t_class *c) { reinterpret_cast<t_messlist_header *>(c->messlist)->noinlet = 1; }

// The help name: the first word of the owning box's text, or the file the name table gives it.
void *jbogus_helpname(t_object *x, char *buffer) {
    if (!buffer) return nullptr;
    // Written first, so every early return below leaves a usable name in the buffer.
    std::strcpy(buffer, "jbogus");
    t_object *box = nullptr;
    if (object_obex_lookup(x, PATCHER_SYM("#B"), &box) != RUX_ERR_NONE || !box) return nullptr;
    t_object *textfield = object_attr_getobj(box, PATCHER_SYM("textfield"));
    const char *text = textfield ? static_cast<const char *>(object_method(textfield, PATCHER_SYM("getptr"))) : nullptr;
    if (!text) return nullptr;
    // The text "foo 1 2" gives a length of 3 and the word "foo". A longer word is cut by the next
    // line to leave room for the final zero.
    size_t n = std::strcspn(text, " \t\r\n");
    if (n >= MAX_FILENAME_CHARS) n = MAX_FILENAME_CHARS - 1;
    char word[MAX_FILENAME_CHARS];
    std::memcpy(word, text, n);
    word[n] = 0;
    nametab_filename(buffer, gensym(word));
    return nullptr;
}

// Makes a placeholder from a box dictionary and keeps what it does not understand. Keys without an
// attribute get one on this box alone, and their values come from the kept copy. Without a
// dictionary nothing is made.
void *juibogus_new(t_symbol *, long argc, t_atom *argv) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_juibogus *>(object_alloc(g_juibogus));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x4B, argc, argv);
    // The placeholder has no separate object inside, so the box stands as its own object.
    x->box.object = &x->box.header;
    x->realclass = gensym("");
    x->kept = dictionary_new();
    long count = 0;
    t_symbol **keys = nullptr;
    std::vector<t_symbol *> unknown;
    if (dictionary_getkeys(d, &count, &keys) == RUX_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            t_symbol *key = keys[i];
            // Keys that already have an attribute are left to attr_dictionary_process below. The
            // other two are not turned into attributes, so they are not kept either.
            if (key == PATCHER_SYM("arguments") || key == PATCHER_SYM("#P") || object_attr_get(x, key)) continue;
            // The attribute goes on the instance and not on the class, because each placeholder
            // can carry different keys. The two marks that follow are attributes of this
            // attribute.
            object_addattr(x, attribute_new(key->name, PATCHER_SYM("atom"), 0, nullptr, nullptr));
            object_attr_addattr_format(x, key->name, "save", PATCHER_SYM("long"), 0, "l", 1L);
            object_attr_addattr_format(x, key->name, "bogus", PATCHER_SYM("long"), 0, "l", 1L);
            unknown.push_back(key);
        }
        dictionary_freekeys(d, count, keys);
    }
    // Runs after the attributes were added, so known and new keys both have a place to put their
    // value.
    attr_dictionary_process(x, d);
    // The dictionary given is the caller's: the values are taken from a copy that lives as long
    // as the box, after the pass above has set them from the caller's.
    if (x->kept && !unknown.empty()) {
        // dictionary_copyentries takes a list of keys that ends in null. The null is removed again
        // so that the loop below meets real keys only.
        unknown.push_back(nullptr);
        dictionary_copyentries(d, x->kept, unknown.data());
        unknown.pop_back();
    }
    for (t_symbol *key : unknown) {
        long ac = 0;
        t_atom *av = nullptr;
        // Sets the values a second time, now from x->kept, so that objects in them belong to the
        // box's own copy and not to the caller's dictionary. A key that cannot be read there ends
        // with an empty value.
        if (x->kept && dictionary_getatoms(x->kept, key, &ac, &av) == RUX_ERR_NONE) object_attr_setvalueof(x, key, ac, av);
        else object_attr_setvalueof(x, key, 0, nullptr);
    }
    // Called last, when the box has all its attributes and values.
    jbox_ready(&x->box);
    return x;
}

// The box goes first, because its attributes may still point into the kept dictionary until
// jbox_free is done.
void juibogus_free(t_juibogus *x) {
    jbox_free(&x->box);
    if (x->kept) object_free(x->kept);
    x->kept = nullptr;
}

// Answers with the class the placeholder stands for and not with "juibogus". That is the empty
// symbol set in juibogus_new until the attribute gets a value.
void *juibogus_postname(t_juibogus *x, t_symbol **out) {
    if (out) *out = x->realclass;
    return nullptr;
}

void *juibogus_helpname(t_juibogus *x, char *buffer) {
    if (buffer) {
        // The buffer must hold MAX_FILENAME_CHARS characters, since strncpy fills the rest with
        // zeros. The last place is set by hand because a name that is too long gets no zero.
        std::strncpy(buffer, x->realclass->name, MAX_FILENAME_CHARS - 1);
        buffer[MAX_FILENAME_CHARS - 1] = 0;
    }
    return nullptr;
}

// Gives a class silent answers to the common messages, so that a patch with a missing object can
// still send to its placeholder. "anything" takes the names not listed, and only the box class
// needs "mousedown".
void add_ignored(t_class *c, bool ui) {
    class_addmethod(c, as_method(m_ignore), "int", A_LONG, 0);
    class_addmethod(c, as_method(m_ignore), "float", A_FLOAT, 0);
    class_addmethod(c, as_method(m_ignore), "bang", 0);
    class_addmethod(c, as_method(m_ignore), "list", A_GIMME, 0);
    class_addmethod(c, as_method(m_ignore), "anything", A_GIMME, 0);
    if (ui) class_addmethod(c, as_method(m_ignore), "mousedown", A_CANT, 0);
}

}  // namespace

// Can be called again at no cost, as each class is made only while its pointer is null. The
// pointer is set after registration, and if class_new fails it stays null, so a later call tries
// again.
void bogus_initclasses() {
    if (!g_jbogus) {
        t_class *c = class_new("jbogus", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        if (c) {
            add_ignored(c, false);
            class_addmethod(c, as_method(jbogus_helpname), "helpname", A_CANT, 0);
            class_register(gensym("box"), c);
            mark_noinlet(c);
            g_jbogus = c;
        }
    }
    if (!g_juibogus) {
        t_class *c = class_new("juibogus", as_method(juibogus_new), as_method(juibogus_free), sizeof(t_juibogus),
                               nullptr, A_GIMME, 0);
        if (c) {
            // juibogus_new depends on getting the box dictionary among its arguments and returns
            // null without one.
            c->flags |= CLASS_FLAG_NEWDICTIONARY;
            jbox_initclass(c, 0);
            class_addattr(c, attr_offset_new("realclass", gensym("symbol"), 0, nullptr, nullptr,
                                             static_cast<long>(offsetof(t_juibogus, realclass))));
            add_ignored(c, true);
            class_addmethod(c, as_method(juibogus_postname), "postname", A_CANT, 0);
            class_addmethod(c, as_method(juibogus_helpname), "helpname", A_CANT, 0);
            class_addmethod(c, as_method(juibogus_paint), "paint", A_CANT, 0);
            class_register(gensym("box"), c);
            mark_noinlet(c);
            g_juibogus = c;
        }
    }
}

// Writes an entry in the form it was read, provided the attribute still has the value it was read
// with. True means the entry is now in d. False covers a box of another class, a key that was not
// kept, a changed value and a failed copy, so the caller has to deal with the key itself.
bool juibogus_writekept(t_object *box, t_symbol *key, t_dictionary *d) {
    t_juibogus *x = as_juibogus(box);
    if (!x || !x->kept || !d || !dictionary_hasentry(x->kept, key)) return false;
    long kn = 0, vn = 0;
    t_atom *kv = nullptr, *vv = nullptr;
    if (dictionary_getatoms(x->kept, key, &kn, &kv) != RUX_ERR_NONE) return false;
    object_attr_getvalueof(box, key, &vn, &vv);
    // With 1 2 kept and 1 3 now in the attribute the values differ, so the old entry must not be
    // written over the change.
    const bool unchanged = same_atoms(kn, kv, vn, vv);
    // The value array was made for this call and is freed before either return. The atoms in kv
    // belong to x->kept and are left alone.
    sysmem_freeptr(vv);
    if (!unchanged) return false;
    t_symbol *keys[] = {key, nullptr};
    return dictionary_copyentries(x->kept, d, keys) == RUX_ERR_NONE;
}

}  // namespace rux

// Makes the classes on first use, so callers need no setup beforehand. The result is null if the
// class could not be made.
void *jbogus_new() {
    rux::bogus_initclasses();
    return rux::g_jbogus ? object_alloc(rux::g_jbogus) : nullptr;
}
