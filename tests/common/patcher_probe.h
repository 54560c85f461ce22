// A small object class for loading tests: "lprobe" in the box namespace records what it hears
// ("<tag> new", "<tag> loadbang", "<tag> int <n>", "<tag> bang") with the tag given as its first argument,
// remembers the patcher that was being built when it was made, how many arguments it was made
// with and the text of the last one, and sends n + 1 out of its outlet for every int. It has
// two inlets and one outlet.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_sysmem.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace ruxtest {

struct t_lprobe {
    t_object ob;
    t_symbol *tag;
    t_object *patcher;
    t_outlet *out;
    long in1;
    long argc;        // the arguments it was made with, the tag among them
    t_symbol *last;   // the text of the last of them ("-" without arguments)
};

inline std::vector<std::string> &probe_heard() {
    static std::vector<std::string> h;
    return h;
}

// Called with the tag of every probe made (tests change files on disk from here).
inline std::function<void(const std::string &)> &probe_onnew() {
    static std::function<void(const std::string &)> f;
    return f;
}

inline std::vector<t_lprobe *> &probes() {
    static std::vector<t_lprobe *> v;
    return v;
}

t_class *probe_class();

inline void *probe_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_lprobe *>(object_alloc(probe_class()));
    if (!x) return nullptr;
    char text[256] = "-";
    if (argc > 0) {
        long len = 0;
        char *s = nullptr;
        atom_gettext(1, argv, &len, &s, 0);
        if (s) {
            std::snprintf(text, sizeof(text), "%s", s);
            sysmem_freeptr(s);
        }
    }
    x->tag = gensym(text);
    x->argc = argc;
    x->last = gensym("-");
    if (argc > 0) {
        long len = 0;
        char *s = nullptr;
        atom_gettext(1, argv + argc - 1, &len, &s, 0);
        if (s) {
            x->last = gensym(s);
            sysmem_freeptr(s);
        }
    }
    x->patcher = static_cast<t_object *>(gensym("#P")->thing);
    intin(x, 1);
    x->out = outlet_new(x, nullptr);
    probes().push_back(x);
    probe_heard().push_back(std::string(text) + " new");
    if (probe_onnew()) probe_onnew()(text);
    return x;
}

inline void probe_free(t_lprobe *x) {
    for (auto it = probes().begin(); it != probes().end(); ++it)
        if (*it == x) {
            probes().erase(it);
            break;
        }
}

inline void *probe_int(t_lprobe *x, long n) {
    probe_heard().push_back(std::string(x->tag->name) + " int " + std::to_string(n));
    outlet_int(x->out, n + 1);
    return nullptr;
}

inline void *probe_loadbang(t_lprobe *x) {
    probe_heard().push_back(std::string(x->tag->name) + " loadbang");
    return nullptr;
}

inline void *probe_bang(t_lprobe *x) {
    probe_heard().push_back(std::string(x->tag->name) + " bang");
    return nullptr;
}

inline t_class *probe_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("lprobe", reinterpret_cast<t_method>(probe_new), reinterpret_cast<t_method>(probe_free),
                  sizeof(t_lprobe), nullptr, A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(probe_int), "int", A_LONG, 0);
    class_addmethod(c, reinterpret_cast<t_method>(probe_loadbang), "loadbang", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(probe_bang), "bang", 0);
    class_register(gensym("box"), c);
    return c;
}

inline t_lprobe *find_probe(const char *tag) {
    for (t_lprobe *p : probes())
        if (p->tag == gensym(tag)) return p;
    return nullptr;
}

// A patcher file's JSON text from its boxes and lines arrays (each given as JSON text).
inline std::string patcher_json(const std::string &boxes, const std::string &lines = "", const std::string &extra = "") {
    return "{\"patcher\":{\"fileversion\":1," + extra + (extra.empty() ? "" : ",") + "\"boxes\":[" + boxes +
           "],\"lines\":[" + lines + "]}}";
}

// An object box entry with the given id and text.
inline std::string newobj_json(const std::string &id, const std::string &text, double x = 10, double y = 10) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"" + text +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",60,20]}}";
}

inline std::string line_json(const std::string &from, int outlet, const std::string &to, int inlet) {
    return "{\"patchline\":{\"source\":[\"" + from + "\"," + std::to_string(outlet) + "],\"destination\":[\"" + to +
           "\"," + std::to_string(inlet) + "]}}";
}

}  // namespace ruxtest
