/* Movie utilities: media and file type tables, four-character codes, byte order, track names,
 * types and media, movie files (also in the library's private temporary folder), atom
 * containers and a listing of atoms. The pxm_qtutils_ names are the older forms of some of
 * them. Framework results are 16-bit codes returned sign-extended, 0 for success. The tables
 * answer once the movie framework has started. */
#ifndef PXM_QT_UTILS_H
#define PXM_QT_UTILS_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_qt_types.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

PXM_API long pxm_qt_utils_atomcontainer_new(t_pxm_qt_atomcontainer *container);
PXM_API long pxm_qt_utils_atomcontainer_dispose(t_pxm_qt_atomcontainer container);
/* The double with its eight bytes in reverse order (both do the same). */
PXM_API double pxm_qt_utils_double_NtoB(double d);
PXM_API double pxm_qt_utils_double_BtoN(double d);
/* A symbol of the media-type table gives its code; any other its first four characters,
 * padded with spaces. */
PXM_API uint32_t pxm_qt_utils_sym2mediatype(t_symbol *s);
/* The symbol of the media-type table, else "unknown". */
PXM_API t_symbol *pxm_qt_utils_mediatype2sym(uint32_t type);
/* The code of the file-type table, else 0. */
PXM_API uint32_t pxm_qt_utils_sym2filetype(t_symbol *s);
PXM_API t_symbol *pxm_qt_utils_filetype2sym(uint32_t type);
/* The first four characters, the first most significant; missing ones are 0 bytes. */
PXM_API uint32_t pxm_qt_utils_str2type(const char *s);
/* The four characters and a terminating zero into at least 5 bytes. */
PXM_API void pxm_qt_utils_type2str(uint32_t type, char *out);
/* The media type's symbol, or the media handler's name for a type not in the table. */
PXM_API t_symbol *pxm_qt_utils_tracktype_get(t_pxm_qt_track track);
/* The track's name ('name' user data), or the empty symbol. */
PXM_API t_symbol *pxm_qt_utils_trackname_get(t_pxm_qt_track track);
/* Replaces every name of the track by this one (at most 255 bytes). */
PXM_API long pxm_qt_utils_trackname_set(t_pxm_qt_track track, t_symbol *name);
PXM_API t_pxm_qt_media pxm_qt_utils_trackmedia_get(t_pxm_qt_track track);
/* A new track with a new media of the type: a visual media gets the rectangle's size and
 * volume 0, any other a 0 × 0 track at the volume (256 = full). Null when the type has no
 * media handler or the media cannot be made. */
PXM_API t_pxm_qt_track pxm_qt_utils_trackmedia_add(t_pxm_qt_movie movie, uint32_t mediatype, const t_pxm_qt_rect *rect,
                                                   int16_t volume, long timescale);
/* Inserts the track's whole media at the track start from the media time, at rate 1. */
PXM_API long pxm_qt_utils_trackmedia_close(t_pxm_qt_track track, long trackstart, long mediatime);
/* Disposes the track's media, then the track. */
PXM_API long pxm_qt_utils_trackmedia_dispose(t_pxm_qt_track track);
/* A new empty movie in a new movie file: the name (a full name, a name in the search path, or
 * the empty symbol for a save dialog) becomes the file's name and *path its folder. The file
 * takes its place when it is closed with pxm_qt_utils_moviefile_close. Null on failure. */
PXM_API t_pxm_qt_movie pxm_qt_utils_moviefile_create(t_symbol **name, short *path, long flags,
                                                     t_pxm_qt_storage *storage);
/* Adds the movie to its file and closes the file; disposes the movie in every case. */
PXM_API long pxm_qt_utils_moviefile_close(t_pxm_qt_movie movie, t_pxm_qt_storage storage);
/* A data reference to a new file of the name ("tmp_<unique>.mov" for null) in the library's
 * private temporary folder, made at once and only when no such file exists: 1, else 0. */
PXM_API long pxm_qt_utils_tempfile(const char *name, t_pxm_qt_handle *ref, uint32_t *type);
/* A new empty movie in a new movie file in the private temporary folder: the empty symbol
 * names it "temp<hex>.mov" and *name becomes the name used. */
PXM_API t_pxm_qt_movie pxm_qt_utils_tempmoviefile_create(t_symbol **name, short *path, long flags,
                                                         t_pxm_qt_storage *storage);
/* Posts a listing of the parent atom's children, level by level. */
PXM_API void pxm_qt_utils_iter_atom(t_pxm_qt_atomcontainer container, t_pxm_qt_atom parent);

/* Older names. */
PXM_API uint32_t pxm_qtutils_sym2filetype(t_symbol *s);
PXM_API t_symbol *pxm_qtutils_filetype2sym(uint32_t type);
PXM_API uint32_t pxm_qtutils_sym2mediatype(t_symbol *s);
PXM_API t_symbol *pxm_qtutils_mediatype2sym(uint32_t type);
PXM_API t_symbol *pxm_qtutils_tracktype_get(t_pxm_qt_track track);
PXM_API t_symbol *pxm_qtutils_trackname_get(t_pxm_qt_track track);
PXM_API long pxm_qtutils_trackname_set(t_pxm_qt_track track, t_symbol *name);
PXM_API uint32_t pxm_qtutils_str2type(const char *s);
PXM_API t_pxm_qt_track pxm_qtutils_trackmedia_add(t_pxm_qt_movie movie, uint32_t mediatype, const t_pxm_qt_rect *rect,
                                                  int16_t volume, long timescale);
PXM_API t_pxm_qt_movie pxm_qtutils_moviefile_create(t_symbol **name, short *path, long flags,
                                                    t_pxm_qt_storage *storage);
PXM_API double pxm_qtutils_double_NtoB(double d);
PXM_API double pxm_qtutils_double_BtoN(double d);
PXM_API void pxm_qtutils_type2str(uint32_t type, char *out);
PXM_API long pxm_qtutils_trackmedia_dispose(t_pxm_qt_track track);
PXM_API long pxm_qtutils_trackmedia_close(t_pxm_qt_track track, long trackstart, long mediatime);
PXM_API t_pxm_qt_media pxm_qtutils_trackmedia_get(t_pxm_qt_track track);
/* The storage as the 16-bit number it is (0: none). */
PXM_API long pxm_qtutils_moviefile_close(t_pxm_qt_movie movie, short storage);

PXM_END_DECLS

#endif
