/* The whole exported interface of the runtime. */
#ifndef RUX_H
#define RUX_H

#include "rux_types.h"
#include "rux_sysmem.h"
#include "rux_critical.h"
#include "rux_symbol.h"
#include "rux_commonsyms.h"
#include "rux_utils.h"
#include "rux_post.h"
#include "rux_object.h"
#include "rux_systhread.h"

#endif
