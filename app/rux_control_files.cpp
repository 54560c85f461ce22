// "objectfile" records that a file provides an object name; "showdoc" and "opendoc" open a
// documentation page in a "docwindow" (nothing opens while that class does not exist).
#include "app/rux_control_files.h"

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_jkeyboard.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/nametab.h"
#include "kernel/attr_defaults.h"

namespace rux {

namespace {

void *rux_objectfile(t_object *, t_symbol *object, t_symbol *file, t_symbol *ref) {
    nametab_add(object, file, ref);
    return nullptr;
}

void opendoc(long argc, t_atom *argv, bool open) {
    if (argc < 1 || !argv || (argv[0].a_type == A_SYM && !argv[0].a_w.w_sym)) {
        error("rux showdoc needs URL/filename and optional style arg");
        return;
    }
    t_atom args[3];
    atom_setsym(args, argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym(""));
    if (argc >= 2) atom_setsym(args + 1, argv[1].a_type == A_SYM ? argv[1].a_w.w_sym : gensym(""));
    else atom_setobj(args + 1, nullptr);
    const bool alt = (jkeyboard_getcurrentmodifiers() & JKEYBOARD_MOD_ALT) != 0;
    atom_setlong(args + 2, open || alt ? 1 : 0);
    object_new_typed(gensym("nobox"), gensym("docwindow"), 3, args);
}

void *rux_showdoc(t_object *, t_symbol *, long argc, t_atom *argv) {
    opendoc(argc, argv, false);
    return nullptr;
}

void *rux_opendoc(t_object *, t_symbol *, long argc, t_atom *argv) {
    opendoc(argc, argv, true);
    return nullptr;
}

}  // namespace

void rux_control_addfiles(t_class *c) {
    class_addmethod(c, as_method(rux_objectfile), "objectfile", A_SYM, A_SYM, A_DEFSYM, 0);
    class_addmethod(c, as_method(rux_showdoc), "showdoc", A_GIMME, 0);
    class_addmethod(c, as_method(rux_opendoc), "opendoc", A_GIMME, 0);
}

}  // namespace rux
