// "picture": keeps a picture of the older picture format as the older text format delivers it
// ("#K replace n", then "#K set k w1 w2 ..."). No renderer for that format exists here, so the
// data are kept and handed out as they are, but no surface is made from them.
#include <cstdint>

#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/loading/loader.h"
#include "objects/classic/messages/messages.h"

namespace rux {

namespace {

struct t_picture {
    t_object ob;
    t_handle data;  // 32-bit words
    t_atom_long count;
};

t_class *g_class = nullptr;
bool g_told = false;

uint32_t *words(t_picture *x) { return x->data ? reinterpret_cast<uint32_t *>(*x->data) : nullptr; }

void release(t_picture *x) {
    if (x->data) sysmem_freehandle(x->data);
    x->data = nullptr;
    x->count = 0;
}

// A negative count is taken as 0.
void *picture_replace(t_picture *x, t_symbol *, long ac, t_atom *av) {
    long n = ac > 0 && av[0].a_type == A_LONG ? av[0].a_w.w_long : 0;
    if (n < 0) n = 0;
    // Each word comes in the text that makes the picture: a file can't ask for more than it holds.
    if (!loader_legacyholds(n, "a picture's size")) return nullptr;
    release(x);
    x->data = sysmem_newhandleclear(static_cast<t_ptr_size>(n) * sizeof(uint32_t));
    x->count = x->data ? static_cast<t_atom_long>(n) : 0;
    return nullptr;
}

// Words at negative places or past the count are dropped; when the words reach the end, the
// whole picture turns from file (big-endian) order into the machine's.
void *picture_set(t_picture *x, t_symbol *, long ac, t_atom *av) {
    uint32_t *w = words(x);
    if (!w || ac < 1) return nullptr;
    long start = av[0].a_type == A_LONG ? av[0].a_w.w_long : 0;
    long given = ac - 1;
    for (long i = 0; i < given; ++i) {
        long at = start + i;
        if (at < 0 || at >= x->count) continue;
        w[at] = static_cast<uint32_t>(av[1 + i].a_type == A_LONG ? av[1 + i].a_w.w_long : 0);
    }
    if (start + given >= x->count)
        for (long i = 0; i < x->count; ++i) w[i] = __builtin_bswap32(w[i]);
    return nullptr;
}

void *picture_getpictdata(t_picture *x, t_handle *data, long *count) {
    if (data) *data = x->data;
    if (count) *count = x->count;
    return nullptr;
}

void *picture_getpictsurface(t_picture *x, t_jsurface **surface) {
    if (surface) *surface = nullptr;
    if (!g_told) {
        g_told = true;
        object_error(&x->ob, "pictures of the older picture format cannot be drawn here");
    }
    return nullptr;
}

void *picture_free(t_picture *x) {
    if (gensym("#K")->thing == x) gensym("#K")->thing = nullptr;
    release(x);
    return nullptr;
}

}  // namespace

void *picture_new(t_symbol *, long, t_atom *) {
    if (!g_class) picture_initclass();
    auto *x = static_cast<t_picture *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->data = nullptr;
    x->count = 0;
    gensym("#K")->thing = x;
    return x;
}

void picture_initclass() {
    if (g_class) return;
    t_class *c = class_new("picture", reinterpret_cast<t_method>(picture_new), reinterpret_cast<t_method>(picture_free),
                           sizeof(t_picture), nullptr, A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(picture_replace), "replace", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(picture_set), "set", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(picture_getpictdata), "getpictdata", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(picture_getpictsurface), "getpictsurface", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace rux
