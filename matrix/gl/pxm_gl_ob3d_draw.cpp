// The drawing cycle of a 3-D object: "draw" and its forms, begin, the preamble that turns the
// record into GL state, end, and the current 3-D object.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"

namespace pxm::gl {

namespace {

// What a begin pushed, so that its end pops the same whatever the record says by then.
struct Pushed {
    // Covers the modelview and projection stacks together; they are pushed and popped as a pair.
    bool matrices;
    bool attribs;
};

// The begins of this thread not yet ended, innermost last. Plain data in initial-exec storage:
// it is read twice per draw.
struct PushStack {
    static constexpr int kDepth = 64;
    t_pxm_ob3d *records[kDepth];
    Pushed pushed[kDepth];
    int count;
};
thread_local PushStack t_pushes __attribute__((tls_model("initial-exec")));

// Called once the pushes have been made. A begin beyond 64 levels is not recorded, and its end
// then falls through to the fallback in take_pushed.
void note_pushed(t_pxm_ob3d *r, Pushed p) {
    PushStack &s = t_pushes;
    if (s.count == PushStack::kDepth) return;  // deeper nesting ends by the record's fields
    s.records[s.count] = r;
    s.pushed[s.count] = p;
    ++s.count;
}

// Searches from the innermost entry, so nested draws of one record pair up correctly. With A, B, A
// noted, the first end of A takes index 2 and leaves A, B; another end of A takes index 0 and
// moves B down into its place. Ends may therefore come out of order without losing the other
// entries.
Pushed take_pushed(t_pxm_ob3d *r) {
    PushStack &s = t_pushes;
    for (int i = s.count - 1; i >= 0; --i)
        if (s.records[i] == r) {
            const Pushed p = s.pushed[i];
            for (int j = i + 1; j < s.count; ++j) {
                s.records[j - 1] = s.records[j];
                s.pushed[j - 1] = s.pushed[j];
            }
            --s.count;
            return p;
        }
    // An end without its begin pops what the record asks for.
    return {!r->inherit_transform, settings().glattribpush.load() != 0};
}

// A record without a class gives 0: no state group is switched off by a NO_ flag, but the camera
// and light parameters, which need a HAS_ flag, are not applied.
long class_flags(const t_pxm_ob3d *r) { return r->class3d ? r->class3d->flags : 0; }

void report(const char *label) { pxm_gl_report_error(label); }

void send_typed(void *x, t_symbol *s, long ac, t_atom *av) { pxm_object_method_typed(x, s, ac, av, nullptr); }

void send_with_object(void *x, t_symbol *s, void *o) {
    t_atom a;
    atom_setobj(&a, o);
    send_typed(x, s, 1, &a);
}

// A name that does not belong to a registered texture is passed over silently, so a capture name
// may be set before its texture exists.
void capture_one(t_symbol *name, bool begin) {
    const Ob3dSyms &s = ob3d_syms();
    void *tex = registered_of_class(name, s.pxm_gl_texture);
    if (!tex) return;
    send_typed(tex, begin ? s.begin_capture : s.end_capture, 0, nullptr);
    report(begin ? "pxm_gl_begin_capture" : "pxm_gl_end_capture");
}

void capture_all(t_pxm_ob3d *r, bool begin) {
    for (int i = 0; i < r->capturecount && i < PXM_OB3D_MAX_TEXTURES; ++i) capture_one(r->capture[i], begin);
}

// A texture is usable if it has the same destination as the record, or if the record's destination
// is the shared context of the texture's renderer. A texture that is capturing skips this test.
// Names are compared as symbol pointers. Null means that bind_one sends nothing.
void *texture_to_bind(t_pxm_ob3d *r, t_symbol *name) {
    const Ob3dSyms &s = ob3d_syms();
    void *tex = registered_of_class(name, s.pxm_gl_texture, s.pxm_gl_cubemap);
    if (!tex) return nullptr;
    t_pxm_ob3d *tr = pxm_ob3d_get(tex);
    const bool capturing = pxm_attr_getlong(tex, s.capturing) != 0;
    void *dest = tr ? tr->render_ptr : nullptr;
    t_symbol *shared = dest ? pxm_attr_getsym(dest, s.shared_context) : _pxm_sym_nothing;
    t_symbol *tex_dest = tr ? tr->dest_name : _pxm_sym_nothing;
    if (!capturing && r->dest_name != tex_dest && r->dest_name != shared) return nullptr;
    return tex;
}

// An empty name or an unusable texture is no error: the unit is left as it is. GL errors are
// reported here only for binding; draw_end makes its own report after each unbind.
void bind_one(t_pxm_ob3d *r, t_symbol *name, long unit, bool bind) {
    if (!r || !names_something(name)) return;
    if (void *tex = texture_to_bind(r, name)) {
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(unit));
        send_typed(tex, bind ? ob3d_syms().bind : ob3d_syms().unbind, 1, &a);
    }
    if (bind) report("pxm_gl_bind_texture");
}

// The named texture on the unit, or with no name every texture of the record on its position.
t_pxm_result textures_of(t_pxm_gl_drawinfo *info, t_symbol *name, long unit, bool bind) {
    if (!info || !info->ob3d) return PXM_ERR_INVALID_PTR;
    if (name) {
        bind_one(info->ob3d, name, unit, bind);
        return PXM_ERR_NONE;
    }
    // The array position serves as the unit, so texture[2] goes to unit 2, and the unit argument
    // is not used on this path.
    for (int i = 0; i < info->ob3d->texturecount && i < PXM_OB3D_MAX_TEXTURES; ++i)
        bind_one(info->ob3d, info->ob3d->texture[i], i, bind);
    return PXM_ERR_NONE;
}

// The named capture, or with no name every capture name of the record.
t_pxm_result captures_of(t_pxm_gl_drawinfo *info, t_symbol *name, bool begin) {
    // A named capture needs no draw info, which is why the pointers are checked only after this
    // branch.
    if (name) {
        capture_one(name, begin);
        return PXM_ERR_NONE;
    }
    if (!info || !info->ob3d) return PXM_ERR_INVALID_PTR;
    capture_all(info->ob3d, begin);
    return PXM_ERR_NONE;
}

// Passes the drawing object along with "bind" or "unbind", and does nothing when the name is not a
// registered shader.
void shader_message(t_pxm_ob3d *r, t_symbol *msg) {
    if (void *shader = registered_of_class(r->shader, ob3d_syms().pxm_gl_shader)) send_with_object(shader, msg, r->pxmob);
}

// Modes 1, 2 and 3 select object-linear, sphere-map and eye-linear coordinates; other values leave
// generation untouched. GL transforms an eye plane by the inverse of the modelview current at the
// call, and the preamble calls this before transform, so eye planes do not follow the object's own
// position or rotation.
void texture_generation(const t_pxm_ob3d *r) {
    GLint mode;
    GLenum plane = GL_OBJECT_PLANE;
    switch (r->tex_map) {
    case 1: mode = GL_OBJECT_LINEAR; break;
    case 2: mode = GL_SPHERE_MAP; break;
    case 3:
        mode = GL_EYE_LINEAR;
        plane = GL_EYE_PLANE;
        break;
    default: return;
    }
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    // Sphere mapping takes no planes, so they are set only for the two linear modes.
    if (r->tex_map != 2) {
        glTexGenfv(GL_S, plane, r->tex_plane_s);
        glTexGenfv(GL_T, plane, r->tex_plane_t);
    }
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// Sets light parameters, then the enables and the material. The preamble must call this before
// transform: GL multiplies GL_POSITION by the modelview current at the call, so the light is
// placed by the matrix that stood before this record's own camera and transform.
void lighting(const t_pxm_ob3d *r, long flags) {
    // A class that opts out gets lighting turned off explicitly, since the renderer or an earlier
    // object may have left it on.
    if (flags & PXM_OB3D_NO_LIGHTING_MATERIAL) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
        return;
    }
    if (flags & PXM_OB3D_HAS_LIGHTS) {
        glLightfv(GL_LIGHT0, GL_AMBIENT, r->light_ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, r->light_diffuse);
        glLightfv(GL_LIGHT0, GL_SPECULAR, r->light_specular);
        glLightfv(GL_LIGHT0, GL_POSITION, r->light_position);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, r->light_global_ambient);
    }
    if (r->lighting_enable) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, r->two_sided);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The object's scale also changes the length of its normals, which would alter the
        // brightness; normalizing brings them back to unit length.
        glEnable(GL_NORMALIZE);
        // With auto_material the object's colour serves as both ambient and diffuse, with no
        // highlight and no emission. The stored mat_ values are left unread, so they apply again
        // once it is turned off.
        if (r->auto_material) {
            static const float black[4] = {0, 0, 0, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, r->color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, r->color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, r->mat_ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, r->mat_diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, r->mat_specular);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, r->mat_emission);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, r->shininess);
        }
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    }
    report("ob3d_draw_preamble render lights");
}

// Builds projection and camera if the class has one, then the object's own placement. GL
// multiplies each call on the right, so vertices are scaled first, then rotated, then moved. With
// viewalign set, transform_reset and the rotate values play no part.
void transform(const t_pxm_ob3d *r, long flags) {
    // A destination without height is drawn as if square.
    const double aspect = r->dest_dim[1] ? static_cast<double>(r->dest_dim[0]) / r->dest_dim[1] : 1.0;
    if (flags & PXM_OB3D_HAS_CAMERA) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (r->ortho == 0) {
            gluPerspective(r->lens_angle, aspect, r->near_clip, r->far_clip);
        } else if (r->ortho == 2) {
            // This mode ignores the lens angle: the view is 2 units high, and 4 wide for an aspect
            // of 2.
            glOrtho(-aspect, aspect, -1, 1, r->near_clip, r->far_clip);
        } else {
            // Dividing by 360 halves the angle as it turns degrees into radians. The half height e
            // is what a perspective view of the same lens angle shows at distance 2: for 45
            // degrees, 2 * tan(22.5) is about 0.83.
            const double e = 2.0 * std::tan(r->lens_angle * M_PI / 360.0);
            glOrtho(-e * aspect, e * aspect, -e, e, r->near_clip, r->far_clip);
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(r->camera[0], r->camera[1], r->camera[2], r->lookat[0], r->lookat[1], r->lookat[2], r->up[0],
                  r->up[1], r->up[2]);
        report("ob3d_draw_preamble camera");
    }
    glMatrixMode(GL_MODELVIEW);
    if (r->viewalign) {
        glTranslatef(r->position[0], r->position[1], r->position[2]);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glRotatef(static_cast<float>(std::atan2(m[8], m[10]) * 180.0 / M_PI), 0, 1, 0);
    } else {
        // Replaces both matrices with a fixed view, so the renderer's camera no longer affects
        // this object. Modes 1 and 2 are orthographic, 3 and 4 perspective; 1 and 3 follow the
        // destination's aspect, while 2 and 4 assume a square. In a drawing cycle draw_begin has
        // pushed both matrices, so draw_end can bring the camera back.
        if (r->transform_reset >= 1 && r->transform_reset <= 4) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            switch (r->transform_reset) {
            case 1: glOrtho(-aspect, aspect, -1, 1, -100, 100); break;
            case 2: glOrtho(-1, 1, -1, 1, -100, 100); break;
            case 3: gluPerspective(45, aspect, 0.001, 100); break;
            default: gluPerspective(45, 1, 0.001, 100); break;
            }
            // Back to the modelview stack, because the translation, rotation and scale below must
            // not land in the projection.
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            report("ob3d_draw_preamble transform_reset");
        }
        glTranslatef(r->position[0], r->position[1], r->position[2]);
        glRotatef(r->rotate[0], r->rotate[1], r->rotate[2], r->rotate[3]);
    }
    glScalef(r->scale[0], r->scale[1], r->scale[2]);
    report("ob3d_draw_preamble transform");
}

void draw_axes() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (int axis = 0; axis < 3; ++axis) {
        float colour[3] = {0, 0, 0}, end[3] = {0, 0, 0};
        colour[axis] = 4;
        end[axis] = 4;
        glColor3fv(colour);
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3fv(end);
        glEnd();
        // The other two axes, which span the plane of the square: axis 1 gives a = 2 and b = 0.
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int step = 1; step <= 4; ++step) {
            glBegin(GL_LINE_LOOP);
            const float corners[4][2] = {{0.01f, 0.01f}, {-0.01f, 0.01f}, {-0.01f, -0.01f}, {0.01f, -0.01f}};
            for (const auto &c : corners) {
                float p[3];
                p[axis] = static_cast<float>(step);
                p[a] = c[0];
                p[b] = c[1];
                glVertex3fv(p);
            }
            glEnd();
        }
    }
}

// Prepares the destination, starts the captures, pushes GL state and applies the record's own, in
// that order. Call draw_end only after PXM_ERR_NONE: the failing paths return before anything is
// pushed or noted.
t_pxm_result draw_begin(t_pxm_ob3d *r, long setup) {
    if (!r) return PXM_ERR_INVALID_PTR;
    void *dest = r->render_ptr;
    if (!dest) return PXM_ERR_GENERIC;
    const Ob3dSyms &s = ob3d_syms();
    t_symbol *readback = settings().glreadback.load();
    // Only the first capture name is looked at. When it is a live texture and the readback mode is
    // not "fbo", the destination is set up even if the caller did not ask for it.
    const bool capture_check = registered_of_class(r->capture[0], s.pxm_gl_texture) &&
                               !(readback && std::string(readback->name) == "fbo");
    bool set_up = false;
    if (capture_check || setup) {
        t_symbol *dest_capture = pxm_attr_getsym(dest, s.capture);
        // A destination that is itself capturing into a named texture is not set up again here.
        if (!names_something(dest_capture)) {
            if (pxm_object_method(dest, s.setup)) return PXM_ERR_GENERIC;
            set_up = true;
        }
    }
    capture_all(r, true);
    report("ob3d_draw_begin capture");
    if (set_up) {
        report("ob3d_draw_begin setup");
        // The renderer's preamble runs after the captures have begun and before the pushes. Its
        // camera and state are thus what the pushes below save, and what the object inherits
        // wherever it sets nothing itself.
        ob3d_draw_preamble(static_cast<t_pxm_ob3d *>(pxm_object_method(dest, s.get_ob3d)));
    }
    if (!pxm_gl_get_context()) {
        pxm_object_error(r->pxmob, "ob3d_draw_begin: no context");
        return PXM_ERR_GENERIC;
    }
    glNormal3f(0, 1, 0);
    Pushed pushed{!r->inherit_transform, settings().glattribpush.load() != 0};
    if (pushed.attribs) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        report("ob3d_draw_begin push attr");
    }
    if (pushed.matrices) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        report("ob3d_draw_begin pushmatrix");
    }
    // Noted after the last failure return, so each entry stands for pushes that really happened.
    // The preamble follows the pushes so that draw_end can undo what it changes.
    note_pushed(r, pushed);
    ob3d_draw_preamble(r);
    report("ob3d_draw_begin preamble");
    return PXM_ERR_NONE;
}

// Undoes draw_begin: unbinds textures and shader, draws the axes, then pops the matrices, ends the
// captures and pops the attributes.
t_pxm_result draw_end(t_pxm_ob3d *r) {
    if (!r) return PXM_ERR_INVALID_PTR;
    // Taken before the context check, so that an end without a context still removes its entry and
    // does not leave it for a later end of the same record.
    const Pushed pushed = take_pushed(r);
    t_pxm_gl_context *ctx = pxm_gl_get_context();
    if (!ctx) {
        pxm_object_error(r->pxmob, "ob3d_draw_end: no context");
        return PXM_ERR_GENERIC;
    }
    for (int i = 0; i < r->texturecount && i < PXM_OB3D_MAX_TEXTURES; ++i) {
        bind_one(r, r->texture[i], i, false);
        report("ob3d_draw_end texture");
    }
    // Unit 0 is made active again, because the texture-generation disables below and later plain
    // texture calls act on the active unit.
    if (ctx->support && ctx->support->multitexture && ctx->proctable) ctx->proctable->glActiveTextureARB(GL_TEXTURE0_ARB);
    if (names_something(r->shader)) shader_message(r, ob3d_syms().unbind);
    if (r->tex_map) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    // The axes come before the matrix pop, so they follow the object's transform, and before the
    // captures end, so they appear in a captured texture.
    if (r->axes) {
        draw_axes();
        report("ob3d_draw_end axes");
    }
    if (pushed.matrices) {
        // GL keeps a separate stack for each mode. Popping the modelview last also leaves
        // GL_MODELVIEW as the current mode.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        report("ob3d_draw_end popmatrix");
    }
    capture_all(r, false);
    report("ob3d_draw_end capture");
    if (pushed.attribs) {
        glPopAttrib();
        report("ob3d_draw_end popattrib");
    }
    return PXM_ERR_NONE;
}

}  // namespace

// Runs one full cycle, with this record as the current 3-D object while it lasts. With matrix
// output on, the draw method is called without begin or end, as its geometry goes out of the box
// and not to GL. If begin fails, neither the draw method nor draw_end runs, but the previous
// current object is still put back.
void draw_object(void *x, long setup) {
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    if (!r || !r->pxmob || !r->enable) return;
    // The object that drew before is kept here too: a nested draw of this same object
    // overwrites the record's copy.
    t_pxm_ob3d *saved = current_ob3d().exchange(r);
    r->prev_ob3d = saved;
    const bool output = r->matrixoutput != 0;
    if (output || draw_begin(r, setup) == PXM_ERR_NONE) {
        pxm_object_method(r->pxmob, ob3d_syms().ob3d_draw);
        if (!output) draw_end(r);
    }
    current_ob3d().store(saved);
}

// Calls the draw method alone: no begin, no end and no change of the current object. The object is
// drawn with whatever GL state stands, so the caller provides it.
void draw_raw(void *x) {
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    if (!r || !r->pxmob || !r->enable) return;
    pxm_object_method(r->pxmob, ob3d_syms().ob3d_draw);
}

}  // namespace pxm::gl

using namespace pxm::gl;

extern "C" {

t_pxm_result ob3d_draw_begin(t_pxm_ob3d *r, long setup) { return draw_begin(r, setup); }
t_pxm_result ob3d_draw_end(t_pxm_ob3d *r, long) { return draw_end(r); }

// Turns the record into GL state group by group. An inherit_ field leaves a group as GL has it,
// and a NO_ class flag marks state that the class does not manage. Nothing is pushed here, so the
// changes last until the caller undoes them. The order matters: lights and eye planes are fixed
// before the object's transform.
t_pxm_result ob3d_draw_preamble(t_pxm_ob3d *r) {
    if (!r) return PXM_ERR_GENERIC;
    // Skips the shader as well as the fixed-function state.
    if (r->inherit_all) return PXM_ERR_NONE;
    const long flags = class_flags(r);
    if (!r->inherit_poly) {
        if (!(flags & PXM_OB3D_NO_POLY_VARS)) {
            auto mode = [](int32_t v) { return v == 1 ? GL_LINE : v == 2 ? GL_POINT : GL_FILL; };
            glPolygonMode(GL_FRONT, mode(r->poly_mode[0]));
            glPolygonMode(GL_BACK, mode(r->poly_mode[1]));
            report("ob3d_draw_preamble poly_mode");
            // 0 draws both faces, 1 drops back faces, and any other value drops front faces.
            if (r->cull_face == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(r->cull_face == 1 ? GL_BACK : GL_FRONT);
            }
            report("ob3d_draw_preamble cull_face");
            glPointSize(r->point_size);
            glLineWidth(r->line_width);
            report("ob3d_draw_preamble point+line");
        }
        if (!(flags & PXM_OB3D_NO_ANTIALIAS)) {
            if (r->antialias) {
                glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
                glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
                glEnable(GL_POINT_SMOOTH);
                glEnable(GL_LINE_SMOOTH);
            } else {
                glDisable(GL_POINT_SMOOTH);
                glDisable(GL_LINE_SMOOTH);
            }
            report("ob3d_draw_preamble antialias");
        }
    }
    if (!r->inherit_depth && !(flags & PXM_OB3D_NO_DEPTH)) {
        if (r->depth_enable)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        report("ob3d_draw_preamble depth");
        // Clearing here lets the object cover everything drawn before it. It does not depend on
        // depth testing being enabled.
        if (r->depth_clear) {
            glClear(GL_DEPTH_BUFFER_BIT);
            report("ob3d_draw_preamble depth_clear");
        }
    }
    if (!r->inherit_fog && !(flags & PXM_OB3D_NO_FOG)) {
        if (r->fog != 0) {
            glEnable(GL_FOG);
            glHint(GL_FOG_HINT, GL_NICEST);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            // fog_params is one run of seven floats: the colour in 0 to 3, the density in 4, then
            // the start and end distances in 5 and 6.
            glFogfv(GL_FOG_COLOR, r->fog_params);
            glFogf(GL_FOG_DENSITY, r->fog_params[4]);
            glFogf(GL_FOG_START, r->fog_params[5]);
            glFogf(GL_FOG_END, r->fog_params[6]);
        } else {
            glDisable(GL_FOG);
        }
        report("ob3d_draw_preamble fog");
    }
    if (!r->inherit_color) {
        if (!(flags & PXM_OB3D_NO_COLOR)) {
            glColor4fv(r->color);
            glShadeModel(r->smooth_shading ? GL_SMOOTH : GL_FLAT);
            report("ob3d_draw_preamble smooth shading");
        }
        if (!(flags & PXM_OB3D_NO_BLEND)) {
            if (r->blend_enable) {
                glEnable(GL_BLEND);
                // The destination factor's index is capped at 9, so 12 is looked up as 9; the
                // source index is passed on unchanged.
                glBlendFunc(static_cast<GLenum>(pxm_gl_get_blend_mode(r->blend_mode[0])),
                            static_cast<GLenum>(pxm_gl_get_blend_mode(std::min(r->blend_mode[1], 9))));
            } else {
                glDisable(GL_BLEND);
            }
            report("ob3d_draw_preamble blend");
        }
    }
    if (!r->inherit_texture && !(flags & PXM_OB3D_NO_TEXTURE)) {
        for (int i = 0; i < r->texturecount && i < PXM_OB3D_MAX_TEXTURES; ++i) {
            bind_one(r, r->texture[i], i, true);
            report("ob3d_draw_preamble render multitexture");
        }
        texture_generation(r);
        report("ob3d_draw_preamble texture mode");
    }
    if (!r->inherit_material) lighting(r, flags);
    if (!r->inherit_transform) transform(r, flags);
    if (r->shader && r->shader != _pxm_sym_nothing) {
        shader_message(r, ob3d_syms().bind);
        report("ob3d_draw_preamble shader");
    }
    return PXM_ERR_NONE;
}

// On success both the context and the record in the info are non-null. On failure the info may be
// partly filled, so it must not be used.
t_pxm_result pxm_gl_drawinfo_setup(void *x, t_pxm_gl_drawinfo *info) {
    if (!info) {
        pxm_object_error(x, "pxm_gl_drawinfo_setup: invalid drawinfo pointer");
        return PXM_ERR_INVALID_PTR;
    }
    info->context = pxm_gl_get_context();
    if (!info->context) {
        pxm_object_error(x, "pxm_gl_drawinfo_setup: no context");
        return PXM_ERR_GENERIC;
    }
    info->ob3d = pxm_ob3d_get(x);
    if (!info->ob3d) {
        pxm_object_error(x, "pxm_gl_drawinfo_setup: no ob3d");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

// Gives the number of units that texcoord fills: 4 hardware units with 6 textures give 4.
// Incomplete info gives 0, which leaves just the plain coordinate call.
long pxm_gl_drawinfo_active_textures(t_pxm_gl_drawinfo *info) {
    if (!info || !info->context || !info->context->support || !info->ob3d) return 0;
    return std::min<long>(info->context->support->textureunits, info->ob3d->texturecount);
}

// Answers PXM_ERR_NONE even when the name is empty or the texture cannot be used; the result does
// not tell whether anything was bound.
t_pxm_result pxm_gl_dobindtexture(t_pxm_ob3d *r, t_symbol *name, long unit) {
    bind_one(r, name, unit, true);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_dounbindtexture(t_pxm_ob3d *r, t_symbol *name, long unit) {
    bind_one(r, name, unit, false);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_bindtexture(t_pxm_gl_drawinfo *info, t_symbol *name, long unit) {
    return textures_of(info, name, unit, true);
}

t_pxm_result pxm_gl_unbindtexture(t_pxm_gl_drawinfo *info, t_symbol *name, long unit) {
    return textures_of(info, name, unit, false);
}

t_pxm_result pxm_gl_begincapture(t_pxm_gl_drawinfo *info, t_symbol *name) { return captures_of(info, name, true); }

t_pxm_result pxm_gl_endcapture(t_pxm_gl_drawinfo *info, t_symbol *name) { return captures_of(info, name, false); }

t_pxm_result pxm_ob3d_set_context(void *x) {
    void *dest = x ? pxm_object_method(x, ob3d_syms().get_render_ptr) : nullptr;
    if (!dest) return PXM_ERR_GENERIC;
    // The setup method's pointer-sized answer is itself the result code, with 0 for success,
    // matching how draw_begin tests it.
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(dest, ob3d_syms().setup)));
}

// Routes finished geometry. Without matrix output the chunk goes straight to the renderer, and is
// dropped if there is none. With it, the chunk reaches the outlet by way of box_notify.
t_pxm_result pxm_ob3d_draw_chunk(t_pxm_ob3d *r, t_pxm_glchunk *chunk) {
    if (!r || !chunk) return PXM_ERR_INVALID_PTR;
    if (!r->matrixoutput) {
        // The chunk rides as an object atom: an integer atom cannot hold a pointer here.
        if (r->render_ptr) send_with_object(r->render_ptr, ob3d_syms().pxm_glchunk, chunk);
    } else if (r->pxmob) {
        // Stored before the notification, because the receiver gets no chunk with it and has to
        // ask the object for one.
        r->chunk = chunk;
        pxm_object_notify(r->pxmob, ob3d_syms().draw_chunk, nullptr);
    }
    return PXM_ERR_NONE;
}

}  // extern "C"
