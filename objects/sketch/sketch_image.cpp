// The "sketch_image" class: a picture in a sketch bitmap, made blank, read from a file or copied
// from a sketch or another image; its pixel messages and native access.
#include <cstring>

#include "objects/sketch/sketch_image.h"
#include "rux_attr.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qtimage.h"

namespace rux::sketch {

namespace {

// Keeps a picture as a bitmap with 4 bytes per pixel and gives it messages to read, set and clear
// pixels. A picture comes in by three routes: sketch_image_blank makes a black one,
// sketch_image_readfile decodes a file, and sketch_image_from_object copies another object's
// bitmap. Each route frees the old bitmap when it installs a new one, so the object owns exactly
// the one in x->bitmap, and width and height are kept beside it. The class pointer here stays null
// until sketch_image_initclass succeeds, which must happen before objects are made.
t_class *g_image = nullptr;

// Accepts an optional file name or source object, then an optional width and height. The size
// serves for a blank picture; a file or source that yields a picture brings its own.
void *sketch_image_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_sketch_image *>(object_alloc(g_image));
    if (!x) return nullptr;
    x->width = x->height = 32;
    t_symbol *file = nullptr;
    t_object *source = nullptr;
    long first = 0;
    if (ac >= 1 && atom_gettype(av) == A_SYM) {
        file = atom_getsym(av);
        first = 1;
    } else if (ac >= 1 && atom_gettype(av) == A_OBJ) {
        source = obj_arg(ac, av, 0);
        first = 1;
    }
    if (ac > first) {
        const long w = atom_getlong(av + first);
        // One number makes a square: "64" gives 64 by 64, and "64 48" gives 64 by 48. Values below
        // 1 are raised to 1.
        const long h = ac > first + 1 ? atom_getlong(av + first + 1) : w;
        x->width = static_cast<int32_t>(w < 1 ? 1 : w);
        x->height = static_cast<int32_t>(h < 1 ? 1 : h);
    }
    // first is 1 with no file only when the first atom was an object.
    if (first == 1 && !file) sketch_image_from_object(x, source);
    else if (file) sketch_image_readfile(x, file);
    else sketch_image_blank(x);
    return x;
}

void image_free(t_sketch_image *x) {
    sketch_dib_free(x->bitmap);
    x->bitmap = nullptr;
}

// Answers width, then height, in an array that atom_alloc_array provides or accepts from the
// caller.
t_rux_err size_get(t_sketch_image *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, x->width);
    // A caller's own array may hold just one atom, and then the height is left out.
    if (*ac > 1) atom_setlong(*av + 1, x->height);
    return RUX_ERR_NONE;
}

// Changing the size starts a new black picture; the old pixels are neither scaled nor kept. A
// single value sets both sides.
t_rux_err size_set(t_sketch_image *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    x->width = atom_getlong(av);
    x->height = ac >= 2 ? atom_getlong(av + 1) : x->width;
    sketch_image_blank(x);
    return RUX_ERR_NONE;
}

void image_read(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1) return;
    sketch_image_readfile(x, sym_arg(ac, av, 0));
}

// The returned structure is part of the object and is refilled by each call. It describes the
// current bitmap, so it is out of date once the picture is replaced.
t_sketch_native *image_getnative(t_sketch_image *x) {
    sketch_dib_native(x->bitmap, &x->native);
    return &x->native;
}

void *image_getpixel(t_sketch_image *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // Opaque black is the answer if the read stores nothing. The result goes back through rv, so
    // the return value is not used.
    float c[4] = {0, 0, 0, 1};
    sketch_dib_read_pixel(x->bitmap, long_arg(ac, av, 0), long_arg(ac, av, 1), c);
    const double out[4] = {c[0], c[1], c[2], c[3]};
    answer_floats(rv, out, 4);
    return nullptr;
}

// Takes x, y, then red, green, blue and alpha; without an alpha the pixel is opaque.
void image_setpixel(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    const float c[4] = {static_cast<float>(float_arg(ac, av, 2)), static_cast<float>(float_arg(ac, av, 3)),
                        static_cast<float>(float_arg(ac, av, 4)), static_cast<float>(float_arg(ac, av, 5, 1))};
    sketch_dib_write_pixel(x->bitmap, long_arg(ac, av, 0), long_arg(ac, av, 1), c);
}

void image_clear(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    const float c[4] = {static_cast<float>(float_arg(ac, av, 0)), static_cast<float>(float_arg(ac, av, 1)),
                        static_cast<float>(float_arg(ac, av, 2)), static_cast<float>(float_arg(ac, av, 3, 1))};
    sketch_dib_fill(c, x->bitmap);
}

// A bitmap of an imported picture: pixels A, R, G, B, rows from the top.
HBITMAP sketch_image_from_picture(const t_qti_gworld *w) {
    // The bounds need not start at 0, so the size is the difference of the edges.
    const long width = w->bounds.right - w->bounds.left, height = w->bounds.bottom - w->bounds.top;
    HBITMAP b = sketch_dib_new(width, height);
    Geometry g;
    if (!b || !w->pixels || !sketch_dib_geometry(b, &g)) return b;
    for (int32_t y = 0; y < g.height; ++y) {
        // Rows are stepped by rowbytes, not by width * 4, since a row may end in padding. The cast
        // makes the product pointer-sized before it can overflow.
        const unsigned char *in = w->pixels + static_cast<ptrdiff_t>(y) * w->rowbytes;
        // The picture has alpha first, while the bitmap has it last, at byte 3, so the four bytes
        // of a pixel are written in reverse.
        sketch_row_reversed(in, g.row(y), g.width);
    }
    return b;
}

}  // namespace

t_class *sketch_image_class() { return g_image; }

// Makes an opaque black picture of the current width and height, which callers must set first. If
// it fails, x->bitmap is null.
void sketch_image_blank(t_sketch_image *x) {
    sketch_dib_free(x->bitmap);
    x->bitmap = sketch_dib_new(x->width, x->height);
    if (!x->bitmap) {
        error("sketch_image: could not create image");
        return;
    }
    const float black[4] = {0, 0, 0, 1};
    sketch_dib_fill(black, x->bitmap);
}

// Takes ownership of b and adopts its size. b must not be the bitmap already held, since that one
// is freed first.
void sketch_image_replace(t_sketch_image *x, HBITMAP b) {
    sketch_dib_free(x->bitmap);
    x->bitmap = b;
    x->width = static_cast<int32_t>(sketch_dib_width(b));
    x->height = static_cast<int32_t>(sketch_dib_height(b));
}

void sketch_image_readfile(t_sketch_image *x, t_symbol *name) {
    const char *text = name && name->name ? name->name : "";
    char path_name[MAX_PATH_CHARS];
    std::strncpy(path_name, text, sizeof path_name - 1);
    // strncpy adds no terminator when the name fills the buffer.
    path_name[sizeof path_name - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    // An empty name is refused without a search. On either failure the current picture stays as it
    // was.
    if (!*text || locatefile_extended(path_name, &path, &type, nullptr, 0) != 0) {
        error("sketch_image: can't find file %s", text);
        return;
    }
    t_qti_extra *extra = qti_extra_new();
    if (extra) qti_extra_flags_set(extra, 2);
    t_qti_gworld *world = nullptr;
    const long err = qtimage_open(path_name, path, &world, extra);
    if (err == -108) error("sketch_image: not enough memory to open %s", text);
    else if (err != 0) error("sketch_image: %s error %d opening file", text, static_cast<int>(err));  // codes are small
    if (extra) qti_extra_free(extra);
    // The picture itself, not the error code, decides what happens next. It must be converted
    // before it is disposed of, because the conversion reads its pixels.
    if (world) {
        sketch_image_replace(x, sketch_image_from_picture(world));
        qti_gworld_dispose(world);
    } else if (!x->bitmap) {
        sketch_image_blank(x);
    }
}

// Returns 0 when the picture was copied, and -1 when there was no usable source or no new bitmap.
long sketch_image_from_object(t_sketch_image *x, t_object *source) {
    t_sketch *sketch = nullptr;
    t_sketch_image *image = nullptr;
    HBITMAP src = source_bitmap(source, &sketch, &image);
    // Copying an image onto itself must stop here, because making the blank below would free the
    // bitmap being read.
    if (image == x && x->bitmap) return 0;
    Geometry s;
    if (!src || !sketch_dib_geometry(src, &s)) {
        sketch_image_blank(x);
        return -1;
    }
    const bool doubled = sketch && sketch_fsaa(sketch);
    // A sketch with fsaa holds twice the size, so 640 by 480 becomes 320 by 240. The size is set
    // before sketch_image_blank, which reads it.
    x->width = doubled ? s.width / 2 : s.width;
    x->height = doubled ? s.height / 2 : s.height;
    sketch_image_blank(x);
    Geometry d;
    if (!sketch_dib_geometry(x->bitmap, &d)) return -1;
    for (int32_t y = 0; y < d.height; ++y) {
        unsigned char *out = d.row(y);
        if (doubled) {
            const unsigned char *in = s.row(2 * y);
            // Rows are stored bottom first, so the next row down the picture lies one rowbytes
            // earlier in memory.
            const ptrdiff_t down = -static_cast<ptrdiff_t>(s.rowbytes);
            for (int32_t i = 0; i < d.width; ++i, in += 8, out += 4) {
                // Averages a 2 by 2 block for each colour byte, rounding down: 10, 20, 30 and 41
                // add up to 101 and give 25. The sum is made in int, so four bytes of 255 do not
                // overflow.
                for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>((in[c] + in[4 + c] + in[down + c] + in[down + 4 + c]) >> 2);
                out[3] = 255;
            }
        } else {
            std::memcpy(out, s.row(y), static_cast<size_t>(d.width) * 4);
            // Pixels from a sketch are made opaque, while a copy of another image keeps its alpha.
            if (sketch)
                for (int32_t i = 0; i < d.width; ++i) out[4 * i + 3] = 255;
        }
    }
    return 0;
}

// Registers the class once. If class_new fails, g_image stays null and a later call tries again.
void sketch_image_initclass() {
    if (g_image) return;
    t_class *c =
        class_new("sketch_image", m(sketch_image_new), m(image_free), sizeof(t_sketch_image), nullptr, A_GIMME, 0);
    if (!c) return;
    class_addattr(c, attribute_new("size", gensym("long"), 0, m(size_get), m(size_set)));
    class_addmethod(c, m(image_read), "read", A_GIMME, 0);
    class_addmethod(c, m(image_getnative), "getnative", A_CANT, 0);
    class_addmethod(c, m(image_getpixel), "getpixel", A_GIMMEBACK, 0);
    class_addmethod(c, m(image_setpixel), "setpixel", A_GIMME, 0);
    class_addmethod(c, m(image_clear), "clear", A_GIMME, 0);
    sketch_image_edit_setup(c);
    sketch_image_matrix_setup(c);
    class_register(syms().nobox, c);
    // Set last, so sketch_image_class returns the class only when its messages are complete and it
    // is registered.
    g_image = c;
}

}  // namespace rux::sketch
