// "mgraphics": drawing by message. Every drawing operation of the graphics interface is a
// message of the same name whose arguments are numbers, sent to an object that holds the context
// its owner gives it before each paint.
#pragma once

#include <cstdint>

#include "rux_jgraphics.h"
#include "rux_object.h"

namespace rux {

struct t_mgraphics {
    t_object ob;
    int32_t autosketch;  // kept for the owner
    int32_t autopaint;   // kept for the owner
    int32_t autofill;    // shape messages fill at once
    int32_t relative_coords;
    t_jgraphics *context;
    t_object *owner;     // the first creation argument when it is an object
    int32_t size[2];     // width and height of the drawing area
};

// Registers "mgraphics" in "nobox"; a second call does nothing.
void mgraphics_initclass();

// Relative coordinates: x runs from -w/h at the left edge to +w/h at the right, y from 1 at the
// top to -1 at the bottom; lengths are in halves of the height.
void mgraphics_point_from_relative(const t_mgraphics *x, double &px, double &py);
void mgraphics_point_to_relative(const t_mgraphics *x, double &px, double &py);
double mgraphics_length_from_relative(const t_mgraphics *x, double length);

// The handlers of the messages that give back an atom, and "init" and "redraw" (added to the
// class by mgraphics_initclass).
void mgraphics_addqueries(t_class *c);

}  // namespace rux
