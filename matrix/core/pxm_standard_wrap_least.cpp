// The standard messages of wrapped boxes in their least form: the forwarding of the library
// class's methods and attributes and the "dumpout" method through which replies leave the box.
// The replies that describe a box, the attribute files and indexed setting come later.
#include "pxm_wrapper.h"
#include "rux_oldclass.h"

extern "C" {

PXM_API t_pxm_result rux_pxm_classex_standard_wrap(t_rux_pxm_classex *, t_class *pxmclass, long) {
    if (pxmclass) rux_pxm_class_addmethods(pxmclass);
    addmess(reinterpret_cast<t_method>(rux_pxm_obex_dumpout), "dumpout", A_CANT, 0);
    return PXM_ERR_NONE;
}

}  // extern "C"
