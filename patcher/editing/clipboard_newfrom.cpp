// "newfrom": a new untitled patcher made from the clipboard's patcher (older text or JSON), or
// a text window holding any other text.
#include <string>

#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_dictionary.h"
#include "rux_loadbang.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/text/binbuf.h"
#include "objects/classic/patchers/loadbang_queue.h"
#include "clipboard.h"
#include "clipboard_text.h"
#include "patcher/document/jpatcher.h"
#include "tools/jed/jed.h"
#include "view/windows/jwind.h"

namespace rux {

namespace {

bool is_patcher(void *o) { return o && rux_object_isalive(o) && object_classname(o) == gensym("jpatcher"); }

// The older text evaluated as a patcher file with the placeholders "#0" to "#9" as its
// arguments. Only a patcher the text made counts: the answer of the last line may be anything
// ("#P getlinecount;" answers a number).
t_object *patcher_from_legacy(t_object *x) {
    t_binbuf *b = binbuf_new();
    if (!b) return nullptr;
    short whole = 1;
    void *made = nullptr;
    if (object_method(x, gensym("tobinbuf"), b, &whole) == nullptr) {
        t_symbol *P = gensym("#P"), *B = gensym("#B");
        void *const savedP = P->thing, *const savedB = B->thing;
        t_atom args[10];
        crosshatch(args);
        made = binbuf_evalfile(b, 10, args);
        P->thing = savedP;
        B->thing = savedB;
    }
    freeobject(reinterpret_cast<t_object *>(b));
    return is_patcher(made) ? static_cast<t_object *>(made) : nullptr;
}

t_object *patcher_from_json(t_object *x) {
    t_dictionary *d = nullptr;
    if (object_method(x, gensym("todictionary"), &d) != nullptr || !d) return nullptr;
    t_object *entry = nullptr;
    t_dictionary *p = d;
    if (dictionary_getdictionary(d, gensym("patcher"), &entry) == RUX_ERR_NONE && entry)
        p = reinterpret_cast<t_dictionary *>(entry);
    if (!dictionary_hasentry(p, gensym("fileversion"))) dictionary_appendlong(p, gensym("fileversion"), 1);
    t_atom a;
    atom_setobj(&a, p);
    auto *made = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    return is_patcher(made) ? made : nullptr;
}

}  // namespace

void clipboard_newfrom(t_object *x) {
    if (!loadbang_dequeuing()) loadbang_clearqueue();
    std::string text;
    if (!clipboard_readtext(&text)) return;
    t_object *made = nullptr;
    if (cliptext_islegacy(text)) made = patcher_from_legacy(x);
    else if (cliptext_kind(text) == CLIPTEXT_PATCHER) made = patcher_from_json(x);
    else {
        if (t_object *ed = jed_new(nullptr, 1)) {
            object_attr_setsym(ed, gensym("title"), jwind_untitledname());
            t_atom rv;  // a command: called typed, with a result
            object_method_typed(ed, gensym("paste"), 0, nullptr, &rv);
            object_method(ed, gensym("vis"));
        }
        return;
    }
    if (!made) return;
    object_attr_setsym(made, gensym("name"), jwind_untitledname());
    // The attribute reaches the views; the patcher's own field is what views made later read.
    object_attr_setlong(made, gensym("locked"), 0);
    reinterpret_cast<t_jpatcher *>(made)->locked = 0;
    object_method(made, gensym("vis"));
    loadbang_dequeue();
    object_attr_setlong(made, gensym("dirty"), 1);
}

}  // namespace rux
