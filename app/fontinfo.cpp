// The exported queries of the font table and the font map.
#include "app/fonttable.h"
#include "rux_fontinfo.h"
#include "rux_symbol.h"

extern "C" {

RUX_API t_symbol *fontinfo_getname(short number) {
    t_symbol *name = rux::fonttable_name(number);
    return name && name->name && *name->name ? name : gensym("Arial");
}

RUX_API short fontinfo_getnumber(t_symbol *name) { return rux::fonttable_number(name); }

RUX_API double fontinfo_getsize(short size) { return size; }

RUX_API t_symbol *fontmap_getmapping(t_symbol *name, long *found) {
    t_symbol *to = rux::fontmap_lookup(name);
    if (found) *found = to ? 1 : 0;
    return to ? to : name;
}

}  // extern "C"
