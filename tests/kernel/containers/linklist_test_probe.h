// Test objects for the container tests: probes that record when they are freed and which
// messages they receive.
#pragma once

#include <string>
#include <vector>

#include "rux.h"
#include "rux_class.h"
#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"

namespace ruxtest {

struct t_probe {
    t_object ob;
    long id;
};

// Ids of the probes freed since the last reset, in order.
inline std::vector<long> &probes_freed() {
    static std::vector<long> freed;
    return freed;
}

// Messages the probes received, as text ("id selector arguments").
inline std::vector<std::string> &probes_heard() {
    static std::vector<std::string> heard;
    return heard;
}

inline void *probe_free(t_probe *x) {
    probes_freed().push_back(x->id);
    return nullptr;
}

// "poke" (long, double, symbol): a method with words and a double mixed.
inline void *probe_poke(t_probe *x, long a, double b, t_symbol *c) {
    probes_heard().push_back(std::to_string(x->id) + " poke " + std::to_string(a) + " " + std::to_string(b) + " " +
                             (c ? c->name : "null"));
    return reinterpret_cast<void *>(x->id * 10);
}

// "many": sixteen words, to see every word that a forwarder passes on.
inline void *probe_many(t_probe *x, long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9,
                        long a10, long a11, long a12, long a13, long a14, long a15) {
    probes_heard().push_back(std::to_string(x->id) + " many " + std::to_string(a1) + " " + std::to_string(a8) + " " +
                             std::to_string(a15));
    return nullptr;
}

inline t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("container_probe", nullptr, reinterpret_cast<t_method>(probe_free), sizeof(t_probe),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_poke), "poke", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_many), "many", A_CANT, 0);
        return k;
    }();
    return c;
}

inline t_probe *probe_new(long id) {
    auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
    p->id = id;
    return p;
}

inline void probes_reset() {
    probes_freed().clear();
    probes_heard().clear();
}

// Fake items: distinct non-null pointers that are never read.
inline void *item(long i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i) * 16); }
inline long item_id(void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p) / 16); }

// The items of a list of fake items, as ids.
inline std::vector<long> ids_of(t_linklist *x) {
    std::vector<long> out;
    for (long i = 0, n = linklist_getsize(x); i < n; ++i) out.push_back(item_id(linklist_getindex(x, i)));
    return out;
}

// A list of fake items 1..n (plain data, never freed).
inline t_linklist *data_list(long n) {
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_DATA);
    for (long i = 1; i <= n; ++i) linklist_append(x, item(i));
    return x;
}

// A pooled memory block freed with sysmem_freeptr loses its guard word (the header of a pooled
// block stays readable), until the block is handed out again.
inline char *pooled_block() { return sysmem_newptr(200); }
inline bool block_freed(const void *p) { return rux::memblock_header(p)->guard != rux::kMemGuardGood; }

}  // namespace ruxtest
