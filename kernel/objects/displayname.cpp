// The display-name table: per-table hash tables from element ids to labels, filled from the
// interface file "ruxelements.json". A lookup that finds nothing answers the id's own name.
#include "displayname.h"

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "deferred_read.h"

namespace {

t_hashtab *g_tables = nullptr;

// The program's file, found at start and read at the first look-up: nothing shows a label
// before then, and a program that shows none never reads it.
rux::DeferredRead g_programfile;

bool is_dictionary(const t_atom &a) {
    return a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("dictionary");
}

// The atoms of an array entry (owned by the dictionary), or none.
void array_items(t_dictionary *d, const char *key, long *ac, t_atom **av) {
    *ac = 0;
    *av = nullptr;
    t_object *array = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &array) == RUX_ERR_NONE && array)
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(array), ac, av);
}

void load_table(t_dictionary *def) {
    t_atom name;
    t_symbol *tablename = dictionary_getatom(def, gensym("class"), &name) == RUX_ERR_NONE && name.a_type == A_SYM
                              ? name.a_w.w_sym
                              : gensym("");
    t_hashtab *table = hashtab_new(0);
    if (!table) return;
    hashtab_flags(table, 2);  // labels are symbols, not objects
    hashtab_storeflags(g_tables, tablename, reinterpret_cast<t_object *>(table), 0);
    long ac = 0;
    t_atom *av = nullptr;
    array_items(def, "elements", &ac, &av);
    for (long i = 0; i < ac; ++i) {
        if (!is_dictionary(av[i])) continue;
        auto *element = reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj);
        t_atom id, label;
        if (dictionary_getatom(element, gensym("id"), &id) != RUX_ERR_NONE) continue;
        t_symbol *idsym = id.a_type == A_SYM ? id.a_w.w_sym : gensym("");
        t_symbol *labelsym = nullptr;
        if (dictionary_getatom(element, gensym("label"), &label) == RUX_ERR_NONE)
            labelsym = label.a_type == A_SYM ? label.a_w.w_sym : gensym("");
        hashtab_store(table, idsym, reinterpret_cast<t_object *>(labelsym));
    }
}

}  // namespace

namespace rux {

void ruxelements_maketables() {
    if (!g_tables) g_tables = hashtab_new(0);
}

namespace {

long read_file(short path) {
    static const char kFile[] = "ruxelements.json";
    t_fileinfo info{};
    if (path_extendedfileinfo(kFile, path, &info, nullptr, 0, 0) != 0) return -1;
    t_dictionary *d = nullptr;
    long err = dictionary_read(kFile, path, &d);
    if (err != RUX_ERR_NONE || !d) return err;
    ruxelements_maketables();
    long ac = 0;
    t_atom *av = nullptr;
    array_items(d, "ruxelements", &ac, &av);
    for (long i = 0; i < ac && g_tables; ++i)
        if (is_dictionary(av[i])) load_table(reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj));
    object_free(d);
    return err;
}

void read_deferred() {
    g_programfile.settle(read_file);
}

}  // namespace

long ruxelements_read(short path) {
    // A file read later replaces the tables of the same names that the program's file holds.
    read_deferred();
    return read_file(path);
}

void ruxelements_defer(short path) {
    ruxelements_maketables();
    g_programfile.defer(path);
}

bool ruxelements_deferred() { return g_programfile.pending(); }

long ruxelements_lookup(t_symbol *tablename, const char **text, t_symbol *id) {
    read_deferred();
    const char *fallback = id ? id->name : "";
    if (text) *text = fallback;
    t_object *table = nullptr;
    if (!g_tables || !tablename || !id || hashtab_lookup(g_tables, tablename, &table) != RUX_ERR_NONE || !table)
        return -1;
    t_object *label = nullptr;
    if (hashtab_lookup(reinterpret_cast<t_hashtab *>(table), id, &label) != RUX_ERR_NONE || !label) return -1;
    if (text) *text = reinterpret_cast<t_symbol *>(label)->name;
    return 0;
}

void ruxelements_clear() {
    g_programfile.forget();
    if (g_tables) object_free(g_tables);
    g_tables = nullptr;
}

}  // namespace rux
