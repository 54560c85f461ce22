// "mgraphics": its record and attributes, and the table of drawing messages that one dispatcher
// serves.
#include "graphics/adapters/mgraphics.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "graphics/jgraphics/jgraphics_internal.h"

namespace rux {

namespace {

// Turns drawing messages into calls on a graphics context. Each row of one table pairs a message
// name with a function, its number of arguments and how they scale, and registering the class
// gives each row a small handler compiled for its index. That handler passes its row to the
// dispatcher, which checks the arguments and the context, reads the numbers, converts them when
// relative coordinates are on, makes the call and fills finished shapes when autofill is set.
// Attributes write straight into the object's fields, which is how the context and size arrive.
t_class *g_class = nullptr;

// How the arguments of a message change with relative coordinates, in their order: 'p' a point
// (two numbers), 'l' a length; the arguments after the last letter (angles) pass unchanged.
struct Entry {
    const char *name;
    // The function's type is lost here and rebuilt from count alone, so the compiler can't catch a
    // row whose count differs from the function's real parameters.
    void *fun;
    const char *converter;  // null: the arguments pass unchanged
    // At most 6, the size of the dispatcher's buffer and the longest call made; the converter's
    // letters must not use up more numbers than this.
    int count;
    bool shape;
};

template <typename F>
void *fn(F *f) {
    return reinterpret_cast<void *>(f);
}

// A row's position ties its name to its handler, so rows may be moved or added freely as long as
// each stays complete. In "arc", "pl" covers the first three of five numbers and the two angles
// are left as sent.
const Entry g_table[] = {
    {"new_path", fn(jgraphics_new_path), nullptr, 0, false},
    {"close_path", fn(jgraphics_close_path), nullptr, 0, false},
    {"path_roundcorners", fn(jgraphics_path_roundcorners), "l", 1, false},
    {"arc", fn(jgraphics_arc), "pl", 5, false},
    {"ovalarc", fn(jgraphics_ovalarc), "pll", 6, false},
    {"arc_negative", fn(jgraphics_arc_negative), "pl", 5, false},
    {"curve_to", fn(jgraphics_curve_to), "ppp", 6, false},
    {"rel_curve_to", fn(jgraphics_rel_curve_to), "llllll", 6, false},
    {"line_to", fn(jgraphics_line_to), "p", 2, false},
    {"rel_line_to", fn(jgraphics_rel_line_to), "ll", 2, false},
    {"move_to", fn(jgraphics_move_to), "p", 2, false},
    {"rel_move_to", fn(jgraphics_rel_move_to), "ll", 2, false},
    {"rectangle", fn(jgraphics_rectangle), "pll", 4, true},
    {"rectangle_rounded", fn(jgraphics_rectangle_rounded), "pllll", 6, true},
    {"ellipse", fn(jgraphics_ellipse), "pll", 4, true},
    {"translate", fn(jgraphics_translate), "ll", 2, false},
    {"scale", fn(jgraphics_scale), nullptr, 2, false},
    {"rotate", fn(jgraphics_rotate), nullptr, 1, false},
    {"save", fn(jgraphics_save), nullptr, 0, false},
    {"restore", fn(jgraphics_restore), nullptr, 0, false},
    {"push_group", fn(jgraphics_push_group), nullptr, 0, false},
    {"pop_group_to_source", fn(jgraphics_pop_group_to_source), nullptr, 0, false},
    {"set_source_rgba", fn(jgraphics_set_source_rgba), nullptr, 4, false},
    {"set_source_rgb", fn(jgraphics_set_source_rgb), nullptr, 3, false},
    {"scale_source_rgba", fn(jgraphics_scale_source_rgba), nullptr, 4, false},
    {"translate_source_rgba", fn(jgraphics_translate_source_rgba), nullptr, 4, false},
    {"set_line_width", fn(jgraphics_set_line_width), "l", 1, false},
    {"fill", fn(jgraphics_fill), nullptr, 0, false},
    {"fill_preserve", fn(jgraphics_fill_preserve), nullptr, 0, false},
    {"paint", fn(jgraphics_paint), nullptr, 0, false},
    {"paint_with_alpha", fn(jgraphics_paint_with_alpha), nullptr, 1, false},
    {"stroke", fn(jgraphics_stroke), nullptr, 0, false},
    {"stroke_preserve", fn(jgraphics_stroke_preserve), nullptr, 0, false},
};

// Calls a drawing function with the context and its count of numbers (every argument after the
// context is a double).
void call(void *f, t_jgraphics *g, const double *a, int count) {
    using D = double;
    switch (count) {
    case 0: reinterpret_cast<void (*)(t_jgraphics *)>(f)(g); break;
    case 1: reinterpret_cast<void (*)(t_jgraphics *, D)>(f)(g, a[0]); break;
    case 2: reinterpret_cast<void (*)(t_jgraphics *, D, D)>(f)(g, a[0], a[1]); break;
    case 3: reinterpret_cast<void (*)(t_jgraphics *, D, D, D)>(f)(g, a[0], a[1], a[2]); break;
    case 4: reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3]); break;
    case 5: reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3], a[4]); break;
    // Reached by rows of six numbers; a larger count would need a case of its own.
    default:
        reinterpret_cast<void (*)(t_jgraphics *, D, D, D, D, D, D)>(f)(g, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    }
}

// Rewrites the numbers in place, walking them in step with the letters. For "pl" in a 200 by 100
// area, 0, 0, 1 becomes the point (100, 50) and the length 50.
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

// One dispatcher serves every table message; each message reaches it through a handler of its own
// that names its entry, so that no search of the table runs per message.
void *mgraphics_dispatch(t_mgraphics *x, const Entry *e, t_symbol *s, long ac, t_atom *av) {
    // Checked before any atom is read, since the loop below reads exactly count of them. Extra
    // arguments are ignored.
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
    for (int i = 0; i < e->count; ++i) a[i] = atom_getfloat(&av[i]);
    // Runs on the local copy, so the sender's atoms keep their relative values.
    if (e->converter && x->relative_coords) convert(x, e->converter, a);
    call(e->fun, x->context, a, e->count);
    // The fill keeps the path, so the path is cleared by hand afterwards; without that the next
    // shape would be added to this one and both filled again.
    if (e->shape && x->autofill) {
        jgraphics_fill_preserve(x->context);
        jgraphics_new_path(x->context);
    }
    return nullptr;
}

// The index is a template argument because a method receives no hint of which row it serves; each
// instance has its own address to register.
template <size_t I>
void *mgraphics_entry(t_mgraphics *x, t_symbol *s, long ac, t_atom *av) {
    return mgraphics_dispatch(x, &g_table[I], s, ac, av);
}

// The pack expands in index order, so element i of the array is the handler of row i.
template <size_t... I>
std::array<t_method, sizeof...(I)> entry_handlers(std::index_sequence<I...>) {
    return {reinterpret_cast<t_method>(&mgraphics_entry<I>)...};
}

void *mgraphics_new(t_symbol *, long ac, t_atom *av) {
    mgraphics_initclass();
    auto *x = static_cast<t_mgraphics *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->autosketch = 1;
    x->autopaint = 0;
    x->autofill = 0;
    x->context = nullptr;
    // The tests run left to right, so the atom is looked at only when one was passed. The pointer
    // may outlive the object it names, and "redraw" checks that it is alive before using it.
    x->owner = ac > 0 && av && atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
    return x;
}

// Nothing to release: the context and the owner are only borrowed.
void mgraphics_free(t_mgraphics *) {}

void add_attributes(t_class *c) {
#define OFF(f) static_cast<long>(offsetof(t_mgraphics, f))
    t_symbol *longsym = gensym("long");
    class_addattr(c, attr_offset_new("autosketch", longsym, 0, nullptr, nullptr, OFF(autosketch)));
    class_addattr(c, attr_offset_new("autopaint", longsym, 0, nullptr, nullptr, OFF(autopaint)));
    class_addattr(c, attr_offset_new("autofill", longsym, 0, nullptr, nullptr, OFF(autofill)));
    class_addattr(c, attr_offset_new("relative_coords", longsym, 0, nullptr, nullptr, OFF(relative_coords)));
    // The attribute is called "jgraphics" but fills the context field, which the dispatcher
    // requires to be set before it draws.
    class_addattr(c, attr_offset_new("jgraphics", gensym("object"), 0, nullptr, nullptr, OFF(context)));
    class_addattr(c, attr_offset_array_new("size", longsym, 2, 0, nullptr, nullptr, 0, OFF(size)));
#undef OFF
}

}  // namespace

// Both axes scale by half the height, so a unit is equally long across and down. In a 200 by 100
// area x of -2 gives 0 and 2 gives 200, while y of 1 gives 0 and -1 gives 100.
void mgraphics_point_from_relative(const t_mgraphics *x, double &px, double &py) {
    const double w = x->size[0], h = x->size[1];
    px = w * 0.5 + px * h * 0.5;
    py = (1 - py) * h * 0.5;
}

// The inverse of the conversion above: (200, 50) in a 200 by 100 area gives (2, 0). Both lines
// divide by the height, so it must not be zero.
void mgraphics_point_to_relative(const t_mgraphics *x, double &px, double &py) {
    const double w = x->size[0], h = x->size[1];
    px = (2 * px - w) / h;
    py = 1 - 2 * py / h;
}

// Only scales, with no shift and no flip of y, so a positive vertical offset still points down.
double mgraphics_length_from_relative(const t_mgraphics *x, double length) { return length * x->size[1] * 0.5; }

void mgraphics_initclass() {
    if (g_class) return;
    t_class *c = class_new("mgraphics", reinterpret_cast<t_method>(mgraphics_new),
                           reinterpret_cast<t_method>(mgraphics_free), sizeof(t_mgraphics), nullptr, A_GIMME, 0);
    // The global stays null on failure, so a later call tries again.
    if (!c) return;
    const auto handlers = entry_handlers(std::make_index_sequence<std::size(g_table)>());
    for (size_t i = 0; i < std::size(g_table); ++i) class_addmethod(c, handlers[i], g_table[i].name, A_GIMME, 0);
    mgraphics_addqueries(c);
    add_attributes(c);
    class_register(gensym("nobox"), c);
    // Set last, once the methods and attributes are in place and the class is registered.
    g_class = c;
}

}  // namespace rux
