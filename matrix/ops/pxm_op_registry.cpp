// The operator words and the kernel each gets per cell type. A word without a kernel of its own
// for a type copies input 1 (pass) for it; on char cells "+" and "-" saturate while "+m" and
// "-m" wrap.
#include "matrix/ops/pxm_op_fn.h"

#include "matrix/ops/pxm_op_vector_internal.h"
#include "rux_class.h"
#include "rux_symbol.h"

namespace {

// One row of the word table. The four kernels are filled by position in the order char, long,
// float32, float64; they share one function type, so the compiler would not notice two of them
// swapped.
struct Entry {
    const char *word;
    int32_t operands;
    t_pxm_op_vector_fn c, l, f, d;
};

// Pastes operation names into kernel names: K4(adds, add, add, add) gives pxm_op_vector_adds_char,
// pxm_op_vector_add_long and so on. Pasting works on the spelling, so operator words such as and,
// or and not also become plain identifiers.
#define K4(c, l, f, d) pxm_op_vector_##c##_char, pxm_op_vector_##l##_long, pxm_op_vector_##f##_float32, \
                       pxm_op_vector_##d##_float64
// A word whose kernels are named after it in every type.
#define SAME(w, n) {#w, n, K4(w, w, w, w)}
// A float-only word: char and long cells are copied.
#define FLOAT(w, n) {#w, n, K4(pass, pass, w, w)}

// In order of filing; an alias follows its long form.
const Entry kEntries[] = {
    {"pass", 1, K4(pass, pass, pass, pass)},
    {"mult", 2, K4(mult, mult, mult, mult)},
    {"*", 2, K4(mult, mult, mult, mult)},
    {"div", 2, K4(div, div, div, div)},
    {"/", 2, K4(div, div, div, div)},
    {"add", 2, K4(adds, add, add, add)},
    {"+", 2, K4(adds, add, add, add)},
    {"addmod", 2, K4(add, add, add, add)},
    {"+m", 2, K4(add, add, add, add)},
    {"sub", 2, K4(subs, sub, sub, sub)},
    {"-", 2, K4(subs, sub, sub, sub)},
    {"submod", 2, K4(sub, sub, sub, sub)},
    {"-m", 2, K4(sub, sub, sub, sub)},
    {"mod", 2, K4(mod, mod, mod, mod)},
    {"%", 2, K4(mod, mod, mod, mod)},
    SAME(min, 2),
    SAME(max, 2),
    SAME(avg, 2),
    {"abs", 1, K4(pass, abs, abs, abs)},
    SAME(absdiff, 2),
    {"flippass", 2, K4(flippass, flippass, flippass, flippass)},
    {"!pass", 2, K4(flippass, flippass, flippass, flippass)},
    {"flipdiv", 2, K4(flipdiv, flipdiv, flipdiv, flipdiv)},
    {"!/", 2, K4(flipdiv, flipdiv, flipdiv, flipdiv)},
    {"flipsub", 2, K4(flipsub, flipsub, flipsub, flipsub)},
    {"!-", 2, K4(flipsub, flipsub, flipsub, flipsub)},
    {"flipmod", 2, K4(flipmod, flipmod, flipmod, flipmod)},
    {"!%", 2, K4(flipmod, flipmod, flipmod, flipmod)},
    FLOAT(fold, 2),
    FLOAT(wrap, 2),
    {"bitand", 2, K4(bitand, bitand, pass, pass)},
    {"&", 2, K4(bitand, bitand, pass, pass)},
    {"bitor", 2, K4(bitor, bitor, pass, pass)},
    {"|", 2, K4(bitor, bitor, pass, pass)},
    {"bitxor", 2, K4(bitxor, bitxor, pass, pass)},
    {"^", 2, K4(bitxor, bitxor, pass, pass)},
    {"bitnot", 1, K4(bitnot, bitnot, pass, pass)},
    {"~", 1, K4(bitnot, bitnot, pass, pass)},
    {"rshift", 2, K4(rshift, rshift, pass, pass)},
    {">>", 2, K4(rshift, rshift, pass, pass)},
    {"lshift", 2, K4(lshift, lshift, pass, pass)},
    {"<<", 2, K4(lshift, lshift, pass, pass)},
    {"and", 2, K4(and, and, and, and)},
    {"&&", 2, K4(and, and, and, and)},
    {"or", 2, K4(or, or, or, or)},
    {"||", 2, K4(or, or, or, or)},
    {"not", 1, K4(not, not, not, not)},
    {"!", 1, K4(not, not, not, not)},
    SAME(gt, 2), {">", 2, K4(gt, gt, gt, gt)},
    SAME(lt, 2), {"<", 2, K4(lt, lt, lt, lt)},
    SAME(gte, 2), {">=", 2, K4(gte, gte, gte, gte)},
    SAME(lte, 2), {"<=", 2, K4(lte, lte, lte, lte)},
    SAME(eq, 2), {"==", 2, K4(eq, eq, eq, eq)},
    SAME(neq, 2), {"!=", 2, K4(neq, neq, neq, neq)},
    SAME(gtp, 2), {">p", 2, K4(gtp, gtp, gtp, gtp)},
    SAME(ltp, 2), {"<p", 2, K4(ltp, ltp, ltp, ltp)},
    SAME(gtep, 2), {">=p", 2, K4(gtep, gtep, gtep, gtep)},
    SAME(ltep, 2), {"<=p", 2, K4(ltep, ltep, ltep, ltep)},
    SAME(eqp, 2), {"==p", 2, K4(eqp, eqp, eqp, eqp)},
    SAME(neqp, 2), {"!=p", 2, K4(neqp, neqp, neqp, neqp)},
    FLOAT(sin, 1), FLOAT(cos, 1), FLOAT(tan, 1), FLOAT(asin, 1), FLOAT(acos, 1), FLOAT(atan, 1),
    FLOAT(atan2, 2),
    FLOAT(sinh, 1), FLOAT(cosh, 1), FLOAT(tanh, 1), FLOAT(asinh, 1), FLOAT(acosh, 1), FLOAT(atanh, 1),
    FLOAT(exp, 1), FLOAT(exp2, 1),
    {"ln", 1, K4(pass, pass, log, log)},
    FLOAT(log, 1),
    FLOAT(log2, 1), FLOAT(log10, 1),
    FLOAT(hypot, 2), FLOAT(pow, 2),
    FLOAT(sqrt, 1), FLOAT(ceil, 1), FLOAT(floor, 1), FLOAT(round, 1), FLOAT(trunc, 1),
};

#undef FLOAT
#undef SAME
#undef K4

// Counts rows, not distinct words: a repeated word still compiles, and its later row is skipped
// when the table is filled.
static_assert(sizeof kEntries / sizeof kEntries[0] == 98, "the registry files 98 words");

}  // namespace

// Must run after pxm_op_fn_initclass. An early return leaves the global null, so lookups find
// nothing, kernels resolve to the one that does nothing, and a later call can try again.
extern "C" void pxm_op_registry_init(void) {
    if (pxm_op_registry) return;
    t_class *c = pxm_op_fn_class();
    if (!c) return;
    t_hashtab *table = hashtab_new(0);
    if (!table) return;
    for (const Entry &e : kEntries) {
        t_symbol *word = gensym(e.word);
        t_object *present = nullptr;
        // 0 means the word was found, so the first row for a word wins.
        if (hashtab_lookup(table, word, &present) == 0) continue;
        // Bypasses pxm_op_fn_new and its default kernels, so a field added to the record has to be
        // set here too.
        auto *x = static_cast<t_pxm_op_fn *>(object_alloc(c));
        // A failed allocation drops this word alone; the rest are still filed.
        if (!x) continue;
        x->name = word;
        x->operand_count = e.operands;
        // For "+" this is the saturating kernel, where 200 and 100 give 255; for "+m" it is the
        // wrapping one, which gives 300 - 256 = 44.
        x->kernel_char = e.c;
        x->kernel_long = e.l;
        x->kernel_float32 = e.f;
        x->kernel_float64 = e.d;
        // The table holds the embedded object header; pxm_op_fn_lookup casts it back to the
        // record, which relies on ob staying the first member.
        hashtab_store(table, word, &x->ob);
    }
    // Set last, so the global never points to a half-filled table. It is a plain pointer without a
    // lock: other threads may look words up only after this has finished.
    pxm_op_registry = table;
}
