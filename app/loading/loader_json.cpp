// Patchers from JSON text.
#include "loader_json.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "rux_atom.h"
#include "rux_json.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "loader.h"
#include "patcher/document/jpatcher.h"
#include "system/files/fileread.h"

namespace rux {

namespace {

// Reads under way, of files and of text from memory alike: 0 when idle, 1 in the outermost, more
// when making a patcher starts another read. patcher_parsejson keeps a parsed file only above 1.
long g_depth = 0;
// The parsed files of the outermost read, by "%s+%d" of file name and path id.
std::unordered_map<t_symbol *, t_dictionary *> *g_cache = nullptr;

// The path id is part of the key, so files of one name in two folders stay apart: "a.json" in path
// 3 gives "a.json+3". The key is a symbol, so the map can compare pointers.
t_symbol *cache_key(const char *name, short path) {
    char key[MAX_PATH_CHARS + 16];
    std::snprintf(key, sizeof(key), "%s+%d", name, static_cast<int>(path));
    return gensym(key);
}

// The cache owns its dictionaries, so they are freed with it.
void free_cache(std::unordered_map<t_symbol *, t_dictionary *> *cache) {
    for (auto &entry : *cache) object_free(entry.second);
    delete cache;
}

}  // namespace

long loader_jsondepth() { return g_depth; }

// The file read that finds no cache creates one and keeps it in `owned`; reads nested in it see
// g_cache set and share it. Only the owner frees it, after its patcher is made, since making the
// patcher is what starts the nested reads.
void *patcher_readjsonfile(const char *name, short path, long argc, t_atom *argv) {
    ++g_depth;
    struct Depth {
        // A destructor lowers the count, so the early return on a cache hit below is counted too.
        ~Depth() { --g_depth; }
    } depth;
    std::unordered_map<t_symbol *, t_dictionary *> *owned = nullptr;
    if (g_cache) {
        auto it = g_cache->find(cache_key(name, path));
        // A hit opens no file. `owned` is null on this path, so there is nothing to release.
        if (it != g_cache->end()) return patcher_fromdictionary(it->second, name, path, argc, argv);
    } else {
        owned = g_cache = new std::unordered_map<t_symbol *, t_dictionary *>();
    }
    void *x = nullptr;
    int err = 0;
    t_sysfile *file = file_openforreading(name, path, kDocumentFile, &err);
    if (!file) {
        error("can't load patcher: error %d opening %s", err, name);
    } else {
        t_handle text = sysmem_newhandle(0);
        // A handle that could not be had counts as a read error, so the file is still closed and
        // the failure posted.
        const t_rux_err readerr = text ? sysfile_readtextfile(file, text, 0, 0) : t_rux_err{RUX_ERR_GENERIC};
        sysfile_close(file);
        if (readerr != RUX_ERR_NONE) {
            error("can't load patcher: error %d opening %s", static_cast<int>(readerr), name);
        } else {
            long size = sysmem_handlesize(text);
            // The size is tested first, as an empty text has no last byte to look at. A text of 10
            // bytes without a final zero grows to 11 and is parsed as 10; an empty one is parsed
            // with length 0.
            if (size == 0 || (*text)[size - 1] != 0) {
                sysmem_nullterminatehandle(text);
                size = sysmem_handlesize(text);
            }
            // The reader gets the text without its terminating zero.
            x = patcher_parsejson(name, path, *text, size - 1, argc, argv);
        }
        if (text) sysmem_freehandle(text);
    }
    if (owned) {
        // Cleared before the dictionaries go, so that no later read can find a freed one.
        g_cache = nullptr;
        free_cache(owned);
    }
    return x;
}

// Counts as a read, so a file loaded from within this text is at depth 2 or more. With no name,
// the text itself is never cached.
void *patcher_parsebuffer(const char *text, long length) {
    ++g_depth;
    void *x = patcher_parsejson(nullptr, 0, text, length, 0, nullptr);
    --g_depth;
    return x;
}

void *patcher_parsejson(const char *name, short path, const char *text, long length, long argc, t_atom *argv) {
    t_jsonreader *reader = jsonreader_new();
    if (!reader) return nullptr;
    t_atom result;
    // Starts as a null object, so a parse that succeeds without giving a value ends in the "no
    // document" branch.
    atom_setobj(&result, nullptr);
    void *x = nullptr;
    if (jsonreader_parse(reader, text, length, &result) != RUX_ERR_NONE) {
        char why[JSONREADER_ERRORSTRING_SIZE];
        why[0] = 0;
        jsonreader_errorstring(reader, text, why);
        error("error parsing patcher file %s", name ? name : "");
        error("%s", why);
    } else if (result.a_type != A_OBJ || !result.a_w.w_obj) {
        // Nothing but white space, or one number or string: no document at all.
        long i = 0;
        while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        // Also true for a length of 0, where the loop does not run; the message then tells the two
        // cases apart.
        if (i == length) {
            error("error parsing patcher file %s", name ? name : "");
            error("%s", length ? "the file holds nothing but white space" : "the file is empty");
        } else {
            error("patcher file %s missing patcher!", name ? name : "");
        }
    } else {
        t_object *top = result.a_w.w_obj;
        if (object_classname(top) == gensym("dictionary")) {
            auto *d = reinterpret_cast<t_dictionary *>(top);
            // Kept for the loads of the same file that follow within this load; the outermost
            // document has none to follow, and one not kept is taken apart while it is read.
            const bool keep = g_cache && name && g_depth > 1;
            t_object *entry = nullptr;
            if (!keep && dictionary_getdictionary(d, gensym("patcher"), &entry) == RUX_ERR_NONE && entry)
                jpatcher_consumable(reinterpret_cast<t_dictionary *>(entry));
            x = patcher_fromdictionary(d, name, path, argc, argv);
            // Withdrawn before the dictionary is freed below, so the mark does not outlive what it
            // points to.
            jpatcher_consumable(nullptr);
            // From here the cache owns the dictionary; one that is not kept is freed at once.
            if (keep) (*g_cache)[cache_key(name, path)] = d;
            else object_free(top);
        } else {
            // An array at the top holds no patcher.
            error("patcher file %s missing patcher!", name ? name : "");
            object_free(top);
        }
    }
    object_free(reader);
    return x;
}

// Changes the "patcher" entry in place. A cached dictionary comes through here once for each
// patcher made from it, so the old values are deleted before new ones are added: after a load with
// arguments 1 2, a load with none must not see them.
void *patcher_fromdictionary(t_dictionary *d, const char *name, short path, long argc, t_atom *argv) {
    t_object *entry = nullptr;
    if (!d || dictionary_getdictionary(d, gensym("patcher"), &entry) != RUX_ERR_NONE || !entry) {
        error("patcher file %s missing patcher!", name ? name : "");
        return nullptr;
    }
    auto *p = reinterpret_cast<t_dictionary *>(entry);
    dictionary_deleteentry(p, gensym("arguments"));
    if (argc > 0 && argv) dictionary_appendatoms(p, gensym("arguments"), argc, argv);
    dictionary_deleteentry(p, gensym("filename"));
    dictionary_deleteentry(p, gensym("vol"));
    // Without a name, or with path 0, the patcher gets neither entry, and any the file itself held
    // are gone.
    if (name && path != 0) {
        dictionary_appendsym(p, gensym("filename"), gensym(name));
        dictionary_appendlong(p, gensym("vol"), path);
    }
    t_atom a;
    atom_setobj(&a, entry);
    return object_new_fromatoms(gensym("jpatcher"), gensym("nobox"), 1, &a, 0);
}

}  // namespace rux
