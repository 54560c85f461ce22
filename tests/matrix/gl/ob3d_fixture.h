// 3-D test objects: a drawing class (with and without the camera group), a "pxm_gl_render"
// destination owning an offscreen context (64 x 64 unless asked otherwise, with its capability
// record) that answers "setup", "get_ob3d" and "pxm_glchunk" and draws its client list under the
// list's mutex, and objects of a class named by the test that record what they receive.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gl_test_util.h"
#include "pxm_gl_ob3d.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace gltest {

struct TestOb {
    t_object ob;
    void *obex;
    t_pxm_ob3d *ob3d;
    int draws;
    int closings;
    int rebuilds;
    int render_ptr_calls;
    // Called from "ob3d_draw" with the object.
    void (*on_draw)(TestOb *x);
    void *data;
};

struct TestDest {
    t_object ob;
    void *obex;
    LayerContext *context;
    int setups;
    int fail_setup;
    std::vector<void *> *chunks;
};

// A recording object of a class named by the test (one standing for a texture-like or shader-like
// class that is not registered otherwise): the messages it got, as "name arg".
struct Recorder {
    t_object ob;
    void *obex;
    t_pxm_ob3d *ob3d;
    std::vector<std::string> *got;
    long capturing;
};

// The class names: "gl2test_ob" (flags 0), "gl2test_ob_camera" (0x1000).
TestOb *new_ob(bool camera = false);
void free_ob(TestOb *x);
TestDest *new_dest(t_symbol *name, int width = 64, int height = 64, int depth_bits = 0);
void free_dest(TestDest *d);
Recorder *new_recorder(const char *classname, t_symbol *name);
void free_recorder(Recorder *r);

// A patcher box wrapping a "gl2test_ob" (class "gl2testbox", defined once as a plug-in's class
// is): outlet 0 is the matrix output, outlet 1 the dumpout. Creation arguments are "@name
// values" groups of the library object's attributes.
void *new_box(std::vector<t_atom> args = {});
void free_box(void *box);
TestOb *box_ob(void *box);

// A front-facing quad over the middle of the 64 x 64 destination, and the RGBA of its centre
// pixel in the current context.
void draw_centre_quad();
std::array<int, 4> centre_pixel();
// The RGBA bytes of the 64 x 64 lower-left corner of the current framebuffer.
std::vector<unsigned char> frame_pixels();

// The client list of a destination name (null without one).
t_pxm_gl_clientlist *client_list(const char *dest_name);
// Sends every client of the destination "render_ptr" and "draw", walking the list under its mutex.
void render(TestDest *d, const char *dest_name);

}  // namespace gltest
