// The text field in its least form: the text and its block, the attributes, and the change
// step that tells the owner box. Layout and painting come with the text layout of the graphics
// layer.
#include "textfield.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "rux_mess.h"
#include "rux_patcherview.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_sysmem.h"
#include "graphics/text/jtextlayout_seen.h"
#include "kernel/objects/registry.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "textfield_measure.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

t_textfield *textfield_new(t_symbol *, long argc, t_atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != A_OBJ || !argv[0].a_w.w_obj) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    auto *x = static_cast<t_textfield *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->text = sysmem_newptrclear(32);
    if (!x->text) {
        error("textfield_new: can't allocate text buffer.");
        freeobject(x);
        return nullptr;
    }
    x->owner = argv[0].a_w.w_obj;
    x->capacity = 31;
    x->textcolor = {0, 0, 0, 1};
    const double margins[4] = {4, 3, 4, 3};
    std::memcpy(x->textmargins, margins, sizeof(margins));
    x->emptytext = PATCHER_SYM("");
    x->editonclick = x->selectallonedit = x->wordwrap = x->wantsreturn = x->visible = 1;
    if (argc > 1 && argv[1].a_type == A_OBJ && object_classname(argv[1].a_w.w_obj) == PATCHER_SYM("dictionary")) {
        const char *text = nullptr;
        if (dictionary_getstring(reinterpret_cast<t_dictionary *>(argv[1].a_w.w_obj), PATCHER_SYM("text"), &text) ==
                RUX_ERR_NONE && text)
            object_method(x, PATCHER_SYM("settext"), text);
    }
    object_selfnotify_on(x);
    return x;
}

void textfield_free(t_textfield *x) {
    sysmem_freeptr(x->text);
    x->text = nullptr;
    delete x->marks;
    x->marks = nullptr;
}

// After every change of the text: once the box is ready, its rectangles are constrained again
// and the views hear "textchanged"; the owner always hears "textchanged".
void changed(t_textfield *x) {
    if (x->marks) x->marks->forget();
    if (x->ready) {
        auto *box = reinterpret_cast<t_jbox *>(x->owner);
        if (box->patcher) {
            jbox_constrainrects(box);
            jbox_notify_deferred(x->owner, PATCHER_SYM("textchanged"));
        }
    }
    object_method(x->owner, PATCHER_SYM("textchanged"));
}

// A longer text gets its new block before the old one goes, so that a failed "settext" keeps
// the old text whole.
void *textfield_settext(t_textfield *x, const char *text) {
    if (!x || !text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    if (x->text && std::strcmp(x->text, text) == 0) return nullptr;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(x->capacity) || !x->text) {
        char *block = sysmem_newptr(n + 1);
        if (!block) {
            error("textfield_settext: out of memory\n");
            return reinterpret_cast<void *>(static_cast<intptr_t>(-4));
        }
        sysmem_freeptr(x->text);
        x->text = block;
        x->capacity = static_cast<int32_t>(n);
    }
    std::memcpy(x->text, text, n + 1);
    changed(x);
    return nullptr;
}

// Makes room for a text of n characters; false when the block cannot grow.
bool reserve(t_textfield *x, size_t n) {
    if (x->text && n <= static_cast<size_t>(x->capacity)) return true;
    char *block = sysmem_resizeptr(x->text, n + 1);
    if (!block) return false;
    x->text = block;
    x->capacity = static_cast<int32_t>(n);
    return true;
}

void *textfield_appendtext(t_textfield *x, const char *text) {
    if (!x || !text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    const size_t old = x->text ? std::strlen(x->text) : 0;
    const size_t n = std::strlen(text);
    if (!reserve(x, old + n)) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    std::memcpy(x->text + old, text, n + 1);
    changed(x);
    return nullptr;
}

void *textfield_prependtext(t_textfield *x, const char *text) {
    if (!x || !text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    const size_t old = x->text ? std::strlen(x->text) : 0;
    const size_t n = std::strlen(text);
    if (!reserve(x, old + n)) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    std::memmove(x->text + n, x->text, old + 1);
    std::memcpy(x->text, text, n);
    changed(x);
    return nullptr;
}

// A block smaller than the text cuts the text at the new capacity, terminated.
void *textfield_resizetextbuffer(t_textfield *x, long n) {
    if (!x || n < 0) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    char *block = sysmem_resizeptr(x->text, static_cast<t_ptr_size>(n) + 1);
    if (!block) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    x->text = block;
    x->capacity = static_cast<int32_t>(n);
    x->text[n] = 0;
    return nullptr;
}

// In an unlocked view a box shows the text as written, before #-arguments were replaced.
void *textfield_getptr_forview(t_textfield *x, t_object *view) {
    if (view && !object_attr_getlong(view, PATCHER_SYM("locked")) && x->owner)
        if (t_object *frozen = object_attr_getobj(x->owner, PATCHER_SYM("frozen_text")))
            if (const char *s = string_getptr(reinterpret_cast<t_string *>(frozen))) return const_cast<char *>(s);
    return x->text;
}

void *textfield_gettextptr(t_textfield *x, char **text, long *size) {
    if (!x || !text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    *text = x->text;
    if (size) *size = x->capacity;
    return nullptr;
}

void *textfield_getptr(t_textfield *x) { return x->text; }

void *textfield_seteditview(t_textfield *x, t_object *view) {
    x->editview = view;
    x->isediting = view ? 1 : 0;
    return nullptr;
}

t_jfont *textfield_font(t_textfield *x) {
    t_jfont *font = jbox_createfont(x->owner);
    if (font && x->underline) jfont_set_underline(font, 1);
    return font;
}

void *textfield_createfont(t_textfield *x) { return textfield_font(x); }

// The size the text takes at the given width: w, h and lines come back measured, margins
// included; minw and minh are the smallest box that shows one letter.
void *textfield_getlayoutinfo(t_textfield *x, long flag, double *w, double *h, long *lines, double *minw,
                              double *minh) {
    t_textfont font;
    if (!textfont_of(x->owner, x->underline, &font)) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    // The text is measured where it lies: a box's text may be many megabytes long.
    const char *text = x->text ? x->text : "";
    size_t size = std::strlen(text);
    if (x->owner && object_attr_get(x->owner, PATCHER_SYM("frozen_text")))
        if (t_object *frozen = object_attr_getobj(x->owner, PATCHER_SYM("frozen_text")))
            if (const char *s = string_getptr(reinterpret_cast<t_string *>(frozen))) {
                const size_t n = std::strlen(s);
                if (n > size) {
                    text = s;
                    size = n;
                }
            }
    std::string edited;
    if (x->isediting && size && (text[size - 1] == '\r' || text[size - 1] == '\n')) {
        edited.assign(text, size);
        edited += 'M';
        text = edited.c_str();
    }
    const t_textsize cell = textfont_measure(font, "M");
    x->cellwidth = std::ceil(cell.width - 0.0001);
    x->cellheight = std::ceil(cell.height - 0.0001);
    const double *m = x->textmargins;
    double width = w ? std::max(*w, x->cellwidth) : x->cellwidth;
    const double wrap = x->wordwrap ? width - m[0] - m[2] : 1e9;
    const t_textsize t = textfont_measure_wrapped(font, text, wrap, flag);
    if (w) *w = std::ceil(t.width - 0.0001) + m[0] + m[2];
    if (h) *h = std::ceil(t.height - 0.0001) + m[1] + m[3];
    if (lines) *lines = t.lines;
    if (minw) *minw = m[0] + x->cellwidth + m[2];
    if (minh) *minh = m[1] + x->cellheight + m[3];
    return nullptr;
}

// The text a view shows, where it lies: the owner's view of it when it has one, the empty text's
// stand-in when there is nothing to show. `shown_empty` tells whether the stand-in is what is
// shown.
const char *textfield_shown(t_textfield *x, t_object *view, bool *shown_empty) {
    const char *text = x->text;
    if (x->owner && zgetfn(x->owner, PATCHER_SYM("getptr_forview")))
        text = static_cast<const char *>(object_method(x->owner, PATCHER_SYM("getptr_forview"), view));
    *shown_empty = !text || !text[0];
    if (*shown_empty) return x->emptytext ? x->emptytext->name : "";
    return text;
}

// The owner's rectangle as the view shows it: the presentation rectangle in a presentation view
// for a box in the presentation, the patching rectangle otherwise.
t_rect textfield_ownerrect(t_textfield *x, t_object *view) {
    auto *box = reinterpret_cast<t_jbox *>(x->owner);
    if (!box) return {0, 0, 0, 0};
    if (view && object_attr_getlong(view, PATCHER_SYM("presentation")) && box->presentation)
        return box->presentation_rect;
    return box->patching_rect;
}

// The layout of the text as the view shows it: for a view painting (`seenby` its context) only
// the lines it can show of a long text, else the whole text.
t_jtextlayout *textfield_makelayout(t_textfield *x, t_object *view, bool *shown_empty, t_jgraphics *seenby) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_jrgba bg = {1, 1, 1, 1};
    long ac = 0;
    t_atom *av = nullptr;
    bool hasbg = view && object_attr_get(view, PATCHER_SYM("bgcolor")) &&
                 object_attr_getvalueof(view, PATCHER_SYM("bgcolor"), &ac, &av) == RUX_ERR_NONE && ac >= 4;
    if (hasbg) bg = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, hasbg ? &bg : nullptr);
    if (!layout) return nullptr;
    t_jfont *font = textfield_font(x);
    if (!font) {
        jtextlayout_destroy(layout);
        return nullptr;
    }
    const char *text = textfield_shown(x, view, shown_empty);
    const t_rect r = textfield_ownerrect(x, view);
    const double *m = x->textmargins;
    long flags = 0;
    if (!x->wordwrap) flags = JGRAPHICS_TEXTLAYOUT_NOWRAP;
    if (x->useellipsis) flags = JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
    const auto justification = static_cast<t_jgraphics_text_justification>(1);
    const double width = r.width - m[0] - m[2], height = r.height - m[1] - m[3];
    if (seenby) {
        if (!x->marks) x->marks = new graphics::LineMarks;
        graphics::jtextlayout_set_seen(layout, seenby, text, std::strlen(text), font, 0, 0, width, height,
                                       justification, static_cast<t_jgraphics_textlayout_flags>(flags), x->marks);
    } else {
        jtextlayout_set(layout, text, font, 0, 0, width, height, justification,
                        static_cast<t_jgraphics_textlayout_flags>(flags));
    }
    jfont_destroy(font);
    return layout;
}

// Builds the layout the view paints; the caller destroys it.
void *textfield_newtextlayout(t_textfield *x, t_object *view, t_jtextlayout **out) {
    if (out) *out = nullptr;
    bool shown_empty = false;
    t_jtextlayout *layout = textfield_makelayout(x, view, &shown_empty, nullptr);
    if (!layout) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    if (out) *out = layout;
    else jtextlayout_destroy(layout);
    return nullptr;
}

// Draws the text into the view's context, as much of it as the context shows; the in-place editor
// draws it while editing. The empty text's stand-in is grey so it does not pass for the text.
void *textfield_paint(t_textfield *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || (view && view == x->editview)) return nullptr;
    bool shown_empty = false;
    t_jtextlayout *layout = textfield_makelayout(x, view, &shown_empty, g);
    if (!layout) return nullptr;
    const t_jrgba grey = {0.5, 0.5, 0.5, 1};
    jtextlayout_settextcolor(layout, shown_empty ? &grey : &x->textcolor);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    return nullptr;
}

void *textfield_appendtodictionary(t_textfield *x, t_dictionary *d) {
    if (d) dictionary_appendstring(d, PATCHER_SYM("text"), x->text ? x->text : "");
    return nullptr;
}

void *textfield_notify(t_textfield *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!x->ready || sender != x || msg != PATCHER_SYM("attr_modified") || !data) return nullptr;
    auto *box = reinterpret_cast<t_jbox *>(x->owner);
    if (!box->patcher) {
        error("textfield_notify: no patcher.");
        return nullptr;
    }
    auto *name = static_cast<t_symbol *>(object_method(data, PATCHER_SYM("getname")));
    for (const char *told : {"textcolor", "textmargins", "noactivate", "readonly", "wordwrap", "useellipsis",
                             "autoscroll", "wantsreturn", "wantstab", "underline"})
        if (name == gensym(told)) jbox_notify_deferred(x->owner, name);
    return nullptr;
}

void add_char(t_class *c, const char *name, size_t offset, long flags = 0) {
    class_addattr(c, attr_offset_new(name, PATCHER_SYM("char"), flags, nullptr, nullptr, static_cast<long>(offset)));
}

}  // namespace

void textfield_initclass() {
    if (g_class) return;
    t_class *c = class_new("textfield", as_method(textfield_new), as_method(textfield_free), sizeof(t_textfield),
                           nullptr, A_GIMME, 0);
    if (!c) return;
#define OFF(f) offsetof(t_textfield, f)
    class_addattr(c, attr_offset_new("owner", PATCHER_SYM("object"), 0x202, nullptr, nullptr, OFF(owner)));
    class_addattr(c, attr_offset_array_new("textcolor", PATCHER_SYM("float64"), 4, 0, nullptr, nullptr, 0, OFF(textcolor)));
    class_addattr(c, attr_offset_array_new("textmargins", PATCHER_SYM("float64"), 4, 0, nullptr, nullptr, 0,
                                           OFF(textmargins)));
    const struct { const char *name; size_t offset; } chars[] = {
        {"editwhenunlocked", OFF(editwhenunlocked)}, {"editonclick", OFF(editonclick)},
        {"selectallonedit", OFF(selectallonedit)},   {"noactivate", OFF(noactivate)},
        {"readonly", OFF(readonly)},                 {"wordwrap", OFF(wordwrap)},
        {"useellipsis", OFF(useellipsis)},           {"autoscroll", OFF(autoscroll)},
        {"wantsreturn", OFF(wantsreturn)},           {"wantstab", OFF(wantstab)},
        {"autofixwidth", OFF(autofixwidth)},         {"isediting", OFF(isediting)},
        {"dontsave", OFF(dontsave)},                 {"visible", OFF(visible)},
        {"underline", OFF(underline)}};
    for (const auto &e : chars) add_char(c, e.name, e.offset);
    class_addattr(c, attr_offset_new("editview", PATCHER_SYM("object"), 0x202, nullptr, nullptr, OFF(editview)));
    add_char(c, "ready", OFF(ready), 0x202);
    class_addattr(c, attr_offset_new("emptytext", PATCHER_SYM("symbol"), 0, nullptr, nullptr, OFF(emptytext)));
#undef OFF
    class_addmethod(c, as_method(textfield_settext), "settext", A_CANT, 0);
    class_addmethod(c, as_method(textfield_gettextptr), "gettextptr", A_CANT, 0);
    class_addmethod(c, as_method(textfield_getptr), "getptr", A_CANT, 0);
    class_addmethod(c, as_method(textfield_appendtext), "appendtext", A_CANT, 0);
    class_addmethod(c, as_method(textfield_prependtext), "prependtext", A_CANT, 0);
    class_addmethod(c, as_method(textfield_resizetextbuffer), "resizetextbuffer", A_CANT, 0);
    class_addmethod(c, as_method(textfield_getptr_forview), "getptr_forview", A_CANT, 0);
    class_addmethod(c, as_method(textfield_createfont), "createfont", A_CANT, 0);
    class_addmethod(c, as_method(textfield_getlayoutinfo), "getlayoutinfo", A_CANT, 0);
    class_addmethod(c, as_method(textfield_newtextlayout), "newtextlayout", A_CANT, 0);
    class_addmethod(c, as_method(textfield_paint), "paint", A_CANT, 0);
    class_addmethod(c, as_method(textfield_seteditview), "seteditview", A_CANT, 0);
    class_addmethod(c, as_method(textfield_appendtodictionary), "appendtodictionary", A_CANT, 0);
    class_addmethod(c, as_method(textfield_notify), "notify", A_CANT, 0);
    class_register(PATCHER_SYM("nobox"), c);
    g_class = c;
}

}  // namespace rux
