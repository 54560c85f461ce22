// The symbols the parameter classes use, made once.
#include <initializer_list>

#include "objects/parameter/param_internal.h"

namespace rux {

// Builds the shared table of interned symbols on the first call and returns the same constant
// table afterwards. Because gensym gives equal strings the same symbol, the parameter code can
// compare names and messages by pointer. The first call needs a working symbol table, and
// param_initclass makes it before registering the classes.
const ParamSyms &psyms() {
    // A function-local static is initialised once, even if several threads arrive together.
    static const ParamSyms s = [] {
        ParamSyms p{};
        p.parameter = gensym("_parameter");
        p.parameter_hub = gensym("_parameter_hub");
        p.valueof = gensym("valueof");
        p.valueof_setting = gensym("valueof_setting");
        p.parameter_owner = gensym("parameter_owner");
        p.param_add = gensym("param_add");
        p.param_modify = gensym("param_modify");
        p.param_remove = gensym("param_remove");
        p.P = gensym("#P");
        p.B = gensym("#B");
        p.nobox = gensym("nobox");
        p.box = gensym("box");
        // The namespace of the tables is the word with its double quotes.
        p.table_namespace = gensym("\"parameter\"");
        // Stands for "no name" in the parameter code, so callers can test name[0] without a null
        // check.
        p.empty = gensym("");
        p.attr_modified = gensym("attr_modified");
        p.free = gensym("free");
        p.parameter_enable = gensym("parameter_enable");
        p.parameter_lval = gensym("parameter_lval");
        p.parameter_longname = gensym("parameter_longname");
        p.parameter_name = gensym("parameter_name");
        p.parameter_linknames = gensym("parameter_linknames");
        p.parameter_type = gensym("parameter_type");
        p.parameter_order = gensym("parameter_order");
        p.parameter_bogus = gensym("parameter_bogus");
        p.parameter_lmin = gensym("parameter_lmin");
        p.parameter_lmax = gensym("parameter_lmax");
        p.getvalueof = gensym("getvalueof");
        p.setvalueof = gensym("setvalueof");
        p.toppatcher = gensym("toppatcher");
        p.varname = gensym("varname");
        p.id = gensym("id");
        p.hashtab_entry_new = gensym("hashtab_entry_new");
        p.front = gensym("front");
        p.getname = gensym("getname");
        // The results of this call and of the loop below are dropped; the calls only enter the
        // strings in the symbol table.
        gensym("attr_attr_save");
        for (const char *name : {"Linear (No Scaling)", "Exponential", "Logarithmic", "Float", "Int", "Enum"})
            gensym(name);
        return p;
    }();
    return s;
}

}  // namespace rux
