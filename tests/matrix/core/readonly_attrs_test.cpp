// The read-only attributes of every registered class, the runtime's and the library's, in every
// namespace: a message that names one is refused with an error on the console (unless the class
// has a method of that name or takes any message); set through the
// attribute interface, one that may not be set either answers an error or really holds the value
// given (never a success that changed nothing), and neither way harms the object.
#include <string>
#include <vector>

#include "pxm_test_util.h"
#include "kernel/objects/class_internal.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

struct ReadOnly {
    t_symbol *name_space;
    t_symbol *cls;
    std::vector<t_symbol *> byuser;  // the user may not set them (by message)
    std::vector<t_symbol *> bycode;  // nothing may set them (through the attribute interface)
};

long answer(t_object *attr, const char *message) {
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, gensym(message))));
}

std::vector<ReadOnly> read_only_attributes() {
    std::vector<ReadOnly> out;
    rux::class_registry_settle();
    for (t_symbol *ns : rux::class_namespaces()) {
        t_hashtab *table = rux::class_namespace_table(ns, false);
        long n = 0;
        t_symbol **names = nullptr;
        if (!table || hashtab_getkeys(table, &n, &names) != RUX_ERR_NONE) continue;
        for (long i = 0; i < n; ++i) {
            t_object *entry = nullptr;
            hashtab_lookup(table, names[i], &entry);
            auto *c = reinterpret_cast<t_class *>(entry);
            // Aliases are filed under names of their own and share the original's attributes.
            if (!c || !c->attributes || c->name != names[i]) continue;
            long an = 0;
            t_symbol **attrs = nullptr;
            if (hashtab_getkeys(c->attributes, &an, &attrs) != RUX_ERR_NONE) continue;
            ReadOnly r{ns, names[i], {}, {}};
            for (long j = 0; j < an; ++j) {
                t_object *a = nullptr;
                if (hashtab_lookup(c->attributes, attrs[j], &a) != RUX_ERR_NONE || !a) continue;
                if (!answer(a, "usercanset")) r.byuser.push_back(attrs[j]);
                if (!answer(a, "canset")) r.bycode.push_back(attrs[j]);
            }
            if (attrs) sysmem_freeptr(attrs);
            if (!r.byuser.empty() || !r.bycode.empty()) out.push_back(r);
        }
        if (names) sysmem_freeptr(names);
    }
    return out;
}

std::vector<t_atom> value_of(t_object *x, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (object_attr_getvalueof(x, name, &ac, &av) == RUX_ERR_NONE && av) out.assign(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

// A value unlike a fresh object's: numbers 1, symbols a word of their own; objects keep theirs,
// since a stray pointer would harm the object when it is freed rather than when it is set.
std::vector<t_atom> other_value(const std::vector<t_atom> &now) {
    std::vector<t_atom> v = now.empty() ? std::vector<t_atom>(1) : now;
    if (now.empty()) atom_setlong(v.data(), 1);
    for (t_atom &a : v) {
        if (a.a_type == A_LONG) atom_setlong(&a, 1);
        else if (a.a_type == A_FLOAT) atom_setfloat(&a, 0.5);
        else if (a.a_type == A_SYM) atom_setsym(&a, gensym("read_only_probe"));
    }
    return v;
}

bool same(const std::vector<t_atom> &a, const std::vector<t_atom> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].a_type != b[i].a_type) return false;
        if (a[i].a_type == A_FLOAT ? a[i].a_w.w_float != b[i].a_w.w_float : a[i].a_w.w_obj != b[i].a_w.w_obj)
            return false;
    }
    return true;
}

// The patcher keeps its lock and its unsaved mark in its views: their setters tell the views and
// store nothing.
bool stores_nothing_by_design(t_symbol *cls, t_symbol *name) {
    return cls == gensym("jpatcher") && (name == gensym("locked") || name == gensym("dirty"));
}

class ReadOnlyAttributes : public pxmtest::Library {};

TEST_F(ReadOnlyAttributes, AreRefusedByMessageAndNeverPretendToBeSet) {
    const std::vector<ReadOnly> all = read_only_attributes();
    ASSERT_FALSE(all.empty());
    bool movie_seen = false;
    for (const ReadOnly &r : all) {
        const std::string where = std::string(r.name_space->name) + " " + r.cls->name;
        // Classes that cannot be made without arguments (or without a window or a GL context) are
        // left out.
        auto *x = static_cast<t_object *>(object_new_typed(r.name_space, r.cls, 0, nullptr));
        if (!x) continue;
        movie_seen = movie_seen || r.cls == gensym("pxm_qt_movie");
        t_class *c = object_class(x);
        const bool takes_anything = class_method(c, gensym("anything")) != nullptr;
        for (t_symbol *name : r.byuser) {
            if (takes_anything || class_method(c, name)) continue;
            t_atom v;
            atom_setlong(&v, 1);
            const long errors = errorcount_get();
            typedmess(x, name, 1, &v);
            EXPECT_GT(errorcount_get(), errors) << where << ": the message " << name->name;
        }
        for (t_symbol *name : r.bycode) {
            std::vector<t_atom> v = other_value(value_of(x, name));
            const t_rux_err err = object_attr_setvalueof(x, name, static_cast<long>(v.size()), v.data());
            if (err != RUX_ERR_NONE || stores_nothing_by_design(r.cls, name)) continue;
            EXPECT_TRUE(same(value_of(x, name), v)) << where << ": " << name->name << " answered success";
        }
        EXPECT_EQ(object_class(x), c) << where << ": the object's header";
        object_free(x);
    }
    EXPECT_TRUE(movie_seen);
}

}  // namespace
