// The preset box: numbered slots, each a snapshot of other objects' state as the messages that
// restore it, stored, recalled and cleared by message or with the mouse, saved with the patcher
// and in preset files, or handed to a storage object named in the patcher.
#pragma once

#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_outlet.h"

namespace rux {

// Slot numbers run from 1 to this.
constexpr long kPresetMaxSlot = 2048;
// The least entry: length, object, class name, selector.
constexpr long kPresetEntryMin = 4;

// One slot (class "preobj"): used once stored or loaded; its content lives in an atom array.
struct t_preobj {
    t_object ob;
    char used;
    t_atomarray *data;
};

using t_preset_slots = std::vector<t_preobj *>;

// The box id of every object the slots referred to while it lived (preset_boxids.cpp).
struct t_preset_boxids;

struct t_preset {
    t_jbox box;
    char embed;
    char busy;        // a recall is sending its messages
    char storearmed;  // a shift-click waits for the mouse-up
    char showtrack;
    char legacypending;  // the slots hold the older text's form
    char namespending;   // the slots hold box ids in place of objects
    long current;
    long clicked;
    long hover;
    t_preset_slots *slots;  // slot n at index n - 1; it only grows
    t_symbol *filetype;
    t_outlet *recalled;
    t_outlet *stored;
    t_outlet *exclude;
    long spacing;
    long bubblesize;
    long margin;
    t_jrgba bgcolor;
    t_jrgba bordercolor;
    t_jrgba textcolor;
    t_jrgba circlecolor;
    t_jrgba emptycolor;
    t_jrgba stored1;
    t_jrgba stored2;
    t_jrgba active1;
    t_jrgba active2;
    t_jrgba clicked1;
    t_jrgba clicked2;
    t_symbol *storagename;
    t_object *storage;
    long writeslot;  // saving writes only this slot when not 0
    t_object *storagebox;  // the box the preset is attached to while linked
    t_preset_boxids *boxids;  // made with the first reference the slots take
};

// The collector of an older patcher's slots (class "vpreset"), bound to "#X" while that patcher
// is read; the next preset box of the same patcher adopts its slots.
struct t_vpreset {
    t_object ob;
    t_preset_slots *slots;
    t_object *patcher;  // the patcher being read when it was made
};

// ---- classes (preset_class.cpp)
t_class *preset_class();
t_class *preobj_class();
t_class *vpreset_class();
// The object maker's "vpreset": a new collector.
void *vpreset_new(t_symbol *s, long ac, t_atom *av);

// ---- slots (preset_slots.cpp)
t_preobj *preobj_new();
void preset_slots_free(t_preset_slots *slots);
// Grows the list to n slots; slot n, or null when n is out of range or memory runs out.
t_preobj *preset_slot(t_preset_slots *slots, long n);
// Slot n when the list holds it, else null.
t_preobj *preset_slot_get(const t_preset_slots *slots, long n);
bool preset_slot_used(const t_preset *x, long n);
// Whether the atoms are whole entries: lengths of at least four within the data, numbers and
// symbols only, with objects allowed at the object place when `references`.
bool preset_entries_sound(long ac, const t_atom *av, bool references);
// The length of the entry at i when it is whole, else 0.
long preset_entry_length(long ac, const t_atom *av, long i);

// ---- the objects of entries by box id (preset_boxids.cpp)
// The saved name of an entry's object: its id, else the id of the box that holds it, else
// "<invalid>" (also for an object that is gone).
t_symbol *preset_objectname(const t_atom &a);
// The object a saved name stands for in the preset's patcher: the object of an object box, else
// the box; null for none.
t_object *preset_resolvename(t_preset *x, t_symbol *name);
// Keeps the id by which the object is found (again) in the preset's patcher.
void preset_remember(t_preset *x, const t_object *o, t_symbol *id);
// Keeps the id of every object of the entries that its id finds in the preset's patcher.
void preset_remember_entries(t_preset *x, long ac, const t_atom *av);
// The live object an entry's object atom reaches, when it is of the entry's class: for an object
// whose id is known, the object of the box with that id (the atom then holds it); else the object
// itself while it lives. Null when there is none.
t_object *preset_entryobject(t_preset *x, t_atom *entryobject, t_symbol *classname);
// The name an entry's object is saved under: the known id while it finds an object of the
// entry's class ("<invalid>" once it does not), else preset_objectname.
t_symbol *preset_savedname(t_preset *x, const t_atom &entryobject, t_symbol *classname);
void preset_forget_boxids(t_preset *x);

// ---- store, recall, clear (preset_store.cpp)
void preset_storeslot(t_preset *x, long n);
void preset_recall(t_preset *x, long n);
void preset_clearslot(t_preset *x, long n);
void preset_clearall(t_preset *x);

// ---- storage object link (preset_storage.cpp)
// The linked storage object while it lives; a link whose box was deleted is dropped here.
t_object *preset_storage(t_preset *x);
t_rux_err preset_set_storage(t_preset *x, void *attr, long ac, t_atom *av);
void preset_unlink(t_preset *x);
void preset_free_link(t_preset *x);
void *preset_notify(t_preset *x, t_symbol *s, t_symbol *msg, void *sender, void *data);

// ---- saving, loading, files (preset_saving.cpp, preset_files.cpp)
void *preset_jsave(t_preset *x, t_dictionary *d);
t_rux_err preset_set_data(t_preset *x, void *attr, long ac, t_atom *av);
// Runs the pending conversion of older or named slots, if any.
void preset_pending(t_preset *x);
void *preset_loadbang(t_preset *x);
void *preset_stdargs(t_dictionary *d, t_symbol *s, long ac, t_atom *av);
void *preset_read(t_preset *x, t_symbol *s, long ac, t_atom *av);
void *preset_write(t_preset *x, t_symbol *s, long ac, t_atom *av);
void *preset_name(t_preset *x, t_symbol *s, long ac, t_atom *av);
// Loads one slot dictionary ({"number", "data"}) as the patcher file or a preset file holds it:
// 1 when a slot was loaded, 0 when it was skipped or refused.
long preset_load_slot(t_preset *x, t_dictionary *d);
void *vpreset_append(t_vpreset *x, t_symbol *s, long ac, t_atom *av);
// Takes the collector bound to "#X" when it was made while the preset's patcher was read.
t_preset_slots *vpreset_adopt(t_object *patcher);

// ---- drawing and the mouse (preset_paint.cpp, preset_mouse.cpp)
struct t_preset_grid {
    long columns;
    long rows;
    long pitch;
};
t_preset_grid preset_grid(const t_preset *x, double width, double height);
// The slot under a point in box coordinates (from 1).
long preset_hittest(const t_preset *x, const t_preset_grid &g, double px, double py);
// Where the hover number goes: its rectangle and justification.
struct t_preset_label {
    t_rect rect;
    long justification;
};
t_preset_label preset_label_place(const t_preset *x, double bubblex, double bubbley, double boxw, double boxh,
                                  double textwidth, double fontsize);
t_rect preset_box_rect(t_preset *x, t_object *view);
// Draws the slot grid of a box of that size into the graphics context.
void preset_paint_grid(t_preset *x, t_jgraphics *g, double width, double height);
void *preset_paint(t_preset *x, t_object *view);
void *preset_getdrawparams(t_preset *x, t_object *view, t_jboxdrawparams *p);
void *preset_mousedown(t_preset *x, t_object *view, t_pt pt, long modifiers);
void *preset_mouseup(t_preset *x, t_object *view, t_pt pt, long modifiers);
void *preset_mousemove(t_preset *x, t_object *view, t_pt pt, long modifiers);
void *preset_mouseleave(t_preset *x, t_object *view, t_pt pt, long modifiers);

}  // namespace rux
