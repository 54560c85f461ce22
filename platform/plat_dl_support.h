// Opening a plug-in whose libraries live in the program's "support" folder. The program's run
// path leads there, but a plug-in with a run path of its own does not use the program's; when
// such a plug-in cannot be opened because a library it needs is missing, the library is opened
// from the support folder by its full name (after which the dynamic linker knows it by name) and
// the plug-in is opened again. The search path of the process is never changed.
#pragma once

#include <string>

namespace plat {

// As dl_open, with the libraries of `supportfolder` as the fall-back for missing dependencies.
void *dl_open_supported(const std::string &fullname, const std::string &supportfolder, std::string *why,
                        bool resident = false);

}  // namespace plat
