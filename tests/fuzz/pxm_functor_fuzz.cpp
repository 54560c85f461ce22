// Fuzz target: functors, evaluated in every form after any attribute settings. The first line
// names the functor ("noise.gradient", "fractal.multi", "sine", "table" ...); each further line is
//   f64 v v ...  f32 v v ...  fixed v v ...   the general evaluator of that form
//   f64_1 v      f32_2 v v    fixed_3 v v v   the one-, two- and three-coordinate forms
//   name args                                 the functor's "setattr" ("octaves 4",
//                                             "basis noise.value", "basis gain 2" ...)
// Nothing may crash or read outside a table, whatever the coordinates and settings.
//
// Functors nest ("basis", "filter") and repeat work per octave, so that their cost multiplies:
// the harness keeps at most eight coordinates, numbers in settings within 64 and at most three
// settings that name a nested functor, so that a slow input is not reported as a hang.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_functor.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux.h"

namespace {

constexpr size_t kMostCoordinates = 8;
constexpr double kMostSetting = 64;
constexpr int kMostNestings = 3;

double real_of(const t_atom &a) {
    if (a.a_type == A_LONG) return static_cast<double>(a.a_w.w_long);
    if (a.a_type == A_FLOAT) return a.a_w.w_float;
    return 0;
}

// The form's evaluator: 0 general, 1 to 3 the forms of that many coordinates.
template <typename Eval> Eval pick(Eval general, Eval one, Eval two, Eval three, int form) {
    return form == 1 ? one : form == 2 ? two : form == 3 ? three : general;
}

void evaluate(void *x, const t_pxm_functor_interface *f, const std::string &word, const std::vector<t_atom> &line) {
    const size_t under = word.find('_');
    const std::string kind = word.substr(0, under);
    const int form = under == std::string::npos ? 0 : std::atoi(word.c_str() + under + 1);
    if (form < 0 || form > 3) return;
    const size_t n = std::min(line.size() - 1, kMostCoordinates);
    if (kind == "f64") {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = real_of(line[i + 1]);
        pick(f->evalfloat64, f->evalfloat64_1d, f->evalfloat64_2d, f->evalfloat64_3d, form)(
            x, static_cast<int32_t>(n), v.data());
    } else if (kind == "f32") {
        std::vector<float> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(real_of(line[i + 1]));
        pick(f->evalfloat32, f->evalfloat32_1d, f->evalfloat32_2d, f->evalfloat32_3d, form)(
            x, static_cast<int32_t>(n), v.data());
    } else if (kind == "fixed") {
        std::vector<int32_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(atom_getlong(&line[i + 1]));
        pick(f->evalfixed, f->evalfixed_1d, f->evalfixed_2d, f->evalfixed_3d, form)(x, static_cast<int32_t>(n),
                                                                                    v.data());
    }
}

bool nests(const t_atom &a) {
    return a.a_type == A_SYM && a.a_w.w_sym &&
           (a.a_w.w_sym == gensym("basis") || a.a_w.w_sym == gensym("filter"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size);
    void *x = nullptr;
    t_pxm_functor_interface *f = nullptr;
    if (pxm_functor_new_object_with_interface(&x, &f, nullptr, gensym(lines[0].c_str())) != PXM_ERR_NONE || !x || !f)
        return 0;
    int nestings = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<t_atom> line = ruxfuzz::atoms_of(lines[i]);
        if (line.empty() || line[0].a_type != A_SYM || !line[0].a_w.w_sym) continue;
        if (std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) continue;
        const std::string word = line[0].a_w.w_sym->name;
        if (word.rfind("f64", 0) == 0 || word.rfind("f32", 0) == 0 || word.rfind("fixed", 0) == 0) {
            evaluate(x, f, word, line);
            continue;
        }
        const bool within = std::all_of(line.begin(), line.end(), [](const t_atom &a) {
            const double v = real_of(a);
            return std::isfinite(v) && std::fabs(v) <= kMostSetting;
        });
        nestings += static_cast<int>(std::count_if(line.begin(), line.end(), nests));
        if (!within || nestings > kMostNestings || ruxfuzz::reaches_outside(word.c_str())) continue;
        pxm_functor_setattr(x, gensym("setattr"), static_cast<long>(line.size()), const_cast<t_atom *>(line.data()));
    }
    pxm_object_free(x);
    rux::console_pending_clear();
    return 0;
}
