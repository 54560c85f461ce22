// The console's rows: one object per posted line, its own row id in the list's data view.
#include <cstring>

#include "rux_class.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"
#include "kernel/text/utf8_cut.h"
#include "tools/console.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/postrow.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

char *copy_text(const char *text, size_t length) {
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(length + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void postrow_free(t_postrow *x) {
    jruxwindow_forgetrow(&x->ob);
    sysmem_freeptr(x->text);
}

// A poster that announces its end is forgotten.
void *postrow_notify(t_postrow *x, t_symbol *s, t_symbol *msg, void *sender, void *) {
    static t_symbol *const sym_free = gensym("free");
    if (msg == sym_free && sender == x->object) x->object = nullptr;
    (void)s;
    return nullptr;
}

}  // namespace

void postrow_initclass() {
    if (g_class) return;
    t_class *c = class_new("postrow", nullptr, as_method(postrow_free), sizeof(t_postrow), nullptr, 0);
    class_addmethod(c, as_method(postrow_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_postrow *postrow_new(t_object *viewer, t_object *object, t_symbol *postname, const char *text, long kind) {
    if (!g_class) postrow_initclass();
    auto *x = static_cast<t_postrow *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->viewer = viewer;
    x->object = object;
    x->postname = console_shownname(postname ? postname : gensym(""));
    x->text = copy_text(text ? text : "", text ? std::strlen(text) : 0);
    x->kind = static_cast<int32_t>(kind);
    return x;
}

void postrow_appendtext(t_postrow *x, const char *text) {
    if (!x || !text) return;
    const size_t old = x->text ? std::strlen(x->text) : 0;
    // A row holds at most a line's bytes, as a posted line does: a row extended again and again
    // stops growing there (cut on a whole character) instead of being copied ever larger.
    if (old + 1 >= kLineChars) return;
    const size_t add = utf8_cutlength(text, std::strlen(text), kLineChars - old - 1);
    if (add == 0) return;
    auto *joined = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(old + 1 + add + 1)));
    if (!joined) return;
    if (old) std::memcpy(joined, x->text, old);
    joined[old] = ' ';
    std::memcpy(joined + old + 1, text, add);
    joined[old + 1 + add] = 0;
    sysmem_freeptr(x->text);
    x->text = joined;
}

bool postrow_objectalive(const t_postrow *x) { return x && x->object && object_isalive_valid(x->object); }

t_postrow *postrow_cast(void *x) {
    return x && g_class && object_isalive_valid(x) && object_class(x) == g_class ? static_cast<t_postrow *>(x) : nullptr;
}

}  // namespace rux
