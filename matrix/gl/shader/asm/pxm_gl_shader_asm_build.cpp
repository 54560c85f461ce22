// Assembly back-end: GL programs made from the programs' text, load errors with their place in
// the text, and deleting the GL programs again.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

// Turns program text into GL programs and removes them again. Compile checks support, deletes the
// old GL programs and loads each program that has text through the loader of its language; link
// calls compile at most once, when a program still lacks its GL object, and then marks the shader
// built. The state shared by these steps is globject, where -1 means no GL program, and built,
// which deleting the set clears. A failed load posts the driver's message with line, column and
// the offending line of text.
constexpr size_t kMaxLine = 1023;

const char *name_of(const t_symbol *s) { return s && s->name && s->name[0] ? s->name : "<null>"; }

bool is_arb(const t_pxm_gl_shader_program *p) { return p && p->language == shader_syms().arb; }
bool is_nv(const t_pxm_gl_shader_program *p) { return p && p->language == shader_syms().nv; }

// The program's text, or null while it has none.
const char *text_of(const t_pxm_gl_shader_program *p) {
    return p->source && p->sourcelength > 0 ? *p->source : nullptr;
}

// After a failed load: the driver's position and string, then the program named.
t_pxm_result load_failed(const t_pxm_gl_shader_program *p, GLint position, const char *family) {
    // The ARB and NV extensions use the same value for this query, so it serves both families.
    const auto *string = reinterpret_cast<const char *>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    if (string) pxm_gl_shader_asm_error(string, text_of(p), p->sourcelength, position);
    if (std::strcmp(family, "NV") == 0) error("pxm.gl.shader: unable to load NV %s program", name_of(p->name));
    else error("pxm.gl.shader: unable to load ARB %s program", name_of(p->name));
    return PXM_ERR_GENERIC;
}

// Disables and deletes the program's GL program, if any; it has none afterwards.
void delete_gl_program(t_pxm_gl_shader_program *p, void(APIENTRYP remove)(GLsizei, const GLuint *)) {
    // The target is disabled before the name is deleted, so that drawing does not go on with the
    // program enabled.
    if (p->globject > 0) {
        glDisable(static_cast<GLenum>(p->gltarget));
        const GLuint id = static_cast<GLuint>(p->globject);
        remove(1, &id);
    }
    // Link and bind take a negative globject as the sign that the program must be compiled.
    p->globject = -1;
}

}  // namespace

t_pxm_result pxm_gl_shader_arb_load(t_pxm_gl_shader_program *p) {
    if (!is_arb(p)) return PXM_ERR_MISMATCH_TYPE;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The old GL program goes first, since globject is overwritten below and its name would be
    // lost.
    if (p->globject > 0) pxm_gl_shader_arb_delete(p);
    GLuint id = 0;
    t->glGenProgramsARB(1, &id);
    p->globject = static_cast<int32_t>(id);
    const GLenum target = static_cast<GLenum>(p->gltarget);
    t->glBindProgramARB(target, id);
    const char *text = text_of(p);
    // Text and length are passed together, so the text need not end in a zero; without text the
    // length is 0.
    t->glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, text ? p->sourcelength : 0, text ? text : "");
    const long reported = pxm_gl_report_error("pxm.gl.shader: error compiling ARB program");
    // The driver's position tells a failure too while GL errors go unchecked.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // Success needs both signs: no GL error and a position still at -1. A position of 0 is already
    // a failure, at the first character.
    if (!reported && position < 0) return PXM_ERR_NONE;
    return load_failed(p, position, "ARB");
}

t_pxm_result pxm_gl_shader_nv_load(t_pxm_gl_shader_program *p) {
    if (!is_nv(p)) return PXM_ERR_MISMATCH_TYPE;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    if (p->globject != -1) pxm_gl_shader_nv_delete(p);
    GLuint id = 0;
    t->glGenProgramsNV(1, &id);
    p->globject = static_cast<int32_t>(id);
    const GLenum target = static_cast<GLenum>(p->gltarget);
    t->glBindProgramNV(target, id);
    const char *text = text_of(p);
    t->glLoadProgramNV(target, id, text ? p->sourcelength : 0, reinterpret_cast<const GLubyte *>(text ? text : ""));
    if (!pxm_gl_report_error("pxm.gl.shader: error compiling NV program")) return PXM_ERR_NONE;
    pxm_gl_shader_nv_delete(p);
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
    return load_failed(p, position, "NV");
}

void pxm_gl_shader_asm_error(const char *errorstring, const char *text, long length, long position) {
    if (!text || length < 0) length = 0;
    // The driver's position may be -1 or lie past the text: it is taken within the text.
    const long at = std::clamp(position, 0L, length);
    long line = 1, start = 0;
    for (long i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    // The driver's string may end in a line end of its own.
    std::string message = errorstring ? errorstring : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    error("pxm.gl.shader: ASM ERROR (%ld:%ld) : %s", line, at - start + 1, message.c_str());
    long end = at;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    // start <= at <= end holds here, so the length cannot be negative; without text all three are
    // 0 and an empty line is posted.
    std::string offending(text ? text + start : "", static_cast<size_t>(end - start));
    if (offending.size() > kMaxLine) offending.resize(kMaxLine);
    error("%s", offending.c_str());
}

t_pxm_result pxm_gl_shader_asm_compile(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Support is tested before anything is deleted, so a refusal here leaves the existing GL
    // programs in place.
    if (const t_pxm_result err = pxm_gl_shader_asm_check_support(x)) return err;
    // This answers a mismatch and deletes nothing while the shader is of another kind; the answer
    // is ignored because the kind is set next.
    pxm_gl_shader_asm_delete(x);
    x->kind = shader_syms().asm_;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        // A slot without text is no error: it keeps globject at -1, and bind skips it too.
        if (p->sourcelength <= 0) continue;
        t_pxm_result err = PXM_ERR_NONE;
        if (is_arb(p)) err = pxm_gl_shader_arb_load(p);
        else if (is_nv(p)) err = pxm_gl_shader_nv_load(p);
        if (err) {
            // One failed load gives up the whole shader, not just the program that failed.
            pxm_gl_shader_dispose(x);
            return err;
        }
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_link(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        // Passes over programs that have a GL object, have no text or are of another language; the
        // first one left triggers the compile.
        if (p->globject >= 0 || p->sourcelength <= 0 || !(is_arb(p) || is_nv(p))) continue;
        if (pxm_gl_shader_asm_compile(x)) {
            pxm_gl_shader_dispose(x);
            return PXM_ERR_GENERIC;
        }
        // One compile loads the whole set, so looking further would only repeat it.
        break;
    }
    // Assembly programs have no link step in GL; this flag is the whole result, and it is set even
    // when no program has text.
    x->built = 1;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_arb_delete(t_pxm_gl_shader_program *p) {
    if (!is_arb(p)) return PXM_ERR_MISMATCH_TYPE;
    delete_gl_program(p, _pxm_gl_get_proctable()->glDeleteProgramsARB);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_nv_delete(t_pxm_gl_shader_program *p) {
    if (!is_nv(p)) return PXM_ERR_MISMATCH_TYPE;
    delete_gl_program(p, _pxm_gl_get_proctable()->glDeleteProgramsNV);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_delete_program(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    // Unbinding covers all of the shader's programs, not just p, so their targets are disabled
    // until the next bind. A null p deletes nothing, as both language tests refuse it.
    pxm_gl_shader_asm_unbind(x);
    if (is_arb(p)) pxm_gl_shader_arb_delete(p);
    else if (is_nv(p)) pxm_gl_shader_nv_delete(p);
    return pxm_gl_report_error("pxm.gl.shader: error destroying ARB program") ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_delete(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    pxm_gl_shader_asm_unbind(x);
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        if (is_arb(p)) pxm_gl_shader_arb_delete(p);
        else if (is_nv(p)) pxm_gl_shader_nv_delete(p);
    }
    // Makes the next bind go through link, which compiles the programs again.
    x->built = 0;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
