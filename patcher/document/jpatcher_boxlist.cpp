// Lists of a patcher's boxes and the filters that narrow them in place.
#include "jpatcher_boxlist.h"

#include <algorithm>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "jpatcher_boxes.h"

namespace rux {

namespace {

// Builds blocks of object atoms, one per box, and narrows or reorders them in place. The filters
// hand a per-box test to one shared loop, which packs the survivors at the front and writes the
// smaller count back without resizing the block. Attribute tests go through a query in which a
// failed read or comparison counts as false before the invert flag is applied. Exclusion and
// front-to-back sorting borrow the patcher's temporary mark, pushing a fresh bit and popping it
// before they return.
t_jbox *box_at(const t_atom *a) {
    return a->a_type == A_OBJ ? static_cast<t_jbox *>(static_cast<void *>(a->a_w.w_obj)) : nullptr;
}

// Keeps the object atoms with a box that pass the test, in order.
template <typename Test> long filter(t_atom *list, long *count, Test test) {
    // An empty list succeeds even with a null pointer; null is an error only when the count is
    // positive.
    if (!count) return -1;
    if (*count <= 0) return 0;
    if (!list) return -1;
    long kept = 0;
    for (long i = 0; i < *count; ++i) {
        t_jbox *b = box_at(list + i);
        // kept never runs ahead of i, so no atom is overwritten before it is read. From A, B, C
        // with B failing, the list becomes A, C with a count of 2, and the third slot keeps its
        // stale C.
        if (b && test(b)) list[kept++] = list[i];
    }
    *count = kept;
    return 0;
}

bool overlaps(const t_rect &a, const t_rect &b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Strict comparison: rectangles that only touch do not overlap. With x 0, width 10 against x
    // 10, w is 10 - 10 = 0. A rectangle of zero width or height therefore overlaps nothing.
    return w > 0 && h > 0;
}

// Whether two atoms hold the same type and value.
bool same_atom(const t_atom &a, const t_atom &b) {
    // Nothing is converted for equality: a long 1 and a float 1.0 differ here, although the
    // ordering tests in compare() accept that mix.
    if (a.a_type != b.a_type) return false;
    switch (a.a_type) {
    case A_LONG: return a.a_w.w_long == b.a_w.w_long;
    case A_FLOAT: return a.a_w.w_float == b.a_w.w_float;
    case A_SYM: return a.a_w.w_sym == b.a_w.w_sym;
    case A_OBJ: return a.a_w.w_obj == b.a_w.w_obj;
    default: return a.a_w.w_long == b.a_w.w_long;
    }
}

// The answer of the comparison, or -1 after posting why it cannot be made.
int compare(long n, const t_atom *have, const t_jpatcher_attrquery *q) {
    // Equality is the one test that takes arrays. The caller has already matched n to the query's
    // count, so both sides hold n atoms.
    if (q->op == 0) {
        for (long i = 0; i < n; ++i)
            if (!same_atom(have[i], q->values[i])) return 0;
        return 1;
    }
    if (q->op != -1 && q->op != 1) {
        error("jpatcher_queryattr: unknown attr_op");
        return -1;
    }
    if (n != 1) {
        error("jpatcher_queryattr: can't test array attr in this way");
        return -1;
    }
    const t_atom &a = have[0];
    const t_atom &v = q->values[0];
    bool less;
    // Two longs are compared as integers, so large values lose no precision through floating
    // point.
    if (a.a_type == A_LONG && v.a_type == A_LONG)
        less = a.a_w.w_long < v.a_w.w_long;
    else if ((a.a_type == A_LONG || a.a_type == A_FLOAT) && (v.a_type == A_LONG || v.a_type == A_FLOAT))
        less = atom_getfloat(&a) < atom_getfloat(&v);
    else {
        error("jpatcher_queryattr: not meaningful on this data type");
        return -1;
    }
    // Op 1 is the negation of less-than, so equal values pass it: 12 against 12 gives 0 for op -1
    // and 1 for op 1.
    return q->op == -1 ? less : !less;
}

}  // namespace

t_rect jbox_layerrect(t_jbox *b, t_symbol *layer) {
    static t_symbol *const presentation = gensym("presentation_rect");
    static t_symbol *const patching = gensym("patching_rect");
    if (!layer || layer == patching) return b->patching_rect;
    if (layer == presentation) return b->presentation_rect;
    // The zeros make the answer an empty rectangle at the origin if the attribute read writes
    // nothing.
    double v[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(b, layer, 4, v);
    return {v[0], v[1], v[2], v[3]};
}

long jpatcher_boxlist_size(t_atom **list, long *count, long newcount) {
    if (!list || !count) return -1;
    if (newcount < 0) newcount = 0;
    if (*list && *count == newcount) return 0;
    // At least one atom is allocated, so a list of no boxes still gets a real block that the
    // caller can free.
    const auto bytes = static_cast<t_ptr_size>(std::max(1L, newcount) * static_cast<long>(sizeof(t_atom)));
    auto *block = reinterpret_cast<t_atom *>(*list ? sysmem_resizeptr(*list, bytes) : sysmem_newptr(bytes));
    if (!block) {
        *count = 0;
        return -1;
    }
    *list = block;
    *count = newcount;
    return 0;
}

long jpatcher_getboxes(t_jpatcher *x, t_atom **list, long *count) {
    if (!x || !list || !count) return -1;
    // The caller's pointer is cleared below before sizing, so whatever it held is never taken for
    // a block to resize.
    const std::vector<t_jbox *> boxes = jpatcher_items<t_jbox>(x->boxes);
    *list = nullptr;
    *count = 0;
    if (jpatcher_boxlist_size(list, count, static_cast<long>(boxes.size()))) return -1;
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(*list + i, boxes[i]);
    return 0;
}

long jpatcher_filter_canconnectfrom(t_atom *list, long *count, t_jbox *box, long outlet) {
    if (!box) return -1;
    // The listed box is the receiving end here and the sending end in
    // jpatcher_filter_canconnectto, hence the swapped arguments; -1 is passed in place of the
    // listed box's own inlet or outlet number.
    return filter(list, count, [&](t_jbox *b) { return jbox_canconnect(b, box, outlet, -1) != 0; });
}

long jpatcher_filter_canconnectto(t_atom *list, long *count, t_jbox *box, long inlet) {
    if (!box) return -1;
    return filter(list, count, [&](t_jbox *b) { return jbox_canconnect(box, b, -1, inlet) != 0; });
}

long jpatcher_filter_inrect(t_atom *list, long *count, t_rect rect, t_symbol *layer) {
    return filter(list, count, [&](t_jbox *b) { return overlaps(jbox_layerrect(b, layer), rect); });
}

long jpatcher_filter_ptinrect(t_atom *list, long *count, t_pt pt, t_symbol *layer) {
    return filter(list, count, [&](t_jbox *b) { return jpatcher_rect_holds(jbox_layerrect(b, layer), pt); });
}

long jpatcher_queryattr(t_jbox *box, const t_jpatcher_attrquery *q) {
    // An unusable query answers 0 whatever the invert flag says, so a filter drops the box.
    if (!box || !q || !q->attr || (q->count > 0 && !q->values)) return 0;
    long n = 0;
    t_atom *have = nullptr;
    int result = 0;
    if (object_attr_getvalueof(box, q->attr, &n, &have) == RUX_ERR_NONE && have && n == q->count) {
        result = compare(n, have, q);
        if (result < 0) result = 0;
    }
    sysmem_freeptr(have);
    // Exclusive or of result and invert: a match with invert set gives 0, while a box whose
    // attribute can't be read has result 0 and is kept when invert is set.
    return (result != 0) != (q->invert != 0) ? -1 : 0;
}

long jpatcher_filter_queryattr(t_atom *list, long *count, const t_atom *value, t_symbol *attr, t_jpatcher *) {
    if (!value || !attr) return -1;
    t_atom v = *value;
    const t_jpatcher_attrquery q = {attr, 0, 0, 1, &v};
    return filter(list, count, [&](t_jbox *b) { return jpatcher_queryattr(b, &q) != 0; });
}

long jpatcher_filter_exclude(t_atom *list, const t_atom *exclude, t_jpatcher *x, long excludecount, long *count) {
    if (!x || !count) return -1;
    if (*count <= 0) return 0;
    jpatcher_box_pushtemp(x);
    // Marks left on this bit by an earlier use would wrongly drop boxes, so it is cleared before
    // the excluded boxes are marked. A null exclude list marks nothing.
    jpatcher_box_cleartemp(x);
    jpatcher_box_marktemp(const_cast<t_atom *>(exclude), exclude ? excludecount : 0, x);
    const long r = filter(list, count, [&](t_jbox *b) { return !jpatcher_box_istemp(x, b); });
    jpatcher_box_poptemp(x);
    return r;
}

long jpatcher_sortzorder(long count, t_jpatcher *x, t_atom *list) {
    if (!x || !list) return -1;
    if (count < 2) return 0;
    // One walk of the box list serves both the clearing and the writing.
    const std::vector<t_jbox *> boxes = jpatcher_items<t_jbox>(x->boxes);
    jpatcher_box_pushtemp(x);
    for (t_jbox *b : boxes)
        if (b) b->marks &= ~x->temporarymark;
    // The whole list is turned into marks before the loop below overwrites it, which lets one
    // block be both input and output. With patcher boxes A, B, C, D, a list of A, C comes back as
    // C, A.
    jpatcher_box_marktemp(list, count, x);
    long written = 0;
    for (auto it = boxes.rbegin(); it != boxes.rend() && written < count; ++it)
        if (*it && jpatcher_box_istemp(x, *it)) atom_setobj(list + written++, *it);
    jpatcher_box_poptemp(x);
    return 0;
}

}  // namespace rux
