// The settings lines of the older patcher text ("#P lcolor", "#P background", "#P noclick",
// "#P window setfont"), and the evaluation of such text into a patcher that exists (paste).
#include "jpatcher_legacy.h"

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_jrgba.h"
#include "rux_sysmem.h"
#include "app/fonttable.h"
#include "app/loading/loader_legacyread.h"
#include "kernel/text/binbuf.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_defaultpath.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

// "lcolor" n colours the cord made last: 1 the legacy grey, 0 or less the default cord colour,
// 2 and up an entry of the box colour table.
void *m_lcolor(t_jpatcher *x, long n) {
    if (!x->lastcord) return nullptr;
    t_jrgba c = {0.6667, 0.6667, 0.6667, 1.0};
    if (n <= 0) {
        c = x->default_plcolor;
        t_atom *av = nullptr;
        char alloc = 0;
        long ac = 0;
        if (defaults_getvalue(&x->ob, PATCHER_SYM("default_plcolor"), &av, &alloc, &ac) == RUX_ERR_NONE) {
            if (ac >= 4) c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
            if (alloc) sysmem_freeptr(av);
        }
    } else if (n >= 2) {
        c = jbox_boxcolour_index(n);
    }
    object_attr_setjrgba(x->lastcord, PATCHER_SYM("color"), &c);
    return nullptr;
}

void *m_getlinecount(t_jpatcher *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x->linecount)); }

// "background": the box made last (the head of the list) goes to the background.
void *m_background(t_jpatcher *x) {
    if (x->boxes && linklist_getsize(x->boxes) > 0)
        object_attr_setlong(linklist_getindex(x->boxes, 0), PATCHER_SYM("background"), 1);
    return nullptr;
}

void *m_noclick(t_jpatcher *x) {
    if (x->lastbox) object_attr_setlong(x->lastbox, PATCHER_SYM("ignoreclick"), 1);
    return nullptr;
}

}  // namespace

void jpatcher_legacysetfont(t_jpatcher *x, long ac, t_atom *av) {
    if (!x->legacyfont || ac < 1 || !av || av->a_type != A_SYM) return;
    t_symbol *name = av->a_w.w_sym;
    int16_t number = 0;
    if (name == PATCHER_SYM("Sans Serif")) {
        name = x->default_fontname ? x->default_fontname : name;
        number = fonttable_number(name);
    } else if (t_symbol *mapped = fontmap_lookup(name)) {
        name = mapped;
        number = -200;
    } else {
        number = fonttable_number(name);
        if (number == -1) number = -100;
    }
    x->legacyfont->name = name;
    x->legacyfont->number = number;
    if (ac > 1 && (av[1].a_type == A_FLOAT || av[1].a_type == A_LONG)) x->legacyfont->size = atom_getfloat(av + 1);
}

void jpatcher_legacypaste(t_jpatcher *x, t_binbuf *text, bool reuse) {
    if (!x || !text) return;
    t_symbol *const current = gensym("#P");
    t_symbol *const prepared = gensym("#PO");
    t_symbol *const patcher = gensym("patcher");
    DefaultPath defaultpath(x);
    // Patchers the text makes and leaves to nobody are freed again, and the loader's symbols
    // are as they were.
    LegacyRead read;
    // Placeholders such as "#1" stay as they are written.
    t_atom args[10];
    crosshatch(args);
    void *const savedcurrent = current->thing;
    void *const savedpatcher = patcher->thing;
    patcher->thing = x;
    if (x->legacyfont) x->legacyfont->number = -1;
    x->linecount = 0;
    current->thing = x;
    if (reuse) prepared->thing = x;
    // Evaluated under the lockout, as a file is, a box of thousands of words whole.
    const char lockout = lockout_set(1);
    binbuf_evaluntil(text, 10, args, nullptr, nullptr);
    lockout_set(lockout);
    if (reuse) prepared->thing = nullptr;
    // The pasted text's patcher is not left behind as the current one, nor under "patcher".
    read.finish(nullptr, false, false);
    current->thing = savedcurrent;
    patcher->thing = savedpatcher;
    if (x->legacyfont) x->legacyfont->number = -1;
    x->linecount = 0;
}

void jpatcher_addlegacysettings(t_class *c) {
    class_addmethod(c, as_method(m_lcolor), "lcolor", A_LONG, 0);
    class_addmethod(c, as_method(m_getlinecount), "getlinecount", 0);
    class_addmethod(c, as_method(m_background), "background", 0);
    class_addmethod(c, as_method(m_noclick), "noclick", 0);
}

}  // namespace rux
