// The views a canvas makes for boxes and cords when no drawing class has installed its own:
// they take part in selection and placement but draw nothing.
#pragma once

#include "rux_object.h"

class PatcherComponent;
class SelectableComponent;

SelectableComponent *make_least_box_view(PatcherComponent *canvas, t_object *box);
SelectableComponent *make_least_cord_view(PatcherComponent *canvas, t_object *cord);
