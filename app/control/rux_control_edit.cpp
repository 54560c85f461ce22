// The control object's messages for editing and interface settings: the mouse pointer, the box
// colour palette, the typing and clicking behaviour of boxes, font sizing, default sizes and
// "setoption". Settings that are also preferences are read and set through the preference
// attributes, so a message and its preference always agree.
#include <algorithm>
#include <cstdint>

#include "app/palette.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "platform/display/plat_x11_cursor.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jmouse.h"
#include "rux_palette.h"
#include "rux_symbol.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"
#include "system/info/post.h"
#include "system/paths/xpcoll.h"
#include "tools/console/jruxwindow.h"

namespace rux {

namespace {
// These settings are kept for the whole process rather than in the control object, so the
// accessors below need no object to read them.
bool g_noloadbangdisable = false;
// 1 while the pointer is shown. Both pointer messages test it before calling the platform, so it
// must change together with each platform call.
int16_t g_cursorshown = 1;
// Replaced only by values above 100, so a reader can count on a size from 101 to 32767.
int16_t g_defaultpatcherwidth = 600;
int16_t g_defaultpatcherheight = 400;
// Holds the inverse of the message's argument: "ruxinwmenu" 0 stores 1 here.
char g_noruxinwmenu = 0;

// The attribute is found by its name at run time, so the compiler won't catch a misspelled one.
long option_of(t_object *x, const char *name) { return object_attr_getlong(x, gensym(name)); }
void set_option(t_object *x, const char *name, long value) { object_attr_setlong(x, gensym(name), value); }

// An 8-bit component of a box colour, kept as the high byte of 16 bits.
uint16_t component16(long c) { return static_cast<uint16_t>(std::clamp(c, 0L, 255L) << 8); }
}  // namespace

bool rux_noloadbangdisable() { return g_noloadbangdisable; }
// True while the pointer is visible, false between "hidecursor" and the next "showcursor".
bool rux_cursorshown() { return g_cursorshown != 0; }
int16_t rux_defaultpatcherwidth() { return g_defaultpatcherwidth; }
int16_t rux_defaultpatcherheight() { return g_defaultpatcherheight; }
char rux_noruxinwmenu() { return g_noruxinwmenu; }

namespace ctl {

// ---- the mouse pointer ----
// The pointer is hidden or shown once whatever the number of calls before.
void *hidecursor(t_object *) {
    // Platform calls thus strictly alternate: after three "hidecursor" messages a single
    // "showcursor" brings the pointer back.
    if (!g_cursorshown) return nullptr;
    plat::x11_showcursor(false);
    g_cursorshown = 0;
    return nullptr;
}

void *showcursor(t_object *) {
    if (g_cursorshown) return nullptr;
    plat::x11_showcursor(true);
    g_cursorshown = 1;
    return nullptr;
}

void *movecursor(t_object *, long x, long y) {
    jmouse_setposition_global(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return nullptr;
}

// ---- box colours ----
void *boxcolor(t_object *, long index, long red, long green, long blue, long write) {
    // Components are clamped, not refused: 300 is stored as 255 << 8 = 65280 and -5 as 0. When the
    // index is refused, the colours aren't written either.
    if (!boxcolor_set(index, RGBColor{component16(red), component16(green), component16(blue)})) return nullptr;
    if (write) boxcolors_write();
    return nullptr;
}

void *getboxcolor(t_object *, long index, t_symbol *receiver) {
    // Tested on the full long, before the cast to short: 65536 would otherwise wrap to 0 and
    // report the first colour.
    if (index < 0 || index > 15) return nullptr;
    // Zeroed first, so the reply has defined values even if the lookup fills in nothing.
    RGBColor c{};
    box_getcolor(nullptr, static_cast<short>(index), &c);
    t_atom rgb[3];
    // Undoes the shift of component16: 200 was stored as 51200 and comes back as 200.
    atom_setlong(rgb, c.red >> 8);
    atom_setlong(rgb + 1, c.green >> 8);
    atom_setlong(rgb + 2, c.blue >> 8);
    // The atoms live on this function's stack, so a receiver that wants to keep them has to copy
    // them.
    rux_send(receiver, gensym("list"), 3, rgb);
    return nullptr;
}

// ---- typing and clicking in boxes ----
void *autoboxedit_patching(t_object *x, long on) {
    set_option(x, "autoboxedit_patching", on);
    return nullptr;
}
void *autoboxedit_presentation(t_object *x, long on) {
    set_option(x, "autoboxedit_presentation", on);
    return nullptr;
}
void *selecttextonclick_patching(t_object *x, long on) {
    set_option(x, "selecttextonclick_patching", on);
    return nullptr;
}
void *selecttextonclick_presentation(t_object *x, long on) {
    set_option(x, "selecttextonclick_presentation", on);
    return nullptr;
}
void *getautoboxedit_patching(t_object *x, t_symbol *receiver) {
    // The reply comes from the attribute, so it also reflects changes made without the message.
    rux_reply_long(receiver, option_of(x, "autoboxedit_patching"));
    return nullptr;
}
void *getautoboxedit_presentation(t_object *x, t_symbol *receiver) {
    rux_reply_long(receiver, option_of(x, "autoboxedit_presentation"));
    return nullptr;
}
void *getselecttextonclick_patching(t_object *x, t_symbol *receiver) {
    rux_reply_long(receiver, option_of(x, "selecttextonclick_patching"));
    return nullptr;
}
void *getselecttextonclick_presentation(t_object *x, t_symbol *receiver) {
    rux_reply_long(receiver, option_of(x, "selecttextonclick_presentation"));
    return nullptr;
}

// ---- fonts, dialogs, sizes and the console ----
void *fixwidthratio(t_object *x, double ratio) {
    object_attr_setfloat(x, gensym("fixwidthratio"), ratio);
    return nullptr;
}
void *getfixwidthratio(t_object *x, t_symbol *receiver) {
    rux_reply_float(receiver, object_attr_getfloat(x, gensym("fixwidthratio")));
    return nullptr;
}
void *getimportfontscale(t_object *, t_symbol *receiver) {
    // A constant reply: no setting stands behind it.
    rux_reply_float(receiver, 1.0);
    return nullptr;
}
void *setdlgtofilepath(t_object *x, long on) {
    // The message and its preference have different names; the getter below must use the same
    // attribute name.
    set_option(x, "savedialogshowsfilelocation", on);
    return nullptr;
}
void *getsetdlgtofilepath(t_object *x, t_symbol *receiver) {
    rux_reply_long(receiver, option_of(x, "savedialogshowsfilelocation"));
    return nullptr;
}
// The sizes are 16-bit: a larger value keeps the largest rather than wrapping to a negative one.
void *setdefaultpatcherwidth(t_object *, long width) {
    // 100 or less leaves the earlier size in place, while 40000 is stored as 32767. The minimum is
    // taken before the cast, since casting first would already have wrapped.
    if (width > 100) g_defaultpatcherwidth = static_cast<int16_t>(std::min(width, long{INT16_MAX}));
    return nullptr;
}
void *setdefaultpatcherheight(t_object *, long height) {
    if (height > 100) g_defaultpatcherheight = static_cast<int16_t>(std::min(height, long{INT16_MAX}));
    return nullptr;
}
void *getdefaultpatcherwidth(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, g_defaultpatcherwidth);
    return nullptr;
}
void *getdefaultpatcherheight(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, g_defaultpatcherheight);
    return nullptr;
}
void *getmirrortoconsole(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, post_mirrortoconsole());
    return nullptr;
}
void *ruxinwmenu(t_object *, long on) {
    // Any non-zero argument stores 0, so 1 and 5 have the same effect.
    g_noruxinwmenu = !on;
    return nullptr;
}

void *setoption(t_object *x, t_symbol *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : gensym("");
    // An option sent without a value counts as 0, so "noloadbangdisable" alone turns that option
    // off.
    t_atom_long value = ac > 1 && av ? atom_getlong(av + 1) : 0;
    // Symbols are unique per name, so comparing pointers compares the names.
    if (name == gensym("cantclosetoplevelpatchers")) {
        xpcoll_setcantclosetoplevelpatchers(value);
    } else if (name == gensym("usesearchpath")) {
        // This works one way only: 0 leaves the current state as it is.
        if (value) path_setusesearchpath(1);
    } else if (name == gensym("noloadbangdisable")) {
        g_noloadbangdisable = value != 0;
    } else if (name == gensym("searchformissingfiles")) {
        locatefile_setsearchformissingfiles(value);
    } else if (name == gensym("overdrive") || name == gensym("allwindowsactive")) {
        // Here the option's name is also the attribute's name, so it is passed on unchanged.
        object_attr_setlong(x, name, value);
    } else if (name == gensym("ruxwindowvisible")) {
        object_attr_setlong(x, gensym("ruxatstartup"), value);
        // Reads the preference back, so the window follows what the attribute actually holds. A 0
        // changes the preference but doesn't close a window that is already open.
        if (object_attr_getlong(x, gensym("ruxatstartup"))) jruxwindow_show();
    }
    // An unknown option name ends up here without any message.
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
