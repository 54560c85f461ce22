// The patcher's editing controller: every undoable edit of a patcher runs through it inside a
// named transaction that records the commands reversing the edit; closing the outermost
// transaction puts it on the undo stack and marks the patcher dirty.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_dictionary.h"
#include "rux_jgraphics.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "jundo.h"

namespace rux {

struct t_jpatcher;

struct t_jpatchercontroller {
    t_object ob;
    void *obex;
    t_jpatcher *patcher;
    t_jundo *undo;
    t_linklist *open;                  // open transactions, innermost first
    t_jundo_commandgroup *savedbox;    // "savebox", kept while a box is typed into
    t_jundo_commandgroup *savedtext;   // "savetext", likewise
    t_object *view;
    t_pt pastestep;
    uint64_t pasteserial;              // the clipboard's text the paste step counts from
    int32_t pasteat;
    int32_t editnewbox;
    int32_t creatingone;
    t_symbol *prototypename;
    t_pt placepoint;
    char changedoutside;  // a change the undo history does not hold was made since the last save
    // The subpatchers saved inside the patcher that were last seen differing from the file (each
    // checked again when asked: one freed or clean since is dropped then).
    std::unordered_set<const t_jpatcher *> *differingsubs;
};

// Registers "jpatchercontroller" and the undo classes in "nobox" (once).
void jpatchercontroller_initclass();

// ---- transactions
// Opens a transaction named by the key's text in the "transactions" table (the key when none).
long jpatchercontroller_begintransaction(t_symbol *key, t_jpatchercontroller *x);
// Opens a transaction named by the label of the menu command (empty without such a command).
long jpatchercontroller_begintransaction_forcommand(t_symbol *command, t_jpatchercontroller *x);
long jpatchercontroller_begintransaction_named(const char *name, t_jpatchercontroller *x);
long jpatchercontroller_endtransaction(t_jpatchercontroller *x);
long jpatchercontroller_canceltransaction(t_jpatchercontroller *x);
t_jundo_commandgroup *jpatchercontroller_currenttransaction(t_jpatchercontroller *x);
// A command of the controller's own message into the group (the current transaction when null);
// the group takes the atoms' objects. 0, or -1 when there is no group.
long jpatchercontroller_record(t_jpatchercontroller *x, t_jundo_commandgroup *group, const char *name,
                               t_symbol *message, long ac, const t_atom *av);
// The display text of a key of the "transactions" table.
const char *jpatchercontroller_transactionname(t_symbol *key);

// ---- the saved step
// Whether the patcher differs from what its file last took, as far as its own edits go: the
// history stands at another step than the saved one, or something it does not hold was changed.
bool jpatchercontroller_differs(t_jpatchercontroller *x);
// The patcher as it is now is what the file holds.
void jpatchercontroller_marksaved(t_jpatchercontroller *x);
// A change that undo does not take back: the patcher differs from its file until the next save.
void jpatchercontroller_markchanged(t_jpatchercontroller *x);

// ---- typed operations, also registered as messages
long jpatchercontroller_moveboxes(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_sizeboxes(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_setboxrect(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_newobjects(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_removeobjects(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_newlines(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_removelines(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_completeconnection_typed(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_replace(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_setzorder(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_restack(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_background(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_alignboxes(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_cordmidpoints(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_fixwidth(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_entertext_typed(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_flagattr(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_setattr(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_setpatcherattr(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
// The clipboard operations. "copy" (or "copycompressed") and "cut" take box references;
// "paste" optional after-create flags; "duplicate" and "pastereplace" box references.
long jpatchercontroller_copyop(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_cutop(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_pasteop(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_duplicate(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
long jpatchercontroller_pastereplace(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av);
// Reads a patcher dictionary, or older patcher text (`loaderarg` 1 when it is a whole patcher),
// into the patcher at the paste step (or the paste offset in paste-at mode) inside a nested
// group, then runs the after-create step with the flags.
long jpatchercontroller_pastefromdictionary(t_jpatchercontroller *x, t_dictionary *d, long flags);
long jpatchercontroller_pastefrombinbuf(t_jpatchercontroller *x, t_binbuf *b, long loaderarg, long flags);

// ---- C helpers of the views and tools
long jpatchercontroller_moveboxes_by(t_jpatchercontroller *x, t_symbol *attr, double dx, double dy, long count,
                                     t_atom *boxes);
long jpatchercontroller_saveboxrects(t_jpatchercontroller *x, t_symbol *attr, long count, t_atom *boxes);
long jpatchercontroller_setboxrect_atoms(t_rect *r, t_object *box, t_jpatchercontroller *x, long record,
                                         t_symbol *attr);
long jpatchercontroller_recordboxrects(t_jpatchercontroller *x, t_jundo_commandgroup *group, long ac, t_atom *av);
long jpatchercontroller_newobjects_one(t_atom *dictionary, t_jpatchercontroller *x, long flags);
long jpatchercontroller_entertext(t_object *box, t_jpatchercontroller *x, long fixwidth);
long jpatchercontroller_savebox(t_jpatchercontroller *x, t_object *box);
// Forgets what savebox recorded: the typing it was recorded for ends without an entry.
void jpatchercontroller_forgetsavedbox(t_jpatchercontroller *x);
long jpatchercontroller_completeconnection(t_object *cord, t_jpatchercontroller *x, t_object *box, long index);
long jpatchercontroller_movelines(t_jpatchercontroller *x, long count, t_atom *cords);
long jpatchercontroller_offsetlines(t_jpatchercontroller *x, double dx, double dy, long count, t_atom *cords);
long jpatchercontroller_movesegment(t_atom *cord, t_jpatchercontroller *x, long record, long index, double dx,
                                    double dy);
long jpatchercontroller_removesegment(t_atom *cord, t_jpatchercontroller *x, long index);
long jpatchercontroller_setattr_atoms(t_jpatchercontroller *x, long count, t_atom *values, t_symbol *attr,
                                      long objcount, t_atom *objects);
long jpatchercontroller_recordattr(t_symbol *attr, t_jpatchercontroller *x, t_jundo_commandgroup *group, long count,
                                   t_atom *objects);
long jpatchercontroller_applyprototype(t_object *o, t_jpatchercontroller *x, t_symbol *prototype);
// The after-create step: records the removal of the created boxes into the group, then selects,
// brings to the front, fixes widths and starts editing as the flags ask. 0 with a group, else -1.
long jpatchercontroller_aftercreate(long flags, t_jpatchercontroller *x, t_jundo_commandgroup *group, t_object *view);
// Moves the new boxes right until they overlap no other box; they stay put when that is more
// than 500 away.
long jpatchercontroller_avoidoverlap(t_jpatchercontroller *x, t_object *view, long n, t_atom *made);

}  // namespace rux
