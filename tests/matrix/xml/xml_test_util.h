// Helpers of the tree, listener, character-set and XML tests: a library class whose objects log
// their calls and frees, a private folder for files, and files read and written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxmtest {

// What probes did, oldest first.
inline std::vector<std::string> &probe_log() {
    static std::vector<std::string> log;
    return log;
}

// "xmltest_probe": made with a label; logs "free <label>" when freed and "<label> tick <long>
// <double>" for its method "tick". Its attributes: "gain" (float), "mode" (symbol) and "target"
// (object), which a user may read and set; "secret" (long), which a user may read but not set;
// "hidden" (long), which a user may set but not read; and "notes" (long), kept in the attribute
// and empty at first.
struct Probe {
    t_object ob;
    char label[32];
    float gain;
    t_symbol *mode;
    t_object *target;
    int32_t secret;
    int32_t hidden;
};

t_class *probe_class();

inline void *probe_new(const char *label) {
    auto *x = static_cast<Probe *>(object_alloc(probe_class()));
    if (!x) return nullptr;
    std::snprintf(x->label, sizeof x->label, "%s", label ? label : "");
    x->gain = 0;
    x->mode = gensym("");
    x->target = nullptr;
    x->secret = 0;
    x->hidden = 0;
    return x;
}

inline void *probe_free(Probe *x) {
    probe_log().push_back(std::string("free ") + x->label);
    return nullptr;
}

inline void *probe_tick(Probe *x, long v, double d) {
    std::ostringstream s;
    s << x->label << " tick " << v << " " << d;
    probe_log().push_back(s.str());
    return nullptr;
}

inline t_class *probe_class() {
    static t_class *const c = [] {
        t_class *k = pxm_class_new("xmltest_probe", reinterpret_cast<t_method>(probe_new),
                                   reinterpret_cast<t_method>(probe_free), sizeof(Probe), A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_tick), "tick", A_CANT, 0);
        const struct {
            const char *name, *type;
            long flags;
            size_t offset;
        } attrs[] = {
            {"gain", "float32", 0, offsetof(Probe, gain)},     {"mode", "symbol", 0, offsetof(Probe, mode)},
            {"target", "object", 0, offsetof(Probe, target)}, {"secret", "long", 0x200, offsetof(Probe, secret)},
            {"hidden", "long", 0x100, offsetof(Probe, hidden)},
        };
        for (const auto &a : attrs)
            pxm_class_addattr(k, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), a.name,
                                                                        gensym(a.type), a.flags, nullptr, nullptr,
                                                                        static_cast<long>(a.offset))));
        pxm_class_addattr(k, static_cast<t_object *>(pxm_object_new(gensym("pxm_attribute"), "notes", gensym("long"),
                                                                    0L, nullptr, nullptr)));
        pxm_class_register(k);
        return k;
    }();
    return c;
}

inline Probe *make_probe(const char *label) {
    library_started();
    probe_class();
    return static_cast<Probe *>(pxm_object_new(gensym("xmltest_probe"), label));
}

inline void write_file(const std::string &name, const std::string &bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

inline std::string read_file(const std::string &name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline t_atom sym_atom(const std::string &s) {
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

}  // namespace pxmtest
