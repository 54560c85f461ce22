// What a patcher view does with its canvas: box and cord views made and removed as the patcher
// tells, the tinge, the display state, and the view methods that reach the canvas.
#pragma once

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"

class PatcherComponent;
class SelectableComponent;

// The makers of box and cord views (the classes that draw them install these). Without one the
// canvas makes views that only stand where their objects are; the getters answer the maker in
// use.
using PatcherViewMaker = SelectableComponent *(*)(PatcherComponent *canvas, t_object *modelObject);
void patchercomponent_set_boxview_maker(PatcherViewMaker maker);
void patchercomponent_set_cordview_maker(PatcherViewMaker maker);
PatcherViewMaker patchercomponent_boxview_maker();
PatcherViewMaker patchercomponent_cordview_maker();

// Views for every box and cord the view's patcher has now.
void patcherview_addviews(t_object *view);
// "boxnotify" on the view's canvas; true when the boxes came or went (the find runs again).
bool patcherview_canvas_boxnotify(PatcherComponent *pc, t_symbol *event, t_object *box);
void patcherview_canvas_linenotify(PatcherComponent *pc, t_symbol *event, t_object *cord);
// "tinge": a tinge over the boxes the atoms name; the component when kept, else null.
void *patcherview_canvas_tinge(t_object *view, long ac, t_atom *av, bool scroll, bool animate, bool keep);
// "fadetinge": starts the fade of a tinge the view's canvas still shows.
void patcherview_canvas_fadetinge(t_object *view, void *tinge);
// The lock or presentation state changed: views, selections and layers follow (fading over the
// patcher's "boxanimatetime" with animate, over the box fade time without).
void patcherview_canvas_modechanged(t_object *view, bool animate = false);
// The canvas methods of the view class.
void patcherview_canvas_addmethods(t_class *c);
