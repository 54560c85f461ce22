// Loading documents by name, in the least form that the collectives need: the type is found,
// the name is cut to 511 characters and the load is handed to the document reader. No reader
// of patcher documents exists yet, so by default nothing is loaded; the patcher model installs
// its reader here.
#include "app/fileload.h"

#include <atomic>
#include <string>

#include "rux_path.h"
#include "system/fileformat.h"

namespace {

std::atomic<rux::t_fileloader> g_loader{nullptr};

}  // namespace

namespace rux {

void fileload_setloader(t_fileloader loader) { g_loader = loader; }

}  // namespace rux

extern "C" {

void *fileload_extended(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *out) {
    if (out) *out = 0;
    if (!name) return nullptr;
    std::string cut(name);
    if (cut.size() > 511) cut.resize(511);
    if (path < 0) path = 0;  // the whole default path
    if (!type) {
        const t_fourcc types[] = {FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
        fileformat_gettype(&type, cut.c_str(), path, types, 2, 1);
    }
    rux::t_fileloader loader = g_loader;
    return loader ? loader(cut.c_str(), path, type, argc, argv) : nullptr;
}

}  // extern "C"
