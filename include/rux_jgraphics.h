/* The 2-D drawing interface: graphics contexts, image surfaces, paths, patterns (sources),
 * transforms and text. Coordinates are doubles; angles are radians, 0 along +x and growing
 * clockwise on the screen (y grows downward). */
#ifndef RUX_JGRAPHICS_H
#define RUX_JGRAPHICS_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_jrgba.h"

RUX_BEGIN_DECLS

typedef struct t_rect {
    /* The top-left corner, since y grows downward. The far edges are derived, not stored: with x
       10 and width 30 the right edge is at 40, and the bottom edge is y + height. */
    double x;
    double y;
    double width;
    double height;
} t_rect;

typedef struct t_pt {
    double x;
    double y;
} t_pt;

/* Same two-double layout as t_pt but a separate type, so the compiler rejects a size passed where
   a position is wanted. */
typedef struct t_size {
    double width;
    double height;
} t_size;

/* An affine transform: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0. */
typedef struct t_jmatrix {
    /* The fields go column by column: xx and yx come before xy and yy. A positional initialiser or
       a jgraphics_matrix_init call written row by row would swap the two shear terms. With xx 2,
       yy 3, x0 10 and the others 0, the point (4, 5) maps to (18, 15). */
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
} t_jmatrix;

/* This type and the four below are only declared here, so callers can hold pointers to them but
   cannot allocate, copy or look inside them. Each object comes from a create call and goes back
   through its own destroy call. */
typedef struct t_jgraphics t_jgraphics;
typedef struct t_jsurface t_jsurface;
typedef struct t_jpattern t_jpattern;
typedef struct t_jpath t_jpath;
typedef struct t_jfont t_jfont;

/* jfont_create and jgraphics_select_font_face take the slant before the weight, while
   jbox_fontface_to_weight_slant writes the weight first. Both values are 0 or 1, so swapped
   arguments turn bold into italic without any other sign. */
typedef enum {
    JGRAPHICS_FONT_SLANT_NORMAL = 0,
    JGRAPHICS_FONT_SLANT_ITALIC = 1
} t_jgraphics_font_slant;

typedef enum {
    JGRAPHICS_FONT_WEIGHT_NORMAL = 0,
    JGRAPHICS_FONT_WEIGHT_BOLD = 1
} t_jgraphics_font_weight;

/* Measurements of a font: descent = height - ascent; the two advances are 0. */
typedef struct t_jgraphics_font_extents {
    double ascent;
    double descent;
    double height;
    /* Being 0, it cannot serve as a column width or a bound on a text's width; use
       jgraphics_text_measure for that. */
    double max_x_advance;
    double max_y_advance;
} t_jgraphics_font_extents;

/* Image formats of surfaces. */
typedef enum {
    /* Premultiplied means the colour bytes are already scaled by alpha: pure red at alpha 128 is
       stored with red 128, not 255. Code that writes locked pixels has to do this scaling itself. */
    JGRAPHICS_FORMAT_ARGB32 = 0, /* 32 bits a pixel, premultiplied alpha */
    /* A pixel takes three bytes here and four in ARGB32, so loops over locked pixels should step
       by the returned pixelstride instead of a fixed 4. */
    JGRAPHICS_FORMAT_RGB24 = 1,  /* 24 bits a pixel */
    JGRAPHICS_FORMAT_A8 = 2      /* alpha only */
} t_jgraphics_format;

/* Encodings of jgraphics_write_image_surface_to_filedata. */
typedef enum {
    /* The writing function takes its format as a plain long, so these numbers are the interface
       and the compiler does not check what is passed. */
    JGRAPHICS_FILEFORMAT_PNG = 0,
    JGRAPHICS_FILEFORMAT_JPEG = 1
} t_jgraphics_fileformat;

typedef enum {
    /* With two nested rectangles drawn in the same direction, the winding rule fills the inner one
       too, while the even-odd rule leaves it as a hole because its points are enclosed twice. */
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1
} t_jgraphics_fill_rule;

typedef enum {
    /* For a line from x 10 to x 20 of width 4, butt ends cover 10 to 20. Square ends add half the
       width at each end and cover 8 to 22; round ones add a half circle of radius 2. */
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2
} t_jgraphics_line_cap;

typedef enum {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2
} t_jgraphics_line_join;

typedef enum {
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

typedef enum {
    /* What a pattern shows outside its own area: nothing, copies, mirrored copies, or its edge
       colour carried on. */
    JGRAPHICS_EXTEND_NONE = 0,
    JGRAPHICS_EXTEND_REPEAT = 1,
    JGRAPHICS_EXTEND_REFLECT = 2,
    JGRAPHICS_EXTEND_PAD = 3
} t_jgraphics_extend;

/* The shared pattern that shows transparency (an 8 x 8 checkerboard). */
#define JGRAPHICS_SHARED_CHECKERBOARD 0

/* Called when a surface made over caller memory goes away. */
typedef void (*t_jsurface_freefun)(void *arg);

/* ---- contexts ---- */

RUX_API t_jgraphics *jgraphics_create(t_jsurface *target);
/* Each reference taken here needs its own jgraphics_destroy. */
RUX_API t_jgraphics *jgraphics_reference(t_jgraphics *g);
RUX_API void jgraphics_destroy(t_jgraphics *g);
/* Saves and restores nest, so every save needs a matching jgraphics_restore; otherwise later
   drawing inherits the changed state. */
RUX_API void jgraphics_save(t_jgraphics *g);
RUX_API t_rux_err jgraphics_restore(t_jgraphics *g);
/* The nearest integer, halves rounded up. */
RUX_API int32_t jgraphics_round(double d);

/* ---- colours ---- */

RUX_API void jgraphics_clip_rgba(t_jrgba *rgba);
/* Attribute setters for colours kept as a t_jrgba inside the object. */
RUX_API t_rux_err jgraphics_attr_setrgba(t_object *x, t_object *attr, long argc, t_atom *argv);
RUX_API t_rux_err jgraphics_attr_setrgb_alias(t_object *x, t_object *attr, long argc, t_atom *argv);

/* ---- image surfaces ---- */

RUX_API t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format, int32_t width, int32_t height);
/* The file is named by two arguments, a name and a short path number, not by one full path string. */
RUX_API t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
RUX_API t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
RUX_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen);
RUX_API t_jsurface *jgraphics_image_surface_create_from_resource(const void *module, const char *resname);
/* The pixels stay in the caller's memory, so the block must remain valid until freefun is called
   with freearg. The stride is the distance from one row to the next: an ARGB32 image 100 pixels
   wide needs at least 400 bytes. */
RUX_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, t_jgraphics_format format,
                                                            int32_t width, int32_t height, int32_t stride,
                                                            t_jsurface_freefun freefun, void *freearg);
RUX_API t_jsurface *jgraphics_surface_reference(t_jsurface *s);
RUX_API t_rux_err jgraphics_surface_destroy(t_jsurface *s);
RUX_API void jgraphics_surface_set_device_offset(t_jsurface *s, double x_offset, double y_offset);
RUX_API void jgraphics_surface_get_device_offset(t_jsurface *s, double *x_offset, double *y_offset);
RUX_API int32_t jgraphics_image_surface_get_width(t_jsurface *s);
RUX_API int32_t jgraphics_image_surface_get_height(t_jsurface *s);
RUX_API void jgraphics_image_surface_set_pixel(t_jsurface *s, int32_t x, int32_t y, t_jrgba color);
RUX_API void jgraphics_image_surface_get_pixel(t_jsurface *s, int32_t x, int32_t y, t_jrgba *color);
/* Pixels in the toolkit's order (B, G, R, A in memory for ARGB); null for a rectangle that is not
 * inside the image. */
RUX_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, int32_t x, int32_t y, int32_t width,
                                                         int32_t height, int32_t *linestride,
                                                         int32_t *pixelstride);
/* Takes the pointer that jgraphics_image_surface_lockpixels returned. Between the two calls,
   moving down by row and right by col advances row * linestride + col * pixelstride bytes: with
   strides 400 and 4, two rows down and three pixels right is 812 bytes on. */
RUX_API void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *data);
/* The const pointer is for reading only and goes back through the readonly unlock, not the
   writable one. */
RUX_API const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, int32_t x, int32_t y,
                                                                        int32_t width, int32_t height,
                                                                        int32_t *linestride,
                                                                        int32_t *pixelstride);
RUX_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, const unsigned char *data);
/* Moves a rectangle of pixels by (dx, dy); with a path pointer, stores the uncovered area as a new
 * path that the caller frees with jgraphics_path_destroy. */
RUX_API void jgraphics_image_surface_scroll(t_jsurface *s, int32_t x, int32_t y, int32_t width, int32_t height,
                                            int32_t dx, int32_t dy, t_jpath **path);
RUX_API void jgraphics_image_surface_clear(t_jsurface *s, int32_t x, int32_t y, int32_t width, int32_t height);
/* The source rectangle is in the image and the destination in the context. Their sizes are
   independent: a 100 x 50 source drawn into 200 x 100 comes out at twice its size. */
RUX_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect srcRect, t_rect destRect);
/* Encodes the image as PNG or JPEG into a new block from sysmem_newptr that the caller frees. */
RUX_API void jgraphics_write_image_surface_to_filedata(t_jsurface *surf, long fmt, void **data, long *size);
/* The data of a module's named picture (not to be freed); 0 always, outputs untouched when the
 * module or the name is unknown. */
RUX_API t_rux_err jgraphics_get_resource_data(const void *module, const char *resname, long extcount,
                                              t_symbol **exts, void **data, unsigned long *datasize);
/* The image file types offered in file dialogs (a static list: the caller must not free it). */
RUX_API void jgraphics_getfiletypes(void *dummy, long *count, t_fourcc **filetypes, char *alloc);

/* ---- paths ---- */

RUX_API void jgraphics_new_path(t_jgraphics *g);
/* The copy belongs to the caller, who frees it with jgraphics_path_destroy. It lets a shape be
   kept and added again later with jgraphics_append_path. */
RUX_API t_jpath *jgraphics_copy_path(t_jgraphics *g);
RUX_API void jgraphics_path_destroy(t_jpath *path);
RUX_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path);
RUX_API void jgraphics_close_path(t_jgraphics *g);
RUX_API void jgraphics_path_roundcorners(t_jgraphics *g, double cornerRadius);
RUX_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
RUX_API void jgraphics_move_to(t_jgraphics *g, double x, double y);
/* Offsets count from the current point: from (10, 20), the offset (5, -3) leads to (15, 17), which
   is to the right and up. */
RUX_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
RUX_API void jgraphics_line_to(t_jgraphics *g, double x, double y);
RUX_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
/* The curve starts at the current point and ends at (x3, y3); the first two pairs are control
   points that bend it and usually do not lie on it. */
RUX_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3);
RUX_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                                    double dy3);
/* Runs from angle1 towards growing angles, clockwise on the screen. From 0 to pi/2 it goes from
   (xc + radius, yc) to (xc, yc + radius), the lower right quarter. */
RUX_API void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2);
/* Runs the other way, towards falling angles: from 0 to pi/2 it covers the remaining three
   quarters of the circle. */
RUX_API void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                    double angle2);
RUX_API void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy,
                               double angle1, double angle2);
RUX_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height);
/* jgraphics_ptinroundedrect takes the same pair of oval sizes; give both the same values so that
   the clickable area matches the drawn one. */
RUX_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                         double ovalwidth, double ovalheight);
RUX_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
RUX_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);

/* ---- filling and stroking ---- */

RUX_API void jgraphics_fill(t_jgraphics *g);
/* Keeps the path, which jgraphics_fill would use up. To fill and outline one shape, call this
   first and jgraphics_stroke after it. */
RUX_API void jgraphics_fill_preserve(t_jgraphics *g);
RUX_API void jgraphics_stroke(t_jgraphics *g);
RUX_API void jgraphics_stroke_preserve(t_jgraphics *g);
RUX_API void jgraphics_paint(t_jgraphics *g);
RUX_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);
/* The fast calls take their shape as arguments, so no path has to be built first. */
RUX_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height);
RUX_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double border);
RUX_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double linewidth);

RUX_API void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule fill_rule);
RUX_API t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g);
RUX_API void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap line_cap);
RUX_API t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g);
RUX_API void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join line_join);
RUX_API t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g);
RUX_API void jgraphics_set_line_width(t_jgraphics *g, double width);
RUX_API double jgraphics_get_line_width(t_jgraphics *g);
/* The lengths alternate between drawn and skipped, and offset says how far into the pattern the
   line starts. With the lengths 4 and 2, an offset of 4 starts the line in the gap. */
RUX_API void jgraphics_set_dash(t_jgraphics *g, double *dashes, int32_t numdashes, double offset);

/* ---- hit tests and measurements ---- */

RUX_API long jgraphics_in_fill(t_jgraphics *g, double x, double y);
RUX_API long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2);
/* Writes two opposite corners, not a position and a size: x1 10 and x2 40 mean a width of 30. */
RUX_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2);
RUX_API long jgraphics_ptinrect(t_pt pt, t_rect rect);
RUX_API long jgraphics_ptinroundedrect(t_pt pt, t_rect rect, double ovalwidth, double ovalheight);

/* ---- patterns and sources ---- */

RUX_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha);
RUX_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface);
/* The two points set only the direction and length of the gradient; its colours come from
   jgraphics_pattern_add_color_stop_rgba. */
RUX_API t_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1);
RUX_API t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double radius0, double cx1,
                                                    double cy1, double radius1);
/* The offset is a fraction of the way along the gradient, from 0 to 1: on a linear one from x 0 to
   x 200, a stop at 0.25 lies at x 50. */
RUX_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *pattern, double offset, double red, double green,
                                                   double blue, double alpha);
RUX_API t_jpattern *jgraphics_pattern_reference(t_jpattern *pattern);
RUX_API void jgraphics_pattern_destroy(t_jpattern *pattern);
RUX_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *pattern);
RUX_API void jgraphics_pattern_set_extend(t_jpattern *pattern, t_jgraphics_extend extend);
RUX_API t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *pattern);
RUX_API void jgraphics_pattern_set_matrix(t_jpattern *pattern, const t_jmatrix *matrix);
RUX_API void jgraphics_pattern_get_matrix(t_jpattern *pattern, t_jmatrix *matrix);

RUX_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *source);
RUX_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha);
RUX_API void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *rgba);
RUX_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue);
RUX_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface);
RUX_API void jgraphics_set_source_shared(t_jgraphics *g, long index);
/* Multiplies the components of the current source: alpha 0.8 with an alphascale of 0.5 becomes
   0.4. Use 1 for a component that should stay as it is. */
RUX_API void jgraphics_scale_source_rgba(t_jgraphics *g, double redscale, double greenscale, double bluescale,
                                         double alphascale);
/* Adds to the components instead: alpha 0.8 with an offset of -0.3 becomes 0.5, and 0 leaves a
   component alone. */
RUX_API void jgraphics_translate_source_rgba(t_jgraphics *g, double redoffset, double greenoffset,
                                             double blueoffset, double alphaoffset);

/* ---- matrices ---- */

RUX_API t_jmatrix *jgraphics_matrix_init(t_jmatrix *x, double xx, double yx, double xy, double yy, double x0,
                                         double y0);
/* The init calls overwrite the whole matrix, so they suit uninitialised memory.
   jgraphics_matrix_translate, _scale and _rotate change what is already there and need a matrix
   that has been set. */
RUX_API void jgraphics_matrix_init_identity(t_jmatrix *x);
RUX_API void jgraphics_matrix_init_translate(t_jmatrix *x, double tx, double ty);
RUX_API void jgraphics_matrix_init_scale(t_jmatrix *x, double sx, double sy);
/* A quarter turn (pi/2) takes (1, 0) to (0, 1), which is clockwise because y grows downward. */
RUX_API void jgraphics_matrix_init_rotate(t_jmatrix *x, double radians);
RUX_API void jgraphics_matrix_translate(t_jmatrix *x, double tx, double ty);
RUX_API void jgraphics_matrix_scale(t_jmatrix *x, double sx, double sy);
RUX_API void jgraphics_matrix_rotate(t_jmatrix *x, double radians);
/* Works in place and answers nothing, so a caller cannot learn of a failure. A matrix whose xx *
   yy - xy * yx is 0, such as a scale by 0, has no inverse; check for that first. */
RUX_API void jgraphics_matrix_invert(t_jmatrix *x);
/* The order of a and b matters: moving by 10 and then doubling takes x 1 to 22, while doubling
   first gives 12. */
RUX_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b);
/* x and y are both input and output. With xx 2, x0 5 and xy 0, an x of 3 is replaced by 11; keep a
   copy if the old point is still needed. */
RUX_API void jgraphics_matrix_transform_point(const t_jmatrix *matrix, double *x, double *y);

/* ---- the user transform of a context ---- */

RUX_API void jgraphics_translate(t_jgraphics *g, double tx, double ty);
RUX_API void jgraphics_scale(t_jgraphics *g, double sx, double sy);
RUX_API void jgraphics_rotate(t_jgraphics *g, double angle);
RUX_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *matrix);
/* Replaces the context's transform, whereas jgraphics_transform combines the new matrix with the
   current one. To change it for a while, read it with jgraphics_get_matrix first and set it back
   afterwards. */
RUX_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *matrix);
RUX_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *matrix);
RUX_API void jgraphics_identity_matrix(t_jgraphics *g);
/* Converts the point in place; jgraphics_device_to_user is the reverse, for instance to bring a
   device position back into drawing coordinates. */
RUX_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
RUX_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);

/* ---- text ---- */

/* The factor every font size is multiplied by: 1. */
RUX_API double jgraphics_getfontscale(void);
/* 1 when text can be drawn antialiased onto a transparent background (native text rendering
 * off), else 0. */
RUX_API int32_t jgraphics_system_canantialiastexttotransparentbg(void);
RUX_API void jgraphics_select_font_face(t_jgraphics *g, const char *family, t_jgraphics_font_slant slant,
                                        t_jgraphics_font_weight weight);
RUX_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *jfont);
RUX_API void jgraphics_set_font_size(t_jgraphics *g, double size);
RUX_API void jgraphics_set_underline(t_jgraphics *g, char underline);
RUX_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
/* Measures with the font selected in the context, so choose the face and size before calling it. */
RUX_API void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height);
RUX_API void jgraphics_text_measure_wrapped(t_jgraphics *g, const char *utf8, double wrapwidth,
                                            long includewhitespace, double *width, double *height,
                                            long *numlines);
/* One line of text with its baseline starting at the current point; the path and the current
 * point stay as they are. */
RUX_API void jgraphics_show_text(t_jgraphics *g, const char *utf8);

RUX_END_DECLS

#endif
