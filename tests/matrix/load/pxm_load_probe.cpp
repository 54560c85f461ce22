// A plug-in built on pxmlib, as matrix plug-ins are: loading it brings the library into the
// process. Its "main" makes and frees a library list and leaves the list's size, 2, as the
// thing of "pxm_load_probe".
#include <cstdint>

#include "pxm_linklist.h"
#include "rux_symbol.h"

extern "C" __attribute__((visibility("default"))) void pxm_load_probe_main(void *module) __asm__("main");

void pxm_load_probe_main(void *) {
    t_pxm_linklist *list = pxm_linklist_new();
    pxm_linklist_append(list, nullptr);
    pxm_linklist_append(list, nullptr);
    gensym("pxm_load_probe")->thing = reinterpret_cast<void *>(static_cast<intptr_t>(pxm_linklist_getsize(list)));
    pxm_linklist_chuck(list);
}
