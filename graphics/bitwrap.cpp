/*
 * Computes seven resampling kernels and keeps each one sampled from 0 to its support in a
 * process-wide table. bitwrap_init samples them all, bitwrap_table finds one by its function's
 * address, and bitwrap_free empties them until the next bitwrap_init. A table pointer is valid
 * only until bitwrap_free, and no lock guards the tables.
 */
#include "graphics/bitwrap.h"

#include <cmath>
#include <vector>

extern "C" {

double bitwrap_filter_filter(double x) {
    x = std::fabs(x);
    return x < 1 ? 2 * x * x * x - 3 * x * x + 1 : 0;
}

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

double bitwrap_bspline_filter(double x) {
    x = std::fabs(x);
    if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}

double bitwrap_mitchell_filter(double x) {
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3.0) / 6;
    if (x < 2) return (-7.0 / 3.0 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3.0) / 6;
    return 0;
}

double bitwrap_lanczos3_filter(double x) {
    // The test for 0 avoids 0/0 at the centre.
    auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t); };
    return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
}

}  // extern "C"

namespace rux {

namespace {

struct Filter {
    t_bitwrap_filter fn;
    double support;
    std::vector<double> table;
};

Filter g_filters[] = {
    {bitwrap_filter_filter, 1, {}},   {bitwrap_box_filter, 0.5, {}},     {bitwrap_triangle_filter, 1, {}},
    {bitwrap_bell_filter, 1.5, {}},   {bitwrap_bspline_filter, 2, {}},   {bitwrap_mitchell_filter, 2, {}},
    {bitwrap_lanczos3_filter, 3, {}},
};

}  // namespace

void bitwrap_init() {
    for (Filter &f : g_filters) {
        // A filled table is kept, so repeated calls leave earlier pointers valid.
        if (!f.table.empty()) continue;
        // 16384 steps per unit plus the end point: a support of 0.5 gives 8193 entries, and x lies
        // at index x * 16384.
        const size_t entries = 1 + static_cast<size_t>(f.support * 16384);
        f.table.resize(entries);
        for (size_t i = 0; i < entries; ++i) f.table[i] = f.fn(i * f.support / (entries - 1));
    }
}

void bitwrap_free() {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    for (Filter &f : g_filters) std::vector<double>().swap(f.table);
}

const double *bitwrap_table(t_bitwrap_filter fn, double *support, size_t *entries) {
    for (const Filter &f : g_filters)
        if (f.fn == fn && !f.table.empty()) {
            if (support) *support = f.support;
            if (entries) *entries = f.table.size();
            return f.table.data();
        }
    if (support) *support = 0;
    if (entries) *entries = 0;
    return nullptr;
}

}  // namespace rux
