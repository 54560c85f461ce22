// The errors a patcher window shows in its message bar: a list of {"object", "message"}
// dictionaries kept by the patcher that is on screen. The objects are not owned: an entry's
// object is handed out only while it is still a live object.
#include <cstring>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "jpatcher_help.h"
#include "patcher/document/jpatcher_notify.h"

namespace rux {

namespace {

// Deeper than this, a patcher holds itself.
constexpr int kMostDepth = 256;

// A patcher without a box has no parent here, which ends the climb in jpatcher_firstviewofkind.
t_jpatcher *parent_of(t_jpatcher *x) {
    return x->box ? reinterpret_cast<t_jpatcher *>(object_attr_getobj(x->box, gensym("patcher"))) : nullptr;
}

t_linklist *list_of(t_jpatcher *x) { return reinterpret_cast<t_linklist *>(x->errors); }

// Bit 1 asks for a visible view and bit 2 for one held by a "jwind". Bit 4 is not tested here: it
// tells the caller to climb.
bool shows(t_object *view, long flags) {
    if ((flags & 1) && !object_attr_getlong(view, gensym("visible"))) return false;
    if (flags & 2) {
        t_object *holder = nullptr;
        object_method(view, gensym("getholder"), &holder);
        if (!holder || !object_valid(holder) || object_classname(holder) != gensym("jwind")) return false;
    }
    return true;
}

t_symbol *message_of(void *entry) {
    t_symbol *text = nullptr;
    dictionary_getsym(static_cast<t_dictionary *>(entry), gensym("message"), &text);
    return text;
}

}  // namespace

t_object *jpatcher_firstviewofkind(t_jpatcher *x, long flags, t_jpatcher **owner) {
    if (owner) *owner = nullptr;
    int depth = 0;
    // The nearest patcher with a fitting view wins. Without bit 4 only x itself is searched, and
    // the depth limit ends a chain of parents that loops.
    for (t_jpatcher *p = x; p && depth < kMostDepth; p = (flags & 4) ? parent_of(p) : nullptr, ++depth) {
        for (t_object *view : jpatcher_items<t_object>(p->views)) {
            if (view && shows(view, flags)) {
                if (owner) *owner = p;
                return view;
            }
        }
    }
    return nullptr;
}

void jpatcher_errorlist_append(t_jpatcher *x, const char *text, t_object *object) {
    if (!x || !text) return;
    if (!x->errors) {
        x->errors = reinterpret_cast<t_object *>(linklist_new());
        if (!x->errors) return;
    }
    t_symbol *message = gensym(text);
    t_linklist *list = list_of(x);
    // Equal texts give the same symbol, so comparing pointers is enough. A text already listed is
    // not added again, even when it comes from another object.
    for (void *entry : jpatcher_items(list))
        if (message_of(entry) == message) return;
    t_dictionary *d = dictionary_new();
    if (!d) return;
    // The data flag keeps the dictionary from freeing the object along with the entry.
    if (object) dictionary_appendobject_flags(d, gensym("object"), object, ITEM_FLAG_DATA);
    dictionary_appendsym(d, gensym("message"), message);
    linklist_append(list, d);
    jpatcher_notifyviews(x, gensym("obtrusiveerror"), nullptr);
}

void jpatcher_pusherror(t_jpatcher *x, const char *text, t_object *object) {
    if (!text) return;
    t_jpatcher *onscreen = nullptr;
    // 7 is 1 + 2 + 4: a visible view, in a window, in x or the nearest patcher above it. Without
    // one the error is posted instead.
    if (x) jpatcher_firstviewofkind(x, 7, &onscreen);
    if (!onscreen) {
        object_error(object, "%s", text);
        return;
    }
    jpatcher_errorlist_append(onscreen, text, object);
}

bool jpatcher_droperror(t_jpatcher *x) {
    if (!x || !x->errors) return false;
    t_linklist *list = list_of(x);
    if (linklist_getsize(list) == 0) return false;
    // New errors are appended at the end, so index 0 is the oldest. The views are not told here;
    // jpatcher_poperror does that.
    linklist_deleteindex(list, 0);
    return true;
}

long jpatcher_poperror(t_jpatcher *x) {
    if (jpatcher_droperror(x)) jpatcher_notifyviews(x, gensym("obtrusiveerror"), nullptr);
    return 0;
}

void jpatcher_peekerror(const char **text, t_jpatcher *x, t_object **object) {
    // Both results are cleared first, so an empty list leaves them null.
    if (text) *text = nullptr;
    if (object) *object = nullptr;
    if (!x || !x->errors || linklist_getsize(list_of(x)) == 0) return;
    auto *entry = static_cast<t_dictionary *>(linklist_getindex(list_of(x), 0));
    // The text is that of a symbol, so it outlives the entry.
    if (t_symbol *message = message_of(entry))
        if (text) *text = message->name;
    t_atom a;
    // The object may have been freed since the error was listed. In that case the text is still
    // given and the object stays null.
    if (object && dictionary_getatom(entry, gensym("object"), &a) == RUX_ERR_NONE && a.a_type == A_OBJ &&
        object_isalive_valid(a.a_w.w_obj))
        *object = a.a_w.w_obj;
}

}  // namespace rux
