/* Image import: opens a picture file by name and path id, draws it into an off-screen world of
 * 32-bit pixels and hands that world to the caller. The options record chooses the pixel
 * format, the scaling and the time (of the first frame of a movie file). This build decodes
 * PNG, JPEG and GIF pictures through the toolkit's image formats. */
#ifndef RUX_QTIMAGE_H
#define RUX_QTIMAGE_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Scale modes of the options record. */
enum {
    QTI_SCALEMODE_NONE = 0,   /* natural size */
    QTI_SCALEMODE_MATRIX = 1, /* transformed by the matrix */
    QTI_SCALEMODE_RECT = 2,   /* fitted to the rectangle */
    QTI_SCALEMODE_WORLD = 3   /* fitted to the caller's world */
};

/* Pixel formats: 32 is A, R, G, B bytes; the four-character codes name their byte order. */
#define QTI_PIXELFORMAT_ARGB 32
#define QTI_PIXELFORMAT_BGRA 0x42475241 /* 'BGRA' */
#define QTI_PIXELFORMAT_RGBA 0x52474241 /* 'RGBA' */
#define QTI_PIXELFORMAT_ABGR 0x41424752 /* 'ABGR' */

/* A 3 x 3 transformation: entries [0][0], [0][1], [1][0], [1][1], [2][0] and [2][1] are 16.16
 * fixed-point values; the third column is 2.30 fixed point. A point (x, y) becomes
 * (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21). */
typedef struct t_qti_matrix {
    int32_t m[3][3];
} t_qti_matrix;

/* A rectangle: top, left, bottom, right. */
typedef struct t_qti_rect {
    short top, left, bottom, right;
} t_qti_rect;

/* Import options, made by qti_extra_new. */
typedef struct t_qti_extra {
    int32_t scalemode;    /* QTI_SCALEMODE_NONE at creation */
    t_qti_matrix *matrix; /* the identity at creation */
    t_qti_rect *rect;     /* all 0 at creation */
    double time;          /* milliseconds, 0 at creation */
    int32_t flags;        /* 0 at creation; not read */
    int32_t pixelformat;  /* QTI_PIXELFORMAT_ARGB at creation */
} t_qti_extra;

/* An off-screen world: 32-bit pixels in `pixelformat`, rows `rowbytes` apart, straight (not
 * premultiplied) alpha; its bounds are (top, left, bottom, right). */
typedef struct t_qti_gworld {
    t_qti_rect bounds;
    int32_t pixelformat;
    long rowbytes;
    unsigned char *pixels;
} t_qti_gworld;

/* Imports the file into *world: when it holds a world the picture is drawn into it, when it
 * holds null a new world sized to the picture is made, drawn into and stored there (the caller
 * frees it with qti_gworld_dispose). 0, or an error code: -43 a missing file, -50 a bad
 * argument or pixel format, -108 exhausted memory, -2048 a file that is no picture. */
RUX_API long qtimage_open(const char *name, short path, t_qti_gworld **world, t_qti_extra *extra);

/* A new cleared world of that size and pixel format (null when it cannot be made), and its
 * disposal. */
RUX_API t_qti_gworld *qti_gworld_new(short width, short height, int32_t pixelformat);
RUX_API void qti_gworld_dispose(t_qti_gworld *world);

/* The options record. */
RUX_API t_qti_extra *qti_extra_new(void);
RUX_API void qti_extra_free(t_qti_extra *extra);
/* Accessors: 0, or -1 for a null record (or, for the getters, a null out pointer). */
RUX_API long qti_extra_scalemode_get(t_qti_extra *extra, long *mode);
RUX_API long qti_extra_scalemode_set(t_qti_extra *extra, long mode);
RUX_API long qti_extra_matrix_get(t_qti_extra *extra, t_qti_matrix *matrix);
RUX_API long qti_extra_matrix_set(t_qti_extra *extra, const t_qti_matrix *matrix);
RUX_API long qti_extra_rect_get(t_qti_extra *extra, t_qti_rect *rect);
RUX_API long qti_extra_rect_set(t_qti_extra *extra, const t_qti_rect *rect);
RUX_API long qti_extra_time_get(t_qti_extra *extra, double *time);
RUX_API long qti_extra_time_set(t_qti_extra *extra, double time);
RUX_API long qti_extra_flags_get(t_qti_extra *extra, long *flags);
RUX_API long qti_extra_flags_set(t_qti_extra *extra, long flags);
/* Setting the format 0 is refused with -1. */
RUX_API long qti_extra_pixelformat_get(t_qti_extra *extra, long *format);
RUX_API long qti_extra_pixelformat_set(t_qti_extra *extra, long format);

/* Not available on this platform: post that they are missing and answer -1. */
RUX_API long qtimage_getrect(void);
RUX_API long handle2tempfile(void);

RUX_END_DECLS

#endif
