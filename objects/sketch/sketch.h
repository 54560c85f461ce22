// What the files of the sketch family share: the records of "sketch" and "sketch_image", the GL
// context of a sketch and the keeping of the current one, the default states, the projections,
// argument reading and answers, and the set-up of each group of methods.
#pragma once

#include <cstdint>

#include "objects/sketch/sketch_dib.h"
#include "platform/gl/plat_gl.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_sketch.h"
#include "rux_symbol.h"

namespace rux::sketch {

// The GL context of one sketch: a rendering context on a memory device that holds the sketch's
// offscreen bitmap.
struct t_sketch_context {
    HGLRC rc = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;    // as given at creation
    HBITMAP selected = nullptr;  // selected into the device whenever the context is made current
};

struct t_sketch {
    t_object header;
    HBITMAP offscreen;           // null while no target exists
    t_sketch_context *context;   // null when creation failed
    int32_t width, height;       // logical size
    int32_t defaultmode;         // 0 two-dimensional, 1 three-dimensional, 2 orthographic
    int32_t depthbuffer;
    int32_t fsaa;
    int32_t nofsaa;
    int32_t quality;
    float color[4];
    float pen[3];
    float shapeorient[3];
    int32_t shapeslice[4];
    int32_t shapeprim;
    char colormaterial;
    char autonormals;
    char inprimitive;
    t_symbol *font;
    float fontsize;
    t_symbol *halign;
    t_symbol *valign;
    int32_t texture_present;
    uint32_t texture_name;
    int32_t texture_width, texture_height;
    unsigned char *texture_buffer;
    t_object *stroke;
    // The bitmap and GL's picture are kept in step: drawing makes GL's newer, and it is read
    // back before the bitmap is read or written; what is written into the bitmap is handed to GL
    // before it draws again.
    char gl_newer;
    char bitmap_newer;
    t_sketch_native native;  // what "getnative" answered last
};

struct t_sketch_image {
    t_object header;
    int32_t width, height;
    HBITMAP bitmap;
    t_sketch_native native;
};

t_class *sketch_class();
t_class *sketch_image_class();

// Effective full-scene antialiasing: fsaa set and nofsaa clear.
inline bool sketch_fsaa(const t_sketch *x) { return x->fsaa && !x->nofsaa; }

// --- Symbols -----------------------------------------------------------------------------

struct Symbols {
    t_symbol *empty, *left, *right, *top, *bottom, *center, *basic2d, *basic3d, *line;
    t_symbol *sans_serif, *arial;
    t_symbol *sketch, *sketch_image, *sketch_stroke_line, *sketch_stroke_basic2d, *nobox;
    t_symbol *getnative, *fsaa, *strokepoint, *strokeparam, *endstroke;
    // stroke parameters
    t_symbol *segments, *slices, *order, *color, *alpha, *outcolor, *scale, *texture, *closed, *outline;
};
// Interns the names the sketch classes compare against (start-up).
void sketch_initsymbols();
const Symbols &syms();

// A name table: symbols and the values they stand for.
struct NameEntry {
    t_symbol *name;
    uint32_t value;
};

// --- The GL context ----------------------------------------------------------------------

// A context drawing into the bitmap, made current; null after the console lines.
t_sketch_context *sketch_create_context(bool depthbuffer, bool quality, HBITMAP bitmap);
void sketch_destroy_context(t_sketch_context *c);
// True when the sketch's context is the one really current on this thread.
bool sketch_is_current(const t_sketch *x);
// Makes the sketch's context current (or none, for a sketch without one) unconditionally.
void sketch_make_current(t_sketch *x);
// Called first by every drawing message: the context current (nothing is called when it is
// already), what was written into the bitmap handed to GL, and GL's picture marked newer.
void sketch_activate(t_sketch *x);
// Before the bitmap is read: GL's drawing finished and read back into it.
void sketch_sync_bitmap(t_sketch *x);
// After the bitmap was written outside GL.
void sketch_bitmap_written(t_sketch *x);

// Saves what is current on this thread (a sketch's context, another context of the layer, or a
// context made outside it) and makes it current again when it goes.
class SavedContext {
public:
    SavedContext();
    ~SavedContext();
    SavedContext(const SavedContext &) = delete;
    SavedContext &operator=(const SavedContext &) = delete;

private:
    void *display_;
    void *context_;
    void *draw_;
    void *read_;
    HGLRC rc_;
    HDC dc_;
    t_sketch_context *sketch_;
};

// Runs fn with the sketch's context current, restoring what was current before when it was not.
template <typename F> void with_context(t_sketch *x, F fn) {
    if (sketch_is_current(x)) {
        fn();
        return;
    }
    SavedContext saved;
    sketch_make_current(x);
    fn();
}

// --- Life of a sketch --------------------------------------------------------------------

void sketch_rebuild(t_sketch *x);
// Releases the stroke, the texture, the context and the offscreen (the free, and the first step
// of a rebuild).
void sketch_release(t_sketch *x);
// Applies a default state: 1 three-dimensional, 2 orthographic, anything else two-dimensional.
void sketch_apply_default(t_sketch *x, long mode);
// Posts the GL error found (if any) with the step name.
void sketch_check_glerror(const char *step);
// Replaces where sketch_check_glerror reads the error (tests); null gives glGetError back.
using GlErrorReader = unsigned (*)(const char *step);
void sketch_set_glerror_reader(GlErrorReader reader);

// A world point to window pixels (y from the top; see the fsaa rules) and back. 0, or -1 with
// zeros. The context current before is current after.
long sketch_project(t_sketch *x, const double world[3], double out[3]);
long sketch_unproject(t_sketch *x, const double window[3], double out[3]);

// Closes an open "glbegin" primitive and finishes what GL was given (the shape messages'
// preamble, after sketch_activate).
void sketch_close_primitive(t_sketch *x);

// --- Arguments and answers ---------------------------------------------------------------

inline bool has_arg(long ac, long i) { return i >= 0 && i < ac; }
inline double float_arg(long ac, const t_atom *av, long i, double def = 0) {
    return has_arg(ac, i) ? atom_getfloat(av + i) : def;
}
inline long long_arg(long ac, const t_atom *av, long i, long def = 0) {
    return has_arg(ac, i) ? atom_getlong(av + i) : def;
}
// A name argument: a non-symbol (or a missing one) is the empty symbol.
t_symbol *sym_arg(long ac, const t_atom *av, long i);
// An object argument, null for anything else.
t_object *obj_arg(long ac, const t_atom *av, long i);
// Stores an atom array of the values in the result atom.
void answer_floats(t_atom *rv, const double *values, long n);
void answer_longs(t_atom *rv, const long *values, long n);

// The bitmap of a sketch or a sketch image given as a source, ready to be read (a sketch's
// drawing finished into it); null for anything else. *sketch_source tells which it was.
HBITMAP source_bitmap(t_object *o, t_sketch **sketch_source, t_sketch_image **image_source);

// --- Set-up of the method groups ---------------------------------------------------------

void sketch_query_setup(t_class *c);
void sketch_gl_setup(t_class *c);
void sketch_shapes_setup(t_class *c);
void sketch_text_setup(t_class *c);
void sketch_stroke_setup(t_class *c);
void sketch_stroke_initclasses();
void sketch_image_initclass();

// The method type of the classes.
template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

}  // namespace rux::sketch

namespace rux {
// Builds the classes of the sketch family (start-up, before any plug-in loads).
void sketch_initclass();
}  // namespace rux
