// "jgraphics_tester": its record, its messages and its paint. Every message that changes what
// the box shows asks for a repaint; "read" loads on the main thread.
#include "graphics/tester/jgraphics_tester.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_jmouse.h"
#include "rux_locatefile.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_patcherview.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace rux {

namespace {

using t_tester = t_jgraphics_tester;

// Null until jgraphics_tester_initclass has registered the class. tester_new allocates its objects
// from it.
t_class *g_class = nullptr;

// The cast drops the function's signature, so the argument types listed at class_addmethod are the
// sole description of it left. The two must agree.
template <typename F>
t_method as_method(F *f) {
    return reinterpret_cast<t_method>(f);
}

void redraw(t_tester *x) { jbox_redraw(&x->box); }

// Takes over the caller's reference to p and gives up the one held before. As the old pattern goes
// first, p must not be the pattern already held. Null just clears.
void set_pattern(t_tester *x, t_jpattern *p) {
    if (x->pattern) jgraphics_pattern_destroy(x->pattern);
    x->pattern = p;
}

// Frees the pattern; with two stops or more, makes the gradient anew with every stop in order.
void rebuild_gradient(t_tester *x) {
    // Whatever was held goes first, a solid colour included, so with fewer than two stops the box
    // is left with no pattern and paint skips that step.
    set_pattern(x, nullptr);
    if (x->stops->size() >= 2) {
        // The geometry is what the last "setpattern linear" or "setpattern radial" stored, or all
        // zeros and linear in a new box.
        t_jpattern *p = x->radial ? jgraphics_pattern_create_radial(x->x1, x->y1, x->r1, x->x2, x->y2, x->r2)
                                  : jgraphics_pattern_create_linear(x->x1, x->y1, x->x2, x->y2);
        for (const t_tester_stop &s : *x->stops)
            jgraphics_pattern_add_color_stop_rgba(p, s.offset, s.red, s.green, s.blue, s.alpha);
        set_pattern(x, p);
    }
    redraw(x);
}

// Lets a message stop short: an argument past the end takes the given default.
double number(long ac, t_atom *av, long i, double missing) { return i < ac ? atom_getfloat(&av[i]) : missing; }

// Rotation by degrees about a centre: to the centre, round, and back.
void rotate_about(t_jmatrix *m, double degrees, double cx, double cy) {
    jgraphics_matrix_translate(m, -cx, -cy);
    // The message speaks in degrees and the matrix in radians: 90 becomes about 1.5708.
    jgraphics_matrix_rotate(m, degrees * 3.141592653589793 / 180);
    jgraphics_matrix_translate(m, cx, cy);
}

// The box's transform and the pattern's own matrix take the same messages.
template <t_jmatrix t_tester::*M>
void *matrix_identity(t_tester *x) {
    jgraphics_matrix_init_identity(&(x->*M));
    redraw(x);
    return nullptr;
}

template <t_jmatrix t_tester::*M>
void *matrix_translate(t_tester *x, double dx, double dy) {
    jgraphics_matrix_translate(&(x->*M), dx, dy);
    redraw(x);
    return nullptr;
}

template <t_jmatrix t_tester::*M>
void *matrix_scale(t_tester *x, double sx, double sy) {
    jgraphics_matrix_scale(&(x->*M), sx, sy);
    redraw(x);
    return nullptr;
}

// Takes the angle, then the centre. "rotate 90" leaves the centre out and so turns about 0, 0.
void *tester_rotate(t_tester *x, t_symbol *, long ac, t_atom *av) {
    rotate_about(&x->transform, number(ac, av, 0, 0), number(ac, av, 1, 0), number(ac, av, 2, 0));
    redraw(x);
    return nullptr;
}

void *tester_patternrotate(t_tester *x, double degrees) {
    rotate_about(&x->patternmatrix, degrees, 0, 0);
    redraw(x);
    return nullptr;
}

// A symbol in front chooses a gradient; otherwise the numbers are a solid colour. The stops are
// left alone in both cases, so a gradient asked for after a solid colour finds them again.
void *tester_setpattern(t_tester *x, t_symbol *, long ac, t_atom *av) {
    t_symbol *kind = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    if (!kind) {
        // Red, green and blue are needed, alpha is not: "setpattern 1 0 0" gives opaque red, while
        // "setpattern 1 0" keeps the pattern there was.
        if (ac >= 3)
            set_pattern(x, jgraphics_pattern_create_rgba(number(ac, av, 0, 0), number(ac, av, 1, 0),
                                                         number(ac, av, 2, 0), number(ac, av, 3, 1)));
        redraw(x);
        return nullptr;
    }
    // The ends are stored even when there are too few stops to build from. The stops may thus come
    // before or after this message: rebuild_gradient runs from both sides.
    if (!std::strcmp(kind->name, "linear")) {
        x->radial = 0;
        x->x1 = number(ac, av, 1, 0);
        x->y1 = number(ac, av, 2, 0);
        x->x2 = number(ac, av, 3, 0);
        x->y2 = number(ac, av, 4, 0);
        rebuild_gradient(x);
    } else if (!std::strcmp(kind->name, "radial")) {
        x->radial = 1;
        x->x1 = number(ac, av, 1, 0);
        x->y1 = number(ac, av, 2, 0);
        // A radius left out is 1, not 0 as for the coordinates.
        x->r1 = number(ac, av, 3, 1);
        x->x2 = number(ac, av, 4, 0);
        x->y2 = number(ac, av, 5, 0);
        x->r2 = number(ac, av, 6, 1);
        rebuild_gradient(x);
    } else {
        redraw(x);  // "image", and anything else, changes nothing
    }
    return nullptr;
}

// Offset, red, green, blue, alpha: "addcolorstop 0.5 1 0 0" puts opaque red halfway. Stops are
// kept in order of arrival, not sorted by offset. The first one alone gives no gradient; the
// second makes it appear.
void *tester_addcolorstop(t_tester *x, t_symbol *, long ac, t_atom *av) {
    x->stops->push_back({number(ac, av, 0, 0), number(ac, av, 1, 0), number(ac, av, 2, 0), number(ac, av, 3, 0),
                         number(ac, av, 4, 1)});
    rebuild_gradient(x);
    return nullptr;
}

void *tester_clearcolorstops(t_tester *x) {
    x->stops->clear();
    // A solid or surface pattern does not come from the stops, so it stays. For a gradient,
    // rebuilding from the now empty list is what removes it.
    if (x->pattern && jgraphics_pattern_get_type(x->pattern) != JGRAPHICS_PATTERN_TYPE_SOLID &&
        jgraphics_pattern_get_type(x->pattern) != JGRAPHICS_PATTERN_TYPE_SURFACE)
        rebuild_gradient(x);
    else
        redraw(x);
    return nullptr;
}

void *tester_autoscale(t_tester *x, long on) {
    x->autoscale = on;
    redraw(x);
    return nullptr;
}

void *tester_size(t_tester *x, double width, double height) {
    const double size[2] = {width, height};
    object_attr_setdouble_array(x, gensym("patching_size"), 2, size);
    redraw(x);
    return nullptr;
}

// The index is not checked here; the four callers below pass 0 to 3, the whole of param.
void *tester_param(t_tester *x, int index, double value) {
    x->param[index] = value;
    redraw(x);
    return nullptr;
}
void *tester_param1(t_tester *x, double v) { return tester_param(x, 0, v); }
void *tester_param2(t_tester *x, double v) { return tester_param(x, 1, v); }
void *tester_param3(t_tester *x, double v) { return tester_param(x, 2, v); }
void *tester_param4(t_tester *x, double v) { return tester_param(x, 3, v); }

void *tester_int(t_tester *x, long n) {
    // Tested as a long before it is narrowed, so that a huge number cannot wrap round to a valid
    // index. Out of range keeps the current drawing, where tester_drawing would have answered null
    // and cleared it.
    if (n >= 0 && n < kTesterDrawings) x->drawing = tester_drawing(static_cast<int>(n));
    redraw(x);
    return nullptr;
}

void *tester_paintmeth(t_tester *x, t_symbol *s) {
    // A name other than "rectangle" turns the drawing off; the pattern is still painted.
    x->drawing = s && !std::strcmp(s->name, "rectangle") ? tester_drawing(0) : nullptr;
    redraw(x);
    return nullptr;
}

// Asks for no repaint, since the cursor is no part of the picture. It takes effect when the mouse
// next enters the box.
void *tester_setmouse(t_tester *x, long index) {
    x->cursor = index;
    return nullptr;
}

void *tester_mouseenter(t_tester *x, t_object *view, double, double, long) {
    t_object *box = &x->box.header;
    // The starting value -1, like the other negative numbers except -2, leaves the cursor alone.
    if (x->cursor >= 0) {
        jmouse_setcursor(view, box, static_cast<t_jmouse_cursortype>(x->cursor));
    } else if (x->cursor == -2) {
        t_jsurface *cursor = tester_cursor_surface();
        // The hot spot 16, 16 is the middle of the 32 x 32 image, where the disk is centred.
        jmouse_setcursor_surface(view, box, cursor, 16, 16);
        jgraphics_surface_destroy(cursor);
    }
    return nullptr;
}

bool ends_with_svg(const char *name) {
    const size_t n = std::strlen(name);
    // The length is tested first because a shorter name would make the pointer start before the
    // text. Case is ignored, so "A.SVG" counts.
    return n >= 4 && strcasecmp(name + n - 4, ".svg") == 0;
}

// The deferred half of "read". The new file is loaded completely before the old one is given up,
// so a failure leaves the box showing what it did.
void tester_doread(t_tester *x, t_symbol *, short ac, t_atom *av) {
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    // No argument, a number or an empty symbol all lead to the file dialog.
    t_symbol *given = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    if (given && given->name[0]) {
        // Copied because the search works on a character buffer, and a symbol's text is shared by
        // everyone using that name.
        std::snprintf(name, sizeof name, "%s", given->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            object_error(&x->box.header, "%s: can't find file", given->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        // The dialog was dismissed, which is no error: nothing is posted and nothing changes.
        return;
    }
    if (ends_with_svg(name)) {
        t_jsvg *picture = jsvg_create_from_file(name, path);
        if (!picture) {
            object_error(&x->box.header, "%s: can't read picture", name);
            return;
        }
        if (x->picture) jsvg_destroy(x->picture);
        x->picture = picture;
        // Only the drawing is switched. An image loaded earlier stays held until another image
        // replaces it or the box is freed.
        x->drawing = tester_draw_picture;
    } else {
        t_jsurface *image = jgraphics_image_surface_create_from_file(name, path);
        if (!image) {
            object_error(&x->box.header, "%s: can't read image", name);
            return;
        }
        if (x->image) jgraphics_surface_destroy(x->image);
        x->image = image;
        x->drawing = tester_draw_image;
    }
    redraw(x);
}

void *tester_read(t_tester *x, t_symbol *s, long ac, t_atom *av) {
    // Put at the back of the main thread's queue, so the load happens after this returns: an "int"
    // sent straight after "read" runs first, and the loaded file then takes its place.
    defer_low(x, reinterpret_cast<t_defer_fun>(tester_doread), s, static_cast<short>(ac), av);
    return nullptr;
}

void *tester_paint(t_tester *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return nullptr;
    t_rect r{0, 0, 0, 0};
    if (patcherview_get_presentation(view)) jbox_get_presentation_rect(&x->box.header, &r);
    else jbox_get_patching_rect(&x->box.header, &r);
    // A copy, so that scaling to the box does not pile up in the stored transform at each repaint.
    t_jmatrix m = x->transform;
    if (x->autoscale) {
        t_jmatrix scale;
        jgraphics_matrix_init_scale(&scale, r.width, r.height);
        // With an identity transform and a 200 x 100 box, the point 0.5, 0.5 lands on 100, 50.
        jgraphics_matrix_multiply(&m, &x->transform, &scale);
    }
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        // Set at each paint because rebuild_gradient makes new patterns that know nothing of this
        // matrix, and the pattern messages change only the stored copy.
        jgraphics_pattern_set_matrix(x->pattern, &x->patternmatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint_with_alpha(g, 1);
    }
    if (x->drawing) {
        // The pattern would otherwise still be the source. Drawings that set no colour of their
        // own count on this black. With autoscale they are told the size is 1 x 1, since the
        // matrix already carries the box's size.
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        // The tester itself is handed to the drawing: a loaded image or picture is its own.
        x->drawing(g, x->autoscale ? 1 : r.width, x->autoscale ? 1 : r.height, x);
    }
    return nullptr;
}

void *tester_new(t_symbol *, long argc, t_atom *argv) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_tester *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 329, argc, argv);
    x->box.object = &x->box.header;
    // The fields are filled before the dictionary is applied and the box declared ready, because
    // from then on other code may reach the object and must not find raw memory.
    x->cursor = -1;
    x->drawing = nullptr;
    for (double &p : x->param) p = 0;
    jgraphics_matrix_init_identity(&x->transform);
    jgraphics_matrix_init_identity(&x->patternmatrix);
    x->pattern = nullptr;
    x->radial = 0;
    x->x1 = x->y1 = x->r1 = x->x2 = x->y2 = x->r2 = 0;
    // object_alloc runs no C++ constructors, so the list is made on the heap and held by pointer;
    // tester_free deletes it.
    x->stops = new std::vector<t_tester_stop>;
    x->image = nullptr;
    x->picture = nullptr;
    x->autoscale = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void tester_free(t_tester *x) {
    // The box goes first, so that it has left its views before the things paint uses are
    // destroyed.
    jbox_free(&x->box);
    set_pattern(x, nullptr);
    if (x->image) jgraphics_surface_destroy(x->image);
    if (x->picture) jsvg_destroy(x->picture);
    delete x->stops;
}

}  // namespace

void jgraphics_tester_initclass() {
    if (g_class) return;
    t_class *c = class_new("jgraphics_tester", as_method(tester_new), as_method(tester_free), sizeof(t_tester),
                           nullptr, A_GIMME, 0);
    // g_class is still null here, so a later call tries again.
    if (!c) return;
    // Makes the object's dictionary reach tester_new, which gives up without one. It has to be set
    // before the class is registered.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // One template serves both matrices; the member named in the brackets decides which of them
    // the message changes.
    class_addmethod(c, as_method(matrix_identity<&t_tester::transform>), "identity", 0);
    class_addmethod(c, as_method(matrix_translate<&t_tester::transform>), "translate", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(tester_rotate), "rotate", A_GIMME, 0);
    class_addmethod(c, as_method(matrix_scale<&t_tester::transform>), "scale", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(matrix_identity<&t_tester::patternmatrix>), "patternidentity", 0);
    class_addmethod(c, as_method(matrix_translate<&t_tester::patternmatrix>), "patterntranslate", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(tester_patternrotate), "patternrotate", A_FLOAT, 0);
    class_addmethod(c, as_method(matrix_scale<&t_tester::patternmatrix>), "patternscale", A_FLOAT, A_FLOAT, 0);
    // A_GIMME, since the number of arguments varies and the first may be a symbol or a number.
    class_addmethod(c, as_method(tester_setpattern), "setpattern", A_GIMME, 0);
    class_addmethod(c, as_method(tester_addcolorstop), "addcolorstop", A_GIMME, 0);
    class_addmethod(c, as_method(tester_clearcolorstops), "clearcolorstops", 0);
    class_addmethod(c, as_method(tester_autoscale), "autoscale", A_LONG, 0);
    class_addmethod(c, as_method(tester_size), "size", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(tester_param1), "param1", A_FLOAT, 0);
    class_addmethod(c, as_method(tester_param2), "param2", A_FLOAT, 0);
    class_addmethod(c, as_method(tester_param3), "param3", A_FLOAT, 0);
    class_addmethod(c, as_method(tester_param4), "param4", A_FLOAT, 0);
    class_addmethod(c, as_method(tester_int), "int", A_LONG, 0);
    class_addmethod(c, as_method(tester_paintmeth), "paintmeth", A_SYM, 0);
    class_addmethod(c, as_method(tester_read), "read", A_GIMME, 0);
    class_addmethod(c, as_method(tester_setmouse), "setmouse", A_LONG, 0);
    // A_CANT keeps this and "paint" from being sent by a patch: they take pointers that only the
    // application can supply.
    class_addmethod(c, as_method(tester_mouseenter), "mouseenter", A_CANT, 0);
    class_addmethod(c, as_method(tester_paint), "paint", A_CANT, 0);
    class_attr_addattr_parse(c, "rect", "default", gensym("float64"), 0, "0. 0. 128. 128.");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace rux
