/*
 * Supplies the 3-D tests with a drawable object, a destination, a message recorder and a patcher
 * box, each of a class that is registered on first use. A test creates a destination and an
 * object, names the destination in the object's "drawto", and calls render, which walks that
 * name's client list and sends each client "render_ptr" and then "draw". The object's draw handler
 * counts the call and runs the test's on_draw callback, whose result is read back from the GL
 * frame. The pixel helpers read whichever context is current.
 */
#include "ob3d_fixture.h"

#include <GL/gl.h>

#include <cstddef>

#include "app/loading/loader.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_wrapper.h"
#include "rux_critical.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"

namespace gltest {

namespace {

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

// Counts before calling back, so a callback that draws the same object again finds its own draw
// already counted.
void *ob_draw(TestOb *x) {
    ++x->draws;
    if (x->on_draw) x->on_draw(x);
    return nullptr;
}
void *ob_closing(TestOb *x) {
    ++x->closings;
    return nullptr;
}
void *ob_rebuild(TestOb *x) {
    ++x->rebuilds;
    return nullptr;
}

t_class *ob_class(bool camera) {
    static t_class *classes[2] = {nullptr, nullptr};
    // A reference into the cache, so the assignment below fills the slot and each variant is
    // registered once.
    t_class *&c = classes[camera ? 1 : 0];
    if (c) return c;
    c = pxm_class_new(camera ? "gl2test_ob_camera" : "gl2test_ob", nullptr, nullptr, sizeof(TestOb), A_CANT, 0);
    class_obexoffset_set(c, offsetof(TestOb, obex));
    pxm_ob3d_setup(c, offsetof(TestOb, ob3d), camera ? PXM_OB3D_HAS_CAMERA : 0);
    pxm_class_addmethod(c, m(ob_draw), "ob3d_draw", A_CANT, 0);
    pxm_class_addmethod(c, m(ob_closing), "dest_closing", A_CANT, 0);
    pxm_class_addmethod(c, m(ob_rebuild), "rebuild_geometry", A_CANT, 0);
    pxm_class_register(c);
    return c;
}

// A non-null result reports failure. The attempt is counted either way, but a failing setup leaves
// the current context untouched.
void *dest_setup(TestDest *d) {
    ++d->setups;
    if (d->fail_setup) return reinterpret_cast<void *>(1);
    d->context->make_current();
    return nullptr;
}
void *dest_get_ob3d(TestDest *) { return nullptr; }
// Stores the chunk's address without taking ownership; the test that made the chunk deletes it.
void *dest_chunk(TestDest *d, t_symbol *, long ac, t_atom *av) {
    if (ac > 0 && d->chunks) d->chunks->push_back(atom_getobj(av));
    return nullptr;
}

t_class *dest_class() {
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxm_gl_render", nullptr, nullptr, sizeof(TestDest), A_CANT, 0);
        class_obexoffset_set(k, offsetof(TestDest, obex));
        pxm_class_addmethod(k, m(dest_setup), "setup", A_CANT, 0);
        pxm_class_addmethod(k, m(dest_get_ob3d), "get_ob3d", A_CANT, 0);
        pxm_class_addmethod(k, m(dest_chunk), "pxm_glchunk", A_GIMME, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

// Writes one line per message from its name and first atom: "bind" with the integer 1 becomes
// "bind 1", and an object argument becomes the word "object". Further atoms are ignored.
void *rec_any(Recorder *r, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    if (ac > 0 && atom_gettype(av) == A_LONG) line += " " + std::to_string(atom_getlong(av));
    if (ac > 0 && atom_gettype(av) == A_OBJ) line += " object";
    if (r->got) r->got->push_back(line);
    return nullptr;
}

// A class already registered under this name is returned as it is, so the name must not belong to
// a class whose instances are laid out differently from Recorder.
t_class *recorder_class(const char *name) {
    t_class *c = pxm_class_findbyname(gensym(name));
    if (c) return c;
    c = pxm_class_new(name, nullptr, nullptr, sizeof(Recorder), A_CANT, 0);
    class_obexoffset_set(c, offsetof(Recorder, obex));
    pxm_ob3d_setup(c, offsetof(Recorder, ob3d), 0x478F);
    for (const char *msg : {"bind", "unbind", "begin_capture", "end_capture"})
        pxm_class_addmethod(c, m(rec_any), msg, A_GIMME, 0);
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), "capturing", gensym("long"),
                                                                0L, nullptr, nullptr,
                                                                static_cast<long>(offsetof(Recorder, capturing)))));
    pxm_class_register(c);
    return c;
}

// The patcher box of "gl2test_ob", built as a 3-D plug-in builds its boxes.
struct TestBox {
    t_object ob;
    void *obex;
    void *matrix_out;
};

t_classhandle g_box_class = nullptr;

void *box_new(t_symbol *, long ac, t_atom *av) {
    auto *b = static_cast<TestBox *>(rux_pxm_obex_new(&g_box_class, gensym("gl2test_ob")));
    if (!b) return nullptr;
    TestOb *x = new_ob();
    // Outlets are created from right to left, so the dump outlet made first ends up to the right
    // of the matrix outlet.
    rux_pxm_obex_dumpout_set(b, outlet_new(b, nullptr));
    b->matrix_out = outlet_new(b, nullptr);
    rux_pxm_ob3d_attach(b, x, b->matrix_out);
    // Runs after the attach, because attribute arguments such as "@color" are passed on to the
    // object the box holds.
    rux_pxm_attr_args(b, static_cast<short>(ac), av);
    return b;
}

// The object is detached first so that it no longer refers to the box, then looked up through the
// box's obex and freed, and the obex itself goes last.
void box_free(TestBox *b) {
    rux_pxm_ob3d_detach(b);
    if (void *x = rux_pxm_obex_pxmob_get(b)) free_ob(static_cast<TestOb *>(x));
    rux_pxm_obex_free(b);
}

void define_box(void *) {
    setup(&g_box_class, m(box_new), m(box_free), sizeof(TestBox), nullptr, A_GIMME, 0);
    t_rux_pxm_classex *cex = rux_pxm_classex_setup(offsetof(TestBox, obex));
    rux_pxm_classex_standard_wrap(cex, ob_class(false), 0);
    rux_ob3d_setup();
    addmess(m(rux_pxm_ob3d_assist), "assist", A_CANT, 0);
}

}  // namespace

// The static initialiser defines the box class once, before the first box is made.
void *new_box(std::vector<t_atom> args) {
    static const bool defined = [] {
        rux::loader_runmain(define_box, nullptr, nullptr, 0, gensym("gl2testbox"));
        return true;
    }();
    (void)defined;
    return object_new_loadclass(gensym("gl2testbox"), static_cast<long>(args.size()),
                                args.empty() ? nullptr : args.data());
}

void free_box(void *box) { freeobject(box); }

TestOb *box_ob(void *box) { return static_cast<TestOb *>(rux_pxm_obex_pxmob_get(box)); }

TestOb *new_ob(bool camera) {
    auto *x = static_cast<TestOb *>(pxm_object_alloc(ob_class(camera)));
    pxm_ob3d_new(x, _pxm_sym_nothing);
    return x;
}

void free_ob(TestOb *x) {
    pxm_ob3d_free(x);
    pxm_object_unregister(x);
    object_free(x);
}

TestDest *new_dest(t_symbol *name, int width, int height, int depth_bits) {
    auto *d = static_cast<TestDest *>(pxm_object_alloc(dest_class()));
    d->context = new LayerContext(width, height, depth_bits);
    d->context->add_support();
    d->chunks = new std::vector<void *>;
    if (name) pxm_object_register(d, name);
    return d;
}

// The destination owns its context and its chunk list, but not the chunks listed.
void free_dest(TestDest *d) {
    pxm_object_unregister(d);
    delete d->context;
    delete d->chunks;
    object_free(d);
}

Recorder *new_recorder(const char *classname, t_symbol *name) {
    auto *r = static_cast<Recorder *>(pxm_object_alloc(recorder_class(classname)));
    pxm_ob3d_new(r, _pxm_sym_nothing);
    // The list is in place before the name is registered, since from then on others can find the
    // recorder and send it messages.
    r->got = new std::vector<std::string>;
    pxm_object_register(r, name);
    return r;
}

void free_recorder(Recorder *r) {
    pxm_object_unregister(r);
    pxm_ob3d_free(r);
    delete r->got;
    object_free(r);
}

void draw_centre_quad() {
    glBegin(GL_QUADS);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0.5f, 0.5f, 0);
    glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
}

std::array<int, 4> centre_pixel() {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> frame_pixels() {
    // 64 * 64 * 4 = 16384 bytes. A row of 256 bytes is a multiple of four, so GL's default row
    // alignment adds no padding.
    std::vector<unsigned char> out(64 * 64 * 4, 0);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// The list hangs on a symbol: "gl2_draw" is looked up as "pxm_r3nd3r_gl2_draw". The result is null
// while nothing has been attached to that symbol.
t_pxm_gl_clientlist *client_list(const char *dest_name) {
    return static_cast<t_pxm_gl_clientlist *>(gensym(("pxm_r3nd3r_" + std::string(dest_name)).c_str())->thing);
}

void render(TestDest *d, const char *dest_name) {
    critical_enter(RUX_CRITICAL_GLOBAL);
    t_pxm_gl_clientlist *l = client_list(dest_name);
    // The list is locked while the global section is still held, so it cannot change hands between
    // lookup and lock. The null check waits until the section has been left, which keeps enter and
    // exit paired.
    if (l) systhread_mutex_lock(l->mutex);
    critical_exit(RUX_CRITICAL_GLOBAL);
    if (!l) return;
    for (long i = 0; i < pxm_linklist_getsize(l->list); ++i) {
        void *client = pxm_linklist_getindex(l->list, i);
        pxm_object_method(client, gensym("render_ptr"), d);
        pxm_object_method(client, gensym("draw"));
    }
    systhread_mutex_unlock(l->mutex);
}

}  // namespace gltest
