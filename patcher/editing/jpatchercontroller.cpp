// The controller object, its transactions and the undo entry points. The editing operations
// live in the files jpatchercontroller_*.cpp beside this one.
#include "jpatchercontroller.h"

#include <cstddef>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jmenu.h"
#include "rux_jpatchercontroller.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/displayname.h"
#include "patcher/interface/classattr.h"
#include "clipboard.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_dirty.h"
#include "jpatchercontroller_internal.h"

namespace rux {

namespace {

// Null until jpatchercontroller_initclass has registered the class; it also serves as that
// function's once-only guard.
t_class *g_class = nullptr;

// Carries a number in the pointer-sized result of an untyped method; m_copyjundo undoes the same
// cast on the answer it gets from the clipboard object.
void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// Makes a controller for the patcher passed as the first atom. The patcher is only pointed to, not
// owned: controller_free leaves it alone. Without an argument the field is not set here, which is
// why the code below tests x->patcher before using it.
void *controller_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_jpatchercontroller *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (argc > 0 && argv) x->patcher = static_cast<t_jpatcher *>(atom_getobj(argv));
    // Start-up registers undo and the clipboard after the controller; a controller made without
    // it (a program that never starts the interface) registers them on first use.
    jundo_initclasses();
    clipboard_initclass();
    x->undo = jundo_new(&x->ob);
    x->open = linklist_new();
    if (!x->undo || !x->open) {
        // This runs controller_free on a half-made object, which is why that function tests each
        // pointer before freeing it.
        object_free(x);
        return nullptr;
    }
    return x;
}

// Frees what the controller owns: the open transactions' list, the undo history, the two saved
// groups and the set of differing subpatchers. The patcher and the view belong to others. The
// pointers are cleared afterwards so that none is left pointing at freed memory.
void controller_free(t_jpatchercontroller *x) {
    if (x->open) object_free(x->open);
    if (x->undo) object_free(x->undo);
    if (x->savedbox) object_free(x->savedbox);
    if (x->savedtext) object_free(x->savedtext);
    delete x->differingsubs;
    x->differingsubs = nullptr;
    x->open = nullptr;
    x->undo = nullptr;
    x->savedbox = x->savedtext = nullptr;
}

// A null name becomes an empty one, so the group is still opened and must still be ended or
// cancelled.
void *m_begintransaction(t_jpatchercontroller *x, const char *name) {
    return answer(jpatchercontroller_begintransaction_named(name ? name : "", x));
}
void *m_endtransaction(t_jpatchercontroller *x) { return answer(jpatchercontroller_endtransaction(x)); }
void *m_canceltransaction(t_jpatchercontroller *x) { return answer(jpatchercontroller_canceltransaction(x)); }
// The second argument of jundo_can and jundo_topname picks the direction: false for undo, true for
// redo.
void *m_canundo(t_jpatchercontroller *x) { return answer(jundo_can(x->undo, false) ? 1 : 0); }
void *m_canredo(t_jpatchercontroller *x) { return answer(jundo_can(x->undo, true) ? 1 : 0); }
// The cast only fits the name to the method's return type; a caller must still treat the text as
// constant.
void *m_topundoname(t_jpatchercontroller *x) { return const_cast<char *>(jundo_topname(x->undo, false)); }
void *m_topredoname(t_jpatchercontroller *x) { return const_cast<char *>(jundo_topname(x->undo, true)); }
// The patcher is marked by where the history stands once the step has run, not by the marks the
// step's records set on the way.
void *m_undo(t_jpatchercontroller *x) {
    const long result = jundo_undo(x->undo);
    if (x->patcher) jpatcher_updatedirty(x->patcher);
    return answer(result);
}
void *m_redo(t_jpatchercontroller *x) {
    const long result = jundo_redo(x->undo);
    if (x->patcher) jpatcher_updatedirty(x->patcher);
    return answer(result);
}

// Puts a description of the undo history on the clipboard, by way of a dictionary handed to a
// temporary clipboard object. Both are freed here, and the answer is the clipboard's own result,
// or -1 when either could not be made.
void *m_copyjundo(t_jpatchercontroller *x) {
    t_dictionary *d = dictionary_new();
    if (!d) return answer(-1);
    jundo_appendtodictionary(d, x->undo);
    t_object *clip = static_cast<t_object *>(object_new(PATCHER_SYM("nobox"), PATCHER_SYM("clipboard")));
    long result = -1;
    if (clip) {
        result = reinterpret_cast<intptr_t>(object_method(clip, PATCHER_SYM("fromdictionary"), d));
        object_free(clip);
    }
    object_free(d);
    return answer(result);
}

// "setdirty" 0 is also the last record of a group closed while the patcher was clean: while undo
// or redo runs it, the step the history reaches decides instead, since a save may have come
// between.
long m_setdirty(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    // Takes an integer atom only; a float or a symbol is refused with -1 and leaves the patcher as
    // it was.
    if (ac < 1 || !av || av->a_type != A_LONG) return -1;
    // During a replay the message still answers 0, though it changes nothing.
    if (x->patcher && !controller_replaying(x))
        object_attr_setchar(x->patcher, PATCHER_SYM("dirty"), atom_getlong(av) ? 1 : 0);
    return 0;
}

void *m_disableoffset(t_jpatchercontroller *x, long v) {
    x->pasteat = static_cast<int32_t>(v);
    return nullptr;
}

}  // namespace

// Gives a printable name for any key. The text starts as the key's own name, so that name stays
// when the lookup puts nothing in its place; a null key starts as the empty string. The result is
// never null.
const char *jpatchercontroller_transactionname(t_symbol *key) {
    const char *text = key ? key->name : "";
    ruxelements_lookup(PATCHER_SYM("transactions"), &text, key);
    return text ? text : "";
}

// Opens a transaction, possibly inside another one. Each call that answers 0 needs one matching
// end or cancel, since an outer transaction is not reached again until the inner one has left the
// list.
long jpatchercontroller_begintransaction_named(const char *name, t_jpatchercontroller *x) {
    if (!x || !x->open) return -1;
    t_jundo_commandgroup *g = jundo_commandgroup_new(name);
    if (!g) return -1;
    // Index 0 is the innermost place, where jpatchercontroller_currenttransaction looks.
    linklist_insertindex(x->open, g, 0);
    return 0;
}

long jpatchercontroller_begintransaction(t_symbol *key, t_jpatchercontroller *x) {
    return jpatchercontroller_begintransaction_named(jpatchercontroller_transactionname(key), x);
}

long jpatchercontroller_begintransaction_forcommand(t_symbol *command, t_jpatchercontroller *x) {
    t_jcommand *c = jcommand_lookup(command);
    // An unknown command, or one without a label, still opens a transaction, with an empty name.
    return jpatchercontroller_begintransaction_named(c && c->label ? c->label->name : "", x);
}

// The innermost open group, or null when none is open. The group stays owned by the controller.
t_jundo_commandgroup *jpatchercontroller_currenttransaction(t_jpatchercontroller *x) {
    if (!x || !x->open || linklist_getsize(x->open) == 0) return nullptr;
    return static_cast<t_jundo_commandgroup *>(linklist_getindex(x->open, 0));
}

// Closes the innermost transaction in one of three ways: an empty group is dropped, a nested one
// becomes a single record of the group around it, and the outermost one goes to the undo history.
// Begin A, begin B, record, end, end therefore makes one undo step, A, with B inside it. Answers
// -1 when nothing is open.
long jpatchercontroller_endtransaction(t_jpatchercontroller *x) {
    t_jundo_commandgroup *g = jpatchercontroller_currenttransaction(x);
    if (!g) return -1;
    // Takes the group out of the list without freeing it. This has to come before the search for
    // an outer group below, which would otherwise find g itself.
    linklist_chuckindex(x->open, 0);
    if (jundo_commandgroup_size(g) == 0) {
        // A transaction that recorded nothing leaves no step to undo.
        object_free(g);
        return 0;
    }
    if (t_jundo_commandgroup *outer = jpatchercontroller_currenttransaction(x)) {
        // The outer group owns it from here on, and the dirty mark waits until that one closes.
        jundo_commandgroup_insert(outer, &g->ob);
        return 0;
    }
    // Undoing back to this point leaves the patcher as clean as it is now.
    if (x->patcher && !object_attr_getlong(x->patcher, PATCHER_SYM("dirty"))) {
        t_atom zero;
        atom_setlong(&zero, 0);
        // Appended so that it comes after the edit's own records; it reaches m_setdirty through
        // the message name.
        jundo_commandgroup_append(g, reinterpret_cast<t_object *>(jundo_command_new(nullptr, PATCHER_SYM("setdirty"), 1, &zero)));
    }
    // The history's undoing field goes along, so the push is told whether this group was closed
    // while an undo was running.
    const long result = jundo_push(x->undo, x->undo->undoing, g);
    if (result != 0) {
        // A push that failed has not taken the group, so it is freed here.
        object_free(g);
        jpatchercontroller_markchanged(x);  // done, but nothing takes it back
    }
    // An undo or redo marks the patcher once it has run.
    if (x->patcher && !controller_replaying(x)) jpatcher_updatedirty(x->patcher);
    return result;
}

// Two things count separately: where the history stands and the changedoutside flag. Undoing back
// to the saved step settles the first but not the second, so a change the history does not hold
// keeps the answer true. A null controller answers false.
bool jpatchercontroller_differs(t_jpatchercontroller *x) {
    return x && (x->changedoutside || !jundo_atsavepoint(x->undo));
}

// Both halves of jpatchercontroller_differs are reset together; leaving out either could make a
// patcher just saved look changed.
void jpatchercontroller_marksaved(t_jpatchercontroller *x) {
    if (!x) return;
    jundo_marksaved(x->undo);
    x->changedoutside = 0;
}

void jpatchercontroller_markchanged(t_jpatchercontroller *x) {
    if (x) x->changedoutside = 1;
}

// Takes back the innermost transaction by running its reversing commands, then throws the group
// away, so nothing reaches the undo history. Transactions around it stay open with what they have
// recorded.
long jpatchercontroller_canceltransaction(t_jpatchercontroller *x) {
    t_jundo_commandgroup *g = jpatchercontroller_currenttransaction(x);
    if (!g) return -1;
    // The group is still in the list while it runs, so a command that records without naming a
    // group finds this one, or one opened since, and not an outer transaction.
    jundo_commandgroup_execute(g, &x->ob);
    // Removed by its address, not by index 0, so it does not matter whether it is still the first
    // in the list.
    linklist_chuckobject(x->open, g);
    object_free(g);
    return 0;
}

// Stores one reversing command, which is a message of this controller with its atoms. A caller may
// pass its own group to collect records outside the open transactions. Objects in the atoms are
// handed over even when the answer is -1 for want of a group, so the caller must not use them
// after that.
long jpatchercontroller_record(t_jpatchercontroller *x, t_jundo_commandgroup *group, const char *name,
                               t_symbol *message, long ac, const t_atom *av) {
    if (!group) group = jpatchercontroller_currenttransaction(x);
    if (!group) {
        // Nobody to own the objects: they go now.
        for (long i = 0; i < ac && av; ++i)
            if (av[i].a_type == A_OBJ && av[i].a_w.w_obj) object_free(av[i].a_w.w_obj);
        return -1;
    }
    t_jundo_command *c = jundo_command_new(name, message, ac, av);
    if (!c) return -1;
    jundo_commandgroup_insert(group, &c->ob);
    return 0;
}

// Registers the class and its messages. A second call returns at once, and a failed class_new
// leaves g_class null so that a later call can try again.
void jpatchercontroller_initclass() {
    if (g_class) return;
    t_class *c = class_new("jpatchercontroller", as_method(controller_new), as_method(controller_free),
                           sizeof(t_jpatchercontroller), nullptr, A_GIMME, 0);
    if (!c) return;
    // Tells the class where the obex pointer lies inside the struct; the offset is computed, so
    // fields may move without a change here.
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jpatchercontroller, obex)));
    class_addattr(c, attr_offset_new("patcher", gensym("object"), 0x202, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_jpatchercontroller, patcher))));
    // The A_CANT methods are called from C with plain arguments, such as the name of
    // "begintransaction", and not with a list of atoms. A caller has to match the function's
    // signature exactly.
    class_addmethod(c, as_method(m_begintransaction), "begintransaction", A_CANT, 0);
    class_addmethod(c, as_method(m_endtransaction), "endtransaction", A_CANT, 0);
    class_addmethod(c, as_method(m_canceltransaction), "canceltransaction", A_CANT, 0);
    class_addmethod(c, as_method(m_canundo), "canundo", A_CANT, 0);
    class_addmethod(c, as_method(m_canredo), "canredo", A_CANT, 0);
    class_addmethod(c, as_method(m_topundoname), "topundoname", A_CANT, 0);
    class_addmethod(c, as_method(m_topredoname), "topredoname", A_CANT, 0);
    class_addmethod(c, as_method(m_undo), "undo", A_CANT, 0);
    class_addmethod(c, as_method(m_redo), "redo", A_CANT, 0);
    class_addmethod(c, as_method(m_copyjundo), "copyjundo", A_CANT, 0);
    // Pairs a message name with its handler. Every handler has the same signature, so a loop can
    // register them all as A_GIMME.
    struct Typed {
        const char *name;
        long (*fn)(t_jpatchercontroller *, t_symbol *, long, t_atom *);
    };
    // "copy" and "copycompressed" share one handler, which can tell them apart by the message
    // symbol it is passed. Recorded commands find their handler by these names too, so renaming a
    // message means changing the places that record it.
    const Typed typed[] = {
        {"moveboxes", jpatchercontroller_moveboxes},
        {"sizeboxes", jpatchercontroller_sizeboxes},
        {"setboxrect", jpatchercontroller_setboxrect},
        {"newobjects", jpatchercontroller_newobjects},
        {"removeobjects", jpatchercontroller_removeobjects},
        {"newlines", jpatchercontroller_newlines},
        {"removelines", jpatchercontroller_removelines},
        {"completeconnection", jpatchercontroller_completeconnection_typed},
        {"copy", jpatchercontroller_copyop},
        {"copycompressed", jpatchercontroller_copyop},
        {"cut", jpatchercontroller_cutop},
        {"paste", jpatchercontroller_pasteop},
        {"pastereplace", jpatchercontroller_pastereplace},
        {"replace", jpatchercontroller_replace},
        {"duplicate", jpatchercontroller_duplicate},
    };
    for (const Typed &t : typed) class_addmethod(c, as_method(t.fn), t.name, A_GIMME, 0);
    // Registered on its own because it takes one plain integer instead of a list of atoms.
    class_addmethod(c, as_method(m_disableoffset), "disableoffset", A_LONG, 0);
    // Several names again lead to one handler: four to jpatchercontroller_restack and six to
    // jpatchercontroller_flagattr, so the symbol has to carry which action was asked for.
    const Typed rest[] = {
        {"setdirty", m_setdirty},
        {"setzorder", jpatchercontroller_setzorder},
        {"bringtofront", jpatchercontroller_restack},
        {"sendtoback", jpatchercontroller_restack},
        {"bringforward", jpatchercontroller_restack},
        {"sendbackward", jpatchercontroller_restack},
        {"includebg", jpatchercontroller_background},
        {"excludebg", jpatchercontroller_background},
        {"alignboxes", jpatchercontroller_alignboxes},
        {"alignlines", jpatchercontroller_cordmidpoints},
        {"route", jpatchercontroller_cordmidpoints},
        {"fixwidth", jpatchercontroller_fixwidth},
        {"entertext", jpatchercontroller_entertext_typed},
        {"hide", jpatchercontroller_flagattr},
        {"show", jpatchercontroller_flagattr},
        {"ignoreclick", jpatchercontroller_flagattr},
        {"respondtoclick", jpatchercontroller_flagattr},
        {"addtopresentation", jpatchercontroller_flagattr},
        {"removefrompresentation", jpatchercontroller_flagattr},
        {"setattr", jpatchercontroller_setattr},
        {"setpatcherattr", jpatchercontroller_setpatcherattr},
    };
    for (const Typed &t : rest) class_addmethod(c, as_method(t.fn), t.name, A_GIMME, 0);
    class_register(gensym("nobox"), c);
    // Set last, so g_class is not seen by controller_new or the guard above until the class is
    // complete.
    g_class = c;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Sets the view the controller works with. The argument is a plain object, so its class name is
// checked before the cast; any other object, or null, is ignored. A null view clears the field.
// The controller does not free the view, so whoever sets it has to replace it before the view goes
// away.
RUX_API void jpatchercontroller_setpatcherview(t_object *controller, t_object *view) {
    if (controller && object_classname(controller) == PATCHER_SYM("jpatchercontroller"))
        reinterpret_cast<t_jpatchercontroller *>(controller)->view = view;
}

}  // extern "C"
