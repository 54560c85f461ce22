// The class registry's internals shared with the older class interface.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <vector>

#include "rux_class.h"

namespace rux {

// The namespace table of classes (made on first use), or null before object_init.
t_hashtab *class_namespace_table(t_symbol *name_space, bool make);
// Files a class under its name in a namespace: the last step of class_register.
t_rux_err class_file(t_symbol *name_space, t_class *c);
// Makes the registry of namespaces (object_init).
t_rux_err class_registry_init();
// Leaves the class `name` of `name_space` to be registered by `make` when something first looks
// that name up (exactly or ignoring case). `make` registers every class filed with it (one call
// makes them all) and may be run before that by its own callers; a class registered under the
// name before the look-up takes it. Start-up defers classes that a document may never use.
void class_defer(t_symbol *name_space, t_symbol *name, void (*make)());
// The same for every name of a family that one registration files.
struct DeferredName {
    const char *name_space;
    const char *name;
};
void class_defer(void (*make)(), std::initializer_list<DeferredName> names);
// Runs every registration still left for a look-up, so that the namespaces hold every class.
void class_registry_settle();
// The namespaces that hold classes.
std::vector<t_symbol *> class_namespaces();
// A fresh record with all fields zero.
t_class *class_record_new();
// A copy of a record (aliases share the method list and tables of the original).
t_class *class_record_copy(const t_class *c);
// Adds an entry to the class's method list (or overwrites the entry of the same selector when
// `replace` is set and one exists). Answers the block the list moved out of when it had to
// grow, or null: objects made before hold that block, so it is the caller's to keep (or to
// free when no object and no other thread can have seen it).
t_messlist *class_messlist_add(t_class *c, const t_messlist &entry, bool replace);
// Reads type codes, at most `max_types`, ending at the first 0; `first` is the first code.
void read_types(char out[8], long first, va_list ap, int max_types);

// The "method_object" class (made on first use).
t_class *method_object_class();
t_object *method_object_from(const t_messlist &entry);
t_messlist *method_object_entry(t_object *mo);
void method_object_registerclass();

}  // namespace rux
