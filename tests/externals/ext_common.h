// What the test externals share: a class of the box namespace with one inlet and one outlet,
// and the entry point exported under the name "main".
#pragma once

#include "rux.h"

#define TEST_EXTERNAL_MAIN(fn) \
    extern "C" __attribute__((visibility("default"))) void fn(void *module) __asm__("main")

struct t_extobj {
    t_object ob;
};

inline t_class *ext_class(const char *name, t_method mnew) {
    t_class *c = class_new(name, mnew, nullptr, sizeof(t_extobj), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
    return c;
}
