// What the classic objects share: making their class on first use, the box under construction
// and its errors, and assistance texts.
#pragma once

#include <cstddef>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_object.h"
#include "rux_types.h"

namespace rux {

// The size of the assistance buffers the editor hands to "assist".
constexpr size_t kAssistChars = 256;

// Fills the class being defined (inside a definition context): name (also its file name),
// free function, object size and whether it has no leftmost inlet.
void classic_defineclass(const char *name, t_method freefun, size_t size, bool noinlet = false);
// Sets flags of the class being defined (CLASS_FLAG_DO_NOT_PURGE: freeing an object removes its
// deferred calls), and its file name.
void classic_addflags(long flags);
void classic_setfilename(const char *filename);
// Adds one method entry to the class being defined; `types` holds up to seven argument codes.
void classic_addmess(t_method fun, const char *selector, const char *types = "");

template <typename F>
inline void classic_addmess(F fun, const char *selector, const char *types = "") {
    classic_addmess(reinterpret_cast<t_method>(fun), selector, types);
}

// Defines the class of an empty slot with `init` (which calls classic_defineclass and
// classic_addmess) and files it; `box` files it among the box classes. The class, or null.
t_class *classic_makeclass(t_classhandle *slot, void (*init)(), bool box = true);
// Allocates an object of the class in `slot`, first defining the class when the slot is empty
// (the classic-object pattern).
void *classic_newobject(t_classhandle *slot, void (*init)(), bool box = true);
// The class of a slot, or null while it is empty.
t_class *classic_class(t_classhandle slot);
// Sets the no-inlet byte of a defined class.
void classic_setnoinlet(t_classhandle slot, bool noinlet);

// The box whose object is being made (the thing of "#B"), or null.
t_object *classic_constructingbox();
// Posts a creation error against the box under construction, or with `error` when none.
void classic_boxerror(const char *fmt, ...) RUX_PRINTF(1, 2);

// The object a "send name ..." message addresses: the thing of its first atom, which must be a
// symbol (null when the name has none). False, after posting "missing or incorrect arguments to
// send", when there is no such first atom.
bool classic_sendtarget(long ac, const t_atom *av, t_object **thing);

// The "inletinfo" of objects whose leftmost inlet only stores and whose other inlets pass
// messages on: the leftmost is cold, the others hot.
void classic_coldleftinfo(t_object *x, void *box, long index, char *cold);

// Writes an assistance text (formatted) into the editor's buffer.
void classic_assist(char *dst, const char *fmt, ...) RUX_PRINTF(2, 3);
// Picks text `index` of a null-terminated list, or the empty text past its end.
const char *classic_pick(const char *const *texts, long index);

}  // namespace rux
