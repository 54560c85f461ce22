// Surfaces made from picture files and file data, the named-surface sharing of file pictures,
// the movie framework's importer as the fallback, and the list of image file types.
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/pictures/image_decode.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/surface_table.h"
#include "rux_path.h"
#include "rux_qtimage.h"
#include "platform/plat_text.h"

namespace {

// Surfaces keep file pictures as ARGB, so that drawing them never converts.
juce::Image as_argb(const juce::Image &decoded) {
    if (decoded.getFormat() == juce::Image::ARGB) return decoded;
    // Cleared first: an alpha-only picture does not cover every pixel.
    juce::Image argb(juce::Image::ARGB, decoded.getWidth(), decoded.getHeight(), true);
    juce::Graphics g(argb);
    g.setOpacity(1.0f);
    g.drawImageAt(decoded, 0, 0, false);
    return argb;
}

// Has the shape of a surface's free function, so that the world goes when the pixel data laid over
// it is let go.
void dispose_world(void *world) { qti_gworld_dispose(static_cast<t_qti_gworld *>(world)); }

// Imports through the image importer: 32-bit B, G, R, A pixels, premultiplied here.
t_jsurface *fallback_import(const char *name, short path) {
    t_qti_extra *extra = qti_extra_new();
    if (!extra) return nullptr;
    extra->flags |= 1;
    // Alpha comes fourth in this order, which is where premultiply_pixels reads it.
    extra->pixelformat = QTI_PIXELFORMAT_BGRA;
    t_qti_gworld *world = nullptr;
    t_jsurface *s = nullptr;
    if (qtimage_open(name, path, &world, extra) == 0 && world) {
        const int32_t width = world->bounds.right - world->bounds.left;
        const int32_t height = world->bounds.bottom - world->bounds.top;
        const int32_t stride = static_cast<int32_t>(world->rowbytes);
        rux::graphics::premultiply_pixels(world->pixels, width, height, stride);
        // The surface uses the world's pixels in place, not a copy, so the world passes to it and
        // must stay alive until dispose_world is called.
        s = jgraphics_image_surface_create_for_data(world->pixels, JGRAPHICS_FORMAT_ARGB32, width, height, stride,
                                                    dispose_world, world);
        if (!s) qti_gworld_dispose(world);
    } else {
        qti_gworld_dispose(world);
    }
    qti_extra_free(extra);
    return s;
}

const t_fourcc kFileTypes[] = {
    FOURCC('M', 'o', 'o', 'V'), FOURCC('s', 'o', 'o', 'V'), FOURCC('T', 'V', 'e', 'x'), FOURCC('M', 'P', 'G', ' '),
    FOURCC('M', 'P', 'E', 'G'), FOURCC('V', 'f', 'W', ' '), FOURCC('d', 'v', 'c', '!'), FOURCC('F', 'L', 'I', ' '),
    FOURCC('G', 'I', 'F', 'f'), FOURCC('B', 'I', 'N', 'A'), FOURCC('q', 'm', 'e', 'd'), FOURCC('C', 'a', 'c', 'h'),
    FOURCC('S', 'W', 'F', 'L'), FOURCC('R', 'T', 'S', 'P'), FOURCC('S', 'D', 'P', ' '), FOURCC('S', 'w', 'a', 'T'),
    FOURCC('.', 'S', 'M', 'I'), FOURCC('J', 'P', 'E', 'G'), FOURCC('3', 'D', 'M', 'F'), FOURCC('M', 'P', 'G', 'v'),
    FOURCC('M', 'P', 'G', 'x'), FOURCC('B', 'M', 'P', ' '), FOURCC('8', 'B', 'P', 'S'), FOURCC('P', 'N', 'G', 'f'),
    FOURCC('P', 'N', 'G', ' '), FOURCC('q', 'd', 'g', 'x'), FOURCC('q', 't', 'i', 'f'), FOURCC('S', 'G', 'I', ' '),
    FOURCC('T', 'P', 'I', 'C'), FOURCC('T', 'I', 'F', 'F'), FOURCC('F', 'L', 'I', ' '), FOURCC('P', 'I', 'C', 'S'),
    FOURCC('P', 'I', 'C', 'T'), FOURCC('s', 'v', 'g', ' '),
};

}  // namespace

namespace rux::graphics {

// Works in place on 4-byte pixels, scaling the first three bytes by the fourth: a value of 200 at
// alpha 128 gives (25600 + 127) >> 8 = 100. It must run once per buffer, since a second pass would
// darken translucent pixels again.
void premultiply_pixels(unsigned char *data, int32_t width, int32_t height, int32_t stride) {
    if (!data || width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        unsigned char *p = data + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            // Opaque pixels must be skipped, and not just for speed: the shift divides by 256, so
            // 255 at alpha 255 would come out as 65152 >> 8 = 254.
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = a == 0 ? 0 : static_cast<unsigned char>((p[c] * a + 127) >> 8);
        }
    }
}

}  // namespace rux::graphics

extern "C" {

RUX_API t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path) {
    if (!filename) return nullptr;
    char name[MAX_PATH_CHARS];
    // strncpy writes no terminator when the name fills the space, so the next line sets one; a
    // longer name is cut short.
    std::strncpy(name, filename, MAX_PATH_CHARS - 1);
    name[MAX_PATH_CHARS - 1] = 0;

    bool temporary = false;
    if (path > 0) {
        // A picture inside a collective is read from a temporary copy.
        short tmppath = 0;
        char tmpname[MAX_PATH_CHARS] = {0};
        if (path_copytotempfile(path, name, &tmppath, tmpname) != 0) {
            post("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        // From here name and path mean the copy, so the decoder, the importer and the delete at
        // the end all work on it.
        path = tmppath;
        std::memcpy(name, tmpname, sizeof(name));
        temporary = true;
    }

    t_jsurface *s = nullptr;
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) {
        error("jgraphics_image_surface_create_from_file: can't get pathname");
    } else {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(plat::juce_text(full));
        juce::Image decoded = rux::graphics::image_decode_file(file);
        if (decoded.isValid())
            s = jsurface_new_for_image(as_argb(decoded));
        else
            s = fallback_import(name, path);
    }
    // Reached whether or not a surface was made, so a failed load deletes its copy too.
    if (temporary) path_deletefile(name, path);
    return s;
}

// Unlike the file route, the decoded image keeps its own format instead of going through as_argb.
RUX_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen) {
    if (!data || datalen == 0) return nullptr;
    juce::Image decoded = rux::graphics::image_decode(data, static_cast<size_t>(datalen));
    return decoded.isValid() ? jsurface_new_for_image(decoded) : nullptr;
}

// The key joins name and path, so icon.png with path 3 is shared as icon.png_3. Each successful
// call hands the caller one reference to give back with jgraphics_surface_destroy; a failed load
// stores nothing, so the next call tries again.
RUX_API t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path) {
    if (!filename) return nullptr;
    t_symbol *key = gensym((std::string(filename) + "_" + std::to_string(static_cast<int>(path))).c_str());
    if (t_jsurface *s = rux::graphics::surface_table_lookup(key)) return jgraphics_surface_reference(s);
    t_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    if (s) {
        // surface_free takes a surface out of the table only if it has a name; without this the
        // entry would outlast the surface and a later lookup would return a freed pointer.
        s->name = key;
        rux::graphics::surface_table_store(key, s);
    }
    return s;
}

RUX_API void jgraphics_getfiletypes(void *, long *count, t_fourcc **filetypes, char *alloc) {
    if (count) *count = static_cast<long>(sizeof(kFileTypes) / sizeof(kFileTypes[0]));
    // Hands out the static table itself, so the caller must neither free it nor write to it; the
    // zero in alloc goes with that.
    if (filetypes) *filetypes = const_cast<t_fourcc *>(kFileTypes);
    if (alloc) *alloc = 0;
}

}  // extern "C"
