// The printf-style front end of the console. Each call formats once, on the caller's stack,
// and hands the finished text on as data: it is never used as a format again.
#include "post.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_object.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_patcher.h"
#include "rux_qelem.h"
#include "rux_systhread.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/messages/error_subscribers.h"
#include "patcher/files/jpatcher_help.h"
#include "platform/plat_debugout.h"

namespace rux {

namespace {

enum PostKind { kMessage = 0, kError = 1, kWarning = 2, kBug = 3 };
constexpr long kWholeLine = 7;
constexpr size_t kPostChars = 2048;

std::atomic<int32_t> g_error_count{0};
std::atomic<bool> g_mirror{false};

struct PostText {
    char text[kPostChars + 1];
};

// A text of up to 2,048 characters is kept whole; a longer one is cut to 2,047, except for
// bug reports, which keep 2,048.
void format_into(PostText &out, bool keep_full, const char *fmt, va_list ap) {
    int n = std::vsnprintf(out.text, sizeof(out.text), fmt, ap);
    if (n < 0) {
        out.text[0] = 0;
        return;
    }
    if (!keep_full && static_cast<size_t>(n) > kPostChars) out.text[kPostChars - 1] = 0;
}

void mirror_line(const char *text) {
    if (!g_mirror.load(std::memory_order_relaxed)) return;
    plat::debug_output(text);
    plat::debug_output("\n");
}

void error_text(t_object *x, const char *text) {
    object_poststring(x, kError, kWholeLine, text);
    g_error_count.fetch_add(1, std::memory_order_relaxed);
}

// An error attributed to an object (or to none) by object_error also reaches the error
// subscribers; a plain error does not.
void object_error_text(t_object *x, const char *text) {
    error_text(x, text);
    error_notifysubscribers(x, text);
}

// The patcher an object lies in: its "patcher" attribute, else that of the box showing it. The
// pointer is read only when it is a live object: anything may be named as the poster.
t_object *patcher_of_object(t_object *x) {
    if (!x || !object_isalive_valid(x)) return nullptr;
    static t_symbol *const patcher = gensym("patcher");
    t_object *found = object_attr_get(x, patcher) ? object_attr_getobj(x, patcher) : nullptr;
    if (!found) {
        t_object *box = nullptr;
        if (object_obex_lookup(x, gensym("#B"), &box) == RUX_ERR_NONE && box && object_attr_get(box, patcher))
            found = object_attr_getobj(box, patcher);
    }
    return ispatcher(found) ? found : nullptr;
}

void push_obtrusive(void *patcher, t_symbol *text, short ac, t_atom *av) {
    jpatcher_pusherror(static_cast<t_jpatcher *>(patcher), text->name, ac > 0 && av ? static_cast<t_object *>(atom_getobj(av)) : nullptr);
}

}  // namespace

void post_setmirrortoconsole(bool on) { g_mirror.store(on, std::memory_order_relaxed); }
bool post_mirrortoconsole() { return g_mirror.load(std::memory_order_relaxed); }

}  // namespace rux

using namespace rux;

#define RUX_FORMAT(buffer, keep_full, fmt)            \
    PostText buffer;                                  \
    do {                                              \
        va_list ap_;                                  \
        va_start(ap_, fmt);                           \
        format_into(buffer, keep_full, fmt, ap_);     \
        va_end(ap_);                                  \
    } while (0)

extern "C" {

RUX_API void post(const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_poststring(nullptr, kMessage, kWholeLine, line.text);
    mirror_line(line.text);
}

RUX_API void error(const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    error_text(nullptr, line.text);
    mirror_line(line.text);
}

void post_warning(const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_poststring(nullptr, kWarning, kWholeLine, line.text);
}

void post_bug(const char *fmt, ...) {
    RUX_FORMAT(line, true, fmt);
    object_poststring(nullptr, kBug, kWholeLine, line.text);
}

RUX_API void cpost(const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    plat::debug_output(line.text);
}

RUX_API void object_post(t_object *x, const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_poststring(x, kMessage, kWholeLine, line.text);
}

RUX_API void object_error(t_object *x, const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_error_text(x, line.text);
}

RUX_API void object_warn(t_object *x, const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_poststring(x, kWarning, kWholeLine, line.text);
}

RUX_API void object_bug(t_object *x, const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    object_poststring(x, kBug, kWholeLine, line.text);
}

// An obtrusive error is shown by the patcher of the object that raised it (its own "patcher"
// attribute, else its box's); an object in no patcher posts it as an ordinary error.
RUX_API void object_error_obtrusive(t_object *x, const char *fmt, ...) {
    RUX_FORMAT(line, false, fmt);
    if (t_object *patcher = patcher_of_object(x)) {
        // The error list belongs to the main thread: from any other thread the push waits for
        // it, in order (and is dropped if the patcher has gone by then).
        if (systhread_ismainthread()) {
            jpatcher_pusherror(reinterpret_cast<t_jpatcher *>(patcher), line.text, x);
        } else {
            t_atom object;
            atom_setobj(&object, x);
            defer_low(patcher, push_obtrusive, gensym(line.text), 1, &object);
        }
        return;
    }
    object_error_text(x, line.text);
}

RUX_API void poststring(const char *text) { post("%s", text); }

RUX_API void postatom(t_atom *ap) {
    if (!ap) return;
    char text[kPostChars + 1];
    switch (ap->a_type) {
    case A_LONG: std::snprintf(text, sizeof(text), "%ld ", static_cast<long>(ap->a_w.w_long)); break;
    case A_FLOAT: std::snprintf(text, sizeof(text), "%f ", static_cast<double>(ap->a_w.w_float)); break;
    case A_SYM: std::snprintf(text, sizeof(text), "%s ", ap->a_w.w_sym ? ap->a_w.w_sym->name : ""); break;
    case A_OBJ: std::snprintf(text, sizeof(text), "%s ", object_classname(ap->a_w.w_obj)->name); break;
    case A_DOLLAR: std::snprintf(text, sizeof(text), "$%ld ", static_cast<long>(ap->a_w.w_long)); break;
    case A_DOLLSYM: std::snprintf(text, sizeof(text), "$%s", ap->a_w.w_sym ? ap->a_w.w_sym->name : ""); break;
    default: return;
    }
    post("%s", text);
}

RUX_API void xsetpost(void) { post("\n"); }

RUX_API void post_displayrecent(void) { post_bug("post_displayrecent: needs to be updated"); }

RUX_API long errorcount_get(void) { return g_error_count.load(std::memory_order_relaxed); }

RUX_API long errorcount_set(long count) {
    g_error_count.store(static_cast<int32_t>(count), std::memory_order_relaxed);
    return static_cast<int32_t>(count);
}

RUX_API void debug_print(void) {}

RUX_API void debug_printf(const char *, ...) {}

RUX_API void debug_breakpoint(void) {}

}  // extern "C"
