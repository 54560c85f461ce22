// Library classes over the runtime's classes: every class is filed in the library namespace and
// carries the standard methods "class_pixmo", "importattrs" and "exportattrs"; methods may name
// a stand-in with checked arguments (their "argsafe" mark).
#include <cstdarg>
#include <cstdio>

#include "pxm_object.h"
#include "matrix/core/attributes/pxm_attr_xml.h"
#include "pxm_library_internal.h"
#include "matrix/core/pxm_result.h"
#include "pxm_words.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_symbol.h"

using namespace pxm;

namespace {

// The extra-value key of a method's argsafe mark: the method name followed by "_argsafe",
// formed in 256 bytes (longer names are cut to fit).
t_symbol *argsafe_key(const char *name) {
    char key[256];
    std::snprintf(key, sizeof key, "%.246s_argsafe", name ? name : "");
    return gensym(key);
}

// A method or typed wrapper added by the runtime's call with the caller's type codes (up to
// sixteen, ended by 0).
t_pxm_result add_typed(t_rux_err (*add)(t_class *, t_method, const char *, ...), t_class *c, t_method m,
                       const char *name, va_list ap) {
    TypeCodes codes;
    typecodes_read(ap, codes);
    const int *t = codes.t;
    return map_result(add(c, m, name, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12],
                          t[13], t[14], t[15], 0));
}

}  // namespace

extern "C" {

PXM_API t_class *pxm_class_new(const char *name, t_method mnew, t_method mfree, long size, long type, ...) {
    TypeCodes codes;
    va_list ap;
    va_start(ap, type);
    if (type) typecodes_read(ap, codes);
    else codes = TypeCodes{};
    va_end(ap);
    const int *t = codes.t;
    t_class *c = class_new(name, mnew, mfree, size, nullptr, type, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
                           t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15], 0);
    if (!c) return nullptr;
    class_addmethod(c, reinterpret_cast<t_method>(pxm_method_true), "class_pixmo", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(pxm_importattrs), "importattrs", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(pxm_exportattrs), "exportattrs", A_GIMME, 0);
    return c;
}

PXM_API t_pxm_result pxm_class_free(t_class *c) { return map_result(class_free(c)); }

PXM_API t_pxm_result pxm_class_register(t_class *c) { return map_result(class_register(library_namespace(), c)); }

PXM_API t_class *pxm_class_findbyname(t_symbol *name) { return class_findbyname(library_namespace(), name); }

PXM_API t_symbol *pxm_class_nameget(t_class *c) { return class_nameget(c); }

PXM_API t_method pxm_class_method(t_class *c, t_symbol *s) { return class_method(c, s); }

PXM_API t_object *pxm_class_attr_get(t_class *c, t_symbol *attrname) { return class_attr_get(c, attrname); }

PXM_API t_pxm_result pxm_class_addmethod(t_class *c, t_method m, const char *name, ...) {
    va_list ap;
    va_start(ap, name);
    const t_pxm_result r = add_typed(class_addmethod, c, m, name, ap);
    va_end(ap);
    return r;
}

PXM_API t_pxm_result pxm_class_addattr(t_class *c, t_object *attr) { return map_result(class_addattr(c, attr)); }

PXM_API t_pxm_result pxm_class_addadornment(t_class *c, t_object *o) {
    return map_result(class_addadornment(c, o));
}

PXM_API void *pxm_class_adornment_get(t_class *c, t_symbol *classname) { return class_adornment_get(c, classname); }

PXM_API t_pxm_result pxm_class_addtypedwrapper(t_class *c, t_method m, const char *name, ...) {
    va_list ap;
    va_start(ap, name);
    const t_pxm_result r = add_typed(class_addtypedwrapper, c, m, name, ap);
    va_end(ap);
    return r;
}

PXM_API t_messlist *pxm_class_typedwrapper_get(t_class *c, t_symbol *s) { return class_typedwrapper_get(c, s); }

PXM_API t_pxm_result pxm_class_method_addargsafe(t_class *c, const char *name, const char *safename) {
    if (!name || !safename) return PXM_ERR_INVALID_PTR;
    // The mark is a symbol, not an object the class could free.
    return map_result(class_extra_storeflags(c, argsafe_key(name), reinterpret_cast<t_object *>(gensym(safename)),
                                             ITEM_FLAG_DATA));
}

PXM_API t_symbol *pxm_class_method_argsafe_get(t_class *c, t_symbol *s) {
    if (!c || !s) return nullptr;
    return static_cast<t_symbol *>(class_extra_lookup(c, argsafe_key(s->name)));
}

PXM_API t_symbol *pxm_object_method_argsafe_get(void *x, t_symbol *s) {
    return pxm_class_method_argsafe_get(object_class(x), s);
}

PXM_API void *pxm_method_true(void *) { return reinterpret_cast<void *>(1); }

PXM_API void *pxm_method_false(void *) { return nullptr; }

}  // extern "C"
