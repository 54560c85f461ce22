// Library objects over the runtime's objects: creation in the library namespace (which first
// runs a pending movie-framework start), the forwarders of the object interface with the
// runtime's results mapped to the library's codes, and registration by name in the library
// namespace.
#include <cstdarg>

#include "pxm_object.h"
#include "pxm_library_internal.h"
#include "matrix/core/pxm_result.h"
#include "pxm_words.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_symbol.h"

using namespace pxm;

extern "C" {

PXM_API void *pxm_object_alloc(t_class *c) { return object_alloc(c); }

// When qt_failed() holds, creation is refused with null before a pending start is even considered.
// A pending start runs before the arguments are read and the object is made, so it precedes the
// class's own creation code. The arguments are gathered into Words because a C variadic list
// cannot be passed on to another variadic function.
PXM_API void *pxm_object_new(t_symbol *classname, ...) {
    if (qt_failed()) return nullptr;
    if (movie_start_pending()) qt_startup();
    Words a;
    va_list ap;
    va_start(ap, classname);
    words_read(ap, a);
    va_end(ap);
    return words_new(library_namespace(), classname, a);
}

PXM_API t_pxm_result pxm_object_free(void *x) { return map_result(object_free(x)); }

PXM_API t_class *pxm_object_class(void *x) { return object_class(x); }

PXM_API t_symbol *pxm_object_classname(void *x) { return object_classname(x); }

PXM_API void *pxm_object_method(void *x, t_symbol *s, ...) {
    Words a;
    va_list ap;
    va_start(ap, s);
    words_read(ap, a);
    va_end(ap);
    return words_method(x, s, a);
}

// Unlike its neighbours, this returns the runtime's own error code unmapped, so callers must not
// test it against the library's codes.
PXM_API t_rux_err pxm_object_method_typed(void *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    return object_method_typed(x, s, ac, av, rv);
}

PXM_API t_method pxm_object_getmethod(void *x, t_symbol *s) { return object_getmethod(x, s); }

PXM_API t_object *pxm_object_attr_get(void *x, t_symbol *attrname) { return object_attr_get(x, attrname); }

PXM_API void *pxm_object_register(void *x, t_symbol *s) { return object_register(library_namespace(), s, x); }

PXM_API t_pxm_result pxm_object_unregister(void *x) { return map_result(object_unregister(x)); }

PXM_API void *pxm_object_findregistered(t_symbol *s) { return object_findregistered(library_namespace(), s); }

// The runtime reports both the namespace and the name. An object registered outside the library
// namespace gives null, just like one that is not registered at all.
PXM_API t_symbol *pxm_object_findregisteredbyptr(void *x) {
    t_symbol *name_space = nullptr;
    t_symbol *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, x) != RUX_ERR_NONE) return nullptr;
    return name_space == library_namespace() ? name : nullptr;
}

PXM_API void *pxm_object_attach(t_symbol *s, void *client) { return object_attach(library_namespace(), s, client); }

PXM_API t_pxm_result pxm_object_detach(t_symbol *s, void *client) {
    return map_result(object_detach(library_namespace(), s, client));
}

// The result of object_notify is dropped, so PXM_ERR_NONE tells the caller nothing about whether a
// client reacted.
PXM_API t_pxm_result pxm_object_notify(void *x, t_symbol *s, void *data) {
    object_notify(x, s, data);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_object_exportsummary(void *, ...) { return PXM_ERR_NONE; }

// Asks the object for its name through the getname message and compares symbols by pointer, not by
// text. The selector is interned on the first call and kept.
PXM_API long pxm_object_name_match(void *x, t_symbol *name) {
    static t_symbol *const getname = gensym("getname");
    if (!x) return 0;
    return object_method(x, getname) == static_cast<void *>(name) ? 1 : 0;
}

// A null name answers 0 before the class name of x is asked for.
PXM_API long pxm_object_classname_match(void *x, t_symbol *name) {
    return name && object_classname(x) == name ? 1 : 0;
}

PXM_API t_symbol *pxm_symbol_unique(void) { return symbol_unique(); }

}  // extern "C"
