// The withdrawn offscreen drawing calls: a plug-in that still calls them learns on the console
// that they are gone, and gets null.
#include "rux_offscreen.h"
#include "system/info/post.h"

extern "C" {

RUX_API void *off_new(void *, ...) {
    post_bug("off_new: not supported");
    return nullptr;
}

RUX_API void *off_free(void *, ...) {
    post_bug("off_free: not supported");
    return nullptr;
}

RUX_API void *off_copy(void *, ...) {
    post_bug("off_copy: not supported");
    return nullptr;
}

RUX_API void *off_copyrect(void *, ...) {
    post_bug("off_copyrect: not supported");
    return nullptr;
}

RUX_API void *off_tooff(void *, ...) {
    post_bug("off_tooff: not supported");
    return nullptr;
}

RUX_API void *off_maxrect(void *, ...) {
    post_bug("off_maxrect: not supported");
    return nullptr;
}

RUX_API void *off_size(void *, ...) {
    post_bug("off_size: not supported");
    return nullptr;
}

}  // extern "C"
