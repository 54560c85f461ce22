// Patchers loaded from JSON text for tests, with object boxes of the probe class and "p"
// subpatchers, and the boxes and subpatchers found by id.
#pragma once

#include <string>

#include "rux_loader.h"
#include "common/patcher_probe.h"
#include "patcher/document/jpatcher.h"

namespace patchertest {

inline rux::t_jpatcher *load(const std::string &json) {
    ruxtest::probe_class();
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

// An object box "p <id>" holding the patcher entry `inner`.
inline std::string sub_json(const std::string &id, const std::string &inner, double x = 10, double y = 10) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"p " + id + "\",\"patching_rect\":[" +
           std::to_string(x) + "," + std::to_string(y) + ",60,20],\"patcher\":" + inner + "}}";
}

inline t_jbox *box(rux::t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
// The patcher held by the box of that id.
inline rux::t_jpatcher *inner(rux::t_jpatcher *p, const char *id) {
    return reinterpret_cast<rux::t_jpatcher *>(box(p, id)->object);
}

}  // namespace patchertest
