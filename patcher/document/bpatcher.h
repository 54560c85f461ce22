// The bpatcher: a box that shows a whole patcher inside its rectangle, loaded from a file by
// name or embedded in the parent's file. Each view of the parent shows it through a component of
// its own (view/canvas/boxes/bpatcher_component.h); the container class "bpatcher_holder" stands in
// the inner view for a window.
#pragma once

#include <cstdint>
#include <vector>

#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_object.h"

class BPatcherComponent;

namespace rux {

struct t_jpatcher;

constexpr long kBpatcherMaxArgs = 256;

struct t_bpatcher {
    t_jbox box;  // its object is the shown patcher while one is held, else the bpatcher itself
    std::vector<BPatcherComponent *> *views;  // the component of each parent view
    int16_t fromfile;  // 1 while the patcher came from a file and is not embedded
    int16_t path;
    t_symbol *name;
    t_atom args[kBpatcherMaxArgs];
    int32_t argc;
    int32_t border;
    int32_t embed;
    int32_t lockeddragscroll;
    double offset[2];
    int32_t ready;
    double dragstart[2];
    int32_t dragging;
    int32_t clickthrough;
    t_jrgba bgcolor;
    char enablehscroll;
    char enablevscroll;
    char haspatcher;
    t_bpatcher *nextembed;  // the next bpatcher waiting for its embedded legacy contents
    char bgmode;
    t_jrgba patchercolor;
    int32_t filetype;
};

// Registers "bpatcher" in "box" and "bpatcher_holder" in "nobox" (once each).
void bpatcher_initclass();
void bpatcher_holder_initclass();

// The bpatcher record of a box, or null for any other object.
t_bpatcher *bpatcher_cast(void *x);
// The patcher shown, or null.
t_jpatcher *bpatcher_patcher(t_bpatcher *x);
// Shows the patcher (a null or a non-patcher drops the held one).
void bpatcher_setpatcher(t_bpatcher *x, t_object *p);
// Loads the named file; undo records the held contents in the parent's open transaction.
void bpatcher_load(t_bpatcher *x, t_symbol *name, bool undo);
// The legacy text's waiting embedded bpatchers ("#BP"): every load ends with none waiting.
void bpatcher_endembedstack();

// What the components ask of the box and tell it (view/canvas/boxes/bpatcher_component.cpp).
void bpatcher_forgetcomponent(t_bpatcher *x, BPatcherComponent *c);

}  // namespace rux

// The component side, implemented with the toolkit in view/canvas/boxes/bpatcher_component.cpp.
namespace bpatcherview {
// A new component for one parent view; the parent view owns it once it is handed over.
BPatcherComponent *make(rux::t_bpatcher *x, t_object *parentview);
// Shows the patcher in the component (a new inner view), or nothing for null.
void attach(BPatcherComponent *c, rux::t_jpatcher *p);
// The box is going: the component frees its inner view and forgets the box.
void orphan(BPatcherComponent *c);
t_object *parentview(BPatcherComponent *c);
t_object *innerview(BPatcherComponent *c);
void applyoffset(BPatcherComponent *c);
void applyzoom(BPatcherComponent *c);
void applyscroll(BPatcherComponent *c, bool h, bool v);
void relayout(BPatcherComponent *c);
// The dragging-hand cursor on the component (off: the normal one).
void draggingcursor(BPatcherComponent *c, bool on);
}  // namespace bpatcherview
