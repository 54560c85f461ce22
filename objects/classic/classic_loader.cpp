// What the classic objects ask of loading by name.
#include "rux_loader.h"
#include "app/loading/loader.h"
#include "objects/classic/classic_table.h"

namespace rux {

void *classic_loadbyname(t_symbol *name, long ac, t_atom *av) {
    return object_new_loadclass(name, ac, av);
}

void classic_clearloadpath() { loader_setpath(0, 0); }

// Patcher files cannot be loaded by name yet.
void classic_nameload(t_symbol *, long, t_atom *, bool, bool) {}

}  // namespace rux
