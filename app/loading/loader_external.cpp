// External code: a library is opened by its full name (never through the library search path;
// an entry of a collective is first written into the collectives' private folder), its "main"
// runs inside a class-definition context for the class name being loaded, and the library stays
// loaded until quit. A file that failed is not tried again before the main-thread queue next
// runs, so that twenty boxes of a broken external report it once.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_classic.h"
#include "rux_filekind.h"
#include "rux_locatefile.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "loader.h"
#include "app/nametab.h"
#include "app/objmaker.h"
#include "kernel/memory/sysmem.h"
#include "platform/plat_dl.h"
#include "platform/plat_dl_support.h"
#include "system/files/fileformat.h"
#include "system/paths/path.h"
#include "system/info/post.h"
#include "system/paths/xpcoll.h"

namespace rux {

using namespace loadertypes;

namespace {

// Loaded libraries, newest first.
struct ModuleNode {
    ModuleNode *next;
    void *handle;
};
ModuleNode *g_modules = nullptr;

std::unordered_set<std::string> g_failed;

void close_library(void *handle) { plat::dl_close(handle); }
t_externalcloser g_closer = close_library;

// The class name whose external's "main" is running.
t_symbol *g_loadingclass = nullptr;

// The location the next creation by name looks in.
short g_presetpath = 0;
t_fourcc g_presettype = 0;

void clear_failed(void *, t_symbol *, short, t_atom *) { externals_clearfailed(); }

bool failure_key(short path, const char *filename, std::string &key) {
    return filename && path_joinname(path, filename, key);
}


// Opens a class-definition context for the class name, runs the entry and closes the context.
void run_in_context(t_extmain entry, void *module, const char *filename, short path, t_symbol *classname,
                    bool addmaker) {
    // The entry block lives as long as the class it starts.
    auto *block = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (!block) return;
    block->sym = classname;
    t_symbol *saved = g_loadingclass;
    g_loadingclass = classname;
    oldclass_begin(block, classname, path, filename ? gensym(filename) : nullptr);
    entry(module);
    if (filename) class_filenamealias(filename, classname->name);
    if (addmaker && block->fun) objmaker_addconstructor(classname, block->fun, block->types);
    oldclass_finish(nullptr);
    g_loadingclass = saved;
}

// An object of the box class registered under the name; *handled when the question was
// answered (while memory is low it is answered with nothing).
void *newregistered(t_symbol *name, long argc, t_atom *argv, bool *handled) {
    *handled = false;
    if (g_rux_memislow) {
        *handled = true;
        return nullptr;
    }
    t_class *c = class_lookupmatch(gensym("box"), name);
    if (!c) return nullptr;
    *handled = true;
    return object_new_fromatoms(c->name, gensym("box"), argc, argv, 0);
}

// The file in the folder, else the file with a suffix registered for the type; false when
// neither exists.
bool file_in_folder(short path, std::string &file, t_fourcc type) {
    t_fileinfo info{};
    if (path_fileinfo(file.c_str(), path, &info) == 0) return true;
    for (t_fileformat *f : fileformat_fortype(type ? type : kExternal, true)) {
        std::string candidate = file + f->suffix->name;
        if (path_fileinfo(candidate.c_str(), path, &info) == 0) {
            file = candidate;
            return true;
        }
    }
    return false;
}

void *newfromexternal(t_symbol *name, const std::string &filename, short path, long argc, t_atom *argv) {
    char file[MAX_FILENAME_CHARS];
    std::strncpy(file, filename.c_str(), sizeof(file) - 1);
    file[sizeof(file) - 1] = 0;
    if (loader_loadexternal(file, path, name) != 0) return nullptr;
    bool handled = false;
    void *x = newregistered(name, argc, argv, &handled);
    if (handled) return x;
    if (std::strcmp(file, name->name) != 0) {
        const t_fourcc type = kExternal;
        fileformat_stripsuffix(file, const_cast<t_fourcc *>(&type), 1);
        x = newregistered(gensym(file), argc, argv, &handled);
    }
    return x;
}

void no_such_object(t_symbol *name) {
    object_error(static_cast<t_object *>(gensym("#B")->thing), "%s: No such object", name->name);
}

}  // namespace

void externals_markfailed(short path, const char *filename) {
    std::string key;
    if (!failure_key(path, filename, key)) return;
    g_failed.insert(key);
    defer_low(nullptr, clear_failed, nullptr, 0, nullptr);
}

bool externals_hasfailed(short path, const char *filename) {
    std::string key;
    return failure_key(path, filename, key) && g_failed.count(key) > 0;
}

void externals_clearfailed() { g_failed.clear(); }

void externals_remember(void *handle) {
    auto *node = static_cast<ModuleNode *>(static_cast<void *>(sysmem_newptr(sizeof(ModuleNode))));
    if (!node) {
        error("out of memory !");
        return;
    }
    node->handle = handle;
    node->next = g_modules;
    g_modules = node;
}

t_externalcloser externals_setcloser(t_externalcloser closer) {
    t_externalcloser old = g_closer;
    g_closer = closer ? closer : close_library;
    return old;
}

void loader_runmain(t_extmain entry, void *module, const char *filename, short path, t_symbol *objname) {
    if (entry && objname) run_in_context(entry, module, filename, path, objname, true);
}

}  // namespace rux

using namespace rux;

extern "C" {

short loader_loadexternal(const char *filename, short path, t_symbol *classname) {
    if (!filename || !*filename) return -1;
    if (!classname) classname = gensym(filename);
    if (path > 0) return xpcoll_loadexternal(path, filename, classname);
    if (externals_hasfailed(path, filename)) return -1;
    std::string full;
    if (!path_joinname(path, filename, full)) return -1;
    std::string why;
    // Resident: objects of its classes, and threads it started, may outlive the release at quit.
    void *handle = plat::dl_open_supported(full, loader_supportfolder(), &why, true);
    if (!handle) {
        struct stat st;
        error("Error %d loading external %s", ::stat(full.c_str(), &st) == 0 ? ENOEXEC : ENOENT, classname->name);
        if (!why.empty()) error("%s", why.c_str());
        externals_markfailed(path, filename);
        return -1;
    }
    externals_remember(handle);
    auto entry = reinterpret_cast<t_extmain>(plat::dl_symbol(handle, "main", &why));
    if (!entry) {
        // The library stays loaded (and is unloaded at quit with the others).
        error("invalid external %s, undefined main", classname->name);
        externals_markfailed(path, filename);
        return -1;
    }
    run_in_context(entry, handle, filename, path, classname, false);
    return 0;
}

void externals_freeall(void) {
    while (ModuleNode *node = g_modules) {
        g_modules = node->next;
        g_closer(node->handle);
        sysmem_freeptr(node);
    }
}

void *object_new_loadclass(t_symbol *name, long argc, t_atom *argv) {
    if (!name) return nullptr;
    t_symbol *patchersym = gensym("#P");
    void *savedpatcher = patchersym->thing;
    struct Restore {
        t_symbol *s;
        void *thing;
        ~Restore() { s->thing = thing; }
    } restore{patchersym, savedpatcher};

    // The preset location belongs to this creation alone, whichever way it ends: one left set
    // would send the next, unrelated creation to that folder.
    const short presetpath = g_presetpath;
    const t_fourcc presettype = g_presettype;
    g_presetpath = 0;
    g_presettype = 0;

    bool handled = false;
    void *x = newregistered(name, argc, argv, &handled);
    if (handled) return x;
    if (class_loadexternal(name) == RUX_ERR_NONE) {
        x = newregistered(name, argc, argv, &handled);
        if (handled) return x;
    }
    char file[MAX_PATH_CHARS];
    const bool recorded = nametab_filename(file, name) != 0;
    if (recorded && objmaker_constructor(gensym(file)))
        return typedmess(objmaker(), gensym(file), argc, argv);

    t_fourcc type = presettype;
    short path = 0;
    if (!presetpath) {
        static const t_fourcc types[] = {kExternal, kJSON, kRuxb, kText};
        if (locatefile_extended(file, &path, &type, types, 4) != 0) {
            no_such_object(name);
            return nullptr;
        }
        if (!recorded && loader_isexternaltype(type)) {
            char base[MAX_FILENAME_CHARS];
            std::strncpy(base, file, sizeof(base) - 1);
            base[sizeof(base) - 1] = 0;
            fileformat_stripsuffix(base, const_cast<t_fourcc *>(&type), 1);
            if (t_class *c = class_findorload(gensym("box"), gensym(base)))
                if (void *made = object_new_fromatoms(c->name, gensym("box"), argc, argv, 0)) return made;
        }
    }
    std::string filename = file;
    if (presetpath) {
        path = presetpath;
        type = presettype;
        file_in_folder(path, filename, type);
    }
    if (loader_isexternaltype(type)) {
        if (g_rux_memislow) return nullptr;
        return newfromexternal(name, filename, path, argc, argv);
    }
    t_symbol *kind = nullptr;
    if (type == kText && filekind_getname(filename.c_str(), path, &kind) == 0 && kind == gensym("reffile")) {
        no_such_object(name);
        return nullptr;
    }
    if (g_rux_memislow) {
        no_such_object(name);
        return nullptr;
    }
    auto *made = static_cast<t_object *>(loader_loadabstraction(argc, argv, filename.c_str(), path, type));
    if (!made) {
        no_such_object(name);
        return nullptr;
    }
    if (object_classname(made) == gensym("jpatcher")) object_method(made, gensym("setclass"));
    return made;
}

RUX_API void loader_setpath(t_fourcc type, short path) {
    g_presettype = type;
    g_presetpath = path;
}

RUX_API t_symbol *auxtable_checksym(t_symbol *s) {
    t_class *c = s ? class_findorload(gensym("box"), s) : nullptr;
    return c ? c->name : nullptr;
}

RUX_API long force_install(void) {
    post_bug("force_install: no longer supported");
    return 0;
}

RUX_API void inspector_open(t_object *x) { object_post(x, "inspector_open() no longer supported"); }

// Finds a file for the name (the name table first, then the search path) and loads it when it
// is an external.
RUX_API t_rux_err class_loadexternal(t_symbol *name) {
    if (!name) return RUX_ERR_GENERIC;
    static const t_fourcc types[] = {kExternal, kJSON, kRuxb, kText};
    char file[MAX_PATH_CHARS];
    nametab_filename(file, name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, types, 4) != 0 || type != kExternal) return RUX_ERR_GENERIC;
    t_symbol *objname = nullptr;
    nametab_firstobjectforfile(file, &objname);
    return loader_loadexternal(file, path, objname) == 0 ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

}  // extern "C"
