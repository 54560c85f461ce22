// Textures of a sketch from sketch images, and texture-coordinate generation.
#include <GL/gl.h>

#include <cstring>

#include "objects/sketch/sketch_gl_names.h"
#include "rux_post.h"
#include "rux_sysmem.h"

namespace rux::sketch {

namespace {

// The power of two at or above n (from the bits of n - 1), at least 4.
int64_t texture_side(int64_t n) {
    // Counting the bits of n - 1 keeps exact powers as they are: 64 gives 63, six bits, side 64,
    // while 100 gives 99, seven bits, side 128. For n = 1 there are no bits, and the side of 1 is
    // raised to 4.
    int bits = 0;
    for (int64_t v = n - 1; v > 0; v >>= 1) ++bits;
    const int64_t side = int64_t(1) << bits;
    return side < 4 ? 4 : side;
}

}  // namespace

long sketch_texture_side(long n) { return static_cast<long>(texture_side(n)); }

void sketch_bindtexture(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    t_sketch_image *image = nullptr;
    HBITMAP picture = source_bitmap(obj_arg(ac, av, 0), nullptr, &image);
    if (!image || !picture) return;
    sketch_activate(x);
    Geometry g;
    if (!sketch_dib_geometry(picture, &g) || g.width < 1 || g.height < 1) return;
    const int64_t tw = texture_side(g.width), th = texture_side(g.height);

    glEnable(GL_TEXTURE_2D);
    // The texture name is made on first use and kept in the sketch, so a later call replaces the
    // picture of the same texture.
    if (!x->texture_present) {
        GLuint name = 0;
        glGenTextures(1, &name);
        sketch_check_glerror("bindtexture: glGenTextures");
        x->texture_name = name;
        x->texture_present = 1;
    }
    // The buffer outlives the call and is reused while the padded size stays the same: going from
    // 100x60 to 120x50 keeps the 128x64 one. Nulling it here is what makes the next block allocate
    // anew.
    if (tw != x->texture_width || th != x->texture_height) {
        if (x->texture_buffer) sysmem_freeptr(x->texture_buffer);
        x->texture_buffer = nullptr;
        x->texture_width = static_cast<int32_t>(tw);
        x->texture_height = static_cast<int32_t>(th);
    }
    if (!x->texture_buffer) {
        // A side GL cannot take is refused before any memory is asked for.
        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        const uint64_t bytes = static_cast<uint64_t>(tw) * static_cast<uint64_t>(th) * 4u;
        // If the query leaves most at 0, no limit is known and the size test is skipped.
        if (most > 0 && (tw > most || th > most)) {
            error("sketch: could not allocate memory for texture");
            return;
        }
        x->texture_buffer = reinterpret_cast<unsigned char *>(sysmem_newptr(static_cast<t_ptr_size>(bytes)));
        if (!x->texture_buffer) {
            error("sketch: could not allocate memory for texture");
            return;
        }
    }
    // Texture row r holds picture row r counted from the top; each row and the rows below the
    // picture repeat the picture's last pixel and last row.
    const size_t row_bytes = static_cast<size_t>(tw) * 4;
    // Rows must be filled in rising order: the padding rows copy texture row height - 1, which has
    // to be complete, its right-hand padding included.
    for (int64_t r = 0; r < th; ++r) {
        unsigned char *out = x->texture_buffer + static_cast<size_t>(r) * row_bytes;
        if (r >= g.height) {
            std::memcpy(out, x->texture_buffer + static_cast<size_t>(g.height - 1) * row_bytes, row_bytes);
            continue;
        }
        const unsigned char *in = g.row(static_cast<int32_t>(r));
        std::memcpy(out, in, static_cast<size_t>(g.width) * 4);
        // With a width of 100 and a side of 128, columns 100 to 127 get pixel 99, so linear
        // filtering at the picture's right edge blends equal colours.
        for (int64_t c = g.width; c < tw; ++c) std::memcpy(out + 4 * c, in + 4 * (g.width - 1), 4);
    }
    glBindTexture(GL_TEXTURE_2D, x->texture_name);
    sketch_check_glerror("bindtexture: glBindTexture");
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    sketch_check_glerror("bindtexture: glTexParameteri");
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(tw), static_cast<GLsizei>(th), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, x->texture_buffer);
    sketch_check_glerror("bindtexture: glTexImage2D");
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The texture matrix shrinks coordinates so that 0 to 1 covers the picture without its
    // padding: 100 in 128 gives 0.78125. The mode is switched back afterwards so that later matrix
    // calls leave this scale alone.
    glScaled(static_cast<double>(g.width) / static_cast<double>(tw), static_cast<double>(g.height) / static_cast<double>(th), 1);
    glMatrixMode(GL_MODELVIEW);
}

void sketch_texgen(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    sketch_activate(x);
    const GlNames &n = gl_names();
    const GLenum coord = n.texgen_coord.of(ac, av, 0, GL_S);
    const GLenum param = ac >= 2 ? n.texgen_parameter.of(ac, av, 1, GL_TEXTURE_GEN_MODE) : GL_TEXTURE_GEN_MODE;
    GLfloat values[4] = {0, 0, 0, 0};
    // The generation mode is given by name in the third atom; the other parameters take numbers
    // and are handled below.
    if (ac < 2 || param == GL_TEXTURE_GEN_MODE) {
        if (ac >= 3) values[0] = static_cast<GLfloat>(n.texgen_mode.of(ac, av, 2, GL_OBJECT_LINEAR));
        glTexGenfv(coord, GL_TEXTURE_GEN_MODE, values);
        return;
    }
    // The plane's four coefficients are atoms 2 to 5, after the coordinate and the parameter.
    for (long k = 0; k < 4; ++k) values[k] = static_cast<GLfloat>(float_arg(ac, av, 2 + k));
    glTexGenfv(coord, param, values);
}

}  // namespace rux::sketch
