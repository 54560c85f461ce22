// Box sizes that follow their text: a text box is as high as its text at its width, can be fitted
// to a number of lines or to its text's width, keeps its layout when its font changes, and
// scales with its font.
#include "jbox_sizing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rux_atom.h"
#include "rux_atombuf.h"
#include "rux_critical.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jfont.h"
#include "rux_mess.h"
#include "rux_sysmem.h"
#include "kernel/text/atombuf_internal.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/objectbox/textfield.h"
#include "rux_fontinfo.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

// Upper bound of the width search in jbox_reline: it ends the loop for a text that keeps too many
// lines however wide it gets.
constexpr double kMaxRelineWidth = 1200;
// Widest layout jbox_bfixwidth asks for, also used when the view gives no finite limit. The stored
// width can still end slightly above it, through the minimum width, the added margin or the
// inlets.
constexpr double kMaxFixWidth = 600;

// A positive, finite value: anything else as a divisor would turn a size into 0, infinity or NaN.
bool usable_divisor(double v) { return v > 0 && std::isfinite(v); }

// Gives the box's own field, not a copy. Callers that change a rectangle copy it first and hand
// the copy to store_rect.
t_rect &rect_of(t_jbox *b, bool presentation) { return presentation ? b->presentation_rect : b->patching_rect; }

// Sets the rectangle through its attribute instead of writing the field, so that whatever setting
// the attribute does also happens. The stored result may therefore differ from r, and callers that
// go on working read it again.
void store_rect(t_jbox *b, bool presentation, const t_rect &r) {
    t_atom av[4];
    atom_setfloat(av, r.x);
    atom_setfloat(av + 1, r.y);
    atom_setfloat(av + 2, r.width);
    atom_setfloat(av + 3, r.height);
    object_attr_setvalueof(b, presentation ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"), 4, av);
}

// "patching_rect" or "presentation_rect" (a symbol), or a view (its "presentation").
bool which_of(long ac, t_atom *av, t_object **view) {
    // Cleared first, so the caller sees a null view for a symbol, an empty message or another atom
    // type.
    if (view) *view = nullptr;
    if (ac < 1 || !av) return false;
    if (av->a_type == A_SYM) return av->a_w.w_sym == PATCHER_SYM("presentation_rect");
    if (av->a_type == A_OBJ && av->a_w.w_obj) {
        if (view) *view = av->a_w.w_obj;
        // With a view, the layer is the one that view shows at the moment.
        return object_attr_getlong(av->a_w.w_obj, PATCHER_SYM("presentation")) != 0;
    }
    return false;
}

void *m_reline(t_jbox *b, long presentation, long lines) {
    jbox_reline(b, presentation != 0, lines);
    return nullptr;
}

void *m_measuretext(t_jbox *b, long presentation, long *lines, double *ratio) {
    jbox_measuretext(b, presentation != 0, lines, ratio);
    return nullptr;
}

// The ratio travels by pointer because the untyped message passes pointers and integers. Without
// one, 1 makes the box as wide as its laid-out text.
void *m_fontfixwidth(t_jbox *b, long presentation, long lines, double *ratio) {
    jbox_fontfixwidth(b, presentation != 0, lines, ratio ? *ratio : 1);
    return nullptr;
}

void *m_bfixwidth(t_jbox *b, t_symbol *, long ac, t_atom *av) {
    t_object *view = nullptr;
    const bool presentation = which_of(ac, av, &view);
    jbox_bfixwidth(b, presentation, view);
    return nullptr;
}

// Writes the font fields directly, so the layout is not measured and restored as in
// jbox_changefont. An empty name or a size of 0 or less leaves that field as it was.
void *m_bfont(t_jbox *b, long size, long number) {
    t_symbol *name = fontinfo_getname(static_cast<short>(number));
    if (name && name->name[0]) b->fontname = name;
    if (size > 0) b->fontsize = static_cast<double>(size);
    // Sent as a message, so that a class with its own "fontchanged" method gets that one called.
    object_method(b, PATCHER_SYM("fontchanged"));
    return nullptr;
}

void *m_fontchanged(t_jbox *b) {
    jbox_fontchanged(b);
    return nullptr;
}

}  // namespace

bool jbox_layouttext(t_jbox *b, double width, double height, t_textlayoutinfo *info) {
    if (!b || !b->textfield || !info) return false;
    info->width = width;
    // Width and height go both ways: the field reads the proposed size from them and writes back
    // the size the text takes. The other values start at 0, so they are defined even if the call
    // leaves them alone.
    info->height = height;
    info->lines = 0;
    info->minwidth = info->minheight = 0;
    void *failed = object_method(b->textfield, PATCHER_SYM("getlayoutinfo"), reinterpret_cast<void *>(0L),
                                 &info->width, &info->height, &info->lines, &info->minwidth, &info->minheight);
    // The method answers null on success; anything else counts as a failed layout.
    return failed == nullptr;
}

void jbox_fittexttoheight(t_jbox *b, t_rect *r) {
    if (!b->textfield || b->growboth) return;
    t_textlayoutinfo info;
    if (!jbox_layouttext(b, r->width, r->height, &info)) return;
    // Widening changes the line breaks, so the text is laid out again. With a width of 4 and a
    // minimum of 9, the height must be the one for 9.
    if (r->width < info.minwidth) {
        r->width = info.minwidth;
        if (!jbox_layouttext(b, r->width, r->height, &info)) return;
    }
    r->height = std::max(info.height, info.minheight);
}

void jbox_reline(t_jbox *b, bool presentation, long n) {
    if (!b || !b->textfield) return;
    t_rect r = rect_of(b, presentation);
    t_textlayoutinfo info;
    if (!jbox_layouttext(b, r.width, r.height, &info)) return;
    const double height = std::max(info.height, info.minheight);
    // n = 0 also aims at one line, but it takes the short path at the end instead of the width
    // search.
    const long want = n ? n : 1;
    const long got = info.lines;
    // The count is already right, or there are no lines to fit. The box then only grows to hold
    // its text, for example from 80 to 86; a box that is wide enough is not stored again.
    if (got == want || got == 0) {
        if (info.width > r.width) {
            r.width = info.width;
            r.height = height;
            store_rect(b, presentation, r);
        }
        return;
    }
    if (n) {
        // Too many lines need a wider box, too few a narrower one: with 3 lines and 2 wanted, the
        // width goes up.
        const double step = want < got ? 1 : -1;
        double width = std::max(info.minwidth, r.width);
        double minwidth = info.minwidth;
        bool found = false;
        t_textlayoutinfo at;
        for (;;) {
            width += step;
            // The width moves the same way on each pass, so one of these two bounds ends the
            // search when no width gives the wanted count.
            if (width < minwidth || width > kMaxRelineWidth) break;
            if (!jbox_layouttext(b, width, r.height, &at)) break;
            // The minimum is taken from the latest layout, and the next pass checks against it.
            minwidth = at.minwidth;
            if (at.lines == want) {
                found = true;
                break;
            }
        }
        if (found) {
            // The first match is the nearest one in steps from the start: from 100, the widths
            // 101, 102 and so on are tried, and the first with the right count is kept.
            r.width = width;
            r.height = std::max(at.height, at.minheight);
        } else {
            // No width matched: the old width and height stay, with the width raised to the
            // minimum if it was below it.
            r.width = std::max(r.width, minwidth);
        }
        store_rect(b, presentation, r);
        jbox_notify_deferred(&b->header, PATCHER_SYM("textchanged"));
        return;
    }
    // Only reached for n = 0. A text that takes two lines at 100 is tried at 120, which is kept
    // only if the count changes; a text of three or more lines is left alone.
    if (got == 2) {
        t_textlayoutinfo wider;
        if (jbox_layouttext(b, r.width * 1.2, r.height, &wider) && wider.lines != 2) {
            r.width *= 1.2;
            store_rect(b, presentation, r);
        }
    }
}

void jbox_measuretext(t_jbox *b, bool presentation, long *lines, double *ratio) {
    // Preset answers for a layout that fails: 0 lines, and a ratio of 1, which is also a valid
    // divisor for jbox_fontfixwidth.
    if (lines) *lines = 0;
    if (ratio) *ratio = 1;
    const t_rect &r = rect_of(b, presentation);
    t_textlayoutinfo info;
    if (!b || !jbox_layouttext(b, r.width, r.height, &info)) return;
    if (lines) *lines = info.lines;
    // A text laid out 50 wide in a box of 100 gives 0.5.
    if (ratio && usable_divisor(r.width) && std::isfinite(info.width)) *ratio = info.width / r.width;
}

void jbox_fontfixwidth(t_jbox *b, bool presentation, long lines, double ratio) {
    if (!b || !b->textfield) return;
    jbox_reline(b, presentation, lines);
    // Read again, because jbox_reline may have stored another rectangle.
    t_rect r = rect_of(b, presentation);
    t_textlayoutinfo info;
    // A damaged ratio keeps the width that "reline" gave.
    if (!usable_divisor(ratio) || !jbox_layouttext(b, r.width, r.height, &info)) return;
    // Undoes the measured ratio with the new font: at 0.5, a text now 61 wide gives a box of 122.
    // Rounding up keeps the box from falling short of that width.
    const double width = std::ceil(info.width / ratio);
    if (!std::isfinite(width)) return;
    r.width = width;
    store_rect(b, presentation, r);
}

void jbox_bfixwidth(t_jbox *b, bool presentation, t_object *view) {
    if (!b) return;
    t_rect r = rect_of(b, presentation);
    if (!b->textfield) {
        // The class's prototype gives the size.
        t_dictionary *proto = dictionary_prototypefromclass(object_class(b));
        if (!proto) return;
        long ac = 0;
        t_atom *av = nullptr;
        // Tried in order, the layer's own rectangle first. The first entry with four values and a
        // positive width and height wins, and only its size is used, so the box stays where it is.
        const char *keys[] = {presentation ? "presentation_rect" : "patching_rect", "patching_rect", "rect"};
        for (const char *key : keys) {
            if (dictionary_getatoms(proto, gensym(key), &ac, &av) == RUX_ERR_NONE && ac >= 4 &&
                atom_getfloat(av + 2) > 0 && atom_getfloat(av + 3) > 0) {
                t_atom size[2] = {av[2], av[3]};
                object_attr_setvalueof(b, presentation ? PATCHER_SYM("presentation_size") : PATCHER_SYM("patching_size"),
                                       2, size);
                return;
            }
        }
        return;
    }
    // A box that is not in the presentation and has no size there has nothing to fit.
    if (presentation && !b->presentation && !(r.width > 0 && r.height > 0)) return;
    const char *text = static_cast<const char *>(object_method(b->textfield, PATCHER_SYM("getptr")));
    if (!text || !text[0]) return;
    double limit = kMaxFixWidth;
    if (view) {
        t_rect visible = {0, 0, 0, 0};
        object_method(view, PATCHER_SYM("getvisiblecanvasrect"), &visible);
        // The room from the box's left edge to the view's right edge, less 5: a view from 0 to 500
        // and a box at 100 leave 395.
        limit = std::min(kMaxFixWidth, visible.x + visible.width - r.x - 5);
        if (!std::isfinite(limit)) limit = kMaxFixWidth;
    }
    t_textlayoutinfo info;
    if (!jbox_layouttext(b, limit, r.height, &info)) return;
    // A box beyond the view's visible edge still lays out at one character's width.
    if (limit < info.minwidth && !jbox_layouttext(b, info.minwidth, r.height, &info)) return;
    r.height = std::max(info.height, info.minheight);
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    const double target = p ? p->inlettargetwidth : 7;
    const double inset = p ? p->inletinset : 0;
    const long count = std::max(jbox_inletcount(b), jbox_outletcount(b));
    // Room for the larger of the two rows: one target width each, half a target between
    // neighbours, and the inset at both ends. Three at width 7 with no inset need 21 + 7 = 28. A
    // count of 0 makes the gap term negative, and the text width normally decides.
    const double io = count * target + 2 * inset + target * 0.5 * static_cast<double>(count - 1);
    r.width = std::max(info.width + 2, io);
    store_rect(b, presentation, r);
    jbox_notify_deferred(&b->header, PATCHER_SYM("textchanged"));
}

void jbox_scaletorect(t_jbox *b, bool presentation, const t_rect &to) {
    if (!b) return;
    // A copy, since the old height is still needed for the scale after the box's rectangle may
    // have changed.
    const t_rect from = rect_of(b, presentation);
    if (b->textfield && !b->growboth) {
        long lines = 0;
        // Counted before the font changes, because this is the count that jbox_reline restores at
        // the end.
        jbox_measuretext(b, presentation, &lines, nullptr);
        // A height of 0 (or a damaged one) gives no scale: the font keeps its size.
        const double fontsize = usable_divisor(from.height) ? b->fontsize * to.height / from.height : b->fontsize;
        if (std::isfinite(fontsize) && fontsize > 0 && fontsize != b->fontsize) {
            t_atom size;
            atom_setfloat(&size, fontsize);
            object_attr_setvalueof(b, PATCHER_SYM("fontsize"), 1, &size);
        }
        // Stored after the font size, whose setter may refit the box itself; the requested
        // rectangle then replaces that result before the lines are restored.
        store_rect(b, presentation, to);
        jbox_reline(b, presentation, lines);
        return;
    }
    store_rect(b, presentation, to);
}

void jbox_changefont(t_jbox *b, const std::function<void()> &store) {
    auto *tf = reinterpret_cast<t_textfield *>(b->textfield);
    // While the box is being made its font is only stored: its size comes from its dictionary.
    const bool fix = tf && tf->ready && preference_options().fixwidthonfontchange && zgetfn(&b->header, PATCHER_SYM("measuretext"));
    // Index 0 holds the patching layer, index 1 the presentation, which is measured and refitted
    // only for a box that is part of it.
    long lines[2] = {0, 0};
    double ratio[2] = {1, 1};
    if (fix) {
        jbox_measuretext(b, false, lines, ratio);
        if (b->presentation) jbox_measuretext(b, true, lines + 1, ratio + 1);
    }
    // Must come between measuring and refitting: once the new font is stored, the old layout can
    // no longer be measured.
    store();
    if (fix) {
        jbox_fontfixwidth(b, false, lines[0], ratio[0]);
        if (b->presentation) jbox_fontfixwidth(b, true, lines[1], ratio[1]);
    }
    jbox_fontchanged(b);
}

double oldfontsize_converted(t_symbol *fontname, double size) {
    t_jfont *font = jfont_create(fontname && fontname->name[0] ? fontname->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    if (!font) return size;
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    // With size 12 and a ratio of 1.25 the result is 16 / 1.25 = 12.8. An unusable ratio, like a
    // font that cannot be made, returns the size unchanged.
    return usable_divisor(ratio) ? size * 1.333333333333 / ratio : size;
}

double jbox_oldfontsize(t_jbox *b, double size) {
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    return p && p->fileversion == 0 ? oldfontsize_converted(b->fontname, size) : size;
}

namespace {

bool same_atom(const t_atom &a, const t_atom &b) {
    // Types must match exactly, so the integer 1 and the float 1. differ, unlike in the comparison
    // with defaults when a box is saved. Otherwise a typed text could stand for atoms of another
    // type.
    if (a.a_type != b.a_type) return false;
    switch (a.a_type) {
        case A_LONG:
        case A_DOLLAR: return a.a_w.w_long == b.a_w.w_long;
        case A_FLOAT: return a.a_w.w_float == b.a_w.w_float;
        case A_SYM:
        // Symbols are unique per name, so comparing pointers is enough.
        case A_DOLLSYM: return a.a_w.w_sym == b.a_w.w_sym;
        case A_OBJ: return a.a_w.w_obj == b.a_w.w_obj;
        default: return true;  // separators carry no value
    }
}

}  // namespace

bool jbox_textgivesatoms(const char *text, const t_atombuf *atoms) {
    if (!text || !atoms) return false;
    // Compared atom by atom as they are read: the atoms of a long text are not made a second time.
    return atombuf_textgives(text, static_cast<long>(std::strlen(text)), atoms->a_argv, atoms->a_argc, same_atom);
}

void jbox_textatoms_totextfield(t_jbox *b) {
    if (!b->textatoms || !b->textfield) return;
    const auto *tf = reinterpret_cast<const t_textfield *>(b->textfield);
    if (tf->text && tf->text[0] && jbox_textgivesatoms(tf->text, b->textatoms)) return;
    long size = 0;
    t_handle h = sysmem_newhandle(0);
    if (h && atombuf_totext(b->textatoms, h, &size) == RUX_ERR_NONE) {
        // "settext" receives a plain C string, so the handle's text needs its terminating zero
        // first.
        sysmem_nullterminatehandle(h);
        object_method(b->textfield, PATCHER_SYM("settext"), *h);
    }
    // Freed here whether or not the conversion worked; a failed one leaves the field's text
    // untouched.
    if (h) sysmem_freehandle(h);
}

void jbox_addsizingmethods(t_class *c, bool textfield) {
    class_addmethod(c, as_method(m_bfont), "bfont", A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(m_fontchanged), "fontchanged", A_CANT, 0);
    class_addmethod(c, as_method(m_bfixwidth), "bfixwidth", A_GIMME, 0);
    // Boxes without a text field stop here. jbox_changefont looks for "measuretext" before it
    // refits, so registering it below is also what enables keeping the layout through a font
    // change.
    if (!textfield) return;
    class_addmethod(c, as_method(m_reline), "reline", A_CANT, 0);
    class_addmethod(c, as_method(m_measuretext), "measuretext", A_CANT, 0);
    class_addmethod(c, as_method(m_fontfixwidth), "fontfixwidth", A_CANT, 0);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void jbox_updatetextfield_safe(t_jbox *b, long lock) {
    if (!b || !b->textatoms) return;
    // The text atoms may be changed by another thread: convert them under the global lock.
    if (lock) critical_enter(nullptr);
    jbox_textatoms_totextfield(b);
    if (lock) critical_exit(nullptr);
    // Done after the lock is released, so the redraw request does not extend the time it is held.
    if (b->useimagebuffer) jbox_redraw(b);
}

// Takes no lock, so the text atoms must not change in another thread during the call.
RUX_API void jbox_updatetextfield(t_jbox *b) { jbox_updatetextfield_safe(b, 0); }

RUX_API void jbox_constrainsize(t_symbol *which, t_rect *rect, t_jbox *b) {
    // Any symbol other than "presentation_rect" selects the patching layer.
    if (b && rect) rux::jbox_constrainsize(b, which == PATCHER_SYM("presentation_rect"), rect);
}

RUX_API void jbox_scaletorect(t_jbox *b, t_rect *rect) {
    if (!b || !rect) return;
    // The layer the patcher shows: a box in the presentation of a patcher showing it scales
    // there, every other box in the patching layer.
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    rux::jbox_scaletorect(b, b->presentation && p && p->presentation, *rect);
}

}  // extern "C"
