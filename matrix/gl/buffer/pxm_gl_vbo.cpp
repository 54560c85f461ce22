// The vertex buffer object class: a buffer made from client data ("create") and bound as one of
// the fixed-function client arrays ("bind", "unbind").
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/buffer/pxm_gl_buffer.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Keeps vertex data in GL buffer objects and points the fixed-function client arrays at them.
// create uploads the client's data and records its layout in the object, bind reads that layout
// back to set up one array, and unbind turns the array off again. A positive id marks a live
// buffer, so create has to succeed before bind will work. The m_ wrappers only carry each result
// code through a pointer-sized return value, and pxm_gl_vbo_init has to run before vbo_new can
// make an object.
t_class *g_vbo_class = nullptr;

// Widened through intptr_t because long is 32 bits on 64-bit Windows; a negative code keeps its
// sign.
void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }
t_pxm_glproctable *gl() { return _pxm_gl_get_proctable(); }

// The client array of a kind; 0 for the kinds without one.
GLenum array_of(int32_t kind) {
    switch (kind) {
    case 1: return GL_INDEX_ARRAY;
    case 2: return GL_VERTEX_ARRAY;
    case 3: return GL_TEXTURE_COORD_ARRAY;
    case 4: return GL_NORMAL_ARRAY;
    case 5: return GL_COLOR_ARRAY;
    case 6: return GL_EDGE_FLAG_ARRAY;
    default: return 0;
    }
}

// Kinds 7 and 8 pass although array_of answers 0 for them: bind then attaches the buffer without
// enabling or pointing any client array.
bool valid_kind(int32_t kind) { return kind >= 1 && kind <= 8; }

// Clears the record only. The GL buffer has to be deleted first, since its name is lost here; the
// -1 in id and kind is what makes bind refuse the object.
void reset(t_pxm_gl_vbo *x) {
    x->data = nullptr;
    x->kind = -1;
    x->target = 0;
    x->usage = -1;
    x->components = 0;
    x->stride = 0;
    x->size = 0;
    x->id = -1;
}

// Serves as the "destroy" message, the class's free function and the first step of create. After
// the reset id is -1, so a second call deletes nothing.
long destroy(t_pxm_gl_vbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->id > 0) {
        const auto id = static_cast<GLuint>(x->id);
        gl()->glDeleteBuffersARB(1, &id);
    }
    reset(x);
    return PXM_ERR_NONE;
}

long create(t_pxm_gl_vbo *x, long kind, long usage, long datatype, long components, long stride, long size,
            void *data) {
    // Checked before destroy, so refused arguments leave an existing buffer as it was.
    if (!x || !data || size < 0) return PXM_ERR_GENERIC;
    if (const long err = destroy(x)) return err;
    const GLenum target = kind == 1 ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    t_pxm_glproctable *t = gl();
    GLint before = 0;
    // The binding in force is remembered so that creating a buffer does not disturb the caller's
    // GL state.
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &before);
    GLuint id = 0;
    t->glGenBuffersARB(1, &id);
    t->glBindBufferARB(target, id);
    t->glBufferDataARB(target, static_cast<GLsizeiptrARB>(size), data, static_cast<GLenum>(usage));
    // Read before the old binding is put back, so an error from that last step does not count as a
    // failed upload.
    const bool failed = pxm_gl_report_error("pxm.gl: error creating vertex buffer object!") != 0;
    // Client arrays drawn after this one are not taken as offsets into it.
    t->glBindBufferARB(target, static_cast<GLuint>(before));
    // The former buffer is already gone here, and the record stays in its reset state.
    if (failed) {
        t->glDeleteBuffersARB(1, &id);
        return PXM_ERR_GENERIC;
    }
    // glBufferDataARB has copied the bytes, so the client's pointer is not kept and its memory may
    // be released after create.
    x->data = nullptr;
    x->kind = static_cast<int32_t>(kind);
    x->datatype = static_cast<int32_t>(datatype);
    x->target = static_cast<int32_t>(target);
    x->usage = static_cast<int32_t>(usage);
    x->components = static_cast<int32_t>(components);
    x->stride = static_cast<int32_t>(stride);
    x->size = size;
    x->id = static_cast<int32_t>(id);
    pxm_gl_report_error("pxm.gl: error creating vertex buffer object!");
    return PXM_ERR_NONE;
}

long bind(t_pxm_gl_vbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // A record fresh from reset fails all three tests: id is -1, size 0 and kind -1.
    if (x->id <= 0 || x->size <= 0 || x->kind <= 0) {
        error("pxm.gl: cannot bind vertex buffer object: not initialized!");
        return PXM_ERR_GENERIC;
    }
    if (!valid_kind(x->kind)) {
        error("pxm.gl: invalid vertex buffer object type!");
        return PXM_ERR_GENERIC;
    }
    // Has to come before the pointer calls: with a buffer bound, their null pointer means offset 0
    // in that buffer instead of a client address.
    gl()->glBindBufferARB(static_cast<GLenum>(x->target), static_cast<GLuint>(x->id));
    pxm_gl_report_error("pxm.gl: error binding vertex buffer object");
    const auto type = static_cast<GLenum>(x->datatype);
    if (const GLenum array = array_of(x->kind)) glEnableClientState(array);
    switch (x->kind) {
    case 1: glIndexPointer(type, x->stride, nullptr); break;
    case 2: glVertexPointer(x->components, type, x->stride, nullptr); break;
    case 3: glTexCoordPointer(x->components, type, x->stride, nullptr); break;
    // Normals have three components by definition, so the recorded component count is not used
    // here.
    case 4: glNormalPointer(type, x->stride, nullptr); break;
    case 5: glColorPointer(x->components, type, x->stride, nullptr); break;
    case 6: glEdgeFlagPointer(x->stride, nullptr); break;
    default: break;
    }
    pxm_gl_report_error("pxm.gl: error enabling vertex buffer object");
    return PXM_ERR_NONE;
}

long unbind(t_pxm_gl_vbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Done before the kind is checked, so the binding is dropped even when the kind is refused. A
    // reset record has target 0 and falls back to GL_ARRAY_BUFFER.
    gl()->glBindBufferARB(static_cast<GLenum>(x->target ? x->target : GL_ARRAY_BUFFER), 0);
    pxm_gl_report_error("pxm.gl: error unbinding vertex buffer object");
    if (!valid_kind(x->kind)) {
        error("pxm.gl: invalid vertex buffer object type!");
        return PXM_ERR_GENERIC;
    }
    if (const GLenum array = array_of(x->kind)) glDisableClientState(array);
    pxm_gl_report_error("pxm.gl: error disabling vertex buffer object");
    return PXM_ERR_NONE;
}

t_pxm_gl_vbo *vbo_new(t_symbol *) {
    if (!g_vbo_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_vbo *>(pxm_object_alloc(g_vbo_class));
    // A new object must not look as if it owned a buffer, or destroy could delete a name it never
    // generated.
    if (x) reset(x);
    return x;
}

void *m_create(t_pxm_gl_vbo *x, long kind, long usage, long datatype, long components, long stride, long size,
               void *data) {
    return word(create(x, kind, usage, datatype, components, stride, size, data));
}
void *m_bind(t_pxm_gl_vbo *x) { return word(bind(x)); }
void *m_unbind(t_pxm_gl_vbo *x) { return word(unbind(x)); }
void *m_destroy(t_pxm_gl_vbo *x) { return word(destroy(x)); }
// The buffer's name is the GL's: it is read, never set, and a value given is refused.
void *id_set(t_pxm_gl_vbo *, void *, long, t_atom *) { return word(PXM_ERR_GENERIC); }

}  // namespace

t_class *pxm_gl_vbo_init() {
    if (g_vbo_class) return g_vbo_class;
    t_class *c = pxm_class_new("pxm_gl_vbo", fn(vbo_new), fn(destroy), sizeof(t_pxm_gl_vbo), A_DEFSYM, 0);
    if (!c) return nullptr;
    pxm_class_addmethod(c, fn(m_create), "create", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_bind), "bind", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_unbind), "unbind", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_destroy), "destroy", A_CANT, 0);
    // The getter finds the value by the byte offset of id in the record, so the field can move but
    // must stay an int32_t wide enough for the GL name.
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), "id", _pxm_sym_long,
                                                                0x08040002L, fn(offset_get), fn(id_set),
                                                                static_cast<long>(offsetof(t_pxm_gl_vbo, id)))));
    pxm_class_register(c);
    // Stored only once the class is complete; a second init returns this pointer instead of
    // registering again.
    g_vbo_class = c;
    return c;
}

}  // namespace pxm::gl
