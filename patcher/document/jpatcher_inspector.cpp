// The patcher's inspector requests: "inspector" goes on to the patcher's first view, which opens
// the inspector on the boxes; "objectlist" is accepted. The last request is remembered.
#include "jpatcher_inspector.h"

#include <initializer_list>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_symbol.h"

namespace rux {
namespace {

InspectorRequest g_last;

void *m_request(t_object *x, t_symbol *s, long ac, t_atom *av) {
    g_last.selector = s;
    g_last.patcher = x;
    g_last.box = ac > 0 && atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
    ++g_last.count;
    // The view's "inspector" is also a menu command, which answers through a result atom.
    t_atom rv;
    if (s == gensym("inspector"))
        if (t_object *view = object_attr_getobj(x, gensym("firstview"))) object_method_typed(view, s, ac, av, &rv);
    return nullptr;
}

}  // namespace

void jpatcher_addinspectormethods(t_class *c) {
    for (const char *s : {"inspector", "objectlist"})
        class_addmethod(c, reinterpret_cast<t_method>(m_request), s, A_GIMME, 0);
}

const InspectorRequest &jpatcher_lastinspectorrequest() { return g_last; }

}  // namespace rux
