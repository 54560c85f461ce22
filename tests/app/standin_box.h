// Box classes standing in for classes that plug-ins or later work provide ("jweb", "comment",
// "fpic"): a box that keeps a copy of the dictionary it was made from and the patcher it was
// made in. Register them with patchertest::BorrowedBoxNames, so that they go with the test.
#pragma once

#include <cstddef>
#include <vector>

#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace ruxtest {

struct t_standinbox {
    t_jbox box;
    t_dictionary *made;  // a copy of the box dictionary
};

// The stand-in boxes alive, oldest first.
inline std::vector<t_standinbox *> &standin_boxes() {
    static std::vector<t_standinbox *> v;
    return v;
}

inline void standinbox_free(t_standinbox *x) {
    auto &all = standin_boxes();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (*it == x) {
            all.erase(it);
            break;
        }
    if (x->made) object_free(x->made);
    jbox_free(&x->box);
}

inline void *standinbox_new(t_symbol *s, long argc, t_atom *argv) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    t_class *c = d ? class_findbyname(gensym("box"), s) : nullptr;
    if (!c) return nullptr;
    auto *x = static_cast<t_standinbox *>(object_alloc(c));
    if (!x) return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.object = &x->box.header;
    x->made = dictionary_clone(d);
    jbox_ready(&x->box);
    standin_boxes().push_back(x);
    return x;
}

// A new stand-in class of that name, registered in the box namespace.
inline t_class *standin_box_class(const char *name) {
    t_class *c = class_new(name, reinterpret_cast<t_method>(standinbox_new), reinterpret_cast<t_method>(standinbox_free),
                           sizeof(t_standinbox), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_register(gensym("box"), c);
    return c;
}

// The symbol of an entry of the box's dictionary, or null.
inline t_symbol *standin_entry(t_standinbox *x, const char *key) {
    t_symbol *s = nullptr;
    if (!x->made || dictionary_getsym(x->made, gensym(key), &s) != RUX_ERR_NONE) return nullptr;
    return s;
}

}  // namespace ruxtest
