// The library's exported symbol variables, interned once at start-up in a fixed order.
#include "pxm_symbols_internal.h"

#include "pxm_library.h"
#include "rux_symbol.h"

extern "C" {

// This is a number, not a symbol, and has no row in kSymbols. pxm_symbols_init therefore leaves it
// at zero, and symbols_count does not include it.
PXM_API int32_t _pxm_altivec = 0;

// From here to _pxm_sym_unblock the pointers are null until pxm_symbols_init has run. Reading one
// earlier does not fail by itself; it yields null, and a comparison with a real symbol then
// quietly misses. Each variable needs two entries that the compiler does not tie together: its
// definition here and its row in kSymbols. A definition without a row still compiles and links,
// but stays null for good.
PXM_API t_symbol *_pxm_sym_nothing = nullptr;
PXM_API t_symbol *_pxm_sym_new = nullptr;
PXM_API t_symbol *_pxm_sym_free = nullptr;
PXM_API t_symbol *_pxm_sym_classname = nullptr;
PXM_API t_symbol *_pxm_sym_getname = nullptr;
PXM_API t_symbol *_pxm_sym_getmethod = nullptr;
PXM_API t_symbol *_pxm_sym_get = nullptr;
PXM_API t_symbol *_pxm_sym_set = nullptr;
PXM_API t_symbol *_pxm_sym_register = nullptr;
PXM_API t_symbol *_pxm_sym_char = nullptr;
PXM_API t_symbol *_pxm_sym_long = nullptr;
PXM_API t_symbol *_pxm_sym_float32 = nullptr;
PXM_API t_symbol *_pxm_sym_float64 = nullptr;
PXM_API t_symbol *_pxm_sym_symbol = nullptr;
PXM_API t_symbol *_pxm_sym_pointer = nullptr;
PXM_API t_symbol *_pxm_sym_object = nullptr;
PXM_API t_symbol *_pxm_sym_atom = nullptr;
PXM_API t_symbol *_pxm_sym_list = nullptr;
PXM_API t_symbol *_pxm_sym_type = nullptr;
PXM_API t_symbol *_pxm_sym_dim = nullptr;
PXM_API t_symbol *_pxm_sym_planecount = nullptr;
PXM_API t_symbol *_pxm_sym_val = nullptr;
PXM_API t_symbol *_pxm_sym_plane = nullptr;
PXM_API t_symbol *_pxm_sym_cell = nullptr;
// This and the class_ variable below hold different texts, "pxm_matrix" and "class_pxm_matrix",
// and so different symbols. One never compares equal to the other.
PXM_API t_symbol *_pxm_sym_pxm_matrix = nullptr;
PXM_API t_symbol *_pxm_sym_class_pxm_matrix = nullptr;
PXM_API t_symbol *_pxm_sym_togworld = nullptr;
PXM_API t_symbol *_pxm_sym_fromgworld = nullptr;
PXM_API t_symbol *_pxm_sym_frommatrix = nullptr;
// Here the class_ variant comes first, the reverse of the matrix pair above. The order has no
// effect on the values, since each row of the table names its variable by address.
PXM_API t_symbol *_pxm_sym_class_pxm_attribute = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_attribute = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_attr_offset = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_attr_offset_array = nullptr;
PXM_API t_symbol *_pxm_sym_rebuilding = nullptr;
PXM_API t_symbol *_pxm_sym_modified = nullptr;
PXM_API t_symbol *_pxm_sym_lock = nullptr;
PXM_API t_symbol *_pxm_sym_setinfo = nullptr;
PXM_API t_symbol *_pxm_sym_setinfo_ex = nullptr;
PXM_API t_symbol *_pxm_sym_getinfo = nullptr;
PXM_API t_symbol *_pxm_sym_data = nullptr;
PXM_API t_symbol *_pxm_sym_getdata = nullptr;
PXM_API t_symbol *_pxm_sym_outputmatrix = nullptr;
PXM_API t_symbol *_pxm_sym_clear = nullptr;
PXM_API t_symbol *_pxm_sym_clear_custom = nullptr;
// The text is a phrase with spaces, "could not calculate", and not the variable's own name.
// Interning "err_calculate" would give another symbol, which does not match this one.
PXM_API t_symbol *_pxm_sym_err_calculate = nullptr;
PXM_API t_symbol *_pxm_sym_rux_pxm_classex = nullptr;
PXM_API t_symbol *_pxm_sym_setall = nullptr;
PXM_API t_symbol *_pxm_sym_chuck = nullptr;
PXM_API t_symbol *_pxm_sym_getsize = nullptr;
PXM_API t_symbol *_pxm_sym_getindex = nullptr;
PXM_API t_symbol *_pxm_sym_objptr2index = nullptr;
PXM_API t_symbol *_pxm_sym_append = nullptr;
// The text is "insert", without the "index" of the variable's name. A method to be reached through
// this symbol must be registered as "insert"; one registered as "insertindex" would not be found.
PXM_API t_symbol *_pxm_sym_insertindex = nullptr;
// Shortened like the one above: the text is "delete", not "deleteindex".
PXM_API t_symbol *_pxm_sym_deleteindex = nullptr;
// This one does keep its suffix and holds "chuckindex". The text therefore cannot be worked out
// from the variable's name by a rule; look it up in kSymbols.
PXM_API t_symbol *_pxm_sym_chuckindex = nullptr;
PXM_API t_symbol *_pxm_sym_makearray = nullptr;
PXM_API t_symbol *_pxm_sym_reverse = nullptr;
PXM_API t_symbol *_pxm_sym_rotate = nullptr;
PXM_API t_symbol *_pxm_sym_shuffle = nullptr;
PXM_API t_symbol *_pxm_sym_swap = nullptr;
PXM_API t_symbol *_pxm_sym_findfirst = nullptr;
PXM_API t_symbol *_pxm_sym_findall = nullptr;
PXM_API t_symbol *_pxm_sym_methodall = nullptr;
PXM_API t_symbol *_pxm_sym_methodindex = nullptr;
PXM_API t_symbol *_pxm_sym_sort = nullptr;
PXM_API t_symbol *_pxm_sym_matrix_calc = nullptr;
PXM_API t_symbol *_pxm_sym_genframe = nullptr;
PXM_API t_symbol *_pxm_sym_filter = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_mop = nullptr;
PXM_API t_symbol *_pxm_sym_newcopy = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_linklist = nullptr;
PXM_API t_symbol *_pxm_sym_inputcount = nullptr;
PXM_API t_symbol *_pxm_sym_outputcount = nullptr;
PXM_API t_symbol *_pxm_sym_getinput = nullptr;
PXM_API t_symbol *_pxm_sym_getoutput = nullptr;
PXM_API t_symbol *_pxm_sym_getinputlist = nullptr;
PXM_API t_symbol *_pxm_sym_getoutputlist = nullptr;
PXM_API t_symbol *_pxm_sym_ioname = nullptr;
PXM_API t_symbol *_pxm_sym_matrixname = nullptr;
PXM_API t_symbol *_pxm_sym_outputmode = nullptr;
// Holds plain "matrix", a separate symbol from "pxm_matrix" above, so the two cannot stand in for
// each other.
PXM_API t_symbol *_pxm_sym_matrix = nullptr;
PXM_API t_symbol *_pxm_sym_getmatrix = nullptr;
PXM_API t_symbol *_pxm_sym_typelink = nullptr;
PXM_API t_symbol *_pxm_sym_dimlink = nullptr;
PXM_API t_symbol *_pxm_sym_planelink = nullptr;
PXM_API t_symbol *_pxm_sym_restrict_type = nullptr;
PXM_API t_symbol *_pxm_sym_restrict_planecount = nullptr;
PXM_API t_symbol *_pxm_sym_restrict_dim = nullptr;
PXM_API t_symbol *_pxm_sym_special = nullptr;
PXM_API t_symbol *_pxm_sym_getspecial = nullptr;
PXM_API t_symbol *_pxm_sym_adapt = nullptr;
PXM_API t_symbol *_pxm_sym_decorator = nullptr;
PXM_API t_symbol *_pxm_sym_frommatrix_trunc = nullptr;
PXM_API t_symbol *_pxm_sym_ioproc = nullptr;
PXM_API t_symbol *_pxm_sym_getioproc = nullptr;
PXM_API t_symbol *_pxm_sym_name = nullptr;
PXM_API t_symbol *_pxm_sym_types = nullptr;
PXM_API t_symbol *_pxm_sym_minplanecount = nullptr;
PXM_API t_symbol *_pxm_sym_maxplanecount = nullptr;
PXM_API t_symbol *_pxm_sym_mindimcount = nullptr;
PXM_API t_symbol *_pxm_sym_maxdimcount = nullptr;
PXM_API t_symbol *_pxm_sym_mindim = nullptr;
PXM_API t_symbol *_pxm_sym_maxdim = nullptr;
// One message text serves both directions, "lockout stack underflow or overflow", so the symbol
// alone does not tell which of the two happened.
PXM_API t_symbol *_pxm_sym_err_lockout_stack = nullptr;
// The gl_ prefix of this and the next twelve variables belongs to the C names only. The texts go
// without it: _pxm_sym_gl_tri_strip holds "tri_strip", so the word "tri_strip" matches by pointer,
// while "gl_tri_strip" would be a different symbol.
PXM_API t_symbol *_pxm_sym_gl_points = nullptr;
PXM_API t_symbol *_pxm_sym_gl_point_sprite = nullptr;
PXM_API t_symbol *_pxm_sym_gl_lines = nullptr;
PXM_API t_symbol *_pxm_sym_gl_line_strip = nullptr;
PXM_API t_symbol *_pxm_sym_gl_line_loop = nullptr;
// Spelled out as "triangles", while the strip, fan and grid forms below abbreviate it to "tri_".
PXM_API t_symbol *_pxm_sym_gl_triangles = nullptr;
PXM_API t_symbol *_pxm_sym_gl_tri_strip = nullptr;
PXM_API t_symbol *_pxm_sym_gl_tri_fan = nullptr;
PXM_API t_symbol *_pxm_sym_gl_quads = nullptr;
PXM_API t_symbol *_pxm_sym_gl_quad_strip = nullptr;
PXM_API t_symbol *_pxm_sym_gl_polygon = nullptr;
PXM_API t_symbol *_pxm_sym_gl_tri_grid = nullptr;
PXM_API t_symbol *_pxm_sym_gl_quad_grid = nullptr;
PXM_API t_symbol *_pxm_sym_class_pxm_namespace = nullptr;
PXM_API t_symbol *_pxm_sym_pxm_namespace = nullptr;
PXM_API t_symbol *_pxm_sym_findsize = nullptr;
PXM_API t_symbol *_pxm_sym_attach = nullptr;
PXM_API t_symbol *_pxm_sym_detach = nullptr;
PXM_API t_symbol *_pxm_sym_add = nullptr;
PXM_API t_symbol *_pxm_sym_replace = nullptr;
PXM_API t_symbol *_pxm_sym_gettype = nullptr;
PXM_API t_symbol *_pxm_sym_ob_sym = nullptr;
PXM_API t_symbol *_pxm_sym_resolve_name = nullptr;
PXM_API t_symbol *_pxm_sym_resolve_raw = nullptr;
PXM_API t_symbol *_pxm_sym_notifyall = nullptr;
PXM_API t_symbol *_pxm_sym_block = nullptr;
PXM_API t_symbol *_pxm_sym_unblock = nullptr;

}  // extern "C"

namespace pxm {

namespace {

// Ties one exported variable to the text it is to hold, so that filling them all takes a single
// loop instead of one assignment per symbol.
struct SymbolSlot {
    // The address of the variable, not its value: the variable is still null when the table is set
    // up, and the loop has to write through to it. The row is const, but the variable it points at
    // is not.
    t_symbol **slot;
    // Points to a string literal, which lives as long as the program, so the rows stay valid
    // whenever pxm_symbols_init is called.
    const char *text;
};

// Rows hold only addresses of globals and string literals, so the table is ready at load time
// without any constructor running. pxm_symbols_init can rely on it even if called from a static
// initialiser elsewhere. Row order is the order of interning. Moving a row cannot give a variable
// the wrong text, but naming the wrong variable in a row compiles: that variable is then written
// twice, the last row winning, and the intended one stays null.
const SymbolSlot kSymbols[] = {
    {&_pxm_sym_nothing, ""},
    {&_pxm_sym_new, "new"},
    {&_pxm_sym_free, "free"},
    {&_pxm_sym_classname, "classname"},
    {&_pxm_sym_getname, "getname"},
    {&_pxm_sym_getmethod, "getmethod"},
    {&_pxm_sym_get, "get"},
    {&_pxm_sym_set, "set"},
    {&_pxm_sym_register, "register"},
    {&_pxm_sym_char, "char"},
    {&_pxm_sym_long, "long"},
    {&_pxm_sym_float32, "float32"},
    {&_pxm_sym_float64, "float64"},
    {&_pxm_sym_symbol, "symbol"},
    {&_pxm_sym_pointer, "pointer"},
    {&_pxm_sym_object, "object"},
    {&_pxm_sym_atom, "atom"},
    {&_pxm_sym_list, "list"},
    {&_pxm_sym_type, "type"},
    {&_pxm_sym_dim, "dim"},
    {&_pxm_sym_planecount, "planecount"},
    {&_pxm_sym_val, "val"},
    {&_pxm_sym_plane, "plane"},
    {&_pxm_sym_cell, "cell"},
    {&_pxm_sym_pxm_matrix, "pxm_matrix"},
    {&_pxm_sym_class_pxm_matrix, "class_pxm_matrix"},
    {&_pxm_sym_togworld, "togworld"},
    {&_pxm_sym_fromgworld, "fromgworld"},
    {&_pxm_sym_frommatrix, "frommatrix"},
    {&_pxm_sym_class_pxm_attribute, "class_pxm_attribute"},
    {&_pxm_sym_pxm_attribute, "pxm_attribute"},
    {&_pxm_sym_pxm_attr_offset, "pxm_attr_offset"},
    {&_pxm_sym_pxm_attr_offset_array, "pxm_attr_offset_array"},
    {&_pxm_sym_rebuilding, "rebuilding"},
    {&_pxm_sym_modified, "modified"},
    {&_pxm_sym_lock, "lock"},
    {&_pxm_sym_setinfo, "setinfo"},
    {&_pxm_sym_setinfo_ex, "setinfo_ex"},
    {&_pxm_sym_getinfo, "getinfo"},
    {&_pxm_sym_data, "data"},
    {&_pxm_sym_getdata, "getdata"},
    {&_pxm_sym_outputmatrix, "outputmatrix"},
    {&_pxm_sym_clear, "clear"},
    {&_pxm_sym_clear_custom, "clear_custom"},
    {&_pxm_sym_err_calculate, "could not calculate"},
    {&_pxm_sym_rux_pxm_classex, "rux_pxm_classex"},
    {&_pxm_sym_setall, "setall"},
    {&_pxm_sym_chuck, "chuck"},
    {&_pxm_sym_getsize, "getsize"},
    {&_pxm_sym_getindex, "getindex"},
    {&_pxm_sym_objptr2index, "objptr2index"},
    {&_pxm_sym_append, "append"},
    {&_pxm_sym_insertindex, "insert"},
    {&_pxm_sym_deleteindex, "delete"},
    {&_pxm_sym_chuckindex, "chuckindex"},
    {&_pxm_sym_makearray, "makearray"},
    {&_pxm_sym_reverse, "reverse"},
    {&_pxm_sym_rotate, "rotate"},
    {&_pxm_sym_shuffle, "shuffle"},
    {&_pxm_sym_swap, "swap"},
    {&_pxm_sym_findfirst, "findfirst"},
    {&_pxm_sym_findall, "findall"},
    {&_pxm_sym_methodall, "methodall"},
    {&_pxm_sym_methodindex, "methodindex"},
    {&_pxm_sym_sort, "sort"},
    {&_pxm_sym_matrix_calc, "matrix_calc"},
    {&_pxm_sym_genframe, "genframe"},
    {&_pxm_sym_filter, "filter"},
    {&_pxm_sym_pxm_mop, "pxm_mop"},
    {&_pxm_sym_newcopy, "newcopy"},
    {&_pxm_sym_pxm_linklist, "pxm_linklist"},
    {&_pxm_sym_inputcount, "inputcount"},
    {&_pxm_sym_outputcount, "outputcount"},
    {&_pxm_sym_getinput, "getinput"},
    {&_pxm_sym_getoutput, "getoutput"},
    {&_pxm_sym_getinputlist, "getinputlist"},
    {&_pxm_sym_getoutputlist, "getoutputlist"},
    {&_pxm_sym_ioname, "ioname"},
    {&_pxm_sym_matrixname, "matrixname"},
    {&_pxm_sym_outputmode, "outputmode"},
    {&_pxm_sym_matrix, "matrix"},
    {&_pxm_sym_getmatrix, "getmatrix"},
    {&_pxm_sym_typelink, "typelink"},
    {&_pxm_sym_dimlink, "dimlink"},
    {&_pxm_sym_planelink, "planelink"},
    {&_pxm_sym_restrict_type, "restrict_type"},
    {&_pxm_sym_restrict_planecount, "restrict_planecount"},
    {&_pxm_sym_restrict_dim, "restrict_dim"},
    {&_pxm_sym_special, "special"},
    {&_pxm_sym_getspecial, "getspecial"},
    {&_pxm_sym_adapt, "adapt"},
    {&_pxm_sym_decorator, "decorator"},
    {&_pxm_sym_frommatrix_trunc, "frommatrix_trunc"},
    {&_pxm_sym_ioproc, "ioproc"},
    {&_pxm_sym_getioproc, "getioproc"},
    {&_pxm_sym_name, "name"},
    {&_pxm_sym_types, "types"},
    {&_pxm_sym_minplanecount, "minplanecount"},
    {&_pxm_sym_maxplanecount, "maxplanecount"},
    {&_pxm_sym_mindimcount, "mindimcount"},
    {&_pxm_sym_maxdimcount, "maxdimcount"},
    {&_pxm_sym_mindim, "mindim"},
    {&_pxm_sym_maxdim, "maxdim"},
    {&_pxm_sym_err_lockout_stack, "lockout stack underflow or overflow"},
    {&_pxm_sym_gl_points, "points"},
    {&_pxm_sym_gl_point_sprite, "point_sprite"},
    {&_pxm_sym_gl_lines, "lines"},
    {&_pxm_sym_gl_line_strip, "line_strip"},
    {&_pxm_sym_gl_line_loop, "line_loop"},
    {&_pxm_sym_gl_triangles, "triangles"},
    {&_pxm_sym_gl_tri_strip, "tri_strip"},
    {&_pxm_sym_gl_tri_fan, "tri_fan"},
    {&_pxm_sym_gl_quads, "quads"},
    {&_pxm_sym_gl_quad_strip, "quad_strip"},
    {&_pxm_sym_gl_polygon, "polygon"},
    {&_pxm_sym_gl_tri_grid, "tri_grid"},
    {&_pxm_sym_gl_quad_grid, "quad_grid"},
    {&_pxm_sym_class_pxm_namespace, "class_pxm_namespace"},
    {&_pxm_sym_pxm_namespace, "pxm_namespace"},
    {&_pxm_sym_findsize, "findsize"},
    {&_pxm_sym_attach, "attach"},
    {&_pxm_sym_detach, "detach"},
    {&_pxm_sym_add, "add"},
    {&_pxm_sym_replace, "replace"},
    {&_pxm_sym_gettype, "gettype"},
    {&_pxm_sym_ob_sym, "ob_sym"},
    {&_pxm_sym_resolve_name, "resolve_name"},
    {&_pxm_sym_resolve_raw, "resolve_raw"},
    {&_pxm_sym_notifyall, "notifyall"},
    {&_pxm_sym_block, "block"},
    {&_pxm_sym_unblock, "unblock"},
};

}  // namespace

// Derived from the table, so a new row is counted without further edits. With 8-byte pointers a
// row takes 16 bytes, and the 131 rows take 2096, giving 2096 / 16 = 131. A variable defined above
// without a row is not counted.
size_t symbols_count() { return sizeof(kSymbols) / sizeof(kSymbols[0]); }

}  // namespace pxm

// Must run before any code reads the variables above. The stores are plain assignments without a
// lock, so it should finish before other threads use the symbols. Running it again interns the
// same texts and stores the same pointers, since interning gives one symbol per text. The function
// is at global scope, hence the pxm:: in front of the table's names.
extern "C" PXM_API void pxm_symbols_init(void) {
    // The row {&_pxm_sym_insertindex, "insert"} becomes _pxm_sym_insertindex = gensym("insert").
    // The row is taken by reference, and s.slot is dereferenced so that the exported variable
    // changes and not the table.
    for (const pxm::SymbolSlot &s : pxm::kSymbols) *s.slot = gensym(s.text);
}
