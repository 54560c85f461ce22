// The ways a document is opened by name or by choice: a file named on the command line or by
// another instance, the open dialog, the start-up folders, names found in the search path, and
// documents that exist once. Each ends in the central loader.
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_fileusage.h"
#include "rux_locatefile.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_xpcoll.h"
#include "loader.h"
#include "app/nametab.h"
#include "app/objmaker.h"
#include "kernel/memory/sysmem.h"
#include "objects/classic/patchers/opened.h"
#include "system/dialogs/dialog.h"
#include "system/paths/path.h"

namespace rux {

using namespace loadertypes;

namespace {

// Empties the default search list and leaves this one folder in it.
void make_default_path(short path) {
    pathlist_cleardefault();
    pathlist_append(pathlist_default(), pathlist_newnode(path, path, 0, 0));
}

// An external's file name need not be its object's name, so the table is asked first and both go
// to the loader.
void load_external_named_by_table(const char *name, short path) {
    t_symbol *objname = nullptr;
    nametab_firstobjectforfile(name, &objname);
    loader_loadexternal(name, path, objname);
}

// Carried through the window iteration as its argument: `full` is what to look for, `patcher` is
// the answer.
struct FindOpen {
    t_symbol *full;
    t_object *patcher;
};

// Symbols are unique for their text, so comparing pointers compares the paths. A window that
// matches but has no patcher answers 0, like one that does not match.
long window_shows(t_object *window, void *arg) {
    auto *find = static_cast<FindOpen *>(arg);
    if (object_attr_getsym(window, gensym("filepath")) != find->full) return 0;
    find->patcher = object_attr_getobj(window, gensym("patcher"));
    return find->patcher != nullptr;
}

// The patcher of an open window loaded from that file, or null.
t_object *findopenpatcher(const char *name, short path) {
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) return nullptr;
    FindOpen find{gensym(full), nullptr};
    // If the window class or its "iterate" method is not there, the patcher stays null and the
    // file counts as not open.
    if (t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind")))
        if (t_method iterate = class_method(jwind, gensym("iterate")))
            iterate(nullptr, reinterpret_cast<void *>(window_shows), &find);
    return find.patcher;
}

// The classic patcher maker of the older text: a patcher of the rectangle left, top, right,
// bottom, unless the older text's paste prepared one under "#PO".
void *vpatcher_new(long left, long top, long right, long bottom, long) {
    t_symbol *prepared = gensym("#PO");
    if (prepared->thing) {
        void *x = prepared->thing;
        // Taken once: the next "vpatcher" of the text, such as a nested one, makes a patcher of
        // its own. The prepared one skips both the depth check and the record of patchers made
        // below.
        prepared->thing = nullptr;
        return x;
    }
    // Asked before anything is made, so a text nested too deeply stops here with null.
    if (!loader_legacyroom()) return nullptr;
    t_atom av[6];
    atom_setfloat(av, left);
    atom_setfloat(av + 1, top);
    // Corners become a position and a size: 10 20 110 220 gives 10, 20, 100, 200.
    atom_setfloat(av + 2, right - left);
    atom_setfloat(av + 3, bottom - top);
    atom_setlong(av + 4, 1);
    atom_setlong(av + 5, 0);
    void *x = object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, av);
    // Recorded so that the LegacyRead under way can return it as the document or free it if
    // nothing holds it.
    loader_legacymade(x);
    return x;
}

}  // namespace

// Older patcher text makes its patchers through this constructor, so this has to run before such
// text is evaluated.
void loader_initmakers() {
    objmaker_addconstructor(gensym("vpatcher"), reinterpret_cast<t_method>(vpatcher_new), "\x01\x01\x01\x01\x05");
}

}  // namespace rux

using namespace rux;

extern "C" {

// Answers 1 when the file was dealt with, even if it was refused or its patcher failed to load,
// and 0 when the name is empty, the file's type cannot be found or the type is none of those
// handled here.
short loader_openfile(short path, const char *name) {
    if (!name || !*name) return 0;
    // Told here, before anything reads the file to learn its kind.
    if (loader_refusenotregular(name, path)) return 1;
    static const t_fourcc types[] = {kExternal, kJSON, kRuxb, kText, kCollective};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, types, 5, 1) != 0) return 0;
    const t_fourcc type = info.type;
    if (loader_iscollectivetype(type)) {
        // Done before the collective is opened, so that its folder is already the default one by
        // then.
        if (path < 0) make_default_path(path);
        xpcoll_open(name, path, type, 1, 0, 0);
        return 1;
    }
    if (loader_isexternaltype(type)) {
        load_external_named_by_table(name, path);
        return 1;
    }
    if (loader_ispatchertype(type)) {
        // Only a patcher that loaded is shown and added to the recent files; a failure is passed
        // to opened_notifyall instead.
        if (void *loaded = fileload_type(name, path, type)) {
            object_method(loaded, gensym("vis"));
            recent_add(name, path, type, 0);
        } else {
            opened_notifyall(path, type, name);
        }
        return 1;
    }
    opened_notifyall(path, type, name);
    return 0;
}

void loader_openwithdialog(void) {
    dialog_setkey(FOURCC('m', 'o', 'p', 'n'));
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[] = {kJSON, kRuxb, kText, kCollective};
    // Nothing was chosen, so nothing is opened.
    if (open_dialog(name, &path, &type, types, 4) != 0) return;
    if (loader_iscollectivetype(type)) {
        xpcoll_open(name, path, type, 1, 0, 0);
        return;
    }
    // Unlike loader_openfile, this neither adds to the recent files nor notifies on failure.
    if (void *loaded = fileload_type(name, path, type)) object_method(loaded, gensym("vis"));
}

void startup_loadfolder(const char *name) {
    short folder = 0;
    // A start-up folder that does not exist is passed over silently.
    if (!name || path_sysnameinpath(name, &folder) != 0) return;
    t_folderiter *iter = path_openfolder(folder);
    if (!iter) return;
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, file, 0)) {
        if (loader_isexternaltype(type)) {
            load_external_named_by_table(file, folder);
        } else if (loader_ispatchertype(type)) {
            // fileload_typed does not ask for other text to be opened, so a plain text file in the
            // folder brings up no text window at start-up.
            if (void *loaded = fileload_typed(folder, file, type)) object_method(loaded, gensym("front"));
        }
    }
    path_closefolder(iter);
}

RUX_API void *stringload(const char *name) {
    if (!name) return nullptr;
    char found[MAX_PATH_CHARS];
    std::strncpy(found, name, 2047 < MAX_PATH_CHARS - 1 ? 2047 : MAX_PATH_CHARS - 1);
    found[MAX_PATH_CHARS - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    static const t_fourcc types[] = {kJSON, kRuxb, kText};
    // The search may change the name in the buffer, so the check and the load both use `found`,
    // not `name`.
    if (locatefile_extended(found, &path, &type, types, 3) != 0 || loader_refusenotregular(found, path)) return nullptr;
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    void *x = fileload_extended(found, path, type, 10, args, &err);
    if (x) object_method(x, gensym("vis"));
    return x;
}

// Never reuses an open window: each call loads the file again.
RUX_API void *nameload(const char *name, short argc, t_atom *argv, short show, long *err) {
    return nameload_unique(name, argc, argv, show, 0, err);
}

RUX_API void *nameload_unique(const char *name, short argc, t_atom *argv, short show, short reuse, long *err) {
    long ignored = 0;
    // With a stand-by variable the code below can set the result without testing the pointer. It
    // holds -1 until something succeeds, so the early returns report failure.
    if (!err) err = &ignored;
    *err = -1;
    if (!name) return nullptr;
    char found[MAX_PATH_CHARS];
    std::strncpy(found, name, MAX_PATH_CHARS - 1);
    found[MAX_PATH_CHARS - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    static const t_fourcc types[] = {kJSON, kRuxb, kText, kCollective};
    if (locatefile_extended(found, &path, &type, types, 4) != 0 || loader_refusenotregular(found, path)) return nullptr;
    // An open document is returned as it is: `argc` and `argv` are not applied to it.
    if (reuse)
        if (t_object *open = findopenpatcher(found, path)) {
            if (show) object_method(open, gensym("front"));
            *err = 0;
            return open;
        }
    if (loader_ispatchertype(type)) {
        // Forgets the files being loaded, so a document named while a file of the same name is
        // loading is not refused as loading itself.
        loader_clearstack();
        if (g_rux_memislow) return nullptr;
        t_atom padded[10];
        short count = 0;
        argpad(argc, argv, &count, padded);
        // Goes straight to the central loader, so a loader set with fileload_setloader is not
        // used, and text that is no patcher opens no window.
        void *x = loader_loadfile(found, path, type, count, padded, false);
        if (x && show) object_method(x, gensym("front"));
        *err = x ? 0 : -1;
        return x;
    }
    if (loader_iscollectivetype(type)) {
        *err = xpcoll_open(found, path, type, 1, 0, 0) ? 0 : -1;
        // A collective has no patcher to return, so null comes back even on success; only `err`
        // tells the difference.
        return nullptr;
    }
    return nullptr;
}

RUX_API void *onecopy_fileload(const char *name, short path) {
    if (!name) return nullptr;
    void *x = findopenpatcher(name, path);
    if (!x) {
        t_atom args[10];
        crosshatch(args);
        long err = 0;
        // Type 0 leaves fileload_made to work out the type from the file.
        x = fileload_extended(name, path, 0, 10, args, &err);
    }
    // Both a patcher found open and one just loaded are shown; a failed load returns null.
    if (x) object_method(x, gensym("vis"));
    return x;
}

}  // extern "C"
