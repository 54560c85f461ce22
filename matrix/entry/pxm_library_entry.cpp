// The shared library's entry: when the library comes into a process whose runtime has started
// (a plug-in that links it is loaded), it starts itself. A program that links the library
// directly loads it before its runtime starts, and calls pxm_library_start after the start.
#include "pxm_library.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

// The runtime has started once its control object is bound to "rux".
bool runtime_started() {
    t_symbol *control = gensym("rux");
    return control && control->thing && rux_object_isalive(control->thing);
}

__attribute__((constructor)) void pxm_library_entry() {
    if (runtime_started()) pxm_library_start();
}

}  // namespace
