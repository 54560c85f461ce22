// Framebuffer object operations. Binds nest: operations bind and restore around their work, and
// only the outermost bind saves the binding it replaces, so an operation inside a caller's bind
// leaves the caller's framebuffer bound.
#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_object.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

constexpr GLenum kRectangle = 0x84F5;

// Asked for anew at each use, so no table pointer is held here across a change of context.
t_pxm_glproctable *gl() { return _pxm_gl_get_proctable(); }

// Turns an attachment point into an index for the attachments array: kFboFirstPoint gives 0, and a
// point below it or kFboPoints or more above it gives -1.
int slot_of(int32_t point) {
    const int32_t slot = point - kFboFirstPoint;
    return slot >= 0 && slot < kFboPoints ? static_cast<int>(slot) : -1;
}

// The answer is 0 when the window's own framebuffer is bound.
GLint bound_framebuffer() {
    GLint b = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
    return b;
}

// Binds the own framebuffer (made when missing); true when the binding changed.
bool enter(t_pxm_gl_fbo *x) {
    // The depth rises even when nothing needs binding, so each call must be matched by one
    // pxm_gl_fbo_restore.
    if (x->bind_depth++ == 0) x->previous = bound_framebuffer();
    // The name is used as it stands, so operations that need a framebuffer call ensure_framebuffer
    // first or return early when the name is 0.
    if (bound_framebuffer() == x->framebuffer) return false;
    // Restoring the binding does not enable these two targets again.
    glDisable(GL_TEXTURE_2D);
    glDisable(kRectangle);
    gl()->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(x->framebuffer));
    return true;
}

// Counts a point only when it had no record, so attaching again at an occupied point resets the
// record and leaves attachedcount unchanged.
FboAttachment *record_for(t_pxm_gl_fbo *x, int slot) {
    if (!x->attachments[slot]) {
        x->attachments[slot] = new FboAttachment();
        ++x->attachedcount;
    }
    *x->attachments[slot] = FboAttachment();
    return x->attachments[slot];
}

// The count falls only if a record was there, which keeps attachedcount equal to the number of
// records.
void drop_record(t_pxm_gl_fbo *x, int slot) {
    if (!x->attachments[slot]) return;
    delete x->attachments[slot];
    x->attachments[slot] = nullptr;
    --x->attachedcount;
}

// Asks about whichever framebuffer is bound, so callers enter first. The result stays 0 if GL
// writes nothing.
GLint query(int32_t point, GLenum pname) {
    GLint v = 0;
    gl()->glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, static_cast<GLenum>(point), pname, &v);
    return v;
}

// The first attachment makes the framebuffer; unlike generating, this keeps the renderbuffers
// already made for it.
long ensure_framebuffer(t_pxm_gl_fbo *x) {
    // Generating only reserves a name; GL makes the object itself when the name is first bound.
    if (x->framebuffer) return PXM_ERR_NONE;
    GLuint name = 0;
    gl()->glGenFramebuffersEXT(1, &name);
    x->framebuffer = static_cast<int32_t>(name);
    return pxm_gl_report_error("pxm.gl.fbo: error generating framebuffer object!") ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

}  // namespace

// Looks at the current context's support record, not at the object. The operations call it before
// touching GL entry points that may not exist.
long pxm_gl_fbo_support(t_pxm_gl_fbo *) {
    t_pxm_gl_support *s = pxm_gl_get_support();
    if (s && s->valid && s->framebufferobject) return PXM_ERR_NONE;
    error("pxm.gl.fbo: unable to verify hardware support for framebuffer objects!");
    return PXM_ERR_GENERIC;
}

// Checks the framebuffer bound at the moment, so the object's own must be bound first for the
// answer to concern it. On failure the reason is reported first, then the caller's label. Statuses
// not listed, complete among them, count as no error.
long pxm_gl_fbo_status(t_pxm_gl_fbo *, const char *label) {
    const char *reason = nullptr;
    switch (gl()->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)) {
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT: reason = "pxm.gl.fbo: framebuffer incomplete, missing attachments!"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: reason = "pxm.gl.fbo: framebuffer incomplete, attachments must have same dimensions!"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: reason = "pxm.gl.fbo: framebuffer incomplete, attachments must be the same format!"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: reason = "pxm.gl.fbo: framebuffer incomplete, missing draw buffer!"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: reason = "pxm.gl.fbo: framebuffer incomplete, missing read buffer!"; break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: reason = "pxm.gl.fbo: unsupported framebuffer format!"; break;
    default: return PXM_ERR_NONE;
    }
    error("%s", reason);
    error("%s", label);
    return PXM_ERR_GENERIC;
}

// Clears memory only: no GL name is deleted and the renderbuffers are left alone, so a caller that
// owns GL objects must free them beforehand, as pxm_gl_fbo_destroy does.
void pxm_gl_fbo_reset(t_pxm_gl_fbo *x) {
    for (auto &a : x->attachments) {
        delete a;
        a = nullptr;
    }
    x->framebuffer = 0;
    x->previous = 0;
    x->attachedcount = 0;
    x->bind_depth = 0;
}

long pxm_gl_fbo_generate(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    // Starting over drops the old framebuffer, its renderbuffers and all attachment records.
    pxm_gl_fbo_destroy(x);
    return ensure_framebuffer(x);
}

long pxm_gl_fbo_destroy(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    // Leaves the framebuffer before deleting it. With framebuffer 5 and previous 2, 2 is bound; if
    // previous is also 5, 0 is bound, since 5 is about to disappear.
    if (x->framebuffer && bound_framebuffer() == x->framebuffer)
        gl()->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(x->previous != x->framebuffer ? x->previous : 0));
    // The pointers are cleared here because pxm_gl_fbo_reset does not touch them.
    for (auto &r : x->renderbuffers) {
        pxm_gl_rbo_free(r);
        r = nullptr;
    }
    long err = PXM_ERR_NONE;
    if (x->framebuffer) {
        const GLuint name = static_cast<GLuint>(x->framebuffer);
        gl()->glDeleteFramebuffersEXT(1, &name);
        if (pxm_gl_report_error("pxm.gl.fbo: error deleting framebuffer object!")) err = PXM_ERR_GENERIC;
    }
    // Runs even after a failed delete, so the old name is forgotten either way.
    pxm_gl_fbo_reset(x);
    return err;
}

// Completeness is checked only when the binding changed. A bind that fails this check has still
// been counted, so a restore is still owed; one refused for lack of support has not.
long pxm_gl_fbo_bind(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    if (enter(x)) return pxm_gl_fbo_status(x, "pxm.gl.fbo: error binding framebuffer to current!");
    return PXM_ERR_NONE;
}

// For a framebuffer that has no attachment yet, which the status check would report as incomplete.
long pxm_gl_fbo_bind_unchecked(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    enter(x);
    return PXM_ERR_NONE;
}

long pxm_gl_fbo_restore(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    // Going from depth 2 to 1 ends here and keeps the framebuffer bound; going from 1 to 0
    // continues and puts the saved binding back.
    if (x->bind_depth > 0 && --x->bind_depth > 0) return PXM_ERR_NONE;
    // It was already bound before the outermost bind, so there is nothing to put back.
    if (x->previous == x->framebuffer) return PXM_ERR_NONE;
    gl()->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(x->previous));
    // The window's framebuffer has no attachments to check.
    if (x->previous == 0) return PXM_ERR_NONE;
    return pxm_gl_fbo_status(x, "pxm.gl.fbo: error restoring framebuffer to previous buffer!");
}

long pxm_gl_fbo_unbind_all(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    gl()->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // Forgets open binds, so the next one counts as outermost and saves the binding anew.
    x->bind_depth = 0;
    return pxm_gl_report_error("pxm.gl.fbo: error disabling all framebuffer usage!") ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

// Attaches a texture level and records it for pxm_gl_fbo_update. Point and target are checked
// before GL is touched, so a bad argument leaves both the framebuffer and the records unchanged.
long pxm_gl_fbo_attach_texture(t_pxm_gl_fbo *x, int32_t point, int32_t target, int32_t texture, int32_t level,
                               int32_t zoffset) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    const int slot = slot_of(point);
    if (slot < 0) return PXM_ERR_INVALID_PTR;
    if (target != GL_TEXTURE_3D && target != GL_TEXTURE_1D && target != GL_TEXTURE_2D &&
        target != static_cast<int32_t>(kRectangle)) {
        error("pxm.gl.fbo: invalid texture target for framebuffer attachment!");
        return PXM_ERR_GENERIC;
    }
    if (const long err = ensure_framebuffer(x)) return err;
    enter(x);
    const GLuint name = static_cast<GLuint>(texture);
    // Only a 3-D texture uses zoffset, which picks the slice; the other targets ignore it.
    if (target == GL_TEXTURE_3D) gl()->glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, point, target, name, level, zoffset);
    else if (target == GL_TEXTURE_1D) gl()->glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, point, target, name, level);
    else gl()->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, point, target, name, level);
    long err = pxm_gl_report_error("pxm.gl.fbo: error attaching texture to framebuffer!") ? PXM_ERR_GENERIC : PXM_ERR_NONE;
    if (!err) err = pxm_gl_fbo_status(x, "pxm.gl.fbo: error attaching texture to framebuffer!");
    // Recorded only after both the GL error check and the status check pass.
    if (!err) *record_for(x, slot) = FboAttachment{point, target, level, zoffset, texture};
    pxm_gl_fbo_restore(x);
    return err;
}

// Unlike attaching a texture, this does not check completeness; a later pxm_gl_fbo_bind that
// changes the binding does.
long pxm_gl_fbo_attach_renderbuffer(t_pxm_gl_fbo *x, int32_t point, int32_t renderbuffer) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    const int slot = slot_of(point);
    if (slot < 0) return PXM_ERR_INVALID_PTR;
    if (const long err = ensure_framebuffer(x)) return err;
    enter(x);
    long err = PXM_ERR_NONE;
    // Name and type are both compared because textures and renderbuffers are numbered separately:
    // texture 3 at this point is not renderbuffer 3.
    if (query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT) != renderbuffer ||
        query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT) != GL_RENDERBUFFER_EXT) {
        gl()->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT, static_cast<GLuint>(renderbuffer));
        if (pxm_gl_report_error("pxm.gl.fbo: error attaching renderbuffer to framebuffer!")) err = PXM_ERR_GENERIC;
    }
    // Recorded even when GL already had it attached, so the record agrees with GL.
    if (!err) *record_for(x, slot) = FboAttachment{point, static_cast<int32_t>(GL_RENDERBUFFER_EXT), 0, 0, renderbuffer};
    pxm_gl_fbo_restore(x);
    return err;
}

long pxm_gl_fbo_detach(t_pxm_gl_fbo *x, int32_t point) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    const int slot = slot_of(point);
    if (slot < 0) return PXM_ERR_INVALID_PTR;
    // Without a framebuffer nothing can be attached, and detaching should not make one.
    if (!x->framebuffer) return PXM_ERR_NONE;
    enter(x);
    long err = PXM_ERR_NONE;
    // What GL reports decides how to detach, not the record. Type 0 means the point is already
    // empty, and only a leftover record is dropped.
    const GLint type = query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT);
    if (type == GL_TEXTURE) {
        // Name 0 detaches; GL then ignores the texture target, so this serves 1-D, 3-D and
        // rectangle textures too.
        gl()->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, point, GL_TEXTURE_2D, 0, 0);
        if (pxm_gl_report_error("pxm.gl.fbo: error detaching texture!")) err = PXM_ERR_GENERIC;
    } else if (type == GL_RENDERBUFFER_EXT) {
        gl()->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT, 0);
        if (pxm_gl_report_error("pxm.gl.fbo: error detaching renderbuffer!")) err = PXM_ERR_GENERIC;
    } else if (type != 0) {
        error("pxm.gl.fbo: invalid resource type for detaching from framebuffer!");
        err = PXM_ERR_GENERIC;
    }
    if (!err) drop_record(x, slot);
    pxm_gl_fbo_restore(x);
    return err;
}

// Gives 0 for an empty point or a missing framebuffer. On an error return the caller's value is
// left untouched.
long pxm_gl_fbo_attachment_type(t_pxm_gl_fbo *x, int32_t point, int32_t *type) {
    if (!type) return PXM_ERR_INVALID_PTR;
    if (const long err = pxm_gl_fbo_support(x)) return err;
    if (slot_of(point) < 0) return PXM_ERR_INVALID_PTR;
    *type = 0;
    if (!x->framebuffer) return PXM_ERR_NONE;
    enter(x);
    *type = query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT);
    pxm_gl_fbo_restore(x);
    return PXM_ERR_NONE;
}

long pxm_gl_fbo_attachment_name(t_pxm_gl_fbo *x, int32_t point, int32_t *name) {
    if (!name) return PXM_ERR_INVALID_PTR;
    if (const long err = pxm_gl_fbo_support(x)) return err;
    if (slot_of(point) < 0) return PXM_ERR_INVALID_PTR;
    *name = 0;
    if (!x->framebuffer) return PXM_ERR_NONE;
    enter(x);
    long err = PXM_ERR_NONE;
    // An empty point keeps the name 0 and counts as success.
    if (query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT) != 0) {
        *name = query(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT);
        if (pxm_gl_report_error("pxm.gl.fbo: error querying framebuffer attachment id!")) err = PXM_ERR_GENERIC;
    }
    pxm_gl_fbo_restore(x);
    return err;
}

// Attaches again what the records hold, with the stored level and slice, without changing the
// records or attachedcount.
long pxm_gl_fbo_update(t_pxm_gl_fbo *x) {
    if (const long err = pxm_gl_fbo_support(x)) return err;
    if (!x->framebuffer) return PXM_ERR_NONE;
    enter(x);
    long err = PXM_ERR_NONE;
    for (int slot = 0; slot < kFboPoints; ++slot) {
        const FboAttachment *a = x->attachments[slot];
        if (!a) continue;
        // A record whose point GL reports as empty is not attached again.
        const GLint type = query(a->point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT);
        if (type == GL_TEXTURE) {
            const GLuint name = static_cast<GLuint>(a->object);
            if (a->target == GL_TEXTURE_3D)
                gl()->glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, a->point, a->target, name, a->level, a->zoffset);
            else if (a->target == GL_TEXTURE_1D)
                gl()->glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, a->point, a->target, name, a->level);
            else gl()->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, a->point, a->target, name, a->level);
            pxm_gl_report_error("pxm.gl.fbo: error updating texture!");
        } else if (type == GL_RENDERBUFFER_EXT) {
            gl()->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, a->point, GL_RENDERBUFFER_EXT,
                                               static_cast<GLuint>(a->object));
            pxm_gl_report_error("pxm.gl.fbo: error updating renderbuffer!");
        }
        // Taken anew after each recorded point, so the result is the status after the last one.
        err = pxm_gl_fbo_status(x, "pxm.gl.fbo: error updating framebuffer attachment!");
    }
    pxm_gl_fbo_restore(x);
    return err;
}

}  // namespace pxm::gl
