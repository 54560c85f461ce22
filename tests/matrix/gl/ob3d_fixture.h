// 3-D test objects: a drawing class (with and without the camera group), a "pxm_gl_render"
// destination owning a 64 x 64 offscreen context that answers "setup", "get_ob3d" and
// "pxm_glchunk" and draws its client list under the list's mutex, and texture and shader
// classes that record what they receive.
#pragma once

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

// A recording texture or shader: the messages it got, as "name arg".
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
TestDest *new_dest(t_symbol *name);
void free_dest(TestDest *d);
Recorder *new_recorder(const char *classname, t_symbol *name);
void free_recorder(Recorder *r);

// The client list of a destination name (null without one).
t_pxm_gl_clientlist *client_list(const char *dest_name);
// Sends every client of the destination "render_ptr" and "draw", walking the list under its mutex.
void render(TestDest *d, const char *dest_name);

}  // namespace gltest
