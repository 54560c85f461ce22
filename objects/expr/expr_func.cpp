// The built-in functions of expressions. Mathematical functions answer 32-bit floats; the table
// functions are in expr_table.cpp.
#include <cmath>
#include <cstring>

#include "rux_mess.h"
#include "rux_random.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/expr/expr.h"
#include "objects/expr/expr_table.h"

namespace rux {
namespace expr {

namespace {

int32_t as_long(const Node &v) {
    switch (v.kind) {
    case kFloat: return float_to_long(v.v.f);
    case kSymbol: return symbol_word(v.v.s);
    default: return v.v.l;
    }
}

// A double holds every 32-bit long and every float exactly, so mixed arguments can be compared
// without rounding.
double as_double(const Node &v) { return v.kind == kFloat ? static_cast<double>(v.v.f) : static_cast<double>(as_long(v)); }

void set_double(Node *out, double d) { set_float(out, static_cast<float>(d)); }

// The chosen argument keeps its own kind: min(2, 3.5) is the long 2. When the two are equal the
// second is taken, so min(2, 2.0) is the float 2.0.
void f_min(int, const Node *a, Node *out, t_expr *) { copy_value(out, as_double(a[0]) < as_double(a[1]) ? a[0] : a[1]); }
void f_max(int, const Node *a, Node *out, t_expr *) { copy_value(out, as_double(a[0]) > as_double(a[1]) ? a[0] : a[1]); }
void f_int(int, const Node *a, Node *out, t_expr *) { set_long(out, as_long(a[0])); }

void f_float(int, const Node *a, Node *out, t_expr *) {
    if (a[0].kind == kFloat)
        copy_value(out, a[0]);
    else
        set_float(out, static_cast<float>(as_long(a[0])));
}

// Two longs give a long, so pow(2, 10) is 1024; any other pair gives a float.
void f_pow(int, const Node *a, Node *out, t_expr *) {
    const double p = std::pow(as_double(a[0]), as_double(a[1]));
    if (a[0].kind == kLong && a[1].kind == kLong)
        set_long(out, float_to_long(p));
    else
        set_double(out, p);
}

// A float argument goes through the function's 32-bit form, whose result is the float the
// double form would round to within a unit in the last place, at a fraction of the cost; a long
// (which a float may not hold exactly) through the double form.
template <float (*F)(float), double (*D)(double)>
void f_math(int, const Node *a, Node *out, t_expr *) {
    if (a[0].kind == kFloat)
        set_float(out, F(a[0].v.f));
    else
        set_double(out, D(as_double(a[0])));
}

// The std functions are overloaded, so each is wrapped in a float and a double function with names
// of their own, which f_math can take as template arguments.
#define RUX_EXPR_MATH(name, fn)                          \
    float name##_f(float v) { return std::fn(v); }       \
    double name##_d(double v) { return std::fn(v); }
RUX_EXPR_MATH(m_sqrt, sqrt)
RUX_EXPR_MATH(m_exp, exp)
RUX_EXPR_MATH(m_log10, log10)
RUX_EXPR_MATH(m_ln, log)
RUX_EXPR_MATH(m_sin, sin)
RUX_EXPR_MATH(m_cos, cos)
RUX_EXPR_MATH(m_tan, tan)
RUX_EXPR_MATH(m_asin, asin)
RUX_EXPR_MATH(m_acos, acos)
RUX_EXPR_MATH(m_atan, atan)
RUX_EXPR_MATH(m_sinh, sinh)
RUX_EXPR_MATH(m_cosh, cosh)
RUX_EXPR_MATH(m_tanh, tanh)
#undef RUX_EXPR_MATH

void f_atan2(int, const Node *a, Node *out, t_expr *) { set_double(out, std::atan2(as_double(a[0]), as_double(a[1]))); }

// From 34 on the 32-bit product holds the factor 2 at least 32 times, so it is 0.
void f_fact(int, const Node *a, Node *out, t_expr *) {
    const int32_t n = as_long(a[0]);
    if (n <= 0 || n >= 34) {
        set_long(out, 0);
        return;
    }
    // Unsigned, so that the product wraps instead of overflowing. 12! is the last exact answer,
    // 479001600; 13! comes out as 1932053504.
    uint32_t product = 1;
    for (uint32_t k = 2; k <= static_cast<uint32_t>(n); ++k) product *= k;
    set_long(out, static_cast<int32_t>(product));
}

void f_random(int, const Node *a, Node *out, t_expr *) {
    // Both bounds are cut to signed 16 bits, so 40000 is taken as -25536.
    const int32_t low = static_cast<int16_t>(as_long(a[0]));
    const int32_t high = static_cast<int16_t>(as_long(a[1]));
    // Lies between 0 and 32767, so with low below high the upper bound is never returned:
    // random(0, 10) gives at most (10 * 32767) >> 15, which is 9.
    const auto r = static_cast<int32_t>((rand_next() >> 16) & 0x7FFF);
    // (high - low) × r stays within 32 bits; the shift rounds toward minus infinity.
    set_long(out, static_cast<int32_t>((static_cast<int64_t>(high - low) * r) >> 15) + low);
}

// Keeps the kind of its argument. The most negative long has no positive counterpart and wraps to
// itself, and a symbol passes through unchanged.
void f_abs(int, const Node *a, Node *out, t_expr *) {
    if (a[0].kind == kFloat)
        set_float(out, std::fabs(a[0].v.f));
    else if (a[0].kind == kLong)
        set_long(out, a[0].v.l < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a[0].v.l)) : a[0].v.l);
    else
        copy_value(out, a[0]);
}

void f_checksum(int, const Node *a, Node *out, t_expr *x) {
    // Set before the checks, so that the early return below still leaves a valid 0 for evaluate to
    // copy.
    set_long(out, 0);
    // The object is whichever one the symbol's thing points to at the time of the call, so it is
    // looked up and tested for life at each evaluation.
    auto *target = static_cast<t_object *>(gensym("__sxformat__")->thing);
    if (!target || !object_isalive_valid(target)) {
        post_error(x->owner, "%s", "checksum: no current object");
        return;
    }
    // The method delivers its sum through this pointer, not as a return value; a single byte keeps
    // the answer within 0 to 255.
    unsigned char sum = 0;
    using Checksum = void *(*)(t_object *, long, long, long, unsigned char *);
    reinterpret_cast<Checksum>(getfn(target, gensym("checksum")))(target, as_long(a[0]), as_long(a[1]), as_long(a[2]),
                                                                   &sum);
    set_long(out, sum);
}

// Only the lowest bit decides: 3 gives 127 and 2 gives 0.
void f_bitfill(int, const Node *a, Node *out, t_expr *) { set_long(out, (as_long(a[0]) & 1) ? 127 : 0); }

// The last field is how many values evaluate takes off the stack and must cover every a[] the
// function reads. Names are case-sensitive: "sum" takes one argument, "Sum" three. The entry with
// a null name ends the search, so new ones go before it.
const Function kFunctions[] = {
    {"min", f_min, 2},
    {"max", f_max, 2},
    {"int", f_int, 1},
    {"float", f_float, 1},
    {"pow", f_pow, 2},
    {"sqrt", f_math<m_sqrt_f, m_sqrt_d>, 1},
    {"exp", f_math<m_exp_f, m_exp_d>, 1},
    {"log10", f_math<m_log10_f, m_log10_d>, 1},
    {"ln", f_math<m_ln_f, m_ln_d>, 1},
    {"log", f_math<m_ln_f, m_ln_d>, 1},
    {"sin", f_math<m_sin_f, m_sin_d>, 1},
    {"cos", f_math<m_cos_f, m_cos_d>, 1},
    {"tan", f_math<m_tan_f, m_tan_d>, 1},
    {"asin", f_math<m_asin_f, m_asin_d>, 1},
    {"acos", f_math<m_acos_f, m_acos_d>, 1},
    {"atan", f_math<m_atan_f, m_atan_d>, 1},
    {"sinh", f_math<m_sinh_f, m_sinh_d>, 1},
    {"cosh", f_math<m_cosh_f, m_cosh_d>, 1},
    {"tanh", f_math<m_tanh_f, m_tanh_d>, 1},
    {"atan2", f_atan2, 2},
    {"fact", f_fact, 1},
    {"random", f_random, 2},
    {"abs", f_abs, 1},
    {"size", table_size, 1},
    {"sum", table_sum, 1},
    {"Sum", table_sumrange, 3},
    {"avg", table_avg, 1},
    {"Avg", table_avgrange, 3},
    {"store", table_store, 3},
    {"checksum", f_checksum, 3},
    {"bitfill", f_bitfill, 1},
    {nullptr, nullptr, 0},
};

}  // namespace

const Function *function_table() { return kFunctions; }

// The name comes straight from the expression text and has no terminator, hence the length.
// Comparing lengths first also keeps "sin" from matching "sinh". An unknown name gives null, which
// match reports.
const Function *function_find(const char *name, size_t length) {
    for (const Function *f = kFunctions; f->name; ++f)
        if (std::strlen(f->name) == length && std::memcmp(f->name, name, length) == 0) return f;
    return nullptr;
}

}  // namespace expr
}  // namespace rux
