// A program's text: stored from inline text (description CDATA, compiled text) or read whole
// from a file found through the search path.
#include <cstring>

#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_sysfile.h"

namespace pxm::gl {

namespace {

// The description's file is kept by its full name, which names its folder as well.
uint32_t description_date(const t_pxm_gl_shader *shader) {
    uint32_t date = 0;
    // The placeholder keeps the path call supplied with a real string when there is no shader, no
    // file symbol or an empty name.
    const char *file = shader && shader->file && shader->file->name[0] ? shader->file->name : "<null>";
    short folder = 0;
    char leaf[MAX_FILENAME_CHARS] = "";
    // The name is split into folder and leaf first because the date lookup takes them separately.
    // A failure of either step gives 0, so 0 stands for an unknown date.
    if (path_frompathname(file, &folder, leaf) != 0 || path_getfilemoddate(leaf, folder, &date) != 0) date = 0;
    return date;
}

// Packs four characters with the first in the highest byte, so "TEXT" becomes 0x54455854. The
// string must hold at least four characters.
t_fourcc fourcc(const char *s) {
    return (static_cast<t_fourcc>(s[0]) << 24) | (static_cast<t_fourcc>(s[1]) << 16) |
           (static_cast<t_fourcc>(s[2]) << 8) | static_cast<t_fourcc>(s[3]);
}

}  // namespace

// Replaces the program's source with a trimmed, terminated copy of the text. Empty or missing
// input counts as success and leaves the old source as it was. The text must not point into
// p->source, which may move when it is resized before the copy.
t_pxm_result pxm_gl_shader_program_settext(t_pxm_gl_shader *shader, t_pxm_gl_shader_program *p, const char *text,
                                           long length) {
    if (!p || !text || length <= 0) return PXM_ERR_NONE;
    long start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r'))
        ++start;
    // The text ends at length or at an earlier zero byte, whichever comes first. For "\n  abc"
    // with length 6, start is 3 and n is 3, so the handle gets 4 bytes and sourcelength becomes 3.
    // Text of nothing but blanks is stored as an empty string.
    long n = 0;
    while (start + n < length && text[start + n]) ++n;
    p->moddate = description_date(shader);
    if (!p->source) {
        p->source = sysmem_newhandle(static_cast<t_ptr_size>(n + 1));
        if (!p->source) return PXM_ERR_INVALID_PTR;
        sysmem_lockhandle(p->source, 1);
    } else if (sysmem_resizehandle(p->source, static_cast<t_ptr_size>(n + 1)) != 0) {
        return PXM_ERR_INVALID_PTR;
    }
    std::memcpy(*p->source, text + start, static_cast<size_t>(n));
    (*p->source)[n] = 0;
    p->sourcelength = static_cast<int32_t>(n);
    return PXM_ERR_NONE;
}

// Finds the file through the search path, or through a dialog when the program names none, and
// reads it into p->source. Failures up to the opening of the file leave the earlier source and its
// length untouched.
t_pxm_result pxm_gl_shader_program_readfile(t_pxm_gl_shader *shader, t_pxm_gl_shader_program *p) {
    if (!p) return PXM_ERR_DATA_UNAVAILABLE;
    char name[MAX_PATH_CHARS] = {0};
    short path = 0;
    t_fourcc type = 0;
    const char *file = p->file && p->file->name ? p->file->name : "";
    if (!file[0]) {
        t_fourcc types[1] = {fourcc("TEXT")};
        if (open_dialog(name, &path, &type, types, 1) != 0) return PXM_ERR_DATA_UNAVAILABLE;
    } else {
        if (shader && shader->verbose) pxm_object_post(shader, "pxm.gl.shader: loading program file '%s'", file);
        const size_t len = std::strlen(file);
        // The length test comes first, so the copy runs only when the name and its terminator fit.
        // The lookup works on the copy, which keeps the symbol's own text intact for the error
        // message.
        if (len >= sizeof name || locatefile_extended(std::strcpy(name, file), &path, &type, nullptr, 0) != 0) {
            pxm_object_error(shader, "pxm.gl.shader: can't find file %s", file);
            return PXM_ERR_DATA_UNAVAILABLE;
        }
    }
    t_sysfile *f = nullptr;
    if (path_openkindsysfile(name, path, &f, PATH_KIND_SHADER) != 0 || !f) {
        pxm_object_error(shader, "pxm.gl.shader: can't find file %s", file[0] ? file : name);
        return PXM_ERR_DATA_UNAVAILABLE;
    }
    if (!p->source) {
        p->source = sysmem_newhandle(0);
        if (!p->source) {
            sysfile_close(f);
            return PXM_ERR_DATA_UNAVAILABLE;
        }
        sysmem_lockhandle(p->source, 1);
    }
    const t_rux_err err = sysfile_readtextfile(f, p->source, 0, SYSFILE_TEXT_LB_LF);
    sysfile_close(f);
    uint32_t date = 0;
    path_getfilemoddate(name, path, &date);
    p->moddate = date;
    const t_ptr_size size = sysmem_handlesize(p->source);
    // The handle's size is the text length, and one more byte is needed for the terminator. The
    // limit keeps size + 1 within int32_t, so the cast below cannot overflow.
    if (err != 0 || size >= static_cast<t_ptr_size>(INT32_MAX) ||
        sysmem_resizehandle(p->source, size + 1) != 0) {
        // The read may already have replaced the old text, so -1 marks the source as unusable.
        p->sourcelength = -1;
        return PXM_ERR_DATA_UNAVAILABLE;
    }
    (*p->source)[size] = 0;
    p->sourcelength = static_cast<int32_t>(size);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
