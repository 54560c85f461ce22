// Expressions and routing: a float through an expr box beside an outside expression parser
// evaluating the same text, compiling a 200-character expression, and a 10-atom list through
// "route" with 20 entries and through "t" with 10 outlets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_expr.h"
#include "objects/expr/expr.h"
#include "tests/common/test_atoms.h"

#ifdef RUX_BENCH_MUPARSER
#include <muParser.h>
#endif

namespace {

using ruxtest::F;
using ruxtest::L;
using ruxtest::S;

// A receiver that takes every message and does nothing with it.
struct t_sink {
    t_object ob;
    long count;
};

void *sink_any(t_sink *x) {
    ++x->count;
    return nullptr;
}

t_class *sink_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_expr_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "bang", 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// "expr $f1 * 2. + sin($f2)" as an object box gives its text to the object maker.
std::vector<t_atom> float_expression() { return {S("$f1"), S("*"), F(2.0), S("+"), S("sin($f2)")}; }

// One float into the box's left inlet through an outlet joined to it, evaluated and sent on.
void BM_ExprBoxFloat(benchmark::State &state) {
    std::vector<t_atom> text = float_expression();
    auto *x = static_cast<t_object *>(newinstance(gensym("expr"), static_cast<short>(text.size()), text.data()));
    void *source = newinstance(gensym("float"), 0, nullptr);
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class()));
    if (!x || !source) {
        state.SkipWithError("no expr box");
        return;
    }
    outlet_add(outlet_nth(source, 0), x);
    outlet_add(outlet_nth(x, 0), sink);
    t_atom f2 = F(0.25);
    typedmess(static_cast<t_object *>(inlet_nth(x, 1)), gensym("float"), 1, &f2);
    t_outlet *out = outlet_nth(source, 0);
    double v = 0.0;
    for (auto _ : state) {
        outlet_float(out, v);
        v += 0.5;
    }
    benchmark::DoNotOptimize(sink->count);
    freeobject(source);
    freeobject(x);
    freeobject(sink);
}
BENCHMARK(BM_ExprBoxFloat);

// The engine alone on the same text, as the outside parser is timed: the input set, the nodes
// evaluated, the result read.
void BM_ExprEngineFloat(benchmark::State &state) {
    std::vector<t_atom> text = float_expression();
    auto *x = static_cast<rux::t_expr *>(expr_new(static_cast<long>(text.size()), text.data(), nullptr));
    if (!x) {
        state.SkipWithError("no expression");
        return;
    }
    x->slots[1].v.f = 0.25f;
    float v = 0.0f, sum = 0.0f;
    for (auto _ : state) {
        x->slots[0].v.f = v;
        rux::expr::evaluate(x);
        sum += rux::expr::result_of(x).v.f;
        v += 0.5f;
    }
    benchmark::DoNotOptimize(sum);
    freeobject(&x->ob);
}
BENCHMARK(BM_ExprEngineFloat);

// Compiling and freeing an expression whose text is 200 characters long.
void BM_ExprCompile200(benchmark::State &state) {
    const std::vector<t_atom> term = {S("$f1"), S("*"),    F(2.5), S("+"),        S("sin($f2)"), S("-"), S("(3"),
                                      S("+"),   S("$i3)"), S("*"), S("cos($f4)"), S("/"),        L(7),   S("+")};
    std::vector<t_atom> atoms;
    for (int i = 0; i < 3; ++i) atoms.insert(atoms.end(), term.begin(), term.end());
    for (const t_atom &a : {S("$f1"), S("*"), F(2.5), S("+"), S("$i5"), S("-"), S("$i6"), S("+")}) atoms.push_back(a);
    // A last number of as many digits as make the text 200 characters.
    const size_t before = rux::expr::atoms_text(static_cast<long>(atoms.size()), atoms.data(), nullptr).size();
    t_atom_long last = 1;
    for (size_t digits = 1; digits + 1 < 200 - before && digits < 9; ++digits) last = last * 10 + 1;
    atoms.push_back(L(last));
    const size_t chars = rux::expr::atoms_text(static_cast<long>(atoms.size()), atoms.data(), nullptr).size();
    t_atom types[9];
    for (auto _ : state) {
        void *e = expr_new(static_cast<long>(atoms.size()), atoms.data(), types);
        if (!e) {
            state.SkipWithError("the expression does not compile");
            return;
        }
        freeobject(static_cast<t_object *>(e));
    }
    state.SetLabel(std::to_string(chars) + " characters");
}
BENCHMARK(BM_ExprCompile200);

#ifdef RUX_BENCH_MUPARSER
// The outside parser evaluating the same text with its variables bound.
void BM_MuParserFloat(benchmark::State &state) {
    double a = 0.0, b = 0.25;
    mu::Parser p;
    p.DefineVar("a", &a);
    p.DefineVar("b", &b);
    p.SetExpr("a * 2. + sin(b)");
    double sum = 0.0;
    for (auto _ : state) {
        sum += p.Eval();
        a += 0.5;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MuParserFloat);

// Its compile of a comparable text (it compiles on the first evaluation).
void BM_MuParserCompile200(benchmark::State &state) {
    double v[4] = {1, 2, 3, 4};
    std::string text;
    while (text.size() < 190) text += "a * 2.5 + sin(b) - (3 + c) * cos(d) / 7 + ";
    text += "1";
    for (auto _ : state) {
        mu::Parser p;
        p.DefineVar("a", &v[0]);
        p.DefineVar("b", &v[1]);
        p.DefineVar("c", &v[2]);
        p.DefineVar("d", &v[3]);
        p.SetExpr(text);
        benchmark::DoNotOptimize(p.Eval());
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_MuParserCompile200);
#endif

// A 10-atom list through "route" with 20 entries, matching the last; the time is per message.
void BM_Route20List10(benchmark::State &state) {
    std::vector<t_atom> entries;
    for (long i = 0; i < 20; ++i) entries.push_back(L(i));
    auto *x = static_cast<t_object *>(newinstance(gensym("route"), 20, entries.data()));
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class()));
    for (long i = 0; i <= 20; ++i) outlet_add(outlet_nth(x, i), sink);
    std::vector<t_atom> list;
    list.push_back(L(19));
    for (long i = 1; i < 10; ++i) list.push_back(L(i));
    t_symbol *s = gensym("list");
    for (auto _ : state) typedmess(x, s, 10, list.data());
    benchmark::DoNotOptimize(sink->count);
    freeobject(x);
    freeobject(sink);
}
BENCHMARK(BM_Route20List10);

// A 10-atom list through "t" with 10 list outlets; the time is per message (ten sends).
void BM_Trigger10List10(benchmark::State &state) {
    std::vector<t_atom> kinds(10, S("l"));
    auto *x = static_cast<t_object *>(newinstance(gensym("t"), 10, kinds.data()));
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class()));
    for (long i = 0; i < 10; ++i) outlet_add(outlet_nth(x, i), sink);
    std::vector<t_atom> list;
    for (long i = 0; i < 10; ++i) list.push_back(L(i));
    t_symbol *s = gensym("list");
    for (auto _ : state) typedmess(x, s, 10, list.data());
    benchmark::DoNotOptimize(sink->count);
    freeobject(x);
    freeobject(sink);
}
BENCHMARK(BM_Trigger10List10);

}  // namespace
