// Undo records, groups of them and the undo and redo stacks.
#include "jundo.h"

#include <cstring>
#include <utility>
#include <vector>

#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"

namespace rux {

namespace {

// The class pointers stay null until jundo_initclasses has run. g_undo is set last and doubles as
// the mark that all three are registered.
t_class *g_command = nullptr;
t_class *g_group = nullptr;
t_class *g_undo = nullptr;

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

char *copy_name(const char *name) {
    if (!name) return nullptr;
    // The extra byte is for the terminating zero, so "cut" takes 4 bytes. Null comes back both for
    // a null name and for a failed allocation.
    const size_t n = std::strlen(name) + 1;
    char *s = sysmem_newptr(static_cast<t_ptr_size>(n));
    if (s) std::memcpy(s, name, n);
    return s;
}


// ---- commands
void command_free(t_jundo_command *x) {
    // This also runs on a command whose argument copy could not be allocated, so argv is tested
    // along with the count.
    for (long i = 0; x->argv && i < x->argc; ++i)
        if (x->argv[i].a_type == A_OBJ && x->argv[i].a_w.w_obj) object_free(x->argv[i].a_w.w_obj);
    sysmem_freeptr(x->argv);
    sysmem_freeptr(x->name);
    x->argv = nullptr;
    x->name = nullptr;
}

void *command_execute(t_jundo_command *x, t_object *target) {
    t_atom rv;
    return answer(object_method_typed(target, x->message, x->argc, x->argv, &rv));
}

void *command_getname(t_jundo_command *x) { return x->name; }

// The arguments in a dictionary entry: object atoms are cloned, so the dictionary never frees
// what the command owns.
void *command_appendtodictionary(t_jundo_command *x, t_dictionary *d) {
    t_dictionary *inner = dictionary_new();
    dictionary_appendstring(inner, PATCHER_SYM("name"), x->name ? x->name : "");
    dictionary_appendsym(inner, PATCHER_SYM("message"), x->message ? x->message : gensym(""));
    t_atomarray *shared = atomarray_new(x->argc, x->argv);
    t_atomarray *owned = shared ? atomarray_clone(shared) : nullptr;
    if (shared) {
        atomarray_clear(shared);
        object_free(shared);
    }
    // When the clone could not be made, an empty array takes its place, so the "argv" key is
    // present either way.
    dictionary_appendatomarray(inner, PATCHER_SYM("argv"), reinterpret_cast<t_object *>(owned ? owned : atomarray_new(0, nullptr)));
    dictionary_appenddictionary(d, PATCHER_SYM("command"), reinterpret_cast<t_object *>(inner));
    return answer(0);
}

// ---- groups
void group_free(t_jundo_commandgroup *x) {
    if (x->commands) object_free(x->commands);  // frees every item with it
    sysmem_freeptr(x->name);
    x->commands = nullptr;
    x->name = nullptr;
}

void *group_execute(t_jundo_commandgroup *x, t_object *target) {
    // Groups answer the same "execute" message as commands, so a group nested in another runs its
    // own items in turn.
    return answer(jundo_commandgroup_execute(x, target));
}

void *group_getname(t_jundo_commandgroup *x) { return x->name; }

void *group_appendtodictionary(t_jundo_commandgroup *x, t_dictionary *d) {
    t_dictionary *head = dictionary_new();
    dictionary_appendstring(head, PATCHER_SYM("name"), x->name ? x->name : "");
    dictionary_appenddictionary(d, PATCHER_SYM("commandgroup"), reinterpret_cast<t_object *>(head));
    std::vector<t_atom> items;
    // Each item writes into an entry of its own: a command adds "command", a nested group adds
    // "commandgroup" and "commands" again. The array keeps the order of the list, newest first.
    for (t_object *item : jpatcher_items<t_object>(x->commands)) {
        t_dictionary *entry = dictionary_new();
        object_method(item, PATCHER_SYM("appendtodictionary"), entry);
        t_atom a;
        atom_setobj(&a, entry);
        items.push_back(a);
    }
    dictionary_appendatomarray(d, PATCHER_SYM("commands"),
                               reinterpret_cast<t_object *>(atomarray_new(static_cast<long>(items.size()), items.data())));
    return answer(0);
}

// ---- the stacks
int64_t depth(const t_jundo *x) { return jundo_commandgroup_size(x->undostack); }

void undo_free(t_jundo *x) {
    // Either stack may be null when jundo_new gives up halfway, so each is tested by itself.
    if (x->undostack) object_free(x->undostack);
    if (x->redostack) object_free(x->redostack);
    x->undostack = x->redostack = nullptr;
}

// Takes the newest group of `from`, runs it with `slot` holding a collecting group of the same
// name, then puts the collecting group at the front of the real stack in `slot`.
long replay(t_jundo *x, t_jundo_commandgroup **from, t_jundo_commandgroup **slot, bool undo) {
    t_jundo_commandgroup *stack = *from;
    if (!stack || !stack->commands || linklist_getsize(stack->commands) == 0) return -1;
    auto *taken = static_cast<t_jundo_commandgroup *>(linklist_getindex(stack->commands, 0));
    // Chucking unlinks the group without freeing it. From here on replay owns it and must free it
    // itself.
    linklist_chuckindex(stack->commands, 0);
    t_jundo_commandgroup *collecting = jundo_commandgroup_new(taken->name);
    if (!collecting) {
        object_free(taken);
        return -1;
    }
    // While the group runs, the stack pointer in the slot leads to the collecting group, so
    // whatever the handlers push there becomes one step, however many groups it takes. The real
    // stack must be back in the slot before its depth is read again.
    t_jundo_commandgroup *real = *slot;
    *slot = collecting;
    // The flags are set before the group runs, because the handlers' pushes depend on them: with
    // redoing set, jundo_push leaves the redo stack alone.
    if (undo)
        x->undoing = x->undoinprogress = 1;
    else
        x->redoing = 1;
    {
        // Boxes made again come back without windows: the file of an abstraction saved with a
        // subpatcher's window open would show that window otherwise.
        WindowsHeld held;
        jundo_commandgroup_execute(taken, x->owner);
    }
    // The commands own the atoms that were sent as arguments, so the group is freed only after it
    // has run.
    object_free(taken);
    *slot = real;
    bool dropped = false;
    if (undo) {
        x->undoing = x->undoinprogress = 0;
    } else {
        // Something cleared the flag while the redo ran: what was left to redo no longer fits.
        dropped = !x->redoing && x->redostack;
        if (dropped) linklist_clear(x->redostack->commands);
        x->redoing = 0;
    }
    // The collecting group goes in even when it is empty, so each replay moves one step across.
    // With three steps to undo and savepoint 3, an undo leaves depth 2 and a redo brings it back
    // to 3.
    jundo_commandgroup_insert(real, &collecting->ob);
    // Checked after the insert, so that the step just redone counts. With savepoint 3 and a redo
    // from depth 2 the depth is now 3 and the savepoint stays; a savepoint of 4 lay in the cleared
    // steps and is given up.
    if (dropped && x->savepoint > depth(x)) x->savepoint = -1;
    return 0;
}

}  // namespace

void jundo_initclasses() {
    // The three functions that make objects call this first, so no caller has to register the
    // classes beforehand.
    if (g_undo) return;
    t_class *c = class_new("jundo_command", nullptr, as_method(command_free), sizeof(t_jundo_command), nullptr, 0);
    class_addmethod(c, as_method(command_execute), "execute", A_CANT, 0);
    class_addmethod(c, as_method(command_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(command_appendtodictionary), "appendtodictionary", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_command = c;
    c = class_new("jundo_commandgroup", nullptr, as_method(group_free), sizeof(t_jundo_commandgroup), nullptr, 0);
    class_addmethod(c, as_method(group_execute), "execute", A_CANT, 0);
    class_addmethod(c, as_method(group_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(group_appendtodictionary), "appendtodictionary", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_group = c;
    c = class_new("jundo", nullptr, as_method(undo_free), sizeof(t_jundo), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_undo = c;
}

t_jundo_command *jundo_command_new(const char *name, t_symbol *message, long argc, const t_atom *argv) {
    jundo_initclasses();
    auto *x = static_cast<t_jundo_command *>(object_alloc(g_command));
    if (!x) return nullptr;
    x->name = copy_name(name);
    x->message = message;
    if (argc > 0 && argv) {
        x->argv = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(argc) * sizeof(t_atom)));
        if (!x->argv) {
            // argv is null here, so command_free frees none of the objects, and they stay with the
            // caller.
            object_free(x);
            return nullptr;
        }
        // The atoms are copied but not the objects they point to. After success the caller must
        // not free those objects, since command_free will.
        std::memcpy(x->argv, argv, static_cast<size_t>(argc) * sizeof(t_atom));
        x->argc = static_cast<int32_t>(argc);
    }
    return x;
}

t_jundo_commandgroup *jundo_commandgroup_new(const char *name) {
    jundo_initclasses();
    auto *x = static_cast<t_jundo_commandgroup *>(object_alloc(g_group));
    if (!x) return nullptr;
    // A null name is stored as an empty string, unlike in a command, where it stays null.
    x->name = copy_name(name ? name : "");
    x->commands = linklist_new();
    if (!x->commands) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void jundo_commandgroup_insert(t_jundo_commandgroup *g, t_object *item) {
    if (g && item) linklist_insertindex(g->commands, item, 0);
}

void jundo_commandgroup_append(t_jundo_commandgroup *g, t_object *item) {
    if (g && item) linklist_append(g->commands, item);
}

long jundo_commandgroup_size(t_jundo_commandgroup *g) { return g && g->commands ? linklist_getsize(g->commands) : 0; }

long jundo_commandgroup_execute(t_jundo_commandgroup *g, t_object *target) {
    // The items' own answers are not passed on: -1 means only that there was no group.
    if (!g) return -1;
    // Only what the group holds now: groups that the running commands add are not run.
    for (t_object *item : jpatcher_items<t_object>(g->commands)) object_method(item, PATCHER_SYM("execute"), target);
    return 0;
}

t_jundo *jundo_new(t_object *owner) {
    jundo_initclasses();
    auto *x = static_cast<t_jundo *>(object_alloc(g_undo));
    if (!x) return nullptr;
    x->owner = owner;
    x->savepoint = 0;  // a new history starts where the patcher was read or made
    x->undostack = jundo_commandgroup_new("undostack");
    x->redostack = jundo_commandgroup_new("redostack");
    if (!x->undostack || !x->redostack) {
        // undo_free releases whichever of the two stacks was made.
        object_free(x);
        return nullptr;
    }
    return x;
}

long jundo_push(t_jundo *x, long mode, t_jundo_commandgroup *g) {
    // On -1 the group has not been taken and still belongs to the caller.
    if (!x || !g) return -1;
    if (mode == 0) {
        // The savepoint is tested before the insert. With savepoint 3 and one step undone, the
        // depth is 2. A new edit brings it back to 3 with different contents, so without the reset
        // jundo_atsavepoint would answer true. A savepoint of 1 or 2 is still reachable and stays.
        // During a redo the groups on the redo stack are still needed, so nothing is cleared.
        if (!x->redoing) {
            // A new edit after undoing past the saved step: that step is no longer ahead.
            if (x->savepoint > depth(x)) x->savepoint = -1;
            linklist_clear(x->redostack->commands);
        }
        jundo_commandgroup_insert(x->undostack, &g->ob);
        return 0;
    }
    // Nothing is cleared in this mode. During an undo the redo stack pointer leads to the
    // collecting group, so the inverse records gather there.
    if (mode == 1) {
        jundo_commandgroup_insert(x->redostack, &g->ob);
        return 0;
    }
    return -1;
}

long jundo_undo(t_jundo *x) { return x ? replay(x, &x->undostack, &x->redostack, true) : -1; }
long jundo_redo(t_jundo *x) { return x ? replay(x, &x->redostack, &x->undostack, false) : -1; }

long jundo_appendtodictionary(t_dictionary *d, t_jundo *x) {
    if (!d || !x) return -1;
    t_dictionary *undo = dictionary_new();
    for (auto [key, group] : {std::pair<const char *, t_jundo_commandgroup *>{"undostack", x->undostack},
                              std::pair<const char *, t_jundo_commandgroup *>{"redostack", x->redostack}}) {
        t_dictionary *g = dictionary_new();
        group_appendtodictionary(group, g);
        dictionary_appenddictionary(undo, gensym(key), reinterpret_cast<t_object *>(g));
    }
    dictionary_appenddictionary(d, PATCHER_SYM("undo"), reinterpret_cast<t_object *>(undo));
    return 0;
}

const char *jundo_topname(t_jundo *x, bool redo) {
    t_jundo_commandgroup *stack = x ? (redo ? x->redostack : x->undostack) : nullptr;
    if (!stack || jundo_commandgroup_size(stack) == 0) return nullptr;
    // The name belongs to the group, so the pointer is good only as long as the group is. Undoing
    // or redoing that step frees it.
    return static_cast<t_jundo_commandgroup *>(linklist_getindex(stack->commands, 0))->name;
}

bool jundo_can(t_jundo *x, bool redo) {
    t_jundo_commandgroup *stack = x ? (redo ? x->redostack : x->undostack) : nullptr;
    // A null history gives a null stack, whose size counts as 0, so the answer is false.
    return jundo_commandgroup_size(stack) > 0;
}

void jundo_marksaved(t_jundo *x) {
    if (x) x->savepoint = depth(x);
}

// Without a history there is nothing to differ from the file, so the answer is true. A savepoint
// of -1 never matches, as a depth is at least 0.
bool jundo_atsavepoint(const t_jundo *x) { return !x || x->savepoint == depth(x); }

}  // namespace rux
