// The pen-and-rectangle drawing state: its class and how it is made and reset.
#include "graphics/qd.h"

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace rux {

namespace {

t_class *g_qd = nullptr;

void *qd_construct() { return qd_new(nullptr); }

}  // namespace

void qd_initclass() {
    if (g_qd) return;
    // No free method: the object holds nothing of its own.
    t_class *c = class_new("qd", reinterpret_cast<t_method>(qd_construct), nullptr, sizeof(t_qd), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_qd = c;
}

}  // namespace rux

using rux::t_qd;

void *qd_new(t_jgraphics *g) {
    rux::qd_initclass();
    auto *x = static_cast<t_qd *>(object_alloc(rux::g_qd));
    if (x) qd_initialize(x, g);
    return x;
}

void qd_initialize(void *qd, t_jgraphics *g) {
    auto *x = static_cast<t_qd *>(qd);
    if (!x) return;
    x->penx = x->peny = 0;
    x->context = g;
    x->forecolor = {0, 0, 0, 1};
    x->backcolor = {0, 0, 0, 1};
    x->penwidth = x->penheight = 1;
    x->openshape = 0;
    x->reserved1[0] = x->reserved1[1] = 0;
    x->reservedword = 0;
    x->reserved2[0] = x->reserved2[1] = x->reserved2[2] = 0;
    for (double &r : x->reserved3) r = 0;
}
