// The reference name of a class.
#include "app/classref.h"

#include "rux_path.h"
#include "rux_symbol.h"
#include "app/nametab.h"

namespace rux {

t_symbol *classname_getrefname(t_symbol *classname) {
    if (!classname) return nullptr;
    char ref[MAX_FILENAME_CHARS];
    // Both the result and the buffer are tested, so a registered name that is empty falls through
    // to the names below it.
    if (nametab_lookupfile(classname, ref) && ref[0]) return gensym(ref);
    if (classname == gensym("jpatcher")) return gensym("patcher");
    return classname;
}

}  // namespace rux
