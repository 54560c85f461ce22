// Object prototypes: the folder "object-prototypes" indexed once into a table of classes and
// their prototype files, and the prototypes read as dictionaries or binbufs.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_fileformat.h"
#include "rux_hashtab.h"
#include "rux_json.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "system/paths/path.h"
#include "system/paths/pathcache.h"
#include "prototypes.h"

namespace {

// One prototype file of a class folder.
struct t_protorec {
    // Must stay the first member, because object_alloc and object_free treat the record as a
    // t_object.
    t_object ob;
    t_symbol *filename;  // with its suffix
    t_symbol *name;      // without it
    short path;
};

// A class folder: its prototypes and its path id.
struct ClassEntry {
    t_linklist *list = nullptr;
    short path = 0;
};

// index_class accepts only these three types and proto_name strips their suffixes. The count 3 is
// repeated in both places and must follow a change here.
const t_fourcc kTypes[3] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};

bool g_started = false;
t_class *g_protorec = nullptr;
t_class *g_sink = nullptr;
// Searched in order from the front. A push_back may move the entries, so a pointer from entry_for
// must not be kept across one.
std::vector<std::pair<t_symbol *, ClassEntry>> *g_table = nullptr;

bool is_proto_file(t_symbol *filename) { return std::strstr(filename->name, ".ruxproto") != nullptr; }

// The type of a prototype file: ".ruxproto" files are JSON documents whether or not their
// suffix is registered.
t_fourcc proto_type(const char *file, t_fourcc type) {
    size_t n = std::strlen(file);
    // The suffix has 9 characters, so a name needs at least 10: "a.ruxproto" is JSON, while a file
    // called just ".ruxproto" keeps the type passed in.
    if (n > 9 && strcasecmp(file + n - 9, ".ruxproto") == 0) return FOURCC('J', 'S', 'O', 'N');
    return type;
}

// The prototype's name: the file name without a suffix of the prototype types.
std::string proto_name(const char *file) {
    char stripped[MAX_FILENAME_CHARS];
    std::strncpy(stripped, file, sizeof(stripped) - 1);
    // strncpy writes no terminator when the name fills the buffer, so one is set by hand.
    stripped[sizeof(stripped) - 1] = 0;
    size_t n = std::strlen(stripped);
    // "big.ruxproto" has 12 characters and is cut at index 3, leaving "big".
    if (n > 9 && strcasecmp(stripped + n - 9, ".ruxproto") == 0) stripped[n - 9] = 0;
    else fileformat_stripsuffix(stripped, const_cast<t_fourcc *>(kTypes), 3);
    return stripped;
}

// Accepts any message and does nothing with it.
void *sink_anything(t_object *, t_symbol *, long, t_atom *) { return nullptr; }

ClassEntry *entry_for(t_symbol *classname) {
    if (!g_table) return nullptr;
    for (auto &e : *g_table)
        if (e.first == classname) return &e.second;
    return nullptr;
}

t_protorec *find_in(const ClassEntry &entry, t_symbol *name) {
    long n = linklist_getsize(entry.list);
    for (long i = 0; i < n; ++i) {
        auto *rec = static_cast<t_protorec *>(linklist_getindex(entry.list, i));
        // gensym gives one symbol per spelling, so comparing pointers compares the names.
        if (rec && rec->name == name) return rec;
    }
    return nullptr;
}

// With a class, only that class is searched. A null class means the first match in table order
// across all classes, so the same name in two classes gives the one indexed first.
t_protorec *find(t_symbol *classname, t_symbol *name) {
    if (!g_table || !name) return nullptr;
    if (classname) {
        ClassEntry *e = entry_for(classname);
        return e ? find_in(*e, name) : nullptr;
    }
    for (auto &e : *g_table)
        if (t_protorec *rec = find_in(e.second, name)) return rec;
    return nullptr;
}

// Indexes a class folder: a ".ruxproto" file wins over an older file of the same name.
void index_class(t_symbol *classname, short folder) {
    ClassEntry *entry = entry_for(classname);
    if (entry) {
        // Indexing a class again starts from an empty list instead of adding its files twice.
        linklist_clear(entry->list);
    } else {
        g_table->push_back({classname, ClassEntry{linklist_new(), folder}});
        // This pointer stays valid for the rest of the function because nothing more is added to
        // the table here.
        entry = &g_table->back().second;
    }
    t_folderiter *iter = path_openfolder(folder);
    if (!iter) return;
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, file, 0)) {
        // Corrects the type before the filter below, which would otherwise skip a ".ruxproto" file
        // whose suffix is not registered.
        type = proto_type(file, type);
        if (type != kTypes[0] && type != kTypes[1] && type != kTypes[2]) continue;
        auto *rec = static_cast<t_protorec *>(object_alloc(g_protorec));
        if (!rec) continue;
        rec->filename = gensym(file);
        rec->name = gensym(proto_name(file).c_str());
        rec->path = folder;
        t_protorec *existing = find_in(*entry, rec->name);
        if (!existing) {
            linklist_append(entry->list, rec);
            continue;
        }
        // One record per name is kept, whatever order the folder lists its files in. If an older
        // "big" comes first, its record takes over the ".ruxproto" file name; if it comes second,
        // nothing changes. The new record is freed in both cases.
        if (is_proto_file(rec->filename) && !is_proto_file(existing->filename)) existing->filename = rec->filename;
        object_free(rec);
    }
    path_closefolder(iter);
}

// Prototype files are not documents: the folder and its sub-folders leave the search path.
void remove_from_search(const std::vector<short> &folders) {
    // p points at the link that leads to the current node, so the head of the list is removed in
    // the same way as any other node. After a removal p stays put, since its link already leads to
    // the next node.
    t_pathlistnode **p = rux::pathlist_search();
    while (p && *p) {
        t_pathlistnode *node = *p;
        bool drop = false;
        for (short f : folders) drop = drop || node->pathid == f;
        if (drop) {
            *p = node->next;
            // Needs the node's path id, so it has to run before the node is freed.
            rux::pathcache_removefolder(node->pathid);
            rux::pathlist_freenode(node);
        } else {
            p = &node->next;
        }
    }
}

}  // namespace

namespace rux {

void prototypes_index(short folder) {
    if (!g_protorec) return;
    if (!g_table) g_table = new std::vector<std::pair<t_symbol *, ClassEntry>>();
    // Starts with the folder itself, so it leaves the search path along with its sub-folders.
    std::vector<short> folders{folder};
    t_folderiter *iter = path_openfolder(folder);
    std::vector<std::string> names;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    // Collects the names and closes this iterator before index_class opens one for each
    // sub-folder.
    while (iter && path_foldernextfile(iter, &type, name, 0))
        if (type == FOURCC('f', 'o', 'l', 'd')) names.push_back(name);
    if (iter) path_closefolder(iter);
    for (const std::string &n : names) {
        short sub = 0;
        if (path_getpath(folder, n.c_str(), &sub) != 0) continue;
        index_class(gensym(n.c_str()), sub);
        folders.push_back(sub);
    }
    remove_from_search(folders);
}

}  // namespace rux

extern "C" {

RUX_API void prototypes_init(void) {
    if (g_started) return;
    // Set at once, so a second call does nothing even if the folder was not found the first time.
    g_started = true;
    short folder = 0;
    bool found = path_sysnameinpath("object-prototypes", &folder) == 0;
    g_protorec = class_new("protorec", nullptr, nullptr, sizeof(t_protorec), nullptr, 0);
    if (g_protorec) class_register(gensym("nobox"), g_protorec);
    g_sink = class_new("protoxxx", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    if (g_sink) {
        class_addmethod(g_sink, reinterpret_cast<t_method>(sink_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), g_sink);
        // Binds the sink to the symbol "#XXX", so a message sent to that name ends in
        // sink_anything.
        if (void *sink = object_alloc(g_sink)) gensym("#XXX")->thing = sink;
    }
    // Comes last because prototypes_index returns at once while g_protorec is null.
    if (found) rux::prototypes_index(folder);
}

RUX_API long prototype_exists(t_symbol *classname, t_symbol *name) {
    // A null class gives 0 here, although find alone would search every class.
    return classname && find(classname, name) ? 1 : 0;
}

RUX_API t_rux_err prototype_readdictionary(t_symbol *classname, t_symbol *name, t_dictionary **d) {
    if (!d) return RUX_ERR_GENERIC;
    *d = nullptr;
    t_protorec *rec = find(classname, name);
    // Only ".ruxproto" files are read as dictionaries; for an older file the call fails and *d
    // stays null.
    if (!rec || !is_proto_file(rec->filename)) return RUX_ERR_GENERIC;
    return dictionary_read(rec->filename->name, rec->path, d);
}

RUX_API t_rux_err prototype_readbinbuf(t_symbol *classname, t_symbol *name, t_binbuf **b) {
    if (!b) return RUX_ERR_GENERIC;
    *b = nullptr;
    // Unlike prototype_readdictionary, this needs a class that has been indexed and does not
    // search across all of them.
    if (!classname || !entry_for(classname)) return RUX_ERR_GENERIC;
    t_protorec *rec = find(classname, name);
    if (!rec) return RUX_ERR_GENERIC;
    *b = binbuf_new();
    if (!*b) return RUX_ERR_OUT_OF_MEMORY;
    // *b stays set even when the read reports an error, so the caller has a binbuf to release in
    // either case.
    return binbuf_read(*b, rec->filename->name, rec->path, 0);
}

}  // extern "C"
