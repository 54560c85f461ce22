// The functor evaluation operator filling a 1920 x 1080 four-plane char matrix with gradient noise
// (generator mode, float32). The goals: on one thread within 1.2 times a plain loop of interface
// calls that computes the same cells, and on eight workers at least five times one.
#include <cstdint>
#include <cstring>

#include "pxm_bench_start.h"
#include "pxm_functor.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_object.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080, kPlanes = 4;

void setting(const char *name, long value) {
    t_atom a;
    atom_setlong(&a, value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

void set_float(void *x, const char *attr, double v) {
    t_atom a;
    atom_setfloat(&a, v);
    object_attr_setvalueof(x, gensym(attr), 1, &a);
}

// A matrix that answers with no data: the generator mode's input.
pxm_matrix *no_data() {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.flags = PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    return static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
}

void run_operator(benchmark::State &state, long workers) {
    setting("parallel", workers > 1 ? 1 : 0);
    setting("parallelthreads", workers);
    void *op = pxm_object_new(gensym("pxm_functor_evaluate"));
    t_atom basis;
    atom_setsym(&basis, gensym("gradient"));
    object_attr_setvalueof(op, gensym("basis"), 1, &basis);
    pxm_matrix *in = no_data(), *out = pxmbench::matrix("char", kPlanes, kW, kH);
    t_symbol *calc = gensym("matrix_calc");
    bool odd = false;
    for (auto _ : state) {
        // An unchanged operator computes nothing: each round moves the offset a little.
        set_float(op, "offset", (odd = !odd) ? 1e-4 : 0.0);
        pxm_object_method(op, calc, in, out);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH * kPlanes);
    object_free(out);
    object_free(in);
    pxm_object_free(op);
    setting("parallel", 1);
    setting("parallelthreads", 8);
}

void BM_EvaluateGradient1920x1080Char4_Workers(benchmark::State &state) { run_operator(state, state.range(0)); }
BENCHMARK(BM_EvaluateGradient1920x1080Char4_Workers)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same cells by a plain loop: per cell and plane, the shifted coordinates through the
// interface and the value times 255 into a byte.
void BM_PlainLoopOfInterfaceCalls1920x1080Char4(benchmark::State &state) {
    void *noise = nullptr;
    t_pxm_functor_interface *iface = nullptr;
    pxm_functor_new_object_with_interface(&noise, &iface, nullptr, gensym("gradient"));
    pxm_matrix *out = pxmbench::matrix("char", kPlanes, kW, kH);
    float shift[2][kPlanes];
    for (int p = 0; p < kPlanes; ++p) {
        shift[0][p] = 0.37f * (p + 1);
        shift[1][p] = 0.91f * (p + 1);
    }
    const float sx = 1.0f / (kW - 1), sy = 1.0f / (kH - 1);
    for (auto _ : state) {
        for (int32_t j = 0; j < kH; ++j) {
            uint8_t *row = reinterpret_cast<uint8_t *>(out->data + j * out->info.dimstride[1]);
            const float y = static_cast<float>(j) * sy;
            float x = 0.0f;
            for (int32_t i = 0; i < kW; ++i, x += sx)
                for (int p = 0; p < kPlanes; ++p) {
                    const float v[2] = {x + shift[0][p], y + shift[1][p]};
                    const float r = iface->evalfloat32(noise, 2, v) * 255.0f;
                    row[i * kPlanes + p] = r > 0.0f ? (r < 255.0f ? static_cast<uint8_t>(static_cast<int32_t>(r)) : 255) : 0;
                }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH * kPlanes);
    object_free(out);
    pxm_object_free(noise);
}
BENCHMARK(BM_PlainLoopOfInterfaceCalls1920x1080Char4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
