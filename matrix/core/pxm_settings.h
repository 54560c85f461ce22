// The library's process-wide settings, written by the settings object's messages on whatever
// thread sends them and read by the parts they steer at their next use. Each is a relaxed
// atomic word, so a reader sees either the old or the new value.
#pragma once

#include <atomic>
#include <cstdint>

#include "rux_types.h"

namespace pxm {

struct Settings {
    std::atomic<int32_t> parallel{0};
    std::atomic<int32_t> parallelthreads{1};
    std::atomic<int32_t> parallelthreshold{10000};
    std::atomic<int32_t> paralleldebug{0};
    std::atomic<int32_t> java{0};
    std::atomic<int32_t> memdebug{0};
    std::atomic<int32_t> glerrorcheck{1};
    std::atomic<int32_t> glattribpush{0};
    std::atomic<int32_t> glmatrixdebug{0};
    std::atomic<int32_t> texture_verbose{0};
    std::atomic<int32_t> cursor_shown{1};
    std::atomic<int32_t> spigot_cachesize{-1};
    std::atomic<t_symbol *> glreadback{nullptr};
};

Settings &settings();

// The spigot cache location: nothing (the default), a folder path symbol or a long mode 0..3.
t_atom spigot_cache_get();
void spigot_cache_set(const t_atom &a);

}  // namespace pxm
