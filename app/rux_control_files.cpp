// The control object's messages of the settings files: remembered dialog folders and recent
// files; the files that provide object names; documentation pages.
#include "app/rux_control_methods.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_fileusage.h"
#include "rux_jkeyboard.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/nametab.h"
#include "system/dialog.h"
#include "system/fileusage.h"

namespace rux {
namespace ctl {

// The message gives the type first and the folder second; dialogpaths_set expects them the other
// way round.
void *setdialogpath(t_object *, t_symbol *type, t_symbol *folder) {
    if (type && folder) dialogpaths_set(folder->name, type->name);
    return nullptr;
}

void *recentfile(t_object *, t_symbol *name, t_symbol *fullname, long flag) {
    // Besides null symbols, empty names are refused too, so no blank entry reaches the recent
    // files.
    if (name && fullname && *name->name && *fullname->name) recent_recordfile(name, fullname, flag);
    return nullptr;
}

void *objectfile(t_object *, t_symbol *object, t_symbol *file, t_symbol *ref) {
    nametab_add(object, file, ref);
    return nullptr;
}

namespace {

// The shared body of showdoc and opendoc, which differ only in `open`. It builds the three
// arguments of a "docwindow" object: the page, the style and the open flag.
void doc(long argc, t_atom *argv, bool open) {
    // Only a missing argument or a symbol atom with a null pointer ends in the error; a first atom
    // of another type goes on.
    if (argc < 1 || !argv || (argv[0].a_type == A_SYM && !argv[0].a_w.w_sym)) {
        error("rux showdoc needs URL/filename and optional style arg");
        return;
    }
    t_atom args[3];
    atom_setsym(args, argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym(""));
    // An absent style is passed as a null object, which keeps it distinct from a style that was
    // given.
    if (argc >= 2) atom_setsym(args + 1, argv[1].a_type == A_SYM ? argv[1].a_w.w_sym : gensym(""));
    else atom_setobj(args + 1, nullptr);
    // Holding Alt while the message runs makes showdoc act like opendoc, since the third argument
    // becomes 1 in both cases.
    const bool alt = (jkeyboard_getcurrentmodifiers() & JKEYBOARD_MOD_ALT) != 0;
    atom_setlong(args + 2, open || alt ? 1 : 0);
    object_new_typed(gensym("nobox"), gensym("docwindow"), 3, args);
}

}  // namespace

void *showdoc(t_object *, t_symbol *, long ac, t_atom *av) {
    doc(ac, av, false);
    return nullptr;
}

void *opendoc(t_object *, t_symbol *, long ac, t_atom *av) {
    doc(ac, av, true);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
