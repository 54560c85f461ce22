/*
 * Supplies seven resampling kernels as plain C functions, and for each a table sampled on demand.
 * The function's address doubles as the key: bitwrap_table finds the matching record, and the
 * first request fills its table under g_build_lock. bitwrap_init only opens the gate, g_ready;
 * bitwrap_free closes it and drops the samples, so pointers handed out earlier must no longer be
 * used.
 */
#include "graphics/pictures/bitwrap.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "system/info/post.h"

extern "C" {

double bitwrap_filter_filter(double x) {
    x = std::fabs(x);
    return x < 1 ? 2 * x * x * x - 3 * x * x + 1 : 0;
}

// Half open, so a point midway between two pixels counts one of them: -0.5 gives 0, 0.5 gives 1.
double bitwrap_box_filter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double bitwrap_triangle_filter(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}

double bitwrap_bell_filter(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}

// The pieces meet at 1, where both give 1/6; at 0 the weight is 2/3, so even an unscaled image is
// blurred.
double bitwrap_bspline_filter(double x) {
    x = std::fabs(x);
    if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}

// Dips below zero between 1 and 2 (about -0.035 at 1.5), so weighted sums can leave the pixel
// range.
double bitwrap_mitchell_filter(double x) {
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3.0) / 6;
    if (x < 2) return (-7.0 / 3.0 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3.0) / 6;
    return 0;
}

double bitwrap_lanczos3_filter(double x) {
    // The limit at 0 is given outright, since the quotient would be 0/0.
    auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t); };
    return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
}

t_bitwrap_filter bitwrap_filter_default(void) { return bitwrap_mitchell_filter; }

long bitwrap_wrap_gworld(void *, void *, void *, void *) {
    post_bug("bitwrap_wrap_gworld: no longer supported on windows");
    return -1;
}

}  // extern "C"

namespace rux {

namespace {

// `table` may be read without the lock only once `built` is seen true.
struct Filter {
    t_bitwrap_filter fn;
    double support;
    std::vector<double> table;
    std::atomic<bool> built{false};
};

Filter g_filters[] = {
    {bitwrap_filter_filter, 1, {}},   {bitwrap_box_filter, 0.5, {}},     {bitwrap_triangle_filter, 1, {}},
    {bitwrap_bell_filter, 1.5, {}},   {bitwrap_bspline_filter, 2, {}},   {bitwrap_mitchell_filter, 2, {}},
    {bitwrap_lanczos3_filter, 3, {}},
};

// The tables are 1.4 MB of samples (the windowed sinc alone 49,000 sines): each is sampled when
// an image is first scaled with its filter, not at start-up, where most programs never scale one.
std::atomic<bool> g_ready{false};
std::mutex g_build_lock;

const std::vector<double> &built_table(Filter &f) {
    if (!f.built.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(g_build_lock);
        if (!f.built.load(std::memory_order_relaxed)) {
            // The extra entry puts the last sample exactly on the support: 0.5 gives 8193 entries,
            // spaced 1/16384 apart.
            const size_t entries = 1 + static_cast<size_t>(f.support * 16384);
            f.table.resize(entries);
            for (size_t i = 0; i < entries; ++i) f.table[i] = f.fn(i * f.support / (entries - 1));
            // Stored last: the release pairs with the acquire load above, so whoever sees true
            // also sees the filled table.
            f.built.store(true, std::memory_order_release);
        }
    }
    return f.table;
}

}  // namespace

void bitwrap_init() { g_ready.store(true, std::memory_order_release); }

void bitwrap_free() {
    std::lock_guard<std::mutex> guard(g_build_lock);
    g_ready.store(false, std::memory_order_release);
    for (Filter &f : g_filters) {
        f.built.store(false, std::memory_order_release);
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<double>().swap(f.table);
    }
}

const double *bitwrap_table(t_bitwrap_filter fn, double *support, size_t *entries) {
    if (g_ready.load(std::memory_order_acquire))
        for (Filter &f : g_filters)
            if (f.fn == fn) {
                const std::vector<double> &table = built_table(f);
                if (support) *support = f.support;
                if (entries) *entries = table.size();
                return table.data();
            }
    if (support) *support = 0;
    if (entries) *entries = 0;
    return nullptr;
}

}  // namespace rux
