// Undo and redo: a recorded message ("jundo_command"), a named list of them ("jundo_commandgroup",
// what one transaction of the patcher controller becomes) and the two stacks of one controller
// ("jundo"). Executing a record sends its message to the controller, whose handlers record the
// inverse again, so undoing fills the redo stack and redoing the undo stack.
#pragma once

#include <cstdint>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_linklist.h"
#include "rux_object.h"

namespace rux {

struct t_jundo_command {
    t_object ob;
    char *name;        // optional copy; null for what the controller records
    t_symbol *message;
    int32_t argc;
    t_atom *argv;      // owned copy; the objects of object atoms belong to the command
};

struct t_jundo_commandgroup {
    t_object ob;
    char *name;
    t_linklist *commands;  // commands and nested groups, newest first
};

struct t_jundo {
    t_object ob;
    t_object *owner;                  // receives the executed messages
    t_jundo_commandgroup *undostack;  // "undostack": its list is the stack, newest first
    t_jundo_commandgroup *redostack;
    int32_t undoing;
    int32_t redoing;
    int32_t undoinprogress;
    // The depth of the undo stack at which the patcher is as its file holds it: undo and redo
    // move away from it and back; -1 once no step of the history leads back there.
    int64_t savepoint;
};

// Registers the three classes in "nobox" (once).
void jundo_initclasses();

// A command owning copies of the atoms (and, from then on, the objects of their object atoms).
t_jundo_command *jundo_command_new(const char *name, t_symbol *message, long argc, const t_atom *argv);
t_jundo_commandgroup *jundo_commandgroup_new(const char *name);
// Puts an item (command or group) at the front (newest) or the end (runs last) of a group.
void jundo_commandgroup_insert(t_jundo_commandgroup *g, t_object *item);
void jundo_commandgroup_append(t_jundo_commandgroup *g, t_object *item);
// The items of the group, newest first.
long jundo_commandgroup_size(t_jundo_commandgroup *g);
// Sends "execute" with the target to every item present now, newest first.
long jundo_commandgroup_execute(t_jundo_commandgroup *g, t_object *target);

t_jundo *jundo_new(t_object *owner);
// Mode 0 puts the group on the undo stack (emptying the redo stack unless a redo runs), mode 1 on
// the redo side; other modes fail (-1).
long jundo_push(t_jundo *x, long mode, t_jundo_commandgroup *g);
long jundo_undo(t_jundo *x);
long jundo_redo(t_jundo *x);
// {"undo": {"undostack": group, "redostack": group}} appended to the dictionary.
long jundo_appendtodictionary(t_dictionary *d, t_jundo *x);
// The newest group's name on a stack (null when empty), and whether a stack holds anything.
const char *jundo_topname(t_jundo *x, bool redo);
bool jundo_can(t_jundo *x, bool redo);
// The present step of the history becomes the one the file holds (a save).
void jundo_marksaved(t_jundo *x);
// Whether the present step is the one the file holds.
bool jundo_atsavepoint(const t_jundo *x);

}  // namespace rux
