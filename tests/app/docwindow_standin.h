// The documentation window, as a recorder of what it is asked to show: the page, the style
// ("null" for none) and the flag of every "docwindow" made.
#pragma once

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_hashtab.h"
#include "rux_symbol.h"
#include "kernel/objects/class_internal.h"

namespace ruxtest {

struct DocShown {
    std::string page;
    std::string style;
    long flag = 0;
    bool operator==(const DocShown &o) const { return page == o.page && style == o.style && flag == o.flag; }
};

inline std::vector<DocShown> &docs_shown() {
    static std::vector<DocShown> v;
    return v;
}

inline void *docwindow_new(t_symbol *, long argc, t_atom *argv) {
    DocShown d;
    if (argc > 0 && argv[0].a_type == A_SYM) d.page = argv[0].a_w.w_sym->name;
    d.style = argc > 1 && argv[1].a_type == A_SYM && argv[1].a_w.w_sym ? argv[1].a_w.w_sym->name : "null";
    if (argc > 2) d.flag = static_cast<long>(atom_getlong(argv + 2));
    docs_shown().push_back(d);
    return nullptr;
}

// While it lives, "docwindow" of "nobox" is the recorder; the program's own documentation
// window class comes back after.
class DocwindowStandin {
public:
    DocwindowStandin() {
        static t_class *standin = nullptr;
        t_hashtab *nobox = rux::class_namespace_table(gensym("nobox"), true);
        t_object *found = nullptr;
        if (hashtab_lookup(nobox, gensym("docwindow"), &found) == RUX_ERR_NONE) {
            real_ = found;
            hashtab_chuckkey(nobox, gensym("docwindow"));
        }
        if (!standin) {
            standin = class_new("docwindow", reinterpret_cast<t_method>(docwindow_new), nullptr, sizeof(t_object),
                                nullptr, A_GIMME, 0);
            class_register(gensym("nobox"), standin);
        } else {
            hashtab_store(nobox, gensym("docwindow"), reinterpret_cast<t_object *>(standin));
        }
    }
    ~DocwindowStandin() {
        t_hashtab *nobox = rux::class_namespace_table(gensym("nobox"), true);
        hashtab_chuckkey(nobox, gensym("docwindow"));
        if (real_) hashtab_store(nobox, gensym("docwindow"), real_);
    }
    DocwindowStandin(const DocwindowStandin &) = delete;
    DocwindowStandin &operator=(const DocwindowStandin &) = delete;

private:
    t_object *real_ = nullptr;
};

}  // namespace ruxtest
