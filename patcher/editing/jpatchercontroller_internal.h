// What the controller's operation files share: reading box references, reference atoms for
// records, rectangles as atoms, and a transaction held open for the span of one operation.
#pragma once

#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "jpatchercontroller.h"
#include "patcher/cords/jpatchline.h"

namespace rux {

// Opens a transaction on construction and closes it (whatever it recorded) on destruction.
class ControllerTransaction {
public:
    // By the "transactions" table key.
    ControllerTransaction(t_jpatchercontroller *x, t_symbol *key);
    // By a menu command's label.
    ControllerTransaction(t_symbol *command, t_jpatchercontroller *x);
    // By the name itself.
    ControllerTransaction(t_jpatchercontroller *x, const char *name);
    ~ControllerTransaction();
    ControllerTransaction(const ControllerTransaction &) = delete;
    ControllerTransaction &operator=(const ControllerTransaction &) = delete;
    t_jundo_commandgroup *group() const { return jpatchercontroller_currenttransaction(x_); }

private:
    t_jpatchercontroller *x_;
    bool open_;
};

// The object an atom names: a box for a symbol id; a box, cord or object for an object atom (a
// reference dictionary resolved); null when it names nothing alive.
t_object *controller_resolve(t_jpatchercontroller *x, const t_atom *a);
// The box an atom names (the box of an inner object), or null.
t_jbox *controller_box(t_jpatchercontroller *x, const t_atom *a);
t_jpatchline *controller_cord(t_jpatchercontroller *x, const t_atom *a);
// An object atom holding a new reference dictionary of the box, cord or object (false when the
// object cannot be named).
bool controller_refatom(t_object *o, t_atom *out);
// The four values of a rectangle attribute, or false.
bool controller_getrect(t_object *box, t_symbol *attr, double r[4]);
bool controller_isrectattr(t_symbol *s);
// The objects of an array that owns them, handed over to the caller as atoms (the array goes).
std::vector<t_atom> controller_takeentries(t_atomarray *entries);
// The box's entry {"box": {...}} with its place in the z-order ("orderbefore" the id of the box
// in front of it, or "orderfront" 1).
t_dictionary *controller_boxentry(t_jpatcher *p, t_jbox *b);
t_dictionary *controller_boxentry_before(t_jbox *b, t_jbox *next);
// Records "newobjects" 17 of the boxes (front to back) and "newlines" of their cords into the
// group; each only when it names something. True when the boxes were recorded.
bool controller_recordrecreation(t_jpatchercontroller *x, t_jundo_commandgroup *group, const std::vector<t_jbox *> &boxes);
// Whether a box holds a subpatcher saved inside this patcher with changes not saved yet: removed
// or replaced, it is recorded as it is now, which the file does not hold, so undo does not bring
// the patcher back to its file.
bool controller_holdsunsaved(const std::vector<t_jbox *> &boxes);
// Whether the undo object is running an undo or a redo.
bool controller_replaying(t_jpatchercontroller *x);
bool controller_hasmethod(void *o, t_symbol *s);
// Sends a box "bfixwidth" (a message of typed atoms): for the view when there is one, else for
// the rectangle attribute.
void controller_fixwidth(t_object *box, t_object *view, t_symbol *attr);

}  // namespace rux
