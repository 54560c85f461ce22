/* Listeners: plain code follows the notifications of a library object known only by its name
 * in the library namespace, without being an object itself. A listener is made with
 * pxm_object_new(gensym("pxm_listener"), selector, count, atoms), the first atom naming the
 * subject, and is given its callback with the messages "setcallback", "setcbdata" and
 * "setcleanup" (pxm_object_method). It attaches to the object registered under the name, or
 * polls every "polltime" milliseconds (2 at least, 100 at first) until one is; when the subject
 * is freed the callback hears "free" and the listener polls again for the next object of that
 * name. */
#ifndef PXM_LISTENER_H
#define PXM_LISTENER_H

#include <stdint.h>

#include "pxm_export.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* Called for every notification of the subject, on the thread that notified: the message and
 * its atoms as the listener read them from the notification's data. The atoms are the
 * listener's and live only for the call. */
typedef void (*t_pxm_listener_callback)(void *cbdata, t_symbol *subject, t_symbol *msg, long ac, t_atom *av);
/* Called with the callback data when the listener is freed. */
typedef void (*t_pxm_listener_cleanup)(void *cbdata);

/* The record that a sender of "mouseout" notifications answers to "get_mouse_info" (through a
 * pointer that receives a pointer to it): the listener passes on `message` with the eight
 * atoms. */
typedef struct t_pxm_mouse_info {
    t_atom atoms[8];
    int32_t reserved;
    t_symbol *message;
} t_pxm_mouse_info;

PXM_END_DECLS

#endif
