// The defaults that are kept in files: the definitions of the folder "default-definitions",
// the user's changes in "defaults.ruxdefaults" (read at start-up, written at quit when a default
// changed), named sets of defaults in "default-settings", and the definition file of a class.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_json.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_jmenu.h"
#include "defaults.h"
#include "preferences.h"
#include "tools/jdialog.h"

namespace {

const char kDefaultsFile[] = "defaults.ruxdefaults";

// The dictionary read from the defaults file, owned here. g_loaded is the entry found within it
// and is never freed on its own.
t_dictionary *g_file = nullptr;
t_dictionary *g_loaded = nullptr;

// Remembers one search by name. A failed search is remembered as well, so a missing folder is not
// searched for at each use; path means something only while found is true.
struct Folder {
    bool looked = false;
    bool found = false;
    short path = 0;
    bool find(const char *name) {
        if (!looked) {
            looked = true;
            found = path_sysnameinpath(name, &path) == 0;
        }
        return found;
    }
};
Folder g_definitions;
Folder g_settings;

// Turns a missing key into the empty symbol, so callers need no null test; label_for, for one,
// keeps an empty label empty instead of adding the class name to it.
t_symbol *sym_or_empty(t_dictionary *d, const char *key) {
    t_symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == RUX_ERR_NONE && s ? s : gensym("");
}

// The pointer is tested before its class name is asked for, so an atom with a null object simply
// counts as no dictionary.
bool is_dictionary(const t_atom &a) {
    return a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("dictionary");
}

// One definition: class and attribute required; the default (an object default is cloned by
// the store), label, style and enumerated values.
void define_one(t_dictionary *def) {
    t_symbol *classname = nullptr, *attrname = nullptr;
    if (dictionary_getsym(def, gensym("class"), &classname) != RUX_ERR_NONE ||
        dictionary_getsym(def, gensym("attr"), &attrname) != RUX_ERR_NONE)
        return;
    t_atom value;
    // An entry without a default is skipped whole: the store has no attribute without a value.
    if (dictionary_getatom(def, gensym("default"), &value) != RUX_ERR_NONE) return;
    long enumc = 0;
    t_atom *enumv = nullptr;
    dictionary_getatoms(def, gensym("enumvals"), &enumc, &enumv);
    // The null category makes defaults_makeattr derive one from the class. The enumerated values
    // are optional, as it files them only for a positive count.
    rux::defaults_makeattr(classname, attrname, sym_or_empty(def, "label"), sym_or_empty(def, "style"), nullptr,
                           enumc, enumv, &value);
}

// Compares without regard to case and wants at least one character before the suffix:
// "a.RUXDEFINES" has 12 characters against 11, so the comparison starts at index 1 and matches,
// while a file named just ".ruxdefines" does not.
bool has_suffix(const char *name, const char *suffix) {
    size_t n = std::strlen(name), k = std::strlen(suffix);
    return n > k && strcasecmp(name + n - k, suffix) == 0;
}

void read_definitions_file(short path, const char *name) {
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != RUX_ERR_NONE || !d) return;
    t_object *list = nullptr;
    if (dictionary_getatomarray(d, gensym("definitions"), &list) == RUX_ERR_NONE && list) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(list), &ac, &av);
        // Elements that are not dictionaries are passed over, and the rest of the list is still
        // read.
        for (long i = 0; i < ac; ++i)
            if (is_dictionary(av[i])) define_one(reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj));
    }
    // Frees the definitions along with the file's dictionary. The store keeps its own clones of
    // object defaults, so its attributes do not point into this one.
    object_free(d);
}

void read_definitions() {
    if (!g_definitions.find("default-definitions")) return;
    t_folderiter *iter = path_openfolder(g_definitions.path);
    if (!iter) return;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    // Names are copied because the buffer is reused for each file, and the files are read only
    // after the folder has been closed.
    std::vector<std::string> files;
    // Definition files are JSON documents whether or not their suffix is registered.
    while (path_foldernextfile(iter, &type, name, 0))
        if (type == FOURCC('J', 'S', 'O', 'N') || has_suffix(name, ".ruxdefines")) files.push_back(name);
    path_closefolder(iter);
    for (const std::string &f : files) read_definitions_file(g_definitions.path, f.c_str());
}

void forget_loaded() {
    if (g_file) object_free(g_file);
    g_file = nullptr;
    g_loaded = nullptr;
}

// The text of a dictionary as JSON, or an empty string when there is no writer or no output.
std::string json_text(t_dictionary *d) {
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer) return std::string();
    t_handle text = nullptr;
    object_method(writer, gensym("writedictionary"), d);
    object_method(writer, gensym("getoutput"), &text);
    // Detaching must come before the writer is freed: the handle then belongs to this function,
    // which copies the text and frees it.
    object_method(writer, gensym("detachoutput"), 1L);
    object_free(writer);
    if (!text) return std::string();
    std::string out(*text);
    sysmem_freehandle(text);
    return out;
}

// The first argument names the set: "dark" reads "dark.ruxdefaults" from the settings folder.
void *m_loadskin(t_object *store, t_symbol *s, long argc, t_atom *argv) {
    t_symbol *name = argc > 0 && argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym("");
    if (!g_settings.find("default-settings")) return nullptr;
    std::string file = std::string(name->name) + ".ruxdefaults";
    t_dictionary *d = nullptr, *entry = nullptr;
    // The changed flag is not cleared afterwards, unlike in defaults_init, so values that go
    // through default_set here count as a change and are written at quit.
    rux::object_readattributesfile(g_settings.path, file.c_str(), store, gensym("defaults"), &d, &entry);
    if (d) object_free(d);
    return nullptr;
}

void *m_saveskin(t_object *store) {
    if (!g_settings.find("default-settings")) return nullptr;
    char *text = nullptr;
    if (!jdialog_showtext("Settings Filename", "untitled", 0, &text) || !text) return nullptr;
    // The dialog's text lives in its own buffer until the next dialog: it is not freed here.
    std::string file = std::string(text) + ".ruxdefaults";
    rux::object_writeattributesfile(1, file.c_str(), gensym("defaults"), store, g_settings.path);
    // The new file is one more choice for "loadskin", so that command's menu state has to be
    // worked out again.
    jmenu_command_invalidate(gensym("loadskin"), nullptr, nullptr);
    return nullptr;
}

// Handed through hashtab_funall to dump_one. The array is borrowed: m_dumpclass makes it and gives
// it to the dictionary it writes.
struct DumpContext {
    t_symbol *classname;
    t_atomarray *definitions;
};

// Called for each entry of the class's attribute table, where the key is the attribute's name and
// the value the attribute object. Adds one definition in the form that define_one reads back;
// attributes without a "defaultname" add none.
void *dump_one(t_hashtab_entry *e, DumpContext *dc) {
    t_object *attr = e->value;
    if (!attr || !object_attr_get(attr, gensym("defaultname"))) return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(attr, gensym("defaultname"), &ac, &av) != RUX_ERR_NONE || ac < 1) {
        sysmem_freeptr(av);
        return nullptr;
    }
    t_dictionary *def = dictionary_new();
    if (!def) {
        sysmem_freeptr(av);
        return nullptr;
    }
    // The default is written as an atom array even when it has one atom. The array holds its own
    // copy, so the atoms read above are freed right after.
    dictionary_appendatomarray(def, gensym("default"), reinterpret_cast<t_object *>(atomarray_new(ac, av)));
    sysmem_freeptr(av);
    dictionary_appendsym(def, gensym("class"), dc->classname);
    dictionary_appendsym(def, gensym("attr"), e->key);
    dictionary_appendsym(def, gensym("label"), object_attr_getsym(attr, gensym("label")));
    t_symbol *style = object_attr_getsym(attr, gensym("style"));
    if (style && style->name[0]) dictionary_appendsym(def, gensym("style"), style);
    long ec = 0;
    t_atom *ev = nullptr;
    if (object_attr_get(attr, gensym("enumvals")) &&
        object_attr_getvalueof(attr, gensym("enumvals"), &ec, &ev) == RUX_ERR_NONE && ec > 0)
        dictionary_appendatoms(def, gensym("enumvals"), ec, ev);
    sysmem_freeptr(ev);
    t_atom a;
    atom_setobj(&a, def);
    // The definition now belongs to the array and is released with it, so it is not freed here.
    atomarray_appendatom(dc->definitions, &a);
    return nullptr;
}

// Writes the definition file of one class: "slider" gives "slider.ruxdefines" in the definitions
// folder, looked up in the "box" name space when none is given.
void *m_dumpclass(t_object *, t_symbol *classname, t_symbol *name_space) {
    if (!classname) return nullptr;
    if (!name_space || !name_space->name[0]) name_space = gensym("box");
    t_class *c = class_findbyname(name_space, classname);
    if (!c) return nullptr;
    // An earlier failed search is dropped and made again, so a folder created during the run is
    // found without defaults_forgetfolders.
    if (!g_definitions.found) {
        g_definitions.looked = false;
        if (!g_definitions.find("default-definitions")) {
            error("defaults dump: no default-definitions folder");
            return nullptr;
        }
    }
    t_dictionary *d = dictionary_new();
    t_atomarray *list = atomarray_new(0, nullptr);
    if (!d || !list) {
        if (d) object_free(d);
        if (list) object_free(list);
        return nullptr;
    }
    DumpContext dc{classname, list};
    if (c->attributes) hashtab_funall(c->attributes, reinterpret_cast<t_method>(dump_one), &dc);
    // From here the dictionary owns the list, so freeing the dictionary below frees both. Before
    // this point each has to be freed by itself, as in the failure branch above.
    dictionary_appendatomarray(d, gensym("definitions"), reinterpret_cast<t_object *>(list));
    std::string text = json_text(d);
    object_free(d);
    std::string file = std::string(classname->name) + ".ruxdefines";
    if (int err = rux::preferences_replacefile(g_definitions.path, file.c_str(), text))
        error("error %d writing %s: %s", err, file.c_str(), std::strerror(err));
    return nullptr;
}

}  // namespace

namespace rux {

void defaults_addfilemethods(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(m_loadskin), "loadskin", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_saveskin), "saveskin", 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_dumpclass), "dumpclass", A_SYM, A_DEFSYM, 0);
}

// The order matters: the definitions create the attributes and their built-in values, and the
// user's file then sets values on them. Without a preferences folder the built-in values stand.
void defaults_init() {
    t_object *store = defaults_get();
    if (!store) return;
    read_definitions();
    t_object *table = nullptr;
    object_obex_lookup(store, gensym("attributes"), &table);
    if (table) hashtab_readonly(reinterpret_cast<t_hashtab *>(table), 1);
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return;
    // A repeated start-up would otherwise lose the earlier dictionary when both pointers are
    // overwritten by the read.
    forget_loaded();
    object_readattributesfile(folder, kDefaultsFile, store, gensym("defaults"), &g_file, &g_loaded,
                              ATTRFILE_KEEPUNREADABLE);
    // Values read back are no change of this run.
    defaults_setchanged(false);
}

void defaults_forgetfolders() {
    g_definitions = Folder();
    g_settings = Folder();
}

short defaults_write() {
    // The binding of "defs" is tested first because defaults_get would make a store, and quitting
    // should not create one just to find nothing to write.
    t_object *store = gensym("defs")->thing ? defaults_get() : nullptr;
    // Having nothing to write counts as success, so 0 does not tell whether a file was written.
    if (!store || !defaults_changed()) return 0;
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return -1;
    long err = object_writeattributesfile(3, kDefaultsFile, gensym("defaults"), store, folder);
    // The dictionary read at start-up is released whether or not the write succeeded; the result
    // is taken from err alone.
    forget_loaded();
    return err ? -1 : 0;
}

}  // namespace rux
