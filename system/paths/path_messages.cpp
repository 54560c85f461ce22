// The path messages of the control object ("setsearchpath", "setsearchpath_nonrecursive",
// "sethelppath", "sendapppath", "pathtest") and the "paths" listing.
#include <string>

#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "path.h"

namespace {

t_symbol *none() { return gensym("<none>"); }

// The id of an existing folder named by a full name, or 0.
short folder_id(t_symbol *folder) {
    if (!folder || folder == none() || !*folder->name) return 0;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(folder->name, &path, name) != 0 || name[0]) return 0;
    return path;
}

}  // namespace

namespace rux {

void path_msg_setsearchpath(long argc, t_atom *argv, bool recursive) {
    long index = -1;
    long i = 0;
    if (i < argc && argv[i].a_type == A_LONG) index = argv[i++].a_w.w_long;
    t_symbol *folder = (i < argc && argv[i].a_type == A_SYM) ? argv[i++].a_w.w_sym : nullptr;
    t_symbol *label = (i < argc && argv[i].a_type == A_SYM) ? argv[i].a_w.w_sym : none();
    if (!folder) return;
    if (short path = folder_id(folder)) path_build(pathlist_search(), path, recursive ? 1 : 0);
    path_setprefstring(1, index, folder, recursive ? 1 : 0, label, 0);
}

void path_msg_sethelppath(t_symbol *folder) {
    if (!folder) return;
    if (short path = folder_id(folder)) path_build(pathlist_help(), path, 1);
    path_setprefstring(3, 0, folder, 1, none(), 0);
}

void path_msg_sendapppath(t_symbol *receiver) {
    // A symbol's thing may be anything bound to it, or an object freed since: only a live object
    // is sent the path.
    if (!receiver || !object_isalive_valid(receiver->thing)) return;
    std::string full, slash;
    if (!pathtable_fullname(path_getapppath(), full) || !path_conform(full, slash, PATH_STYLE_OWN, PATH_TYPE_ASIS))
        return;
    if (slash.empty() || slash.back() != '/') slash += '/';
    typedmess(static_cast<t_object *>(receiver->thing), gensym(slash.c_str()), 0, nullptr);
}

void path_msg_pathtest(t_symbol *name) {
    if (!name) return;
    char full[MAX_PATH_CHARS];
    short result = path_topathname(path_getdefault(), name->name, full);
    post("result is %d", result);
    if (result == 0) post("filename is %s and vol is %d", full, 0);
}

void path_poststartup() {
    short path = 0;
    std::string full;
    if (path_sysnameinpath("rux-startup", &path) != 0 || !pathtable_fullname(path, full)) post(" <no named path>");
    else post(" %s", full.c_str());
}

void path_postall() {
    post("-- startup paths:");
    path_poststartup();
    post("-- search paths:");
    pathlist_post(pathlist_search());
    post("-- help paths:");
    pathlist_post(pathlist_help());
    post("-- action paths:");
    pathlist_post(pathlist_action());
    post("-- current default paths:");
    pathlist_post(pathlist_default());
}

}  // namespace rux
