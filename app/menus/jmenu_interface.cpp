// The interface file: its "interface" entry read into commands, menus, the application's menu
// bar and the toolbars, then the accelerator table.
#include <cstdio>
#include <cstring>
#include <string>

#include "jmenu.h"
#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace {

using namespace rux;

bool has(t_dictionary *d, const std::string &key) { return dictionary_hasentry(d, gensym(key.c_str())) != 0; }

bool is_dictionary(const t_atom &a) {
    return a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("dictionary");
}

// The text of an object that answers "getptr" (a string object of the JSON reader), or null.
const char *object_text(t_object *o) {
    if (!o || !object_isalive_valid(o)) return nullptr;
    t_method getptr = object_getmethod(o, gensym("getptr"));
    if (!getptr || getptr == nothing_method()) return nullptr;
    return static_cast<const char *>(getptr(o));
}

// The symbol of a key that holds a symbol (or a text); false when it is missing or holds
// anything else.
bool symbol_value(t_dictionary *d, const char *key, t_symbol **out) {
    t_atom a;
    if (!has(d, key) || dictionary_getatom(d, gensym(key), &a) != RUX_ERR_NONE) return false;
    if (a.a_type == A_SYM && a.a_w.w_sym) {
        *out = a.a_w.w_sym;
        return true;
    }
    const char *text = a.a_type == A_OBJ ? object_text(a.a_w.w_obj) : nullptr;
    if (text) *out = gensym(text);
    return text != nullptr;
}

// A text key with its "_windows" variant, read when the plain key is missing or holds no
// symbol.
t_symbol *windows_text(t_dictionary *d, const char *key) {
    t_symbol *value = nullptr;
    if (symbol_value(d, key, &value)) return value;
    return jmenu_dictsym(d, (std::string(key) + "_windows").c_str(), gensym(""));
}

long windows_long(t_dictionary *d, const char *key) {
    t_atom_long v = 0;
    if (has(d, key))
        dictionary_getlong(d, gensym(key), &v);
    else
        dictionary_getlong(d, gensym((std::string(key) + "_windows").c_str()), &v);
    return v;
}

char navkey_of(t_dictionary *d) {
    t_symbol *s = jmenu_dictsym(d, "navkey", nullptr);
    return s ? s->name[0] : 0;
}

// One reading of an interface file: its name, for the lines that report what it lacks, and what
// it built.
struct Reading {
    const char *file;
    long commands = 0;
    long menus = 0;
};

void read_command(Reading &r, t_dictionary *d) {
    t_symbol *message = jmenu_dictsym(d, "message", nullptr);
    t_symbol *label = windows_text(d, "label");
    if (!message || !*message->name) {
        error("jmenu: %s: a command without \"message\" (label \"%s\") is skipped", r.file, label->name);
        return;
    }
    t_symbol *enummsg = jmenu_dictsym(d, "enummsg", gensym(""));
    t_symbol *enumtarget = jmenu_dictsym(d, "enumtarget", nullptr);
    if (*enummsg->name && (!enumtarget || !*enumtarget->name)) {
        error("jmenu: %s: %s: \"enummsg\" without \"enumtarget\", the command is skipped", r.file, message->name);
        return;
    }
    t_symbol *target = nullptr;
    if (!symbol_value(d, "target", &target)) target = gensym("rux");
    long attrc = 0;
    t_atom *attrv = nullptr;
    dictionary_getatoms(d, gensym("attributes"), &attrc, &attrv);
    jcommand_new(message, label, target, enumtarget ? enumtarget : gensym(""), enummsg,
                 jmenu_dictsym(d, "invmsg", gensym("")), windows_text(d, "invlabel"), windows_text(d, "shortcut"),
                 windows_long(d, "flags"), navkey_of(d), jmenu_dictsym(d, "icon", nullptr),
                 jmenu_dictsym(d, "downicon", nullptr), jmenu_dictsym(d, "caption", nullptr),
                 jmenu_dictsym(d, "downcaption", nullptr), jmenu_dictsym(d, "cluename", gensym("")), attrc, attrv);
    ++r.commands;
}

void read_menu(Reading &r, t_dictionary *d) {
    std::vector<t_atom> items = jmenu_dictlist(d, "commands");
    if (jmenu_new(jmenu_dictsym(d, "id", gensym("")), windows_text(d, "label"), jmenu_dictsym(d, "enabler", gensym("")),
              jmenu_dictsym(d, "icon", nullptr), jmenu_dictsym(d, "downicon", nullptr),
              jmenu_dictsym(d, "caption", nullptr), jmenu_dictsym(d, "downcaption", nullptr),
              jmenu_dictsym(d, "defaultcommand", gensym("")), navkey_of(d), static_cast<long>(items.size()),
              items.data()))
        ++r.menus;
}

// Calls f for every dictionary of the array under the key; other entries are skipped, and so is
// a key that holds no array, each said once.
template <class F>
void each_dictionary(const Reading &r, t_dictionary *d, const char *key, F f) {
    if (!has(d, key)) return;
    if (!dictionary_entryisatomarray(d, gensym(key))) {
        error("jmenu: %s: \"%s\" is not a list", r.file, key);
        return;
    }
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != RUX_ERR_NONE || !av) return;
    std::vector<t_atom> copy(av, av + ac);  // the entry's atoms, in case reading changes it
    long skipped = 0;
    for (const t_atom &a : copy) {
        if (is_dictionary(a))
            f(reinterpret_cast<t_dictionary *>(a.a_w.w_obj));
        else
            ++skipped;
    }
    if (skipped == 1)
        error("jmenu: %s: 1 entry of \"%s\" is not a dictionary and is skipped", r.file, key);
    else if (skipped > 1)
        error("jmenu: %s: %ld entries of \"%s\" are not dictionaries and are skipped", r.file, skipped, key);
}

}  // namespace

namespace rux {

t_symbol *jmenu_dictsym(t_dictionary *d, const char *key, t_symbol *absent) {
    if (!d || !has(d, key)) return absent;
    t_symbol *value = nullptr;
    return symbol_value(d, key, &value) ? value : gensym("");
}

std::vector<t_atom> jmenu_dictlist(t_dictionary *d, const char *base) {
    std::vector<t_atom> list;
    const std::string b = base;
    for (const std::string &key : {b + "_runtime", b + "_runtime_windows", b, b + "_windows"}) {
        if (!has(d, key)) continue;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(key.c_str()), &ac, &av) == RUX_ERR_NONE && av) list.assign(av, av + ac);
        break;
    }
    for (t_atom &a : list)
        if (a.a_type == A_OBJ)
            if (const char *text = object_text(a.a_w.w_obj)) atom_setsym(&a, gensym(text));
    return list;
}

}  // namespace rux

extern "C" {

RUX_API long jmenu_interface_fromfile(const char *filename, short path) {
    if (!filename) return -1;
    // Another file's commands and menus come after the application's, as they always have.
    jmenu_readinterface_now();
    char name[512];
    std::snprintf(name, sizeof(name), "%s", filename);
    // The suffix names the type when it is registered; otherwise the content decides.
    const t_fourcc types[2] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('T', 'E', 'X', 'T')};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, types, 2, 1) != 0) return -1;
    if (info.type != types[0] && info.type != types[1]) {
        error("jmenu: %s is not an interface file", name);
        return -1;
    }
    t_dictionary *file = nullptr;
    if (dictionary_read(name, path, &file) != RUX_ERR_NONE || !file) {
        error("jmenu: %s could not be read", name);
        return -1;
    }
    t_object *entry = nullptr;
    if (dictionary_getdictionary(file, gensym("interface"), &entry) != RUX_ERR_NONE || !entry) {
        error("jmenu: %s has no interface", name);
        object_free(file);
        return -1;
    }
    dictionary_chuckentry(file, gensym("interface"));
    object_free(file);
    auto *iface = reinterpret_cast<t_dictionary *>(entry);
    jmenu_init();
    jmenu_setinterface(iface);

    Reading r{name};
    each_dictionary(r, iface, "commands", [&r](t_dictionary *d) { read_command(r, d); });
    each_dictionary(r, iface, "menus", [&r](t_dictionary *d) { read_menu(r, d); });
    t_object *menubar = nullptr;
    if (dictionary_getdictionary(iface, gensym("menubar"), &menubar) == RUX_ERR_NONE && menubar)
        jmenubar_setapplication(
            jmenubar_fromdictionary(nullptr, reinterpret_cast<t_dictionary *>(menubar), "menus_runtime"));
    else if (has(iface, "menubar"))
        error("jmenu: %s: \"menubar\" is not a dictionary", name);
    each_dictionary(r, iface, "toolbars", [](t_dictionary *d) { toolbar_fromdictionary(d); });
    jmenu_buildaccelerators();
    if (r.commands == 0 && r.menus == 0) {
        error("jmenu: %s builds no commands and no menus", name);
        return -1;
    }
    return 0;
}

}  // extern "C"
