// Image import through the toolkit's picture decoders (PNG, JPEG, GIF), with the options of the
// movie framework's importer: pixel format, scale mode, matrix, rectangle and time. A picture
// has one frame, so the time changes nothing.
#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "rux_path.h"
#include "rux_qtimage.h"
#include "rux_textprefs.h"
#include "rux_sysmem.h"
#include "graphics/pictures/image_decode.h"
#include "platform/plat_text.h"
#include "post.h"

namespace {

// Failure results of qtimage_open, next to 0 for success and whatever path_copytotempfile reports.
// The qti_extra accessors further down do not use them: they return a plain -1.
const long kFileNotFound = -43;
const long kParamErr = -50;
const long kMemFull = -108;
const long kNoPicture = -2048;

// Byte positions of alpha, red, green and blue in a pixel of the format; false for others.
bool byte_order(int32_t format, int order[4]) {
    // The array is indexed by channel, not by position: order[0] is where alpha lies, order[1]
    // red, order[2] green, order[3] blue. For BGRA it is 3, 2, 1, 0, so red is read from byte 2.
    // An unknown format leaves the array unset, so callers must test the result before using it.
    switch (format) {
    case QTI_PIXELFORMAT_ARGB: order[0] = 0, order[1] = 1, order[2] = 2, order[3] = 3; return true;
    case QTI_PIXELFORMAT_BGRA: order[0] = 3, order[1] = 2, order[2] = 1, order[3] = 0; return true;
    case QTI_PIXELFORMAT_RGBA: order[0] = 3, order[1] = 0, order[2] = 1, order[3] = 2; return true;
    case QTI_PIXELFORMAT_ABGR: order[0] = 0, order[1] = 3, order[2] = 2, order[3] = 1; return true;
    default: return false;
    }
}

// Reads a 16.16 fixed-point number: 0x10000 gives 1.0, 0x8000 gives 0.5.
double fixed(int32_t v) { return v / 65536.0; }

// The world's pixels as a premultiplied toolkit image, and back.
juce::Image world_image(const t_qti_gworld *w, const int order[4]) {
    const int width = w->bounds.right - w->bounds.left, height = w->bounds.bottom - w->bounds.top;
    juce::Image img(juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData data(img, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by rowbytes, not by width * 4, so a world whose rows are padded is
            // read correctly too.
            const unsigned char *p = w->pixels + y * w->rowbytes + x * 4;
            // The colour constructor takes red, green, blue and then alpha, which is why order[0]
            // comes last. Setting the pixel premultiplies it for the ARGB image.
            data.setPixelColour(x, y, juce::Colour(p[order[1]], p[order[2]], p[order[3]], p[order[0]]));
        }
    return img;
}

void store_image(const juce::Image &img, t_qti_gworld *w, const int order[4]) {
    // The loops run over the world's bounds, so the image must be at least that large; the canvas
    // from world_image has exactly that size.
    const int width = w->bounds.right - w->bounds.left, height = w->bounds.bottom - w->bounds.top;
    // The cast only satisfies the constructor; the mode is readOnly, so the image stays unchanged.
    juce::Image::BitmapData data(const_cast<juce::Image &>(img), juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            juce::Colour c = data.getPixelColour(x, y);  // straight alpha
            unsigned char *p = w->pixels + y * w->rowbytes + x * 4;
            p[order[0]] = c.getAlpha();
            p[order[1]] = c.getRed();
            p[order[2]] = c.getGreen();
            p[order[3]] = c.getBlue();
        }
}

// The picture's box in the world and the transform that draws it there.
struct Placement {
    // Sizes a world that has to be made. A given world keeps its size, and what falls outside it
    // is clipped.
    juce::Rectangle<int> box;
    juce::AffineTransform transform;
};

// Starts from the picture at its natural size at the origin and changes that only when a scale
// mode comes with the data it needs. Matrix mode without a matrix, world mode without a given
// world, or an unknown mode therefore draws the picture unscaled.
Placement place(const juce::Image &picture, const t_qti_extra *extra, const t_qti_gworld *given) {
    const float w = static_cast<float>(picture.getWidth()), h = static_cast<float>(picture.getHeight());
    Placement p{juce::Rectangle<int>(0, 0, picture.getWidth(), picture.getHeight()), {}};
    auto fit = [&](juce::Rectangle<int> r) {
        // Scaling comes before moving, or the offset would be scaled as well. A 200 x 100 picture
        // fitted to a 100 x 50 box at (10, 20) is halved, so its corner (200, 100) goes to (100,
        // 50) and then to (110, 70).
        p.box = r;
        p.transform = juce::AffineTransform::scale(r.getWidth() / w, r.getHeight() / h)
                          .translated(static_cast<float>(r.getX()), static_cast<float>(r.getY()));
    };
    if (!extra) return p;
    if (extra->scalemode == QTI_SCALEMODE_MATRIX && extra->matrix) {
        // The matrix keeps its translation in the third row while the toolkit takes x' = a*x + b*y
        // + c row by row, so the indices are transposed here. An m[2][0] of 0xA0000 moves the
        // picture 10 pixels right. The third column is not read.
        const t_qti_matrix &m = *extra->matrix;
        p.transform = juce::AffineTransform(static_cast<float>(fixed(m.m[0][0])), static_cast<float>(fixed(m.m[1][0])),
                                            static_cast<float>(fixed(m.m[2][0])), static_cast<float>(fixed(m.m[0][1])),
                                            static_cast<float>(fixed(m.m[1][1])), static_cast<float>(fixed(m.m[2][1])));
        // Rounded outwards so that no partly covered pixel is lost: a side of 3 scaled by 0.5 ends
        // at 1.5 and gets 2 pixels.
        p.box = juce::Rectangle<float>(0, 0, w, h).transformedBy(p.transform).getSmallestIntegerContainer();
    } else if (extra->scalemode == QTI_SCALEMODE_RECT && extra->rect) {
        const t_qti_rect &r = *extra->rect;
        fit(juce::Rectangle<int>(r.left, r.top, r.right - r.left, r.bottom - r.top));
    } else if (extra->scalemode == QTI_SCALEMODE_WORLD && given) {
        // Starts at 0, 0 and not at the bounds' corner, because world_image maps that corner to
        // the canvas origin.
        fit(juce::Rectangle<int>(0, 0, given->bounds.right - given->bounds.left,
                                 given->bounds.bottom - given->bounds.top));
    }
    return p;
}

// Decodes the file, draws it into the world and writes the pixels back. `*world` is both input and
// output: null asks for a new world, which the caller then owns and frees with qti_gworld_dispose.
// It must therefore be initialised before the call. On every error return it is left as it was.
long import_file(const std::string &full, t_qti_gworld **world, const t_qti_extra *extra, int32_t format) {
    int order[4];
    if (!byte_order(format, order)) return kParamErr;
    juce::File file(plat::juce_text(full.c_str()));
    if (!file.existsAsFile()) return kFileNotFound;
    juce::Image picture = rux::graphics::image_decode_file(file);
    if (!picture.isValid()) return kNoPicture;
    t_qti_gworld *given = *world;
    Placement p = place(picture, extra, given);
    t_qti_gworld *target = given;
    if (!target) {
        // A world of the picture's box, moved to the origin and at least one pixel each way. Its
        // sides are 16-bit numbers: a larger box makes no world, as memory that runs out makes none
        // (a world cut to 32767 pixels lost the rest of the picture without a word).
        const int right = std::max(1, p.box.getRight()), bottom = std::max(1, p.box.getBottom());
        // The sides reach from the origin to the box's far edges, so a box 100 wide at x 10 needs
        // 110 columns. One ending left of the origin still gets one column.
        if (right > SHRT_MAX || bottom > SHRT_MAX) return kMemFull;
        target = qti_gworld_new(static_cast<short>(right), static_cast<short>(bottom), format);
        if (!target) return kMemFull;
        *world = target;
    }
    // The canvas starts with the world's present pixels, so the picture is blended over them; a
    // new world is cleared and starts transparent.
    juce::Image canvas = world_image(target, order);
    {
        // The inner scope ends the graphics context, and with it the drawing, before store_image
        // reads the canvas.
        juce::Graphics g(canvas);
        g.drawImageTransformed(picture, p.transform, false);
    }
    store_image(canvas, target, order);
    // In the formats of the movie framework's own byte orders, a picture without a real alpha
    // channel is opaque.
    if (format != QTI_PIXELFORMAT_ARGB && format != QTI_PIXELFORMAT_BGRA) return 0;
    // One pixel with non-zero alpha settles it and stops both loops. A picture whose alpha channel
    // is zero throughout counts as having none.
    bool alpha_real = false;
    if (picture.hasAlphaChannel()) {
        juce::Image::BitmapData data(picture, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < picture.getHeight() && !alpha_real; ++y)
            for (int x = 0; x < picture.getWidth() && !alpha_real; ++x)
                alpha_real = data.getPixelColour(x, y).getAlpha() != 0;
    }
    // Sets the alpha byte over the whole world, including pixels the picture did not cover; the
    // colour bytes stay.
    if (!alpha_real) {
        const int width = target->bounds.right - target->bounds.left;
        const int height = target->bounds.bottom - target->bounds.top;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) target->pixels[y * target->rowbytes + x * 4 + order[0]] = 255;
    }
    return 0;
}

}  // namespace

extern "C" {

// Makes a cleared, and so fully transparent, world of two blocks: the record and its pixels. Null
// for a side below 1, an unknown format or lack of memory. `order` is filled only to test the
// format.
RUX_API t_qti_gworld *qti_gworld_new(short width, short height, int32_t pixelformat) {
    int order[4];
    if (width <= 0 || height <= 0 || !byte_order(pixelformat, order)) return nullptr;
    auto *w = reinterpret_cast<t_qti_gworld *>(sysmem_newptrclear(sizeof(t_qti_gworld)));
    if (!w) return nullptr;
    w->bounds = {0, 0, height, width};
    w->pixelformat = pixelformat;
    w->rowbytes = static_cast<long>(width) * 4;
    // Widened before multiplying: the largest world, 32767 by 32767, takes 4,294,705,156 bytes,
    // more than a signed 32-bit long holds.
    w->pixels = reinterpret_cast<unsigned char *>(sysmem_newptrclear(static_cast<t_ptr_size>(w->rowbytes) * height));
    if (!w->pixels) {
        sysmem_freeptr(w);
        return nullptr;
    }
    return w;
}

RUX_API void qti_gworld_dispose(t_qti_gworld *world) {
    if (!world) return;
    // Pixels go first, since their pointer lives in the record.
    sysmem_freeptr(world->pixels);
    sysmem_freeptr(world);
}

RUX_API long qtimage_open(const char *name, short path, t_qti_gworld **world, t_qti_extra *extra) {
    if (!name || !world) return kParamErr;
    // A given world must hold its pixels in this format too, because its own pixelformat field is
    // not consulted.
    int32_t format = extra ? extra->pixelformat : QTI_PIXELFORMAT_ARGB;
    char leaf[MAX_PATH_CHARS];
    strncpy_zero(leaf, name, sizeof(leaf));
    bool temporary = false;
    if (path > 0) {
        // A file inside a collective is read from a temporary copy.
        short temppath = 0;
        char tempname[MAX_PATH_CHARS] = {0};
        if (short err = path_copytotempfile(path, leaf, &temppath, tempname)) return err;
        // From here path and leaf name the copy, so the deletion below removes that and not the
        // original.
        path = temppath;
        strncpy_zero(leaf, tempname, sizeof(leaf));
        temporary = true;
    }
    char full[MAX_PATH_CHARS];
    long result = path_topotentialname(path, leaf, full, 0) == 0 ? import_file(full, world, extra, format) : kFileNotFound;
    // Runs whether or not the import succeeded, and leaves its result unchanged.
    if (temporary) path_deletefile(leaf, path);
    return result;
}

RUX_API t_qti_extra *qti_extra_new(void) {
    auto *x = reinterpret_cast<t_qti_extra *>(sysmem_newptrclear(sizeof(t_qti_extra)));
    if (!x) return nullptr;
    x->matrix = reinterpret_cast<t_qti_matrix *>(sysmem_newptrclear(sizeof(t_qti_matrix)));
    x->rect = reinterpret_cast<t_qti_rect *>(sysmem_newptrclear(sizeof(t_qti_rect)));
    if (!x->matrix || !x->rect) {
        qti_extra_free(x);
        return nullptr;
    }
    // The identity matrix: the two scales are 1.0 in 16.16, but the corner is 1.0 in 2.30, hence
    // 0x40000000.
    x->matrix->m[0][0] = x->matrix->m[1][1] = 0x10000;
    x->matrix->m[2][2] = 0x40000000;
    x->pixelformat = QTI_PIXELFORMAT_ARGB;
    return x;
}

// The matrix and rectangle belong to the record and go with it. The setters copy values into them,
// so a caller's own structures are never freed here.
RUX_API void qti_extra_free(t_qti_extra *extra) {
    if (!extra) return;
    sysmem_freeptr(extra->matrix);
    sysmem_freeptr(extra->rect);
    sysmem_freeptr(extra);
}

RUX_API long qti_extra_scalemode_get(t_qti_extra *extra, long *mode) {
    if (!extra || !mode) return -1;
    *mode = extra->scalemode;
    return 0;
}

// The mode is stored unchecked. Setting a matrix or rectangle does not select its mode, so this
// call is needed as well for either to take effect.
RUX_API long qti_extra_scalemode_set(t_qti_extra *extra, long mode) {
    if (!extra) return -1;
    extra->scalemode = static_cast<int32_t>(mode);
    return 0;
}

RUX_API long qti_extra_matrix_get(t_qti_extra *extra, t_qti_matrix *matrix) {
    if (!extra || !matrix || !extra->matrix) return -1;
    *matrix = *extra->matrix;
    return 0;
}

RUX_API long qti_extra_matrix_set(t_qti_extra *extra, const t_qti_matrix *matrix) {
    if (!extra || !matrix || !extra->matrix) return -1;
    *extra->matrix = *matrix;
    return 0;
}

RUX_API long qti_extra_rect_get(t_qti_extra *extra, t_qti_rect *rect) {
    if (!extra || !rect || !extra->rect) return -1;
    *rect = *extra->rect;
    return 0;
}

RUX_API long qti_extra_rect_set(t_qti_extra *extra, const t_qti_rect *rect) {
    if (!extra || !rect || !extra->rect) return -1;
    *extra->rect = *rect;
    return 0;
}

RUX_API long qti_extra_time_get(t_qti_extra *extra, double *time) {
    if (!extra || !time) return -1;
    *time = extra->time;
    return 0;
}

// Kept only for qti_extra_time_get; the import does not read it.
RUX_API long qti_extra_time_set(t_qti_extra *extra, double time) {
    if (!extra) return -1;
    extra->time = time;
    return 0;
}

RUX_API long qti_extra_flags_get(t_qti_extra *extra, long *flags) {
    if (!extra || !flags) return -1;
    *flags = extra->flags;
    return 0;
}

RUX_API long qti_extra_flags_set(t_qti_extra *extra, long flags) {
    if (!extra) return -1;
    extra->flags = static_cast<int32_t>(flags);
    return 0;
}

RUX_API long qti_extra_pixelformat_get(t_qti_extra *extra, long *format) {
    if (!extra || !format) return -1;
    *format = extra->pixelformat;
    return 0;
}

// Only zero is refused here. Any other unsupported format is stored and makes qtimage_open return
// kParamErr later.
RUX_API long qti_extra_pixelformat_set(t_qti_extra *extra, long format) {
    if (!extra || format == 0) return -1;
    extra->pixelformat = static_cast<int32_t>(format);
    return 0;
}

RUX_API long qtimage_getrect(void) {
    post_bug("qtimage_getrect: need to fix for windows");
    return -1;
}

RUX_API long handle2tempfile(void) {
    post_bug("handle2tempfile: needs to be done for windows");
    return -1;
}

}  // extern "C"
