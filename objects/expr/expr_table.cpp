// Tables in expressions: name[index] reads a value (interpolating between two for a float index)
// and the table functions. Values and results are longs; sums wrap in 32 bits.
#include "objects/expr/expr_table.h"

#include "rux_table.h"
#include "kernel/objects/object_internal.h"

namespace rux {
namespace expr {

namespace {

// A view of one table's storage for the length of a call: v points at the service's own values, so
// a write through it changes the table itself. Whenever size is above 0, v is non-null.
struct Table {
    t_atom_long *v = nullptr;
    int64_t size = 0;
};

// The named table; false (after posting) when there is none.
bool table_find(t_expr *x, t_symbol *name, Table *t) {
    t_atom_long **h = nullptr;
    long size = 0;
    if (!name || table_get(name, &h, &size) != 0) {
        post_error(x->owner, "no such table \"%s\"", name ? name->name : "");
        return false;
    }
    t->v = h ? *h : nullptr;
    // A null handle, null data or a negative size all become size 0, so callers only have to test
    // size before they touch v.
    t->size = t->v && size > 0 ? size : 0;
    return true;
}

// Any other kind of node, kSymInlet included, gives null, which the table functions report as a
// missing table name.
t_symbol *name_of(const Node &n) { return n.kind == kSymbol ? n.v.s : nullptr; }

// Adds in uint32_t because overflow of a signed sum would be undefined: two values of 2147483647
// give -2. The bounds are not checked here, so from must be at least 0 and to at most the size. An
// empty or reversed range gives 0.
int32_t sum(const Table &t, int64_t from, int64_t to) {
    uint32_t s = 0;
    for (int64_t i = from; i < to; ++i) s += static_cast<uint32_t>(t.v[i]);
    return static_cast<int32_t>(s);
}

// The range [from, to) of Sum and Avg: from 0 when a is negative, to the size when b is -1 or
// beyond it.
int32_t sum_range(const Table &t, int32_t a, int32_t b) {
    const int64_t from = a < 0 ? 0 : a;
    // With a size of 4, a = -3 and b = 9 give [0, 4). A b below -1 stays negative, so the loop in
    // sum does not run and the result is 0.
    const int64_t to = (b == -1 || b > t.size) ? t.size : b;
    return sum(t, from, to);
}

// The arguments of Sum, Avg: false after posting the function's error.
bool range_args(t_expr *x, const char *fn, const Node *a, Table *t) {
    if (!name_of(a[0])) {
        post_error(x->owner, "%s: need a table name", fn);
        return false;
    }
    // Float bounds are refused, not converted.
    if (a[1].kind != kLong || a[2].kind != kLong) {
        post_error(x->owner, "%s: boundries have to be int values", fn);
        return false;
    }
    return table_find(x, name_of(a[0]), t);
}

}  // namespace

// Works in place: value holds the index on entry and the result on success. The name comes from
// the node itself for kTable, otherwise from the slot of the inlet whose 0-based number the node
// carries.
bool eval_table(t_expr *x, const Node *n, Node *value) {
    t_symbol *name = nullptr;
    if (n->kind == kTable) {
        name = n->v.s;
    } else {
        const int32_t index = n->v.l;
        name = index >= 0 && index < kInlets ? x->slots[index].v.s : nullptr;
        if (!name) {
            post_error(x->owner, "no string for inlet %ld", static_cast<long>(index) + 1);
            return false;
        }
    }
    const Node index = *value;
    Table t;
    if (!table_find(x, name, &t)) return false;
    if (index.kind != kLong && index.kind != kFloat) {
        post_error(x->owner, "bad argument for table \"%s\"", name->name);
        return false;
    }
    if (t.size == 0) {
        set_long(value, 0);
        return true;
    }
    if (index.kind == kLong) {
        const int32_t i = index.v.l;
        // The long index -1 yields the table's name as a symbol instead of a value. Other indexes
        // wrap at the end: with a size of 4, index 6 reads v[2].
        if (i == -1) {
            set_symbol(value, name);
        } else {
            // Indexes below 0 read the first value, where "store" writes them.
            set_long(value, t.v[i < 0 ? 0 : i % t.size]);
        }
        return true;
    }
    const float f = index.v.f;
    const int32_t whole = float_to_long(f);
    // Written as a negated comparison so that NaN also lands here. A float index of -1.0 reads the
    // first value and does not give the name.
    if (!(f >= 0.0f) || whole < 0) {
        set_long(value, t.v[0]);
        return true;
    }
    const int64_t i = whole % t.size;
    // The last value has no right-hand neighbour, so it is returned as it is; interpolation does
    // not wrap round to v[0].
    if (i == t.size - 1) {
        set_long(value, t.v[i]);
        return true;
    }
    // With v[i] = 10, v[i + 1] = 20, f = 2.5 and whole = 2, step is 10, part is 5 and the result
    // is 15. The unsigned arithmetic lets extreme neighbours wrap without undefined behaviour.
    const auto step = static_cast<int32_t>(static_cast<uint32_t>(t.v[i + 1]) - static_cast<uint32_t>(t.v[i]));
    const int32_t part = float_to_long(static_cast<float>(step) * (f - static_cast<float>(whole)));
    set_long(value, static_cast<int32_t>(static_cast<uint32_t>(t.v[i]) + static_cast<uint32_t>(part)));
    return true;
}

void table_size(int, const Node *a, Node *out, t_expr *x) {
    // The 0 set first is what each error path returns. As out is written before the arguments are
    // read, it must not be one of them; this holds for all the table functions here.
    set_long(out, 0);
    Table t;
    if (!name_of(a[0]))
        post_error(x->owner, "%s", "size: need a table name");
    else if (table_find(x, name_of(a[0]), &t))
        set_long(out, static_cast<int32_t>(t.size));
}

void table_sum(int, const Node *a, Node *out, t_expr *x) {
    set_long(out, 0);
    Table t;
    if (!name_of(a[0]))
        post_error(x->owner, "%s", "sum: need a table name");
    else if (table_find(x, name_of(a[0]), &t))
        set_long(out, sum(t, 0, t.size));
}

void table_sumrange(int, const Node *a, Node *out, t_expr *x) {
    set_long(out, 0);
    Table t;
    if (range_args(x, "Sum", a, &t)) set_long(out, sum_range(t, a[1].v.l, a[2].v.l));
}

void table_avg(int, const Node *a, Node *out, t_expr *x) {
    set_long(out, 0);
    Table t;
    if (!name_of(a[0]))
        post_error(x->owner, "%s", "avg: need a table name");
    else if (table_find(x, name_of(a[0]), &t) && t.size > 0)
        set_long(out, static_cast<int32_t>(sum(t, 0, t.size) / t.size));
}

void table_avgrange(int, const Node *a, Node *out, t_expr *x) {
    set_long(out, 0);
    Table t;
    if (!range_args(x, "Avg", a, &t)) return;
    // Subtracted in 64 bits, where no pair of 32-bit bounds can overflow. The test below also
    // keeps a zero width out of the division.
    const int64_t width = static_cast<int64_t>(a[2].v.l) - a[1].v.l;
    if (width > 0) set_long(out, static_cast<int32_t>(sum_range(t, a[1].v.l, a[2].v.l) / width));
}

void table_store(int, const Node *a, Node *out, t_expr *x) {
    set_long(out, 0);
    t_symbol *name = name_of(a[0]);
    if (!name) {
        post_error(x->owner, "%s", "store: need a table name");
        return;
    }
    if (a[1].kind != kLong || a[2].kind != kLong) {
        post_error(x->owner, "%s", "store: arguments have to be integer");
        return;
    }
    Table t;
    if (!table_find(x, name, &t)) return;
    const int32_t i = a[1].v.l, v = a[2].v.l;
    // The result is the stored value, so a store can be used inside a larger expression; an empty
    // table gives it too.
    set_long(out, v);
    // An empty table has nowhere to store.
    if (t.size == 0) return;
    // Wraps as a long index does in eval_table, except that -1 writes the first value. table_dirty
    // follows only when something was written.
    t.v[i < 0 ? 0 : i % t.size] = v;
    table_dirty(name);
}

}  // namespace expr
}  // namespace rux
