// The box header's own workings that its attributes and methods share.
#pragma once

#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "patcher/document/jpatcher_notify.h"

namespace rux {

// The common setter of the rectangles: up to 4 atoms (x, y, width, height) placed from
// `first` (0 for the position, 2 for the size); missing ones keep the present values. The
// proposal is constrained; an unchanged rectangle stops there; otherwise it is stored and
// the deferred box notification named after the rectangle is made.
t_rux_err jbox_setrect(t_jbox *b, bool presentation, long ac, t_atom *av, int first);
// Adjusts a proposed rectangle: the object's "oksize" may keep it as it is; otherwise the
// class's "min" and "max" of "patching_size" bound the size.
void jbox_constrainsize(t_jbox *b, bool presentation, t_rect *r);
// Constrains both rectangles again (the presentation one while the box is in the presentation).
void jbox_constrainrects(t_jbox *b);
// A font attribute changed: both rectangles are constrained again, the views hear
// "fontchanged" and the box is redrawn.
void jbox_fontchanged(t_jbox *b);
// The scripting-name setter: a name another box holds gets "[1]", "[2]" ...
void jbox_setvarname(t_jbox *b, t_symbol *name);
// Moves the box to the back of its layer.
void jbox_sendtoback(t_jbox *b);
// The background boxes of a box list, counted without copying the list.
long jbox_backgroundcount(t_linklist *boxes);
// The inlet and outlet lists of the box follow its object's, and their cached positions are
// made again.
void jbox_refreshio(t_jbox *b);
// Inlets, counting the object itself when it is inlet 0; outlets.
long jbox_inletcount(t_jbox *b);
long jbox_outletcount(t_jbox *b);
// The box takes the kernel's newest object as its object (an object box making its object).
void jbox_attachnewest(t_jbox *b);
// The most inlets (outlets) a placeholder grows to for the cords that name them.
constexpr long kPlaceholderMaxPorts = 2048;
// Grows the object's inlets (outlets) until inlet (outlet) n exists; that entry, or null (also
// for n at or past kPlaceholderMaxPorts).
void *jbox_makeinlet(t_jbox *b, long n);
void *jbox_makeoutlet(t_jbox *b, long n);
// -1 when the point lies in the patching (or presentation) rectangle, else 0.
long jbox_ptinrect(t_jbox *b, bool presentation, t_pt pt);
// Sorts the outlet's connections by the positions of their receivers: right to left, lower
// boxes first among equal x.
void jbox_sortconnections(t_outlet *outlet);
// The patcher's part of a box's free (jbox_free's first step).
void jbox_leavepatcher(t_jbox *b);
// A box freed while one of its methods is still running (see kernel/objects/object_busy.h): its
// cords go and it leaves its patcher at once; its free runs later.
void jbox_detach_busy(t_object *o);
// The box that shows an object (its obex entry "#B"), or null.
t_jbox *jbox_ofobject(void *object);
// Entry index - 1 of the box colour table for an index 1 to 16 (taken as 16-bit); white for any
// other index.
t_jrgba jbox_boxcolour_index(long index);
// The z-order methods: "bringtofront", "sendtoback", "bringforward", "sendbackward", their
// "canmove" questions and the "order" placements.
void jbox_addordermethods(t_class *c);
// Brings the boxes to the front (or sends them to the back) one after the other as their own
// messages would, in one pass over the box list. False, with nothing moved, when a box answers
// the message with a method of its own class or the list is being walked: then each box is sent
// the message.
bool jbox_restack(t_jpatcher *p, const std::vector<t_jbox *> &moving, bool front);
// Writes the box's keys into its box dictionary (then its object's, through "jsave").
void *jbox_appendtodictionary(t_jbox *b, t_dictionary *d);
// Box instances alive (the debug statistics' "jbox_instances").
long jbox_instances();

}  // namespace rux

// The atoms under `key` of a box dictionary with the patcher's arguments put in for their
// "#N" placeholders (a missing argument keeps its placeholder). 1 and a new block of atoms
// (strings turned into symbols; the caller frees it) when the text changed; else 0, with no
// atoms. The out pointers may be null.
long jbox_gettextwithargs(t_dictionary *d, t_symbol *key, long argc, t_atom *argv, long *outc, t_atom **outv);
