/* File watchers: an owner object hears "filechanged" (name, path id) when a watched file or
 * folder changes. The owner's method is called on the main thread. */
#ifndef RUX_FILEWATCHER_H
#define RUX_FILEWATCHER_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A watcher of the file name in path, or of the folder itself when name is empty or names a
 * folder in path. Not started; free it with object_free. */
RUX_API t_object *filewatcher_new(t_object *owner, short path, const char *name);
/* Starts watching: 1 when started; a collective's path id is answered as it is and not
 * watched. */
RUX_API long filewatcher_start(t_object *watcher);
RUX_API void filewatcher_stop(t_object *watcher);

RUX_END_DECLS

#endif
