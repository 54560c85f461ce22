// What the patch cord's files share.
#pragma once

#include "jpatchline.h"

namespace rux {

t_class *jpatchline_class();
void *jpatchline_new(t_symbol *s, long argc, t_atom *argv);
void jpatchline_free(t_jpatchline *x);
// The connection's completion without choosing the paint method again.
long jpatchline_complete(t_jpatchline *x, t_jbox *box, long index);
// Room for at least n midpoints; the old points are dropped when the block is remade.
void jpatchline_reserve(t_jpatchline *x, long n);
// The patcher's default cord colour.
t_jrgba jpatchline_defaultcolor(t_jpatchline *x);
void jpatchline_choosepaintmethod(t_jpatchline *x);
// After connecting and after the midpoints are set: the first and last legs are held vertical
// when they lie within 6 pixels of the outlet's (inlet's) x.
void jpatchline_snapends(t_jpatchline *x);
// Re-applies straightstart and straightend; invalidates when notify and something was set.
void jpatchline_straighten(t_jpatchline *x, long notify);
// Editing the midpoints: insert before index (outside the range: append), remove (outside: the
// last), move all, move the two ends of segment k (held to its direction unless free).
void jpatchline_insertsegment(t_jpatchline *x, long index, double px, double py);
void jpatchline_removesegment(t_jpatchline *x, long index);
void jpatchline_offsetmidpoints(t_jpatchline *x, double dx, double dy);
long jpatchline_movesegment(t_jpatchline *x, long k, double dx, double dy, long free);
// The midpoints of the standard two- or four-point layout.
void jpatchline_lineup(t_jpatchline *x);
// The index of the first segment the rectangle touches, -1 for none.
long jpatchline_hittest(t_jpatchline *x, t_rect r);
// The bounds of the stroked path (built when not cached).
t_rect jpatchline_getbounds(t_jpatchline *x);
// Paints the cord in the context.
void jpatchline_paint(t_jpatchline *x, t_jgraphics *g, long hilite);
// A routed path around the boxes; the search's failure code when the standard layout was used.
long jpatchline_route(t_jpatchline *x);
// The route's step cost.
long jpatchline_movementcost(t_jpatchline *x, void *from, long nx, long ny, long direction);
// Registers the paint methods of the typed cords (class set-up).
void jpatchline_installpaintmethods();

}  // namespace rux
