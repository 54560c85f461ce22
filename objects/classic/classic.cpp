/*
 * Defines old-style classes on first use and gives the objects built on them shared helpers for
 * errors, send targets and assistance texts. An empty slot makes classic_makeclass open a
 * definition context, run the init callback and finish the class into the slot; a filled slot
 * skips all of this. The helpers that init calls find the class through that context and do
 * nothing without one. The no-inlet choice waits in a shared variable until the finished slot can
 * take it.
 */
#include "objects/classic/classic.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/oldclass_context.h"

namespace rux {

namespace {

// The no-inlet byte of the class being defined; set on the class when it is finished.
bool g_pending_noinlet = false;

}  // namespace

void classic_defineclass(const char *name, t_method freefun, size_t size, bool noinlet) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym(name);
    c->filename = c->name;
    c->freefun = freefun;
    c->size = static_cast<int32_t>(size);
    g_pending_noinlet = noinlet;
}

void classic_addflags(long flags) {
    if (t_class *c = oldclass_context_class()) c->flags |= static_cast<int32_t>(flags);
}

void classic_setfilename(const char *filename) {
    if (t_class *c = oldclass_context_class()) c->filename = gensym(filename);
}

void classic_addmess(t_method fun, const char *selector, const char *types) {
    long t[7] = {};
    // Unused places stay 0, so two codes fill t[0] and t[1] and leave five zeros behind them; an
    // eighth code would be dropped.
    for (int i = 0; i < 7 && types && types[i]; ++i) t[i] = static_cast<unsigned char>(types[i]);
    oldclass_addmess(fun, gensym(selector), t[0], t[1], t[2], t[3], t[4], t[5], t[6], 0L);
}

t_class *classic_makeclass(t_classhandle *slot, void (*init)(), bool box) {
    if (!slot) return nullptr;
    if (!*slot) {
        oldclass_begin(nullptr, nullptr, 0, nullptr);
        // Cleared before init runs, so a class never inherits the choice made for the one defined
        // before it.
        g_pending_noinlet = false;
        if (init) init();
        if (t_class *c = oldclass_context_class()) {
            c->flags |= CLASS_FLAG_NOATTRIBUTES;
            if (box) c->flags |= CLASS_FLAG_BOX;
        }
        bool noinlet = g_pending_noinlet;
        oldclass_finish(slot);
        // A failed definition leaves the slot empty, so the next call tries again.
        if (!*slot) return nullptr;
        classic_setnoinlet(*slot, noinlet);
    }
    return classic_class(*slot);
}

void *classic_newobject(t_classhandle *slot, void (*init)(), bool box) {
    t_class *c = classic_makeclass(slot, init, box);
    return c ? object_alloc(c) : nullptr;
}

t_class *classic_class(t_classhandle slot) {
    return slot ? reinterpret_cast<t_messlist_header *>(slot)->cls : nullptr;
}

void classic_setnoinlet(t_classhandle slot, bool noinlet) {
    if (slot) reinterpret_cast<t_messlist_header *>(slot)->noinlet = noinlet ? 1 : 0;
}

t_object *classic_constructingbox() {
    auto *box = static_cast<t_object *>(gensym("#B")->thing);
    return box && object_isalive_valid(box) ? box : nullptr;
}

void classic_boxerror(const char *fmt, ...) {
    // Formatted here first and then passed on through "%s", so a percent sign inside the finished
    // text is not read as a format again. Longer texts are cut to 2047 characters.
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (t_object *box = classic_constructingbox())
        object_error(box, "%s", text);
    else
        error("%s", text);
}

bool classic_sendtarget(long ac, const t_atom *av, t_object **thing) {
    if (ac < 1 || !av || av[0].a_type != A_SYM) {
        error("missing or incorrect arguments to send");
        return false;
    }
    *thing = static_cast<t_object *>(av[0].a_w.w_sym->thing);
    return true;
}

void classic_coldleftinfo(t_object *, void *, long index, char *cold) {
    if (cold) *cold = index == 0 ? 1 : 0;
}

void classic_assist(char *dst, const char *fmt, ...) {
    if (!dst) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(dst, kAssistChars, fmt, ap);
    va_end(ap);
}

const char *classic_pick(const char *const *texts, long index) {
    if (index < 0) return "";
    // The list carries no length, so it is walked up to its null entry instead of being indexed
    // directly.
    for (long i = 0; texts[i]; ++i)
        if (i == index) return texts[i];
    return "";
}

}  // namespace rux
