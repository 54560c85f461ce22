// 100,000 "line_to" messages to an mgraphics object beside as many direct jgraphics_line_to
// calls into the same kind of context, each run into an empty path. The goal is within 1.3
// times the direct calls. The handler alone, called without the kernel, shows the object's own
// share.
#include <benchmark/benchmark.h>

#include "rux.h"

namespace {

constexpr int kLines = 100000;

struct Context {
    Context() : s(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64)), g(jgraphics_create(s)) {}
    ~Context() {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
    t_jsurface *s;
    t_jgraphics *g;
};

void BM_LineToDirect(benchmark::State &state) {
    Context c;
    for (auto _ : state) {
        jgraphics_new_path(c.g);
        jgraphics_move_to(c.g, 0, 0);
        for (int i = 0; i < kLines; ++i) jgraphics_line_to(c.g, i & 63, (i >> 6) & 63);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LineToDirect)->Unit(benchmark::kMillisecond);

void BM_LineToMessages(benchmark::State &state) {
    Context c;
    t_object *m = static_cast<t_object *>(object_new(gensym("nobox"), gensym("mgraphics")));
    object_attr_setobj(m, gensym("jgraphics"), reinterpret_cast<t_object *>(c.g));
    t_symbol *line_to = gensym("line_to");
    t_atom xy[2];
    for (auto _ : state) {
        jgraphics_new_path(c.g);
        jgraphics_move_to(c.g, 0, 0);
        for (int i = 0; i < kLines; ++i) {
            atom_setlong(&xy[0], i & 63);
            atom_setlong(&xy[1], (i >> 6) & 63);
            object_method_typed(m, line_to, 2, xy, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    object_free(m);
}
BENCHMARK(BM_LineToMessages)->Unit(benchmark::kMillisecond);

// The same messages given straight to the method that "line_to" finds, looked up once: what the
// object's own handler costs, with no look-up and no typed call by the kernel.
void BM_LineToHandlerOnly(benchmark::State &state) {
    Context c;
    t_object *m = static_cast<t_object *>(object_new(gensym("nobox"), gensym("mgraphics")));
    object_attr_setobj(m, gensym("jgraphics"), reinterpret_cast<t_object *>(c.g));
    t_symbol *line_to = gensym("line_to");
    auto handler = reinterpret_cast<void *(*)(t_object *, t_symbol *, long, t_atom *)>(object_getmethod(m, line_to));
    t_atom xy[2];
    for (auto _ : state) {
        jgraphics_new_path(c.g);
        jgraphics_move_to(c.g, 0, 0);
        for (int i = 0; i < kLines; ++i) {
            atom_setlong(&xy[0], i & 63);
            atom_setlong(&xy[1], (i >> 6) & 63);
            handler(m, line_to, 2, xy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    object_free(m);
}
BENCHMARK(BM_LineToHandlerOnly)->Unit(benchmark::kMillisecond);

}  // namespace
