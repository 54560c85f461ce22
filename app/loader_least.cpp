// The external loader in the least form the collectives need: a library is opened by its full
// name, never through the library search path, and its "main" is run inside a
// class-definition context. The name table and the retry of failed names come with the whole
// loader.
#include "app/loader.h"

#include <dlfcn.h>

#include <cerrno>

#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "system/xpcoll.h"

extern "C" {

short loader_loadexternal(const char *filename, short path, t_symbol *objname) {
    if (!filename) return -1;
    if (path > 0) return rux::xpcoll_loadexternal(path, filename, objname);
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, filename, full) != 0) {
        error("Error %d loading external %s", ENOENT, filename);
        return -1;
    }
    void *handle = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error("Error %d loading external %s", errno ? errno : ENOEXEC, filename);
        if (why) error("%s", why);
        return -1;
    }
    auto entry = reinterpret_cast<void (*)(void *)>(dlsym(handle, "main"));
    if (!entry) {
        error("invalid external %s, undefined main", filename);
        dlclose(handle);
        return -1;
    }
    // The constructor entry lives as long as the class it starts.
    auto *ctor = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (!ctor) {
        dlclose(handle);
        return -1;
    }
    ctor->sym = objname;
    oldclass_begin(ctor, objname, path, gensym(filename));
    entry(handle);
    if (objname) class_filenamealias(filename, objname->name);
    oldclass_finish(nullptr);
    return 0;
}

}  // extern "C"
