// Posting for library objects. A line is attributed to the patcher box that is the object, or
// that wraps it, so the console shows the box; the box's class name is then dropped from the
// start of the text, because the console already shows it with the line. Anything else (no
// object, a stale pointer, an object without a box) goes out as a plain line. The deferred
// reporters move their line to the main thread when they are called from another thread at
// interrupt level.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pxm_object.h"
#include "matrix/core/pxm_result.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr size_t kPostChars = 2048;

// The box that speaks for the object: the object itself when it is a box, else the box that
// wraps it; null when there is none or the object is not a live object.
t_object *speaking_box(void *x) {
    static t_symbol *const box = gensym("#B");
    static t_symbol *const wrapper = gensym("ruxwrapper");
    if (!x || !rux_object_isalive(x)) return nullptr;
    t_object *found = nullptr;
    if (object_obex_lookup(x, box, &found) == RUX_ERR_NONE && found) return static_cast<t_object *>(x);
    found = nullptr;
    if (object_obex_lookup(x, wrapper, &found) == RUX_ERR_NONE && found && rux_object_isalive(found)) return found;
    return nullptr;
}

// The text without the speaker's class name when it starts with it (then one ':' and one ' ').
const char *without_name(const char *text, t_object *speaker) {
    const char *name = object_classname(speaker)->name;
    const size_t n = std::strlen(name);
    if (n == 0 || std::strncmp(text, name, n) != 0) return text;
    text += n;
    if (*text == ':') ++text;
    if (*text == ' ') ++text;
    return text;
}

void vpost(void *x, bool is_error, const char *fmt, va_list ap) {
    char text[kPostChars + 1];
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
    if (t_object *box = speaking_box(x)) {
        const char *rest = without_name(text, box);
        if (is_error) object_error(box, "%s", rest);
        else object_post(box, "%s", rest);
        return;
    }
    if (is_error) error("%s", text);
    else post("%s", text);
}

void report_code(void *x, t_symbol *s, short, t_atom *) {
    const std::string line = result_message(word_result(s), object_classname(x)->name);
    if (!line.empty()) pxm_object_error(x, "%s", line.c_str());
}

void report_error_sym(void *x, t_symbol *s, short, t_atom *) {
    pxm_object_error(x, "%s: %s", object_classname(x)->name, s ? s->name : "");
}

void report_post_sym(void *x, t_symbol *s, short, t_atom *) {
    pxm_object_post(x, "%s: %s", object_classname(x)->name, s ? s->name : "");
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API void pxm_object_error(void *x, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vpost(x, true, fmt, ap);
    va_end(ap);
}

PXM_API void pxm_object_post(void *x, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vpost(x, false, fmt, ap);
    va_end(ap);
}

PXM_API void pxm_error_code(void *x, t_pxm_result code) {
    if (code == PXM_ERR_NONE || code == PXM_ERR_SUPPRESS) return;
    // The code travels in the selector slot.
    defer(x, report_code, reinterpret_cast<t_symbol *>(result_word(code)), 0, nullptr);
}

PXM_API void pxm_error_sym(void *x, t_symbol *s) { defer(x, report_error_sym, s, 0, nullptr); }

PXM_API void pxm_post_sym(void *x, t_symbol *s) { defer(x, report_post_sym, s, 0, nullptr); }

}  // extern "C"
