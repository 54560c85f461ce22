/*
 * Builds a two-input, two-output matrix operator and the box class that wraps it, and records what
 * their handlers see so tests can check dispatch as well as results. Defining a box class first
 * registers the operator, then ties the two together through the wrapper calls. Creating a box
 * makes the wrapper object, then a library object, and joins them before attribute arguments are
 * applied. Handlers of both classes append to one shared log, and calculations also raise a
 * counter. Box classes are told apart by their wrap flags, which pick both the stored class handle
 * and the constructor.
 */
#include "pxm_testbox.h"

#include <cstddef>
#include <cstdio>
#include <map>

#include "pxm_linklist.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_classic.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_systhread.h"

namespace pxmtest {

namespace {

struct t_testop {
    t_object ob;
    t_atom_long foo;
};

struct t_testbox {
    t_object ob;
    void *obex;
    long wrapflags;
};

t_class *g_testop = nullptr;
long g_calcs = 0;
std::map<long, t_classhandle> g_handles;

// The cast drops the signature, so each handler's parameters must be matched by hand to the
// argument type it is registered with.
template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }

// Each atom brings its own leading space, so 3 and foo give " 3 foo" and no atoms give an empty
// string. Words are cut at 63 characters.
std::string atoms_text(long ac, const t_atom *av) {
    std::string out;
    for (long i = 0; i < ac; ++i) {
        char word[64];
        if (av[i].a_type == A_LONG)
            std::snprintf(word, sizeof word, " %ld", static_cast<long>(av[i].a_w.w_long));
        else if (av[i].a_type == A_SYM)
            std::snprintf(word, sizeof word, " %s", av[i].a_w.w_sym->name);
        else
            std::snprintf(word, sizeof word, " ?");
        out += word;
    }
    return out;
}

void *testop_new() { return pxm_object_alloc(g_testop); }

void *at(void *list, long i) { return pxm_object_method(list, gensym("getindex"), i); }

// Holds a matrix lock for one scope and hands the earlier state back. If one matrix is both inputs
// and its lock calls return 0 and then 1, the destructors run in reverse and restore 1, then 0.
struct Locked {
    void *m;
    long was;
    pxm_matrix_info info{};
    unsigned char *data = nullptr;
    explicit Locked(void *matrix) : m(matrix), was(0) {
        was = reinterpret_cast<intptr_t>(pxm_object_method(m, gensym("lock"), 1L));
        pxm_object_method(m, gensym("getinfo"), &info);
        pxm_object_method(m, gensym("getdata"), &data);
    }
    ~Locked() { pxm_object_method(m, gensym("lock"), was); }
    bool inside(long x, long y, long p) const {
        return data && x < info.dim[0] && (info.dimcount < 2 || y < info.dim[1]) && p < info.planecount;
    }
    // Planes lie side by side, one byte each, so this suits char data only. With strides 4 and
    // 1280, x 2, y 1, p 3 is byte 1280 + 8 + 3 = 1291.
    unsigned char *cell(long x, long y, long p) const {
        return data + y * info.dimstride[1] + x * info.dimstride[0] + p;
    }
};

void *testop_matrix_calc(t_testop *, void *inputs, void *outputs) {
    void *in1 = at(inputs, 0), *in2 = at(inputs, 1), *out = at(outputs, 0), *out2 = at(outputs, 1);
    if (!in1 || !in2 || !out || !out2) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
    // Counted before the type and data checks, so a calculation that fails those still shows in
    // the counter and the log.
    ++g_calcs;
    box_log().push_back("calc");
    {
        Locked a(in1), b(in2), o(out);
        const t_symbol *chr = gensym("char");
        if (a.info.type != chr || b.info.type != chr || o.info.type != chr)
            return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_MISMATCH_TYPE));
        // A matrix whose data could not be made has none.
        if (!a.data || !b.data || !o.data) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
        // A one-dimensional output is a single row, and its dim[1] is not consulted.
        const long height = o.info.dimcount < 2 ? 1 : o.info.dim[1];
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < o.info.dim[0]; ++x)
                for (long p = 0; p < o.info.planecount; ++p) {
                    // An input with fewer columns or planes than the output adds 0 there. The sum
                    // wraps at a byte: 200 + 100 is stored as 44.
                    unsigned v = a.inside(x, y, p) ? *a.cell(x, y, p) : 0;
                    v += b.inside(x, y, p) ? *b.cell(x, y, p) : 0;
                    *o.cell(x, y, p) = static_cast<unsigned char>(v);
                }
    }
    // Runs after the block has released its locks. The error returns above leave before this, so
    // out2 then stays untouched.
    pxm_object_method(out2, gensym("frommatrix"), in1, nullptr);
    return nullptr;
}

void testop_tick(t_testop *x, t_symbol *, long ac, t_atom *av) {
    // Tells the library object from the box: it must have no wrapper class and must carry the
    // operator's class name.
    const bool library_object = !rux_pxm_classex_get(x) && pxm_object_classname(x) == gensym("pxm_testop");
    box_log().push_back("tick" + atoms_text(ac, av) + (systhread_ismainthread() ? " main" : " other") +
                        (library_object ? " lib" : " ?"));
}

void testop_later(t_testop *, t_symbol *, long ac, t_atom *av) { box_log().push_back("later" + atoms_text(ac, av)); }

void testop_exportattrs(t_testop *, t_symbol *, long, t_atom *) { box_log().push_back("library exportattrs"); }

void testop_bang(t_testop *, t_symbol *, long, t_atom *, t_atom *rv) {
    if (rv) atom_setlong(rv, 7);
}

// The box.
void box_poke(t_testbox *x, t_symbol *, long ac, t_atom *av) {
    box_log().push_back("poke" + atoms_text(ac, av) + (rux_pxm_classex_get(x) ? " box" : " ?"));
}

void box_assist(t_testbox *x, void *b, long kind, long index, char *text) {
    rux_pxm_mop_assist(x, b, kind, index, text);
}

void *box_new_with(long wrapflags, short ac, t_atom *av) {
    auto *x = static_cast<t_testbox *>(rux_pxm_obex_new(testbox_handle(wrapflags), gensym("pxm_testop")));
    if (!x) return nullptr;
    x->wrapflags = wrapflags;
    void *ob = pxm_object_new(gensym("pxm_testop"));
    if (!ob) {
        rux_pxm_obex_free(x);
        freeobject(x);
        return nullptr;
    }
    // No other call here hands ob to the box, so box_free depends on this one to find it again.
    rux_pxm_mop_setup_simple(x, ob, ac, av);
    rux_pxm_attr_args(x, ac, av);
    return x;
}

// A constructor is not passed its wrap flags, so each class needs its own, with the value fixed to
// match testbox_define.
void *box_new(t_symbol *, long ac, t_atom *av) { return box_new_with(0, static_cast<short>(ac), av); }
void *box_new_nobang(t_symbol *, long ac, t_atom *av) { return box_new_with(2, static_cast<short>(ac), av); }

void box_free(t_testbox *x) {
    // The library object is looked up through the obex, so the obex must go last.
    rux_pxm_mop_free(x);
    if (void *ob = rux_pxm_obex_pxmob_get(x)) pxm_object_free(ob);
    rux_pxm_obex_free(x);
}

}  // namespace

std::vector<std::string> &box_log() {
    static std::vector<std::string> log;
    return log;
}

long testop_calcs() { return g_calcs; }

void testop_register() {
    if (g_testop) return;
    t_class *c = pxm_class_new("pxm_testop", as_method(testop_new), nullptr, sizeof(t_testop), A_CANT, 0);
    pxm_class_addmethod(c, as_method(testop_matrix_calc), "matrix_calc", A_CANT, 0);
    pxm_class_addmethod(c, as_method(testop_tick), "tick", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(testop_later), "later", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(testop_exportattrs), "exportattrs", A_GIMME, 0);
    pxm_class_addmethod(c, as_method(testop_bang), "bang", A_GIMMEBACK, 0);
    // The attribute works on the field at this byte offset, so setting foo to 41 on the box lands
    // in t_testop::foo.
    void *foo = pxm_object_new(gensym("pxm_attr_offset"), "foo", gensym("long"), 0L, nullptr, nullptr,
                               static_cast<long>(offsetof(t_testop, foo)));
    pxm_class_addattr(c, static_cast<t_object *>(foo));
    // Two inputs and two outputs, matching the indexes 0 and 1 that testop_matrix_calc fetches
    // from each list.
    void *mop = pxm_object_new(gensym("pxm_mop"), 2L, 2L);
    pxm_class_addadornment(c, static_cast<t_object *>(mop));
    pxm_class_register(c);
    g_testop = c;
}

// The first request for a flag value creates its entry. Map entries do not move when others are
// added, so the pointer given to setup stays valid.
t_classhandle *testbox_handle(long wrapflags) { return &g_handles[wrapflags]; }

void testbox_define(long wrapflags) {
    testop_register();
    setup(testbox_handle(wrapflags), as_method(wrapflags == 2 ? box_new_nobang : box_new), as_method(box_free),
          sizeof(t_testbox), nullptr, A_GIMME, 0);
    // Tells the wrapper where in t_testbox to keep its obex pointer.
    t_rux_pxm_classex *cex = rux_pxm_classex_setup(offsetof(t_testbox, obex));
    rux_pxm_classex_mop_wrap(cex, g_testop, wrapflags);
    rux_pxm_classex_standard_wrap(cex, g_testop, 0);
    addmess(as_method(box_assist), "assist", A_CANT, 0);
    rux_addmethod_usurp(as_method(box_poke), "poke");
}

void *testbox_new(long wrapflags, short ac, t_atom *av) { return box_new_with(wrapflags, ac, av); }

void testbox_free(void *box) { freeobject(box); }

}  // namespace pxmtest
