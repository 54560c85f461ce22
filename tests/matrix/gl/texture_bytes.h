// The image of a texture as GL holds it: its own, or that of the pbuffer holding its capture.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "matrix/gl/capture/pxm_gl_texture_capture.h"

namespace gltest {

// The pixels of level 0 in the given format and type (4 bytes a pixel), bottom row first.
inline std::vector<unsigned char> texture_bytes(t_pxm_gl_texture *t, GLenum format = GL_BGRA,
                                                GLenum type = GL_UNSIGNED_BYTE) {
    std::vector<unsigned char> px(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
    int32_t target = t->gltarget, name = t->texture_name;
    pxm::gl::pxm_gl_texture_capture_image(t, &target, &name);
    glBindTexture(static_cast<GLenum>(target), static_cast<GLuint>(name));
    glGetTexImage(static_cast<GLenum>(target), 0, format, type, px.data());
    glBindTexture(static_cast<GLenum>(target), 0);
    return px;
}

}  // namespace gltest
