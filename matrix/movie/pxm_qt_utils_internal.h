// The movie utilities that only the movie code itself calls.
#pragma once

#include <cstdint>
#include <string>

#include "pxm_object.h"
#include "pxm_qt_types.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_fileformat.h"
#include "rux_types.h"

namespace pxm {

// Interns the media-type and file-type symbols; the tables answer from then on.
void qt_utils_gensymbols();
// The save dialog the movie code asks (the form of saveasdialog_extended: 0 when a name was
// chosen). Tests put one of their own in its place; the call answers the one replaced (null
// restores the runtime's).
using SaveDialogFn = short (*)(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes);
SaveDialogFn qt_savedialog_set(SaveDialogFn fn);
short qt_savedialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes);
// The full native name of a name in a folder; empty when it cannot be made.
std::string qt_fullname(short path, const char *name);
// The full native name of the file a writer was given the name of: a name in its folder; a full
// name as it is, its folder missing too (its writer then says the folder is missing) instead of a
// name inside the default folder; any other name in the default folder. `folder` and `file`
// (MAX_PATH_CHARS bytes) are the folder (the default one for a full name whose folder is
// missing) and the file's own name.
std::string qt_writename(const char *given, short *folder, char *file);
// pxm_qt_utils_file_exchange, telling in *swapped whether the flat file took file A's place
// (a failed swap is posted and still answers 0).
t_pxm_result qt_utils_file_swap(void *x, t_pxm_qt_handle refa, uint32_t typea, t_pxm_qt_handle flat,
                                uint32_t flattype, bool *swapped);

}  // namespace pxm

extern "C" {

// The media type of the track's media as a four-letter symbol.
t_symbol *pxm_qt_utils_mediatypecode_get(t_pxm_qt_track track);
// A data reference from a name: the empty symbol asks with a save dialog ("untitled.mov"), a
// full name or a name in the default path is taken as it is; *name becomes the file name and
// *path its folder. 0 or 'EROR'.
t_pxm_result pxm_qt_utils_dataref_fromname(t_symbol **name, short *path, t_pxm_qt_handle *ref, uint32_t *type);
// Puts the flat file in the place of file A: 0, or 'EROR' when a reference names no file.
t_pxm_result pxm_qt_utils_file_exchange(void *x, t_pxm_qt_handle refa, uint32_t typea, t_pxm_qt_handle flat,
                                        uint32_t flattype);
// A data reference to a new file "mtf_<n>.tmp" in the private temporary folder: 0 or the
// framework's code; -1 when the given reference names no file or the folder is missing.
long pxm_qt_tempdataref_new(t_pxm_qt_handle *out, t_pxm_qt_handle file);
// One level of the atom listing.
void pxm_qt_utils_iter_atom_level(t_pxm_qt_atomcontainer container, t_pxm_qt_atom parent, long *level);

// Rectangles of the framework's records, copied to `out` when given; null for a null record.
t_pxm_qt_rect *pxm_qt_region_getbounds(t_pxm_qt_rect *out, plat::movie::Region *region);
t_pxm_qt_rect *pxm_qt_port_getbounds(t_pxm_qt_gworld port, t_pxm_qt_rect *out);
t_pxm_qt_rect *pxm_qt_pixmap_getbounds(t_pxm_qt_rect *out, t_pxm_qt_pixmap *pixmap);
// Copies a length-prefixed string's characters and a terminating zero.
void pxm_qt_pstrtocstr(char *dst, const unsigned char *src);
// Sets `count` bytes to the value; nothing for a count of 0 or less.
void pxm_qt_fill(void *dst, long count, unsigned char value);
// A terminated string behind a length byte (at most 255 characters).
void pxm_qt_cstrtopstr(unsigned char *dst, const char *src);

}  // extern "C"
