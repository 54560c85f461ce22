// The image importer of the movie framework, in its least form: the framework is missing, so
// every import reports it and fails.
#include "system/qtimage.h"

#include "rux_post.h"
#include "rux_sysmem.h"

extern "C" {

t_qti_extra *qti_extra_new(void) { return reinterpret_cast<t_qti_extra *>(sysmem_newptrclear(sizeof(t_qti_extra))); }

long qtimage_open(const char *, short, t_qtimage_picture **picture, t_qti_extra *) {
    if (picture) *picture = nullptr;
    post("qtimage_open: quicktime is not installed");
    return -1;
}

void qtimage_dispose(t_qtimage_picture *picture) {
    if (!picture) return;
    sysmem_freeptr(picture->pixels);
    sysmem_freeptr(picture);
}

}
