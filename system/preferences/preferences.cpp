// Defining preferences as attributes of the control object or of a class, on/off options bound
// to char variables, and reading and writing preferences by name.
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_typedcall.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "preferences.h"

namespace {

// Preferences live as attributes on the object that rux_control looks up afresh on each call, so
// the functions that use it fail, or answer null or 0, while it does not exist. Definition makes
// or finds the attribute, then describe attaches its metadata. An option also keeps the addresses
// of its variable and notifier there, and option_get and option_set fetch them back at each
// access. A value may be held before its preference is defined: preferences_define keeps the
// attribute and replays the value through the new setter, while preferences_defineoption replaces
// the attribute and sets the value again.
t_symbol *sym(const char *s) { return gensym(s ? s : ""); }

// Metadata of a preference attribute: kept as records until something reads them (start-up
// defines some hundred preferences, each with up to five).
void add_symbol_meta(t_object *attr, const char *name, const char *text) {
    t_atom a;
    // Null and empty text skip the parser, so the record still holds one atom, the empty symbol.
    if (!text || !*text) {
        atom_setsym(&a, gensym(""));
        rux::attr_meta_add(attr, gensym(name), gensym("symbol"), 0, 1, &a);
        return;
    }
    long ac = 0;
    t_atom *av = nullptr;
    // Parsing splits at blanks, so one text can give several atoms. The array is allocated by the
    // parse, as ac and av start empty, and is freed here.
    atom_setparse(&ac, &av, text);
    rux::attr_meta_add(attr, gensym(name), gensym("symbol"), 0, ac, av);
    sysmem_freeptr(av);
}

void add_long_meta(t_object *attr, const char *name, t_atom_long value) {
    t_atom a;
    atom_setlong(&a, value);
    rux::attr_meta_add(attr, gensym(name), gensym("long"), 0, 1, &a);
}

void add_pointer_meta(t_object *attr, const char *name, void *value) {
    t_atom a;
    atom_setobj(&a, value);
    rux::attr_meta_add(attr, gensym(name), gensym("pointer"), 0, 1, &a);
}

// A label with a blank stays one symbol: it is quoted before it is parsed.
std::string label_text(const char *label) {
    std::string text = label;
    // Show Grid gains quotes and parses to one symbol instead of two; text already quoted is left
    // alone. The size test keeps a lone quote mark from counting as both the opening and the
    // closing one.
    if (text.find(' ') != std::string::npos && !(text.size() >= 2 && text.front() == '"' && text.back() == '"'))
        text = "\"" + text + "\"";
    return text;
}

// Category (also when empty), label and style when given, then "invisible" and "save".
void describe(t_object *attr, const char *label, const char *style, const char *category, long flags) {
    if (category) add_symbol_meta(attr, "category", category);
    if (label) add_symbol_meta(attr, "label", label_text(label).c_str());
    if (style) add_symbol_meta(attr, "style", style);
    if (flags & PREFERENCES_FLAG_INVISIBLE) add_long_meta(attr, "invisible", 1);
    // Saving is the default: with flags 0 the attribute is marked "save". The attribute file's
    // reader and writer look for this mark when they are limited to saved attributes.
    if (!(flags & PREFERENCES_FLAG_NOSAVE)) add_long_meta(attr, "save", 1);
}

char *option_pointer(t_object *attr) {
    // The stored pointer is the address of a char, not an object, hence the casts through void.
    // option_get reads null as 0, and option_set fails on it.
    return static_cast<char *>(static_cast<void *>(object_attr_getobj(attr, gensym("optionpointer"))));
}

t_rux_err option_get(t_object *, t_object *attr, long *ac, t_atom **av) {
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    char *ptr = option_pointer(attr);
    // The signed cast makes a stored -1 read as -1, not 255, on platforms where plain char is
    // unsigned.
    atom_setlong(*av, ptr ? static_cast<signed char>(*ptr) : 0);
    *ac = 1;
    return RUX_ERR_NONE;
}

t_rux_err option_set(t_object *, t_object *attr, long ac, t_atom *av) {
    // An empty value counts as success and leaves the variable and the notifier alone.
    if (ac < 1 || !av) return RUX_ERR_NONE;
    char *ptr = option_pointer(attr);
    if (!ptr) return RUX_ERR_GENERIC;
    *ptr = static_cast<char>(atom_getlong(av));
    auto notify = reinterpret_cast<t_preferences_notifier>(
        reinterpret_cast<intptr_t>(static_cast<void *>(object_attr_getobj(attr, gensym("notifier")))));
    // Called after the store, with the narrowed value: setting 300 stores 44 and reports 44. It
    // also runs when the value has not changed.
    if (notify) notify(attr, static_cast<signed char>(*ptr));
    return RUX_ERR_NONE;
}

t_object *new_option_attr(const char *name, char *ptr) {
    // Without a variable no accessors are installed, so the attribute holds its own value and
    // option_set is not involved.
    t_method get = ptr ? reinterpret_cast<t_method>(option_get) : nullptr;
    t_method set = ptr ? reinterpret_cast<t_method>(option_set) : nullptr;
    return attribute_new(name, gensym("char"), 0, get, set);
}

void describe_option(t_object *attr, const char *label, const char *category, char *ptr,
                     t_preferences_notifier notify, long flags) {
    describe(attr, label, "onoff", category, flags);
    if (ptr) add_pointer_meta(attr, "optionpointer", ptr);
    if (notify) add_pointer_meta(attr, "notifier", reinterpret_cast<void *>(notify));
}

// Hands the value already held by an attribute to a setter (the value read from the file).
void replay_value(t_object *rux, t_object *attr, long ac, t_atom *av, t_method set) {
    // The setter is called directly because it is not yet installed on the attribute. An empty
    // value does not reach it, and its result is ignored.
    if (set && ac > 0 && av) set(rux, attr, ac, av);
}

}  // namespace

namespace rux {

t_object *rux_control() {
    void *thing = gensym("rux")->thing;
    return static_cast<t_object *>(thing);
}

}  // namespace rux

extern "C" {

RUX_API t_object *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                     const char *category, long attrflags, t_method get, t_method set,
                                     long flags) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return nullptr;
    // For an attribute that already exists, type and attrflags are not used; only its metadata and
    // accessors are brought up to date.
    t_object *attr = object_attr_get(rux, gensym(name));
    bool existed = attr != nullptr;
    // A value the file left in a placeholder reaches only a preference that is saved: the file
    // holds no value for any other.
    const bool fromfile = existed && object_attr_getlong(attr, gensym("instanceattr")) != 0;
    if (!attr) {
        attr = attribute_new(name, sym(type), attrflags, get, set);
        if (!attr) return nullptr;
        if (object_addattr(rux, attr) != RUX_ERR_NONE) {
            freeobject(attr);
            return nullptr;
        }
    }
    describe(attr, label, style, category, flags);
    if (existed) {
        if (set) {
            long ac = 0;
            t_atom *av = nullptr;
            // Read while the former getter is still in place, since the new one would answer from
            // its own storage. A placeholder holding 5, with flags 0, leads to set(rux, attr, 1,
            // [5]).
            if (!(fromfile && (flags & 2)) && object_attr_getvalueof(rux, gensym(name), &ac, &av) == RUX_ERR_NONE)
                replay_value(rux, attr, ac, av, set);
            sysmem_freeptr(av);
            object_method(attr, gensym("setmethod"), gensym("set"), set);
        }
        // A null get or set leaves the existing accessor as it is.
        if (get) object_method(attr, gensym("setmethod"), gensym("get"), get);
    }
    return attr;
}

RUX_API t_object *preferences_class_define(t_class *c, const char *name, const char *type, const char *label,
                                           const char *style, const char *category, long, t_method get,
                                           t_method set, long flags) {
    if (!c || !name) return nullptr;
    t_object *attr = attribute_new(name, sym(type), flags, get, set);
    if (!attr) return nullptr;
    if (class_addattr(c, attr) != RUX_ERR_NONE) {
        freeobject(attr);
        return nullptr;
    }
    describe(attr, label, style, category, flags);
    return attr;
}

RUX_API t_object *preferences_defineoption(const char *name, const char *label, const char *category, char *ptr,
                                           t_preferences_notifier notify, long flags) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return nullptr;
    // A placeholder made by the file reader (or an earlier definition) gives way to the option,
    // which then receives the value it held.
    long ac = 0;
    t_atom *av = nullptr;
    t_symbol *s = gensym(name);
    // If the name was already an option, this reads its old variable, and the value moves on to
    // the new one.
    if (object_attr_get(rux, s)) object_attr_getvalueof(rux, s, &ac, &av);
    t_object *attr = new_option_attr(name, ptr);
    if (!attr) {
        sysmem_freeptr(av);
        return nullptr;
    }
    // The old attribute goes only once the new one exists, so a failed creation leaves it and its
    // value untouched.
    object_deleteattr(rux, s);
    if (object_addattr(rux, attr) != RUX_ERR_NONE) {
        freeobject(attr);
        sysmem_freeptr(av);
        return nullptr;
    }
    describe_option(attr, label, category, ptr, notify, flags);
    // This must follow describe_option, because option_set finds the variable and notifier through
    // the metadata. A held 1 is written to *ptr and reported; with nothing held, the variable
    // keeps its initial value and the notifier stays silent.
    if (ac > 0) object_attr_setvalueof(rux, s, ac, av);
    sysmem_freeptr(av);
    return attr;
}

// The variable belongs to the attribute: option_get and option_set ignore their object argument,
// so all instances of the class share it.
RUX_API t_object *preferences_class_defineoption(t_class *c, const char *name, const char *label,
                                                 const char *category, char *ptr, t_preferences_notifier notify,
                                                 long flags) {
    if (!c || !name) return nullptr;
    t_object *attr = new_option_attr(name, ptr);
    if (!attr) return nullptr;
    if (class_addattr(c, attr) != RUX_ERR_NONE) {
        freeobject(attr);
        return nullptr;
    }
    describe_option(attr, label, category, ptr, notify, flags);
    return attr;
}

RUX_API t_symbol *preferences_getsym(const char *name) {
    t_object *rux = rux::rux_control();
    return rux && name ? object_attr_getsym(rux, gensym(name)) : nullptr;
}

RUX_API t_rux_err preferences_setsym(const char *name, t_symbol *value) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setsym(&a, value);
    return object_attr_setvalueof(rux, gensym(name), 1, &a);
}

RUX_API t_atom_long preferences_getlong(const char *name) {
    t_object *rux = rux::rux_control();
    // A 0 can be the stored value or mean that there is no control object or name.
    return rux && name ? object_attr_getlong(rux, gensym(name)) : 0;
}

RUX_API t_rux_err preferences_setlong(const char *name, t_atom_long value) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setlong(&a, value);
    return object_attr_setvalueof(rux, gensym(name), 1, &a);
}

RUX_API char preferences_getchar(const char *name) {
    // Only the low eight bits survive: a stored 255 comes back as -1.
    return static_cast<char>(static_cast<signed char>(preferences_getlong(name)));
}

RUX_API t_rux_err preferences_setchar(const char *name, char value) {
    // Widened as signed, so -1 is stored as -1 and preferences_getchar returns it unchanged.
    return preferences_setlong(name, static_cast<signed char>(value));
}

// With *argc 0 and *argv null on entry, the caller receives an allocated array and frees it with
// sysmem_freeptr, as preferences_defineoption does. Without a control object or name both are left
// untouched.
RUX_API t_rux_err preferences_getatoms(const char *name, long *argc, t_atom **argv) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(rux, gensym(name), argc, argv);
}

// For an option bound to a variable, option_set takes only the first atom.
RUX_API t_rux_err preferences_setatoms(const char *name, long argc, t_atom *argv) {
    t_object *rux = rux::rux_control();
    if (!rux || !name) return RUX_ERR_GENERIC;
    return object_attr_setvalueof(rux, gensym(name), argc, argv);
}

}  // extern "C"
