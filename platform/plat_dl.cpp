/*
 * Wraps the dlopen family so that a failed open or lookup gives null plus the loader's message.
 */
#include "platform/plat_dl.h"

#include <dlfcn.h>

namespace plat {

namespace {

void take_error(std::string *why) {
    // Reading the message also clears it, so it is fetched once into a local.
    const char *e = dlerror();
    if (why) *why = e ? e : "unknown error";
}

}  // namespace

void *dl_open(const std::string &fullname, std::string *why, bool resident) {
    dlerror();
    void *h = dlopen(fullname.c_str(), RTLD_NOW | RTLD_LOCAL | (resident ? RTLD_NODELETE : 0));
    if (!h) take_error(why);
    return h;
}

void *dl_symbol(void *handle, const char *name, std::string *why) {
    if (!handle || !name) {
        if (why) *why = "no library";
        return nullptr;
    }
    // Drops any older message, so that take_error reports this lookup's failure.
    dlerror();
    void *p = dlsym(handle, name);
    if (!p) take_error(why);
    return p;
}

void dl_close(void *handle) {
    if (handle) dlclose(handle);
}

}  // namespace plat
