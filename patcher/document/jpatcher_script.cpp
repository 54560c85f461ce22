// Changing a patcher by message: "script" makes, names, connects, moves, hides and deletes boxes
// by their scripting names; "getnamedbox" and "objectname" look names up and give them.
#include "jpatcher_script.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_atombuf.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_newobject.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "jpatcher_boxes.h"
#include "jpatcher_connect.h"
#include "jpatcher_methods.h"
#include "patcher/files/jpatcher_save.h"
#include "patcher/cords/jpatchline.h"

namespace rux {

namespace {

t_symbol *empty() { return PATCHER_SYM(""); }

// Gives null alike for a missing patcher, a patcher without a name table and an unknown name, so
// callers test one result.
t_jbox *named(t_jpatcher *x, t_symbol *name) {
    t_object *box = nullptr;
    if (!x || !x->nametable || !name || hashtab_lookup(x->nametable, name, &box) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jbox *>(box);
}

// The object is checked before its class is read; the class flag then tells a box from other
// objects, such as a patcher.
bool is_box(t_object *o) {
    t_class *c = o && object_valid(o) ? object_class(o) : nullptr;
    return c && (c->flags & CLASS_FLAG_UIOBJECT);
}

// The name moves to the box: a box that held it loses it first.
void give_name(t_jpatcher *x, t_object *box, t_symbol *name) {
    // A box that already holds the name is left alone here, so its name is not cleared just to be
    // set again.
    if (t_jbox *holder = named(x, name))
        if (&holder->header != box) object_attr_setsym(holder, PATCHER_SYM("varname"), empty());
    object_attr_setsym(box, PATCHER_SYM("varname"), name);
}

// The arguments match a pattern: s symbol, l long, n number (long or float), a any atom; a
// trailing * allows more atoms.
bool matches(const char *pattern, long ac, const t_atom *av) {
    // Each letter uses up one atom, so a match guarantees at least that many atoms of those types.
    // Callers rely on this when they read av[0], av[1] and so on with no further check. A star
    // ends the test at once: "ss*" is met by two symbols alone.
    long i = 0;
    for (const char *p = pattern; *p; ++p) {
        if (*p == '*') return true;
        if (i >= ac) return false;
        const long t = av[i++].a_type;
        if ((*p == 's' && t != A_SYM) || (*p == 'l' && t != A_LONG) || (*p == 'n' && t != A_LONG && t != A_FLOAT))
            return false;
    }
    return true;
}

// Atoms as a message: a lone number is "int" or "float", numbers with more atoms "list", a
// symbol the selector.
void send_atoms(t_object *to, long ac, t_atom *av) {
    if (!to || ac < 1) return;
    if (av->a_type == A_SYM) {
        typedmess(to, av->a_w.w_sym, ac - 1, av + 1);
    } else if (av->a_type == A_LONG || av->a_type == A_FLOAT) {
        // So 5 goes out as "int" 5, 5 6 as "list" 5 6, and set 5 as the message "set" with the
        // argument 5. An atom of another type in first place sends nothing.
        t_symbol *s = ac > 1 ? PATCHER_SYM("list") : av->a_type == A_LONG ? PATCHER_SYM("int") : PATCHER_SYM("float");
        typedmess(to, s, ac > 1 ? ac : 1, av);
    }
}

// Both numbers go in one attribute call, so the box never has a new x with an old y between two
// calls.
void set_point(t_object *box, const char *attr, double a, double b) {
    t_atom v[2];
    atom_setfloat(v, a);
    atom_setfloat(v + 1, b);
    object_attr_setvalueof(box, gensym(attr), 2, v);
}

// Makes a box by sending the patcher a box message ("newex" ...) as the current patcher.
t_object *make_by_message(t_jpatcher *x, t_symbol *msg, long ac, t_atom *av, bool hidden) {
    // The symbol's binding says which patcher is current while the message runs. It is saved and
    // put back because a script may run while another patcher is bound.
    t_symbol *const current = gensym("#P");
    void *const saved = current->thing;
    t_jpatcher *const savednewest = jpatcher_newest();
    const int32_t savedhide = x->hidenewobjects;
    current->thing = x;
    // Cleared first, so that a box found here after the message must have been made by it.
    jpatcher_setnewest(nullptr);
    if (hidden) x->hidenewobjects = 1;
    auto *made = static_cast<t_object *>(typedmess(&x->ob, msg, ac, av));
    // A method may make a box without returning it; the newest box then stands in for the result.
    if (!made) made = reinterpret_cast<t_object *>(jpatcher_newest());
    x->hidenewobjects = savedhide;
    current->thing = saved;
    // If the message made no box, the earlier newest box is put back; otherwise the new one stays
    // the newest.
    if (!jpatcher_newest()) jpatcher_setnewest(savednewest);
    return made;
}

// "connect" and "connectcolor": an existing cord is the answer; a cord that may not be made is
// reported.
t_object *script_connect(t_jpatcher *x, long ac, t_atom *av, long colour, bool hidden) {
    // The atoms are read without checks: the caller has matched them against "slsl" or "slsll".
    t_symbol *n1 = av[0].a_w.w_sym, *n2 = av[2].a_w.w_sym;
    const long outlet = static_cast<long>(atom_getlong(av + 1)), inlet = static_cast<long>(atom_getlong(av + 3));
    t_jbox *b1 = named(x, n1), *b2 = named(x, n2);
    if (!b1 || !b2) return nullptr;
    // Looked up before the test for a permitted connection, so asking twice gives the same cord
    // and no error.
    if (t_jpatchline *cord = jpatcher_findline(x, b1, outlet, b2, inlet)) return &cord->ob;
    if (outlet < 0 || inlet < 0 || !jbox_canconnect(b2, b1, outlet, inlet)) {
        error("script connect: can't make connection (%s %ld -> %s %ld)", n1->name, outlet, n2->name, inlet);
        return nullptr;
    }
    if (jpatcher_connectboxes(b1, outlet, b2, inlet, x, colour, hidden) != 0) return nullptr;
    auto *out = static_cast<t_outlet *>(jbox_getoutlet(b1, outlet));
    // The cord exists by now, so it is still returned; only the outlet's notification is left out.
    if (!out) {
        error("script connect: NULL outlet returned");
        return x->lastcord;
    }
    outlet_notify(out);
    return x->lastcord;
}

// "newdefault" name [x y] message atoms: an object box from attribute text.
t_object *script_newdefault(t_jpatcher *x, long ac, t_atom *av, bool hidden) {
    t_symbol *name = av[0].a_w.w_sym;
    std::string text = std::string("@ruxclass newobj @varname ") + name->name + " @hidden " + (hidden ? "1" : "0");
    long first = 1;
    // The two atoms are a position only if both are longs or both are floats. With a 10 20 metro
    // 500 the position is 10 20 and the text starts at the fourth atom, metro; otherwise the text
    // starts right after the name.
    if (ac >= 3 && ((av[1].a_type == A_LONG && av[2].a_type == A_LONG) ||
                    (av[1].a_type == A_FLOAT && av[2].a_type == A_FLOAT))) {
        char position[128];
        std::snprintf(position, sizeof(position), " @patching_position %f %f", atom_getfloat(av + 1),
                      atom_getfloat(av + 2));
        text += position;
        first = 3;
    }
    if (first < ac) {
        char *words = nullptr;
        long size = 0;
        if (atom_gettext(ac - first, av + first, &size, &words, 0) == RUX_ERR_NONE && words) {
            text += " @text \"";
            for (const char *c = words; *c; ++c) {
                // The words sit inside a quoted value, so a quote among them is escaped to keep it
                // from ending the value early.
                if (*c == '"') text += '\\';
                text += *c;
            }
            text += '"';
            sysmem_freeptr(words);
        }
    }
    if (text.size() > 4095) text.resize(4095);
    // Passed as an argument to "%s", so a percent sign in the user's text is not taken for a
    // format.
    return newobject_sprintf(&x->ob, "%s", text.c_str());
}

// The first box (or the n-th, from 1) whose object has the class, and, for "class", whose text
// atoms are the class name and exactly the atoms given.
t_jbox *find_of_class(t_jpatcher *x, t_symbol *classname, long nth, long ac, const t_atom *av) {
    // Counts only boxes whose object has the class, so with nth 2 the second such box is returned
    // whatever its text. With nth 0 the text decides.
    long seen = 0;
    for (auto *b : jpatcher_items<t_jbox>(x->boxes)) {
        if (!b->object || object_classname(b->object) != classname) continue;
        if (nth > 0) {
            if (++seen == nth) return b;
            continue;
        }
        const t_atombuf *t = b->textatoms;
        // The text holds the class name before its arguments, hence the one extra atom: a search
        // for metro with the single atom 500 needs a text of exactly two atoms.
        if (!t || t->a_argc != ac + 1 || t->a_argv[0].a_type != A_SYM || t->a_argv[0].a_w.w_sym != classname) continue;
        bool same = true;
        for (long i = 0; same && i < ac; ++i) {
            const t_atom &a = t->a_argv[i + 1], &b2 = av[i];
            // The types must agree first, so the long 500 does not match the float 500. Atoms
            // other than floats are compared through the union's integer member.
            same = a.a_type == b2.a_type && (a.a_type == A_FLOAT ? a.a_w.w_float == b2.a_w.w_float
                                                                 : a.a_w.w_long == b2.a_w.w_long);
        }
        if (same) return b;
    }
    return nullptr;
}

// "replace" name message atoms: the new object takes the old box's place, name, cords and order.
void script_replace(t_jpatcher *x, t_jbox *old, t_symbol *name, long ac, t_atom *av, bool hidden) {
    // The result of the message is not used: collecting records the boxes it makes, and the first
    // of them is taken below.
    jpatcher_startcollecting(x);
    make_by_message(x, av->a_w.w_sym, ac - 1, av + 1, hidden);
    long count = 0;
    t_atom *made = nullptr;
    const long got = jpatcher_getcreatedboxes(x, &count, &made);
    jpatcher_stopcollecting(x);
    // Nothing was made, so the old box keeps its name and its place.
    if (got != 0 || count < 1) {
        sysmem_freeptr(made);
        return;
    }
    auto *fresh = static_cast<t_object *>(atom_getobj(made));
    sysmem_freeptr(made);
    // The old box gives up the name before the new one takes it, so the two do not hold it
    // together.
    object_attr_setsym(old, PATCHER_SYM("varname"), empty());
    object_attr_setsym(fresh, PATCHER_SYM("varname"), name);
    t_dictionary *d = dictionary_new();
    if (!d) return;
    t_atom one;
    atom_setobj(&one, fresh);
    // The new box is written to the dictionary before it is deleted, as the dictionary is what the
    // patcher's "replace" method receives along with the old box.
    jpatcher_writeselection(x, d, 1, &one);
    jpatcher_deleteobj(x, reinterpret_cast<t_jbox *>(fresh));
    t_atom args[2];
    atom_setobj(args, d);
    atom_setobj(args + 1, old);
    t_atom rv;
    object_method_typed(x, PATCHER_SYM("replace"), 2, args, &rv);
    // Freed only after the method has returned, since the method is handed this very dictionary.
    object_free(d);
}

void *m_script(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    bool hidden = false;
    // An optional first word: in "script hidden connect a 0 b 0" it is dropped, and the command is
    // then read as usual.
    if (av->a_type == A_SYM && av->a_w.w_sym == PATCHER_SYM("hidden")) {
        hidden = true;
        ++av;
        --ac;
    }
    if (ac < 1 || av->a_type != A_SYM) return nullptr;
    const std::string cmd = av->a_w.w_sym->name;
    ++av;
    --ac;
    // Captures the count and the atoms by reference after the command has been stepped over, so
    // patterns describe only the command's arguments.
    auto want = [&](const char *pattern) { return matches(pattern, ac, av); };
    // The first argument is looked up once for all commands. Those that make or find boxes ignore
    // the result, as their first argument is the name to give.
    t_jbox *box = ac > 0 && av->a_type == A_SYM ? named(x, av->a_w.w_sym) : nullptr;
    t_object *const b = box ? &box->header : nullptr;

    if (cmd == "new" && want("ss*")) {
        t_object *made = make_by_message(x, av[1].a_w.w_sym, ac - 2, av + 2, hidden);
        if (!made) return nullptr;
        if (!object_valid(made)) {
            error("instantiating object via scripting: name=%s", av[0].a_w.w_sym->name);
            return nullptr;
        }
        // A message that makes a patcher answers with the patcher itself; the name belongs to the
        // box that holds it, if there is one.
        if (!is_box(made) && object_classname(made) == PATCHER_SYM("jpatcher"))
            made = reinterpret_cast<t_jpatcher *>(made)->box;
        if (made && is_box(made)) give_name(x, made, av[0].a_w.w_sym);
        return made;
    }
    if (cmd == "newobject" && ac > 0) {
        char *text = nullptr;
        long size = 0;
        t_object *made = nullptr;
        if (atom_gettext(ac, av, &size, &text, 0) == RUX_ERR_NONE && text) {
            made = newobject_sprintf(&x->ob, "%s", text);
            sysmem_freeptr(text);
        }
        return made;
    }
    if (cmd == "newdefault" && want("s*")) return script_newdefault(x, ac, av, hidden);
    if ((cmd == "class" && want("ss*")) || (cmd == "nth" && want("ssl"))) {
        const long nth = cmd == "nth" ? static_cast<long>(atom_getlong(av + 2)) : 0;
        // Zero must not reach the search, where it selects the comparison by text that "class"
        // uses.
        if (cmd == "nth" && nth < 1) return nullptr;
        t_jbox *found = find_of_class(x, av[1].a_w.w_sym, nth, nth ? 0 : ac - 2, av + 2);
        if (found) give_name(x, &found->header, av[0].a_w.w_sym);
        return found;
    }
    if (cmd == "connect" && want("slsl")) return script_connect(x, ac, av, 0, hidden);
    if (cmd == "connectcolor" && want("slsll")) return script_connect(x, ac, av, static_cast<long>(atom_getlong(av + 4)), hidden);
    if (cmd == "disconnect" && want("slsl")) {
        t_jbox *b2 = named(x, av[2].a_w.w_sym);
        if (!box || !b2) return nullptr;
        if (t_jpatchline *cord = jpatcher_findline(x, box, static_cast<long>(atom_getlong(av + 1)), b2,
                                                   static_cast<long>(atom_getlong(av + 3))))
            object_free(cord);
        // The outlet is notified whether or not a cord was found.
        if (auto *out = static_cast<t_outlet *>(jbox_getoutlet(box, static_cast<long>(atom_getlong(av + 1)))))
            outlet_notify(out);
        return nullptr;
    }
    // Every command below acts on the box named by the first argument, so an unknown name ends
    // here without an error.
    if (!box) return nullptr;
    if (cmd == "delete") {
        object_attr_setsym(b, PATCHER_SYM("varname"), empty());
        jpatcher_deleteobj(x, box);
    } else if ((cmd == "send" || cmd == "sendbox") && ac > 1) {
        // "send" reaches the object inside the box and falls back to the box when it has none;
        // "sendbox" always addresses the box.
        send_atoms(cmd == "send" && box->object ? box->object : b, ac - 1, av + 1);
    } else if (cmd == "move" && want("snn")) {
        set_point(b, "patching_position", atom_getfloat(av + 1), atom_getfloat(av + 2));
    } else if (cmd == "offset" && want("snn")) {
        // Relative to the present position: a box at x 100 with an offset of 20 moves to 120.
        set_point(b, "patching_position", box->patching_rect.x + atom_getfloat(av + 1),
                  box->patching_rect.y + atom_getfloat(av + 2));
    } else if (cmd == "hide" || cmd == "show") {
        object_attr_setlong(b, PATCHER_SYM("hidden"), cmd == "hide");
    } else if (cmd == "ignoreclick" || cmd == "respondtoclick") {
        object_attr_setlong(b, PATCHER_SYM("ignoreclick"), cmd == "ignoreclick");
    } else if (cmd == "bringtofront" || cmd == "sendtoback") {
        // The command's own word is the message sent to the box.
        object_method(b, gensym(cmd.c_str()));
    } else if (cmd == "background" && want("sl")) {
        object_attr_setlong(b, PATCHER_SYM("background"), atom_getlong(av + 1) != 0);
    } else if (cmd == "size" && want("snn")) {
        set_point(b, "patching_size", atom_getfloat(av + 1), atom_getfloat(av + 2));
    } else if (cmd == "offsetfrom" && want("sslnn")) {
        t_jbox *other = named(x, av[1].a_w.w_sym);
        if (!other) return nullptr;
        const t_rect &r = other->patching_rect;
        const bool corner = atom_getlong(av + 2) != 0;
        // The flag measures from the other box's far corner. With that box at 100 50, sized 60 by
        // 20, and offsets 10 5, flag 1 gives 170 75 and flag 0 gives 110 55.
        set_point(b, "patching_position", r.x + (corner ? r.width : 0) + atom_getfloat(av + 3),
                  r.y + (corner ? r.height : 0) + atom_getfloat(av + 4));
    } else if (cmd == "replace" && want("ss*")) {
        // The name is dropped from the atoms, so they begin with the message symbol, which the
        // pattern has ensured.
        script_replace(x, box, av[0].a_w.w_sym, ac - 1, av + 1, hidden);
    }
    return nullptr;
}

void *m_getnamedbox(t_jpatcher *x, t_symbol *name) { return named(x, name); }

void *m_objectname(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    // Names whichever object is bound to this symbol, not one looked up in x, and does nothing if
    // that object is no longer alive.
    auto *newest = static_cast<t_object *>(PATCHER_SYM("g_rux_newest_box")->thing);
    if (!newest || !object_isalive_valid(newest)) return nullptr;
    // Without a symbol as first argument the name is cleared.
    object_attr_setsym(newest, PATCHER_SYM("varname"), ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : empty());
    return nullptr;
}

}  // namespace

// A free name comes back unchanged, as does null. If osc and osc[1] are held, the answer is
// osc[2]; the suffix is added to the whole name, so a held osc[1] passed in is tried as osc[1][1].
// The name is not reserved, so give it to a box before asking for another.
t_symbol *jpatcher_uniquename(t_jpatcher *x, t_symbol *name) {
    if (!name || !named(x, name)) return name;
    for (long n = 1;; ++n) {
        t_symbol *candidate = gensym((std::string(name->name) + "[" + std::to_string(n) + "]").c_str());
        if (!named(x, candidate)) return candidate;
    }
}

void jpatcher_addscriptmethods(t_class *c) {
    // A_GIMME methods receive the selector, a count and the atoms; the A_CANT one is called
    // directly from C with a symbol.
    class_addmethod(c, as_method(m_script), "script", A_GIMME, 0);
    class_addmethod(c, as_method(m_getnamedbox), "getnamedbox", A_CANT, 0);
    class_addmethod(c, as_method(m_objectname), "objectname", A_GIMME, 0);
}

}  // namespace rux
