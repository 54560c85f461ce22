// "mgraphics": its record and attributes, and the table of drawing messages that one dispatcher
// serves.
#include "graphics/mgraphics.h"

#include <cstddef>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "graphics/jgraphics_internal.h"

namespace rux {

namespace {

// Null until mgraphics_initclass has finished; it doubles as the mark that the class is
// registered.
t_class *g_class = nullptr;

// How the arguments of a message change with relative coordinates, in their order: 'p' a point
// (two numbers), 'l' a length; the arguments after the last letter (angles) pass unchanged.
struct Entry {
    const char *name;
    // The function with its type erased; call() restores the type from count alone.
    void *fun;
    const char *converter;  // null: the arguments pass unchanged
    // How many doubles the function takes after the context, and the fewest a message must bring;
    // extra arguments are ignored. It must match the function exactly and not exceed six.
    int count;
    // The message adds a complete figure, which autofill paints at once.
    bool shape;
    // Filled in by mgraphics_initclass; the dispatcher compares symbols by pointer, not by text.
    t_symbol *sym;
};

// A function pointer does not convert to void * implicitly, so the table needs this cast.
template <typename F>
void *fn(F *f) {
    return reinterpret_cast<void *>(f);
}

// A converter may not consume more numbers than count: "pl" for arc uses three of five and leaves
// the two angles alone. The rel_ messages use 'l' throughout, because an offset must be scaled but
// not moved to the origin that a point is measured from.
Entry g_table[] = {
    {"new_path", fn(jgraphics_new_path), nullptr, 0, false, nullptr},
    {"close_path", fn(jgraphics_close_path), nullptr, 0, false, nullptr},
    {"path_roundcorners", fn(jgraphics_path_roundcorners), "l", 1, false, nullptr},
    {"arc", fn(jgraphics_arc), "pl", 5, false, nullptr},
    {"ovalarc", fn(jgraphics_ovalarc), "pll", 6, false, nullptr},
    {"arc_negative", fn(jgraphics_arc_negative), "pl", 5, false, nullptr},
    {"curve_to", fn(jgraphics_curve_to), "ppp", 6, false, nullptr},
    {"rel_curve_to", fn(jgraphics_rel_curve_to), "llllll", 6, false, nullptr},
    {"line_to", fn(jgraphics_line_to), "p", 2, false, nullptr},
    {"rel_line_to", fn(jgraphics_rel_line_to), "ll", 2, false, nullptr},
    {"move_to", fn(jgraphics_move_to), "p", 2, false, nullptr},
    {"rel_move_to", fn(jgraphics_rel_move_to), "ll", 2, false, nullptr},
    {"rectangle", fn(jgraphics_rectangle), "pll", 4, true, nullptr},
    {"rectangle_rounded", fn(jgraphics_rectangle_rounded), "pllll", 6, true, nullptr},
    {"ellipse", fn(jgraphics_ellipse), "pll", 4, true, nullptr},
    {"translate", fn(jgraphics_translate), "ll", 2, false, nullptr},
    {"scale", fn(jgraphics_scale), nullptr, 2, false, nullptr},
    {"rotate", fn(jgraphics_rotate), nullptr, 1, false, nullptr},
    {"save", fn(jgraphics_save), nullptr, 0, false, nullptr},
    {"restore", fn(jgraphics_restore), nullptr, 0, false, nullptr},
    {"push_group", fn(jgraphics_push_group), nullptr, 0, false, nullptr},
    {"pop_group_to_source", fn(jgraphics_pop_group_to_source), nullptr, 0, false, nullptr},
    {"set_source_rgba", fn(jgraphics_set_source_rgba), nullptr, 4, false, nullptr},
    {"set_source_rgb", fn(jgraphics_set_source_rgb), nullptr, 3, false, nullptr},
    {"scale_source_rgba", fn(jgraphics_scale_source_rgba), nullptr, 4, false, nullptr},
    {"translate_source_rgba", fn(jgraphics_translate_source_rgba), nullptr, 4, false, nullptr},
    {"set_line_width", fn(jgraphics_set_line_width), "l", 1, false, nullptr},
    {"fill", fn(jgraphics_fill), nullptr, 0, false, nullptr},
    {"fill_preserve", fn(jgraphics_fill_preserve), nullptr, 0, false, nullptr},
    {"paint", fn(jgraphics_paint), nullptr, 0, false, nullptr},
    {"paint_with_alpha", fn(jgraphics_paint_with_alpha), nullptr, 1, false, nullptr},
    {"stroke", fn(jgraphics_stroke), nullptr, 0, false, nullptr},
    {"stroke_preserve", fn(jgraphics_stroke_preserve), nullptr, 0, false, nullptr},
};

// Calls a drawing function with the context and its count of numbers (every argument after the
// context is a double).
void call(void *f, t_jgraphics *g, const double *a, int count) {
    using D = double;
    // Each case casts back to the function's real signature, since calling through a different one
    // is undefined. The default case passes six numbers, so a function with more needs a case of
    // its own and a larger array in the dispatcher.
    switch (count) {
    case 0: reinterpret_cast<void (*)(t_jgraphics *)>(f)(g); break;
    case 1: reinterpret_cast<void (*)(t_jgraphics *, D)>(f)(g, a[0]); break;
    case 2: reinterpret_cast<void (*)(t_jgraphics *, D, D)>(f)(g, a[0], a[1]); break;
    case 3: reinterpret_cast<void (*)(t_jgraphics *, D, D, D)>(f)(g, a[0], a[1], a[2]); break;
    case 4: reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3]); break;
    case 5: reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3], a[4]); break;
    default:
        reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    }
}

// Rewrites the numbers in place, stepping two for a point and one for a length. In a box of 200 by
// 100, an arc at (0, 0) with radius 0.5 becomes centre (100, 50) and radius 25, and its angles are
// not touched.
void convert(const t_mgraphics *x, const char *converter, double *a) {
    for (; *converter; ++converter) {
        if (*converter == 'p') {
            mgraphics_point_from_relative(x, a[0], a[1]);
            a += 2;
        } else {
            *a = mgraphics_length_from_relative(x, *a);
            ++a;
        }
    }
}

// Serves every message in the table: finds the entry by the selector, checks the argument count
// and the context, converts the numbers, then calls the function. An unknown selector is ignored
// silently, while a short argument list or a null context posts an error. The result is always
// null.
void *mgraphics_dispatch(t_mgraphics *x, t_symbol *s, long ac, t_atom *av) {
    const Entry *e = nullptr;
    for (const Entry &entry : g_table)
        if (entry.sym == s) {
            e = &entry;
            break;
        }
    if (!e) return nullptr;
    if (ac < e->count) {
        error("mgraphics: not enough arguments for %s", s->name);
        return nullptr;
    }
    if (!x->context) {
        error("mgraphics: no jgraphics context");
        return nullptr;
    }
    // At most six numbers: they live on the stack.
    double a[6];
    // The count check above guarantees that av holds this many atoms. Slots past count stay unset,
    // and neither convert nor call reads them.
    for (int i = 0; i < e->count; ++i) a[i] = atom_getfloat(&av[i]);
    if (e->converter && x->relative_coords) convert(x, e->converter, a);
    call(e->fun, x->context, a, e->count);
    // The fill covers the whole current path, not just the new shape, and the path is then
    // cleared. Segments added before the shape are therefore painted and dropped with it.
    if (e->shape && x->autofill) {
        jgraphics_fill_preserve(x->context);
        jgraphics_new_path(x->context);
    }
    return nullptr;
}

// Makes sure the class exists before allocating from it. If registration or allocation fails, the
// caller gets null.
void *mgraphics_new(t_symbol *, long ac, t_atom *av) {
    mgraphics_initclass();
    auto *x = static_cast<t_mgraphics *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->autosketch = 1;
    x->autopaint = 0;
    x->autofill = 0;
    x->context = nullptr;
    // The owner is optional: it is taken from the first argument when that is an object, and is
    // null otherwise.
    x->owner = ac > 0 && av && atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
    return x;
}

// Neither the context nor the owner is released here.
void mgraphics_free(t_mgraphics *) {}

// Each attribute is bound to a field by its byte offset and has no accessor of its own, so the
// declared type must agree with the field's type in t_mgraphics.
void add_attributes(t_class *c) {
#define OFF(f) static_cast<long>(offsetof(t_mgraphics, f))
    t_symbol *longsym = gensym("long");
    class_addattr(c, attr_offset_new("autosketch", longsym, 0, nullptr, nullptr, OFF(autosketch)));
    class_addattr(c, attr_offset_new("autopaint", longsym, 0, nullptr, nullptr, OFF(autopaint)));
    class_addattr(c, attr_offset_new("autofill", longsym, 0, nullptr, nullptr, OFF(autofill)));
    class_addattr(c, attr_offset_new("relative_coords", longsym, 0, nullptr, nullptr, OFF(relative_coords)));
    // This exposes the context pointer itself, which starts out null; the dispatcher refuses to
    // draw while it is null.
    class_addattr(c, attr_offset_new("jgraphics", gensym("object"), 0, nullptr, nullptr, OFF(context)));
    class_addattr(c, attr_offset_array_new("size", longsym, 2, 0, nullptr, nullptr, 0, OFF(size)));
#undef OFF
}

}  // namespace

// Relative coordinates have their origin in the centre, y pointing up, and half the height as the
// unit on both axes, so circles stay round. In a box of 200 by 100, (1, 1) becomes (150, 0), and
// the right edge lies at x = 2, not 1.
void mgraphics_point_from_relative(const t_mgraphics *x, double &px, double &py) {
    const double w = x->size[0], h = x->size[1];
    px = w * 0.5 + px * h * 0.5;
    py = (1 - py) * h * 0.5;
}

// Exact inverse of the function above: in the same box (150, 0) gives (1, 1). It divides by the
// height, so the size must be set first.
void mgraphics_point_to_relative(const t_mgraphics *x, double &px, double &py) {
    const double w = x->size[0], h = x->size[1];
    px = (2 * px - w) / h;
    py = 1 - 2 * py / h;
}

// A length is scaled by half the height but gets no offset and no flip: 0.5 in a height of 100 is
// 25.
double mgraphics_length_from_relative(const t_mgraphics *x, double length) { return length * x->size[1] * 0.5; }

// Runs once; later calls return at the first test. If class_new fails, g_class stays null and the
// next call tries again.
void mgraphics_initclass() {
    if (g_class) return;
    t_class *c = class_new("mgraphics", reinterpret_cast<t_method>(mgraphics_new),
                           reinterpret_cast<t_method>(mgraphics_free), sizeof(t_mgraphics), nullptr, A_GIMME, 0);
    if (!c) return;
    for (Entry &e : g_table) {
        // The symbol must be set before a message can arrive, or the dispatcher would not find its
        // entry.
        e.sym = gensym(e.name);
        // Every name leads to the same method. A_GIMME hands it the selector and the raw atoms,
        // from which it tells the messages apart.
        class_addmethod(c, reinterpret_cast<t_method>(mgraphics_dispatch), e.name, A_GIMME, 0);
    }
    mgraphics_addqueries(c);
    add_attributes(c);
    class_register(gensym("nobox"), c);
    // Set last, so that a non-null g_class means that the methods and attributes are in place.
    g_class = c;
}

}  // namespace rux
