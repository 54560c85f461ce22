// Class command tables (named commands, each with an optional enabler) and the replacement of
// placeholder arguments by the arguments of the patcher that holds an object.
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/messages/typedcall_internal.h"

namespace rux {

namespace {

// Keeps two tables in a class's extra storage, one for command functions and one for enablers,
// both keyed by command name. Registration creates the tables on demand and also adds an ordinary
// message method, while lookups go from object to class to table and never create anything. Asking
// whether a command is enabled, or running it, starts with such a lookup and then calls the
// function found. Separately, an object's atoms can be passed through placeholder replacement with
// the arguments of its patcher.
t_symbol *sym_commandtab() {
    static t_symbol *const s = gensym("commandtab");
    return s;
}

t_symbol *sym_enablertab() {
    static t_symbol *const s = gensym("enablertab");
    return s;
}

// The class's table under `key`, made (lock-free, holding plain function words) when asked.
t_hashtab *command_table(t_class *c, t_symbol *key, bool make) {
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, key));
    if (table || !make) return table;
    table = hashtab_new(0);
    if (!table) return nullptr;
    hashtab_flags(table, ITEM_FLAG_DATA);  // the values are functions, never objects
    hashtab_readonly(table, 1);
    // The class owns the table only once this store succeeds, so on failure it is freed here.
    if (class_extra_storeflags(c, key, reinterpret_cast<t_object *>(table), 0) != RUX_ERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

t_rux_err lookup_function(void *x, t_symbol *key, t_symbol *name, t_method *fun) {
    // Cleared first, so a caller that ignores the error code still finds null rather than a stale
    // function.
    if (fun) *fun = nullptr;
    t_class *c = x ? object_class(x) : nullptr;
    if (!c || !c->extra || !fun) return RUX_ERR_GENERIC;
    t_hashtab *table = command_table(c, key, false);
    t_object *value = nullptr;
    if (!table || hashtab_lookup(table, name, &value) != RUX_ERR_NONE || !value) return RUX_ERR_GENERIC;
    *fun = reinterpret_cast<t_method>(value);
    return RUX_ERR_NONE;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err class_addcommand(t_class *c, t_method cmd, t_method enabler, t_method handler,
                                   const char *cmdname) {
    if (!c || !cmdname) return RUX_ERR_INVALID_PTR;
    t_hashtab *commands = command_table(c, sym_commandtab(), true);
    t_hashtab *enablers = command_table(c, sym_enablertab(), true);
    if (!commands || !enablers) return RUX_ERR_GENERIC;
    // The message method prefers the handler, while the command table gets cmd. With both given,
    // sending the message runs the handler and object_handlecommand runs cmd; with only cmd, both
    // run cmd.
    t_method m = handler ? handler : cmd;
    if (m) class_addmethod(c, m, cmdname, A_GIMMEBACK, 0);
    t_symbol *name = gensym(cmdname);
    if (cmd) hashtab_store(commands, name, reinterpret_cast<t_object *>(cmd));
    if (enabler) hashtab_store(enablers, name, reinterpret_cast<t_object *>(enabler));
    return RUX_ERR_NONE;
}

RUX_API t_rux_err object_getcommand(void *x, t_symbol *cmdname, t_method *cmd) {
    return lookup_function(x, sym_commandtab(), cmdname, cmd);
}

RUX_API t_rux_err object_getenabler(void *x, t_symbol *cmdname, t_method *enabler) {
    return lookup_function(x, sym_enablertab(), cmdname, enabler);
}

RUX_API long object_commandenabled(void *x, t_symbol *cmdname) {
    t_method enabler = nullptr;
    // A command without an enabler answers 0, the same as an enabler that returns 0. Callers that
    // need to tell these apart must use object_getenabler.
    if (object_getenabler(x, cmdname, &enabler) != RUX_ERR_NONE || !enabler) return 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(enabler(x, cmdname)));
}

RUX_API void *object_handlecommand(void *x, t_symbol *cmdname, void *varg1, void *varg2, void *varg3) {
    t_method cmd = nullptr;
    // Null also stands for an unknown command, so it can't be told from a command that itself
    // returns null.
    if (object_getcommand(x, cmdname, &cmd) != RUX_ERR_NONE || !cmd) return nullptr;
    return cmd(x, cmdname, varg1, varg2, varg3);
}

RUX_API t_rux_err object_replaceargs(void *x, long argc, t_atom *argv, char match, char poundfill) {
    static t_symbol *const patcher_key = gensym("#P");
    static t_symbol *const arguments = gensym("arguments");
    t_object *patcher = nullptr;
    // An object that is in no patcher gets an error and its atoms are left as they were.
    if (!x || object_obex_lookup(x, patcher_key, &patcher) != RUX_ERR_NONE || !patcher) return RUX_ERR_GENERIC;
    Built args;
    object_attr_getvalueof(patcher, arguments, &args.ac, &args.av);
    // Each atom is handled in place against the same argument list. A null argv or an argc of 0
    // does nothing and still counts as success.
    for (long i = 0; argv && i < argc; ++i)
        atom_replacepoundarg(argv + i, args.ac, args.av, match, poundfill, 0);
    return RUX_ERR_NONE;
}

}  // extern "C"
