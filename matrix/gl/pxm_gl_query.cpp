// The small queries of the GL layer: strings, the extension and minimum-version tests, the GL
// error report, the blend factors, the float filler and the sizes of pixel data types.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_query_internal.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char *gl_string(GLenum name) { return reinterpret_cast<const char *>(glGetString(name)); }

}  // namespace

// Names are compared at the start of words only: "GL_NV_vertex_program" is found in a list that
// holds just "GL_NV_vertex_program2", but "texture" is not found in "GL_EXT_texture3D". An empty
// name is refused first, since it would match any word.
bool extension_found(const char *list, const char *name) {
    if (!list || !name || !*name) return false;
    const size_t n = std::strlen(name);
    for (const char *p = list; *p;) {
        while (*p && separator(*p)) ++p;
        // Reached when the list ends in separators.
        if (!*p) break;
        // A word is found when it begins with the name; a name never holds a separator, so the
        // comparison stays inside the word.
        if (std::strncmp(p, name, n) == 0) return true;
        while (*p && !separator(*p)) ++p;
    }
    return false;
}

void read_version(const char *version, long out[3]) {
    // The scan needs int targets, while the callers work with long. Parts that aren't read keep
    // their 0: "2.1 build 7" gives 2, 1, 0, and a null string or one that doesn't start with a
    // number gives 0, 0, 0.
    int v[3] = {0, 0, 0};
    if (version) std::sscanf(version, "%d.%d.%d", &v[0], &v[1], &v[2]);
    for (int i = 0; i < 3; ++i) out[i] = v[i];
}

bool version_at_least(const char *version, long major, long minor, long release) {
    long have[3];
    read_version(version, have);
    const long want[3] = {major, minor, release};
    // The first part that differs decides, from major down. "2.0" passes a test for 1.5.0 on the
    // major number alone, and "1.5" fails one for 1.5.1 on the release, whose missing part counts
    // as 0. Equal versions pass.
    for (int i = 0; i < 3; ++i) {
        if (have[i] > want[i]) return true;
        if (have[i] < want[i]) return false;
    }
    return true;
}

}  // namespace pxm::gl

using namespace pxm::gl;

// Searches the string kept in the given context, so that context need not be current. A missing
// name, context or string answers 0.
long pxm_gl_is_extension_supported(t_pxm_gl_context *context, const char *name) {
    if (!name || !*name || !context || !context->extensions) return 0;
    return extension_found(context->extensions, name) ? 1 : 0;
}

// These strings come from the current context and may be null when there is none; extension_found
// and read_version both accept that.
const char *pxm_gl_get_extensions(void) { return gl_string(GL_EXTENSIONS); }
const char *pxm_gl_get_version(void) { return gl_string(GL_VERSION); }
const char *pxm_gl_get_renderer(void) { return gl_string(GL_RENDERER); }
const char *pxm_gl_get_vendor(void) { return gl_string(GL_VENDOR); }
const char *pxm_gl_get_glu_version(void) { return reinterpret_cast<const char *>(gluGetString(GLU_VERSION)); }

// With no version string the version counts as 0.0.0, so a test for 1.0.0 answers 0.
long pxm_gl_is_min_version(long major, long minor, long release) {
    return version_at_least(gl_string(GL_VERSION), major, minor, release) ? 1 : 0;
}

// Returns 0 for no error, the GL code itself for the six GL errors named below, and the 'EROR'
// code for other values. With glerrorcheck off it asks GL nothing about errors and returns 0.
long pxm_gl_report_error(const char *label) {
    const pxm::Settings &s = pxm::settings();
    if (!label) label = "";
    // Read before the debug queries, so that an error they raise isn't reported under this label.
    // Reading also clears the flag, so a later call doesn't see the same error again.
    const long err = s.glerrorcheck.load(std::memory_order_relaxed) ? static_cast<long>(glGetError()) : 0;
    if (s.glmatrixdebug.load(std::memory_order_relaxed)) {
        post("BEGIN: %s", label);
        t_pxm_gl_context *c = pxm_gl_get_context();
        post("\tCONTEXT: %" PRIxPTR, reinterpret_cast<uintptr_t>(c ? c->rc : nullptr));
        // Preset to 0 because a failed query leaves its variable untouched.
        GLint mode = 0, texture = 0, modelview = 0, projection = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        if (mode == GL_TEXTURE) post("\tmode is GL_TEXTURE");
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &texture);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
        post("\tGL_TEXTURE_STACK_DEPTH: %d", static_cast<int>(texture));
        post("\tGL_MODELVIEW_STACK_DEPTH: %d", static_cast<int>(modelview));
        post("\tGL_PROJECTION_STACK_DEPTH: %d", static_cast<int>(projection));
    }
    const t_pxm_result eror = PXM_CODE('E', 'R', 'O', 'R');
    // The named GL errors are only posted, while the cases after them go out through error.
    switch (err) {
    case 0: return 0;
    case GL_INVALID_ENUM: post("%s: GL Error: Invalid enumeration", label); return err;
    case GL_INVALID_VALUE: post("%s: GL Error: Invalid value", label); return err;
    case GL_INVALID_OPERATION: post("%s: GL Error: Invalid operation", label); return err;
    case GL_STACK_OVERFLOW: post("%s: GL Error: Stack overflow", label); return err;
    case GL_STACK_UNDERFLOW: post("%s: GL Error: Stack underflow", label); return err;
    case GL_OUT_OF_MEMORY: post("%s: GL Error: Out of memory", label); return err;
    case 13: error("%s : opengl error : invalid data!", label); return eror;
    case 1400: error("%s : opengl error : invalid window handle!", label); return eror;
    case 1450: error("%s : opengl error : no system resources!", label); return eror;
    case 1813: error("%s : opengl error : resource type not found!", label); return eror;
    case 2000: error("%s : opengl error : invalid pixel format!", label); return eror;
    default:
        error("%s : opengl error %ld : %s", label, err, plat::FormatMessage(static_cast<DWORD>(err)).c_str());
        return eror;
    }
}

// The index is the position in this table, so the order of entries must not change: 6 gives
// GL_SRC_ALPHA and 7 GL_ONE_MINUS_SRC_ALPHA. An index outside 0 to 10 gives GL_ZERO.
long pxm_gl_get_blend_mode(long index) {
    static const GLenum modes[] = {GL_ZERO,
                                   GL_ONE,
                                   GL_DST_COLOR,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_SRC_ALPHA_SATURATE};
    if (index < 0 || index >= static_cast<long>(sizeof modes / sizeof modes[0])) return GL_ZERO;
    return static_cast<long>(modes[index]);
}

long pxm_gl_set_floats(float *destination, long count, ...) {
    if (count < 1 || !destination) return 0;
    va_list ap;
    va_start(ap, count);
    // A float passed through the ellipsis arrives as a double, so it is read as one. The caller
    // must pass at least count floating-point values; an integer among them would be undefined
    // behaviour.
    for (long i = 0; i < count; ++i) destination[i] = static_cast<float>(va_arg(ap, double));
    va_end(ap);
    return count;
}

long pxm_gl_available(void) { return 1; }

long pxm_gl_get_datasize_from_datatype(long type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case 0x8035:  // GL_UNSIGNED_INT_8_8_8_8
    case 0x8367:  // GL_UNSIGNED_INT_8_8_8_8_REV
        // The packed 8_8_8_8 types count one byte, the share of a single channel in their 32 bits.
        return 1;
    case 0x140B:  // GL_HALF_FLOAT_ARB
    case 0x85BA:  // GL_UNSIGNED_SHORT_8_8_APPLE
    case 0x85BB:  // GL_UNSIGNED_SHORT_8_8_REV_APPLE
        return 2;
    case GL_DOUBLE: return 8;
    // Four bytes fit GL_FLOAT, GL_INT and GL_UNSIGNED_INT; a type not listed above gets the same
    // answer.
    default: return 4;
    }
}
