// Loading documents by name and path.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// Loads the file (type 0: taken from the file) with the load's arguments; the loaded object
// (a patcher) or null. *out is set to 0.
void *fileload_extended(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *out);
}

namespace rux {

// What loads a document until the patcher model reads them: (name, path, type, arguments) to
// the loaded object or null. Null restores the built-in reader, which loads nothing.
using t_fileloader = void *(*)(const char *name, short path, t_fourcc type, long argc, t_atom *argv);
void fileload_setloader(t_fileloader loader);

}  // namespace rux
