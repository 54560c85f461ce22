// The control object's "setoption": one of a fixed set of options by name.
#include "app/rux_control.h"
#include "app/rux_control_methods.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_symbol.h"
#include "system/locatefile.h"
#include "system/path.h"
#include "system/xpcoll.h"
#include "tools/console/jruxwindow.h"

namespace rux {

namespace {
// Changed by the option of the same name in setoption and read through rux_noloadbangdisable.
bool g_noloadbangdisable = false;
}

bool rux_noloadbangdisable() { return g_noloadbangdisable; }

namespace ctl {

void *setoption(t_object *x, t_symbol *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : gensym("");
    // A missing value counts as 0, so "setoption overdrive" alone sets that attribute to 0.
    t_atom_long value = ac > 1 && av ? atom_getlong(av + 1) : 0;
    if (name == gensym("cantclosetoplevelpatchers")) {
        xpcoll_setcantclosetoplevelpatchers(value);
    } else if (name == gensym("usesearchpath")) {
        // Zero is ignored: this option can switch the search path on but not off.
        if (value) path_setusesearchpath(1);
    } else if (name == gensym("noloadbangdisable")) {
        g_noloadbangdisable = value != 0;
    } else if (name == gensym("searchformissingfiles")) {
        locatefile_setsearchformissingfiles(value);
    } else if (name == gensym("overdrive") || name == gensym("allwindowsactive")) {
        // The option names are also the attribute names, so the name is passed on unchanged.
        object_attr_setlong(x, name, value);
    } else if (name == gensym("ruxwindowvisible")) {
        object_attr_setlong(x, gensym("ruxatstartup"), value);
        // The attribute is read back, so what it holds after the set, not the raw value, decides
        // whether the console opens. Zero does not close an open console.
        if (object_attr_getlong(x, gensym("ruxatstartup"))) jruxwindow_show();
    }
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
