// What the standard box messages share: the attributes of a wrapping box, its wrapper's own and
// its library object's, with what users may do with them and their values.
#pragma once

#include <vector>

#include "pxm_wrapper.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"

namespace pxm {

struct BoxAttr {
    t_symbol *name;
    t_object *attr;
    bool wrapper;  // the wrapper's own (taking the box), else the library object's
    bool canget, canset;
};

// The wrapper's attributes in the order added, then the library object's in the order of their
// names (or as the object lists them, without `sorted`).
std::vector<BoxAttr> box_attributes(void *box, bool sorted = true);
// The values of one of them: 0, or the getter's error.
t_pxm_result box_attr_values(void *box, const BoxAttr &a, AtomList &values);

// The type words of the replies: "int" for char and long, "float" for float32 and float64, else
// the attribute's own type; and whether it is an array attribute, with its largest size.
t_symbol *attr_type(t_object *attr);
bool attr_is_array(t_object *attr, long *size);

// The deferred-low bodies of "summary" and the quick reference (box, count out, symbols).
void box_summary(void *box, t_symbol *s, long ac, t_atom *av);
void box_quickref(void *box, long *count, t_symbol **lines);

}  // namespace pxm
