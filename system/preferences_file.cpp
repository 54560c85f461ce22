// The preferences file "ruxpreferences.ruxpref": read at start-up into the control object's
// attributes and written back at quit.
#include "rux_preferences.h"
#include "system/preferences.h"

extern "C" {

// Until the file can be read as a dictionary, no preferences are loaded.
RUX_API t_rux_err preferences_getatomforkey(t_symbol *, t_atom *) { return RUX_ERR_GENERIC; }

}  // extern "C"
