// The noise lattice: table sizes, tables drawn from a seed exactly as the library's generator
// draws, and the hash of a cell in the three forms.
#include <cmath>
#include <vector>

#include "functor_test_util.h"

#include "pxm_memory.h"
#include "pxm_rand.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace {

using namespace functortest;

// Starts null, so the destructor skips the release when a build stored no table.
struct Perm {
    int32_t *p = nullptr;
    ~Perm() {
        if (p) pxm_disposeptr(p);
    }
};

// The braces zero the pointers and the count, so the first build and the destructor never meet
// indeterminate values, even when an ASSERT leaves the test early.
struct Values {
    t_pxm_functor_combined_dynarray v{};
    ~Values() { pxm_functor_combined_dynarray_destroy(&v); }
};

// Copies the n entries out before t releases the table at return. A build that leaves no table
// gives an empty vector, so callers that index the result depend on the build having succeeded.
std::vector<int32_t> perm_of(int32_t n, int32_t seed) {
    Perm t;
    EXPECT_EQ(pxm_noise_permutation_build(&t.p, n, seed), PXM_ERR_NONE);
    return t.p ? std::vector<int32_t>(t.p, t.p + n) : std::vector<int32_t>();
}

TEST(NoiseLattice, TableSizesAreThePowerOfTwoAtLeastTheValueUpTo2To20) {
    struct Case {
        int32_t asked, size;
    };
    // 1025 rounds up to 2048, while (1 << 20) + 1 would need 1 << 21 and is held at 1 << 20. Zero
    // and negative requests give 0, not a smallest table.
    const Case cases[] = {{1000, 1024}, {1024, 1024}, {1025, 2048}, {1, 1}, {3, 4}, {0, 0}, {-5, 0},
                          {(1 << 20) + 1, 1 << 20}, {(1 << 30) + 1, 1 << 20}, {INT32_MAX, 1 << 20}};
    for (const Case &c : cases) EXPECT_EQ(pxm::noise_tablesize(c.asked), c.size) << c.asked;
}

TEST_F(FunctorTest, PermutationIsDrawnAsTheLibraryGeneratorWouldDrawIt) {
    const int32_t n = 256;
    const std::vector<int32_t> built = perm_of(n, 7);
    // The shared generator after the process's first draw, which the library's start made.
    pxm_rand_setseed(7);
    std::vector<int32_t> p(n);
    // Entries are independent draws modulo n, so values may repeat and the table need not be a
    // true permutation. All n draws come before the first swap; another order would consume the
    // generator's sequence differently.
    for (int32_t i = 0; i < n; ++i) p[static_cast<size_t>(i)] = pxm_rand() % n;
    // Each of the 11 passes takes one draw per entry, 2816 for n = 256, and only reorders the
    // entries, so they stay within 0 to n - 1.
    for (int pass = 0; pass < 11; ++pass)
        for (int32_t i = 0; i < n; ++i) std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(pxm_rand() % n)]);
    EXPECT_EQ(built, p);
    EXPECT_EQ(perm_of(n, -7), built);
    EXPECT_NE(perm_of(n, 8), built);
    for (int32_t e : built) {
        EXPECT_GE(e, 0);
        EXPECT_LT(e, n);
    }
}

TEST(NoiseLattice, ValuesAreDrawnKOverNInEveryForm) {
    Values a, b;
    ASSERT_EQ(pxm_noise_values_build(&a.v, 64, 7), PXM_ERR_NONE);
    ASSERT_EQ(pxm_noise_values_build(&b.v, 64, -7), PXM_ERR_NONE);
    EXPECT_EQ(a.v.count, 64);
    for (int i = 0; i < 64; ++i) {
        const double v = a.v.float64_values[i];
        // Scaling by 64 is exact in binary, so a whole product proves that v is k / 64.
        EXPECT_EQ(v * 64, std::floor(v * 64)) << i;
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        EXPECT_EQ(a.v.float32_values[i], static_cast<float>(v));
        // No rounding enters here: k = 3 gives 0.046875, which is 3072 in 16.16.
        EXPECT_EQ(a.v.fixed_values[i], static_cast<int32_t>(v * 65536));
        EXPECT_EQ(b.v.float64_values[i], v);
    }
    // A rebuild replaces each array.
    ASSERT_EQ(pxm_noise_values_build(&a.v, 16, 9), PXM_ERR_NONE);
    EXPECT_EQ(a.v.count, 16);
}

TEST(NoiseLattice, ATableOfOneHoldsZero) {
    // Any draw modulo 1 is 0, whatever the seed.
    EXPECT_EQ(perm_of(1, 5), std::vector<int32_t>{0});
    Values v;
    ASSERT_EQ(pxm_noise_values_build(&v.v, 1, 5), PXM_ERR_NONE);
    EXPECT_EQ(v.v.float64_values[0], 0.0);
    EXPECT_EQ(v.v.fixed_values[0], 0);
}

TEST(NoiseLattice, HashOfOneCoordinateIsItsFloorMasked) {
    const int32_t mask = 1023;
    struct Case {
        double x;
        int32_t index;
    };
    // Masking wraps negative cells to the end of the table: -1.5 floors to -2, and -2 & 1023 is
    // 1022. The permutation may be null because a single coordinate never goes through it.
    const Case cases[] = {{-1.5, 1022}, {-0.0, 0}, {-2.0, 1022}, {-0.5, 1023}, {3.7, 3}, {1025.2, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(pxm_noise_lattice_hash_float64(1, &c.x, nullptr, mask), c.index) << c.x;
        const float f = static_cast<float>(c.x);
        EXPECT_EQ(pxm_noise_lattice_hash_float32(1, &f, nullptr, mask), c.index) << c.x;
        const int32_t fx = static_cast<int32_t>(c.x * 65536);
        EXPECT_EQ(pxm_noise_lattice_hash_fixed(1, &fx, nullptr, mask), c.index) << c.x;
    }
}

TEST(NoiseLattice, HashFoldsFurtherCoordinatesThroughThePermutation) {
    const std::vector<int32_t> perm = perm_of(1024, -1138);
    const double p[] = {3.0, 5.0};
    EXPECT_EQ(pxm_noise_lattice_hash_float64(2, p, perm.data(), 1023), (3 + perm[3] + 5) & 1023);
    // The fraction 40000 / 65536 is dropped, so the second coordinate is still cell 5.
    const int32_t fx[] = {3 << 16, (5 << 16) + 40000};
    EXPECT_EQ(pxm_noise_lattice_hash_fixed(2, fx, perm.data(), 1023), (3 + perm[3] + 5) & 1023);
    const double q[] = {-1.25, 2.5, -7.0};
    // The cells of q are -2, 2 and -7. The running sum is masked only to index the table and once
    // at the end; the sum itself is carried on unmasked.
    int32_t h = -2;
    h = h + perm[static_cast<size_t>(h & 1023)] + 2;
    h = h + perm[static_cast<size_t>(h & 1023)] - 7;
    EXPECT_EQ(pxm_noise_lattice_hash_float64(3, q, perm.data(), 1023), h & 1023);
    const float qf[] = {-1.25f, 2.5f, -7.0f};
    EXPECT_EQ(pxm_noise_lattice_hash_float32(3, qf, perm.data(), 1023), h & 1023);
}

TEST(NoiseLattice, HashOfUnrepresentableCellsStaysInTheTable) {
    const std::vector<int32_t> perm = perm_of(16, 3);
    // None of these has a floor that fits in int32_t, so only the range of the result is checked,
    // not a particular entry.
    const double odd[] = {1e300, -1e300, std::nan(""), HUGE_VAL, 3e9, -3e9};
    for (double x : odd) {
        const double p[] = {x, x};
        const int32_t h = pxm_noise_lattice_hash_float64(2, p, perm.data(), 15);
        EXPECT_GE(h, 0) << x;
        EXPECT_LE(h, 15) << x;
    }
    const double v[] = {1.0, 2.0};
    EXPECT_EQ(pxm_noise_lattice_hash_float64(0, v, perm.data(), 15), 0);
}

TEST(NoiseLattice, ValueLookupReadsTheArrayOfItsForm) {
    const std::vector<int32_t> perm = perm_of(32, 11);
    Values v;
    ASSERT_EQ(pxm_noise_values_build(&v.v, 32, 11), PXM_ERR_NONE);
    const double p[] = {4.0, -9.0};
    // One index serves all three forms, because the whole coordinates 4 and -9 name the same cells
    // in each.
    const int32_t index = pxm_noise_lattice_hash_float64(2, p, perm.data(), 31);
    EXPECT_EQ(pxm_noise_lattice_value_float64(2, p, perm.data(), v.v.float64_values, 31), v.v.float64_values[index]);
    const float pf[] = {4.0f, -9.0f};
    EXPECT_EQ(pxm_noise_lattice_value_float32(2, pf, perm.data(), v.v.float32_values, 31), v.v.float32_values[index]);
    const int32_t px[] = {4 << 16, -9 * 65536};
    EXPECT_EQ(pxm_noise_lattice_value_fixed(2, px, perm.data(), v.v.fixed_values, 31), v.v.fixed_values[index]);
}

}  // namespace
