#include "jpatcher_reload.h"

#include <string>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jpatcher.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_patcher.h"
#include "rux_symbol.h"
#include "patcher/document/bpatcher.h"
#include "patcher/objectbox/newobj.h"
#include "patcher/objectbox/textfield.h"
#include "jpatcher_filestamp.h"

namespace rux {

namespace {

// Deeper nesting than this is a patcher inside itself.
constexpr int kMostDepth = 256;
// Most patchers asked of one box.
constexpr long kMostHeld = 4096;

t_jpatcher *parent_of(t_jpatcher *x) {
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)));
}

bool below(t_jpatcher *x, t_jpatcher *above) {
    for (t_jpatcher *p = x; p; p = parent_of(p))
        if (p == above) return true;
    return false;
}

// The views of the patcher that are windows on screen.
long shown_windows(t_jpatcher *x) {
    static t_symbol *const jwind = gensym("jwind");
    long n = 0;
    for (t_object *view : jpatcher_items<t_object>(x->views)) {
        t_object *holder = nullptr;
        object_method(view, gensym("getholder"), &holder);
        if (holder && object_classname(holder) == jwind && object_attr_getlong(view, gensym("visible"))) ++n;
    }
    return n;
}

// As many windows of the patcher as the one it replaced showed; how many were shown.
long show_windows(t_jpatcher *x, long windows) {
    if (!x) return 0;
    for (long i = 0; i < windows; ++i) {
        if (!x->views || !linklist_getsize(x->views)) {
            object_method(x, gensym("vis"));
            continue;
        }
        t_atom a;
        atom_setobj(&a, x);
        if (auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a)))
            object_method(view, gensym("vis"));
    }
    return windows;
}

// A patcher held below another, named by the ids of the boxes on the way down and which of a
// box's patchers it is; and how many windows it showed.
struct Shown {
    std::vector<std::pair<t_symbol *, long>> path;
    long windows = 0;
};

// The patchers a box holds, with their index among them.
template <typename Fn>
void each_held(t_jbox *b, Fn fn) {
    t_object *holder = b->object ? b->object : &b->header;
    for (long index = 0; index < kMostHeld;) {
        const long at = index;
        auto *sub = static_cast<t_object *>(object_subpatcher(holder, &index, nullptr));
        if (!sub) break;
        if (ispatcher(sub)) fn(reinterpret_cast<t_jpatcher *>(sub), at);
    }
}

// Every patcher at or below x that shows a window, parents before the patchers they hold.
void collect_shown(t_jpatcher *x, std::vector<std::pair<t_symbol *, long>> &path, std::vector<Shown> &out, int depth) {
    if (!x || depth > kMostDepth) return;
    if (const long n = shown_windows(x)) out.push_back({path, n});
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes)) {
        if (!b) continue;
        each_held(b, [&](t_jpatcher *sub, long at) {
            path.emplace_back(b->id, at);
            collect_shown(sub, path, out, depth + 1);
            path.pop_back();
        });
    }
}

// The patcher at the path below x, or null when what is there now has none.
t_jpatcher *at_path(t_jpatcher *x, const std::vector<std::pair<t_symbol *, long>> &path) {
    for (const auto &step : path) {
        t_jbox *b = x ? jpatcher_boxwithid(x, step.first) : nullptr;
        if (!b) return nullptr;
        const long index = step.second;
        t_jpatcher *found = nullptr;
        each_held(b, [&](t_jpatcher *sub, long at) {
            if (at == index && !found) found = sub;
        });
        x = found;
    }
    return x;
}

// Text being typed into the box ends first, as a save or a close of its window ends it: the
// typing becomes the box (one step to undo, the window shows it changed), which then reads the
// file as it is now; loading the box anew under the editor would drop the typing.
void end_typing(t_jbox *b) {
    auto *field = reinterpret_cast<t_textfield *>(b->textfield);
    t_object *view = field ? field->editview : nullptr;
    if (view && rux_object_isalive(view)) object_method(view, gensym("endeditbox"));
}

// The patcher held by a box loaded anew from its file; the new patcher, or null.
t_jpatcher *load_anew(t_jpatcher *q) {
    t_object *box = q->box;
    if (t_bpatcher *b = bpatcher_cast(box)) {
        if (b->embed) return nullptr;
        object_method(box, gensym("pupdate"));
        return bpatcher_patcher(b);
    }
    if (object_classname(box) != gensym("newobj")) return nullptr;
    auto *old = reinterpret_cast<t_jbox *>(box);
    t_jpatcher *parent = reinterpret_cast<t_jpatcher *>(old->patcher);
    t_symbol *id = old->id;
    t_symbol *held = q->patcherid;
    end_typing(old);
    // Unless the typing made a new box in its place, the box is made again as it is.
    t_jpatcher *still = jpatcher_findbyid(held);
    if (still && !still->freeing && !still->freed && still->box == box)
        jnewobj_loadanew(reinterpret_cast<t_jnewobj *>(box));
    t_jbox *made = parent ? jpatcher_boxwithid(parent, id) : nullptr;
    t_object *o = made ? made->object : nullptr;
    return o && ispatcher(o) ? reinterpret_cast<t_jpatcher *>(o) : nullptr;
}

}  // namespace

long jpatcher_loadfileanew(t_jpatcher *saved) {
    long shown = 0;
    if (!saved) return shown;
    const std::string file = jpatcher_filestamp_file(saved);
    if (file.empty()) return shown;
    // Loading one anew frees it and what it holds: each is looked up again by its id, which no
    // other patcher ever takes, before it is touched.
    std::vector<t_symbol *> ids;
    for (t_jpatcher *q : jpatcher_filestamp_samefile(saved)) ids.push_back(q->patcherid);
    for (t_symbol *id : ids) {
        t_jpatcher *q = jpatcher_findbyid(id);
        if (!q || q->freeing || q->freed || jpatcher_filestamp_file(q) != file) continue;
        if (!q->box || q->dirty || q->path == 0 || below(saved, q)) continue;
        // The windows shown before, and only they, are shown again: the file may say that a
        // subpatcher's window was open where it was written.
        std::vector<Shown> before;
        std::vector<std::pair<t_symbol *, long>> path;
        collect_shown(q, path, before, 0);
        t_jpatcher *made = nullptr;
        {
            WindowsHeld held;
            made = load_anew(q);
        }
        for (const Shown &s : before) shown += show_windows(at_path(made, s.path), s.windows);
    }
    return shown;
}

}  // namespace rux
