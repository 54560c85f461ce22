// Patcher defaults: atom lists under a key for one patcher or for all, inherited from parent
// patchers.
#include <map>
#include <mutex>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_defaults.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"

namespace {

using Values = std::map<const void *, std::vector<t_atom>>;
std::map<t_symbol *, Values> g_defaults;
std::mutex g_mutex;

const void *const kAllPatchers = reinterpret_cast<const void *>(-1);

// The parent patcher of a live patcher, or null.
t_object *parent_of(t_object *patcher) {
    if (!patcher || patcher == kAllPatchers || !rux::object_isalive_valid(patcher)) return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    t_object *parent = nullptr;
    if (object_attr_getvalueof(patcher, gensym("parentpatcher"), &ac, &av) == RUX_ERR_NONE && ac > 0 &&
        av[0].a_type == A_OBJ)
        parent = av[0].a_w.w_obj;
    sysmem_freeptr(av);
    return parent;
}

}  // namespace

extern "C" {

RUX_API t_rux_err patcher_setdefault(t_object *patcher, t_symbol *key, long argc, t_atom *argv) {
    if (!key) return RUX_ERR_GENERIC;
    std::vector<t_atom> atoms;
    if (argc > 0 && argv) atoms.assign(argv, argv + argc);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_defaults[key][patcher] = std::move(atoms);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err patcher_getdefault(t_object *patcher, t_symbol *key, long *argc, t_atom *argv) {
    if (!key || !argc) return RUX_ERR_GENERIC;
    std::vector<t_atom> found;
    // The patcher, then its parents (asked outside the lock: a getter may call back), and at
    // last the value stored for every patcher.
    const void *p = patcher;
    for (int depth = 0;; ++depth) {
        if (!p || p == kAllPatchers || depth > 256) p = kAllPatchers;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto table = g_defaults.find(key);
            if (table == g_defaults.end()) return RUX_ERR_GENERIC;
            auto v = table->second.find(p);
            if (v != table->second.end()) {
                found = v->second;
                break;
            }
        }
        if (p == kAllPatchers) return RUX_ERR_GENERIC;
        p = parent_of(static_cast<t_object *>(const_cast<void *>(p)));
    }
    long n = static_cast<long>(found.size());
    if (*argc > 0 && *argc < n) n = *argc;
    for (long i = 0; i < n && argv; ++i) argv[i] = found[static_cast<size_t>(i)];
    *argc = n;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err patcher_removedefault(t_object *patcher, t_symbol *key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto table = g_defaults.find(key);
    if (table == g_defaults.end()) return RUX_ERR_GENERIC;
    return table->second.erase(patcher) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

}  // extern "C"
