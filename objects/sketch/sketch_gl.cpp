// The gl and glu messages of a sketch: each reads its GL arguments from the atoms, turns names
// into GL values by the name tables, makes the sketch's context current and makes the call.
#include <GL/gl.h>
#include <GL/glu.h>

#include "objects/sketch/sketch_gl_names.h"

namespace rux::sketch {

// Drives immediate-mode OpenGL from messages: kMessages pairs each message name with a handler,
// and sketch_gl_setup registers the whole table on a class. Handlers share the signature Message,
// so a short one is a captureless lambda in the table and a longer one a named function above it.
// They keep a little state in the sketch: inprimitive says that a glBegin is still open, color
// holds the last colour and pen the last vertex. A shape is sent as glbegin, then vertices with
// their normals and texture coordinates, then glend; the per-vertex messages glnormal, gltexcoord
// and glvertex do not make the context current and rely on glbegin having done so.
void sketch_bindtexture(t_sketch *x, t_symbol *, long ac, t_atom *av);
void sketch_texgen(t_sketch *x, t_symbol *, long ac, t_atom *av);

namespace {

using Message = void (*)(t_sketch *x, t_symbol *, long ac, t_atom *av);

// Looking the tables up through a function, not a global, delays building them until a message
// first needs one.
const GlNames &n() { return gl_names(); }
// A missing atom gives def, which is 0 unless the caller says otherwise, so short argument lists
// are filled with zeros.
float f(long ac, const t_atom *av, long i, double def = 0) { return static_cast<float>(float_arg(ac, av, i, def)); }
// Four floats from atom i on.
void four(long ac, const t_atom *av, long i, GLfloat out[4]) {
    // The output is filled completely even when atoms are missing: from atom 1 of "ambient 0.5
    // 0.5" it gives 0.5 0.5 0 0.
    for (long k = 0; k < 4; ++k) out[k] = f(ac, av, i + k);
}
// 16 floats in GL's column order over the identity.
void matrix_arg(long ac, const t_atom *av, GLdouble out[16]) {
    // Elements 0, 5, 10 and 15 are the diagonal, which is what k % 5 == 0 picks. A short list
    // overrides just the leading elements: three atoms replace the first three entries of column
    // one, and the other 13 keep their identity values. Elements 12 to 14 are the translation.
    for (long k = 0; k < 16; ++k) out[k] = has_arg(ac, k) ? atom_getfloat(av + k) : (k % 5 == 0 ? 1.0 : 0.0);
}
// With fsaa on, the sketch draws into a bitmap twice as wide and high, which
// sketch_image_from_object averages back down. Sizes given in pixels must be doubled to look the
// same afterwards: a line width of 1.5 is set as 3.
double fsaa_scale(const t_sketch *x) { return sketch_fsaa(x) ? 2.0 : 1.0; }

// Ends whatever primitive is open and waits for GL to finish drawing. It does not make a context
// current, so the caller must have done that.
void end_primitive(t_sketch *x) {
    // glEnd without a matching glBegin is a GL error, so a stray glend skips it and still reaches
    // glFinish.
    if (x->inprimitive) glEnd();
    // This has to follow glEnd, because GL rejects glFinish between glBegin and glEnd.
    glFinish();
    x->inprimitive = 0;
}

// Sets the current colour, remembers it in the sketch and, when colormaterial is set, passes it on
// to the material as well.
void glcolor(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    sketch_activate(x);
    // Alpha starts at 1 so that the copy kept in x->color agrees with glColor3fv, which sets alpha
    // to 1 itself. "glcolor 1 0" gives 1 0 0 1.
    GLfloat c[4] = {f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), 1};
    if (ac < 4) {
        glColor3fv(c);
    } else {
        c[3] = f(ac, av, 3);
        glColor4fv(c);
    }
    for (int k = 0; k < 4; ++k) x->color[k] = c[k];
    // The material follows the colour through explicit calls, ambient and diffuse both taking
    // x->color, so x->color must be updated first.
    if (x->colormaterial) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
}

void glfog(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    sketch_activate(x);
    const GLenum mode = n().fog_mode.by_name(sym_arg(ac, av, 0));
    glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
    // The second argument depends on the mode: "linear 50" sets the distance where fog is complete
    // to 50, while "exp 0.1" sets the density to 0.1. An unknown mode name becomes GL_LINEAR and
    // so takes the distance meaning. Without the argument the earlier value stays.
    if (has_arg(ac, 1)) glFogf(mode == GL_LINEAR ? GL_FOG_END : GL_FOG_DENSITY, f(ac, av, 1));
}

void gltexenv(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    sketch_activate(x);
    // gensym returns one pointer per spelling, so the symbol is looked up once and then compared
    // by address.
    static t_symbol *const colour = gensym("color");
    if (sym_arg(ac, av, 0) == colour) {
        GLfloat c[4];
        four(ac, av, 1, c);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    } else {
        // The mode name is atom 1, and atom 0 matters only when it is "color". The enum goes
        // through the float form of the call, which holds such small integers exactly; GL reads
        // just the first element for a mode.
        const GLfloat mode[4] = {static_cast<GLfloat>(n().texenv_mode.by_name(sym_arg(ac, av, 1))), 0, 0, 0};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    }
}

void gltexparameter(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    sketch_activate(x);
    static t_symbol *const border = gensym("border_color");
    t_symbol *p = sym_arg(ac, av, 0);
    // The border colour takes four floats, so it is handled apart from the parameters whose value
    // is a name.
    if (p == border) {
        GLfloat c[4];
        four(ac, av, 1, c);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
    } else if (has_arg(ac, 1)) {
        // Both tables fall back to 0 for a name they lack. GL refuses 0 as a parameter name with
        // GL_INVALID_ENUM and leaves the texture unchanged.
        glTexParameteri(GL_TEXTURE_2D, n().texture_parameter.by_name(p),
                        static_cast<GLint>(n().texture_value.by_name(sym_arg(ac, av, 1))));
    }
}

// One message: its selector and the handler that sketch_gl_setup binds to it.
struct Entry {
    const char *name;
    Message fn;
};

// clang-format off
const Entry kMessages[] = {
    {"glbegin", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // GL does not allow glBegin inside an open primitive, so a second glbegin first closes the
        // one before it. The flag tells whether there is one to close.
        if (x->inprimitive) glEnd();
        x->inprimitive = 1;
        // A name that the table lacks draws as lines.
        glBegin(n().primitive.by_name(sym_arg(ac, av, 0)));
    }},
    {"glend", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); end_primitive(x); }},
    {"glfinish", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); end_primitive(x); glFinish(); }},
    {"glflush", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); end_primitive(x); glFlush(); }},
    {"glbindtexture", sketch_bindtexture},
    {"glblendfunc", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // A missing factor and an unknown one differ: with no atoms this is ordinary alpha
        // blending, while an unknown name or number becomes GL_ZERO. The numbers are list
        // positions, so "6 7" means the same as the defaults.
        glBlendFunc(n().blend.of(ac, av, 0, GL_SRC_ALPHA), n().blend.of(ac, av, 1, GL_ONE_MINUS_SRC_ALPHA));
    }},
    {"glclear", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // One name clears one buffer; a name outside the table clears colour and depth together.
        glClear(n().clear.by_name(sym_arg(ac, av, 0)));
    }},
    {"glclearcolor", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glClearColor(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), f(ac, av, 3));
    }},
    {"glcleardepth", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        // With no argument the message returns before touching the context, so the current clear
        // depth is kept.
        if (ac < 1) return;
        sketch_activate(x);
        glClearDepth(float_arg(ac, av, 0));
    }},
    {"glclipplane", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        const GLdouble eq[4] = {float_arg(ac, av, 1), float_arg(ac, av, 2), float_arg(ac, av, 3), float_arg(ac, av, 4)};
        // Atom 0 chooses the plane by name or number, and atoms 1 to 4 are its equation. GL
        // transforms the equation by the modelview matrix in force at this call, so later matrix
        // changes do not move the plane.
        glClipPlane(n().clip_plane.of(ac, av, 0, GL_CLIP_PLANE0), eq);
    }},
    {"glcolor", glcolor},
    {"glcolormask", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // Missing channels count as 0, so "glcolormask 1" leaves only red writable.
        glColorMask(f(ac, av, 0) != 0, f(ac, av, 1) != 0, f(ac, av, 2) != 0, f(ac, av, 3) != 0);
    }},
    {"glcolormaterial", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glColorMaterial(n().face.of(ac, av, 0, GL_FRONT_AND_BACK), n().material.by_name(sym_arg(ac, av, 1)));
    }},
    {"glcullface", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // Only 2 (front) and 3 (both) are listed as numbers; any other number, like an unknown
        // name, culls back faces.
        glCullFace(n().cull_face.of(ac, av, 0, GL_BACK));
    }},
    {"gldepthmask", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        if (ac < 1) return;
        sketch_activate(x);
        glDepthMask(long_arg(ac, av, 0) != 0);
    }},
    {"gldepthrange", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glDepthRange(float_arg(ac, av, 0), float_arg(ac, av, 1));
    }},
    {"gldisable", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        t_symbol *s = sym_arg(ac, av, 0);
        // The check comes first because by_name answers 0 for an unknown name, and 0 is not a
        // capability that GL accepts.
        if (n().capability.has(s)) glDisable(n().capability.by_name(s));
    }},
    {"glenable", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        t_symbol *s = sym_arg(ac, av, 0);
        if (n().capability.has(s)) glEnable(n().capability.by_name(s));
    }},
    {"gledgeflag", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        if (ac < 1) return;
        sketch_activate(x);
        glEdgeFlag(long_arg(ac, av, 0) != 0);
    }},
    {"glfog", glfog},
    {"glfrustum", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // GL multiplies the current matrix by the frustum instead of replacing it, so the matrix
        // mode and usually glloadidentity come first.
        glFrustum(float_arg(ac, av, 0), float_arg(ac, av, 1), float_arg(ac, av, 2), float_arg(ac, av, 3),
                  float_arg(ac, av, 4), float_arg(ac, av, 5));
    }},
    {"glhint", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // Unknown names become 0, which GL rejects, so the hint in force stays.
        glHint(n().hint_target.by_name(sym_arg(ac, av, 0)), n().hint_mode.by_name(sym_arg(ac, av, 1)));
    }},
    {"gllightmodel", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        GLfloat v[4];
        // Four floats are prepared whatever the parameter. GL reads four for ambient and one for
        // the other two, so the array is long enough in each case.
        four(ac, av, 1, v);
        glLightModelfv(n().light_model.by_name(sym_arg(ac, av, 0)), v);
    }},
    {"gllight", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        GLfloat v[4];
        four(ac, av, 2, v);
        // "gllight 1 diffuse 1 0 0" sets GL_LIGHT1 to 1 0 0 0, as the missing fourth value is 0. A
        // position is transformed by the modelview matrix current at this call.
        glLightfv(n().light.of(ac, av, 0, GL_LIGHT0), n().light_parameter.by_name(sym_arg(ac, av, 1)), v);
    }},
    {"gllinestipple", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // The pattern 240 has bits 4 to 7 set. GL uses the low bit first, so at factor 1 a line
        // skips four pixels, draws four and skips eight. The cast keeps the low 16 bits, the size
        // of a stipple pattern.
        glLineStipple(static_cast<GLint>(long_arg(ac, av, 0, 1)), static_cast<GLushort>(long_arg(ac, av, 1, 240)));
    }},
    {"gllinewidth", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        if (ac < 1) return;
        sketch_activate(x);
        glLineWidth(static_cast<GLfloat>(float_arg(ac, av, 0) * fsaa_scale(x)));
    }},
    {"glloadidentity", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); glLoadIdentity(); }},
    {"glloadmatrix", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        GLdouble mtx[16];
        matrix_arg(ac, av, mtx);
        glLoadMatrixd(mtx);
    }},
    {"gllogicop", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glLogicOp(n().logic_op.by_name(sym_arg(ac, av, 0)));
    }},
    {"glmaterial", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        GLfloat v[4];
        four(ac, av, 2, v);
        glMaterialfv(n().face.of(ac, av, 0, GL_FRONT_AND_BACK), n().material.by_name(sym_arg(ac, av, 1)), v);
    }},
    {"glmatrixmode", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glMatrixMode(n().matrix.of(ac, av, 0, GL_MODELVIEW));
    }},
    {"glmultmatrix", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        GLdouble mtx[16];
        matrix_arg(ac, av, mtx);
        glMultMatrixd(mtx);
    }},
    {"glnormal", [](t_sketch *, t_symbol *, long ac, t_atom *av) {
        // The normal goes to whichever context is current and applies to the vertices sent after
        // it.
        const GLfloat v[3] = {f(ac, av, 0), f(ac, av, 1), f(ac, av, 2)};
        glNormal3fv(v);
    }},
    {"glortho", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glOrtho(float_arg(ac, av, 0), float_arg(ac, av, 1), float_arg(ac, av, 2), float_arg(ac, av, 3),
                float_arg(ac, av, 4), float_arg(ac, av, 5));
    }},
    {"glpointsize", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        if (ac < 1) return;
        sketch_activate(x);
        glPointSize(static_cast<GLfloat>(float_arg(ac, av, 0) * fsaa_scale(x)));
    }},
    {"glpolygonmode", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // With fewer than two atoms the mode is fill; given as a number, 1 is line, 2 is point and
        // any other is fill.
        const GLenum mode = ac < 2 ? GL_FILL : n().polygon_mode.of(ac, av, 1, GL_FILL);
        glPolygonMode(n().face.of(ac, av, 0, GL_FRONT_AND_BACK), mode);
    }},
    {"glpolygonoffset", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glPolygonOffset(f(ac, av, 0), f(ac, av, 1));
    }},
    {"glpopattrib", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); glPopAttrib(); }},
    {"glpopmatrix", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); glPopMatrix(); }},
    {"glpushmatrix", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); glPushMatrix(); }},
    {"glpushattrib", [](t_sketch *x, t_symbol *, long, t_atom *) { sketch_activate(x); glPushAttrib(GL_ALL_ATTRIB_BITS); }},
    {"glrect", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glRectf(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), f(ac, av, 3));
    }},
    {"glrotate", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // The angle, in degrees, comes first and the axis follows as x, y, z.
        glRotatef(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), f(ac, av, 3));
    }},
    {"glscale", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        // Missing factors read as 0, not 1, so a uniform scale needs all three numbers.
        glScalef(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2));
    }},
    {"glscissor", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glScissor(static_cast<GLint>(long_arg(ac, av, 0)), static_cast<GLint>(long_arg(ac, av, 1)),
                  static_cast<GLsizei>(long_arg(ac, av, 2)), static_cast<GLsizei>(long_arg(ac, av, 3)));
    }},
    {"glshademodel", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        static t_symbol *const smooth = gensym("smooth");
        bool is_smooth = false;
        if (has_arg(ac, 0)) {
            const long type = atom_gettype(av);
            // A number means smooth when it is not 0, and a symbol only when it is exactly
            // "smooth". No argument gives flat shading.
            is_smooth = (type == A_LONG || type == A_FLOAT) ? atom_getlong(av) != 0 : sym_arg(ac, av, 0) == smooth;
        }
        glShadeModel(is_smooth ? GL_SMOOTH : GL_FLAT);
    }},
    {"gltexcoord", [](t_sketch *, t_symbol *, long ac, t_atom *av) {
        const GLfloat v[2] = {f(ac, av, 0), f(ac, av, 1)};
        glTexCoord2fv(v);
    }},
    {"gltexenv", gltexenv},
    {"gltexgen", sketch_texgen},
    {"gltexparameter", gltexparameter},
    {"gltranslate", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        glTranslatef(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2));
    }},
    {"glvertex", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        const GLfloat v[3] = {f(ac, av, 0), f(ac, av, 1), f(ac, av, 2)};
        glVertex3fv(v);
        // The pen keeps the position of the latest vertex in the sketch, as GL offers no simple
        // way to read it back.
        for (int k = 0; k < 3; ++k) x->pen[k] = v[k];
    }},
    {"glviewport", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        const double s = fsaa_scale(x);
        // Position and size are doubled together under fsaa: 0 0 320 240 becomes 0 0 640 480, so
        // the view covers the same part of the larger bitmap.
        glViewport(static_cast<GLint>(long_arg(ac, av, 0) * s), static_cast<GLint>(long_arg(ac, av, 1) * s),
                   static_cast<GLsizei>(long_arg(ac, av, 2) * s), static_cast<GLsizei>(long_arg(ac, av, 3) * s));
    }},
    {"glulookat", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        double v[9];
        // The nine numbers are the eye, the point looked at and the up direction, three each. They
        // pass through float before gluLookAt takes them as double.
        for (long k = 0; k < 9; ++k) v[k] = f(ac, av, k);
        gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }},
    {"gluortho2d", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        gluOrtho2D(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), f(ac, av, 3));
    }},
    {"gluperspective", [](t_sketch *x, t_symbol *, long ac, t_atom *av) {
        sketch_activate(x);
        gluPerspective(f(ac, av, 0), f(ac, av, 1), f(ac, av, 2), f(ac, av, 3));
    }},
};
// clang-format on

}  // namespace

// Lets code outside the message table end an open primitive. It makes no context current, so the
// sketch's own must already be current, or glEnd would reach another one.
void sketch_close_primitive(t_sketch *x) { end_primitive(x); }

void sketch_gl_setup(t_class *c) {
    // A_GIMME hands each handler the raw atom list, which is why argument counts, types and
    // defaults are dealt with in the handlers.
    for (const Entry &e : kMessages) class_addmethod(c, m(e.fn), e.name, A_GIMME, 0);
}

}  // namespace rux::sketch
