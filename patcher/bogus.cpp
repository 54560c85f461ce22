// The placeholder classes.
#include "patcher/bogus.h"

#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_loader.h"
#include "rux_obex.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"
#include "patcher/classattr.h"

namespace rux {

namespace {

t_class *g_jbogus = nullptr;
t_class *g_juibogus = nullptr;

// The box comes first, so a pointer to this record also serves as a pointer to its t_jbox.
struct t_juibogus {
    t_jbox box;
    t_symbol *realclass;
};

void *m_ignore(t_object *) { return nullptr; }

// Sets the flag in the header of the class's message list, so the list must exist by the time this
// is called.
void mark_noinlet(t_class *c) { reinterpret_cast<t_messlist_header *>(c->messlist)->noinlet = 1; }

// The help name: the first word of the owning box's text, or the file the name table gives it.
void *jbogus_helpname(t_object *x, char *buffer) {
    if (!buffer) return nullptr;
    // The default goes in first, so the early returns below still leave a usable name when the box
    // or its text cannot be found.
    std::strcpy(buffer, "jbogus");
    t_object *box = nullptr;
    if (object_obex_lookup(x, PATCHER_SYM("#B"), &box) != RUX_ERR_NONE || !box) return nullptr;
    t_object *textfield = object_attr_getobj(box, PATCHER_SYM("textfield"));
    const char *text = textfield ? static_cast<const char *>(object_method(textfield, PATCHER_SYM("getptr"))) : nullptr;
    if (!text) return nullptr;
    // For the text "foo 1 2" n is 3 and the word is "foo". A longer word than the array holds is
    // cut to leave room for the terminator.
    size_t n = std::strcspn(text, " \t\r\n");
    if (n >= MAX_FILENAME_CHARS) n = MAX_FILENAME_CHARS - 1;
    char word[MAX_FILENAME_CHARS];
    std::memcpy(word, text, n);
    word[n] = 0;
    nametab_filename(buffer, gensym(word));
    return nullptr;
}

void *juibogus_new(t_symbol *, long argc, t_atom *argv) {
    // A box can only be built from its saved dictionary; without one no object is made.
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_juibogus *>(object_alloc(g_juibogus));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x4B, argc, argv);
    x->box.object = &x->box.header;
    // realclass needs a symbol from the start, because juibogus_helpname reads its name without
    // testing the pointer.
    x->realclass = gensym("");
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) == RUX_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            t_symbol *key = keys[i];
            // Keys the box already has as attributes are left to attr_dictionary_process below.
            // Any other key, apart from the two named here, becomes an attribute of this one
            // object, holding the saved atoms.
            if (key == PATCHER_SYM("arguments") || key == PATCHER_SYM("#P") || object_attr_get(x, key)) continue;
            object_addattr(x, attribute_new(key->name, PATCHER_SYM("atom"), 0, nullptr, nullptr));
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(d, key, &ac, &av) == RUX_ERR_NONE) object_attr_setvalueof(x, key, ac, av);
            // The "save" mark can only be put on an attribute that exists, so it follows
            // object_addattr. It is what carries the unknown key back into the saved box.
            object_attr_addattr_format(x, key->name, "save", PATCHER_SYM("long"), 0, "l", 1L);
            object_attr_addattr_format(x, key->name, "bogus", PATCHER_SYM("long"), 0, "l", 1L);
        }
        dictionary_freekeys(d, count, keys);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void juibogus_free(t_juibogus *x) { jbox_free(&x->box); }

void *juibogus_postname(t_juibogus *x, t_symbol **out) {
    if (out) *out = x->realclass;
    return nullptr;
}

void *juibogus_helpname(t_juibogus *x, char *buffer) {
    if (buffer) {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand.
        std::strncpy(buffer, x->realclass->name, MAX_FILENAME_CHARS - 1);
        buffer[MAX_FILENAME_CHARS - 1] = 0;
    }
    return nullptr;
}

// The shared do-nothing method takes the common messages, and "anything" takes other names, so
// cords into a placeholder can stay connected and their messages are swallowed.
void add_ignored(t_class *c, bool ui) {
    class_addmethod(c, as_method(m_ignore), "int", A_LONG, 0);
    class_addmethod(c, as_method(m_ignore), "float", A_FLOAT, 0);
    class_addmethod(c, as_method(m_ignore), "bang", 0);
    class_addmethod(c, as_method(m_ignore), "list", A_GIMME, 0);
    class_addmethod(c, as_method(m_ignore), "anything", A_GIMME, 0);
    if (ui) class_addmethod(c, as_method(m_ignore), "mousedown", A_CANT, 0);
}

}  // namespace

// Each class is tested separately and its global is set last, so repeated calls cost little, and a
// class that class_new failed to make is tried again next time.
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

}  // namespace rux

// Registers the classes on demand, so callers need no earlier setup. The class has no constructor,
// so object_alloc alone makes the object; null comes back if the class could not be made.
void *jbogus_new() {
    rux::bogus_initclasses();
    return rux::g_jbogus ? object_alloc(rux::g_jbogus) : nullptr;
}
