// Captures, grabs and buffer objects on Mesa's software renderer, each beside the plain EGL work
// it stands for in the same run:
// - a 1920 x 1080 scene captured into a texture and read into a matrix with "tomatrix": through
//   a framebuffer object ("fbo") against a plain framebuffer object drawn and read with
//   glReadPixels, and through a pbuffer ("ctt") against a plain pbuffer drawn, copied with
//   glCopyTexSubImage2D and read with glGetTexImage (goal: within 1.3 times each);
// - a 1920 x 1080 "screen_grab" against glCopyTexSubImage2D (goal: within 1.2 times);
// - "readpixels" and "to_matrix" of a 1920 x 1080 pixel buffer against glReadPixels into a pixel
//   buffer, a map and a memcpy (goal: within 1.3 times);
// - bind and draw of a 100,000-vertex buffer with colours against the same done plainly (goal:
//   within 1.2 times).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "gl_bench_dest.h"
#include "gl_bench_egl.h"
#include "pxm_attr.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"

namespace {

// Times captures, screen grabs, pixel buffers and vertex buffers through the library's objects,
// each followed by a plain version of the same GL work. Library bundles a destination, a texture
// and a matrix for the library's side; Plain bundles a context, a texture and a byte array for the
// other. Both sides draw the same scene or the same Geometry. The readback mode is shared by the
// whole process, so it is chosen before a Library is built and put back when one is destroyed.
// Objects holding GL resources are released while their context still exists.
constexpr int32_t kW = 1920, kH = 1080;
// Not a multiple of three: GL_TRIANGLES draws 33,333 triangles from it and ignores the last
// vertex.
constexpr int kVertices = 100000;

// Looks up a GL entry point by name. The caller supplies the type, which must be the one belonging
// to that name, as the cast checks nothing.
template <typename F> F proc(const char *name) { return reinterpret_cast<F>(eglGetProcAddress(name)); }

// The scene: a grid of coloured quads over the whole frame.
void draw_scene() {
    // Both matrices are set on every call because the scene is drawn in several contexts, each
    // with matrices of its own.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 16 x 9 units onto the viewport, so at 1920 x 1080 each of the 144 quads covers 120 x
    // 120 pixels.
    glOrtho(0, 16, 0, 9, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            // The corners differ in colour, so the pixels are interpolated across each quad
            // instead of being one flat value.
            glColor3f(x / 16.f, y / 9.f, 0.5f);
            glVertex2f(static_cast<float>(x), static_cast<float>(y));
            glColor3f(1.f, x / 16.f, y / 9.f);
            glVertex2f(x + 1.f, static_cast<float>(y));
            glColor3f(y / 9.f, 1.f, x / 16.f);
            glVertex2f(x + 1.f, y + 1.f);
            glColor3f(0.5f, 0.25f, 1.f);
            glVertex2f(static_cast<float>(x), y + 1.f);
        }
    glEnd();
}

// Sends a message with its arguments as counted atoms. The direct pxm_object_method calls
// elsewhere pass raw C values instead, so the two forms are not interchangeable.
void message(void *x, const char *selector, long ac = 0, t_atom *av = nullptr) {
    pxm_object_method_typed(x, gensym(selector), ac, av, nullptr);
}

// The mode goes to the object bound to the symbol "pxm", not to a texture, so it outlives any
// single benchmark until it is set again.
void set_readback(const char *word) {
    t_atom a;
    atom_setsym(&a, gensym(word));
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym("glreadback"), 1, &a);
}

// The library's side: a 1920 x 1080 destination drawing to a back buffer, as the plain programs
// do, a texture of its size drawing to it, and a matrix to read into.
struct Library {
    // Declared first so that the destination exists before the constructor creates a texture under
    // its name, and is destroyed after the destructor body has freed that texture.
    pxmbench::Destination dest{"bench_readback_dest", kW, kH, PXM_GL_FLAG_DOUBLEBUFFER};
    void *texture = nullptr;
    pxm_matrix *out = pxmbench::matrix("char", 4, kW, kH);
    Library() {
        texture = pxm_object_new(gensym("pxm_gl_texture"), gensym("bench_readback_dest"));
        const t_atom_long dim[2] = {kW, kH};
        // Gives the texture the destination's size, so a capture covers the same 1920 x 1080
        // pixels as the plain programs.
        pxm_attr_setlong_array(texture, gensym("dim"), 2, dim);
    }
    ~Library() {
        // Freeing a texture can release GL names, which belong to a context, so the destination's
        // is made current first.
        pxm_gl_set_context(dest.d->context);
        pxm_object_free(texture);
        pxm_object_free(out);
        // Returns the shared mode to "ctt", so that an "fbo" run does not carry over into the
        // benchmarks after it.
        set_readback("ctt");
    }
    // One full round trip: what is drawn between begin_capture and end_capture goes to the
    // texture, and tomatrix then reads it into out. The order matters, since the read needs the
    // finished capture.
    void capture() {
        message(texture, "begin_capture");
        draw_scene();
        message(texture, "end_capture");
        t_atom a;
        atom_setobj(&a, out);
        message(texture, "tomatrix", 1, &a);
    }
};

void capture(benchmark::State &state, const char *word) {
    // Set before the Library is built, so its texture is created and used under the chosen mode.
    set_readback(word);
    Library lib;
    if (!lib.dest.ok()) return state.SkipWithError("no context");
    for (auto _ : state) lib.capture();
}

void BM_capture_fbo_tomatrix_1080p(benchmark::State &state) { capture(state, "fbo"); }
BENCHMARK(BM_capture_fbo_tomatrix_1080p)->Unit(benchmark::kMillisecond);

void BM_capture_pbuffer_tomatrix_1080p(benchmark::State &state) { capture(state, "ctt"); }
BENCHMARK(BM_capture_pbuffer_tomatrix_1080p)->Unit(benchmark::kMillisecond);

// The plain programs: a context of the size, a texture of it and room for its pixels.
struct Plain {
    // Must stay the first member: the constructor body issues GL calls, and the destructor deletes
    // the texture before the context member goes.
    pxmbench::EglContext context{kW, kH};
    GLuint texture = 0;
    // Four bytes per pixel, 1920 * 1080 * 4 = 8,294,400 in all, allocated here so that no timed
    // loop pays for it.
    std::vector<unsigned char> pixels = std::vector<unsigned char>(static_cast<size_t>(kW) * kH * 4);
    Plain() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        // The null pointer reserves storage without filling it; every benchmark writes the texture
        // or leaves it unread.
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glViewport(0, 0, kW, kH);
    }
    ~Plain() { glDeleteTextures(1, &texture); }
};

void BM_plain_fbo_readpixels_1080p(benchmark::State &state) {
    Plain p;
    GLuint fbo = 0;
    proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &fbo);
    auto bind = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    bind(GL_FRAMEBUFFER, fbo);
    // Attaches the texture as colour buffer 0, so that drawing with this framebuffer bound lands
    // in the texture without a copy. Done once, outside the timing.
    proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                  GL_TEXTURE_RECTANGLE, p.texture, 0);
    bind(GL_FRAMEBUFFER, 0);
    for (auto _ : state) {
        // Bound and unbound in every iteration, so the cost of switching targets is part of the
        // measured frame.
        bind(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_scene();
        // Reading into client memory returns only when the pixels have arrived, so the loop needs
        // no glFinish.
        glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, p.pixels.data());
        bind(GL_FRAMEBUFFER, 0);
        benchmark::DoNotOptimize(p.pixels.data());
    }
    proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &fbo);
}
BENCHMARK(BM_plain_fbo_readpixels_1080p)->Unit(benchmark::kMillisecond);

void BM_plain_pbuffer_copy_getteximage_1080p(benchmark::State &state) {
    Plain p;
    pxmbench::Egl &e = pxmbench::egl();
    const EGLint size[] = {EGL_WIDTH, kW, EGL_HEIGHT, kH, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLSurface pbuffer = eglCreatePbufferSurface(e.display, e.config, size);
    // The third argument makes the new context share objects with the plain one, which is why
    // p.texture can be filled in one and read in the other.
    EGLContext shared = eglCreateContext(e.display, e.config, p.context.context, version);
    if (pbuffer == EGL_NO_SURFACE || shared == EGL_NO_CONTEXT) return state.SkipWithError("no pbuffer");
    for (auto _ : state) {
        eglMakeCurrent(e.display, pbuffer, pbuffer, shared);
        // The viewport belongs to the context, so the one set by Plain does not apply here.
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_scene();
        // Bindings are per context as well; the copy below writes to whatever this context has
        // bound.
        glBindTexture(GL_TEXTURE_RECTANGLE, p.texture);
        glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, kW, kH);
        eglMakeCurrent(e.display, p.context.surface, p.context.surface, p.context.context);
        // Bound again after the switch, since a context is only sure to see changes made in
        // another once it binds the object anew.
        glBindTexture(GL_TEXTURE_RECTANGLE, p.texture);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_BYTE, p.pixels.data());
        benchmark::DoNotOptimize(p.pixels.data());
    }
    // The loop ends with the plain context current, so neither the shared context nor the pbuffer
    // is in use when destroyed.
    eglDestroyContext(e.display, shared);
    eglDestroySurface(e.display, pbuffer);
}
BENCHMARK(BM_plain_pbuffer_copy_getteximage_1080p)->Unit(benchmark::kMillisecond);

void BM_screen_grab_1080p(benchmark::State &state) {
    Library lib;
    if (!lib.dest.ok()) return state.SkipWithError("no context");
    glViewport(0, 0, kW, kH);
    // Drawn once before the timing: the loop grabs the same finished frame over and over.
    draw_scene();
    for (auto _ : state) {
        // This call passes raw C arguments without conversion, so the casts and the L suffixes
        // make every number a long.
        pxm_object_method(lib.texture, gensym("screen_grab"), static_cast<long>(kW), static_cast<long>(kH), 0L, 0L);
        glFinish();
    }
}
BENCHMARK(BM_screen_grab_1080p)->Unit(benchmark::kMillisecond);

void BM_plain_copy_tex_sub_image_1080p(benchmark::State &state) {
    Plain p;
    draw_scene();
    for (auto _ : state) {
        glFlush();
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, p.texture);
        glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, kW, kH);
        glDisable(GL_TEXTURE_RECTANGLE);
        // The copy hands nothing back to the program, so only this wait brings its full cost into
        // the loop.
        glFinish();
    }
}
BENCHMARK(BM_plain_copy_tex_sub_image_1080p)->Unit(benchmark::kMillisecond);

void BM_pbo_readpixels_to_matrix_1080p(benchmark::State &state) {
    Library lib;
    if (!lib.dest.ok()) return state.SkipWithError("no context");
    glViewport(0, 0, kW, kH);
    draw_scene();
    void *pbo = pxm_object_new(gensym("pxm_gl_pbo"), gensym("bench_readback_dest"));
    const t_atom_long dim[2] = {kW, kH};
    pxm_attr_setlong_array(pbo, gensym("dim"), 2, dim);
    for (auto _ : state) {
        // The two messages form one readback: the first moves the frame into the pixel buffer, the
        // second moves the buffer into the matrix.
        pxm_object_method(pbo, gensym("readpixels"));
        pxm_object_method(pbo, gensym("to_matrix"), &lib.out->info, lib.out->data);
    }
    // Freed by hand before lib goes out of scope, while the destination and its context still
    // exist.
    pxm_object_free(pbo);
}
BENCHMARK(BM_pbo_readpixels_to_matrix_1080p)->Unit(benchmark::kMillisecond);

void BM_plain_pbo_readpixels_map_memcpy_1080p(benchmark::State &state) {
    Plain p;
    draw_scene();
    auto gen = proc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bind = proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto data = proc<PFNGLBUFFERDATAPROC>("glBufferData");
    auto map = proc<PFNGLMAPBUFFERPROC>("glMapBuffer");
    auto unmap = proc<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer");
    GLuint buffer = 0;
    gen(1, &buffer);
    bind(GL_PIXEL_PACK_BUFFER, buffer);
    // Reserves 8,294,400 bytes with no contents; the same storage is reused by every iteration.
    data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(p.pixels.size()), nullptr, GL_STREAM_DRAW);
    bind(GL_PIXEL_PACK_BUFFER, 0);
    for (auto _ : state) {
        bind(GL_PIXEL_PACK_BUFFER, buffer);
        // While a pack buffer is bound, the null pointer means offset 0 inside it, so no client
        // memory is written.
        glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        bind(GL_PIXEL_PACK_BUFFER, 0);
        bind(GL_PIXEL_PACK_BUFFER, buffer);
        // Mapping for reading has to wait until the pixels are in the buffer, so this line carries
        // any transfer still pending.
        const void *from = map(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        if (from) std::memcpy(p.pixels.data(), from, p.pixels.size());
        unmap(GL_PIXEL_PACK_BUFFER);
        // With the pack buffer unbound, pointers given to later reads mean client memory again.
        bind(GL_PIXEL_PACK_BUFFER, 0);
        benchmark::DoNotOptimize(p.pixels.data());
    }
    proc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers")(1, &buffer);
}
BENCHMARK(BM_plain_pbo_readpixels_map_memcpy_1080p)->Unit(benchmark::kMillisecond);

// 100,000 vertices: small triangles over the frame, each with its colour.
struct Geometry {
    std::vector<float> positions, colours;
    Geometry() {
        for (int i = 0; i < kVertices; ++i) {
            const float t = static_cast<float>(i) / kVertices;
            // Two floats per vertex. Vertex 1 gets x = 0.00002 - 1 + 0.01 = -0.98998 and y = 37 /
            // 500 - 1 = -0.926. The i % 3 term sets a triangle's corners apart in x, and i * 37
            // stays below 3.7 million, well within an int.
            positions.insert(positions.end(), {t * 2 - 1 + (i % 3) * 0.01f, ((i * 37) % 1000) / 500.f - 1});
            colours.insert(colours.end(), {t, 1 - t, (i % 7) / 7.f, 1});
        }
    }
};

void BM_vbo_bind_draw_100k(benchmark::State &state) {
    pxmbench::Destination dest("bench_readback_vbo_dest", 256, 256, PXM_GL_FLAG_DOUBLEBUFFER);
    if (!dest.ok()) return state.SkipWithError("no context");
    Geometry g;
    void *vertices = pxm_object_new(gensym("pxm_gl_vbo"));
    void *colours = pxm_object_new(gensym("pxm_gl_vbo"));
    // Sizes are in bytes: 200,000 position floats make 800,000, and the 400,000 colour floats
    // below 1,600,000. Both uploads happen before the timing.
    pxm_object_method(vertices, gensym("create"), 2L, static_cast<long>(GL_STATIC_DRAW), static_cast<long>(GL_FLOAT), 2L,
                      0L, static_cast<long>(g.positions.size() * sizeof(float)), g.positions.data());
    pxm_object_method(colours, gensym("create"), 5L, static_cast<long>(GL_STATIC_DRAW), static_cast<long>(GL_FLOAT), 4L,
                      0L, static_cast<long>(g.colours.size() * sizeof(float)), g.colours.data());
    for (auto _ : state) {
        // Both buffers have to be bound before the draw, which takes its positions and colours
        // from the state they set.
        pxm_object_method(vertices, gensym("bind"));
        pxm_object_method(colours, gensym("bind"));
        glDrawArrays(GL_TRIANGLES, 0, kVertices);
        pxm_object_method(vertices, gensym("unbind"));
        pxm_object_method(colours, gensym("unbind"));
        glFinish();
    }
    // Released before dest is destroyed at the end of the function, while the context still
    // exists.
    pxm_object_free(vertices);
    pxm_object_free(colours);
}
BENCHMARK(BM_vbo_bind_draw_100k)->Unit(benchmark::kMillisecond);

void BM_plain_vbo_bind_draw_100k(benchmark::State &state) {
    pxmbench::EglContext context(256, 256);
    Geometry g;
    auto gen = proc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bind = proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto data = proc<PFNGLBUFFERDATAPROC>("glBufferData");
    GLuint ids[2];
    gen(2, ids);
    bind(GL_ARRAY_BUFFER, ids[0]);
    data(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.positions.size() * sizeof(float)), g.positions.data(), GL_STATIC_DRAW);
    bind(GL_ARRAY_BUFFER, ids[1]);
    data(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.colours.size() * sizeof(float)), g.colours.data(), GL_STATIC_DRAW);
    bind(GL_ARRAY_BUFFER, 0);
    for (auto _ : state) {
        bind(GL_ARRAY_BUFFER, ids[0]);
        glEnableClientState(GL_VERTEX_ARRAY);
        // Records the buffer bound just above, with null as offset 0, so binding the colour buffer
        // next does not disturb the positions.
        glVertexPointer(2, GL_FLOAT, 0, nullptr);
        bind(GL_ARRAY_BUFFER, ids[1]);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, kVertices);
        bind(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glFinish();
    }
    proc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers")(2, ids);
}
BENCHMARK(BM_plain_vbo_bind_draw_100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
