// Helpers of the menu tests: interface files written into a private folder, an object that
// records every message it receives, and readers of native menu items.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/menus/jmenu.h"
#include "platform/display/plat_menu.h"
#include "system/paths/path_test_util.h"
#include "system/menus/sysmenu_native.h"
#include "system/menus/sysmenu_text.h"

namespace ruxtest {

// One message a recorder received: its selector and its atoms as text.
struct Heard {
    std::string selector;
    std::vector<std::string> atoms;
    bool operator==(const Heard &o) const { return selector == o.selector && atoms == o.atoms; }
};

inline std::string atom_text(const t_atom &a) {
    switch (a.a_type) {
    case A_LONG: return std::to_string(a.a_w.w_long);
    case A_FLOAT: return std::to_string(a.a_w.w_float);
    case A_SYM: return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    default: return "?";
    }
}

// An object bound to a symbol of its own; it keeps what it hears.
struct t_recorder {
    t_object ob;
    std::vector<Heard> *heard;
};

inline void *recorder_anything(t_recorder *x, t_symbol *s, long ac, t_atom *av) {
    Heard h{s ? s->name : "", {}};
    for (long i = 0; i < ac; ++i) h.atoms.push_back(atom_text(av[i]));
    x->heard->push_back(h);
    return nullptr;
}

inline t_class *recorder_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_recorder", nullptr, nullptr, sizeof(t_recorder), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(recorder_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Recorder {
public:
    explicit Recorder(const char *name) : name_(gensym(name)) {
        x_ = static_cast<t_recorder *>(object_alloc(recorder_class()));
        x_->heard = &heard;
        name_->thing = x_;
    }
    ~Recorder() {
        name_->thing = nullptr;
        object_free(x_);
    }
    t_object *object() { return &x_->ob; }
    std::vector<Heard> heard;

private:
    t_symbol *name_;
    t_recorder *x_;
};

// Writes the interface text as a file of a private folder and reads it.
class InterfaceFile {
public:
    long load(const std::string &json, const std::string &name = "iface.json") {
        tree_.file(name, json);
        return jmenu_interface_fromfile(name.c_str(), tree_.id());
    }
    const TempTree &tree() const { return tree_; }

private:
    TempTree tree_;
};

// The items of a native menu as the user reads them (UTF-8 texts, mnemonic marks kept).
inline std::vector<std::string> native_texts(t_jmenu *menu) {
    std::vector<std::string> out;
    plat::MenuHandle native = rux::sysmenu_native(menu->native);
    for (int i = 0; i < plat::menu_itemcount(native); ++i) {
        plat::MenuItem item;
        plat::menu_getitem(native, i, &item);
        out.push_back(item.separator ? "-" : rux::sysmenu_toutf8(item.text, 511));
    }
    return out;
}

inline plat::MenuItem native_item(t_jmenu *menu, long position) {
    plat::MenuItem item;
    plat::menu_getitem(rux::sysmenu_native(menu->native), static_cast<int>(position - 1), &item);
    return item;
}

// The keys of a hash table (a registry of the menu layer).
inline std::vector<t_symbol *> hashtab_keys(t_hashtab *table) {
    long count = 0;
    t_symbol **keys = nullptr;
    std::vector<t_symbol *> out;
    if (table && hashtab_getkeys(table, &count, &keys) == RUX_ERR_NONE && keys) {
        out.assign(keys, keys + count);
        sysmem_freeptr(keys);
    }
    return out;
}

// The item of the menu that shows the command.
inline t_jmenuitem *item_of(t_jmenu *menu, t_jcommand *command) {
    for (t_jmenuitem *item : rux::jmenu_items(menu))
        if (item->command == command) return item;
    return nullptr;
}

}  // namespace ruxtest
