// Generated patchers for the patcher benchmarks: n object boxes of a small test class with one
// inlet and one outlet ("benchlink"), each joined to the next by a cord.
#pragma once

#include <string>

#include "rux.h"

namespace benchchain {

struct t_link {
    t_object ob;
};

inline t_class *link_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchlink",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   auto *x = static_cast<t_link *>(object_alloc(link_class()));
                                   if (x) outlet_new(x, nullptr);
                                   return x;
                               }),
                               nullptr, sizeof(t_link), nullptr, A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_link *) -> void * { return nullptr; }), "loadbang", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// The JSON text of a patcher of n boxes, each joined to the next.
inline std::string chain(long n) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[";
    for (long i = 0; i < n; ++i) {
        text += i ? "," : "";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"benchlink\",\"id\":\"obj-" + std::to_string(i + 1) +
                "\",\"numinlets\":1,\"numoutlets\":1,\"patching_rect\":[" + std::to_string(10 + (i % 40) * 20) + "," +
                std::to_string(10 + (i / 40) * 30) + ",60,20]}}";
    }
    text += "],\"lines\":[";
    for (long i = 0; i + 1 < n; ++i) {
        text += i ? "," : "";
        text += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i + 1) + "\",0],\"destination\":[\"obj-" +
                std::to_string(i + 2) + "\",0],\"hidden\":0,\"midpoints\":[]}}";
    }
    return text + "]}}";
}

// The same patcher as the older text: a "#P newex" line per box, then one "#P connect" per cord
// (boxes are counted from the one made last).
inline std::string legacy_chain(long n) {
    std::string text = "rux v2;\n#N vpatcher 0 0 800 600;\n";
    for (long i = 0; i < n; ++i)
        text += "#P newex " + std::to_string(10 + (i % 40) * 20) + " " + std::to_string(10 + (i / 40) * 30) +
                " 60 196617 benchlink;\n";
    for (long i = 0; i + 1 < n; ++i)
        text += "#P connect " + std::to_string(n - 1 - i) + " 0 " + std::to_string(n - 2 - i) + " 0;\n";
    return text + "#P pop;\n";
}

}  // namespace benchchain
