// Where the loader finds the libraries that plug-ins link: the "support" folder beside the
// program, as the program's run path names it.
#include "loader.h"

#include "platform/plat_file.h"

namespace rux {

std::string loader_supportfolder() {
    const std::string exe = plat::executable_path();
    const size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos) return {};
    return exe.substr(0, slash) + "/support";
}

}  // namespace rux
