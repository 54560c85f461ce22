// Collectives: opening, the list of open collectives, reference counts and loading.
#include "xpcoll.h"

#include <atomic>
#include <cstring>
#include <new>

#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_quittask.h"
#include "rux_symbol.h"
#include "app/loading/loader.h"
#include "kernel/objects/object_internal.h"
#include "path.h"

namespace {

t_class *g_collclass = nullptr;
t_class *g_entryclass = nullptr;
t_linklist *g_collectives = nullptr;  // open collectives in opening order (not owned)
// Ids start above 0 because xpcoll_frompath() turns away zero and negative paths.
short g_nextpath = 10;
std::atomic<bool> g_dump{false};
bool g_cantclose = false;

const t_fourcc kCollective = FOURCC('v', 'q', '@', 'c');
const t_fourcc kCollectiveOld = FOURCC('r', 'u', 'x', 'c');
const t_fourcc kFolderCollective = FOURCC('v', 'q', 'f', 'r');
const t_fourcc kLibrary = FOURCC('a', 'P', 'c', 's');
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');
const t_fourcc kBinary = FOURCC('r', 'u', 'x', 'b');

void xpcoll_free(t_xpcoll *x) {
    // Leaving the list first keeps xpcoll_list() and xpcoll_frompath() from finding a collective
    // that is being taken apart. xpcoll_new() also ends here when it fails, with a collective that
    // was never listed and may lack its entries or its vector.
    linklist_chuckobject(g_collectives, x);
    object_free(x->entries);  // the list frees its entries with it
    x->entries = nullptr;
    if (x->file) sysfile_close(x->file);
    x->file = nullptr;
    if (x->decrypted) {
        for (t_handle h : *x->decrypted) sysmem_freehandle(h);
        delete x->decrypted;
        x->decrypted = nullptr;
    }
}

void *xpcoll_fclose(t_xpcoll *x) {
    // Closing gives up one reference; the collective lives on while others hold it.
    xpcoll_dereference(x);
    return nullptr;
}

void *xpcquittask(void *) {
    xpcoll_cleartempfolder();
    return nullptr;
}

// Each class has its own test, so a call after a partial failure makes just the one still lacking.
// Both xpcoll_new() and xpcentry_new() call this before they allocate.
bool setup_classes() {
    if (!g_collclass) {
        t_class *c = class_new("xpcoll", nullptr, reinterpret_cast<t_method>(xpcoll_free), sizeof(t_xpcoll), nullptr, 0);
        if (!c) return false;
        class_addmethod(c, reinterpret_cast<t_method>(xpcoll_fclose), "fclose", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_collclass = c;
    }
    if (!g_entryclass) {
        t_class *c = class_new("xpcentry", nullptr, nullptr, sizeof(t_xpcentry), nullptr, 0);
        if (!c) return false;
        class_register(gensym("nobox"), c);
        g_entryclass = c;
    }
    return true;
}

void load_entry(t_xpcoll *x, t_xpcentry *e) {
    if (!e->filename) return;
    t_atom args[10];
    crosshatch(args);
    long out = 0;
    // The collective's own path id is passed as the folder, rather than the folder its file was
    // opened from, which is in filepath.
    auto *patcher = static_cast<t_object *>(fileload_extended(e->filename->name, x->path, e->type, 10, args, &out));
    // A client's callback replaces the "frontcoll" message and is called even when nothing was
    // loaded, so it must accept a null patcher.
    if (x->clientfn && x->client) {
        x->clientfn(x->client, x, patcher);
    } else if (patcher && x->loading) {
        // The flag is 1 only in a standalone whose top-level patchers were set as not closable.
        long flag = rux::path_isstandalone() && g_cantclose ? 1 : 0;
        object_method(patcher, gensym("frontcoll"), x, reinterpret_cast<void *>(flag));
    }
}

bool is_startup_text(const t_xpcentry *e) {
    // The star is an ordinary character here: "init*a" matches and "init.txt" does not. Comparing
    // the lower-case name makes "INIT*a" match too.
    return e->type == kText && e->lname && std::strncmp(e->lname->name, "init*", 5) == 0;
}

bool is_marked_patcher(const t_xpcentry *e) {
    return (e->flags & XPCENTRY_FLAG_LOAD) && (e->type == kJson || e->type == kText || e->type == kBinary);
}

// Reads the directory of a new collective; frees it and answers null when that fails.
t_xpcoll *read_or_free(t_xpcoll *x, const char *name) {
    long err = rux::xpcoll_readdirectory(x);
    if (err) {
        error("%s: error %ld making directory", name, err);
        // Nobody holds a reference yet, so the collective is freed outright. That closes its file
        // as well, and the callers must not close it again.
        object_free(x);
        return nullptr;
    }
    return x;
}

// With load, loads the collective and answers it only while somebody still holds it.
t_xpcoll *maybe_load(t_xpcoll *x, long load, long first, long second) {
    if (!x || !load) return x;
    // A new collective has a count of 0. Loading raises it to 1 and drops it again at the end,
    // which frees the collective unless a patcher or client took a reference meanwhile; hence the
    // check before the pointer is answered. Without load it comes back with a count of 0, and the
    // caller decides its life.
    xpcoll_load(x, first, second);
    return rux::object_isalive(x) ? x : nullptr;
}

}  // namespace

namespace rux {

t_xpcoll *xpcoll_new(t_symbol *name, short filepath, t_sysfile *file) {
    if (!g_collectives) collectives_init();
    if (!setup_classes() || !g_collectives) return nullptr;
    auto *x = static_cast<t_xpcoll *>(object_alloc(g_collclass));
    if (!x) return nullptr;
    x->entries = linklist_new();
    x->decrypted = new (std::nothrow) std::vector<t_handle>;
    x->file = file;
    if (!x->entries || !x->decrypted) {
        // On failure the file remains the caller's, so it is taken out before xpcoll_free() can
        // close it.
        x->file = nullptr;
        object_free(x);
        return nullptr;
    }
    x->name = name;
    x->path = g_nextpath;
    // Path ids are never reused; the last one is kept for collectives held in memory.
    if (g_nextpath < XPCOLL_MEMORY_PATH - 1) ++g_nextpath;
    x->filepath = filepath;
    x->refcount = 0;
    linklist_append(g_collectives, x);
    return x;
}

// The new entry is in no list yet: whoever makes it appends it to the owner's entries, which then
// free it with the collective.
t_xpcentry *xpcentry_new(t_xpcoll *owner) {
    if (!setup_classes()) return nullptr;
    auto *e = static_cast<t_xpcentry *>(object_alloc(g_entryclass));
    if (!e) return nullptr;
    e->owner = owner;
    e->decryptor = gensym("");
    return e;
}

// Answers a copy of the list, so a walk over it is not upset when collectives open or close on the
// way. The pointers hold no reference, and one may go stale if its collective is freed.
std::vector<t_xpcoll *> xpcoll_list() {
    std::vector<t_xpcoll *> out;
    long n = linklist_getsize(g_collectives);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    long got = linklist_makearray(g_collectives, reinterpret_cast<void **>(out.data()), n);
    // Keeps just the slots that were really filled, so no null pointers are left at the end.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

t_xpcoll *xpcoll_frompath(short path) {
    if (path <= 0) return nullptr;
    for (t_xpcoll *x : xpcoll_list())
        if (x->path == path) return x;
    return nullptr;
}

// A copy in the list's order. The entries still belong to the collective and are valid only while
// it lives, which is why xpcoll_load() takes a reference before asking for them.
std::vector<t_xpcentry *> xpcoll_entries(t_xpcoll *x) {
    std::vector<t_xpcentry *> out;
    if (!x) return out;
    long n = linklist_getsize(x->entries);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    long got = linklist_makearray(x->entries, reinterpret_cast<void **>(out.data()), n);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// Folds A to Z alone and leaves other bytes as they are, so accented letters keep their case. Null
// gives an empty string, and names are cut at 511 bytes.
std::string xpcoll_lower(const char *name) {
    std::string s = name ? name : "";
    if (s.size() > 511) s.resize(511);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void xpcoll_setdump(long on) { g_dump = on != 0; }
bool xpcoll_dump() { return g_dump; }
void xpcoll_setcantclosetoplevelpatchers(long on) { g_cantclose = on != 0; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void collectives_init(void) {
    // Repeated calls do nothing, which lets xpcoll_new() call this when start-up has not.
    if (g_collectives) return;
    g_nextpath = 10;
    g_collectives = linklist_new();
    if (!g_collectives) {
        error("xpcoll: can't make the collective list");
        return;
    }
    // The list treats its items as plain data and does not free them; reference counts decide how
    // long a collective lives.
    linklist_flags(g_collectives, ITEM_FLAG_DATA);
    setup_classes();
    // The private folder is made when a collective first writes into it and removed at quit.
    quittask_install(reinterpret_cast<t_method>(xpcquittask), nullptr);
}

RUX_API t_xpcoll *xpcoll_open(const char *name, short path, t_fourcc type, long load, long first, long second) {
    if (!name) return nullptr;
    t_sysfile *file = nullptr;
    // The type is tested first, so a file of another type is refused without being opened.
    if (type != kCollective || path_opensysfile(name, path, &file, PATH_READ_PERM) != 0 || !file) {
        error("%s: error opening file", name);
        return nullptr;
    }
    t_xpcoll *x = xpcoll_new(gensym(name), path, file);
    if (!x) {
        // xpcoll_new() left the file with us. Once it succeeds the collective owns the file, and
        // read_or_free() closes it by freeing the collective.
        sysfile_close(file);
        error("%s: error opening file", name);
        return nullptr;
    }
    return maybe_load(read_or_free(x, name), load, first, second);
}

RUX_API t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_sysfile *file, long load, long first,
                                     long second) {
    // The file is ours from here on, also when the collective cannot be made: callers cannot
    // tell which failure they got, so none of them closes it.
    if (!name || !file) {
        error("%s: error opening file", name ? name : "");
        if (file) sysfile_close(file);
        return nullptr;
    }
    t_xpcoll *x = xpcoll_new(gensym(name), XPCOLL_MEMORY_PATH, file);
    if (!x) {
        error("%s: error opening file", name);
        sysfile_close(file);
        return nullptr;
    }
    if (type == kCollectiveOld || type == kCollective || type == kFolderCollective)
        return maybe_load(read_or_free(x, name), load, first, second);
    // Any other file is a collective of one entry: the whole file.
    t_ptr_size length = 0;
    sysfile_geteof(file, &length);
    t_xpcentry *e = xpcentry_new(x);
    if (!e) {
        // The collective already owns the file, so freeing it closes the file too; a second close
        // here would be wrong.
        object_free(x);
        return nullptr;
    }
    e->filename = gensym(name);
    e->lname = gensym(xpcoll_lower(name).c_str());
    e->offset = 0;
    // A file of 2000 bytes becomes an entry at offset 0 with size 2000, and no directory is read.
    e->size = static_cast<uint32_t>(length);
    e->type = type;
    // The flag lets is_marked_patcher() pick the entry up, provided its type is one of the patcher
    // types.
    e->flags = XPCENTRY_FLAG_LOAD;
    linklist_append(x->entries, e);
    return maybe_load(x, load, first, second);
}

RUX_API long xpcoll_load(t_xpcoll *x, long first, long second) {
    if (!x || !object_isalive(x)) return -1;
    // Loading runs patchers and client code that may take and drop references. Without this one
    // the count could fall to nothing and free the collective and its entries in the middle of the
    // loops.
    xpcoll_reference(x);
    std::vector<t_xpcentry *> entries = xpcoll_entries(x);
    // Three passes over the same entries fix the order: libraries are written out before anything
    // loads, then come the start-up texts, then the marked patchers.
    for (t_xpcentry *e : entries)
        if (e->type == kLibrary) xpcoll_writelibrary(x, e);
    x->load1 = static_cast<int32_t>(first);
    x->load2 = static_cast<int32_t>(second);
    // While this is set, load_entry() sends "frontcoll" to the patchers it loads when there is no
    // client.
    x->loading = 1;
    for (t_xpcentry *e : entries)
        if (is_startup_text(e)) load_entry(x, e);
    for (t_xpcentry *e : entries)
        if (is_marked_patcher(e)) load_entry(x, e);
    x->loading = 0;
    // This may free the collective, so nothing after it may touch x. The answer is 0 even if
    // single entries failed to load.
    xpcoll_dereference(x);
    return 0;
}

RUX_API void xpcoll_reference(t_xpcoll *x) {
    if (x && object_isalive(x)) ++x->refcount;
}

RUX_API void xpcoll_dereference(t_xpcoll *x) {
    if (!x || !object_isalive(x)) return;
    // A count of 0, never referenced, is freed just like a count of 1. From 2 it drops to 1 and
    // the collective stays.
    if (x->refcount <= 1) {
        x->refcount = 0;
        object_free(x);
        return;
    }
    --x->refcount;
}

// Both client and function must be set for load_entry() to use them. To cover the whole load, open
// the collective with load at 0, call this, then call xpcoll_load().
RUX_API void xpcoll_setclientcallback(t_xpcoll *x, t_object *client, t_xpcoll_clientfn fn) {
    if (!x) return;
    x->client = client;
    x->clientfn = fn;
}

}  // extern "C"
