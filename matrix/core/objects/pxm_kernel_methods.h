// The messages of the settings object, by the file that implements them.
#pragma once

#include "rux_types.h"

namespace pxm {

// Services: the about box, the scheduler throttles, opening URLs and reference pages, the
// mouse cursor and the version line.
void *kernel_about(t_object *x);
void *kernel_pollthrottle(t_object *x, long n);
void *kernel_queuethrottle(t_object *x, long n);
void *kernel_launch_browser(t_object *x, t_symbol *s, long ac, t_atom *av);
void *kernel_html_ref(t_object *x, t_symbol *s, long ac, t_atom *av);
void *kernel_cursor(t_object *x, long n);
void *kernel_postversion(t_object *x);

// The spigot cache of the movie subsystem.
void *kernel_spigot_cache(t_object *x, t_symbol *s, long ac, t_atom *av);
void *kernel_spigot_getcache(t_object *x, t_symbol *r);
void *kernel_spigot_locatecache(t_object *x);
void *kernel_spigot_purgecache(t_object *x);
void *kernel_spigot_cachesize(t_object *x, long n);
void *kernel_spigot_getcachesize(t_object *x, t_symbol *r);
void *kernel_spigot_clearcache(t_object *x);

}  // namespace pxm
