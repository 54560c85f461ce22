// File watchers. This build watches nothing yet: no watcher is made, so the search path is
// built once and not kept current while the program runs.
#include "system/filewatcher.h"

extern "C" {

t_object *filewatcher_new(t_object *, short, const char *) { return nullptr; }

long filewatcher_start(t_object *) { return 0; }

void filewatcher_stop(t_object *) {}

}
