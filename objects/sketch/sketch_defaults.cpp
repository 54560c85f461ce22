// The three default states of a sketch and the reporting of GL errors.
#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>
#include <cstdio>

#include "objects/sketch/sketch.h"
#include "rux_post.h"

namespace rux::sketch {

namespace {

// Null means that glGetError is asked directly.
std::atomic<GlErrorReader> g_reader{nullptr};

}  // namespace

void sketch_set_glerror_reader(GlErrorReader reader) { g_reader.store(reader); }

// Called after each group of GL calls, because GL keeps an error flag until it is read: a check
// left out would blame the error on a later step.
void sketch_check_glerror(const char *step) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the reader in between.
    const GlErrorReader reader = g_reader.load();
    const unsigned code = reader ? reader(step) : glGetError();
    if (code == 0) return;
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, "sketch - %s:", step);
    switch (code) {
    case GL_INVALID_ENUM: error("%s: GL Error: Invalid enumeration", prefix); break;
    case GL_INVALID_VALUE: error("%s: GL Error: Invalid value", prefix); break;
    case GL_INVALID_OPERATION: error("%s: GL Error: Invalid operation", prefix); break;
    case GL_STACK_OVERFLOW: error("%s: GL Error: Stack overflow", prefix); break;
    case GL_STACK_UNDERFLOW: error("%s: GL Error: Stack underflow", prefix); break;
    case GL_OUT_OF_MEMORY: error("%s: GL Error: Out of memory", prefix); break;
    // Other codes are printed in both bases: 1286 appears as "1286, hex 506".
    default: error("%s: GL Error: %u, hex %x", prefix, code, code); break;
    }
}

// Mode 0 is flat, 1 is 3D in perspective, 2 is 3D with a parallel projection; any other value,
// such as 7, becomes 0. The mode is stored even when there is no context to apply it to.
void sketch_apply_default(t_sketch *x, long mode) {
    if (mode != 1 && mode != 2) mode = 0;
    sketch_make_current(x);
    x->defaultmode = static_cast<int32_t>(mode);
    if (!x->context) return;
    // The picture is cleared below: what was written into the bitmap need not reach GL.
    x->bitmap_newer = 0;
    // Must follow the reset of bitmap_newer, or the old bitmap would be uploaded just before the
    // clear. It also marks GL as newer, so the next sync brings the cleared picture into the
    // bitmap.
    sketch_activate(x);
    const bool three_d = mode != 0;
    const float size = sketch_fsaa(x) ? 2.f : 1.f;

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    sketch_check_glerror("sketch poly_mode");
    glPointSize(size);
    glLineWidth(size);
    sketch_check_glerror("pointsize/linewidth");
    if (three_d) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    sketch_check_glerror("depthtest");
    glDisable(GL_FOG);
    sketch_check_glerror("fog");
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // These parameters belong to whichever texture is bound now, not to the context, so a texture
    // bound later keeps its own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_2D);
    sketch_check_glerror("texture");
    glColor4fv(x->color);
    glShadeModel(GL_SMOOTH);
    if (three_d) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        // With lighting on, GL takes the surface colour from the material, not from glColor,
        // unless colour material is enabled; hence the colour is set here as well.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    }
    sketch_check_glerror("lighting/shading");
    // Converted before dividing to keep the fraction: 320 x 240 gives 1.333, and the parallel view
    // then spans -1.333 to 1.333 across and -1 to 1 upwards.
    const double aspect = static_cast<double>(x->width) / static_cast<double>(x->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // From the eye distance of 2 set below, 53 degrees shows 2 x tan(26.5) = 0.997 to either side
    // of the centre, so at z = 0 both projections have nearly the same scale.
    if (mode == 1) gluPerspective(53, aspect, 0.1, 100);
    else glOrtho(-aspect, aspect, -1, 1, -1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With the eye at z = 2, the parallel projection's range of -1 to 100 covers z from 3 down to
    // -98.
    gluLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
    sketch_check_glerror("camera/view/lookat");
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace rux::sketch
