// The drawing cycle on Mesa's software renderer:
// - begin, preamble and end of an object with default attributes, against the same GL calls
//   made directly in the same context (goal: at most 1.5 times);
// - 1,000 objects, each drawing one small quad, drawn per frame into one destination through
//   its client list (goal: 60 frames per second).
#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "pxm_bench_start.h"
#include "pxm_gl_context.h"
#include "pxm_gl_ob3d.h"

namespace {

// Times the drawing cycle of one object and whole frames of many, in a GL context made on a 320 x
// 240 char matrix. Scene sets up all of it: the two classes, the destination that holds the
// context, and the objects attached to that destination. One benchmark calls the cycle's begin and
// end directly, one makes plain GL calls in the same kind of scene, and one sends "draw" to
// everything in the destination's client list.
struct BenchOb {
    t_object ob;
    void *obex;
    // The class setup is given this field's offset, and nothing here assigns it: it is read only
    // after pxm_ob3d_new has run on the object.
    t_pxm_ob3d *ob3d;
};

struct BenchDest {
    t_object ob;
    void *obex;
    // Created and destroyed by Scene; dest_setup only makes it current.
    t_pxm_gl_context *context;
};

// A square 0.02 units wide around the origin. It sets no colour or transform, so it draws with
// whatever state is current.
void *ob_draw(BenchOb *) {
    glBegin(GL_QUADS);
    glVertex3f(-0.01f, -0.01f, 0);
    glVertex3f(0.01f, -0.01f, 0);
    glVertex3f(0.01f, 0.01f, 0);
    glVertex3f(-0.01f, 0.01f, 0);
    glEnd();
    return nullptr;
}

void *dest_setup(BenchDest *d) {
    pxm_gl_set_context(d->context);
    return nullptr;
}
void *dest_get_ob3d(BenchDest *) { return nullptr; }

struct Scene {
    pxm_matrix *matrix;
    BenchDest *dest;
    std::vector<BenchOb *> obs;

    explicit Scene(int count) {
        // The benchmark library may run a function several times to settle its iteration count,
        // building a Scene each time; the static keeps the class from being made and registered
        // again.
        static t_class *ob_class = [] {
            t_class *c = pxm_class_new("bench_ob3d", nullptr, nullptr, sizeof(BenchOb), A_CANT, 0);
            class_obexoffset_set(c, offsetof(BenchOb, obex));
            pxm_ob3d_setup(c, offsetof(BenchOb, ob3d), 0);
            pxm_class_addmethod(c, reinterpret_cast<t_method>(ob_draw), "ob3d_draw", A_CANT, 0);
            pxm_class_register(c);
            return c;
        }();
        static t_class *dest_class = [] {
            t_class *c = pxm_class_new("pxm_gl_render", nullptr, nullptr, sizeof(BenchDest), A_CANT, 0);
            class_obexoffset_set(c, offsetof(BenchDest, obex));
            pxm_class_addmethod(c, reinterpret_cast<t_method>(dest_setup), "setup", A_CANT, 0);
            pxm_class_addmethod(c, reinterpret_cast<t_method>(dest_get_ob3d), "get_ob3d", A_CANT, 0);
            pxm_class_register(c);
            return c;
        }();
        matrix = pxmbench::matrix("char", 4, 320, 240);
        dest = static_cast<BenchDest *>(pxm_object_alloc(dest_class));
        t_pxm_gl_context_request r{0, 1, 0, nullptr, nullptr};
        dest->context = pxm_gl_create_context(matrix, &r);
        // Made current before any object is created, and left current for the GL calls of the
        // benchmarks.
        pxm_gl_set_context(dest->context);
        for (int i = 0; i < count; ++i) {
            auto *o = static_cast<BenchOb *>(pxm_object_alloc(ob_class));
            // The destination name given here is also the end of the symbol name that
            // BM_frame_of_1000_objects looks up, so the two must change together.
            pxm_ob3d_new(o, gensym("bench_dest"));
            pxm_object_method(o, gensym("render_ptr"), dest);
            obs.push_back(o);
        }
    }
    // Objects go first, while the context is still current, each giving up its ob3d part before
    // its own memory. The context is then unset before it is destroyed, and the matrix it was made
    // on goes last.
    ~Scene() {
        for (BenchOb *o : obs) {
            pxm_ob3d_free(o);
            object_free(o);
        }
        pxm_gl_set_context(nullptr);
        pxm_gl_destroy_context(dest->context);
        object_free(dest);
        pxm_object_free(matrix);
    }
};

void BM_ob3d_begin_preamble_end(benchmark::State &state) {
    Scene scene(1);
    t_pxm_ob3d *r = scene.obs[0]->ob3d;
    for (auto _ : state) {
        ob3d_draw_begin(r, 0);
        ob3d_draw_end(r, 0);
    }
    // GL may queue commands, so this completes them before the scene and its context go away.
    glFinish();
}
BENCHMARK(BM_ob3d_begin_preamble_end)->Unit(benchmark::kMicrosecond);

// The GL calls the cycle makes for an object with default attributes, made directly, with the
// error check the cycle makes after each step.
void BM_same_gl_calls_direct(benchmark::State &state) {
    Scene scene(1);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    for (auto _ : state) {
        glGetError();  // capture
        glNormal3f(0, 1, 0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glGetError();
        glPolygonMode(GL_FRONT, GL_FILL);
        glPolygonMode(GL_BACK, GL_FILL);
        glGetError();
        glDisable(GL_CULL_FACE);
        glGetError();
        glPointSize(1);
        glLineWidth(1);
        glGetError();
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_LINE_SMOOTH);
        glGetError();
        glEnable(GL_DEPTH_TEST);
        glGetError();
        glDisable(GL_FOG);
        glGetError();
        glColor4fv(grey);
        glShadeModel(GL_FLAT);
        glGetError();
        glDisable(GL_BLEND);
        glGetError();
        glGetError();  // texture mode
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
        glGetError();
        glMatrixMode(GL_MODELVIEW);
        // These three leave the matrix as it was, but the calls still cost time, which is what is
        // compared.
        glTranslatef(0, 0, 0);
        glRotatef(0, 0, 0, 1);
        glScalef(1, 1, 1);
        glGetError();
        glGetError();  // preamble
        // Each stack must be selected before its pop. A missing pop would leave one more entry per
        // iteration until the stack overflowed.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glGetError();
        glGetError();  // capture
    }
    glFinish();
}
BENCHMARK(BM_same_gl_calls_direct)->Unit(benchmark::kMicrosecond);

void BM_frame_of_1000_objects(benchmark::State &state) {
    Scene scene(1000);
    auto *list = static_cast<t_pxm_gl_clientlist *>(gensym("pxm_r3nd3r_bench_dest")->thing);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Held for the whole walk, so that the list cannot change under the index by way of code
        // that takes the same lock.
        systhread_mutex_lock(list->mutex);
        for (long i = 0; i < pxm_linklist_getsize(list->list); ++i)
            pxm_object_method(pxm_linklist_getindex(list->list, i), gensym("draw"));
        systhread_mutex_unlock(list->mutex);
        // Inside the loop, so that a frame's time includes its rendering and not just the queuing
        // of commands.
        glFinish();
    }
    // A rate counter is divided by the elapsed time: 120 iterations in 2 seconds give 60.
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_frame_of_1000_objects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
