// The movie class "pxm_qt_movie" in its least form until the movie object lands: registered with
// its dispatch tables and its quit task, its objects enter the movie services and the first one
// runs the framework's version probe.
#pragma once

#include "rux_types.h"

extern "C" {
// Registers the class, makes the selector and attribute tables, installs the class's quit task
// and clears the version probe's flag.
long pxm_qt_movie_init(void);
// The class's quit task: frees the two tables (not their handlers).
void pxm_qt_movie_quittask(void *);
}

namespace pxm {

// The selector and attribute tables of the movie class (null before the class is registered
// and after its quit task).
t_hashtab *qt_movie_selectors();
t_hashtab *qt_movie_attrhandlers();

}  // namespace pxm
