// The clue store: the two-level table (clue class, then element id) read from "ruxclues.json",
// and the entry points that look clues up and show them.
#include <string>
#include <unordered_map>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "kernel/objects/deferred_read.h"
#include "tools/clue/jclue.h"
#include "tools/clue/jclue_internal.h"

namespace rux {

namespace {

struct Clue {
    t_symbol *title;
    t_symbol *text;
};

using ElementTable = std::unordered_map<t_symbol *, Clue>;
// A clue class read again replaces the earlier one whole; a record stored again under the same
// id replaces the earlier record. Both are held by value, so nothing replaced is left behind.
std::unordered_map<t_symbol *, ElementTable> &table() {
    static auto *t = new std::unordered_map<t_symbol *, ElementTable>;
    return *t;
}

// The program's clue file, found at start and read when a clue is first looked up: nothing needs
// clues before then, and a program that shows none never reads it.
const char kClueFile[] = "ruxclues.json";
rux::DeferredRead g_programfile;

long read_file(short path, const char *name);

void read_deferred() {
    g_programfile.settle([](short path) { read_file(path, kClueFile); });
}

ClueShown g_shown;
ClueElement g_element;
long g_highlight = 0;

bool is_dictionary(const t_atom &a) {
    return a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("dictionary");
}

// The members of an array entry (owned by the dictionary); a lone dictionary counts as one.
void array_items(t_dictionary *d, t_symbol *key, long *ac, t_atom **av, t_atom *single) {
    *ac = 0;
    *av = nullptr;
    t_object *array = nullptr;
    if (dictionary_getatomarray(d, key, &array) == RUX_ERR_NONE && array) {
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(array), ac, av);
    } else if (dictionary_getatom(d, key, single) == RUX_ERR_NONE && is_dictionary(*single)) {
        *ac = 1;
        *av = single;
    }
}

t_symbol *symbol_entry(t_dictionary *d, t_symbol *key) {
    t_atom a;
    if (dictionary_getatom(d, key, &a) == RUX_ERR_NONE && a.a_type == A_SYM) return a.a_w.w_sym;
    return gensym("");
}

void read_class(t_dictionary *def) {
    static t_symbol *const sym_class = gensym("class");
    static t_symbol *const sym_elements = gensym("elements");
    static t_symbol *const sym_id = gensym("id");
    static t_symbol *const sym_head = gensym("head");
    static t_symbol *const sym_text = gensym("text");
    ElementTable &elements = table()[symbol_entry(def, sym_class)];
    elements.clear();
    long ac = 0;
    t_atom *av = nullptr;
    t_atom single;
    array_items(def, sym_elements, &ac, &av, &single);
    for (long i = 0; i < ac; ++i) {
        if (!is_dictionary(av[i])) continue;
        auto *element = reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj);
        t_atom id;
        if (dictionary_getatom(element, sym_id, &id) != RUX_ERR_NONE) continue;
        t_symbol *key = id.a_type == A_SYM ? id.a_w.w_sym : gensym("");
        elements[key] = Clue{symbol_entry(element, sym_head), symbol_entry(element, sym_text)};
    }
}

const Clue *find(t_symbol *cls, t_symbol *element) {
    read_deferred();
    auto c = table().find(cls);
    if (c == table().end()) return nullptr;
    auto e = c->second.find(element);
    return e == c->second.end() ? nullptr : &e->second;
}

long read_file(short path, const char *name) {
    char file[512];
    std::snprintf(file, sizeof(file), "%s", name ? name : "");
    t_fileinfo info{};
    if (path_extendedfileinfo(file, path, &info, nullptr, 0, 0) != 0) return -1;
    t_dictionary *d = nullptr;
    const long err = dictionary_read(file, path, &d);
    if (err != RUX_ERR_NONE || !d) return err ? err : -1;
    long ac = 0;
    t_atom *av = nullptr;
    t_atom single;
    array_items(d, gensym("clues"), &ac, &av, &single);
    for (long i = 0; i < ac; ++i)
        if (is_dictionary(av[i])) read_class(reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj));
    object_free(d);
    return 0;
}

}  // namespace

long jclue_readfile(short path, const char *name) {
    // A file read later replaces what the program's own file holds of the same classes.
    read_deferred();
    return read_file(path, name);
}

void jclue_deferfile(short path) {
    g_programfile.defer(path);
}

bool jclue_filedeferred() { return g_programfile.pending(); }

void jclue_cleartable() {
    g_programfile.forget();
    table().clear();
}

bool jclue_lookup(const char *cls, const char *name, std::string *title, std::string *text) {
    const Clue *c = find(gensym(cls ? cls : ""), gensym(name ? name : ""));
    if (!c) return false;
    if (title) *title = c->title->name;
    if (text) *text = c->text->name;
    return true;
}

const char *jclue_lookup(t_symbol *classname, t_symbol *name) {
    const Clue *c = find(classname ? classname : gensym(""), name ? name : gensym(""));
    return c ? c->text->name : nullptr;
}

const ClueShown &jclue_lastshown() { return g_shown; }
const ClueElement &jclue_lastelement() { return g_element; }
long jclue_highlightstate() { return g_highlight; }

}  // namespace rux

using namespace rux;

extern "C" void jclue_lookup(const char *classname, const char *element, const char **title, const char **text) {
    const Clue *c = find(gensym(classname ? classname : ""), gensym(element ? element : ""));
    if (!c) return;
    if (title) *title = c->title->name;
    if (text) *text = c->text->name;
}

extern "C" void jclue_showelement(const char *element, const char *classname) {
    g_element.element = element ? element : "";
    g_element.classname = classname ? classname : "";
    ++g_element.shows;
    const char *title = nullptr;
    const char *text = nullptr;
    jclue_lookup(classname, element, &title, &text);
    if (title && text) jclue_show(title, 0, text);
}

extern "C" void jclue_show(const char *title, long highlight, const char *text) {
    if (highlight >= 0) g_highlight = highlight;
    g_shown.title = title ? title : "";
    g_shown.text = text ? text : "";
    g_shown.highlight = highlight;
    ++g_shown.shows;
    jclue_window_show(g_shown.title.c_str(), g_highlight, g_shown.text.c_str());
}
