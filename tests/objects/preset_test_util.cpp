/*
 * Provides the boxes and text helpers that preset tests run on. Two small box classes log the
 * messages they get in objtest::heard(), JSON builders describe such boxes, and PresetTest::load
 * turns that JSON into a live patcher. The classes must be registered before a patcher naming them
 * is loaded, which SetUp takes care of. Slots are compared as text, read from the live preset or
 * from a saved dictionary.
 */
#include "preset_test_util.h"

#include "rux_preset.h"
#include "app/startup/main_idletick.h"

namespace presettest {

namespace {

// Creation depends on a dictionary among the arguments: without one it returns null before
// allocating. The box part comes first, then the outlet and the attributes from the dictionary,
// and jbox_ready last, when the box is complete.
void *dial_new(t_symbol *, long argc, t_atom *argv) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_dial *>(object_alloc(dial_class()));
    if (!x) return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN, argc, argv);
    // Box and object are one here, so the box's object pointer leads back to its own header.
    x->box.object = &x->box.header;
    outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The box id goes into the log line, so several dials can be told apart: d1 receiving 7 is heard
// as "d1:int 7".
void *dial_int(t_dial *x, long n) {
    x->value = n;
    objtest::heard().push_back(std::string(x->box.id->name) + ":int " + std::to_string(n));
    return nullptr;
}

void *dial_preset(t_dial *x) {
    preset_int(&x->box.header, static_cast<t_atom_long>(x->value));
    return nullptr;
}

void *storage_new(t_symbol *, long argc, t_atom *argv) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_storage *>(object_alloc(storage_class()));
    if (!x) return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// One handler serves five selectors, and s tells which one came. "store" with 3 is heard as
// "storage:store 3"; without arguments no space follows the selector.
void *storage_anything(t_storage *, t_symbol *s, long ac, t_atom *av) {
    std::string text = std::string("storage:") + s->name;
    if (ac > 0) text += " " + objtest::atoms_text(ac, av);
    objtest::heard().push_back(text);
    return nullptr;
}

void *storage_usedslotlist(t_storage *, long *count, t_atom **atoms) {
    objtest::heard().push_back("storage:usedslotlist");
    // Room is made for one atom more than there are slots, so an empty list still asks for a
    // nonzero size. Slots 1 and 3 give a count of 2 in an array of three. The array is left to the
    // caller.
    const std::vector<long> &used = storage_used();
    *count = static_cast<long>(used.size());
    *atoms = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(sizeof(t_atom) * (used.size() + 1))));
    for (size_t i = 0; i < used.size(); ++i) atom_setlong(*atoms + i, static_cast<t_atom_long>(used[i]));
    return nullptr;
}

}  // namespace

t_class *dial_class() {
    static t_class *c = [] {
        t_class *k = class_new("presettest_dial", reinterpret_cast<t_method>(dial_new), reinterpret_cast<t_method>(jbox_free),
                               sizeof(t_dial), nullptr, A_GIMME, 0);
        // The flag has the box created from a dictionary, which dial_new requires.
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dial_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dial_preset), "preset", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

t_class *storage_class() {
    static t_class *c = [] {
        t_class *k = class_new("presettest_storage", reinterpret_cast<t_method>(storage_new),
                               reinterpret_cast<t_method>(jbox_free), sizeof(t_storage), nullptr, A_GIMME, 0);
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(k, 0);
        for (const char *s : {"store", "int", "delete", "read", "write"})
            class_addmethod(k, reinterpret_cast<t_method>(storage_anything), s, A_GIMME, 0);
        // A_CANT keeps this out of typed messaging: its arguments are C pointers, not atoms.
        class_addmethod(k, reinterpret_cast<t_method>(storage_usedslotlist), "usedslotlist", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// The list outlives a single test, so SetUp empties it.
std::vector<long> &storage_used() {
    static std::vector<long> used;
    return used;
}

// The id is pasted in unescaped, so it must hold no quotes or backslashes.
std::string dial_json(const std::string &id, double x, double y) {
    return "{\"box\":{\"ruxclass\":\"presettest_dial\",\"id\":\"" + id + "\",\"patching_rect\":[" + std::to_string(x) +
           "," + std::to_string(y) + ",20,20]}}";
}

// The comma before extra is added here, so extra must be bare members such as "a":1, without a
// leading comma or braces.
std::string preset_json(const std::string &id, const std::string &extra) {
    return "{\"box\":{\"ruxclass\":\"preset\",\"id\":\"" + id + "\",\"patching_rect\":[10,10,100,40]" +
           (extra.empty() ? "" : "," + extra) + "}}";
}

std::string storage_json(const std::string &id, const std::string &varname) {
    return "{\"box\":{\"ruxclass\":\"presettest_storage\",\"id\":\"" + id + "\",\"varname\":\"" + varname +
           "\",\"patching_rect\":[300,10,20,20]}}";
}

std::string slot_text(rux::t_preset *x, long n) {
    rux::t_preobj *slot = rux::preset_slot_get(x->slots, n);
    if (!slot) return "<none>";
    std::string text;
    const long ac = static_cast<long>(slot->data->ac);
    for (long i = 0; i < ac; ++i) {
        const t_atom &a = slot->data->av[i];
        std::string word;
        // The id is sought on the object itself, then on the box found under its "#B" entry; an
        // object with neither reads "obj".
        if (a.a_type == A_OBJ) {
            t_object *o = a.a_w.w_obj;
            t_object *b = nullptr;
            if (!o) word = "null";
            else if (object_attr_get(o, gensym("id"))) word = object_attr_getsym(o, gensym("id"))->name;
            else if (object_obex_lookup(o, gensym("#B"), &b) == 0 && b) word = object_attr_getsym(b, gensym("id"))->name;
            else word = "obj";
        } else {
            word = objtest::atoms_text(1, &a);
        }
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

std::vector<std::string> saved_slots(t_dictionary *d) {
    std::vector<std::string> out;
    long n = 0;
    t_atom *av = nullptr;
    // The atoms stay the dictionary's own, so nothing is freed here. No "preset_data" gives an
    // empty vector.
    if (dictionary_lookupatoms(d, gensym("preset_data"), &n, &av) != RUX_ERR_NONE) return out;
    for (long i = 0; i < n; ++i) {
        auto *slot = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
        t_atom_long number = 0;
        dictionary_getlong(slot, gensym("number"), &number);
        long dc = 0;
        t_atom *dv = nullptr;
        dictionary_lookupatoms(slot, gensym("data"), &dc, &dv);
        out.push_back(std::to_string(number) + ": " + objtest::atoms_text(dc, dv));
    }
    return out;
}

void PresetTest::SetUp() {
    ObjectsTest::SetUp();
    dial_class();
    storage_class();
    ruxtest::probe_class();
    storage_used().clear();
}

// Patchers go first, then idle work gets a turn while the base fixture is still up.
void PresetTest::TearDown() {
    for (rux::t_jpatcher *p : made_) freeobject(p);
    made_.clear();
    main_idletick();
    ObjectsTest::TearDown();
}

// The fixture owns what is loaded and frees it in TearDown, so a test must not free it too. A
// failed load returns null and isn't recorded.
rux::t_jpatcher *PresetTest::load(const std::string &json) {
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    if (p) made_.push_back(p);
    return p;
}

}  // namespace presettest
