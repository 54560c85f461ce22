// The argument words of the library's 16-word calls. A caller's words arrive in the integer
// sequence and its doubles in the vector registers, so both are read from the variadic list and
// handed on apart: the callee then finds each where the caller put it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "rux_object.h"
#include "rux_types.h"

namespace pxm {

struct Words {
    intptr_t w[16];
    double d[8];
};

// Reads sixteen words and eight doubles from a copy each of the list. The reads may pass the
// caller's last argument, as every variadic forwarder of the interface does.
__attribute__((no_sanitize_address)) inline void words_read(va_list ap, Words &out) {
    va_list words, doubles;
    va_copy(words, ap);
    va_copy(doubles, ap);
    for (intptr_t &w : out.w) w = va_arg(words, intptr_t);
    for (double &d : out.d) d = va_arg(doubles, double);
    va_end(doubles);
    va_end(words);
}

// Up to sixteen type codes, ended by 0, as class_addmethod and class_new take them.
struct TypeCodes {
    int t[17];
};

inline void typecodes_read(va_list ap, TypeCodes &out) {
    va_list list;
    va_copy(list, ap);
    int n = 0;
    while (n < 16) {
        const int code = va_arg(list, int);
        if (code == 0) break;
        out.t[n++] = code;
    }
    va_end(list);
    while (n < 17) out.t[n++] = 0;
}

// object_method with the words and doubles in their places.
inline void *words_method(void *x, t_symbol *s, const Words &a) {
    return object_method(x, s, a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6], a.w[7], a.w[8], a.w[9],
                         a.w[10], a.w[11], a.w[12], a.w[13], a.w[14], a.w[15], a.d[0], a.d[1], a.d[2], a.d[3],
                         a.d[4], a.d[5], a.d[6], a.d[7]);
}

inline void *words_new(t_symbol *name_space, t_symbol *classname, const Words &a) {
    return object_new(name_space, classname, a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6], a.w[7],
                      a.w[8], a.w[9], a.w[10], a.w[11], a.w[12], a.w[13], a.w[14], a.w[15], a.d[0], a.d[1],
                      a.d[2], a.d[3], a.d[4], a.d[5], a.d[6], a.d[7]);
}

}  // namespace pxm
