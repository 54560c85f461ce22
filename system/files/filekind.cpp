// File kinds and the table that maps formats (suffix and type) to kinds.
#include "filekind.h"

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "fileformat.h"
#include "system/paths/path.h"

namespace {

// Keeps named file kinds in one table and maps formats, a suffix together with a four-character
// type, to those kinds in a second one. Kinds are made on demand by filekind_findormake, which
// definekind messages and filekind_addformat both go through, and the first such call also makes
// the class and the two tables. The lookups take a missing table as an empty one, so they may run
// before that. filekind_getname joins the parts: it works out a file's suffix and type, finds the
// kind, then may narrow it to a child kind by folder. Parents and children point at each other,
// and only set_parent changes those links.
struct t_filekind {
    t_object ob;
    t_symbol *name;
    t_filekind *parent;
    char showextension;
    t_symbol *definedfoldername;
    std::vector<t_filekind *> *children;
    std::vector<std::pair<t_symbol *, t_symbol *>> *formats;  // (suffix, type) pairs
};

// Set last in setup(), so a non-null value means that the tables have been made too.
t_class *g_class = nullptr;
t_hashtab *g_kinds = nullptr;    // kind name -> kind
t_hashtab *g_formats = nullptr;  // "suff_%s/type_%s" -> kind

// Symbols are compared by address throughout, which relies on gensym giving the same symbol for
// the same text.
t_symbol *empty() { return gensym(""); }

// The object's memory comes from object_alloc and no C++ constructor runs on it, so every field is
// set here and the vectors are held by pointer. Either vector may come back null;
// filekind_findormake checks for that before it lets the kind out.
void *filekind_new() {
    auto *x = static_cast<t_filekind *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->name = empty();
    x->parent = nullptr;
    x->showextension = 0;
    x->definedfoldername = empty();
    x->children = new (std::nothrow) std::vector<t_filekind *>;
    x->formats = new (std::nothrow) std::vector<std::pair<t_symbol *, t_symbol *>>;
    return x;
}

// Also runs on a half-made kind, since deleting a null pointer does nothing. Links from a parent
// or from the tables are not undone here; the one object_free in this file comes before the kind
// is stored anywhere.
void filekind_free(t_filekind *x) {
    delete x->children;
    delete x->formats;
}

// Answers one atom, in the caller's room or in a new block.
t_rux_err answer_one(long *count, t_atom **atoms, const t_atom &value) {
    if (!count || !atoms) return RUX_ERR_INVALID_PTR;
    // The caller's room is used only when both the count and the block are given. Otherwise the
    // new block replaces *atoms and passes to the caller.
    if (!*count || !*atoms) {
        *atoms = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms) return RUX_ERR_OUT_OF_MEMORY;
    }
    (*atoms)[0] = value;
    *count = 1;
    return RUX_ERR_NONE;
}

t_rux_err parent_get(t_filekind *x, t_object *, long *count, t_atom **atoms) {
    t_atom a;
    atom_setsym(&a, x->parent ? x->parent->name : empty());
    return answer_one(count, atoms, a);
}

// The folder is looked up again at each read, so the answer follows a changed folder name or
// search path.
t_rux_err definedpath_get(t_filekind *x, t_object *, long *count, t_atom **atoms) {
    t_atom a;
    atom_setlong(&a, rux::filekind_definedpath(&x->ob));
    return answer_one(count, atoms, a);
}

// Read-only attributes refuse every value, whoever sets them.
t_rux_err readonly_set(t_filekind *, t_object *, long, t_atom *) { return RUX_ERR_GENERIC; }

void add_attributes(t_class *c) {
    // These two attributes have no field that could be read by offset: one is a pointer to a kind,
    // the other is worked out. They therefore get accessor functions and an offset of 0.
    const long readonly = ATTRFLAG_NOSET | ATTRFLAG_USER_NOSET;
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_filekind, name)));
    class_addattr(c, attr_offset_new("parent", gensym("symbol"), readonly, reinterpret_cast<t_method>(parent_get),
                                     reinterpret_cast<t_method>(readonly_set), 0));
    class_addattr(c, attr_offset_new("showextension", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_filekind, showextension)));
    class_addattr(c, attr_offset_new("definedfoldername", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_filekind, definedfoldername)));
    class_addattr(c, attr_offset_new("definedpath", gensym("long"), readonly,
                                     reinterpret_cast<t_method>(definedpath_get),
                                     reinterpret_cast<t_method>(readonly_set), 0));
}

// Does its work once. When the class cannot be made, g_class stays null and the next call tries
// again.
bool setup() {
    if (g_class) return true;
    t_class *c = class_new("filekind", reinterpret_cast<t_method>(filekind_new), reinterpret_cast<t_method>(filekind_free),
                           sizeof(t_filekind), nullptr, 0);
    if (!c) return false;
    add_attributes(c);
    class_register(gensym("nobox"), c);
    g_kinds = hashtab_new(0);
    g_formats = hashtab_new(0);
    hashtab_flags(g_kinds, ITEM_FLAG_DATA);
    hashtab_flags(g_formats, ITEM_FLAG_DATA);
    g_class = c;
    return true;
}

// Joins both parts into one symbol so that a single lookup finds the pair: suffix "aif" with type
// "AIFF" gives "suff_aif/type_AIFF". Letter case counts in both parts.
t_symbol *format_key(t_symbol *suffix, t_symbol *type) {
    std::string key = std::string("suff_") + suffix->name + "/type_" + type->name;
    return gensym(key.c_str());
}

// Changes the ASCII letters A to Z only, whatever the locale, so the bytes of multi-byte
// characters pass through unaltered.
t_symbol *lower(const char *text) {
    std::string s = text;
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return gensym(s.c_str());
}

t_filekind *as_kind(t_object *o) { return reinterpret_cast<t_filekind *>(o); }

// Keeps both directions in step: a kind stands once in the children of its parent and in no other
// list. Setting the same parent again returns early, which prevents a second entry, and a kind is
// not made its own parent.
void set_parent(t_filekind *kind, t_filekind *parent) {
    if (kind->parent == parent || parent == kind) return;
    // The old list must be left before kind->parent is overwritten, because that pointer is the
    // way to it.
    if (kind->parent && kind->parent->children) {
        auto &siblings = *kind->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (*it == kind) {
                siblings.erase(it);
                // The erase invalidates the iterator, so the loop has to end here.
                break;
            }
    }
    kind->parent = parent;
    // Children stay in the order they were added, and filekind_getname takes the first one that
    // fits.
    if (parent && parent->children) parent->children->push_back(kind);
}

// A number as a long; a float beyond the range saturates as atom_getlong has it.
long atom_as_long(const t_atom &a) {
    // Anything but a number counts as 0, so a symbol given for showextension turns it off.
    return a.a_type == A_LONG || a.a_type == A_FLOAT ? static_cast<long>(atom_getlong(&a)) : 0;
}

bool is_key(const t_atom &a) { return a.a_type == A_SYM && a.a_w.w_sym->name[0] == '@'; }

}  // namespace

namespace rux {

t_object *filekind_find(t_symbol *name) {
    if (!name || !g_kinds) return nullptr;
    t_object *kind = nullptr;
    return hashtab_lookup(g_kinds, name, &kind) == RUX_ERR_NONE ? kind : nullptr;
}

// Gives one kind per name: an existing one is returned as it is. A new kind is stored only once
// both of its vectors exist, and filekind_addformat and filekind_getfiletypes rely on this when
// they use formats without a check.
t_object *filekind_findormake(t_symbol *name) {
    if (!name || name == empty() || !setup()) return nullptr;
    if (t_object *kind = filekind_find(name)) return kind;
    auto *kind = static_cast<t_filekind *>(filekind_new());
    if (!kind) return nullptr;
    if (!kind->children || !kind->formats) {
        object_free(kind);
        return nullptr;
    }
    kind->name = name;
    hashtab_storeflags(g_kinds, name, &kind->ob, ITEM_FLAG_DATA);
    return &kind->ob;
}

t_symbol *filekind_name(t_object *kind) { return kind ? as_kind(kind)->name : empty(); }

t_symbol *filekind_parentname(t_object *kind) {
    return kind && as_kind(kind)->parent ? as_kind(kind)->parent->name : empty();
}

char filekind_showextension(t_object *kind) { return kind ? as_kind(kind)->showextension : 0; }

t_symbol *filekind_definedfoldername(t_object *kind) { return kind ? as_kind(kind)->definedfoldername : empty(); }

short filekind_definedpath(t_object *kind) {
    t_symbol *folder = filekind_definedfoldername(kind);
    if (folder == empty()) return 0;
    short path = 0;
    return path_sysnameinpath(folder->name, &path) == 0 ? path : 0;
}

// Returns a copy of the list, so the caller may change parents while walking it. The kinds
// themselves are not copied.
std::vector<t_object *> filekind_children(t_object *kind) {
    std::vector<t_object *> out;
    if (kind && as_kind(kind)->children)
        for (t_filekind *child : *as_kind(kind)->children) out.push_back(&child->ob);
    return out;
}

// The suffix is used as given, without the lower-casing that filekind_getname does.
t_object *filekind_forformat(t_symbol *suffix, t_fourcc type) {
    if (!suffix || !g_formats) return nullptr;
    char text[5];
    fourcc_totext(type, text);
    t_object *kind = nullptr;
    return hashtab_lookup(g_formats, format_key(suffix, gensym(text)), &kind) == RUX_ERR_NONE ? kind : nullptr;
}

// Defines a kind or updates an existing one; settings that the message does not mention keep their
// values.
void filekind_msg_definekind(long argc, t_atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != A_SYM || argv[0].a_w.w_sym == empty()) return;
    t_object *found = filekind_findormake(argv[0].a_w.w_sym);
    if (!found) return;
    t_filekind *kind = as_kind(found);
    // "@key value ..." pairs: parent, showextension, folder.
    for (long i = 1; i < argc; ++i) {
        // The loop advances one atom at a time and passes over values here. In "Sound @parent
        // Media @folder loops", index 1 reads Media, index 2 is skipped and index 3 reads loops.
        if (!is_key(argv[i])) continue;
        const char *key = argv[i].a_w.w_sym->name + 1;
        // A key at the end, or one followed directly by another key, has no value and changes
        // nothing.
        if (i + 1 >= argc || is_key(argv[i + 1])) continue;
        const t_atom &value = argv[i + 1];
        if (std::string(key) == "parent") {
            // The parent is only looked up, not made, so it has to be defined before its children.
            t_object *parent = value.a_type == A_SYM ? filekind_find(value.a_w.w_sym) : nullptr;
            if (parent) set_parent(kind, as_kind(parent));
            else error("definekind: no kind %s", value.a_type == A_SYM ? value.a_w.w_sym->name : "?");
        } else if (std::string(key) == "showextension") {
            kind->showextension = atom_as_long(value) ? 1 : 0;
        } else if (std::string(key) == "folder") {
            if (value.a_type == A_SYM) kind->definedfoldername = value.a_w.w_sym;
        }
    }
}

// Walks the formats, so a kind without a format does not appear.
void filekind_msg_dumpkinds() {
    post("current kind mappings:");
    if (!g_formats) return;
    long count = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(g_formats, &count, &keys) != RUX_ERR_NONE || !keys) return;
    for (long i = 0; i < count; ++i) {
        t_object *kind = nullptr;
        if (hashtab_lookup(g_formats, keys[i], &kind) == RUX_ERR_NONE && kind)
            post(" %s -> %s", keys[i]->name, as_kind(kind)->name->name);
    }
    sysmem_freeptr(keys);
}

}  // namespace rux

using namespace rux;

extern "C" {

// The first registration of a format wins, and a repeated one returns before its kind name could
// create a kind. Suffixes should come in lower case, since filekind_getname lowers the suffix
// before its lookup.
void filekind_addformat(t_symbol *type, t_symbol *suffix, t_symbol *kindname) {
    if (!type || !suffix || !kindname || !setup()) return;
    t_symbol *key = format_key(suffix, type);
    t_object *existing = nullptr;
    if (hashtab_lookup(g_formats, key, &existing) == RUX_ERR_NONE) return;
    t_object *kind = filekind_findormake(kindname);
    if (!kind) return;
    hashtab_storeflags(g_formats, key, kind, ITEM_FLAG_DATA);
    // The same pair is kept on the kind because filekind_getfiletypes lists types by kind, which
    // the table cannot answer directly.
    as_kind(kind)->formats->emplace_back(suffix, type);
}

// Answers 0 with the kind's name when the format is known. Otherwise the result is -1, and *out
// still holds a usable word, "file" or "folder".
RUX_API long filekind_getname(const char *name, short path, t_symbol **out) {
    if (!out) return -1;
    *out = gensym("file");
    if (!name) return -1;
    t_fourcc type = 0;
    fileformat_gettype(&type, name, path, nullptr, 0, 1);
    char typetext[5] = "";
    if (type) fourcc_totext(type, typetext);
    char suffix[256];
    fileformat_matchsuffix(name, suffix, &type, 1);
    // Runs only when the call before it left no suffix.
    if (!suffix[0]) fileformat_suffix(name, suffix);
    t_object *kind = nullptr;
    if (g_formats &&
        hashtab_lookup(g_formats, format_key(lower(suffix), gensym(typetext)), &kind) == RUX_ERR_NONE && kind) {
        t_filekind *k = as_kind(kind);
        if (k->children && !k->children->empty()) {
            // A child kind whose folder holds the file is preferred.
            std::string full;
            if (pathtable_fullname(path, full)) {
                // Only the last component of the folder's path counts: a file in "/media/loops"
                // fits a child whose folder name is "loops". The comparison is by symbol, so
                // letter case matters.
                t_symbol *folder = gensym(path_lastcomponent(full).c_str());
                for (t_filekind *child : *k->children)
                    if (child->definedfoldername == folder) {
                        // Replaces only the answer; k still points at the parent whose children
                        // are being walked.
                        kind = &child->ob;
                        break;
                    }
            }
        }
        *out = as_kind(kind)->name;
        return 0;
    }
    t_fileinfo info{};
    if (path_fileinfo(name, path, &info) == 0 && (info.flags & PATH_FILEINFO_FOLDER)) *out = gensym("folder");
    return -1;
}

// Hands out one code per format, so a type registered under two suffixes appears twice. An unknown
// kind or a lack of memory gives -1. A kind without formats gives 0 with a count of 0 and leaves
// *types untouched, so the count must be checked first.
RUX_API long filekind_getfiletypes(t_symbol *kindname, long *count, t_fourcc **types, char *allocated) {
    if (count) *count = 0;
    if (allocated) *allocated = 0;
    t_object *kind = filekind_find(kindname);
    if (!kind) return -1;
    const auto &formats = *as_kind(kind)->formats;
    if (formats.empty() || !count || !types) return 0;
    auto *codes = reinterpret_cast<t_fourcc *>(sysmem_newptr(static_cast<t_ptr_size>(formats.size() * sizeof(t_fourcc))));
    if (!codes) return -1;
    for (size_t i = 0; i < formats.size(); ++i) typecode_fromstring(formats[i].second, &codes[i]);
    *count = static_cast<long>(formats.size());
    *types = codes;
    // Tells the caller that *types is a new block which now belongs to it.
    if (allocated) *allocated = 1;
    return 0;
}

}  // extern "C"
