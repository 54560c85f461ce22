// The canvas preferences, held here and reached through the preference accessors.
#include "canvas_preferences.h"

#include "rux_atom.h"
#include "rux_jrgba.h"
#include "rux_preferences.h"
#include "rux_symbol.h"

namespace {

// Starting values, components in the order red, green, blue, alpha. They hold until a setter below
// replaces them, so 0.55 here means black at 55 percent opacity.
t_jrgba g_selection = {0.5, 0.5, 0.5, 0.5};
t_jrgba g_assist_bg = {0, 0, 0, 0.55};
t_jrgba g_assist_text = {1, 1, 1, 1};
t_jrgba g_palette_bg = {0, 0, 0, 0.6};
long g_boxfadetime = 200;
long g_scrollanimatetime = 200;

// Writes four float atoms in the order red, green, blue, alpha. Whatever error the allocation
// gives, the caller sees out of memory, and no atom is written.
t_rux_err give_colour(const t_jrgba &c, long *ac, t_atom **av) {
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, c.red);
    atom_setfloat(*av + 1, c.green);
    atom_setfloat(*av + 2, c.blue);
    atom_setfloat(*av + 3, c.alpha);
    *ac = 4;
    return RUX_ERR_NONE;
}

// The colour changes only when the conversion accepts the atoms; its error is the answer.
t_rux_err take_colour(t_jrgba &c, long ac, t_atom *av) {
    // The copy starts from the current colour, so a component the conversion leaves unwritten
    // keeps its value, and a failed conversion cannot leave the colour half changed.
    t_jrgba next = c;
    const t_rux_err err = atoms_to_jrgba(ac, av, &next);
    if (err == RUX_ERR_NONE) c = next;
    return err;
}

t_rux_err give_long(long v, long *ac, t_atom **av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, v);
    *ac = 1;
    return RUX_ERR_NONE;
}

t_rux_err take_long(long &v, long ac, t_atom *av) {
    // An empty or null list is refused and the old value kept. Only the first atom counts, and no
    // range is imposed: 0 or a negative number is stored as given.
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    v = static_cast<long>(atom_getlong(av));
    return RUX_ERR_NONE;
}

// One getter and setter pair for each held value.
template <t_jrgba *C> struct Colour {
    // The variable's address is a template argument, so each instantiation is a plain function
    // that needs no context pointer. The two object arguments go unused.
    static t_rux_err get(t_object *, t_object *, long *ac, t_atom **av) { return give_colour(*C, ac, av); }
    static t_rux_err set(t_object *, t_object *, long ac, t_atom *av) { return take_colour(*C, ac, av); }
};
template <long *L> struct Long {
    static t_rux_err get(t_object *, t_object *, long *ac, t_atom **av) { return give_long(*L, ac, av); }
    static t_rux_err set(t_object *, t_object *, long ac, t_atom *av) { return take_long(*L, ac, av); }
};

template <typename A> void define(const char *name, const char *type, const char *label, const char *style,
                                  const char *category) {
    // The casts erase the signatures, so the compiler no longer checks that get and set match what
    // the preferences call.
    preferences_define(name, type, label, style, category, 0, reinterpret_cast<t_method>(A::get),
                       reinterpret_cast<t_method>(A::set), 0);
}

}  // namespace

void canvas_preferences_define() {
    // One flag for the whole process: later calls return at once, and no preference is defined
    // twice.
    static bool defined = false;
    if (defined) return;
    defined = true;
    gensym("minimumviewspan");
    define<Colour<&g_selection>>("box_selectioncolor", "atom", "Box Select-Highlight Color", "rgba", "Patching");
    define<Colour<&g_assist_bg>>("assistance_bgcolor", "atom", "Assistance Background Color", "rgba", "Assistance");
    define<Colour<&g_assist_text>>("assistance_textcolor", "atom", "Assistance Text Color", "rgba", "Assistance");
    define<Long<&g_boxfadetime>>("patcher_boxfadetime", "long", "Box Fade Time (ms)", nullptr, "Patching");
    define<Long<&g_scrollanimatetime>>("patcher_scrollanimatetime", "long", "Scroll Animation Time (ms)", nullptr,
                                      "Patching");
}

t_rux_err objectpalette_bgcolor_get(t_object *, t_object *, long *ac, t_atom **av) {
    return give_colour(g_palette_bg, ac, av);
}

t_rux_err objectpalette_bgcolor_set(t_object *, t_object *, long ac, t_atom *av) {
    // Three or four numbers; anything shorter is refused and the colour kept.
    t_jrgba c = g_palette_bg;
    // A null list is passed on with a count of 0, whatever count came with it.
    const t_rux_err err = atoms_to_jrgba(av ? ac : 0, av, &c);
    if (err == RUX_ERR_NONE) g_palette_bg = c;
    return err;
}

// These return copies, so a caller must ask again to see a later change.
t_jrgba canvas_selectioncolor() { return g_selection; }
t_jrgba canvas_assistance_bgcolor() { return g_assist_bg; }
t_jrgba canvas_assistance_textcolor() { return g_assist_text; }
t_jrgba canvas_objectpalette_bgcolor() { return g_palette_bg; }
// Milliseconds. The fades in the canvas upkeep treat 0 or less as no animation and switch
// visibility at once.
long canvas_boxfadetime() { return g_boxfadetime; }
long canvas_scrollanimatetime() { return g_scrollanimatetime; }
