/* The movie framework's references as pxmlib's movie interface passes them: movies, tracks,
 * media, data references, offscreen worlds, components and their instances, atom containers
 * (opaque pointers), atoms, movie-file storages (small numbers, 0 for none), rectangles of four
 * 16-bit values and the pixel map of an offscreen world. Four-character codes are 32-bit values
 * whose first character is the most significant byte. */
#ifndef PXM_QT_TYPES_H
#define PXM_QT_TYPES_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

typedef struct t_pxm_qt_movie_rec *t_pxm_qt_movie;
typedef struct t_pxm_qt_track_rec *t_pxm_qt_track;
typedef struct t_pxm_qt_media_rec *t_pxm_qt_media;
typedef struct t_pxm_qt_handle_rec *t_pxm_qt_handle;
typedef struct t_pxm_qt_gworld_rec *t_pxm_qt_gworld;
typedef const struct t_pxm_qt_component_rec *t_pxm_qt_component;
typedef struct t_pxm_qt_instance_rec *t_pxm_qt_instance;
typedef struct t_pxm_qt_atomcontainer_rec *t_pxm_qt_atomcontainer;
/* An atom of a container; 0 names the container itself as a parent. */
typedef int32_t t_pxm_qt_atom;
/* An open movie file (1 .. 32767), 0 for none. */
typedef intptr_t t_pxm_qt_storage;

/* Rows are the vertical coordinate. */
typedef struct t_pxm_qt_rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} t_pxm_qt_rect;

/* The pixels of an offscreen world. Row bytes: the low 14 bits, 0x8000 marks a pixel map.
 * Pixel format 0x20: 32 bits, bytes alpha, red, green, blue in memory; '2vuy': 16 bits, U,Y,V,Y
 * for each two pixels. */
typedef struct t_pxm_qt_pixmap {
    void *baseaddr;
    int16_t rowbytes;
    t_pxm_qt_rect bounds;
    int16_t pmversion;
    int16_t packtype;
    int32_t packsize;
    int32_t hres; /* 16.16 */
    int32_t vres;
    int16_t pixeltype;
    int16_t pixelsize;
    int16_t cmpcount;
    int16_t cmpsize;
    uint32_t pixelformat;
    void *pmtable;
    void *pmext;
} t_pxm_qt_pixmap;

PXM_END_DECLS

#endif
