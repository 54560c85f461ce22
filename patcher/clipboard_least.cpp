/*
 * Carries text and dictionaries between the platform clipboard and whoever sends messages to a
 * "clipboard" object. A dictionary goes out through a JSON writer and comes back through a JSON
 * reader, so the platform side holds plain text either way. Instances keep no clipboard contents
 * themselves; a read asks the platform afresh. They depend on the shared class pointer, which the
 * registration has to set before an instance can be made. The messages answer 0 for success and -1
 * for failure, cast into a pointer.
 */
#include "patcher/clipboard_least.h"

#include <cstdint>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attr_defaults.h"
#include "platform/plat_clipboard.h"

namespace rux {

namespace {

struct t_clipboard {
    t_object ob;
    void *obex;
};

t_class *g_class = nullptr;
enum { kTypeText = 1 };

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

void *clipboard_new() { return object_alloc(g_class); }

void *m_fromdictionary(t_clipboard *, t_dictionary *d) {
    if (!d) return answer(-1);
    t_jsonwriter *w = jsonwriter_new();
    if (!w) return answer(-1);
    long result = -1;
    t_handle h = nullptr;
    // The text is put on the clipboard while the writer that produced it still exists. A failed
    // step leaves the result at -1 and still reaches the one place that frees the writer.
    if (jsonwriter_writedictionary(w, d) == RUX_ERR_NONE) {
        object_method(w, gensym("getoutput"), &h);
        if (h && *h && plat::clipboard_settext(*h)) result = 0;
    }
    object_free(w);
    return answer(result);
}

void *m_todictionary(t_clipboard *, t_dictionary **out) {
    if (!out) return answer(-1);
    *out = nullptr;
    const std::string text = clipboard_least_text();
    t_jsonreader *r = jsonreader_new();
    if (!r) return answer(-1);
    t_atom parsed;
    atom_setobj(&parsed, nullptr);
    const t_rux_err err = jsonreader_parsestring(r, text.c_str(), &parsed);
    object_free(r);
    t_object *o = parsed.a_type == A_OBJ ? parsed.a_w.w_obj : nullptr;
    if (err != RUX_ERR_NONE || !o) return answer(-1);
    // Valid JSON can yield an object of another class; it is freed here, since the caller sees
    // null and could not free it. A dictionary passes to the caller.
    if (object_classname(o) != gensym("dictionary")) {
        object_free(o);
        return answer(-1);
    }
    *out = reinterpret_cast<t_dictionary *>(o);
    return answer(0);
}

// "setdata" (size, type, data): text (type 1) is taken as zero-terminated UTF-8, whatever the
// size says; other types are not carried yet.
void *m_setdata(t_clipboard *, long, long type, const char *data) {
    if (type != kTypeText || !data) return answer(-1);
    return answer(plat::clipboard_settext(data) ? 0 : -1);
}

}  // namespace

void clipboard_least_initclass() {
    if (g_class) return;
    t_class *c = class_new("clipboard", as_method(clipboard_new), nullptr, sizeof(t_clipboard), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_todictionary), "todictionary", A_CANT, 0);
    class_addmethod(c, as_method(m_fromdictionary), "fromdictionary", A_CANT, 0);
    class_addmethod(c, as_method(m_setdata), "setdata", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

std::string clipboard_least_text() {
    std::string text;
    plat::clipboard_gettext(&text);
    return text;
}

}  // namespace rux
