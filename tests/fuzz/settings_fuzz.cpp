// Fuzz target: the files the runtime reads from the user's settings and the text another program
// leaves on the clipboard. The first line of the input names the reader, the rest is what it reads:
//
//   prefs         the preferences file, read as at start-up
//   defaults      the user's defaults file, read as at start-up
//   skin          a named set of defaults, loaded as the defaults store's "loadskin" loads one
//   proto         a prototype of the newer form (JSON), read and applied to an object box
//   protobin      a prototype of an older form (patcher text), read as a binbuf
//   interface     an interface file (commands, menus, menu bar, toolbars), read into a
//                 dictionary and taken apart by the functions the menu layer reads it with
//   paste         clipboard text pasted into an unlocked patcher through its controller, also
//   pasteat       at a point, and in place of a box; the clipboard object is asked about it
//   pastereplace  first
//
// Every file lies in the target's private folder: the application-data and cache folders are
// set inside it before the runtime starts, so neither the start nor any input reads or writes
// the user's own settings. After each input the control object's preferences and the defaults
// store are put back as they were at the start (values, and no attribute added), the patcher is
// freed, and no patcher or registered object may be left.
//
// The interface file is read by the menu layer once per run: reading it again keeps what the
// first read made (a command of the same name stays alive beside its replacement), so the target
// reads it through the layer's own parsing functions instead of building the registries.
//
// Text that makes objects (a pasted patcher, an applied prototype) is left out when one of its
// words could read, write or open a file, a window or a dialog, or names what the runtime has
// bound to a symbol (the control object "rux", the defaults store "defs"): a pasted older patcher
// text is evaluated message by message, and may address anything bound; its "pop" with a number
// shows the patcher it ends in a window. Backslashes are left out
// as well (an escape could spell such a word after the filter), and a compressed block is
// judged by the text it holds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_clipboard.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_jpatchercontroller.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "rux_notify.h"
#include "rux_prototypes.h"
#include "app/menus/jmenu.h"
#include "patcher/editing/clipboard.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/objectbox/patchertext.h"
#include "platform/display/plat_clipboard.h"
#include "platform/plat_file.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "system/preferences/defaults.h"
#include "system/preferences/preferences.h"
#include "system/preferences/prototypes.h"

namespace {

// ---- the attributes of an object as they were, and putting them back

// Equal numbers, or both no number.
bool same_float(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_atoms(const std::vector<t_atom> &a, const std::vector<t_atom> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].a_type != b[i].a_type) return false;
        if (a[i].a_type == A_FLOAT ? !same_float(a[i].a_w.w_float, b[i].a_w.w_float)
                                   : a[i].a_type == A_LONG ? a[i].a_w.w_long != b[i].a_w.w_long
                                                           : a[i].a_w.w_obj != b[i].a_w.w_obj)
            return false;
    }
    return true;
}

std::vector<t_symbol *> attribute_names(t_object *x) {
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> out;
    if (object_attr_getnames(x, &n, &names) == RUX_ERR_NONE && names) out.assign(names, names + n);
    sysmem_freeptr(names);
    return out;
}

bool value_of(t_object *x, t_symbol *name, std::vector<t_atom> *out) {
    long ac = 0;
    t_atom *av = nullptr;
    out->clear();
    const bool got = object_attr_getvalueof(x, name, &ac, &av) == RUX_ERR_NONE;
    if (got && av) out->assign(av, av + ac);
    sysmem_freeptr(av);
    return got;
}

// Whether the attribute is written to its file (the state of the run is not).
bool saved(t_object *x, t_symbol *name) {
    t_atom a;
    t_object *attr = object_attr_get(x, name);
    return attr && rux::attr_meta_first(attr, gensym("save"), &a) && atom_getlong(&a);
}

// The values of an object's attributes that hold numbers and symbols (those holding objects
// belong to the run: the active window), optionally only of those that are saved.
class Snapshot {
public:
    void take(t_object *x, bool saved_only) {
        x_ = x;
        values_.clear();
        names_.clear();
        for (t_symbol *name : attribute_names(x)) {
            names_.insert(name);
            if (saved_only && !saved(x, name)) continue;
            std::vector<t_atom> v;
            if (!value_of(x, name, &v)) continue;
            if (std::any_of(v.begin(), v.end(), [](const t_atom &a) { return a.a_type == A_OBJ; })) continue;
            values_[name] = v;
        }
    }
    // Removes the attributes added since and sets back every value that changed.
    void restore() {
        if (!x_) return;
        for (t_symbol *name : attribute_names(x_))
            if (!names_.count(name)) object_deleteattr(x_, name);
        for (auto &[name, was] : values_) {
            std::vector<t_atom> now;
            if (value_of(x_, name, &now) && same_atoms(now, was)) continue;
            object_attr_setvalueof(x_, name, static_cast<long>(was.size()), was.data());
        }
    }
    // Aborts naming the first attribute that is not as it was.
    void check(const char *what) const {
        if (!x_) return;
        for (t_symbol *name : attribute_names(x_))
            if (!names_.count(name)) {
                std::fprintf(stderr, "%s: the attribute %s was left behind\n", what, name->name);
                std::abort();
            }
        for (auto &[name, was] : values_) {
            std::vector<t_atom> now;
            if (value_of(x_, name, &now) && same_atoms(now, was)) continue;
            std::fprintf(stderr, "%s: %s is not as it was\n", what, name->name);
            std::abort();
        }
    }

private:
    t_object *x_ = nullptr;
    std::set<t_symbol *> names_;
    std::map<t_symbol *, std::vector<t_atom>> values_;
};

Snapshot g_preferences;
Snapshot g_defaults;

// ---- files

bool write_at(const std::string &full, const std::string &text) {
    FILE *f = std::fopen(full.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool make_folder(const std::string &full) { return plat::folder_create(full) == 0; }

std::string preferences_folder() {
    short path = 0;
    if (rux::preferences_getpath("", true, &path) != 0) return std::string();
    return rux::preferences_foldername("");
}

// ---- patchers

// An object box, a message box and a cord between them, unlocked.
const char kPatcher[] =
    R"({"patcher":{"rect":[100,100,400,300],"boxes":[)"
    R"({"box":{"ruxclass":"newobj","text":"+ 1","id":"a","numinlets":2,"numoutlets":1,"patching_rect":[20,80,40,22]}},)"
    R"({"box":{"ruxclass":"message","text":"3 4","id":"m","numinlets":2,"numoutlets":1,"patching_rect":[20,20,60,22]}}],)"
    R"("lines":[{"patchline":{"source":["m",0],"destination":["a",0]}}]}})";

rux::t_jpatcher *small_patcher() {
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(kPatcher, sizeof(kPatcher) - 1));
    if (p) object_attr_setlong(&p->ob, gensym("locked"), 0);
    return p;
}

// ---- the filter of text that makes objects

bool word_char(unsigned char c) { return c > ' ' && !std::strchr("\"{}[],:;", c); }

bool words_are_harmless(const std::string &text) {
    if (text.find('\\') != std::string::npos) return false;
    // The older patcher text's header addresses the control object with its version; nothing else
    // may address it.
    std::string t = text;
    for (size_t at; (at = t.find("rux v2;")) != std::string::npos;) t.erase(at, 7);
    std::string previous;
    for (size_t at = 0; at < t.size();) {
        while (at < t.size() && !word_char(static_cast<unsigned char>(t[at]))) ++at;
        size_t end = at;
        while (end < t.size() && word_char(static_cast<unsigned char>(t[end]))) ++end;
        if (end > at) {
            const std::string word = t.substr(at, end - at);
            if (ruxfuzz::reaches_outside(word.c_str())) return false;
            // "pop" with a number other than 0 shows the patcher it ends in a window.
            if (previous == "pop" && word != "0" && word.find_first_not_of("0123456789.+-eE") == std::string::npos)
                return false;
            previous = word;
            // The loader's own receivers ("#N", "#P" ...) build the patcher the text describes.
            if (word[0] != '#') {
                t_atom a;
                atom_setsym(&a, gensym(word.c_str()));
                if (ruxfuzz::names_bound_thing(a)) return false;
            }
        }
        at = end;
    }
    return true;
}

bool makes_harmless_objects(const std::string &text) {
    if (!words_are_harmless(text)) return false;
    std::string plain;
    if (rux::patchertext_unwrap(text.data(), static_cast<long>(text.size()), &plain) != rux::t_unwrap::none)
        return words_are_harmless(plain);
    return true;
}

// ---- the readers

void read_preferences(const std::string &text) {
    const std::string folder = preferences_folder();
    if (folder.empty() || !write_at(folder + "/ruxpreferences.ruxpref", text)) return;
    rux::preferences_readfile();
    t_atom a;
    preferences_getatomforkey(gensym("export_dpi"), &a);
    g_preferences.restore();
}

void read_defaults(const std::string &text) {
    const std::string folder = preferences_folder();
    if (folder.empty() || !write_at(folder + "/defaults.ruxdefaults", text)) return;
    rux::defaults_init();
    g_defaults.restore();
    rux::defaults_setchanged(false);
}

void read_skin(const std::string &text) {
    if (!write_at(ruxfuzz::folder().name + "/support/default-settings/fuzz.ruxdefaults", text)) return;
    t_atom name;
    atom_setsym(&name, gensym("fuzz"));
    typedmess(rux::defaults_get(), gensym("loadskin"), 1, &name);
    g_defaults.restore();
    rux::defaults_setchanged(false);
}

// The class of the object box "a" ("+ 1"), whose prototypes are applied to it.
const char kProtoClass[] = "+";

void read_prototype(const std::string &text) {
    if (!makes_harmless_objects(text)) return;
    if (!write_at(ruxfuzz::folder().name + "/protos/" + kProtoClass + "/fuzz.ruxproto", text)) return;
    t_dictionary *d = nullptr;
    if (prototype_readdictionary(gensym(kProtoClass), gensym("fuzz"), &d) == RUX_ERR_NONE && d) object_free(d);
    rux::t_jpatcher *p = small_patcher();
    if (!p) return;
    if (t_jbox *box = rux::jpatcher_boxwithid(p, gensym("a")))
        rux::jpatchercontroller_applyprototype(&box->header, reinterpret_cast<rux::t_jpatchercontroller *>(p->controller),
                                               gensym("fuzz"));
    object_free(p);
}

void read_prototype_text(const std::string &text) {
    if (!write_at(ruxfuzz::folder().name + "/protos/" + kProtoClass + "/old.txt", text)) return;
    t_binbuf *b = nullptr;
    if (prototype_readbinbuf(gensym(kProtoClass), gensym("old"), &b) == RUX_ERR_NONE && b) {
        t_handle h = sysmem_newhandle(0);
        t_ptr_size size = 0;
        if (h) binbuf_totext(b, h, &size);
        if (h) sysmem_freehandle(h);
    }
    if (b) freeobject(reinterpret_cast<t_object *>(b));
}

// A command, a menu, a menu bar and a toolbar read as the menu layer reads them.
void parse_command(t_dictionary *d) {
    for (const char *key : {"message", "enummsg", "enumtarget", "invmsg", "icon", "downicon", "caption",
                            "downcaption", "cluename", "target", "label", "label_windows", "invlabel",
                            "invlabel_windows", "shortcut_windows"})
        rux::jmenu_dictsym(d, key, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(d, gensym("attributes"), &ac, &av);
    t_atom_long flags = 0;
    dictionary_getlong(d, gensym("flags"), &flags);
    t_symbol *navkey = rux::jmenu_dictsym(d, "navkey", nullptr);
    t_symbol *label = rux::jmenu_dictsym(d, "label", gensym(""));
    t_symbol *shortcut = rux::jmenu_dictsym(d, "shortcut", nullptr);
    if (!shortcut) shortcut = rux::jmenu_dictsym(d, "shortcut_windows", gensym(""));
    t_jmenukey key{};
    jcommand_parseshortcut(shortcut, &key);
    char text[512];
    jmenu_itemtext(text, sizeof(text), label->name, navkey ? navkey->name[0] : 0, &key);
    if (key.kind == 1) rux::jmenu_vkeyscan(static_cast<unsigned char>(key.key));
}

void parse_menu(t_dictionary *d) {
    for (const char *key : {"id", "label", "label_windows", "enabler", "icon", "downicon", "caption", "downcaption",
                            "defaultcommand", "navkey"})
        rux::jmenu_dictsym(d, key, nullptr);
    rux::jmenu_dictlist(d, "commands");
}

template <class F>
void each_dictionary(t_dictionary *d, const char *key, F f) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != RUX_ERR_NONE || !av) return;
    std::vector<t_atom> copy(av, av + ac);
    for (const t_atom &a : copy)
        if (a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("dictionary"))
            f(reinterpret_cast<t_dictionary *>(a.a_w.w_obj));
}

void read_interface(const std::string &text) {
    if (!ruxfuzz::write_file("ruxinterface.json", reinterpret_cast<const uint8_t *>(text.data()), text.size())) return;
    t_dictionary *file = nullptr;
    if (dictionary_read("ruxinterface.json", ruxfuzz::folder().path, &file) != RUX_ERR_NONE || !file) return;
    t_object *entry = nullptr;
    if (dictionary_getdictionary(file, gensym("interface"), &entry) == RUX_ERR_NONE && entry) {
        auto *iface = reinterpret_cast<t_dictionary *>(entry);
        each_dictionary(iface, "commands", parse_command);
        each_dictionary(iface, "menus", parse_menu);
        each_dictionary(iface, "toolbars", [](t_dictionary *d) {
            rux::jmenu_dictsym(d, "id", gensym(""));
            rux::jmenu_dictlist(d, "commands");
        });
        t_object *menubar = nullptr;
        if (dictionary_getdictionary(iface, gensym("menubar"), &menubar) == RUX_ERR_NONE && menubar)
            if (t_jmenubar *bar =
                    jmenubar_fromdictionary(nullptr, reinterpret_cast<t_dictionary *>(menubar), "menus_runtime"))
                object_free(bar);
    }
    object_free(file);
}

plat::MemoryClipboard &board() {
    static plat::MemoryClipboard *b = new plat::MemoryClipboard;
    return *b;
}

void ask_the_clipboard() {
    t_object *clip = rux::clipboard_make();
    if (!clip) return;
    object_method(clip, gensym("objectcount"));
    for (long type : {rux::CLIPBOARD_TEXT, rux::CLIPBOARD_LEGACY, rux::CLIPBOARD_PATCHER, rux::CLIPBOARD_ATTRIBUTES}) {
        object_method(clip, gensym("hasdatatype"), reinterpret_cast<void *>(type));
        object_method(clip, gensym("getdatasize"), reinterpret_cast<void *>(type));
    }
    if (t_handle h = sysmem_newhandle(0)) {
        object_method(clip, gensym("getcopytext"), h);
        sysmem_freehandle(h);
    }
    clipboard_getdatatypes();
    object_free(clip);
}

enum class Paste { menu, at, replace };

void paste(const std::string &text, Paste how) {
    if (!makes_harmless_objects(text)) return;
    if (!board().setText(text)) return;
    ask_the_clipboard();
    rux::t_jpatcher *p = small_patcher();
    if (!p) return;
    t_object *controller = p->controller;
    switch (how) {
    case Paste::menu:
        jpatchercontroller_paste(controller);
        jpatchercontroller_paste(controller);  // the second one steps on
        break;
    case Paste::at: {
        long out = 0;
        jpatchercontroller_pasteat(250, 120, controller, &out);
        break;
    }
    case Paste::replace: {
        t_atom id;
        atom_setsym(&id, gensym("a"));
        object_method(controller, gensym("pastereplace"), gensym("pastereplace"), reinterpret_cast<void *>(1L), &id);
        break;
    }
    }
    object_free(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    unsetenv("DISPLAY");
    ruxfuzz::start();
    const std::string mine = ruxfuzz::folder().name;
    if (mine.empty()) std::abort();
    for (const char *sub : {"/config", "/cache", "/support", "/support/default-settings", "/protos",
                            "/protos/+"})
        if (!make_folder(mine + sub)) std::abort();
    setenv("XDG_CONFIG_HOME", (mine + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (mine + "/cache").c_str(), 1);

    // The prototypes of one class, indexed once: the inputs replace the files' contents.
    write_at(mine + "/protos/+/fuzz.ruxproto", "{}");
    write_at(mine + "/protos/+/old.txt", "");
    rux::prototypes_index(rux::pathtable_idfor(mine + "/protos"));
    if (!prototype_exists(gensym(kProtoClass), gensym("fuzz")) || !prototype_exists(gensym(kProtoClass), gensym("old"))) {
        std::fprintf(stderr, "the prototypes of %s/protos were not indexed\n", mine.c_str());
        std::abort();
    }
    // The named sets of defaults are found through the search path.
    path_addpath(rux::pathtable_idfor(mine + "/support"), 1, 0);
    rux::defaults_forgetfolders();

    plat::clipboard_setbackend(&board());
    rux::preferences_readfile();  // no file yet: the defaults
    g_preferences.take(rux::rux_control(), true);
    g_defaults.take(rux::defaults_get(), false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t eol = input.find('\n');
    if (eol == std::string::npos) return 0;
    const std::string reader = input.substr(0, eol);
    const std::string text = input.substr(eol + 1);
    const ruxfuzz::Leftovers leftovers;
    if (reader == "prefs") read_preferences(text);
    else if (reader == "defaults") read_defaults(text);
    else if (reader == "skin") read_skin(text);
    else if (reader == "proto") read_prototype(text);
    else if (reader == "protobin") read_prototype_text(text);
    else if (reader == "interface") read_interface(text);
    else if (reader == "paste") paste(text, Paste::menu);
    else if (reader == "pasteat") paste(text, Paste::at);
    else if (reader == "pastereplace") paste(text, Paste::replace);
    else return 0;
    rux::console_pending_clear();
    leftovers.check();
    g_preferences.check("preferences");
    g_defaults.check("defaults");
    return 0;
}
