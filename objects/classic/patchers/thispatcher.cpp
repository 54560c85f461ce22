// "thispatcher": sends its messages to its own patcher on the main thread; the patcher answers
// through this object's two outlets while the message runs.
#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/patchers/patcher_events.h"

namespace rux {

namespace {

// Relays messages to the patcher that was being built when the object was made.
// thispatcher_anything chooses how to defer a message, and deliver sends it on the main thread
// with g_out and g_out2 pointing at this object's outlets for that time. The symbol #Q is bound to
// the newest thispatcher from its creation until "end" arrives or the object is freed, which lets
// saved text address it. That binding also decides how "window" messages are deferred.
struct t_thispatcher {
    t_object ob;
    t_object *patcher;
    t_outlet *info;  // left
    t_outlet *path;  // right
    int16_t savewindow;
};

t_classhandle g_thispatcher = nullptr;
// The outlets the patcher's answers go to while a message from a thispatcher runs.
t_outlet *g_out = nullptr;
// Code outside reaches both pointers through the symbols bound in define. They are null whenever
// no delivery runs, so a reader must test them first.
t_outlet *g_out2 = nullptr;

t_symbol *sym_Q() { return gensym("#Q"); }

void *thispatcher_end(t_thispatcher *) {
    // From here on a "window" message to the object takes the low-priority queue, since #Q no
    // longer names it.
    sym_Q()->thing = nullptr;
    return nullptr;
}

void *thispatcher_savewindow(t_thispatcher *x, long n) {
    x->savewindow = static_cast<int16_t>(n);
    return nullptr;
}

void deliver(void *object, t_symbol *s, short ac, t_atom *av) {
    auto *x = static_cast<t_thispatcher *>(object);
    // Either the object or its patcher may have been freed while the message waited in the queue.
    if (!object_isalive_valid(x) || !x->patcher || !object_isalive_valid(x->patcher)) return;
    g_out = x->info;
    g_out2 = x->path;
    typedmess(x->patcher, s, ac, av);
    g_out = nullptr;
    g_out2 = nullptr;
}

void *thispatcher_anything(t_thispatcher *x, t_symbol *s, long ac, t_atom *av) {
    // These messages can replace or close the patcher, so they wait at the back of the queue
    // instead of running inside the call that sent them. A "window" message goes the quicker way
    // only while #Q still names this object, as it does between creation and "end". In an
    // interrupt everything waits.
    bool later = (s == gensym("window") && sym_Q()->thing != x) || s == gensym("replace") || s == gensym("patcher") ||
                 s == gensym("wclose") || isr();
    if (later)
        defer_low(x, deliver, s, static_cast<short>(ac), av);
    else
        defer(x, deliver, s, static_cast<short>(ac), av);
    return nullptr;
}

// The writer of the older text format.
void *thispatcher_save(t_thispatcher *x, t_binbuf *b) {
    // With savewindow set, the text reads "#N thispatcher", then whatever the patcher adds, then
    // "#Q savewindow 1" and "#Q end"; without it, only the first and last remain. On reading, the
    // first line makes the object that binds #Q, so the later lines reach it.
    binbuf_vinsert(b, "ss", gensym("#N"), gensym("thispatcher"));
    if (x->savewindow) {
        if (x->patcher && object_isalive_valid(x->patcher)) object_method(x->patcher, gensym("savewindow"), b, sym_Q());
        binbuf_vinsert(b, "ssl", sym_Q(), gensym("savewindow"), 1L);
    }
    binbuf_vinsert(b, "ss", sym_Q(), gensym("end"));
    return nullptr;
}

void *thispatcher_assist(t_thispatcher *, void *, long kind, long index, char *dst) {
    static const char *const outlets[] = {" Output From window info Messages", " Pathname If patcher Is a File", nullptr};
    classic_assist(dst, "%s", kind == 1 ? (index == 0 ? " Messages (write,dispose,etc.) to Send to Patcher" : "")
                                        : classic_pick(outlets, index));
    return nullptr;
}

void *thispatcher_free(t_thispatcher *x) {
    // A newer thispatcher may have taken the binding over, and it must keep it.
    if (sym_Q()->thing == x) sym_Q()->thing = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("thispatcher", reinterpret_cast<t_method>(thispatcher_free), sizeof(t_thispatcher));
    classic_addflags(CLASS_FLAG_DO_NOT_PURGE);
    classic_addmess(thispatcher_end, "end");
    classic_addmess(thispatcher_savewindow, "savewindow", "\x01");
    classic_addmess(thispatcher_anything, "anything", "\x08");
    classic_addmess(thispatcher_save, "save", "\x09");
    classic_addmess(thispatcher_assist, "assist", "\x09");
    gensym("g_thispatcher_out")->thing = &g_out;
    gensym("g_thispatcher_out2")->thing = &g_out2;
}

}  // namespace

void *thispatcher_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_thispatcher *>(classic_newobject(&g_thispatcher, define));
    if (!x) return nullptr;
    x->patcher = static_cast<t_object *>(gensym("#P")->thing);
    x->savewindow = 0;
    // The right outlet is made first because each new outlet goes to the left of the earlier ones.
    x->path = outlet_new(x, nullptr);
    x->info = outlet_new(x, nullptr);
    sym_Q()->thing = x;
    return x;
}

}  // namespace rux
