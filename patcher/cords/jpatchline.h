// The patch cord: it joins outlet n of one box to inlet m of another inside one patcher, owns the
// kernel connection between their objects, and keeps the geometry the views draw (start and end
// points, midpoints, the cached path), its colour, visibility and watchpoint.
#pragma once

#include <cstdint>

#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_jpatchline.h"
#include "kernel/messages/outlet.h"
#include "patcher/document/jpatcher.h"

namespace rux {

// The midpoints: a count, a capacity and the points, in one block.
struct t_midpoints {
    int32_t count;
    int32_t capacity;
    t_pt *points() { return reinterpret_cast<t_pt *>(this + 1); }
};

struct t_paintmethod {
    t_jpatchline_paintfn fn;
    double number1;
    double margin;
};

struct t_jpatchline {
    t_object ob;
    t_jpatcher *patcher;
    t_jbox *box1;
    int32_t outletnum;
    t_outlet *outlet;
    t_jbox *box2;
    t_object *wiretap;
    int32_t inletnum;
    void *inlet;
    t_midpoints *midpoints;
    t_jpath *path;
    t_rect boundingbox;
    t_paintmethod *paintmethod;
    int32_t selectionmark;
    void *obstacles;
    t_jrgba color;
    char connected;
    char straightstart;
    char straightend;
    char hidden;
    char pulsate;
    signed char pulsephase;
    char hascolor;
    char probing;
    double straightthresh;
    t_symbol *defpaintmethod;
    char extentstate;   // how the patcher's extent counts the cord (below)
    char extenthidden;  // whether it counted as hidden
};

// How the patcher's extent (jpatcher_spatial.h) counts a cord: not at all (an end is not a box of
// the list, or no extent is kept), at the next question, or with its bounds of now.
enum : char { kCordAside = 0, kCordPending = 1, kCordCounted = 2 };

// Registers the class "jpatchline" in "nobox" (once).
void jpatchline_initclass();

// Supplies the missing end (box and index) and connects: 0, or -1 with the failure posted.
long jpatchline_completeconnection(t_jpatchline *x, t_jbox *box, long index);
// A cord still being drawn has one end, at an outlet (inlet) of a box. While that box is
// replaced, the cord lets go of it (the box's going does not take the cord along), then takes
// the box made in its place at the same outlet (inlet) number: false, the cord left without a
// box, when that box has none of that number.
void jpatchline_letgoofbox(t_jpatchline *x);
bool jpatchline_takebox(t_jpatchline *x, t_jbox *box);
// Makes the kernel connection of a cord whose boxes and indices are set: 0 or -1.
long jpatchline_plugin(t_jpatchline *x);
// Re-reads the inlet (outlet) number from the stored inlet (outlet) after the box's inlets
// (outlets) changed.
void jpatchline_updateinletnum(t_jpatchline *x, long notify);
void jpatchline_updateoutletnum(t_jpatchline *x, long notify);
// Drops the cached path and tells the views "linechanged".
void jpatchline_invalidate(t_jpatchline *x);
// The type of the cord's source outlet (through pass-through links), else of its inlet; null.
t_symbol *jpatchline_gettype(t_jpatchline *x);
// The type reached from an outlet through pass-through links; the outlet's index among its
// owner's outlets and its owner when asked.
t_symbol *outlet_resolvetype(t_outlet *outlet, long *index, t_object **owner);
// The computed points; -1 (and 0, 0) when they cannot be made.
long jpatchline_startpoint(t_jpatchline *x, t_pt *pt);
long jpatchline_endpoint(t_jpatchline *x, t_pt *pt);
// Sets the midpoints from x, y pairs (a trailing odd value is ignored), as the "midpoints"
// attribute does: each snapped in turn, then the ends.
void jpatchline_setmidpoints(t_jpatchline *x, long count, const double *xy);
// Sets midpoint k with snapping (k outside the range: the last); -1 when there are none.
long jpatchline_setmidpoint(t_jpatchline *x, long k, double px, double py);
// The cord made last before these boxes moved is brought up to date (after its box moved).
void jpatchline_boxmoved(t_jpatchline *x);
// The cord whose ends are these, or null.
t_jpatchline *jpatcher_findline(t_jpatcher *p, t_jbox *box1, long outlet, t_jbox *box2, long inlet);

}  // namespace rux
