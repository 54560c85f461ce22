// Posting a dictionary's entries, one line each, to the console or the debugger output.
#include <cstdio>

#include "dictionary.h"
#include "rux_atom.h"
#include "rux_post.h"

namespace rux {

namespace {

// Where and how deep one dump prints. The same record travels by address through the visit's
// callback argument, so nested dictionaries are printed with the settings of the outer one.
struct Dump {
    long recurse;
    long todebugger;
};

void line(const Dump &how, const char *text) {
    // The text goes in as an argument, not as the format, so a percent sign in a key or value is
    // printed as it stands.
    if (how.todebugger)
        cpost("%s\n", text);
    else
        post("%s", text);
}

void dump_dictionary(t_dictionary *d, const Dump &how);

void dump_nested(t_object *o, const Dump &how) {
    line(how, "--begin--");
    dump_dictionary(reinterpret_cast<t_dictionary *>(o), how);
    line(how, "--end--");
}

void dump_entry(const DictSlot &e, void *arg) {
    auto *how = static_cast<const Dump *>(arg);
    char text[2048];
    // A line longer than 2047 characters is cut to fit the buffer, still terminated.
    std::snprintf(text, sizeof text, "key: %s, type %ld, value %s", e.key ? e.key->name : "",
                  static_cast<long>(e.value.a_type), atom_string(&e.value));
    line(*how, text);
    if (!how->recurse || e.value.a_type != A_OBJ) return;
    t_object *o = e.value.a_w.w_obj;
    if (is_dictionary(o)) {
        dump_nested(o, *how);
    } else if (is_atomarray(o)) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_atoms(o, &ac, &av);
        std::snprintf(text, sizeof text, "-> atomarray (%ld items)", ac);
        line(*how, text);
        for (long i = 0; i < ac && av; ++i) {
            std::snprintf(text, sizeof text, "%ld: %s", i, atom_string(av + i));
            line(*how, text);
            // Only dictionaries among the items are opened; an array inside an array gets just its
            // item line.
            if (av[i].a_type == A_OBJ && is_dictionary(av[i].a_w.w_obj)) dump_nested(av[i].a_w.w_obj, *how);
        }
    }
    return;
}

void dump_dictionary(t_dictionary *d, const Dump &how) {
    // The cast only fits the callback's untyped argument: dump_entry reads it back as const.
    dictionary_visit(d, dump_entry, const_cast<Dump *>(&how));
}

}  // namespace

}  // namespace rux

extern "C" RUX_API t_rux_err dictionary_dump(t_dictionary *d, long recurse, long todebugger) {
    if (!d) return RUX_ERR_GENERIC;
    rux::dump_dictionary(d, rux::Dump{recurse, todebugger});
    return RUX_ERR_NONE;
}
