// The preferences file "ruxpreferences.ruxpref": read at start-up into the control object's
// attributes, kept for the run, and written back at quit.
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "preferences.h"

namespace {

// Moves the settings between the preferences file and the control object's attributes. Reading
// keeps the parsed dictionary, so that single keys can be looked up during the run; writing takes
// the current attribute values and then drops that dictionary. The exported functions read and
// write other dictionaries in the same folder.
const char kFileName[] = "ruxpreferences.ruxpref";

t_dictionary *g_file = nullptr;
t_dictionary *g_loaded = nullptr;  // its "preferences" entry, owned by g_file

// Frees only g_file, because g_loaded lies inside it; both are cleared so that no later lookup
// follows a dangling pointer.
void forget_loaded() {
    if (g_file) object_free(g_file);
    g_file = nullptr;
    g_loaded = nullptr;
}

}  // namespace

namespace rux {

void preferences_readfile() {
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return;
    t_object *rux = rux_control();
    if (!rux) return;
    // The read below fills both pointers anew, so an earlier dictionary has to be freed first.
    forget_loaded();
    if (object_readattributesfile(folder, kFileName, rux, gensym("preferences"), &g_file, &g_loaded,
                                  ATTRFILE_SAVEDONLY | ATTRFILE_KEEPUNREADABLE) != 0)
        preferences_setdefaults();
}

void preferences_writefile() {
    // The other instance owns the file, so this one's changes are dropped, and the dictionary with
    // them.
    if (preferences_heldelsewhere()) {
        post("the settings were not written: another instance of the program uses them");
        forget_loaded();
        return;
    }
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return;
    // The values come from the object, not from g_loaded, so changes made during the run are what
    // is saved.
    if (t_object *rux = rux_control()) object_writeattributesfile(0, kFileName, gensym("preferences"), rux, folder);
    forget_loaded();
}

}  // namespace rux

extern "C" {

RUX_API t_rux_err preferences_getatomforkey(t_symbol *key, t_atom *value) {
    // Answers from the file as it was read, not from the current attributes, and fails before the
    // first read and after the dictionary is dropped.
    if (!g_loaded) return RUX_ERR_GENERIC;
    return dictionary_getatom(g_loaded, key, value);
}

RUX_API t_rux_err preferences_writedictionary(t_dictionary *d, const char *filename) {
    // Reports success although nothing is written, so a caller cannot take this result as proof
    // that the file exists.
    if (rux::preferences_heldelsewhere()) return RUX_ERR_NONE;
    short folder = 0;
    if (short err = rux::preferences_getpath("", true, &folder)) return err;
    return dictionary_write(d, filename, folder);
}

RUX_API t_rux_err preferences_readdictionary(const char *filename, t_dictionary **d) {
    short folder = 0;
    // Reading is allowed even when another instance holds the settings; only the writers check for
    // that.
    if (short err = rux::preferences_getpath("", true, &folder)) return err;
    return dictionary_read(filename, folder, d);
}

}  // extern "C"
