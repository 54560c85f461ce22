// The built-in preferences of the control object's class: fonts, scheduler timing, patching
// and interface options, with the accessors that bind them to the settings they stand for.
#include <cmath>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_preferences.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/control/rux_control.h"
#include "app/control/sched_control.h"
#include "graphics/text/jfont.h"
#include "graphics/jgraphics/jgraphics_nativetext.h"
#include "kernel/text/binbuf.h"
#include "platform/plat_text.h"
#include "preferences.h"
#include "system/scheduling/sched.h"

namespace {

using Getter = t_rux_err (*)(t_object *, t_object *, long *, t_atom **);
using Setter = t_rux_err (*)(t_object *, t_object *, long, t_atom *);

// Binds the built-in preferences to a class as attributes, and stores or forwards their values.
// preferences_definebuiltins registers two kinds: options, each a char with an optional notifier,
// and preferences with a getter and setter that use a global here or call the scheduler, renderer
// or window code. Getters make room for their atoms before filling them; setters ignore a call
// that brings too few atoms. preferences_setdefaults writes six preferences through the control
// object's attributes, so that object and the definitions must exist before it can have an effect.
rux::PreferenceOptions g_options;
// True only while preferences_setdefaults runs, so that a setter can tell a default from a value
// set later.
bool g_settingdefaults = false;

float g_default_fontsize = 12.0f;
// The three symbols stay null until a setter runs; give_sym turns null into the empty symbol, so a
// getter can pass them on unchecked.
t_symbol *g_system_fontname = nullptr;
t_symbol *g_fallback_fontname = nullptr;
t_symbol *g_twobytesourcemode = nullptr;
int g_disablewindowanimation = -1;  // undecided until first read
// Both entries start at 15; set_gridsize replaces each one separately and get_gridsize reports
// them in the same order.
double g_gridsize[2] = {15.0, 15.0};
double g_fixwidthratio = 1.0;

// Prepares the caller's atom array for a getter. A null count or array pointer is refused before
// anything is written, and on success *ac is exactly count, whatever length the allocation left
// there. A getter must call this before it writes an atom.
t_rux_err room(long *ac, t_atom **av, long count) {
    char alloc = 0;
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    if (atom_alloc_array(count, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = count;
    return RUX_ERR_NONE;
}

t_rux_err give_long(long *ac, t_atom **av, t_atom_long v) {
    // An error from room is handed straight back, because *av may then not point at a usable atom.
    if (t_rux_err e = room(ac, av, 1)) return e;
    atom_setlong(*av, v);
    return RUX_ERR_NONE;
}

t_rux_err give_float(long *ac, t_atom **av, double v) {
    if (t_rux_err e = room(ac, av, 1)) return e;
    atom_setfloat(*av, v);
    return RUX_ERR_NONE;
}

t_rux_err give_sym(long *ac, t_atom **av, t_symbol *s) {
    if (t_rux_err e = room(ac, av, 1)) return e;
    // A symbol that was never set is still null, so it is reported as the empty symbol and the
    // receiver can read its name.
    atom_setsym(*av, s ? s : gensym(""));
    return RUX_ERR_NONE;
}

// Checks the atom's type before reading the union: an atom holding the number 12 gives the empty
// symbol instead of having its bits taken for a pointer. The result is therefore not null for a
// well-formed symbol atom.
t_symbol *sym_or_empty(const t_atom *a) { return a->a_type == A_SYM ? a->a_w.w_sym : gensym(""); }

// ---- fonts ----
t_rux_err get_fontsize(t_object *, t_object *, long *ac, t_atom **av) { return give_float(ac, av, g_default_fontsize); }
// Like the other setters here, it reports success even when there is no atom to read, and leaves
// the old value standing. The size is stored as given; the limits are only in the range that
// preferences_definebuiltins attaches.
t_rux_err set_fontsize(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) g_default_fontsize = atom_getfloat(av);
    return RUX_ERR_NONE;
}

// Gives the refresh to the low-priority queue, so a font setter returns without redrawing the
// windows itself. The callback uses none of its arguments, which is why a null object and no atoms
// are enough.
void refresh_windows_later() {
    // The unary plus turns the captureless lambda into a plain function pointer; reinterpret_cast
    // does not accept the lambda object itself.
    defer_low(nullptr, reinterpret_cast<t_defer_fun>(+[](void *, t_symbol *, short, t_atom *) {
                  toplevelwindows_refresh();
              }),
              nullptr, 0, nullptr);
}

t_rux_err get_systemfont(t_object *, t_object *, long *ac, t_atom **av) { return give_sym(ac, av, g_system_fontname); }
t_rux_err set_systemfont(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    // The name is stored before the refresh is queued, so that the redraw finds the new font.
    g_system_fontname = sym_or_empty(av);
    refresh_windows_later();
    return RUX_ERR_NONE;
}

t_rux_err get_fallbackfont(t_object *, t_object *, long *ac, t_atom **av) { return give_sym(ac, av, g_fallback_fontname); }
// Stores the name and queues a refresh in each case, but passes the face to the toolkit only when
// the value does not come from preferences_setdefaults. The name can be read without a null check
// there because sym_or_empty has just supplied a symbol.
t_rux_err set_fallbackfont(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    g_fallback_fontname = sym_or_empty(av);
    refresh_windows_later();
    // The toolkit draws characters the chosen face lacks in this face (its stand-in here).
    if (!g_settingdefaults) rux::graphics::set_fallback_face(plat::juce_text(g_fallback_fontname->name));
    return RUX_ERR_NONE;
}

t_rux_err get_twobyte(t_object *, t_object *, long *ac, t_atom **av) { return give_sym(ac, av, g_twobytesourcemode); }
// Stores any symbol it is given; the three encodings offered in the menu are listed in the
// definition and are not compared here.
t_rux_err set_twobyte(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) g_twobytesourcemode = sym_or_empty(av);
    return RUX_ERR_NONE;
}

// ---- the text renderer ----
t_rux_err get_nativetext(t_object *, t_object *, long *ac, t_atom **av) { return give_long(ac, av, jgraphics_nativetext_get()); }
// Any nonzero number switches native rendering on, so 2 has the same effect as 1. The state is
// kept by the renderer and not in a global here.
t_rux_err set_nativetext(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) jgraphics_nativetext_set(atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}

// Reports the height without its fraction: 14.7 in the renderer reads as 14. The setter passes the
// fraction on, so a value read back can be smaller than the one set.
t_rux_err get_subpixel(t_object *, t_object *, long *ac, t_atom **av) {
    return give_float(ac, av, std::trunc(jgraphics_subpixelmaxheight_get()));
}
t_rux_err set_subpixel(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) jgraphics_subpixelmaxheight_set(atom_getfloat(av));
    return RUX_ERR_NONE;
}

// ---- interface ----
t_rux_err get_windowanimation(t_object *, t_object *, long *ac, t_atom **av) {
    // Windows here have no system animation to turn off.
    if (g_disablewindowanimation < 0) g_disablewindowanimation = 0;
    return give_long(ac, av, g_disablewindowanimation);
}
// Reduces the number to 0 or 1, which also ends the undecided state of -1.
t_rux_err set_windowanimation(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    g_disablewindowanimation = atom_getlong(av) != 0;
    // This call is passed no value, so the global has to be updated before it.
    main_setwindowanimation();
    return RUX_ERR_NONE;
}

// ---- patching ----
t_rux_err get_gridsize(t_object *, t_object *, long *ac, t_atom **av) {
    // Two atoms are needed here, so this getter calls room itself; the give_ helpers make room for
    // only one.
    if (t_rux_err e = room(ac, av, 2)) return e;
    atom_setfloat(*av, g_gridsize[0]);
    atom_setfloat(*av + 1, g_gridsize[1]);
    return RUX_ERR_NONE;
}
// Needs both values at once: a single atom changes nothing.
t_rux_err set_gridsize(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 2 || !av) return RUX_ERR_NONE;
    for (int i = 0; i < 2; ++i) {
        double v = atom_getfloat(av + i);
        // Each entry is judged separately, and one that is not above 1 keeps its old value. From
        // 15 and 15, the atoms 0 and 20 give 15 and 20.
        if (v > 1) g_gridsize[i] = v;
    }
    return RUX_ERR_NONE;
}

t_rux_err get_fixwidthratio(t_object *, t_object *, long *ac, t_atom **av) { return give_float(ac, av, g_fixwidthratio); }
t_rux_err set_fixwidthratio(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) g_fixwidthratio = atom_getfloat(av);
    return RUX_ERR_NONE;
}

// ---- scheduler ----
// The preference holds the refresh period in ms, as the preferences file stores it; only the
// control object's message "refreshrate" takes a rate in Hz.
t_rux_err get_refreshrate(t_object *, t_object *, long *ac, t_atom **av) {
    return give_float(ac, av, rux::sysqelem_refreshperiod());
}
t_rux_err set_refreshrate(t_object *, t_object *, long ac, t_atom *av) {
    // The number goes on as a period in ms: 20 means a refresh every 20 ms, which is 50 per
    // second.
    if (ac > 0 && av) rux::sysqelem_setrefreshperiod(atom_getfloat(av));
    return RUX_ERR_NONE;
}

t_rux_err get_sleep(t_object *, t_object *, long *ac, t_atom **av) { return give_float(ac, av, rux::rux_sleepinterval()); }
t_rux_err set_sleep(t_object *, t_object *, long ac, t_atom *av) {
    // The sleep interval is a whole number to the scheduler, so the float is converted by
    // sched_trunc32 first.
    if (ac > 0 && av) rux::rux_setsleepinterval(rux::sched_trunc32(atom_getfloat(av)));
    return RUX_ERR_NONE;
}

t_rux_err get_interval(t_object *, t_object *, long *ac, t_atom **av) { return give_float(ac, av, rux::sched_interval()); }
t_rux_err set_interval(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    double v = atom_getfloat(av);
    // The interval has a floor of 1 ms: 0.2 and -5 both become 1, while 2.5 passes unchanged. The
    // comparison is written so that a NaN also ends up as 1.
    rux::sched_setinterval(v > 1.0 ? v : 1.0);
    return RUX_ERR_NONE;
}

// Reads the attribute "eventinterval" of the same object. The preference itself is called
// "seteventinterval"; giving it the shorter name would make this getter ask for itself.
t_rux_err get_eventinterval(t_object *x, t_object *, long *ac, t_atom **av) {
    return give_long(ac, av, object_attr_getlong(x, gensym("eventinterval")));
}
t_rux_err set_eventinterval(t_object *x, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) object_attr_setlong(x, gensym("eventinterval"), atom_getlong(av));
    return RUX_ERR_NONE;
}

t_rux_err get_slop(t_object *, t_object *, long *ac, t_atom **av) { return give_float(ac, av, rux::sched_slop()); }
t_rux_err set_slop(t_object *, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    double v = atom_getfloat(av);
    // A value of -1 is skipped and the current slop stays; other numbers, negative ones included,
    // go on to the scheduler.
    if (v != -1) rux::sched_setslop(v);
    return RUX_ERR_NONE;
}

t_rux_err get_pollthrottle(t_object *, t_object *, long *ac, t_atom **av) { return give_long(ac, av, rux::sched_pollthrottle()); }
t_rux_err set_pollthrottle(t_object *, t_object *, long ac, t_atom *av) {
    // The getter and setter keep no copy, so a throttle changed elsewhere in the scheduler is what
    // the preference shows next.
    if (ac > 0 && av) sched_setpollthrottle(atom_getlong(av), nullptr);
    return RUX_ERR_NONE;
}

t_rux_err get_queuethrottle(t_object *, t_object *, long *ac, t_atom **av) { return give_long(ac, av, rux::sched_queuethrottle()); }
t_rux_err set_queuethrottle(t_object *, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) sched_setqueuethrottle(atom_getlong(av), nullptr);
    return RUX_ERR_NONE;
}

// The notifiers carry a changed option to the part of the program that acts on it. The option's
// char is storage only, so an option defined without a notifier takes effect when some code next
// reads it.
void overdrive_changed(t_object *, long value) { sched_setoverdrive(value != 0); }
void allwindowsactive_changed(t_object *, long value) { toplevelwindows_allwindowsactive(value); }
void floatdisplay_changed(t_object *, long value) { rux::binbuf_setfloatdisplaycorrection(value != 0); }

// ---- definitions ----
t_object *define(t_class *c, const char *name, const char *type, const char *label, const char *style,
                 const char *category, Getter get, Setter set, long flags = 0) {
    // The accessors are cast to the general method type here, in one place. Getter and Setter in
    // the parameter list let the compiler check their signatures before that type information is
    // lost.
    return preferences_class_define(c, name, type, label, style, category, 0, reinterpret_cast<t_method>(get),
                                    reinterpret_cast<t_method>(set), flags);
}

void option(t_class *c, const char *name, const char *label, const char *category, char *ptr,
            t_preferences_notifier notify = nullptr, long flags = 0) {
    // ptr is handed over as the option's storage, so it must outlive the class; the callers pass
    // members of g_options or another global.
    preferences_class_defineoption(c, name, label, category, ptr, notify, flags);
}

void add_meta_parse(t_class *c, const char *attr, const char *meta, const char *type, const char *text) {
    // The value is given as text and parsed according to type, so lists such as the enum values
    // are written as one string separated by spaces.
    class_attr_addattr_parse(c, attr, meta, gensym(type), 0, text);
}

// The values a settings file may give the preference (outside them it keeps its default).
void add_range(t_class *c, const char *attr, const char *min, const char *max) {
    // The bounds are parsed as float64 even for a preference of another type, such as the long
    // "export_dpi".
    add_meta_parse(c, attr, "min", "float64", min);
    add_meta_parse(c, attr, "max", "float64", max);
}

// The inspector's questions about the Preferences window.
void *inspector_rect(t_object *, double *, double *, double *w, double *h) {
    // Only the width and height are answered; the first two pointers are left untouched. Each
    // result pointer is checked separately, so a caller may pass null for one it does not want.
    if (w) *w = 640;
    if (h) *h = 360;
    return nullptr;
}

void *inspector_customize(t_object *, t_object *inspector) {
    if (!inspector) return nullptr;
    // Both colours are arrays of four doubles, and the count passed with them below must match.
    const double brgba[4] = {0.96, 0.96, 0.96, 1.0};
    const double frgba[4] = {0.89, 0.89, 0.89, 1.0};
    object_attr_setdouble_array(inspector, gensym("brgba"), 4, brgba);
    object_attr_setdouble_array(inspector, gensym("frgba"), 4, frgba);
    // The name column takes 336 of the 640 that inspector_rect gives as the window's width.
    object_attr_setfloat(inspector, gensym("name_width"), 336);
    return nullptr;
}

void *inspector_title(t_object *, t_symbol **title) {
    if (title) *title = gensym("Preferences");
    return nullptr;
}

void *inspector_clueclass(t_object *, t_symbol **s) {
    if (s) *s = gensym("rux");
    return nullptr;
}

void *inspector_fontattr(t_object *, t_symbol **name, t_symbol **size, t_symbol **face) {
    // Answers with attribute names, not values, so these strings must stay equal to the names used
    // in preferences_definebuiltins.
    if (name) *name = gensym("default_fontname");
    if (size) *size = gensym("default_fontsize");
    if (face) *face = gensym("default_fontface");
    return nullptr;
}

}  // namespace

namespace rux {

// Gives out the live storage that the options are bound to. Writing through the reference changes
// the option but does not call its notifier, so overdrive, for example, would not reach the
// scheduler that way.
PreferenceOptions &preference_options() { return g_options; }

bool preferences_settingdefaults() { return g_settingdefaults; }

// Defines the attributes and then the methods that the inspector asks for. Each menu list or range
// names its attribute by string, so it has to follow the define call that creates that attribute.
// The names are also used by preferences_setdefaults and must be changed together.
void preferences_definebuiltins(t_class *c) {
    PreferenceOptions &o = g_options;
    // Null accessors mean that no code here runs when this value is read or set; "export_dpi" is
    // defined the same way.
    define(c, "default_fontname", "symbol", "Default Font", "font", "Font", nullptr, nullptr);
    define(c, "default_fontsize", "float32", "Default Font Size", "enum", "Font", get_fontsize, set_fontsize);
    add_meta_parse(c, "default_fontsize", "enumvals", "atom", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
    // The menu is a list of suggestions and the range is wider: 15 is not in the menu but is
    // accepted from a settings file, while 0 is outside.
    add_range(c, "default_fontsize", "1", "1000");
    define(c, "system_fontname", "symbol", "System Font", "font", "Font", get_systemfont, set_systemfont);
    add_meta_parse(c, "system_fontname", "nofontpanel", "long", "1");
    define(c, "fallback_fontname", "symbol", "Fallback Font", "font", "Font", get_fallbackfont, set_fallbackfont);
    add_meta_parse(c, "fallback_fontname", "nofontpanel", "long", "1");
    add_meta_parse(c, "fallback_fontname", "clearitem", "long", "1");
    define(c, "export_dpi", "long", "Export Image Resolution (DPI)", "enum", "Interface", nullptr, nullptr);
    add_meta_parse(c, "export_dpi", "enumvals", "atom", "72 96 150 300");
    add_range(c, "export_dpi", "1", "10000");
    define(c, "twobytesourcemode", "symbol", "Two Byte Comment Import Encoding", "enum", "Font", get_twobyte, set_twobyte);
    // The values are separated by spaces, so each encoding name has to be a single word, as the
    // hyphen in Shift-JIS makes it.
    add_meta_parse(c, "twobytesourcemode", "enumvals", "atom", "Autodetect Shift-JIS Macroman");
    option(c, "overdrive", "Overdrive", "Scheduler", &o.overdrive, overdrive_changed);
    option(c, "allwindowsactive", "All Windows Active", "Interface", &o.allwindowsactive, allwindowsactive_changed);
    option(c, "autofixwidth", "Auto Fix Width", "Font", &o.autofixwidth);
    option(c, "segpatchcords", "Segmented Patch Cords", "Patching", &o.segpatchcords);
    option(c, "assistance", "Assistance Bubbles", "Assistance", &o.assistance);
    option(c, "layoutbubbles", "Layout Bubbles", "Assistance", &o.layoutbubbles);
    option(c, "ruxatstartup", "Rux Window at Startup", "Windows", &o.ruxatstartup, nullptr, 1);
    option(c, "filebrowseratstartup", "File Browser at Startup", "Browser", &o.filebrowseratstartup, nullptr, 1);
    option(c, "floatdisplaycorrection", "Float Display Correction", "Interface", &o.floatdisplaycorrection,
           floatdisplay_changed);
    option(c, "helpinlockedpatchers", "Help In Locked Patchers", "Assistance", &o.helpinlockedpatchers);
    // This option's char is a global of its own and not a member of g_options, so it is not
    // reached through preference_options.
    option(c, "savedialogshowsfilelocation", "Save Dialog Shows File Location", "Interface",
           &g_savedialogshowsfilelocation);
    option(c, "autocompletion", "Object Box Autocompletion", "Patching", &o.autocompletion);
    option(c, "autoboxedit_patching", "Typing Automatically Edits Selected Box (patching mode)", "Patching",
           &o.autoboxedit_patching);
    option(c, "autoboxedit_presentation", "Typing Automatically Edits Selected Box (presentation mode)", "Patching",
           &o.autoboxedit_presentation);
    option(c, "selecttextonclick_patching", "Edit Box on Click (patching mode)", "Patching",
           &o.selecttextonclick_patching);
    option(c, "selecttextonclick_presentation", "Edit Box on Click (presentation mode)", "Patching",
           &o.selecttextonclick_presentation);
    option(c, "probeenable", "Probing", "Debugging", &o.probeenable);
    option(c, "gridsnapdefault", "Snap to Grid (default for new patchers)", "Patching", &o.gridsnapdefault);
    option(c, "gridshowdefault", "Show Grid (default for new patchers)", "Patching", &o.gridshowdefault);
    option(c, "politeautocompletion", "Polite Autocompletion", "Patching", &o.politeautocompletion);
    option(c, "savewatchpoints", "Save Watchpoints in Patcher", "Debugging", &o.savewatchpoints);
    option(c, "disableschedstop", "Disable Scheduler Stopping", "Debugging", &o.disableschedstop);
    option(c, "fixwidthonfontchange", "Fix Width on Font Change", "Font", &o.fixwidthonfontchange);
    define(c, "nativetextrendering", "char", "Native Text Rendering", "onoff", "Font", get_nativetext, set_nativetext);
    define(c, "maxcharheightforsubpixelantialiasing", "float32", "Max Font Size for Native Subpixel Antialiasing",
           nullptr, "Font", get_subpixel, set_subpixel);
    option(c, "quitonlastwindowclosed", "Exit on Last Window Closed", "Interface", &o.quitonlastwindowclosed);
    define(c, "disablewindowanimation", "long", "Disable Window Animation", "onoff", "Interface", get_windowanimation,
           set_windowanimation);
    define(c, "gridsizedefault", "float64", "Grid Size (default for new patchers)", nullptr, "Patching", get_gridsize,
           set_gridsize);
    add_range(c, "gridsizedefault", "1", "1000");
    define(c, "fixwidthratio", "float64", "Fix Width Ratio", nullptr, "Patching", get_fixwidthratio, set_fixwidthratio);
    define(c, "refreshrate", "float64", "Refresh Rate (Hz)", nullptr, "Scheduler", get_refreshrate, set_refreshrate);
    // As a period, 1 ms is 1000 Hz and 10000 ms is 0.1 Hz, so the lower bound limits the fastest
    // refresh and the upper bound the slowest.
    add_range(c, "refreshrate", "1", "10000");  // the period in ms, as the file keeps it
    option(c, "enablerefresh", "Enable Refresh", "Scheduler", &o.enablerefresh);
    // The only preference here with these two flags: it can be set by name, but it is marked to be
    // neither shown nor saved.
    define(c, "setsleep", "float64", "Sleep Interval (ms)", nullptr, "Scheduler", get_sleep, set_sleep,
           PREFERENCES_FLAG_INVISIBLE | PREFERENCES_FLAG_NOSAVE);
    define(c, "setinterval", "float64", "Scheduler Interval (ms)", nullptr, "Scheduler", get_interval, set_interval);
    define(c, "seteventinterval", "float64", "Event Interval (ms)", nullptr, "Scheduler", get_eventinterval,
           set_eventinterval);
    define(c, "setslop", "float64", "Scheduler Slop (ms)", nullptr, "Scheduler", get_slop, set_slop);
    define(c, "setpollthrottle", "float64", "Poll Throttle", nullptr, "Scheduler", get_pollthrottle, set_pollthrottle);
    define(c, "setqueuethrottle", "float64", "Queue Throttle", nullptr, "Scheduler", get_queuethrottle,
           set_queuethrottle);

    // The methods have different argument lists made of raw pointers, so they are registered as
    // A_CANT instead of with typed arguments. A changed signature is not caught by the compiler
    // because of the casts.
    class_addmethod(c, reinterpret_cast<t_method>(inspector_rect), "inspector_rect", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(inspector_customize), "inspector_customize", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(inspector_title), "inspector_title", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(inspector_clueclass), "inspector_clueclass", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(inspector_fontattr), "inspector_fontattr", A_CANT, 0);
}

// Covers only the six preferences below; the options and the remaining values keep what they
// already hold. Without a control object it does nothing.
void preferences_setdefaults() {
    t_object *rux = rux_control();
    if (!rux) return;
    // Must be set before the first attribute and cleared after the last, since the setters consult
    // it while these calls run. An early return added in between would leave it set.
    g_settingdefaults = true;
    object_attr_setsym(rux, gensym("default_fontname"), gensym("Arial"));
    object_attr_setfloat(rux, gensym("default_fontsize"), 12.0f);
    object_attr_setsym(rux, gensym("system_fontname"), gensym("Arial"));
    object_attr_setsym(rux, gensym("fallback_fontname"), gensym(""));
    object_attr_setlong(rux, gensym("export_dpi"), 96);
    object_attr_setsym(rux, gensym("twobytesourcemode"), gensym("Autodetect"));
    g_settingdefaults = false;
}

}  // namespace rux
