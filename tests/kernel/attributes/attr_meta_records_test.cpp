// Attributes of class attributes entered at registration are kept as records: registering a class
// makes no object per metadata attribute, and every question asked afterwards (the metadata
// objects, their values and order, a class prototype, clones) answers as when they were made at
// once, also when several threads reach them first together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "rux.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "kernel/objects/object_internal.h"

namespace {

struct t_rec {
    t_object ob;
    t_hashtab *obex;
    int32_t values[64];
};

std::string unique_name(const char *base) {
    static std::atomic<int> serial{0};
    return std::string("metarec_") + base + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
}

std::string attr_name(int i) { return "value" + std::to_string(i); }

// A class of `count` long attributes, each with a label, a style, a category, an order and a
// default as box classes enter them. With `made`, each attribute's storage is reached before
// its metadata is entered, so the metadata are made at once as before.
t_class *make_class(const std::string &name, int count, bool made) {
    t_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_rec), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_rec, obex));
    for (int i = 0; i < count; ++i) {
        const std::string a = attr_name(i);
        t_object *attr = attr_offset_new(a.c_str(), gensym("long"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_rec, values) + sizeof(int32_t) * (i % 64)));
        class_addattr(c, attr);
        if (made) object_obex_enforce(attr);
        class_attr_addattr_format(c, a.c_str(), "label", gensym("symbol"), 0, "s", gensym(("Value " + a).c_str()));
        class_attr_addattr_parse(c, a.c_str(), "style", gensym("symbol"), 0, "text");
        class_attr_addattr_format(c, a.c_str(), "category", gensym("symbol"), 0, "s", gensym("Values"));
        class_attr_addattr_format(c, a.c_str(), "order", gensym("long"), 0, "l", static_cast<t_atom_long>(i + 1));
        // A float default on a long attribute: the value is converted as the made one converts it.
        class_attr_addattr_parse(c, a.c_str(), "default", gensym("long"), 0, i % 2 ? "7.9" : "3");
        // Entered again: the later value holds.
        class_attr_addattr_parse(c, a.c_str(), "style", gensym("symbol"), 0, "number");
    }
    return c;
}

std::vector<std::string> meta_names(t_object *attr) {
    long n = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(attr, &n, &names);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(names[i]->name);
    sysmem_freeptr(names);
    return out;
}

std::string atoms_text(long ac, const t_atom *av) {
    std::string out;
    for (long i = 0; i < ac; ++i) {
        const t_atom *a = av + i;
        if (atom_gettype(a) == A_SYM) out += " s:" + std::string(atom_getsym(a)->name);
        else if (atom_gettype(a) == A_FLOAT) out += " f:" + std::to_string(atom_getfloat(a));
        else out += " " + std::to_string(atom_gettype(a)) + ":" + std::to_string(atom_getlong(a));
    }
    return out;
}

std::string value_text(t_object *x, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) != RUX_ERR_NONE) return "<none>";
    std::string out = atoms_text(ac, av);
    sysmem_freeptr(av);
    return out;
}

// Everything a caller can read of a class attribute's metadata, in order.
std::vector<std::string> describe(t_class *c, int i) {
    t_object *attr = class_attr_get(c, gensym(attr_name(i).c_str()));
    std::vector<std::string> out = meta_names(attr);
    for (const char *m : {"label", "style", "category", "order", "default", "absent"})
        out.push_back(std::string(m) + "=" + value_text(attr, m));
    t_object *label = object_attr_get(attr, gensym("label"));
    out.push_back(label ? object_classname(label)->name : "<no object>");
    return out;
}

std::vector<std::string> prototype(t_class *c) {
    class_buildprototype(c);
    auto *d = reinterpret_cast<t_dictionary *>(class_cloneprototype(c));
    std::vector<std::string> out;
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        out.push_back(keys[i]->name + atoms_text(ac, av));
    }
    if (keys) dictionary_freekeys(d, n, keys);
    object_free(d);
    return out;
}

TEST(AttrMetaRecords, RegisteringMakesNoObjectPerMetadataAttribute) {
    auto objects_for = [](int count) {
        const long before = rux::objects_live_count();
        t_class *c = make_class(unique_name("count"), count, false);
        class_register(gensym("nobox"), c);
        return rux::objects_live_count() - before;
    };
    const long few = objects_for(10);
    const long many = objects_for(210);
    // Each attribute is its object, its table entry and at most a slot list of the class's
    // table; its five metadata attributes once added an obex, two tables, five objects, five
    // entries and their lists (about 16 objects).
    EXPECT_LE(many - few, 3 * 200) << few << " objects for 10 attributes, " << many << " for 210";
}

TEST(AttrMetaRecords, AnswersAreThoseOfMetadataMadeAtOnce) {
    t_class *lazy = make_class(unique_name("lazy"), 12, false);
    t_class *eager = make_class(unique_name("eager"), 12, true);
    // The prototype first: building it reads the defaults without making the metadata.
    const unsigned long made_before = rux::attr_meta_made();
    const std::vector<std::string> lazy_proto = prototype(lazy);
    EXPECT_EQ(rux::attr_meta_made(), made_before);
    EXPECT_EQ(lazy_proto, prototype(eager));
    EXPECT_EQ(lazy_proto.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rux::attr_meta_pending(class_attr_get(lazy, gensym(attr_name(i).c_str()))));
        EXPECT_EQ(describe(lazy, i), describe(eager, i));
        EXPECT_FALSE(rux::attr_meta_pending(class_attr_get(lazy, gensym(attr_name(i).c_str()))));
    }
    // Metadata entered after the records were made go in as before, after the others.
    class_attr_addattr_parse(lazy, "value3", "units", gensym("symbol"), 0, "ms");
    class_attr_addattr_parse(eager, "value3", "units", gensym("symbol"), 0, "ms");
    EXPECT_EQ(describe(lazy, 3), describe(eager, 3));
    class_free(lazy);
    class_free(eager);
}

TEST(AttrMetaRecords, ACloneAndAFreedAttributeKeepOrDropTheRecords) {
    t_class *c = make_class(unique_name("clone"), 2, false);
    t_object *attr = class_attr_get(c, gensym("value1"));
    ASSERT_TRUE(rux::attr_meta_pending(attr));
    t_object *copy = object_clone(attr);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(rux::attr_meta_pending(copy));
    EXPECT_EQ(meta_names(copy), meta_names(attr));
    EXPECT_EQ(value_text(copy, "label"), " s:Value value1");
    object_free(copy);
    // A class attribute freed with its records unmade (the sanitizer's leak check watches).
    t_object *loose = attr_offset_new("loose", gensym("long"), 0, nullptr, nullptr, offsetof(t_rec, values));
    class_addattr(c, loose);
    class_attr_addattr_parse(c, "loose", "label", gensym("symbol"), 0, "Loose");
    ASSERT_TRUE(rux::attr_meta_pending(loose));
    hashtab_chuckkey(c->attributes, gensym("loose"));
    object_free(loose);
    class_free(c);
}

// Freeing attributes that still hold records drops them: none is made into an object only to
// be freed (each of the 40 attributes once made its 5 on the way out).
TEST(AttrMetaRecords, FreeingAClassMakesNoneOfItsRecordedAttributes) {
    t_class *c = make_class(unique_name("freed"), 40, false);
    ASSERT_TRUE(rux::attr_meta_pending(class_attr_get(c, gensym("value39"))));
    const unsigned long made_before = rux::attr_meta_made();
    class_free(c);
    EXPECT_EQ(rux::attr_meta_made() - made_before, 0u);
}

TEST(AttrMetaRecords, ClassPreferencesKeepTheirMetadataAsRecords) {
    t_class *c = class_new(unique_name("prefs").c_str(), nullptr, nullptr, sizeof(t_rec), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_rec, obex));
    static char option;
    option = 1;
    const long before = rux::objects_live_count();
    for (int i = 0; i < 40; ++i) {
        const std::string name = "pref" + std::to_string(i);
        preferences_class_define(c, name.c_str(), "long", "A Label", "number", "Things", 0, nullptr, nullptr,
                                 i % 2 ? PREFERENCES_FLAG_INVISIBLE : 0);
    }
    preferences_class_defineoption(c, "anoption", "An Option", "Things", &option, nullptr, 0);
    // Each preference is its attribute, its table entry and at most a slot list (plus the
    // class's attribute table); its four or five metadata attributes with their tables once
    // came to about 16 objects.
    EXPECT_LE(rux::objects_live_count() - before, 3 * 41 + 1);
    t_object *pref = class_attr_get(c, gensym("pref1"));
    ASSERT_TRUE(rux::attr_meta_pending(pref));
    EXPECT_EQ(meta_names(pref).size(), 5u);
    EXPECT_EQ(value_text(pref, "label"), " s:A Label");
    EXPECT_EQ(value_text(pref, "category"), " s:Things");
    EXPECT_EQ(object_attr_getlong(pref, gensym("invisible")), 1);
    EXPECT_EQ(object_attr_getlong(pref, gensym("save")), 1);
    EXPECT_EQ(meta_names(class_attr_get(c, gensym("pref2"))).size(), 4u);  // no "invisible"
    // An option's getter reads its variable through its "optionpointer" record.
    auto *x = static_cast<t_object *>(object_alloc(c));
    EXPECT_EQ(object_attr_getlong(x, gensym("anoption")), 1);
    option = 0;
    EXPECT_EQ(object_attr_getlong(x, gensym("anoption")), 0);
    object_free(x);
    class_free(c);
}

TEST(AttrMetaRecords, ThreadsReachingTheRecordsTogetherSeeThemWhole) {
    for (int round = 0; round < 20; ++round) {
        t_class *c = make_class(unique_name("threads"), 1, false);
        t_object *attr = class_attr_get(c, gensym("value0"));
        ASSERT_TRUE(rux::attr_meta_pending(attr));
        std::atomic<int> go{0};
        std::vector<std::vector<std::string>> seen(4);
        std::vector<t_object *> labels(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                labels[t] = object_attr_get(attr, gensym("label"));
                seen[t] = meta_names(attr);
            });
        go = 1;
        for (auto &t : threads) t.join();
        for (int t = 0; t < 4; ++t) {
            EXPECT_NE(labels[t], nullptr);
            EXPECT_EQ(labels[t], labels[0]);
            EXPECT_EQ(seen[t].size(), 5u);
        }
        class_free(c);
    }
}

}  // namespace

// What an attribute's records take: one block, sized for one or two records of an atom each at
// first and doubled as they come (three words a record, two an atom, a four-word header). A value
// of more atoms than a record can point at, or flags wider than a record keeps, is made at once.
TEST(AttrMetaRecords, AnAttributesRecordsTakeOneSmallBlock) {
    struct Case {
        int records;
        size_t bytes;
    } const cases[] = {{1, 16 + 2 * 24 + 2 * 16}, {2, 16 + 2 * 24 + 2 * 16}, {3, 16 + 4 * 24 + 4 * 16},
                       {4, 16 + 4 * 24 + 4 * 16}, {5, 16 + 8 * 24 + 8 * 16}, {8, 16 + 8 * 24 + 8 * 16}};
    const char *names[] = {"label", "style", "category", "order", "default", "paint", "save", "units"};
    for (const Case &k : cases) {
        const std::string name = unique_name("bytes");
        t_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_rec), nullptr, 0);
        class_obexoffset_set(c, offsetof(t_rec, obex));
        t_object *attr = attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, static_cast<long>(offsetof(t_rec, values)));
        class_addattr(c, attr);
        for (int i = 0; i < k.records; ++i)
            class_attr_addattr_format(c, "value", names[i], gensym("long"), 0, "l", static_cast<t_atom_long>(i));
        EXPECT_EQ(rux::attr_meta_record_bytes(attr), k.bytes) << k.records;
        const unsigned long made = rux::attr_meta_made();
        EXPECT_EQ(object_attr_getlong(attr, gensym(names[k.records - 1])), k.records - 1);
        EXPECT_EQ(rux::attr_meta_made(), made + static_cast<unsigned long>(k.records)) << "reading one makes them all, as before";
        EXPECT_EQ(rux::attr_meta_record_bytes(attr), 0u);
        class_free(c);
    }
    // Flags wider than 32 bits: the attribute attribute is made at once, and so are the records
    // before it, in their order.
    const std::string name = unique_name("wide");
    t_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_rec), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_rec, obex));
    t_object *attr = attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, static_cast<long>(offsetof(t_rec, values)));
    class_addattr(c, attr);
    class_attr_addattr_format(c, "value", "label", gensym("symbol"), 0, "s", gensym("Value"));
    EXPECT_TRUE(rux::attr_meta_pending(attr));
    class_attr_addattr_format(c, "value", "order", gensym("long"), static_cast<long>(1L << 40), "l", 3L);
    EXPECT_FALSE(rux::attr_meta_pending(attr));
    std::vector<std::string> made = meta_names(attr);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"label", "order"}));
    class_free(c);
}
