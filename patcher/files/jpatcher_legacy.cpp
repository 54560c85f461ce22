// The older patcher text: its box messages ("#P newex ...", "#P user ...") make boxes in the
// current patcher, and "pop" ends the patcher that "#N vpatcher" began.
#include <algorithm>
#include <vector>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_fontinfo.h"
#include "rux_jpatcher.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "jpatcher_legacy.h"
#include "patcher/document/jpatcher_methods.h"
#include "patcher/files/jpatcher_readpass.h"
#include "patcher/objectbox/newobj.h"

namespace rux {

namespace {

void *legacybox(t_jpatcher *x, t_symbol *s, long ac, t_atom *av) {
    t_symbol *classname = s;
    bool twobyte = false;
    if (s == PATCHER_SYM("user")) {
        if (ac < 1 || !av) return nullptr;
        classname = av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
        ++av;
        --ac;
        if (classname == PATCHER_SYM("com")) {
            classname = PATCHER_SYM("comment");
            twobyte = true;
        }
    } else if (s == PATCHER_SYM("vpicture")) {
        classname = PATCHER_SYM("fpic");
    }
    std::vector<t_atom> args(1);
    atom_setobj(&args[0], x);
    if (twobyte) {
        t_atom t;
        atom_setsym(&t, PATCHER_SYM("twobytecomment"));
        args.push_back(t);
    }
    // Where a box that cannot be made stands: the line's x and y, 0 when the line is short.
    const double legacy_x = ac > 0 && av ? atom_getfloat(av) : 0;
    const double legacy_y = ac > 1 && av ? atom_getfloat(av + 1) : 0;
    t_class *c = class_findorload(PATCHER_SYM("box"), classname);
    t_dictionary *d = nullptr;
    void *made = nullptr;
    if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) {
        d = dictionary_new();
        if (d) {
            dictionary_readonly(d, 1);
            dictionary_appendobject_flags(d, PATCHER_SYM("#P"), reinterpret_cast<t_object *>(x), 1);
            atom_setobj(&args[0], d);
            // The line's words become the dictionary's text straight from the message: a line of
            // millions of words is not copied on the way.
            if (s == PATCHER_SYM("newex") || s == PATCHER_SYM("newobj")) {
                jnewobj_fromlegacy(av ? ac : 0, av, d, s, x->linecount);
                ac = 0;
            }
        }
    }
    if (av && ac > 0) args.insert(args.end(), av, av + ac);
    // A line read while the program was asked to quit makes no box: the load ends with it (a
    // long line's box takes long to make).
    const bool stopped = jpatcher_readstopped();
    if (c && !stopped)
        made = object_new_fromatoms(c->name, PATCHER_SYM("box"), static_cast<long>(args.size()), args.data(), 1);
    t_jbox *box = static_cast<t_jbox *>(made);
    if (!box && !stopped) {
        t_dictionary *place = dictionary_new();
        if (place) {
            dictionary_readonly(place, 1);
            t_atom rect[4];
            atom_setfloat(rect, legacy_x);
            atom_setfloat(rect + 1, legacy_y);
            atom_setfloat(rect + 2, 100.0);
            atom_setfloat(rect + 3, 20.0);
            dictionary_appendatoms(place, PATCHER_SYM("patching_rect"), 4, rect);
            box = jpatcher_placeholder(x, place, classname);
            object_free(place);
        }
    }
    if (box) {
        jpatcher_applypasteoffset(x, box);
        jpatcher_boxmade(x, box);
    }
    if (d) {
        dictionary_chuckentry(d, PATCHER_SYM("#P"));
        object_free(d);
    }
    return box;
}

void *m_pop(t_jpatcher *x, long visible) {
    // Written while its window was open: it opens, as a document's "visible" patcher does.
    if (visible && jpatcher_showsbyvisible()) jpatcher_vis(x, true);
    jpatcher_closeconstruction(x);
    // The text writes a subpatcher before its box: the "newobj" box line that follows keeps what
    // was made last, which is this patcher.
    if (void **newest = static_cast<void **>(PATCHER_SYM("g_rux_newest")->thing)) *newest = x;
    return x;
}

}  // namespace

void jpatcher_addlegacymethods(t_class *c) {
    for (const char *s : {"button", "toggle", "slider", "message", "newobj", "newex", "comment", "number", "flonum",
                          "inlet", "outlet", "user", "bpatcher", "vpicture", "preset"})
        class_addmethod(c, as_method(legacybox), s, A_GIMME, 0);
    class_addmethod(c, as_method(m_pop), "pop", A_DEFLONG, 0);
    jpatcher_addlegacysettings(c);
}

}  // namespace rux

extern "C" RUX_API long jpatcher_getboxfont(t_object *patcher, short fontnumber, double *size, t_symbol **name) {
    auto *x = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (x && x->legacyfont && x->legacyfont->number != -1) {
        // A size beyond what 16 bits hold is clamped before it is cut to a whole number.
        if (size) {
            const double given = x->legacyfont->size;
            *size = given != given ? 0 : static_cast<short>(std::clamp(given, -32768.0, 32767.0));
        }
        if (name) *name = x->legacyfont->name;
        return 0;
    }
    if (name) *name = fontinfo_getname(fontnumber);
    return fontnumber;
}
