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
#include "rux_ouchstring.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_hashtab.h"
#include "rux_obex.h"
#include "rux_notify.h"
#include "rux_quittask.h"
#include "rux_random.h"
#include "rux_method_object.h"
#include "rux_fileformat.h"
#include "rux_outlet.h"
#include "rux_inlet.h"
#include "rux_classic.h"
#include "rux_jrgba.h"
#include "rux_jgraphics.h"

#endif
