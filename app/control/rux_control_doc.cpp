// The control object's help-text queries and the key-command definitions.
#include "rux_control_methods.h"

#include <cstring>

#include "rux_atom.h"
#include "rux_hashtab.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {
namespace ctl {

namespace {

// Context symbol -> (name symbol -> atom block). The inner tables hold plain blocks, never
// objects, so they never free their values themselves.
t_hashtab *g_commands = nullptr;

t_symbol *symbol_or_empty(const t_atom *a) {
    t_symbol *s = atom_gettype(a) == A_SYM ? atom_getsym(a) : nullptr;
    return s ? s : gensym("");
}

t_hashtab *make_table() {
    t_hashtab *t = hashtab_new(0);
    if (t) hashtab_flags(t, ITEM_FLAG_DATA);
    return t;
}

// The tables hold plain blocks: a context's blocks are freed, then its table.
void free_block(t_hashtab_entry *entry, void *) {
    if (entry->value) sysmem_freeptr(reinterpret_cast<char *>(entry->value));
    entry->value = nullptr;
}

void free_context(t_hashtab_entry *entry, void *) {
    auto *inner = reinterpret_cast<t_hashtab *>(entry->value);
    if (!inner) return;
    hashtab_funall(inner, reinterpret_cast<t_method>(free_block), nullptr);
    object_free(inner);
    entry->value = nullptr;
}

}  // namespace

// The separator of nested parameter names.
void *getpattr_separator(t_object *) { return const_cast<char *>("::"); }

void *definecommand(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 3 || !av) return nullptr;
    if (!g_commands && !(g_commands = make_table())) return nullptr;
    t_symbol *name = symbol_or_empty(av);
    t_symbol *context = symbol_or_empty(av + 1);
    t_object *found = nullptr;
    t_hashtab *inner = nullptr;
    if (hashtab_lookup(g_commands, context, &found) == RUX_ERR_NONE && found) {
        inner = reinterpret_cast<t_hashtab *>(found);
    } else {
        if (!(inner = make_table())) return nullptr;
        hashtab_readonly(inner, 1);
        hashtab_store(g_commands, context, reinterpret_cast<t_object *>(inner));
    }
    // The block: the number of arguments after the selector, 0, the selector and its arguments.
    auto *block = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * ac));
    if (!block) return nullptr;
    atom_setlong(block, ac - 3);
    atom_setlong(block + 1, 0);
    std::memcpy(block + 2, av + 2, sizeof(t_atom) * static_cast<size_t>(ac - 2));
    t_object *old = nullptr;
    if (hashtab_lookup(inner, name, &old) != RUX_ERR_NONE) old = nullptr;
    hashtab_store(inner, name, reinterpret_cast<t_object *>(block));
    if (old && reinterpret_cast<t_atom *>(old) != block) sysmem_freeptr(reinterpret_cast<char *>(old));
    return nullptr;
}

void *lookupcommand(t_object *, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (rv) atom_setsym(rv, gensym(""));
    if (ac < 2 || !av || !g_commands || !rv) return nullptr;
    t_object *inner = nullptr, *block = nullptr;
    if (hashtab_lookup(g_commands, symbol_or_empty(av + 1), &inner) != RUX_ERR_NONE || !inner) return nullptr;
    if (hashtab_lookup(reinterpret_cast<t_hashtab *>(inner), symbol_or_empty(av), &block) != RUX_ERR_NONE || !block)
        return nullptr;
    atom_setobj(rv, block);
    return nullptr;
}

void definedefaultcommands(t_object *x) {
    t_atom av[3];
    atom_setsym(av, gensym("n"));
    atom_setsym(av + 1, gensym("patcher"));
    atom_setsym(av + 2, gensym("newobject"));
    definecommand(x, gensym("definecommand"), 3, av);
}

void forgetcommands() {
    if (!g_commands) return;
    hashtab_funall(g_commands, reinterpret_cast<t_method>(free_context), nullptr);
    object_free(g_commands);
    g_commands = nullptr;
}

}  // namespace ctl
}  // namespace rux
