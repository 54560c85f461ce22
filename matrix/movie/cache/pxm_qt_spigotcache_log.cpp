// The audio cache's log and purge. The log "spigot_log.xml" lists the record files, oldest use
// first; a purge walks it, drops entries whose record file is gone and deletes the oldest audio
// files while the cache is larger than its size. Records beside movies come from outside: only
// files in the cache folder, or the movie's own name with ".aif" or ".xml", are ever deleted.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "pxm_linklist.h"
#include "pxm_memory.h"
#include "pxm_xml.h"
#include "rux_atom.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_systime.h"

namespace pxm {

namespace {

// The log sits in the folder it describes; registering and purging both build its name from this,
// so they meet at the same file.
constexpr const char *kLogName = "spigot_log.xml";
// A plain tally that guards no other data, which is why relaxed ordering is enough.
std::atomic<long> g_purges{0};

t_symbol *sym(const char *s) { return gensym(s); }

// Follows links, and answers false for the empty string, a folder or a missing file.
bool is_file(const std::string &p) {
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The text before the last slash: "/v/a.mov" gives "/v", "/a.mov" gives "/", and a name without a
// slash gives the empty string.
std::string folder_of(const std::string &p) {
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

// The text after the last slash, so a name that ends in a slash gives the empty string.
std::string leaf_of(const std::string &p) {
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string full_of(short path) {
    char full[MAX_PATH_CHARS];
    // Path 0 and a failed conversion both give the empty string, which callers take as no folder.
    // Trailing slashes are dropped below, because deletable compares this text exactly with what
    // folder_of returns.
    if (!path || path_topathname(path, "", full) != 0) return std::string();
    std::string s = full;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void set_long(t_pxm_xml_element *e, const char *name, long v) {
    t_atom a;
    atom_setlong(&a, v);
    pxm_xml_element_setattribute(e, sym(name), 1, &a);
}

// A document read from the file; null when it does not exist or cannot be read.
t_pxm_xml_document *read_doc(const std::string &path) {
    // A document that is returned belongs to the caller, who must free it with object_free.
    if (!is_file(path)) return nullptr;
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) return nullptr;
    t_atom a;
    atom_setsym(&a, sym(path.c_str()));
    if (pxm_xml_document_read(doc, nullptr, 1, &a) != PXM_ERR_NONE) {
        object_free(doc);
        return nullptr;
    }
    return doc;
}

void write_doc(t_pxm_xml_document *doc, const std::string &path) {
    t_atom a;
    atom_setsym(&a, sym(path.c_str()));
    pxm_xml_document_write(doc, nullptr, 1, &a);
}

// The elements of the tag, in document order (the list is released here).
std::vector<t_pxm_xml_element *> elements(t_pxm_xml_document *doc, const char *tag) {
    std::vector<t_pxm_xml_element *> out;
    t_pxm_linklist *list = pxm_xml_document_getelementsbytagname(doc, sym(tag));
    if (!list) return out;
    const long n = pxm_linklist_getsize(list);
    // The pointers are copied out so that a caller can remove elements from the document while
    // walking the vector. The elements still belong to the document and outlive the list.
    for (long i = 0; i < n; ++i) out.push_back(static_cast<t_pxm_xml_element *>(pxm_linklist_getindex(list, i)));
    pxm_linklist_chuck(list);
    return out;
}

// What a purge learns of one record file.
struct Entry {
    std::string record;
    std::string audio;
    std::string movie;
    // Size of the audio file in bytes; the record file's own size is not counted.
    uint64_t size = 0;
    // The entry in the log document, not in the record file; set by the purge and valid until that
    // node is removed or the log document is freed.
    t_pxm_xml_element *element = nullptr;
};

// False when the record cannot be read, and also when it names no audio file or one that is
// missing, not a regular file or not readable. The purge drops the log entry in all these cases.
bool pxm_qt_spigotcache_readentry(const std::string &record, Entry *e) {
    t_pxm_xml_document *doc = read_doc(record);
    if (!doc) return false;
    const std::vector<t_pxm_xml_element *> audio = elements(doc, "audiofile");
    const std::vector<t_pxm_xml_element *> movie = elements(doc, "sourcemovie");
    e->record = record;
    // The texts are copied into the entry, so they remain after the record's document is freed
    // below.
    e->audio = audio.empty() ? std::string() : qt_xml_text(audio[0], "path");
    e->movie = movie.empty() ? std::string() : qt_xml_text(movie[0], "path");
    object_free(doc);
    struct stat st;
    if (e->audio.empty() || ::stat(e->audio.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(e->audio.c_str(), R_OK) != 0)
        return false;
    e->size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Whether the cache may delete the file: it lies in the cache folder, or it is the movie's own
// name with the suffix.
bool deletable(const std::string &file, const std::string &cache, const Entry &e, const char *suffix) {
    // Only files directly in the folder match: with cache "/c", "/c/a.aif" passes but
    // "/c/sub/a.aif" does not, since its folder is "/c/sub".
    if (!cache.empty() && folder_of(file) == cache && leaf_of(file).find('/') == std::string::npos) return true;
    // The suffix follows the full movie name, extension included: "/v/a.mov" allows
    // "/v/a.mov.aif", not "/v/a.aif".
    return !e.movie.empty() && file == e.movie + suffix;
}

}  // namespace

std::string pxm_qt_spigotcache_recordname(t_symbol *moviepath, t_symbol *requested) {
    if (!moviepath || !moviepath->name[0]) return std::string();
    const std::string movie = moviepath->name;
    // The writing test is made on every call, so the answer for the same movie can change when its
    // folder's permissions do. "/v/a.mov" gives "/v/a.mov.xml".
    if (pxm_qt_spigotcache_checkwrite(folder_of(movie).c_str()) == PXM_ERR_NONE) return movie + ".xml";
    std::string folder = pxm_qt_spigotcache_folder(0);
    if (folder.empty()) folder = full_of(path_getdefault());
    // Only the last component is used, so a requested "sub/a.mov" with the folder "/c" gives
    // "/c/a.mov.xml".
    const std::string name = leaf_of(requested && requested->name[0] ? requested->name : movie);
    if (folder.empty() || name.empty()) return std::string();
    return folder + "/" + name + ".xml";
}

void pxm_qt_spigotcache_register(t_symbol *recordpath) {
    if (!recordpath || !recordpath->name[0]) return;
    std::string folder = pxm_qt_spigotcache_folder(0);
    // The same fallback to location 1 as in autopurge, so that the log written here is the one
    // purged there.
    if (folder.empty()) folder = pxm_qt_spigotcache_folder(1);
    if (folder.empty()) return;
    const std::string log = folder + "/" + kLogName;
    t_pxm_xml_document *doc = read_doc(log);
    // A log that is missing or cannot be read is replaced by a new, empty one.
    if (!doc) doc = pxm_xml_document_new();
    if (!doc) return;
    std::vector<t_pxm_xml_element *> roots = elements(doc, "spigot-log");
    t_pxm_xml_element *root = roots.empty() ? nullptr : roots[0];
    if (!root) {
        root = pxm_xml_document_createelement(doc, sym("spigot-log"));
        if (!root) {
            object_free(doc);
            return;
        }
        pxm_xml_node_appendchild(&doc->node, &root->node);
    }
    // Removing the old entry and appending a new one at the end keeps the log in order of last
    // use, which the purge relies on to find the oldest files.
    for (t_pxm_xml_element *e : elements(doc, "spigot-data")) {
        if (qt_xml_text(e, "path") == recordpath->name) {
            // The node is gone after this, so the loop must not go on to use it.
            pxm_xml_node_removechild(&root->node, &e->node);  // frees it
            break;
        }
    }
    t_pxm_xml_element *entry = pxm_xml_document_createelement(doc, sym("spigot-data"));
    if (entry) {
        qt_xml_settext(doc, entry, "path", recordpath->name);
        // The purge goes by the position of the entries and does not read this time.
        set_long(entry, "lastaccess", static_cast<long>(systime_seconds()));
        pxm_xml_node_appendchild(&root->node, &entry->node);
    }
    write_doc(doc, log);
    object_free(doc);
}

void pxm_qt_spigotcache_purge(short path) {
    // Counted before any check, so a purge that finds no folder or log counts too.
    g_purges.fetch_add(1, std::memory_order_relaxed);
    const std::string folder = full_of(path);
    if (folder.empty()) return;
    const std::string log = folder + "/" + kLogName;
    t_pxm_xml_document *doc = read_doc(log);
    if (!doc) return;
    std::vector<t_pxm_xml_element *> roots = elements(doc, "spigot-log");
    if (roots.empty()) {
        object_free(doc);
        return;
    }
    t_pxm_xml_element *root = roots[0];
    const std::string &cache = folder;
    bool changed = false;
    std::vector<Entry> list;
    uint64_t total = 0;
    // The first pass drops dead entries and adds up the sizes of the rest; it runs even when the
    // size setting is negative.
    for (t_pxm_xml_element *e : elements(doc, "spigot-data")) {
        Entry entry;
        if (pxm_qt_spigotcache_readentry(qt_xml_text(e, "path"), &entry)) {
            entry.element = e;
            total += entry.size;
            list.push_back(std::move(entry));
        } else {
            pxm_xml_node_removechild(&root->node, &e->node);  // frees it
            changed = true;
        }
    }
    const int32_t limit = settings().spigot_cachesize.load(std::memory_order_relaxed);
    for (Entry &e : list) {
        // Checked before each deletion, with sizes in units of 1048576 bytes. With a limit of 10
        // and files of 6, 5 and 4, the total of 15 falls to 9 after the first deletion and the
        // loop stops.
        if (limit < 0 || static_cast<double>(total) / 1048576.0 <= static_cast<double>(limit)) break;
        // A file that may not be deleted, or whose deletion fails, keeps its entry and still
        // counts in the total, so newer files may go in its place.
        if (!deletable(e.audio, cache, e, ".aif") || ::unlink(e.audio.c_str()) != 0) continue;
        // The record goes only after its audio file is deleted, and is held to the same rule with
        // its own suffix.
        if (deletable(e.record, cache, e, ".xml")) ::unlink(e.record.c_str());
        pxm_xml_node_removechild(&root->node, &e.element->node);  // frees it
        total -= e.size;
        changed = true;
    }
    if (changed) write_doc(doc, log);
    object_free(doc);
}

void pxm_qt_spigotcache_autopurge() {
    // A negative setting ends here, before any folder is looked up, so dead entries are not
    // dropped either.
    if (settings().spigot_cachesize.load(std::memory_order_relaxed) < 0) return;
    short folder = pxm_qt_spigotcache_getfolder(0);
    if (!folder) folder = pxm_qt_spigotcache_getfolder(1);
    if (folder) pxm_qt_spigotcache_purge(folder);
}

// A null element, a missing attribute and a failed read all give the same empty string.
std::string qt_xml_text(t_pxm_xml_element *e, const char *name) {
    t_pxm_xml_attribute *a = e ? pxm_xml_element_getattributenode(e, sym(name)) : nullptr;
    if (!a) return std::string();
    long size = 0;
    char *text = nullptr;
    if (pxm_xml_node_getnodevalasstring(&a->node, &size, &text) != PXM_ERR_NONE || !text) return std::string();
    std::string out = text;
    // The text is the caller's to release, with the size the call reported, so it is copied first.
    pxm_freebytes(text, size);
    return out;
}

void qt_xml_settext(t_pxm_xml_document *doc, t_pxm_xml_element *e, const char *name, const std::string &value) {
    t_pxm_xml_attribute *a = pxm_xml_document_createattribute(doc, sym(name));
    if (!a) return;
    pxm_xml_node_setnodevalasstring(&a->node, value.c_str());
    pxm_xml_element_setattributenode(e, a);
}

// The element belongs to the document and is valid only as long as that is; just the list is
// released here.
t_pxm_xml_element *qt_xml_first(t_pxm_xml_document *doc, const char *tag) {
    t_pxm_linklist *l = pxm_xml_document_getelementsbytagname(doc, sym(tag));
    auto *e = l ? static_cast<t_pxm_xml_element *>(pxm_linklist_getindex(l, 0)) : nullptr;
    if (l) pxm_linklist_chuck(l);
    return e;
}

long pxm_qt_spigotcache_purgecount() { return g_purges.load(std::memory_order_relaxed); }

}  // namespace pxm
