// Functors given no coordinates, or more than they read: no coordinates stand for the one
// coordinate 0, coordinates beyond what a functor reads are left alone, and nothing outside the
// caller's array is read (the address sanitizer would tell).
#include <cmath>
#include <vector>

#include "functor_test_util.h"

namespace {

using namespace functortest;

struct Case {
    const char *name;
    std::vector<std::pair<const char *, std::vector<t_atom>>> attrs;
    int32_t reads;  // coordinates read of 40; 0: all, multiplied
};

TEST_F(FunctorTest, NoCoordinatesOrMoreThanAreRead) {
    const Case cases[] = {
        {"cubicspline", {{"knots", {num(1), num(2), num(0.5), num(3), num(1)}}}, 0},
        {"value.cubicspline", {}, 8},
        {"cell", {}, 32},
        {"checker", {{"smooth", {num(1)}}}, 32},
        {"distorted", {{"inner", {sym("checker")}}, {"outer", {sym("cell")}}}, 32},
    };
    std::vector<double> many(40);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0.3 + 0.05 * static_cast<double>(i);
    const std::vector<float> many32(many.begin(), many.end());
    std::vector<int32_t> many16;
    for (double v : many) many16.push_back(static_cast<int32_t>(v * 65536));
    for (const Case &c : cases) {
        Functor f = make(c.name);
        for (const auto &a : c.attrs) ASSERT_EQ(set(f.get(), a.first, a.second), 0) << c.name << " " << a.first;
        // None: the one coordinate 0, in every form, whatever the array.
        EXPECT_EQ(f.iface->evalfloat64(f.get(), 0, nullptr), f.f64({0.0})) << c.name;
        EXPECT_EQ(f.iface->evalfloat32(f.get(), -3, nullptr), f.f32({0.0f})) << c.name;
        EXPECT_EQ(f.iface->evalfixed(f.get(), 0, nullptr), f.fixed({0})) << c.name;
        // Forty: the first ones it reads.
        const double all = f.f64(many);
        EXPECT_TRUE(std::isfinite(all)) << c.name;
        if (c.reads > 0) {
            const auto n = static_cast<std::ptrdiff_t>(c.reads);
            EXPECT_EQ(all, f.f64(std::vector<double>(many.begin(), many.begin() + n))) << c.name;
            EXPECT_EQ(f.f32(many32), f.f32(std::vector<float>(many32.begin(), many32.begin() + n))) << c.name;
            EXPECT_EQ(f.fixed(many16), f.fixed(std::vector<int32_t>(many16.begin(), many16.begin() + n))) << c.name;
        }
    }
}

}  // namespace
