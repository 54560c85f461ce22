// Loading shared objects: open by full path, find a symbol, close; failures carry the loader's
// own message.
#pragma once

#include <string>

namespace plat {

// Opens the shared object with all its symbols bound now and kept local to it; null on failure
// with the reason in *why. A resident object stays mapped when it is closed (until the process
// ends), so that code of it that still runs is never unmapped.
void *dl_open(const std::string &fullname, std::string *why, bool resident = false);
// The address of an exported symbol, or null with the reason in *why.
void *dl_symbol(void *handle, const char *name, std::string *why);
void dl_close(void *handle);

}  // namespace plat
