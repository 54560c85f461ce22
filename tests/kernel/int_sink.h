// A small object for outlet tests: an int outlet of its own and a count of the ints it heard.
#pragma once

#include "rux.h"

namespace ruxtest {

struct t_sink {
    t_object ob;
    t_outlet *out;
    long heard;
};

inline void *sink_int(t_sink *x, long) {
    ++x->heard;
    return nullptr;
}

inline t_class *sink_class() {
    static t_class *c = [] {
        t_class *k = class_new("test_int_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_int), "int", A_LONG, 0);
        return k;
    }();
    return c;
}

inline t_sink *make_sink() {
    auto *x = static_cast<t_sink *>(object_alloc(sink_class()));
    x->out = intout(x);
    x->heard = 0;
    return x;
}

}  // namespace ruxtest
