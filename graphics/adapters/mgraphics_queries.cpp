// The messages of "mgraphics" with handlers of their own: "init", "redraw", and the queries that
// give back one atom (an atom array of numbers, or a long).
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_post.h"
#include "graphics/adapters/mgraphics.h"

namespace rux {

namespace {

void *mgraphics_init(t_mgraphics *x) {
    x->autosketch = 0;
    x->autopaint = 1;
    return nullptr;
}

void *mgraphics_redraw(t_mgraphics *x) {
    // The owner may have been freed since it made the object: only a live box is asked.
    t_object *owner = x->owner;
    if (owner && rux_object_isalive(owner) && (object_class(owner)->flags & CLASS_FLAG_UIOBJECT))
        jbox_redraw(reinterpret_cast<t_jbox *>(owner));
    return nullptr;
}

// Gives back an atom array of the numbers.
t_rux_err give_floats(t_atom *rv, const double *values, int count) {
    t_atom atoms[4];
    for (int i = 0; i < count; ++i) atom_setfloat(&atoms[i], values[i]);
    atom_setobj(rv, atomarray_new(count, atoms));
    return RUX_ERR_NONE;
}

// A point given back, in relative coordinates when they are on.
t_rux_err give_point(t_mgraphics *x, t_atom *rv, double px, double py) {
    if (x->relative_coords) mgraphics_point_to_relative(x, px, py);
    const double values[2] = {px, py};
    return give_floats(rv, values, 2);
}

t_rux_err mgraphics_get_current_point(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv) {
    double px = 0, py = 0;
    if (x->context) jgraphics_get_current_point(x->context, &px, &py);
    return give_point(x, rv, px, py);
}

// The point of the first two atoms, a missing one 0.
void point_of(long ac, t_atom *av, double &px, double &py) {
    px = ac > 0 ? atom_getfloat(&av[0]) : 0;
    py = ac > 1 ? atom_getfloat(&av[1]) : 0;
}

// The point of the atoms through one of the context's transforms; (0, 0) without a context.
template <void (*Transform)(t_jgraphics *, double *, double *)>
t_rux_err mgraphics_transform(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    double px = 0, py = 0;
    if (x->context) {
        point_of(ac, av, px, py);
        Transform(x->context, &px, &py);
    }
    return give_point(x, rv, px, py);
}

t_rux_err mgraphics_in_fill(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (ac < 2) {
        error("mgraphics: in_fill needs x and y args");
        return RUX_ERR_NONE;
    }
    if (!x->context) return RUX_ERR_NONE;
    double px = 0, py = 0;
    point_of(ac, av, px, py);
    if (x->relative_coords) mgraphics_point_from_relative(x, px, py);
    atom_setlong(rv, jgraphics_in_fill(x->context, px, py) ? 1 : 0);
    return RUX_ERR_NONE;
}

t_rux_err mgraphics_fill_extents(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv) {
    double e[4] = {0, 0, 0, 0};
    if (x->context) {
        jgraphics_fill_extents(x->context, &e[0], &e[1], &e[2], &e[3]);
        if (x->relative_coords) {
            mgraphics_point_to_relative(x, e[0], e[1]);
            mgraphics_point_to_relative(x, e[2], e[3]);
        }
    }
    return give_floats(rv, e, 4);
}

}  // namespace

void mgraphics_addqueries(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(mgraphics_init), "init", 0);
    class_addmethod(c, reinterpret_cast<t_method>(mgraphics_redraw), "redraw", 0);
    const struct {
        t_rux_err (*fun)(t_mgraphics *, t_symbol *, long, t_atom *, t_atom *);
        const char *name;
    } queries[] = {{mgraphics_get_current_point, "get_current_point"},
                   {mgraphics_transform<jgraphics_user_to_device>, "user_to_device"},
                   {mgraphics_transform<jgraphics_device_to_user>, "device_to_user"},
                   {mgraphics_in_fill, "in_fill"},
                   {mgraphics_fill_extents, "fill_extents"}};
    for (const auto &q : queries) class_addmethod(c, reinterpret_cast<t_method>(q.fun), q.name, A_GIMMEBACK, 0);
}

}  // namespace rux
