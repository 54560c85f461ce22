// Functions of the matrix library that the runtime reaches through its kernel object, bound to
// the symbol "pixmo", without linking against the library.
#pragma once

#include "rux_object.h"

namespace rux {

struct PixmoBridge {
    t_method object_method;
    t_method object_getmethod;
    t_method object_findregistered;
    t_method obex_pxmob_get;
    t_method method_is_attr;
    t_method obex_attrlist_get;
    t_method mop_ioproc_tosym;
    t_method classex_get;
    t_method defer_method;
    t_method usurp_method;
};

// The bridge's functions; valid after pixmo_bridge_resolve() answered 1.
const PixmoBridge &pixmo_bridge();

}  // namespace rux
