/*
 * Reads the interface file's dictionary on the first call and keeps it; a missing folder or file,
 * or a failed read, leaves it null.
 */
#include "app/interface_least.h"

#include "rux_json.h"
#include "rux_path.h"

namespace rux {

namespace {
t_dictionary *g_interface = nullptr;
bool g_read = false;
}  // namespace

void interface_read() {
    if (g_read) return;
    // Set before the lookup, so a failed attempt is not repeated.
    g_read = true;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0) return;
    t_fileinfo info{};
    if (path_fileinfo("ruxinterface.json", folder, &info) != 0) return;
    t_dictionary *d = nullptr;
    if (dictionary_read("ruxinterface.json", folder, &d) == RUX_ERR_NONE) g_interface = d;
}

t_dictionary *interface_dictionary() { return g_interface; }

}  // namespace rux
