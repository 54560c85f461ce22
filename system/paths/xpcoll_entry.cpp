// Entries of open collectives: lookup by name and opening as file handles.
#include <algorithm>
#include <string>
#include <vector>

#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/files/sysfile.h"
#include "xpcoll.h"

namespace {

bool type_in(t_fourcc type, const t_fourcc *types, short numtypes) {
    if (numtypes <= 0 || !types) return true;
    for (short i = 0; i < numtypes; ++i)
        if (types[i] == type) return true;
    return false;
}

// The first visible entry of that lower-case name in the collective, or null.
t_xpcentry *visible_entry(t_xpcoll *x, t_symbol *lname) {
    for (t_xpcentry *e : rux::xpcoll_entries(x))
        if (e->lname == lname && !(e->flags & XPCENTRY_FLAG_HIDDEN)) return e;
    return nullptr;
}

// The decryptors this thread is making: one whose own code must first be decrypted by itself
// (a collective's external that names itself, or a ring of them) can never be made.
thread_local std::vector<t_symbol *> t_making;

// Hands the entry's handle to the decryptor named by the entry and replaces the handle by a
// memory file over the content it gives back.
short decrypt(t_xpcentry *e, t_sysfile **file) {
    t_xpcoll *x = e->owner;
    t_handle content = nullptr;
    t_object *decryptor = nullptr;
    if (std::find(t_making.begin(), t_making.end(), e->decryptor) == t_making.end()) {
        t_making.push_back(e->decryptor);
        decryptor = static_cast<t_object *>(object_new(gensym("nobox"), e->decryptor));
        t_making.pop_back();
    }
    if (decryptor) {
        content = static_cast<t_handle>(object_method(decryptor, gensym("decrypt"), *file));
        object_free(decryptor);
    }
    sysfile_close(*file);
    *file = nullptr;
    t_sysfile *memory = nullptr;
    if (!content || sysfile_openhandle(content, 0, &memory) != 0 || !memory) {
        if (content) sysmem_freehandle(content);
        error("Unable to open entry %s", e->filename ? e->filename->name : "");
        return -1;
    }
    // The content lives as long as the collective, which every open entry holds.
    x->decrypted->push_back(content);
    *file = memory;
    return 0;
}

}  // namespace

namespace rux {

short xpcoll_lookup(const char *name, short *path, t_fourcc *type, const t_fourcc *types, short numtypes) {
    if (!name || !*name) return -1;
    t_symbol *lname = gensym(xpcoll_lower(name).c_str());
    short wanted = path ? *path : 0;
    for (t_xpcoll *x : xpcoll_list()) {
        if (wanted > 0 && x->path != wanted) continue;
        t_xpcentry *e = visible_entry(x, lname);
        if (!e) {
            if (wanted > 0) return -1;
            continue;
        }
        // The first collective that holds the name decides.
        if (!type_in(e->type, types, numtypes)) return -1;
        if (path) *path = x->path;
        if (type) *type = e->type;
        return 0;
    }
    return -1;
}

short xpcoll_entryinfo(const char *name, short path, t_fourcc *type, const t_fourcc *types, short numtypes) {
    t_fourcc found = 0;
    short where = path;
    if (xpcoll_lookup(name, &where, &found, types, numtypes) != 0) return -1;
    if (type) *type = found;
    return 0;
}

short xpcentry_open(t_xpcentry *e, t_sysfile **file) {
    if (!file) return -1;
    *file = nullptr;
    t_xpcoll *x = e ? e->owner : nullptr;
    if (!x || !x->file) return -1;
    if (x->filepath != XPCOLL_MEMORY_PATH) {
        t_sysfile *f = nullptr;
        if (path_opensysfile(x->name->name, x->filepath, &f, PATH_READ_PERM) != 0 || !f) return -1;
        if (sysfile_makewindow(f, e->offset, e->size) != 0) {
            sysfile_close(f);
            return -1;
        }
        *file = f;
    } else {
        if (!x->file->memory) return -1;
        char *data = *static_cast<char **>(x->file->memory) + x->file->start;
        if (uint64_t(e->offset) + e->size > x->file->length) return -1;
        if (sysfile_openptrsize(data + e->offset, e->size, 0, file) != 0 || !*file) return -1;
    }
    if (e->decryptor && e->decryptor->name[0])
        if (decrypt(e, file) != 0) return -1;
    // Closing the handle gives the reference back ("fclose").
    ++x->refcount;
    (*file)->owner = &x->ob;
    return 0;
}

short xpcoll_openentry(const char *name, short path, t_sysfile **file) {
    if (file) *file = nullptr;
    t_xpcoll *x = xpcoll_frompath(path);
    if (!x || !name) return -1;
    t_xpcentry *e = visible_entry(x, gensym(xpcoll_lower(name).c_str()));
    return e ? xpcentry_open(e, file) : -1;
}

}  // namespace rux
