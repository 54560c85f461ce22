// The exported name query of the font table.
#include "app/fonttable.h"
#include "rux_fontinfo.h"
#include "rux_symbol.h"

extern "C" RUX_API t_symbol *fontinfo_getname(short number) {
    t_symbol *name = rux::fonttable_name(number);
    return name && name->name && *name->name ? name : gensym("Arial");
}
