// Unique names. The pool of names given back by unregistration does not exist yet, so every
// name is new.
#include "kernel/symbol_unique.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "rux_symbol.h"

extern "C" t_symbol *symbol_unique(void) {
    static std::atomic<long> counter{0};
    static const int prefix = static_cast<int>(std::random_device{}() % 1000);
    long n = ++counter;
    char name[32];
    std::snprintf(name, sizeof(name), "u%03d%06ld", prefix, n % 1000000);
    return gensym(name);
}
