// What jbox_initclass adds to a box class: the box attributes, each marked as a box attribute,
// and the box methods.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "rux_jbox.h"
#include "rux_outlet.h"
#include "rux_oldclass.h"
#include "rux_patcher.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "jbox_assist.h"
#include "jbox_drag.h"
#include "jbox_sizing.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_spatial.h"

namespace rux {

namespace {

using Getter = t_rux_err (*)(t_jbox *, t_object *, long *, t_atom **);
using Setter = t_rux_err (*)(t_jbox *, t_object *, long, t_atom *);

// The colours that "color" with one number picks: 8-bit palette levels divided by 255.
const t_jrgba kBoxColours[16] = {
    {1, 1, 1, 1},
    {0.8, 0.611765, 0.380392, 1},
    {1, 0.741176, 0.611765, 1},
    {0.8, 0.54902, 0.54902, 1},
    {1, 0.611765, 0.611765, 1},
    {1, 0.890196, 0.0901961, 1},
    {0.156863, 0.8, 0.54902, 1},
    {0.290196, 0.611765, 0.380392, 1},
    {0.380392, 0.611765, 0.611765, 1},
    {0.611765, 0.701961, 1, 1},
    {0.760784, 0.709804, 0.811765, 1},
    {0.6, 0.6, 1, 1},
    {0.4, 0.4, 0.8, 1},
    {0.6, 0.4, 0.6, 1},
    {1, 0.360784, 0.682353, 1},
    {1, 0.541176, 0.843137, 1},
};

}  // namespace

// Takes a 1-based index, unlike set_color, which counts from 0: 1 gives entry 0 and 16 gives entry
// 15, while 0, 17 and negative numbers fall back to entry 0. The index is narrowed to 16 bits
// before the range check, so 65538 becomes 2 and picks entry 1.
t_jrgba jbox_boxcolour_index(long index) {
    const auto n = static_cast<int16_t>(index);
    return kBoxColours[n >= 1 && n <= 16 ? n - 1 : 0];
}

namespace {

// A box without a separate object stands for itself, so for a valid box the result is never null
// and callers use it unchecked.
t_object *shown(t_jbox *b) { return b->object ? b->object : &b->header; }

// ---- rectangles
t_rux_err set_rect(t_jbox *b, t_object *, long ac, t_atom *av) {
    // Both rectangles take the same values. The last argument is 0 in the setters whose values
    // begin at x, and 2 in those that give only width and height.
    jbox_setrect(b, true, ac, av, 0);
    jbox_setrect(b, false, ac, av, 0);
    return RUX_ERR_NONE;
}
t_rux_err set_presentation_rect(t_jbox *b, t_object *, long ac, t_atom *av) { return jbox_setrect(b, true, ac, av, 0); }
t_rux_err set_patching_rect(t_jbox *b, t_object *, long ac, t_atom *av) { return jbox_setrect(b, false, ac, av, 0); }
t_rux_err set_position(t_jbox *b, t_object *, long ac, t_atom *av) {
    // Values after the second are dropped so that a longer list moves the box without resizing it:
    // "10 20 300 40" is passed on as 10 20.
    if (ac > 2) ac = 2;
    jbox_setrect(b, true, ac, av, 0);
    jbox_setrect(b, false, ac, av, 0);
    return RUX_ERR_NONE;
}
t_rux_err set_presentation_position(t_jbox *b, t_object *, long ac, t_atom *av) {
    return jbox_setrect(b, true, ac > 2 ? 2 : ac, av, 0);
}
t_rux_err set_patching_position(t_jbox *b, t_object *, long ac, t_atom *av) {
    return jbox_setrect(b, false, ac > 2 ? 2 : ac, av, 0);
}
t_rux_err set_size(t_jbox *b, t_object *, long ac, t_atom *av) {
    // Exactly two numbers are needed; with any other count neither rectangle changes, and the
    // caller still gets RUX_ERR_NONE.
    if (ac != 2) return RUX_ERR_NONE;
    jbox_setrect(b, true, 2, av, 2);
    jbox_setrect(b, false, 2, av, 2);
    return RUX_ERR_NONE;
}
t_rux_err set_presentation_size(t_jbox *b, t_object *, long ac, t_atom *av) {
    // As in set_size, a count other than two is ignored without an error.
    return ac == 2 ? jbox_setrect(b, true, 2, av, 2) : t_rux_err{RUX_ERR_NONE};
}
t_rux_err set_patching_size(t_jbox *b, t_object *, long ac, t_atom *av) {
    return ac == 2 ? jbox_setrect(b, false, 2, av, 2) : t_rux_err{RUX_ERR_NONE};
}

// ---- plain values that notify
t_rux_err set_hidden(t_jbox *b, t_object *, long ac, t_atom *av) {
    // Any non-zero number is stored as 1, and an empty list clears the flag. There is no test for
    // an unchanged value, so each call reports to the spatial index and notifies, after the field
    // has been written.
    b->hidden = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    jpatcher_spatial_boxmoved(b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("hidden"));
    return RUX_ERR_NONE;
}
t_rux_err set_opaque(t_jbox *b, t_object *, long ac, t_atom *av) {
    b->opaque = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    jbox_notify_deferred(&b->header, PATCHER_SYM("opaque"));
    return RUX_ERR_NONE;
}
t_rux_err set_useimagebuffer(t_jbox *b, t_object *, long ac, t_atom *av) {
    b->useimagebuffer = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    jbox_notify_deferred(&b->header, PATCHER_SYM("useimagebuffer"));
    return RUX_ERR_NONE;
}
t_rux_err set_background(t_jbox *b, t_object *, long ac, t_atom *av) {
    const char value = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // An unchanged value ends here, with no reordering and no notification. Compare after the
    // reduction to 0 or 1, or a 2 sent to a box already in the background would count as a change.
    if (value == b->background) return RUX_ERR_NONE;
    b->background = value;
    // Runs when the flag is cleared as well as when it is set, with the field already holding the
    // new value.
    jbox_sendtoback(b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("background"));
    return RUX_ERR_NONE;
}
t_rux_err set_ignoreclick(t_jbox *b, t_object *, long ac, t_atom *av) {
    const char old = b->ignoreclick;
    // The number itself is kept, cut to a char, where the neighbouring setters reduce theirs to 0
    // or 1.
    b->ignoreclick = static_cast<char>(ac > 0 && av ? atom_getlong(av) : 0);
    jbox_notify_deferred(&b->header, PATCHER_SYM("ignoreclick"));
    // The annotation is disabled while clicks are ignored and enabled again when they are not.
    // Setting 0 over 0 skips this, so a disabled state given to the annotation by other means is
    // left as it was.
    if (old || b->ignoreclick) object_attr_setdisabled(b, PATCHER_SYM("annotation"), b->ignoreclick);
    return RUX_ERR_NONE;
}
// Entering the presentation copies the patching rectangle, and leaving it zeroes the presentation
// rectangle, so an earlier place there is not remembered. Code that wants its own presentation
// rectangle must set it after this attribute, or the copy replaces it.
t_rux_err set_presentation(t_jbox *b, t_object *, long ac, t_atom *av) {
    const char value = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // Setting 1 on a box already in the presentation must stop here, otherwise the copy below
    // would overwrite the place it has been given since.
    if (value == b->presentation) return RUX_ERR_NONE;
    b->presentation = value;
    if (value) {
        t_atom r[4];
        atom_setfloat(r, b->patching_rect.x);
        atom_setfloat(r + 1, b->patching_rect.y);
        atom_setfloat(r + 2, b->patching_rect.width);
        atom_setfloat(r + 3, b->patching_rect.height);
        jbox_setrect(b, true, 4, r, 0);
    } else {
        // Written straight to the field and not through jbox_setrect; the spatial index hears of
        // it from the call after the branches.
        b->presentation_rect = {0, 0, 0, 0};
    }
    jpatcher_spatial_boxmoved(b);
    jbox_notify_deferred(&b->header, PATCHER_SYM("presentation"));
    return RUX_ERR_NONE;
}

// ---- texts kept as private copies
char *copy_text(const char *text) {
    // Null and empty texts both become a null pointer, so a null field means "no text" and the
    // getters turn it back into the empty symbol.
    if (!text || !*text) return nullptr;
    size_t n = std::strlen(text);
    // The box owns this copy, which the setters release with sysmem_freeptr before storing
    // another. A failed allocation returns null and reads as no text.
    char *copy = sysmem_newptr(n + 1);
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}
t_rux_err get_hint(t_jbox *b, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, gensym(b->hint ? b->hint : "")); }
t_rux_err set_hint(t_jbox *b, t_object *, long ac, t_atom *av) {
    // The old copy can go first because the new text comes from a symbol's name, not from this
    // buffer. Anything but a symbol leaves the hint cleared. Unlike set_annotation, this setter
    // sends no notification.
    sysmem_freeptr(b->hint);
    b->hint = ac > 0 && av && av->a_type == A_SYM ? copy_text(av->a_w.w_sym->name) : nullptr;
    return RUX_ERR_NONE;
}
t_rux_err get_annotation(t_jbox *b, t_object *, long *ac, t_atom **av) {
    return attr_give_sym(ac, av, gensym(b->annotation ? b->annotation : ""));
}
t_rux_err set_annotation(t_jbox *b, t_object *, long ac, t_atom *av) {
    sysmem_freeptr(b->annotation);
    b->annotation = ac > 0 && av && av->a_type == A_SYM ? copy_text(av->a_w.w_sym->name) : nullptr;
    jbox_notify_deferred(&b->header, PATCHER_SYM("annotation"));
    return RUX_ERR_NONE;
}

// ---- colour: one number picks from the table; three or four give the components
t_rux_err set_color(t_jbox *b, t_object *, long ac, t_atom *av) {
    // A null list is treated as an empty one, which ends in the error branch below.
    if (!av) ac = 0;
    if (ac == 1) {
        // Counts from 0 at full width: 3 picks entry 3, the colour that jbox_boxcolour_index gives
        // for 4.
        const t_atom_long n = atom_getlong(av);
        // Numbers outside the table take entry 0, negative ones included.
        b->color = kBoxColours[n >= 0 && n <= 15 ? n : 0];
    } else if (ac == 3 || ac >= 4) {
        // Three numbers give an opaque colour, with alpha 1; numbers after the fourth are ignored.
        b->color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), ac >= 4 ? atom_getfloat(av + 3) : 1};
    } else {
        // With no numbers or two, the colour stays as it was and nobody is notified.
        return RUX_ERR_GENERIC;
    }
    jbox_notify_deferred(&b->header, PATCHER_SYM("color"));
    return RUX_ERR_NONE;
}

// ---- the font
t_rux_err set_fontname(t_jbox *b, t_object *, long ac, t_atom *av) {
    // The font setters change their field only inside the function handed to jbox_changefont, so
    // that it can act around the change. Here it is called even when the value is not a symbol and
    // the name stays the same.
    jbox_changefont(b, [&] {
        if (ac > 0 && av && av->a_type == A_SYM) b->fontname = av->a_w.w_sym;
    });
    return RUX_ERR_NONE;
}
t_rux_err set_fontface(t_jbox *b, t_object *, long ac, t_atom *av) {
    jbox_changefont(b, [&] {
        if (ac < 1 || !av) return;
        if (av->a_type == A_SYM) {
            t_symbol *s = av->a_w.w_sym;
            // These numbers are the positions in the "enumvals" list of "fontface" (regular, bold,
            // italic, bold italic), so the two must change together. An unknown word gives 0, the
            // regular face.
            b->fontface = s == PATCHER_SYM("bold") ? 1 : s == PATCHER_SYM("italic") ? 2 : s == PATCHER_SYM("bold_italic") ? 3 : 0;
        } else {
            b->fontface = static_cast<char>(atom_getlong(av));
        }
    });
    return RUX_ERR_NONE;
}
t_rux_err set_fontsize(t_jbox *b, t_object *, long ac, t_atom *av) {
    const bool given = ac > 0 && av;
    // The check below looks at the converted size, not at the number as given. With no value the
    // present size is used again, and the font change still runs.
    const double size = given ? jbox_oldfontsize(b, atom_getfloat(av)) : b->fontsize;
    // A size that is not a finite positive number keeps the present one.
    if (!std::isfinite(size) || size <= 0) return RUX_ERR_NONE;
    jbox_changefont(b, [&] { b->fontsize = size; });
    return RUX_ERR_NONE;
}
t_rux_err get_textcolor(t_jbox *b, t_object *, long *ac, t_atom **av) {
    // The colour is held by the text field, not by the box. A box without one answers an empty
    // list and no error.
    if (!b->textfield) {
        if (ac) *ac = 0;
        return RUX_ERR_NONE;
    }
    return object_attr_getvalueof(b->textfield, PATCHER_SYM("textcolor"), ac, av);
}
t_rux_err set_textcolor(t_jbox *b, t_object *, long ac, t_atom *av) {
    // All four components are required; a shorter list, or a box without a text field, is passed
    // over without an error.
    if (ac >= 4 && av && b->textfield) object_attr_setvalueof(b->textfield, PATCHER_SYM("textcolor"), ac, av);
    return RUX_ERR_NONE;
}

// ---- computed
t_rux_err get_ruxclass(t_jbox *b, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, object_classname(shown(b))); }
t_rux_err get_object(t_jbox *b, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, shown(b)); }
t_rux_err get_next(t_jbox *b, t_object *, long *ac, t_atom **av) {
    // Stays null, and is answered as a null object, when the box has no patcher or the patcher has
    // no box list.
    void *next = nullptr;
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    if (p && p->boxes) linklist_next(p->boxes, b, &next);
    return attr_give_obj(ac, av, next);
}
t_rux_err get_prev(t_jbox *b, t_object *, long *ac, t_atom **av) {
    void *prev = nullptr;
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    if (p && p->boxes) linklist_prev(p->boxes, b, &prev);
    return attr_give_obj(ac, av, prev);
}
t_rux_err set_varname(t_jbox *b, t_object *, long ac, t_atom *av) {
    // A missing or non-symbol value is passed on as the empty symbol, never as null.
    jbox_setvarname(b, ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : PATCHER_SYM(""));
    return RUX_ERR_NONE;
}
t_rux_err get_filename(t_jbox *b, t_object *, long *ac, t_atom **av) {
    t_class *c = object_class(shown(b));
    return attr_give_sym(ac, av, c ? c->filename : nullptr);
}
t_rux_err get_description(t_jbox *b, t_object *, long *ac, t_atom **av) {
    return attr_give_sym(ac, av, jbox_description(b));
}
t_rux_err get_numinlets(t_jbox *b, t_object *, long *ac, t_atom **av) { return attr_give_long(ac, av, jbox_inletcount(b)); }
t_rux_err get_numoutlets(t_jbox *b, t_object *, long *ac, t_atom **av) {
    // Outlets belong to the object, so a box without one has none. Here the box does not stand for
    // itself as it does in shown().
    return attr_give_long(ac, av, b->object ? outlet_count(b->object) : 0);
}

// The write-only attributes answer nothing.
t_rux_err get_nothing(t_jbox *, t_object *, long *ac, t_atom **) {
    // Used by "rect", "position" and "size", which are registered at offset 0. That is the box's
    // header, not a rectangle, so they must not be read by offset.
    if (ac) *ac = 0;
    return RUX_ERR_NONE;
}

// ---- registration
const long kRO = 0x302;
const long kSkip = 0x10000000;  // the dictionary pass leaves it to jbox_new

// The three adders below call this for what they add; an attribute added by class_addattr directly
// would lack the box mark.
void mark(t_class *c, const char *name) { attr_meta_long(c, name, "jboxattr", 1); }

// For an attribute with a field in t_jbox. Without a setter or getter the field at the offset is
// accessed directly, so the type name must match the field's C type. Pass skip as false to let the
// dictionary pass handle the attribute.
void add(t_class *c, const char *name, const char *type, long flags, size_t offset, Setter set = nullptr,
         Getter get = nullptr, bool skip = true) {
    class_addattr(c, attr_offset_new(name, gensym(type), flags | (skip ? kSkip : 0), as_method(get), as_method(set),
                                     static_cast<long>(offset)));
    mark(c, name);
}
void add_array(t_class *c, const char *name, long size, long flags, size_t offset, Setter set, Getter get = nullptr) {
    class_addattr(c, attr_offset_array_new(name, PATCHER_SYM("float64"), size, flags | kSkip, as_method(get),
                                           as_method(set), 0, static_cast<long>(offset)));
    mark(c, name);
}
// For values with no field of the matching type: computed ones, or texts held as char pointers.
// There is no offset to fall back on, so a getter is required.
void add_virtual(t_class *c, const char *name, const char *type, long flags, Getter get, Setter set = nullptr) {
    class_addattr(c, attribute_new(name, gensym(type), flags | kSkip, as_method(get), as_method(set)));
    mark(c, name);
}
void hide(t_class *c, const char *name) { attr_meta_long(c, name, "invisible", 1); }
void save(t_class *c, const char *name) { attr_meta_long(c, name, "save", 1); }

// The offsets are counted from the start of the object, so a box class must have t_jbox as its
// first member. The flags decide on the font group, "color", and whether "ignoreclick" can be set.
void add_attributes(t_class *c, long flags) {
#define OFF(f) offsetof(t_jbox, f)
    add_array(c, "rect", 4, 0x101, 0, set_rect, get_nothing);
    add_array(c, "presentation_rect", 4, 0, OFF(presentation_rect), set_presentation_rect);
    save(c, "presentation_rect");
    attr_describe(c, "presentation_rect", "Presentation Rectangle", "Appearance", "rect");
    // The same zero rectangle that set_presentation leaves on a box taken out of the presentation.
    attr_meta_parse(c, "presentation_rect", "default", "float64", "0. 0. 0. 0.");
    add_array(c, "patching_rect", 4, 0, OFF(patching_rect), set_patching_rect);
    save(c, "patching_rect");
    attr_describe(c, "patching_rect", "Patching Rectangle", "Appearance", "rect");
    add_array(c, "position", 2, 0x101, 0, set_position, get_nothing);
    // A two-number view of the rectangle's first half, x and y, sharing its storage. Only the
    // whole rectangles are marked for saving, so the same numbers are not saved twice.
    add_array(c, "presentation_position", 2, 0, OFF(presentation_rect), set_presentation_position);
    attr_meta(c, "presentation_position", "alias", "presentation_rect");
    add_array(c, "patching_position", 2, 0, OFF(patching_rect), set_patching_position);
    attr_meta(c, "patching_position", "alias", "patching_rect");
    add_array(c, "size", 2, 0x101, 0, set_size, get_nothing);
    // Starts at the width, so two doubles from there are width and height; this relies on the
    // rectangle's order x, y, width, height.
    add_array(c, "presentation_size", 2, 0, OFF(presentation_rect.width), set_presentation_size);
    attr_meta(c, "presentation_size", "alias", "presentation_rect");
    add_array(c, "patching_size", 2, 0, OFF(patching_rect.width), set_patching_size);
    attr_meta(c, "patching_size", "alias", "patching_rect");
    attr_meta_parse(c, "patching_size", "min", "float64", "10. 10.");
    add_virtual(c, "ruxclass", "symbol", kRO, get_ruxclass);
    hide(c, "ruxclass");
    add_virtual(c, "object", "object", kRO, get_object);
    hide(c, "object");
    add(c, "patcher", "object", kRO, OFF(patcher));
    hide(c, "patcher");
    add(c, "hidden", "char", 0, OFF(hidden), set_hidden);
    save(c, "hidden");
    attr_describe(c, "hidden", "Hide on Lock", "Appearance", "onoff");
    attr_meta_parse(c, "hidden", "default", "char", "0");
    if (flags & (JBOX_TEXTFIELD | JBOX_FONTATTR)) {
        add(c, "fontname", "symbol", 0, OFF(fontname), set_fontname);
        add(c, "fontface", "char", 0, OFF(fontface), set_fontface);
        add(c, "fontsize", "float64", 0, OFF(fontsize), set_fontsize);
        // Looks the attribute up by name, so it has to come after the add() of "fontsize".
        attr_addfilterset_clip(class_attr_get(c, PATCHER_SYM("fontsize")), 4, 0, 1, 0);
        for (const char *name : {"fontname", "fontface", "fontsize"}) {
            save(c, name);
            attr_meta_long(c, name, "paint", 1);
            attr_meta(c, name, "category", "Font");
        }
        attr_describe(c, "fontname", "Font Name", nullptr, "font");
        attr_describe(c, "fontface", "Font Style", nullptr, "enumindex");
        attr_meta_parse(c, "fontface", "enumvals", "atom", "regular bold italic \"bold italic\"");
        attr_meta_parse(c, "fontface", "default", "char", "0");
        attr_describe(c, "fontsize", "Font Size", nullptr, "enum");
        attr_meta_parse(c, "fontsize", "enumvals", "atom", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
        // Also registered for a class with JBOX_FONTATTR alone, whose boxes may have no text
        // field; the getter and setter allow for that.
        add_virtual(c, "textcolor", "float64", 0, get_textcolor, set_textcolor);
        attr_describe(c, "textcolor", "Text Color", "Color", "rgba");
        attr_meta_long(c, "textcolor", "paint", 1);
        save(c, "textcolor");
    }
    add_virtual(c, "hint", "symbol", 0, get_hint, set_hint);
    attr_describe(c, "hint", "Hint", "Hint", "text_onesymbol");
    add(c, "hinttrack", "char", kRO, OFF(hinttrack));
    hide(c, "hinttrack");
    if (flags & JBOX_COLOR) {
        add_array(c, "color", 4, 0, OFF(color), set_color);
        save(c, "color");
        attr_describe(c, "color", "Color", "Color", "rgba");
    }
    add_virtual(c, "nextobject", "object", kRO, get_next);
    hide(c, "nextobject");
    add_virtual(c, "prevobject", "object", kRO, get_prev);
    hide(c, "prevobject");
    add(c, "varname", "symbol", 0, OFF(varname), set_varname);
    attr_describe(c, "varname", "Scripting Name", "Hint", "filtertext");
    attr_meta(c, "varname", "filterval", ".:");
    attr_meta_long(c, "varname", "unique", 1);
    // Hidden from the user but still saved, as are "numinlets" and "numoutlets" below.
    add(c, "id", "symbol", kRO, OFF(id));
    hide(c, "id");
    save(c, "id");
    attr_describe(c, "id", "Object ID", nullptr, "text");
    add(c, "canhilite", "char", kRO, OFF(canhilite));
    hide(c, "canhilite");
    add(c, "background", "char", 0, OFF(background), set_background);
    save(c, "background");
    attr_describe(c, "background", "Include in Background", "Appearance", "onoff");
    attr_meta_parse(c, "background", "default", "char", "0");
    const bool lockclick = flags & JBOX_IGNORELOCKCLICK;
    // With JBOX_IGNORELOCKCLICK the attribute is read-only, hidden and 1 by default. "annotation"
    // then starts disabled further down, the same pairing that set_ignoreclick keeps at run time.
    add(c, "ignoreclick", "char", lockclick ? kRO : 0, OFF(ignoreclick), set_ignoreclick);
    save(c, "ignoreclick");
    attr_describe(c, "ignoreclick", "Ignore Click", "Behavior", "onoff");
    attr_meta_parse(c, "ignoreclick", "default", "char", lockclick ? "1" : "0");
    if (lockclick) hide(c, "ignoreclick");
    add_virtual(c, "ruxfilename", "symbol", kRO, get_filename);
    hide(c, "ruxfilename");
    add_virtual(c, "description", "symbol", kRO, get_description);
    hide(c, "description");
    const struct { const char *name; size_t offset; } bytes[] = {
        {"drawfirstin", OFF(drawfirstin)}, {"growy", OFF(growy)}, {"growboth", OFF(growboth)},
        {"nogrow", OFF(nogrow)}, {"drawinlast", OFF(drawinlast)}};
    for (const auto &e : bytes) {
        add(c, e.name, "char", kRO, e.offset);
        hide(c, e.name);
    }
    add(c, "mousedragdelta", "char", 0x300, OFF(mousedragdelta));
    hide(c, "mousedragdelta");
    add(c, "textfield", "object", kRO, OFF(textfield));
    hide(c, "textfield");
    // This and the next three, "editactive", "useimagebuffer" and "prototypename", pass false for
    // skip, so the dictionary pass does not leave them to jbox_new.
    add(c, "opaque", "char", 0x300, OFF(opaque), set_opaque, nullptr, false);
    hide(c, "opaque");
    add(c, "editactive", "char", 0x300, OFF(editactive), nullptr, nullptr, false);
    hide(c, "editactive");
    attr_meta_long(c, "editactive", "paint", 1);
    add(c, "useimagebuffer", "char", 0x300, OFF(useimagebuffer), set_useimagebuffer, nullptr, false);
    hide(c, "useimagebuffer");
    add(c, "prototypename", "symbol", 0x300, OFF(prototypename), nullptr, nullptr, false);
    hide(c, "prototypename");
    add(c, "presentation", "char", 0, OFF(presentation), set_presentation);
    save(c, "presentation");
    attr_describe(c, "presentation", "Include in Presentation", "Appearance", "onoff");
    attr_meta_parse(c, "presentation", "default", "char", "0");
    add_virtual(c, "annotation", "symbol", 0, get_annotation, set_annotation);
    attr_describe(c, "annotation", "Annotation", "Hint", "text_onesymbol");
    if (lockclick) attr_meta_long(c, "annotation", "disabled", 1);
    add_virtual(c, "numinlets", "long", kRO, get_numinlets);
    add_virtual(c, "numoutlets", "long", kRO, get_numoutlets);
    for (const char *name : {"numinlets", "numoutlets"}) {
        hide(c, name);
        save(c, name);
    }
#undef OFF
}

// ---- methods
void *m_message(t_jbox *b, t_symbol *, long ac, t_atom *av) {
    // The first atom is the message name and the rest are its arguments: "message set 5" sends
    // "set" with the single argument 5 to the object, or to the box itself when it has none.
    if (ac < 1 || !av) return nullptr;
    t_symbol *s = av->a_type == A_SYM ? av->a_w.w_sym : PATCHER_SYM("");
    object_method_typed(shown(b), s, ac - 1, av + 1, nullptr);
    return nullptr;
}
void *m_understands(t_jbox *b, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    long answer = 0;
    // A failed lookup yields the shared nothing_method() and not null, hence the comparison. Only
    // the object is asked; a box without one answers 0.
    if (b->object && ac > 0 && av && av->a_type == A_SYM) answer = object_getmethod(b->object, av->a_w.w_sym) != nothing_method();
    if (rv) atom_setlong(rv, answer);
    return nullptr;
}
void *m_boxdump(t_jbox *b) {
    post("jbox: varname=[%s] ruxclass=[%s] background=[%d]", b->varname ? b->varname->name : "",
         object_classname(shown(b))->name, b->background);
    return nullptr;
}
// Registered for "openquery" and "dragmove", so that both are accepted and do nothing.
void *m_nothing(t_jbox *) { return nullptr; }
void *m_help(t_jbox *b) {
    jbox_openhelp(b);
    return nullptr;
}
void *m_reference(t_jbox *b) {
    jbox_openreference(b);
    return nullptr;
}
void *m_settext(t_jbox *b, const char *text) {
    if (!b->textfield) return nullptr;
    object_method(b->textfield, PATCHER_SYM("settext"), text);
    // The text field has its new text by now, so the redraw shows it.
    if (b->useimagebuffer) jbox_redraw(b);
    return nullptr;
}
void *m_iosetup(t_jbox *b, t_object *object) {
    t_class *c = object_class(object ? object : shown(b));
    // The first entry of a class's message list is a header, not a method, which is also why
    // inlet0_methods starts counting at 1.
    auto *header = c ? reinterpret_cast<t_messlist_header *>(c->messlist) : nullptr;
    // The flag is only raised here, never cleared, and it is raised before jbox_refreshio so that
    // the refresh works with the new value.
    if (header && !header->noinlet) b->drawfirstin = 1;
    jbox_refreshio(b);
    return nullptr;
}

// The subpatcher of the box's object with the given index (0 when none is given).
void *m_subpatcher(t_jbox *b, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    void *sub = nullptr;
    // A box that is its own object is not asked for a subpatcher and answers null.
    if (b->object && b->object != &b->header) {
        long index = ac > 0 && av ? atom_getlong(av) : 0;
        sub = object_subpatcher(b->object, &index, nullptr);
    }
    if (rv) atom_setobj(rv, sub);
    return nullptr;
}

// The type given with each method must fit its parameters: the A_GIMMEBACK ones take an extra atom
// for the answer, and the A_CANT ones are called from C with their own arguments and cannot be
// sent as messages.
void add_methods(t_class *c, long flags) {
    class_addmethod(c, as_method(m_subpatcher), "subpatcher", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_message), "message", A_GIMME, 0);
    class_addmethod(c, as_method(m_help), "help", A_GIMME, 0);
    class_addmethod(c, as_method(m_reference), "reference", A_GIMME, 0);
    class_addmethod(c, as_method(m_nothing), "openquery", A_GIMME, 0);
    class_addmethod(c, as_method(m_understands), "understands", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_boxdump), "boxdump", A_CANT, 0);
    class_addmethod(c, as_method(m_iosetup), "iosetup", A_CANT, 0);
    class_addmethod(c, as_method(m_nothing), "dragmove", A_CANT, 0);
    class_addmethod(c, as_method(jbox_notify), "notify", A_CANT, 0);
    if (flags & JBOX_TEXTFIELD) class_addmethod(c, as_method(m_settext), "settext", A_CANT, 0);
    jbox_addsizingmethods(c, (flags & JBOX_TEXTFIELD) != 0);
    jbox_addordermethods(c);
    jbox_adddragmethods(c);
    class_addmethod(c, as_method(jbox_appendtodictionary), "appendtodictionary", A_CANT, 0);
}

bool g_symbols_made = false;

}  // namespace

}  // namespace rux

// Call it once for each box class while the class is being set up, with the same flags its boxes
// are built for. A null class is refused before anything is changed.
extern "C" RUX_API t_rux_err jbox_initclass(t_class *c, long flags) {
    using namespace rux;
    if (!c) return RUX_ERR_INVALID_PTR;
    // The symbols are shared by all classes, so only the first call makes them.
    if (!g_symbols_made) {
        for (const char *s : {"ready", "save_frozen_text", "bold_italic", "prevfocus", "nextfocus", "connectionaccept"})
            gensym(s);
        g_symbols_made = true;
    }
    c->flags |= CLASS_FLAG_UIOBJECT;
    busy_set_detach(jbox_detach_busy);
    // Tells the class where in t_jbox its boxes keep their obex pointer; like the attribute
    // offsets, it counts from the start of the object.
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jbox, obex)));
    add_attributes(c, flags);
    add_methods(c, flags);
    return RUX_ERR_NONE;
}
