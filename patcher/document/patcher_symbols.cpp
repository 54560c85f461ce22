/*
 * Interns the shared names through gensym and drops the results; running it again is harmless,
 * since an existing name just gives back its symbol.
 */
#include "patcher_symbols.h"

#include <initializer_list>

#include "rux_symbol.h"

namespace rux {

void patcher_symbols_init() {
    for (const char *name : {"patcher", "jpatcher", "jpatchline", "patcherview", "jpatchercontroller", "jbox", "box",
                             "nobox", "newobj", "textfield", "inlet", "outlet", "bpatcher", "clipboard", "jundo",
                             "patching_rect", "presentation_rect", "presentation", "boxes", "lines"})
        gensym(name);
}

}  // namespace rux
