// Runs one vector kernel over every loop shape (contiguous, strided, negative strides, in
// place, scalar inputs, a scalar output, empty counts) and compares each stored element bit for
// bit with a plain reference of the element operation. Operands live in guarded buffers whose
// guard bytes and stride gaps must stay untouched.
#ifndef TESTS_MATRIX_VECTOR_HARNESS_H
#define TESTS_MATRIX_VECTOR_HARNESS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "pxm_op_vector.h"

namespace pxmtest {

// Which operands a kernel reads: one-input kernels get null for input 2, flippass gets null
// for input 1.
enum class Reads { In1, Both, In2 };

// One table row: a kernel, the inputs it reads and the function giving the value an output element
// must hold. ref is a plain function pointer, so a lambda in a table can capture nothing.
template <class T>
struct KernelCase {
    const char *name;
    t_pxm_op_vector_kernel *fn;
    Reads reads;
    T (*ref)(T a, T b);  // one-input references ignore b; flippass's ignores a
};

// Comparing bytes tells 0.0 from -0.0, which == would call equal, so a kernel that loses the sign
// of zero fails. Two NaNs match whatever their bits, and a NaN against a number does not.
template <class T>
bool same_value(T x, T y) {
    if constexpr (std::is_floating_point_v<T>) {
        // NaN payloads are not fixed by the language; every other value must match bit for bit.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    }
    return std::memcmp(&x, &y, sizeof(T)) == 0;
}

template <class T>
std::string show(T v) {
    std::ostringstream s;
    // A stream prints uint8_t as a character, so 65 would show as "A"; the cast to int shows the
    // number.
    if constexpr (std::is_same_v<T, uint8_t>) {
        s << static_cast<int>(v);
    } else {
        // max_digits10 digits are enough for two different floating values to print differently,
        // so a mismatch in the last bit shows in the message. Precision has no effect on integers.
        s.precision(std::numeric_limits<T>::max_digits10);
        s << v;
    }
    return s.str();
}

// Edge values of each cell type, then random ones.
template <class T>
std::vector<T> edge_values() {
    if constexpr (std::is_same_v<T, uint8_t>) {
        return {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 100, 127, 128, 129, 200, 254, 255};
    } else if constexpr (std::is_same_v<T, int32_t>) {
        // make_inputs crosses the list with itself, so lo meets -1, the one quotient that does not
        // fit in 32 bits, and each value also meets 0 as a divisor. 32, 33 and -32 matter as shift
        // counts, since they lie outside 0 to 31.
        const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        return {0, 1, -1, 2, -2, 3, -3, 7, -7, -8, 8, 31, 32, 33, -32, 255, 256, 1 << 30, lo, lo + 1, hi, hi - 1};
    } else {
        // The halves tell rounding rules apart: 2.5 goes to 2 under half-to-even and to 3 under
        // half-away-from-zero. The values near 2^31 sit at the edge of int32_t. As float,
        // 2147483647.0 and 2147483647.5 both become 2^31; as double they stay distinct.
        const T inf = std::numeric_limits<T>::infinity();
        return {T(0), T(-0.0), T(1), T(-1), T(0.5), T(-0.5), T(1.5), T(-1.5), T(2.5), T(-2.5), T(0.49),
                T(1.4999), T(-3.9), T(3.9), T(5.5), T(-5.5), T(2), T(8), T(1) / T(3), T(255), T(1e10), T(-1e10),
                static_cast<T>(2147483647.0), static_cast<T>(-2147483648.0), static_cast<T>(2147483647.5),
                static_cast<T>(-2147483648.5), std::numeric_limits<T>::max(), std::numeric_limits<T>::denorm_min(),
                inf, -inf, std::numeric_limits<T>::quiet_NaN()};
    }
}

template <class T>
T random_value(std::mt19937 &rng) {
    if constexpr (std::is_same_v<T, uint8_t>) {
        return static_cast<uint8_t>(rng());
    } else if constexpr (std::is_same_v<T, int32_t>) {
        // Full-range draws would hardly ever give equal operands, zero divisors or small shift
        // counts, so two thirds of the draws come from -100 to 99 and from 0 to 39.
        switch (rng() % 3) {
            case 0: return static_cast<int32_t>(rng());
            case 1: return static_cast<int32_t>(rng() % 200) - 100;
            default: return static_cast<int32_t>(rng() % 40);
        }
    } else {
        switch (rng() % 4) {
            case 0: {  // any bit pattern: denormals, infinities, NaNs and all
                using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
                // Two 32-bit draws fill 64 bits. For float the cast keeps the low half, which is
                // the right-hand draw.
                Bits b = static_cast<Bits>((static_cast<uint64_t>(rng()) << 32) | rng());
                T v;
                std::memcpy(&v, &b, sizeof v);
                return v;
            }
            case 1: return static_cast<T>(std::uniform_real_distribution<double>(-2.0, 2.0)(rng));
            case 2: return static_cast<T>(std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng));
            // Whole numbers from -20 to 20, where exact results and equal pairs are common.
            default: return static_cast<T>(static_cast<int>(rng() % 41) - 20);
        }
    }
}

// Input pairs: every edge value against every edge value, then random pairs.
template <class T>
void make_inputs(std::vector<T> &a, std::vector<T> &b) {
    // a and b grow in step, so a[i] and b[i] form pair i. For float and double, 31 edge values
    // give 961 pairs, and the random ones bring the total to 2461.
    const std::vector<T> edges = edge_values<T>();
    for (T x : edges) {
        for (T y : edges) {
            a.push_back(x);
            b.push_back(y);
        }
    }
    // The fixed seed makes a failing pair come back on the next run of the same build.
    std::mt19937 rng(12345);
    for (int i = 0; i < 1500; ++i) {
        a.push_back(random_value<T>(rng));
        b.push_back(random_value<T>(rng));
    }
}

// Cells with guard bytes on both sides; every cell that is not an element of the operand
// holds a fill pattern too.
template <class T>
class Guarded {
public:
    // Being a multiple of sizeof(T) for these cell types, the guard leaves the cells aligned for T
    // whenever the buffer itself is.
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kFill = 0xA5;

    // The buffer covers the distance from the lowest to the highest element. With n = 4 and stride
    // -3 that is 3 * 3 + 1 = 10 cells and first_ is 9, so elements 0 to 3 lie in cells 9, 6, 3 and
    // 0. An empty or stride-0 operand still gets one cell, so arg() has a real address to give.
    Guarded(int32_t n, int32_t stride) : stride_(stride) {
        const int64_t span = (n <= 0 || stride == 0) ? 1 : static_cast<int64_t>(n - 1) * std::llabs(stride) + 1;
        cells_ = static_cast<size_t>(span);
        // The cells are filled along with the guards, so a stride gap that set() does not reach
        // keeps the pattern.
        bytes_.assign(kGuard * 2 + cells_ * sizeof(T), kFill);
        first_ = stride < 0 && n > 0 ? static_cast<size_t>(n - 1) * static_cast<size_t>(-stride) : 0;
    }

    // The record points at element 0, not at the lowest address; with a negative stride the rest
    // of the operand lies below it. The pointer lasts as long as this object, which owns the
    // bytes.
    t_pxm_vector_arg arg() { return {cell(first_), stride_}; }
    T *cell(size_t k) { return reinterpret_cast<T *>(bytes_.data() + kGuard + k * sizeof(T)); }
    // The sum is done in signed 64 bits because a negative stride steps down from first_: with
    // first_ 9 and stride -3, element 2 is cell 9 - 6 = 3.
    size_t index_of(int32_t i) const {
        return static_cast<size_t>(static_cast<int64_t>(first_) + static_cast<int64_t>(i) * stride_);
    }
    T get(int32_t i) {
        T v;
        std::memcpy(&v, cell(index_of(i)), sizeof v);
        return v;
    }
    void set(int32_t i, T v) { std::memcpy(cell(index_of(i)), &v, sizeof v); }
    // True when every byte outside the operand's elements still holds the fill.
    bool untouched_outside(int32_t used) const {
        // used is the number of elements the kernel may have written. It is 1 for a stride-0
        // output, whose elements share one cell.
        std::vector<bool> element(cells_, false);
        if (used > 0) {
            for (int32_t i = 0; i < used; ++i) element[index_of(i)] = true;
        }
        for (size_t k = 0; k < bytes_.size(); ++k) {
            const bool in_cells = k >= kGuard && k < kGuard + cells_ * sizeof(T);
            // Maps a byte back to its cell, so the bytes of an element are skipped whole. For
            // double, byte 81 is 17 bytes past the guard and belongs to cell 2.
            if (in_cells && element[(k - kGuard) / sizeof(T)]) continue;
            if (bytes_[k] != kFill) return false;
        }
        return true;
    }
    // The copy takes in guards and gaps, so same_as() notices a changed byte anywhere in the
    // buffer.
    std::vector<unsigned char> snapshot() const { return bytes_; }
    bool same_as(const std::vector<unsigned char> &s) const { return s == bytes_; }

private:
    int32_t stride_;
    size_t cells_ = 0;
    size_t first_ = 0;
    std::vector<unsigned char> bytes_;
};

// Strides count cells, and 0 means a single shared cell. With an alias the kernel gets the input's
// own record as output, so so must equal that input's stride: run_shape still uses it to choose
// how the result is read back.
struct Shape {
    const char *name;
    int32_t s1, s2, so;
    enum Alias { Separate, OutIsIn1, OutIsIn2 } alias = Separate;
};

inline const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all = {
        {"contiguous", 1, 1, 1},
        {"strided", 2, 3, 2},
        {"mixed_out_stride", 1, 1, 2},
        {"mixed_in_stride", 3, 1, 1},
        {"negative", -1, -2, -1},
        {"negative_out", 1, 1, -3},
        {"in_place_in1", 1, 1, 1, Shape::OutIsIn1},
        {"in_place_in2", 1, 1, 1, Shape::OutIsIn2},
        {"in_place_strided", 2, 1, 2, Shape::OutIsIn1},
        {"scalar_in1", 0, 1, 1},
        {"scalar_in2", 1, 0, 1},
        {"scalar_out", 1, 1, 0},
    };
    return all;
}

template <class T>
void run_shape(const KernelCase<T> &c, const Shape &sh, const std::vector<T> &a, const std::vector<T> &b) {
    const int32_t n = static_cast<int32_t>(a.size());
    const bool use1 = c.reads != Reads::In2;
    const bool use2 = c.reads != Reads::In1;
    // An operand the kernel does not read is passed as null, so writing in place over it has no
    // meaning and the shape is skipped.
    if ((sh.alias == Shape::OutIsIn1 && !use1) || (sh.alias == Shape::OutIsIn2 && !use2)) return;

    Guarded<T> g1(n, sh.s1), g2(n, sh.s2), go(n, sh.so);
    // A stride-0 operand holds its element 0 for every i.
    const int32_t count1 = sh.s1 == 0 ? 1 : n, count2 = sh.s2 == 0 ? 1 : n;
    for (int32_t i = 0; i < count1; ++i) g1.set(i, a[i]);
    for (int32_t i = 0; i < count2; ++i) g2.set(i, b[i]);
    std::vector<T> expected(n);
    for (int32_t i = 0; i < n; ++i) {
        // The references read a and b, not the guarded buffers, and run before the call, so an
        // in-place kernel overwriting its input cannot disturb them. A stride-0 input gives its
        // element 0 to each pair.
        expected[i] = c.ref(a[sh.s1 == 0 ? 0 : i], b[sh.s2 == 0 ? 0 : i]);
    }

    t_pxm_vector_arg r1 = g1.arg(), r2 = g2.arg(), ro = go.arg();
    Guarded<T> *out = &go;
    if (sh.alias == Shape::OutIsIn1) {
        // Only the record is copied: output and input are separate records that point at the same
        // cells.
        ro = r1;
        out = &g1;
    } else if (sh.alias == Shape::OutIsIn2) {
        ro = r2;
        out = &g2;
    }
    const t_pxm_vector_arg k1 = r1, k2 = r2, ko = ro;
    // Taken after the inputs are stored and before the call, so a later difference can only come
    // from the kernel.
    const auto before1 = g1.snapshot(), before2 = g2.snapshot();

    // The second argument is an address that normally faults when read, so a kernel that looks at
    // it stops the test. Null for an unread input does the same for kernels that touch a record
    // they should leave alone.
    c.fn(n, reinterpret_cast<void *>(0x1), use1 ? &r1 : nullptr, use2 ? &r2 : nullptr, &ro);

    const std::string where = std::string(c.name) + " " + sh.name;
    EXPECT_TRUE(std::memcmp(&r1, &k1, sizeof r1) == 0 && std::memcmp(&r2, &k2, sizeof r2) == 0 &&
                std::memcmp(&ro, &ko, sizeof ro) == 0)
        << where << ": an operand record changed";
    if (sh.so == 0) {
        // Each element is stored to the same cell in turn, so the one left at the end is that of
        // the last pair, n - 1.
        const T got = out->get(0);
        EXPECT_TRUE(same_value(got, expected[n - 1])) << where << ": scalar output " << show(got) << ", expected "
                                                      << show(expected[n - 1]);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const T got = out->get(i);
            if (!same_value(got, expected[i])) {
                ADD_FAILURE() << where << ": element " << i << " of (" << show(a[sh.s1 == 0 ? 0 : i]) << ", "
                              << show(b[sh.s2 == 0 ? 0 : i]) << ") is " << show(got) << ", expected "
                              << show(expected[i]);
                // One mismatch is enough: a wrong kernel would otherwise report thousands of
                // elements.
                break;
            }
        }
    }
    EXPECT_TRUE(out->untouched_outside(sh.so == 0 ? 1 : n)) << where << ": wrote outside the output elements";
    // An input that doubles as the output is meant to change, so just the other buffers are
    // compared. This also covers an input the kernel got as null.
    if (out != &g1) {
        EXPECT_TRUE(g1.same_as(before1)) << where << ": input 1 changed";
    }
    if (out != &g2) {
        EXPECT_TRUE(g2.same_as(before2)) << where << ": input 2 changed";
    }
}

// n = 0 and n = -1 read and write nothing: operands may even point nowhere valid.
template <class T>
void run_empty(const KernelCase<T> &c) {
    // -1 catches a loop that tests for n != 0 or takes the count as unsigned. The buffers are real
    // and hold nothing but fill, so a stray write shows up as a changed byte.
    for (int32_t n : {0, -1}) {
        Guarded<T> g1(4, 1), g2(4, 1), go(4, 1);
        const auto b1 = g1.snapshot(), b2 = g2.snapshot(), bo = go.snapshot();
        t_pxm_vector_arg r1 = g1.arg(), r2 = g2.arg(), ro = go.arg();
        c.fn(n, nullptr, &r1, &r2, &ro);
        EXPECT_TRUE(g1.same_as(b1) && g2.same_as(b2) && go.same_as(bo)) << c.name << " n=" << n << " touched memory";
    }
}

template <class T>
void check_kernel(const KernelCase<T> &c) {
    // One set of pairs serves all the shapes, so a failure in a single shape points at that loop
    // and not at the element operation.
    std::vector<T> a, b;
    make_inputs(a, b);
    for (const Shape &sh : shapes()) run_shape(c, sh, a, b);
    run_empty(c);
}

// GoogleTest appends this to the test name, so the names in a table must be unique and made of
// letters, digits and underscores.
template <class T>
std::string case_name(const ::testing::TestParamInfo<KernelCase<T>> &info) {
    return info.param.name;
}

}  // namespace pxmtest

#endif
