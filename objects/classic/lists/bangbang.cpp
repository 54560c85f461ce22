// "bangbang" (alias "b"): any message bangs every outlet, the rightmost first.
#include "rux_outlet.h"
#include "rux_sysmem.h"
#include "objects/classic/classic.h"
#include "objects/classic/lists/lists.h"

namespace rux {

namespace {

// Upper limit for the creation argument; it also keeps the count well inside int16_t.
constexpr long kMostOutlets = 40;

struct t_bangbang {
    t_object ob;
    t_outlet **outlets;  // index 0 the rightmost
    int16_t count;
};

t_classhandle g_bangbang = nullptr;

// Index 0 is the rightmost outlet, so counting upward gives the right-to-left order.
void *bangbang_bang(t_bangbang *x) {
    for (int16_t i = 0; i < x->count; ++i) outlet_bang(x->outlets[i]);
    return nullptr;
}

void *bangbang_int(t_bangbang *x, long) { return bangbang_bang(x); }
void *bangbang_float(t_bangbang *x, double) { return bangbang_bang(x); }
void *bangbang_anything(t_bangbang *x, t_symbol *, long, t_atom *) { return bangbang_bang(x); }

// The editor's index runs from the left, opposite to the array. With three outlets, index 2 is
// outlets[0], which bangs first, and index 0 is outlets[2], which bangs last. A single outlet
// matches the first test and is described as the first.
void *bangbang_assist(t_bangbang *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "Any Message, Repeated as One or More bangs");
    else if (index == x->count - 1)
        classic_assist(dst, "%s", "First bang Output");
    else if (index == 0)
        classic_assist(dst, "%s", "Last bang Output");
    else
        classic_assist(dst, "%s", "bang Output After Right Outlet");
    return nullptr;
}

// Also reached through freeobject when bangbang_new could not get its array; the pointer is null
// then.
void *bangbang_free(t_bangbang *x) {
    sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("bangbang", reinterpret_cast<t_method>(bangbang_free), sizeof(t_bangbang));
    classic_addmess(bangbang_bang, "bang");
    classic_addmess(bangbang_int, "int", "\x01");
    classic_addmess(bangbang_float, "float", "\x02");
    classic_addmess(bangbang_anything, "anything", "\x08");
    classic_addmess(bangbang_assist, "assist", "\x09");
}

}  // namespace

// A count of 0 or less becomes 2 and a count of 100 becomes 40, so the object has at least one
// outlet.
void *bangbang_new(long count) {
    if (count < 1) count = 2;
    if (count > kMostOutlets) count = kMostOutlets;
    auto *x = static_cast<t_bangbang *>(classic_newobject(&g_bangbang, define));
    if (!x) return nullptr;
    x->outlets = reinterpret_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *) * count)));
    if (!x->outlets) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int16_t>(count);
    // Each new outlet lands to the left of those made before it, which is why index 0 ends up
    // rightmost.
    for (long i = 0; i < count; ++i) x->outlets[i] = outlet_new(x, "bang");
    return x;
}

}  // namespace rux
