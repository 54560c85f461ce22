// Helpers of the sketch tests: sketches and images made by class name as plug-ins make them,
// messages with atoms, answers of the query messages, the picture's pixels, and GL's feedback
// mode for counting what a message draws.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/test_atoms.h"
#include "kernel/kernel_test_util.h"
#include "objects/sketch/sketch.h"
#include "rux.h"

namespace sketchtest {

using rux::sketch::t_sketch;
using rux::sketch::t_sketch_image;
using ruxtest::F;
using ruxtest::L;
using ruxtest::S;
using Atoms = std::vector<t_atom>;

t_atom O(void *object);

// An object of the family, freed when it goes.
class Obj {
public:
    Obj() = default;
    explicit Obj(void *p) : p_(static_cast<t_object *>(p)) {}
    ~Obj() { reset(); }
    Obj(Obj &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Obj &operator=(Obj &&o) noexcept {
        reset();
        p_ = o.p_;
        o.p_ = nullptr;
        return *this;
    }
    void reset();
    t_object *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    t_object *p_ = nullptr;
};

Obj make_sketch(Atoms args = {});
Obj make_image(Atoms args = {});
t_sketch *sk(const Obj &o);
t_sketch_image *im(const Obj &o);

// Sends a message (argument code 8).
void send(const Obj &o, const char *selector, Atoms args = {});
// Sends a query (argument code 14): the result code, and the answer's values as doubles.
struct Answer {
    long result = 0;
    std::vector<double> values;
};
Answer ask(const Obj &o, const char *selector, Atoms args = {});

// A long attribute's values.
std::vector<long> attr(const Obj &o, const char *name);
void set_attr(const Obj &o, const char *name, std::vector<long> values);

// The picture: pixel (x, y) from the top as bytes blue, green, red, alpha, after the sketch
// has finished drawing.
struct Pixel {
    int b, g, r, a;
    bool operator==(const Pixel &o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};
std::ostream &operator<<(std::ostream &os, const Pixel &p);
Pixel pixel_of(const t_sketch_native &n, int x, int y);
t_sketch_native native(const Obj &o);

// What GL's feedback mode saw while fn ran with the sketch's context current: the primitives
// and their vertices in window coordinates.
struct Primitive {
    GLenum kind;  // GL_POINT_TOKEN, GL_LINE_TOKEN (a reset counts as a line), GL_POLYGON_TOKEN
    std::vector<std::array<float, 3>> vertices;
};
template <typename F> std::vector<Primitive> feedback(const Obj &sketch, F fn);
std::vector<Primitive> parse_feedback(const std::vector<GLfloat> &buffer, GLint count);
void feedback_begin(const Obj &sketch, std::vector<GLfloat> &buffer);
GLint feedback_end();

template <typename F> std::vector<Primitive> feedback(const Obj &sketch, F fn) {
    std::vector<GLfloat> buffer(1 << 20);
    feedback_begin(sketch, buffer);
    fn();
    const GLint count = feedback_end();
    EXPECT_GE(count, 0) << "the feedback buffer overflowed";
    return parse_feedback(buffer, count);
}

size_t count_of(const std::vector<Primitive> &p, GLenum kind);

// The console lines posted while it lives.
using ruxtest::ConsoleCapture;

}  // namespace sketchtest
