#include "objects_test_util.h"

#include <cmath>
#include <cstdio>

#include "app/objmaker.h"
#include "kernel/objects/object_internal.h"

namespace objtest {

namespace {

struct t_probe {
    t_object ob;
    // Held by pointer because object_alloc runs no C++ constructor for the struct; probe() creates
    // it and probe_free deletes it.
    std::string *label;
};

void record(t_probe *x, const std::string &what) { heard().push_back(*x->label + ":" + what); }

void *probe_bang(t_probe *x) {
    record(x, "bang");
    return nullptr;
}

void *probe_int(t_probe *x, long v) {
    record(x, "int " + std::to_string(v));
    return nullptr;
}

void *probe_float(t_probe *x, double f) {
    // NaN is spelled out here because printf may write it as "nan" or "-nan".
    if (std::isnan(f)) {
        record(x, "float nan");
        return nullptr;
    }
    t_atom a;
    atom_setfloat(&a, f);
    record(x, "float " + atoms_text(1, &a));
    return nullptr;
}

// Serves both "list" and "anything", so the selector is always written before the atoms. No space
// follows it when there are none.
void *probe_anything(t_probe *x, t_symbol *s, long ac, t_atom *av) {
    std::string text = s ? s->name : "";
    if (ac > 0) text += " " + atoms_text(ac, av);
    record(x, text);
    return nullptr;
}

void *probe_free(t_probe *x) {
    delete x->label;
    return nullptr;
}

t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("objects_test_probe", nullptr, reinterpret_cast<t_method>(probe_free), sizeof(t_probe),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_bang), "bang", 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_float), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_anything), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Every probe made during the running test; TearDown frees them and empties the list.
std::vector<t_object *> &probes() {
    static std::vector<t_object *> p;
    return p;
}

}  // namespace

std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

std::string atoms_text(long ac, const t_atom *av) {
    std::string out;
    for (long i = 0; i < ac; ++i) {
        if (i) out += ' ';
        char buffer[64];
        switch (av[i].a_type) {
        case A_LONG: out += std::to_string(av[i].a_w.w_long); break;
        case A_FLOAT:
            // %g drops trailing zeros, so a float 3.0 inside a list reads "3", just like the long
            // 3.
            std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(av[i].a_w.w_float));
            out += buffer;
            break;
        case A_SYM: out += av[i].a_w.w_sym ? av[i].a_w.w_sym->name : ""; break;
        case A_OBJ: out += "<object>"; break;
        default: out += "?"; break;
        }
    }
    return out;
}

// The caller owns the result. The argument count is narrowed to a short, so no more than 32767
// atoms can be passed.
t_object *make(const char *name, std::vector<t_atom> args) {
    return static_cast<t_object *>(
        newinstance(gensym(name), static_cast<short>(args.size()), args.empty() ? nullptr : args.data()));
}

t_object *probe(void *object, long n, const std::string &label) {
    auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
    p->label = new std::string(label);
    // Listed before the outlet is looked up, so the probe is freed at the end even when the outlet
    // does not exist.
    probes().push_back(&p->ob);
    t_outlet *o = outlet_nth(object, n);
    EXPECT_NE(o, nullptr) << "outlet " << n;
    if (o) {
        EXPECT_EQ(outlet_add(o, p), 0);
    }
    return &p->ob;
}

void probe_all(void *object) {
    for (long n = 0; n < outlet_count(object); ++n) probe(object, n, std::to_string(n));
}

void send(void *object, long n, const char *selector, std::vector<t_atom> args) {
    // The leftmost inlet is the object itself (inlet_nth answers null for an object that keeps
    // its obex in place of inlets).
    auto *target = static_cast<t_object *>(n == 0 ? object : inlet_nth(object, n));
    // A failed ASSERT leaves this function only; the calling test carries on without the message
    // having been sent.
    ASSERT_NE(target, nullptr) << "inlet " << n;
    typedmess(target, gensym(selector), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
}

std::vector<t_atom> atoms_of(const char *text) { return ruxtest::text_atoms(text); }

t_object *make_text(const char *text) {
    std::vector<t_atom> atoms = atoms_of(text);
    if (atoms.empty()) return nullptr;
    // Text that starts with a number makes a "list" object and keeps all its atoms: "1 2" becomes
    // list with 1 and 2, while "pack 0 foo" becomes pack with 0 and foo.
    t_symbol *name = atoms[0].a_type == A_SYM ? atoms[0].a_w.w_sym : gensym("list");
    if (atoms[0].a_type == A_SYM) atoms.erase(atoms.begin());
    return static_cast<t_object *>(
        newinstance(name, static_cast<short>(atoms.size()), atoms.empty() ? nullptr : atoms.data()));
}

std::string assist_text(t_object *x, long kind, long index) {
    char text[256] = "";
    // The method is looked up and called directly because it takes raw pointers and a text buffer,
    // which cannot travel as atoms. The text must fit in 256 bytes with its terminator.
    auto f = reinterpret_cast<void *(*)(t_object *, void *, long, long, char *)>(zgetfn(x, gensym("assist")));
    EXPECT_NE(f, nullptr) << "no assist";
    if (f) f(x, nullptr, kind, index, text);
    return text;
}

int inlet_cold(t_object *x, long index) {
    char c = -1;
    auto f = reinterpret_cast<void (*)(t_object *, void *, long, char *)>(zgetfn(x, gensym("inletinfo")));
    if (f) f(x, nullptr, index, &c);
    return c;
}

ConstructingBox::ConstructingBox() {
    static t_class *c = [] {
        t_class *k = class_new("objects_test_box", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    box = static_cast<t_object *>(object_alloc(c));
    saved = gensym("#B")->thing;
    gensym("#B")->thing = box;
}

ConstructingBox::~ConstructingBox() {
    // Restored before the box is freed, so #B does not point at a freed object.
    gensym("#B")->thing = saved;
    freeobject(box);
}

namespace {

struct t_faketable {
    t_object ob;
    std::vector<t_atom_long> *values;
    t_atom_long *data;  // the handle's block
    long size;
};

void *faketable_handle(t_faketable *x, t_atom_long ***h) {
    // Taken afresh on each request, because a test may resize the vector through values() and so
    // move its storage. A handle fetched before such a change must be asked for again.
    x->data = x->values->data();
    x->size = static_cast<long>(x->values->size());
    *h = &x->data;
    return nullptr;
}

void *faketable_size(t_faketable *x, long *s) {
    *s = static_cast<long>(x->values->size());
    return nullptr;
}

t_class *faketable_class() {
    static t_class *c = [] {
        t_class *k = class_new("tabledata", nullptr, nullptr, sizeof(t_faketable), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(faketable_handle), "gettabhandle", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(faketable_size), "getsize", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

FakeTable::FakeTable(const char *n, std::vector<t_atom_long> v) : name(gensym(n)) {
    auto *x = static_cast<t_faketable *>(object_alloc(faketable_class()));
    // The class has no free method, so this vector belongs to FakeTable and is deleted in its
    // destructor.
    x->values = new std::vector<t_atom_long>(std::move(v));
    object = &x->ob;
    name->thing = object;
}

FakeTable::~FakeTable() {
    // Cleared only while it still points here, so an object that has since taken the name keeps
    // it.
    if (name->thing == object) name->thing = nullptr;
    auto *x = reinterpret_cast<t_faketable *>(object);
    // Deleted before freeobject, after which x can no longer be read.
    delete x->values;
    freeobject(object);
}

std::vector<t_atom_long> &FakeTable::values() { return *reinterpret_cast<t_faketable *>(object)->values; }

void send_int(void *object, long n, long v) { send(object, n, "int", {num(v)}); }

void send_float(void *object, long n, double v) { send(object, n, "float", {flt(v)}); }

void ObjectsTest::SetUp() {
    heard().clear();
    console.clear();
}

void ObjectsTest::TearDown() {
    // Newest first, skipping objects the test has already freed itself.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (rux::object_isalive_valid(*it)) freeobject(*it);
    made_.clear();
    // Probes go after the objects, so anything an object sends while being freed still finds its
    // probe alive.
    for (t_object *p : probes())
        if (rux::object_isalive_valid(p)) freeobject(p);
    probes().clear();
    // Drops whatever was heard during the freeing above.
    heard().clear();
}

// Null is passed through unlisted, so a test can still check whether the object was made.
t_object *ObjectsTest::own(t_object *x) {
    if (x) made_.push_back(x);
    return x;
}

t_object *ObjectsTest::poster_of(const std::string &text) const {
    // The whole line has to match, and the first match wins.
    for (auto &p : rux::console_pending())
        if (p.text == text) return p.object;
    return nullptr;
}

}  // namespace objtest
