// Fuzz target: expressions and the conditional object from any text. The text is read as an
// object box reads its own, compiled with expr_new and evaluated over fixed inputs and a table;
// the same atoms make an expr box and an "if" object, which then receive a few messages.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_expr.h"
#include "tests/common/test_atoms.h"

namespace {

using ruxtest::F;
using ruxtest::L;
using ruxtest::S;

struct t_table {
    t_object ob;
    t_atom_long *data;
    long size;
};

t_atom_long g_values[5] = {3, -7, 2147483647, 0, 11};
volatile unsigned g_sink = 0;

void *table_handle(t_table *x, t_atom_long ***h) {
    *h = &x->data;
    return nullptr;
}

void *table_size(t_table *x, long *s) {
    *s = x->size;
    return nullptr;
}

void bind_table(const char *name, long size) {
    static t_class *c = [] {
        t_class *k = class_new("tabledata", nullptr, nullptr, sizeof(t_table), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(table_handle), "gettabhandle", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(table_size), "getsize", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *t = static_cast<t_table *>(object_alloc(c));
    t->data = g_values;
    t->size = size;
    gensym(name)->thing = t;
}

// Whether a message of the atoms may go to a named receiver.
bool sends(const std::vector<t_atom> &atoms) {
    for (const t_atom &a : atoms)
        if (a.a_type == A_SEMI || (a.a_type == A_SYM && a.a_w.w_sym == gensym("send"))) return true;
    return false;
}

void poke(t_object *x) {
    std::vector<t_atom> one = {S("t")};
    typedmess(x, gensym("int"), 1, std::vector<t_atom>{L(1)}.data());
    typedmess(x, gensym("float"), 1, std::vector<t_atom>{F(-0.5)}.data());
    typedmess(x, gensym("symbol"), 1, one.data());
    typedmess(x, gensym("set"), 1, std::vector<t_atom>{S("e")}.data());
    typedmess(x, gensym("bang"), 0, nullptr);
    for (const char *s : {"in1", "in4", "in9", "ft2", "ft9"}) typedmess(x, gensym(s), 1, std::vector<t_atom>{L(INT_MIN)}.data());
    typedmess(x, gensym("sm2"), 1, one.data());
    typedmess(x, gensym("int"), 1, std::vector<t_atom>{L(-1)}.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    bind_table("t", 5);
    bind_table("e", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    t_binbuf *b = binbuf_new();
    ruxfuzz::Exact copy(data, size);
    char *p = copy.data();
    binbuf_text(b, &p, static_cast<long>(copy.size()));
    std::vector<t_atom> atoms;
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0) atoms.push_back(a);
    freeobject(b);
    const auto n = static_cast<long>(atoms.size());
    t_atom *av = atoms.empty() ? nullptr : atoms.data();

    t_atom types[9] = {};
    if (void *e = expr_new(n, av, types)) {
        t_atom inputs[9] = {L(3), F(2.5), S("t"), L(-1), F(-0.5), S("e"), L(0), L(INT_MIN), F(1e10)};
        for (long count : {9L, 2L, 0L}) {
            t_atom result{};
            // A result is a whole atom: a symbol has a name to read.
            if (expr_eval(e, count, count ? inputs : nullptr, &result) && result.a_type == A_SYM)
                g_sink += static_cast<unsigned char>(result.a_w.w_sym->name[0]);
        }
        expr_eval(e, 0, nullptr, nullptr);
        freeobject(static_cast<t_object *>(e));
    }
    std::vector<t_atom> again(atoms);
    if (auto *box = static_cast<t_object *>(newinstance(gensym("expr"), static_cast<short>(n), again.data()))) {
        poke(box);
        freeobject(box);
    }
    // A condition that sends to a named receiver may reach any object of the program: those are
    // made but not evaluated.
    again = atoms;
    if (auto *x = static_cast<t_object *>(newinstance(gensym("if"), static_cast<short>(n), again.data()))) {
        if (!sends(atoms)) poke(x);
        freeobject(x);
    }
    rux::console_pending_clear();
    return 0;
}
