// The editor object: its class, making and freeing it, its attributes and window messages, the
// font and the two font preferences.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_sysmem.h"
#include "graphics/text/jfont.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "platform/plat_text.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"
#include "tools/window_prefs.h"
#include "view/windows/jwind.h"

namespace rux {

namespace {

t_class *g_class = nullptr;
// jed_make appends and jed_free removes, so the list holds no freed editor and its last entry is
// the newest.
std::vector<t_jed *> g_editors;  // alive, oldest first

constexpr t_fourcc kTextType = 0x54455854;  // 'TEXT'

// The two preferences: the font every new editor starts with.
t_symbol *g_fontname = nullptr;
double g_fontsize = 12;

// The fallback name is stored on first use and stays until a preference or an applied font
// replaces it.
t_symbol *default_fontname() { return g_fontname ? g_fontname : (g_fontname = gensym("Lucida Grande")); }

// Message results travel as pointers; going through intptr_t keeps the number's value and sign.
void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

t_rux_err pref_fontname_get(t_object *, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, default_fontname()); }

t_rux_err pref_fontname_set(t_object *, t_object *, long ac, t_atom *av) { return prefs_setfontname(&g_fontname, ac, av); }

// Kept as a float, read and written as a whole number.
t_rux_err pref_fontsize_get(t_object *, t_object *, long *ac, t_atom **av) { return prefs_givefontsize(g_fontsize, ac, av); }

t_rux_err pref_fontsize_set(t_object *, t_object *, long ac, t_atom *av) { return prefs_setfontsize(&g_fontsize, ac, av); }

void define_preferences() {
    static std::atomic<bool> defined{false};
    // The exchange lets exactly one caller through, so the preferences are defined once even if
    // two calls meet.
    if (defined.exchange(true)) return;
    preferences_define("jed_fontname", "symbol", "Text Editor Font", "font", "Font", 0, as_method(pref_fontname_get),
                       as_method(pref_fontname_set), PREFERENCES_FLAG_INVISIBLE);
    preferences_define("jed_fontsize", "float64", "Text Editor Font Size", nullptr, "Font", 0,
                       as_method(pref_fontsize_get), as_method(pref_fontsize_set), PREFERENCES_FLAG_INVISIBLE);
}

// ---- rectangles ----

using t_recthook = long (*)(t_object *, t_object *, t_rect *);

// The owner may answer for the editor's rectangle. A missing hook or an answer of 0 means it did
// not, and the caller goes on to the next source.
bool hook_rect(t_jed *x, const char *name, t_rect *r) {
    auto hook = reinterpret_cast<t_recthook>(jed_ownerhook(x, name));
    return hook && hook(x->owner, &x->ob, r) != 0;
}

// Asks the owner first, then the window, and last takes the stored rectangle. That one is built
// again from the fields at the end, since a hook that answered 0 may still have written to r.
t_rect read_rect(t_jed *x) {
    t_rect r{x->rect[0], x->rect[1], x->rect[2], x->rect[3]};
    if (hook_rect(x, "getrect", &r)) return r;
    t_rect w{};
    if (x->wind && object_method(x->wind, gensym("getrect"), &w)) return w;
    return {x->rect[0], x->rect[1], x->rect[2], x->rect[3]};
}

t_rux_err get_rect(t_jed *x, t_object *, long *ac, t_atom **av) { return attr_give_rect(ac, av, read_rect(x)); }

t_rux_err set_rect(t_jed *x, t_object *, long ac, t_atom *av) {
    double v[4];
    // Refused before anything is touched, so a bad list leaves the old rectangle.
    if (!prefs_takerect(ac, av, v)) return RUX_ERR_GENERIC;
    t_rect r{v[0], v[1], v[2], v[3]};
    // A container without a window (no display) does not take it either: the editor keeps it.
    if (hook_rect(x, "setrect", &r) || !x->wind || !object_method(x->wind, gensym("setrect"), &r))
        std::copy(v, v + 4, x->rect);
    return RUX_ERR_NONE;
}

t_rux_err get_windowrect(t_jed *x, t_object *, long *ac, t_atom **av) {
    t_rect r{};
    if (hook_rect(x, "getwindowrect", &r)) return attr_give_rect(ac, av, r);
    return attr_give_rect(ac, av, read_rect(x));
}

t_rux_err set_windowrect(t_jed *x, t_object *, long ac, t_atom *av) {
    double v[4];
    if (!prefs_takerect(ac, av, v)) return RUX_ERR_GENERIC;
    t_rect r{v[0], v[1], v[2], v[3]};
    // Unlike in set_rect, a rectangle the owner accepts here is not copied into the editor's own
    // fields.
    if (hook_rect(x, "setwindowrect", &r)) return RUX_ERR_NONE;
    if (!x->wind || !object_method(x->wind, gensym("setrect"), &r)) std::copy(v, v + 4, x->rect);
    return RUX_ERR_NONE;
}

// For a file of a real folder its full name, else the bare file name.
t_rux_err get_filepath(t_jed *x, t_object *, long *ac, t_atom **av) {
    t_symbol *name = x->filename ? x->filename : gensym("");
    if (x->path < 0 && name->name[0]) {
        char full[MAX_PATH_CHARS] = "";
        // If no full name can be made, the bare file name below is the answer. A new editor has
        // path 0 and an empty name, so it answers the empty symbol.
        if (path_topathname(static_cast<short>(x->path), name->name, full) == 0) return attr_give_sym(ac, av, gensym(full));
    }
    return attr_give_sym(ac, av, name);
}

// ---- messages ----

void *m_vis(t_jed *x) {
    // A window needs a name: an editor shown before anyone named it is untitled.
    if (!x->title || !x->title->name[0]) object_attr_setsym(x, gensym("title"), jwind_untitledname());
    if (x->wind) object_method(x->wind, gensym("vis"));
    // Any nonzero value means shown: m_invis tests only for 0.
    x->visible = static_cast<char>(0xFF);
    // The toolkit gives keyboard focus only to a component that is on screen, so this comes after
    // the window's "vis" and is skipped when no window appeared.
    if (x->editor && x->editor->isShowing()) x->editor->grabKeyboardFocus();
    return nullptr;
}

void *m_invis(t_jed *x) {
    // An editor already hidden is left alone, which lets jed_free call this without asking first.
    if (!x->visible) return nullptr;
    if (x->wind) object_method(x->wind, gensym("invis"));
    x->visible = 0;
    return nullptr;
}

// Writing the attribute shows or hides the window through the same two messages, instead of only
// changing the byte.
t_rux_err set_visible(t_jed *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    if (atom_getlong(av)) m_vis(x);
    else m_invis(x);
    return RUX_ERR_NONE;
}

void *m_filename(t_jed *x, const char *name, long path) {
    t_symbol *s = gensym(name ? name : "");
    x->filename = s;
    x->path = static_cast<short>(path);
    // The title follows the file name, and goes through the attribute so that its clients hear of
    // it.
    object_attr_setsym(x, gensym("title"), s);
    return nullptr;
}

using t_typelisthook = long (*)(t_object *, long *, t_fourcc **);
using t_defexthook = long (*)(t_object *, char *);
using t_deftypehook = long (*)(t_object *, t_fourcc *);

void *m_gettypelist(t_jed *x, long *count, t_fourcc **types) {
    if (auto hook = reinterpret_cast<t_typelisthook>(jed_ownerhook(x, "gettypelist"))) return answer(hook(&x->ob, count, types));
    // Without an owner's hook there is one type, in a newly allocated array that passes to the
    // caller. If the allocation fails the count goes back to 0, so the null array is not read.
    if (count) *count = 1;
    if (types) {
        *types = reinterpret_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
        if (*types) **types = kTextType;
        else if (count) *count = 0;
    }
    return nullptr;
}

void *m_getdefext(t_jed *x, char *ext) {
    if (auto hook = reinterpret_cast<t_defexthook>(jed_ownerhook(x, "getdefext"))) return answer(hook(&x->ob, ext));
    // Writes five bytes, the closing zero included, so the caller's buffer must hold at least
    // that.
    if (ext) std::strcpy(ext, ".txt");
    return nullptr;
}

void *m_getdeftype(t_jed *x, t_fourcc *type) {
    if (auto hook = reinterpret_cast<t_deftypehook>(jed_ownerhook(x, "getdeftype"))) return answer(hook(&x->ob, type));
    if (type) *type = kTextType;
    return nullptr;
}

void *m_getwind(t_jed *x, t_object **out) {
    if (out) *out = x->wind;
    return x->wind;
}

void *m_getcomponent(t_jed *x, juce::Component **out) {
    if (out) *out = x->frame;
    return x->frame;
}

using t_okclosehook = void (*)(t_object *, char *, short *);

void *m_okclose(t_jed *x, char *prompt, short *result) {
    // The default is written before the owner's hook runs, so the hook can see it and put its own
    // result in its place.
    if (result) *result = x->scratch ? 3 : 0;
    if (auto hook = reinterpret_cast<t_okclosehook>(jed_ownerhook(x, "okclose"))) hook(x->owner, prompt, result);
    return nullptr;
}

void *m_close(t_jed *x) {
    // Ends the editor itself: the class's free method, jed_free, runs from here. "wclose" instead
    // passes the request on to the window.
    object_free(x);
    return nullptr;
}

void *m_wclose(t_jed *x) {
    if (x->wind) return object_method(x->wind, gensym("close"));
    return nullptr;
}

void *m_fontinfochanged(t_jed *x) {
    // Takes the font from the attributes: an empty name becomes the default, a size of 0 or less
    // keeps the old one, and only the two lowest bits of the face are kept, so 7 becomes 3.
    t_symbol *name = object_attr_getsym(x, gensym("fontname"));
    const double size = object_attr_getfloat(x, gensym("fontsize"));
    x->fontname = name && name->name[0] ? name : default_fontname();
    if (size > 0) x->fontsize = size;
    x->fontface = static_cast<char>(object_attr_getlong(x, gensym("fontface")) & 3);
    jed_applyfont(x);
    return nullptr;
}

using t_edclosehook = void *(*)(t_object *, char **, long);

// The order matters: the owner gets the text while the editor component still exists, then the
// window goes, then the frame, and only then does the object leave the list and its registration.
void jed_free(t_jed *x) {
    m_invis(x);
    if (x->editor && jed_ownerhook(x, "edclose")) {
        long length = 0;
        if (char **h = jed_texthandle(x, &length)) {
            object_method(x->owner, gensym("edclose"), h, reinterpret_cast<void *>(static_cast<intptr_t>(length)));
            // The handle stays this function's property and is gone after the call, so an owner
            // must copy what it wants to keep.
            sysmem_freehandle(h);
        } else {
            error("jed_free: error allocating memory");
        }
    }
    if (x->wind) {
        t_object *wind = x->wind;
        // Cleared before the window is disposed of, so that a message reaching the editor
        // meanwhile finds no window to use.
        x->wind = nullptr;
        jwind_dispose(jwind_cast(wind));
    }
    // A window that still shows the frame lets go of it first.
    if (x->frame) {
        if (juce::Component *parent = x->frame->getParentComponent()) parent->removeChildComponent(x->frame);
        delete x->frame;
    }
    x->frame = nullptr;
    // The editor is part of the frame and went with it, so its pointer is only cleared, never
    // deleted on its own.
    x->editor = nullptr;
    g_editors.erase(std::remove(g_editors.begin(), g_editors.end(), x), g_editors.end());
    object_unregister(x);
}

void *jed_make(t_object *owner, long flags) {
    // Asks for the message manager without creating one: the components may be made only where the
    // toolkit already runs, and on its own thread.
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) {
        error("jed: a text window needs the user interface");
        return nullptr;
    }
    if (!g_class) jed_initclass();
    auto *x = static_cast<t_jed *>(object_alloc(g_class));
    if (!x) return nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    x->owner = owner;
    // The frame and the fields are filled before the window is made, because the window gets the
    // editor as its argument and must find it complete.
    x->frame = new JedFrameComponent(x);
    x->editor = &x->frame->editor();
    x->filename = gensym("");
    x->title = gensym("");
    x->path = 0;
    x->rect[0] = 0;
    x->rect[1] = 0;
    x->rect[2] = 640;
    x->rect[3] = 480;
    x->fontname = default_fontname();
    x->fontsize = g_fontsize;
    fontpanel_settargetfont(x->fontname, 0, x->fontsize, &x->ob);
    g_editors.push_back(x);
    t_atom a;
    atom_setobj(&a, x);
    x->wind = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
    jed_applyfont(x);
    // Bit 0 of the flags keeps the editor hidden. Showing comes last, since it needs the window
    // made above.
    if (!(flags & 1)) m_vis(x);
    return x;
}

}  // namespace

t_jed *jed_cast(t_object *x) {
    // The life check comes before the class is read, because a pointer to a freed object must not
    // be looked into.
    if (!x || !g_class || !object_isalive_valid(x) || object_class(x) != g_class) return nullptr;
    return reinterpret_cast<t_jed *>(x);
}

// An owner may go before its editor: its hooks are called only while it is alive.
t_method jed_ownerhook(t_jed *x, const char *name) {
    if (!x->owner || !object_isalive_valid(x->owner)) return nullptr;
    t_method m = zgetfn(x->owner, gensym(name));
    return m && m != nothing_method() ? m : nullptr;
}

void jed_applyfont(t_jed *x) {
    if (!x->editor) return;
    t_symbol *name = x->fontname ? x->fontname : default_fontname();
    // A face of 1 is bold, 2 italic and 3 both.
    const bool bold = x->fontface == 1 || x->fontface == 3;
    const bool italic = x->fontface == 2 || x->fontface == 3;
    // Only the drawn font is scaled: size 12 at a scale of 1.5 is drawn at 18, while 12 is what
    // the preference keeps. Storing the scaled size would make it grow with each new editor.
    const double size = x->fontsize * jgraphics_getfontscale();
    const juce::Font font = graphics::make_font(plat::juce_text(name->name), italic, bold, size);
    x->editor->setFont(font);
    // setFont alone serves text added later; this call changes what is already there.
    x->editor->applyFontToAllText(font);
    // The font applied last is the one new editors start with.
    g_fontname = name;
    g_fontsize = x->fontsize;
    preferences_setsym("jed_fontname", name);
    t_atom fontsize;
    atom_setfloat(&fontsize, x->fontsize);
    preferences_setatoms("jed_fontsize", 1, &fontsize);
}

void jed_initclass() {
    // Lets jed_make call this whenever the class is missing, and makes later calls harmless.
    if (g_class) return;
    define_preferences();
    t_class *c = class_new("jed", as_method(jed_make), as_method(jed_free), sizeof(t_jed), nullptr, A_CANT, 0);
    if (!c) return;
    auto field = [c](const char *name, const char *type, long flags, size_t offset, t_method set = nullptr) {
        class_addattr(c, attr_offset_new(name, gensym(type), flags, nullptr, set, static_cast<long>(offset)));
    };
    constexpr long kUserReadOnly = 0x200;
    field("wind", "object", kUserReadOnly, offsetof(t_jed, wind));
    field("filename", "symbol", 0, offsetof(t_jed, filename));
    field("title", "symbol", 0, offsetof(t_jed, title));
    field("dirty", "char", 0, offsetof(t_jed, dirty));
    field("visible", "char", 0, offsetof(t_jed, visible), as_method(set_visible));
    field("listwindow", "char", 0, offsetof(t_jed, visible));
    field("scratch", "char", 0, offsetof(t_jed, scratch));
    // These three have no field offset: their values are worked out by the getters on each read.
    class_addattr(c, attribute_new("filepath", gensym("symbol"), kUserReadOnly, as_method(get_filepath), nullptr));
    class_addattr(c, attribute_new("rect", gensym("float64"), 0, as_method(get_rect), as_method(set_rect)));
    class_addattr(c, attribute_new("windowrect", gensym("float64"), 0, as_method(get_windowrect), as_method(set_windowrect)));
    class_addmethod(c, as_method(m_filename), "filename", A_CANT, 0);
    class_addmethod(c, as_method(m_gettypelist), "gettypelist", A_CANT, 0);
    class_addmethod(c, as_method(m_getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, as_method(m_getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, as_method(m_getwind), "getwind", A_CANT, 0);
    class_addmethod(c, as_method(m_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, as_method(m_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, as_method(m_close), "close", A_CANT, 0);
    class_addmethod(c, as_method(m_wclose), "wclose", A_CANT, 0);
    class_addmethod(c, as_method(m_fontinfochanged), "fontinfochanged", A_CANT, 0);
    // The text, find and command methods and the font attributes are added before the class is
    // registered.
    jed_addtextmethods(c);
    jed_addfindmethods(c);
    jed_addcommands(c);
    fontpanel_addtargetattributes(c);
    class_register(gensym("nobox"), c);
    g_class = c;
}

std::string jed_text(t_object *editor) {
    t_jed *x = jed_cast(editor);
    return x && x->editor ? x->editor->getTextUtf8() : std::string();
}

t_object *jed_newest() { return g_editors.empty() ? nullptr : &g_editors.back()->ob; }

long jed_postunsaved() {
    long count = 0;
    // Walks a copy, so a change to the list during the loop, as a client's answer to the attribute
    // change could cause, does not upset the iteration.
    for (t_jed *x : std::vector<t_jed *>(g_editors)) {
        if (!x->dirty) continue;
        post("quit: changes to \"%s\" were not saved", x->title ? x->title->name : "");
        object_attr_setchar(&x->ob, gensym("dirty"), 0);
        ++count;
    }
    return count;
}

}  // namespace rux

using namespace rux;

// Calls the maker directly, so owner and flags arrive as plain C arguments and not as atoms.
extern "C" t_object *jed_new(t_object *owner, long flags) { return static_cast<t_object *>(jed_make(owner, flags)); }
