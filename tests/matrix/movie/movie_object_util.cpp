/*
 * Drives a movie object by message and attribute name, and turns what comes back into plain C++
 * values that tests can compare. Calls go out as atoms; answers return through typed and getatoms,
 * which copy the atoms and release the memory they came in. Notifications travel the other way: a
 * small registered class hears them and appends to the Notes that owns it. Recorders changes the
 * selector table shared by the whole process, so the handlers it replaces stay out of action until
 * it is destroyed.
 */
#include "movie_object_util.h"

#include <cstdio>

#include "pxm_library.h"
#include "rux_hashtab.h"
#include "rux_notify.h"
#include "rux_path.h"
#include "rux_systhread.h"

namespace movieobj {

namespace {

// The object header stays first, because the same address serves as a t_notes here and as the
// t_object that is attached and freed.
struct t_notes {
    t_object ob;
    Notes *owner;
};

// Copies the atoms as text, so a note does not depend on the array after the call. Without data,
// or for another message, the note is still recorded with no words.
void *notes_notify(t_notes *x, t_symbol *, t_symbol *msg, void *, void *data) {
    if (!x->owner || !msg) return nullptr;
    // The thread is asked here, inside the call, because it is the delivering thread that tests
    // check.
    Notes::Note n{msg->name, {}, systhread_ismainthread() != 0};
    if (msg == gensym("typedmess") && data) {
        long ac = 0;
        t_atom *av = nullptr;
        if (atomarray_getatoms(static_cast<t_atomarray *>(data), &ac, &av) == 0)
            for (long i = 0; i < ac; ++i) n.words.push_back(text_of(av[i]));
    }
    x->owner->heard.push_back(n);
    return nullptr;
}

// The static makes registration happen once, on first use; later clients share the class.
t_class *notes_class() {
    static t_class *const c = [] {
        t_class *k = pxm_class_new("movieobj_notes", nullptr, nullptr, sizeof(t_notes), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(notes_notify), "notify", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

// One function serves all the selectors, since the key is the selector's symbol. It reports
// success without running the real handler.
t_pxm_result record(pxm_qt_movie *, void *key, long, t_atom *) {
    Recorders::ran().push_back(static_cast<t_symbol *>(key)->name);
    return PXM_ERR_NONE;
}

}  // namespace

std::vector<std::string> &Recorders::ran() {
    static std::vector<std::string> names;
    return names;
}

// Each old handler is looked up before it is replaced, and stays null for a selector that had
// none. Only the pointers to the names are kept, so the strings must outlive this object.
Recorders::Recorders(std::vector<const char *> names) {
    for (const char *n : names) {
        t_object *old = nullptr;
        hashtab_lookup(pxm::qt_movie_selectors(), gensym(n), &old);
        saved_.emplace_back(n, old);
        pxm::pxm_qt_movie_addhandler(n, record);
    }
    ran().clear();
}

Recorders::~Recorders() {
    for (auto &s : saved_) {
        // A null entry means the selector was absent before, so it is removed rather than stored.
        if (s.second)
            hashtab_store(pxm::qt_movie_selectors(), gensym(s.first), s.second);
        else
            hashtab_chuckkey(pxm::qt_movie_selectors(), gensym(s.first));
    }
}

short movies_path() {
    // Worked out once, and a failure (0) is kept too, which the fixtures then report. The "/x"
    // gives the call a file name to split off, leaving the folder as the path.
    static const short id = [] {
        const std::string f = movietest::folder();
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompotentialpathname((f + "/x").c_str(), &path, name) != 0) path = 0;
        // Plain names are found through the default path.
        if (path) path_setdefault(path, 0);
        return path;
    }();
    return id;
}

Object::Object(long width, long height)
    : x_(static_cast<pxm_qt_movie *>(pxm_object_new(gensym("pxm_qt_movie"), width, height))) {}

Object::~Object() { free(); }

void Object::free() {
    if (x_) pxm_object_free(x_);
    x_ = nullptr;
}

// %g keeps six significant digits, so 1234567.0 reads "1.23457e+06"; expected words must be
// written that way.
std::string text_of(const t_atom &a) {
    char buf[64];
    switch (a.a_type) {
    case A_LONG: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(a.a_w.w_long)); return buf;
    case A_FLOAT: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(a.a_w.w_float)); return buf;
    case A_SYM: return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    default: return "?";
    }
}

std::vector<t_atom> typed(void *x, const char *message, std::vector<t_atom> args) {
    t_atom rv;
    // Still A_NOTHING afterwards means that the method gave no answer, which becomes an empty
    // vector.
    rv.a_type = A_NOTHING;
    object_method_typed(x, gensym(message), static_cast<long>(args.size()), args.data(), &rv);
    std::vector<t_atom> out;
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) {
        long ac = 0;
        t_atom *av = nullptr;
        if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &ac, &av) == 0) out.assign(av, av + ac);
        // The answer array belongs to the caller, so it is freed here, after its atoms are copied
        // and even when reading them failed.
        object_free(rv.a_w.w_obj);
    } else if (rv.a_type != A_NOTHING) {
        out.push_back(rv);
    }
    return out;
}

// An empty name sends the message without arguments. The -1 keeps a malformed answer apart from an
// answered failure, which is 0.
std::pair<std::string, long> read(void *x, const std::string &name, const char *message) {
    std::vector<t_atom> args;
    if (!name.empty()) args.push_back(sym(name.c_str()));
    const std::vector<t_atom> answer = typed(x, message, args);
    if (answer.size() != 2) return {"<no answer>", -1};
    return {text_of(answer[0]), static_cast<long>(atom_getlong(&answer[1]))};
}

void send(void *x, const char *message, std::vector<t_atom> args) {
    object_method_typed(x, gensym(message), static_cast<long>(args.size()), args.data(), nullptr);
}

// The buffer comes from the call and is owned here, so it is freed even when the call fails after
// setting it.
std::vector<t_atom> getatoms(void *x, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) == 0 && av) out.assign(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

// -9999 stands for "no value", so that a missing attribute is not mistaken for 0.
long getlong(void *x, const char *name) {
    const std::vector<t_atom> a = getatoms(x, name);
    return a.empty() ? -9999 : static_cast<long>(atom_getlong(&a[0]));
}

float getfloat(void *x, const char *name) {
    const std::vector<t_atom> a = getatoms(x, name);
    return a.empty() ? -9999.0f : static_cast<float>(atom_getfloat(&a[0]));
}

std::string getsym(void *x, const char *name) {
    const std::vector<t_atom> a = getatoms(x, name);
    return a.empty() ? "<no answer>" : text_of(a[0]);
}

void setlong(void *x, const char *name, long v) {
    t_atom a = lng(v);
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

void setfloat(void *x, const char *name, float v) {
    t_atom a = pxmtest::afloat(v);
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

void setsym(void *x, const char *name, const char *v) {
    t_atom a = sym(v);
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

void setlongs(void *x, const char *name, std::vector<long> v) {
    std::vector<t_atom> atoms;
    for (long n : v) atoms.push_back(lng(n));
    object_attr_setvalueof(x, gensym(name), static_cast<long>(atoms.size()), atoms.data());
}

t_pxm_result output(void *x, void *matrix) {
    return static_cast<t_pxm_result>(
        reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("matrix_calc"), nullptr, matrix)));
}

// Copies only the used bytes of each row, 320 × 4 = 1280 for a 320-wide ARGB matrix, but steps by
// the stride, which may be larger. The result then compares directly with a packed frame.
std::string cells(pxm_matrix *m) {
    std::string out;
    if (!m || !m->data || m->info.dimcount < 2) return out;
    const size_t row = static_cast<size_t>(m->info.dim[0]) * static_cast<size_t>(m->info.planecount);
    for (int32_t y = 0; y < m->info.dim[1]; ++y) out.append(m->data + static_cast<ptrdiff_t>(y) * m->info.dimstride[1], row);
    return out;
}

// Real differences end at 255, so 256 fails any tolerance. The unsigned casts make 0xff against
// 0x00 count as 255, not 1.
int max_difference(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
    return most;
}

Notes::Notes(void *subject) : name_(symbol_unique()) {
    auto *x = static_cast<t_notes *>(object_alloc(notes_class()));
    x->owner = this;
    client_ = &x->ob;
    // The subject must be registered under the name before the client can attach by that name.
    pxm_object_register(subject, name_);
    pxm_object_attach(name_, client_);
}

Notes::~Notes() {
    // Detached before it is freed, so that no notification reaches a dead client.
    pxm_object_detach(name_, client_);
    object_free(client_);
}

// A note of "read", "t.mov", "1" yields {"t.mov", "1"} for "read"; a selector alone yields an
// empty entry, which still counts.
std::vector<std::vector<std::string>> Notes::typed(const std::string &selector) const {
    std::vector<std::vector<std::string>> out;
    for (const Note &n : heard)
        if (n.message == "typedmess" && !n.words.empty() && n.words[0] == selector)
            out.emplace_back(n.words.begin() + 1, n.words.end());
    return out;
}

size_t Notes::count(const std::string &message) const {
    size_t n = 0;
    for (const Note &h : heard) n += h.message == message;
    return n;
}

}  // namespace movieobj
