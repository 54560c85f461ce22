#include "tools/service_patcher.h"

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "system/preferences/preferences.h"

namespace rux {

t_object *service_patcher_new(const char *attributes) {
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, attributes);
    t_dictionary *d = dictionary_new();
    if (d) attr_args_dictionary(d, static_cast<short>(ac), av);
    sysmem_freeptr(av);
    if (!d) return nullptr;
    // An empty toolbar id written out ("@toolbarid \"\"") asks for no toolbar: the empty id is
    // also the document toolbar's, which a patcher that names none shows.
    t_symbol *toolbar = nullptr;
    if (dictionary_getsym(d, gensym("toolbarid"), &toolbar) == RUX_ERR_NONE && toolbar && !toolbar->name[0])
        dictionary_appendlong(d, gensym("toolbarvisible"), 0);
    t_atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    if (!patcher) return nullptr;
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_attr_setlong(patcher, gensym("enablehscroll"), 0);
    object_attr_setlong(patcher, gensym("enablevscroll"), 0);
    return patcher;
}

t_symbol *service_fontname() {
    t_object *control = rux_control();
    t_symbol *name = control ? object_attr_getsym(control, gensym("system_fontname")) : nullptr;
    return name && name->name[0] ? name : gensym("Arial");
}

}  // namespace rux
