/*
 * Creates sketch objects by class name, drives them with typed messages and turns what comes back
 * into plain C++ values a test can compare. An Obj owns the object it wraps, and the other helpers
 * only borrow its pointer. A drawing can be examined in two ways: native() and pixel_of() read the
 * picture's bytes, while GL's feedback mode records primitives without touching the pixels. For
 * the latter, feedback_begin(), the drawing, feedback_end() and parse_feedback() must follow in
 * that order.
 */
#include "sketch_test_util.h"

#include <array>

#include "common/toolkit_environment.h"
#include "rux_atomarray.h"

namespace sketchtest {

t_atom O(void *object) {
    t_atom a;
    atom_setobj(&a, object);
    return a;
}

// Clearing p_ lets the destructor, or a second call, run after this without freeing the object
// twice.
void Obj::reset() {
    if (p_) object_free(p_);
    p_ = nullptr;
}

Obj make_sketch(Atoms args) {
    return Obj(object_new_typed(gensym("nobox"), gensym("sketch"), static_cast<long>(args.size()), args.data()));
}

Obj make_image(Atoms args) {
    return Obj(object_new_typed(gensym("nobox"), gensym("sketch_image"), static_cast<long>(args.size()), args.data()));
}

t_sketch *sk(const Obj &o) { return reinterpret_cast<t_sketch *>(o.get()); }
t_sketch_image *im(const Obj &o) { return reinterpret_cast<t_sketch_image *>(o.get()); }

void send(const Obj &o, const char *selector, Atoms args) {
    object_method_typed(o.get(), gensym(selector), static_cast<long>(args.size()), args.data(), nullptr);
}

Answer ask(const Obj &o, const char *selector, Atoms args) {
    Answer a;
    t_atom rv;
    // A query that leaves rv untouched therefore answers with the single value 0, not with an
    // empty list.
    atom_setlong(&rv, 0);
    a.result = object_method_typed(o.get(), gensym(selector), static_cast<long>(args.size()), args.data(), &rv);
    if (atom_gettype(&rv) == A_OBJ) {
        auto *list = static_cast<t_atomarray *>(atom_getobj(&rv));
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(list, &ac, &av);
        for (long i = 0; i < ac; ++i) a.values.push_back(atom_getfloat(av + i));
        // The array is freed here only after its values are copied out, as av may point into its
        // storage.
        object_free(list);
    } else if (atom_gettype(&rv) == A_FLOAT || atom_gettype(&rv) == A_LONG) {
        a.values.push_back(atom_getfloat(&rv));
    }
    return a;
}

std::vector<long> attr(const Obj &o, const char *name) {
    // At most eight values are read; a count of zero or below gives an empty vector.
    t_atom_long v[8] = {0};
    const long n = object_attr_getlong_array(o.get(), gensym(name), 8, v);
    return std::vector<long>(v, v + (n > 0 ? n : 0));
}

void set_attr(const Obj &o, const char *name, std::vector<long> values) {
    std::vector<t_atom_long> v(values.begin(), values.end());
    object_attr_setlong_array(o.get(), gensym(name), static_cast<long>(v.size()), v.data());
}

std::ostream &operator<<(std::ostream &os, const Pixel &p) {
    return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ", a " << p.a << ")";
}

Pixel pixel_of(const t_sketch_native &n, int x, int y) {
    // Rows are stored bottom-up: in a picture 30 high, y = 2 from the top is row 27 in memory. x
    // and y must lie inside the picture.
    const auto *row = static_cast<const unsigned char *>(n.bits) + static_cast<ptrdiff_t>(n.height - 1 - y) * n.bytesperrow;
    const unsigned char *p = row + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

t_sketch_native native(const Obj &o) {
    auto *n = static_cast<t_sketch_native *>(object_method(o.get(), gensym("getnative")));
    return n ? *n : t_sketch_native{};
}

void feedback_begin(const Obj &sketch, std::vector<GLfloat> &buffer) {
    send(sketch, "setcontext");
    // GL wants the buffer set before feedback mode is entered. GL_3D writes x, y, z per vertex,
    // the three floats parse_feedback() takes.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
}

// Leaving feedback mode returns the number of floats written, or a negative number if the buffer
// overflowed.
GLint feedback_end() { return glRenderMode(GL_RENDER); }

std::vector<Primitive> parse_feedback(const std::vector<GLfloat> &b, GLint count) {
    std::vector<Primitive> out;
    auto vertex = [&](GLint &i) {
        std::array<float, 3> v{b[static_cast<size_t>(i)], b[static_cast<size_t>(i + 1)], b[static_cast<size_t>(i + 2)]};
        i += 3;
        return v;
    };
    for (GLint i = 0; i < count;) {
        const auto token = static_cast<GLenum>(b[static_cast<size_t>(i++)]);
        Primitive p{token, {}};
        switch (token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: p.vertices.push_back(vertex(i)); break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            p.kind = GL_LINE_TOKEN;
            p.vertices.push_back(vertex(i));
            p.vertices.push_back(vertex(i));
            break;
        case GL_POLYGON_TOKEN: {
            // A triangle takes eleven floats: the token, the count 3 and nine coordinates.
            const auto n = static_cast<GLint>(b[static_cast<size_t>(i++)]);
            for (GLint k = 0; k < n; ++k) p.vertices.push_back(vertex(i));
            break;
        }
        case GL_PASS_THROUGH_TOKEN: ++i; break;
        // An unknown token's length is unknown too, so the next token cannot be found and parsing
        // stops.
        default: ADD_FAILURE() << "unknown feedback token " << token; return out;
        }
        out.push_back(p);
    }
    return out;
}

size_t count_of(const std::vector<Primitive> &p, GLenum kind) {
    size_t n = 0;
    for (const Primitive &x : p) n += x.kind == kind;
    return n;
}

}  // namespace sketchtest

// The software GL driver keeps the state of its feedback mode past the end of the context (the
// same happens to a plain EGL program), which the leak checker would report at exit.
extern "C" const char *__lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
