// Window settings as messages, the form older patcher text keeps them in: "window" "flags" ...,
// "window" "size" ..., "window" "exec". The "jw_" methods only queue; "jw_exec" applies the
// queue with the window's re-creations merged into one.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "view/toolkit/desktop_windows.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {

// Once the queue is full, further commands are dropped without a message until jw_exec empties it.
void queue(t_jwind *x, const char *command) {
    if (x->commandcount < kJwindQueueSize) x->commands[x->commandcount++] = gensym(command);
}

void *m_window(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM || !av[0].a_w.w_sym) {
        error("patcher: window: bad arguments");
        return nullptr;
    }
    // The first atom picks the method and the rest become its arguments: "size" 100 50 500 350
    // calls "jw_size" with four atoms.
    const std::string name = std::string("jw_") + av[0].a_w.w_sym->name;
    object_method_typed(x, gensym(name.c_str()), ac - 1, av + 1, nullptr);
    return nullptr;
}

void *jw_flags(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    for (long i = 0; i < ac && av; ++i) {
        // Stops at the first atom that is not a symbol, but the words before it stay queued. Words
        // are not checked here; apply ignores those it does not know.
        if (av[i].a_type != A_SYM || x->commandcount >= kJwindQueueSize) break;
        x->commands[x->commandcount++] = av[i].a_w.w_sym;
    }
    return nullptr;
}
void *jw_title(t_jwind *x) {
    queue(x, "title");
    return nullptr;
}
void *jw_notitle(t_jwind *x) {
    queue(x, "notitle");
    return nullptr;
}
void *jw_menu(t_jwind *x) {
    queue(x, "menu");
    return nullptr;
}
void *jw_nomenu(t_jwind *x) {
    queue(x, "nomenu");
    return nullptr;
}
void *jw_zoom(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    // Without an argument this queues "restore", the same as a zero.
    queue(x, ac > 0 && av && atom_getlong(av) != 0 ? "maximize" : "restore");
    return nullptr;
}
void *jw_size(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    // The four values are left, top, right and bottom, while the pending rectangle holds x, y,
    // width and height: 100 50 500 350 is stored as 100 50 400 300. Any other count is ignored,
    // and a later size replaces an earlier one before jw_exec.
    if (ac != 4 || !av) return nullptr;
    x->pendingrect[0] = av[0];
    x->pendingrect[1] = av[1];
    atom_setlong(x->pendingrect + 2, atom_getlong(av + 2) - atom_getlong(av));
    atom_setlong(x->pendingrect + 3, atom_getlong(av + 3) - atom_getlong(av + 1));
    x->pendingrectset = 1;
    return nullptr;
}
// Unlike the flags and the size, limits are applied at once and do not wait for "exec". Without a
// window nothing is kept.
void *jw_constrain(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    const JwindLimits l = jwind_constrainlimits(ac, av);
    if (x->window)
        x->window->setResizeLimits(static_cast<int>(l.minwidth), static_cast<int>(l.minheight),
                                   static_cast<int>(l.maxwidth), static_cast<int>(l.maxheight));
    return nullptr;
}

void set_flag(t_jwind *x, const char *attr, long value) { object_attr_setlong(x, gensym(attr), value); }

void apply(t_jwind *x, t_symbol *command) {
    const std::string c = command ? command->name : "";
    // Searching backwards from position 0 tests only the start of the word. "nogrow" therefore
    // becomes "grow" with the value 0.
    const bool off = c.rfind("no", 0) == 0;
    const std::string what = off ? c.substr(2) : c;
    const long v = off ? 0 : 1;
    // The scroll bars have no word of their own; they follow "grow" in both directions.
    if (what == "grow") {
        set_flag(x, "hasgrow", v);
        set_flag(x, "hashorizscroll", v);
        set_flag(x, "hasvertscroll", v);
    } else if (what == "float") {
        set_flag(x, "floating", v);
    } else if (what == "title") {
        set_flag(x, "hastitlebar", v);
    } else if (what == "zoom") {
        set_flag(x, "haszoom", v);
    } else if (what == "close") {
        set_flag(x, "hasclose", v);
    } else if (what == "minimize") {
        set_flag(x, "hasminimize", v);
    } else if (what == "menu") {
        set_flag(x, "hasmenu", v);
    } else if (c == "maximize" || c == "restore") {
        // These two are compared as whole words, since each is its own command and neither has a
        // "no" form.
        if (x->window) toolkit::setMaximised(*x->window, c == "maximize");
    }
}

void *jw_exec(t_jwind *x) {
    if (x->pendingrectset) {
        // Cleared before the attribute is set, so a nested "exec" would not apply the same
        // rectangle again. Without an assoc the rectangle is dropped.
        x->pendingrectset = 0;
        if (x->assoc) object_attr_setvalueof(x->assoc, gensym("rect"), 4, x->pendingrect);
    }
    // The hold must be on before the first flag changes and released after the last, or each flag
    // could re-create the window separately.
    if (x->window) x->window->holdRecreation(true);
    for (int i = 0; i < x->commandcount; ++i) apply(x, x->commands[i]);
    if (x->window) x->window->holdRecreation(false);
    x->commandcount = 0;
    return nullptr;
}

// The replies go out of the outlet of the thispatcher object that relays the question.
void reply(long ac, t_atom *av) {
    // The symbol's thing holds the address of an outlet pointer, not the outlet itself. With
    // either one null the reply is dropped.
    auto **slot = static_cast<t_outlet **>(gensym("g_thispatcher_out")->thing);
    if (slot && *slot) outlet_anything(*slot, gensym("window"), ac, av);
}

void *jw_gettitle(t_jwind *x) {
    if (!x->window) return nullptr;
    t_atom a;
    atom_setsym(&a, gensym(x->window->hasTitleBar() ? "title" : "notitle"));
    reply(1, &a);
    return nullptr;
}

void *jw_getsize(t_jwind *x, t_symbol *, long ac, t_atom *av) {
    // Without an assoc the "defrect" of an object passed as the first argument is used. With
    // neither, the zeros stand and "size 0 0 0 0" is still sent.
    double r[4] = {0, 0, 0, 0};
    if (x->assoc)
        object_attr_getdouble_array(x->assoc, gensym("rect"), 4, r);
    else if (ac > 0 && av && av[0].a_type == A_OBJ)
        object_attr_getdouble_array(av[0].a_w.w_obj, gensym("defrect"), 4, r);
    t_atom out[5];
    atom_setsym(out, gensym("size"));
    atom_setlong(out + 1, static_cast<t_atom_long>(r[0]));
    atom_setlong(out + 2, static_cast<t_atom_long>(r[1]));
    // Turns width and height back into edges, the reverse of jw_size. The sum is formed before the
    // fraction is cut off: 10.6 plus 20.6 gives 31, not 30.
    atom_setlong(out + 3, static_cast<t_atom_long>(r[0] + r[2]));
    atom_setlong(out + 4, static_cast<t_atom_long>(r[1] + r[3]));
    reply(5, out);
    return nullptr;
}

void *jw_getflags(t_jwind *x) {
    if (!x->window) return nullptr;
    // Reads the style of the window itself, not the attributes that m_savewindow reads. With bits
    // 16 and 128 set and 32 and 64 clear, the reply has "grow", "close", "nozoom" and
    // "nominimize".
    const int f = x->window->styleFlags();
    t_atom out[6];
    atom_setsym(out, gensym("flags"));
    atom_setsym(out + 1, gensym(f & 16 ? "grow" : "nogrow"));
    atom_setsym(out + 2, gensym(f & 128 ? "close" : "noclose"));
    atom_setsym(out + 3, gensym(f & 64 ? "zoom" : "nozoom"));
    atom_setsym(out + 4, gensym(f & toolkit::kStyleFloating ? "float" : "nofloat"));
    atom_setsym(out + 5, gensym(f & 32 ? "minimize" : "nominimize"));
    reply(6, out);
    return nullptr;
}

// The window's settings as the messages that rebuild them, each sent to the receiver.
void *m_savewindow(t_jwind *x, t_binbuf *b, t_symbol *receiver) {
    if (!b || !receiver) return nullptr;
    static t_symbol *const window = gensym("window");
    auto flag = [x](const char *attr, const char *on, const char *off) {
        return gensym(object_attr_getlong(x, gensym(attr)) ? on : off);
    };
    // The format needs one letter per argument: nine symbols, being the receiver, two words and
    // six flags.
    binbuf_vinsert(b, "sssssssss", receiver, window, gensym("flags"), flag("hasgrow", "grow", "nogrow"),
                   flag("hasclose", "close", "noclose"), flag("haszoom", "zoom", "nozoom"),
                   flag("floating", "float", "nofloat"), flag("hasmenu", "menu", "nomenu"),
                   flag("hasminimize", "minimize", "nominimize"));
    // Limits and size come from the live window, so both messages are left out when there is none.
    if (x->window) {
        if (auto *c = x->window->getConstrainer())
            binbuf_vinsert(b, "ssslllll", receiver, window, gensym("constrain"), static_cast<long>(c->getMinimumWidth()),
                           static_cast<long>(c->getMinimumHeight()), static_cast<long>(c->getMaximumWidth()),
                           static_cast<long>(c->getMaximumHeight()));
        // Written as left, top, right and bottom, the form jw_size takes back.
        const auto r = x->window->getPlacement();
        binbuf_vinsert(b, "sssllll", receiver, window, gensym("size"), static_cast<long>(r.getX()),
                       static_cast<long>(r.getY()), static_cast<long>(r.getRight()), static_cast<long>(r.getBottom()));
    }
    binbuf_vinsert(b, "sss", receiver, window, flag("hastitlebar", "title", "notitle"));
    // This has to come last: on reading back, the flags, size and title before it are only stored
    // until "exec" applies them.
    binbuf_vinsert(b, "sss", receiver, window, gensym("exec"));
    return nullptr;
}

// A missing argument yields the fallback, so a short list is valid. The cast is there because the
// atom is const and atom_getlong is called with a plain pointer.
long limit_at(long ac, const t_atom *av, long i, long fallback) {
    return i < ac && av ? static_cast<long>(atom_getlong(const_cast<t_atom *>(av + i))) : fallback;
}

}  // namespace

JwindLimits jwind_constrainlimits(long ac, const t_atom *av) {
    JwindLimits l{limit_at(ac, av, 0, 2), limit_at(ac, av, 1, 2), limit_at(ac, av, 2, 32768), limit_at(ac, av, 3, 32768)};
    // The minimums are settled first because the maximums are then raised to meet them: 400 300
    // 200 0 becomes a minimum and a maximum of 400 by 300.
    if (l.minwidth < 1) l.minwidth = 1;
    if (l.minheight < 1) l.minheight = 1;
    if (l.maxwidth < l.minwidth) l.maxwidth = l.minwidth;
    if (l.maxheight < l.minheight) l.maxheight = l.minheight;
    return l;
}

void jwind_addqueuemethods(t_class *c) {
    // The cast hides each handler's signature from the compiler, so the type code must be matched
    // by hand: A_GIMME handlers take a symbol, a count and atoms, those with 0 take just the
    // object. The "jw_" names must match what m_window builds.
    auto add = [c](auto fn, const char *name, long type) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, type, 0); };
    add(m_window, "window", A_CANT);
    add(m_savewindow, "savewindow", A_CANT);
    add(jw_flags, "jw_flags", A_GIMME);
    add(jw_gettitle, "jw_gettitle", 0);
    add(jw_getsize, "jw_getsize", A_GIMME);
    add(jw_getflags, "jw_getflags", 0);
    add(jw_title, "jw_title", 0);
    add(jw_notitle, "jw_notitle", 0);
    add(jw_menu, "jw_menu", 0);
    add(jw_nomenu, "jw_nomenu", 0);
    add(jw_zoom, "jw_zoom", A_GIMME);
    add(jw_size, "jw_size", A_GIMME);
    add(jw_constrain, "jw_constrain", A_GIMME);
    add(jw_exec, "jw_exec", 0);
}

}  // namespace rux
