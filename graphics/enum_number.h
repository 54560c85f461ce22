// The number a caller passed for an enumeration of the drawing interface. C callers may pass any
// int where an enumeration is declared; reading such a parameter as the enumeration is undefined
// for a number outside it, so its bits are read as the int they are.
#pragma once

#include <cstdint>
#include <cstring>

namespace rux::graphics {

template <typename E>
int32_t enum_number(const E &e) {  // by reference: a copy would read it as the enumeration
    static_assert(sizeof(E) == sizeof(int32_t), "the interface's enumerations are ints");
    int32_t n;
    std::memcpy(&n, &e, sizeof n);
    return n;
}

}  // namespace rux::graphics
