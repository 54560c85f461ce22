// The jargon dictionary: short explanations of words, which the clue window shows on request.
#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_control_methods.h"
#include "tools/clue/jclue.h"

namespace rux {
namespace ctl {

namespace {

// Holds a single dictionary shared by all the handlers here: definejargon creates it with the
// first text it has to store, jargon looks words up in it, and killjargon frees it. The pointer is
// null before the first definition and again after killjargon, so each user tests it, and a later
// definition starts afresh.
t_dictionary *g_jargon = nullptr;

t_symbol *first_symbol(long ac, const t_atom *av) {
    return ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : nullptr;
}

}  // namespace

void *jargon(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    t_symbol *word = first_symbol(ac, av);
    // A symbol atom with a null pointer clears the window. A number as first argument also gives a
    // null word, but it fails the type test here and changes nothing.
    if (av[0].a_type == A_SYM && (!word || word == gensym("clear"))) {
        jclue_show("", -1, "");
        return nullptr;
    }
    const char *text = nullptr;
    if (word && g_jargon && dictionary_getstring(g_jargon, word, &text) == RUX_ERR_NONE && text)
        jclue_show(word->name, -1, text);
    return nullptr;
}

void *definejargon(t_object *, t_symbol *, long ac, t_atom *av) {
    t_symbol *word = first_symbol(ac, av);
    if (ac < 2 || !word || word == gensym("clear")) return nullptr;
    char *text = nullptr;
    long size = 0;
    // Everything after the word becomes one text: with ac 4, three atoms are joined.
    if (atom_gettext(ac - 1, av + 1, &size, &text, ATOM_TEXT_UNQUOTED) != RUX_ERR_NONE || !text) return nullptr;
    if (text[0]) {
        if (!g_jargon && !(g_jargon = dictionary_new()))
            error("could not initialize jargon dictionary");
        else
            dictionary_appendstring(g_jargon, word, text);
    }
    // Reached for an empty text and for a failed dictionary too, so the converted text is released
    // on each of these paths.
    sysmem_freeptr(text);
    return nullptr;
}

void *killjargon(t_object *) {
    if (g_jargon) object_free(g_jargon);
    g_jargon = nullptr;
    return nullptr;
}

bool jargon_defined() { return g_jargon != nullptr; }

}  // namespace ctl
}  // namespace rux
