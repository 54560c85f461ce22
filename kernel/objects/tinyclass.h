// Classes of the older interface that the kernel defines for its own small records (outlets,
// inlets, containers): made on first use and registered in "nobox".
#pragma once

#include <initializer_list>

#include "rux_class.h"

namespace rux {

struct TinyMethod {
    const char *selector;
    t_method fun;
    const char *types;  // argument type codes, zero-terminated
};

// Defines the class once into *handle and answers it. Tiny classes carry only the two-word
// object header.
t_class *tinyclass_define(t_class **handle, const char *name, long size, t_method freefun, bool tiny,
                          std::initializer_list<TinyMethod> methods);

}  // namespace rux
