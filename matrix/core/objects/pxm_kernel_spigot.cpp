// The spigot cache messages of the settings object: where the movie subsystem caches the sound
// it hands to the audio engine, and how large that cache may grow.
#include <algorithm>

#include "pxm_kernel_methods.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr const char *kWriteProtected = "spigot_cache: specified directory is write-protected and can't be used";

// The full name the runtime makes of a name; false when the name leads to nothing.
bool full_name(const char *name, char *full) {
    // Splits the name into a folder number and a leaf, then joins them again. If either step fails
    // the result is false and the buffer must not be used; it needs room for MAX_PATH_CHARS.
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    if (path_frompathname(name, &path, leaf) != 0) return false;
    return path_topathname(path, leaf, full) == 0;
}

t_object *thing_of(t_symbol *r) {
    // A null symbol, an unbound one and one whose object is no longer alive all give null, and the
    // get messages then send no answer.
    auto *o = r ? static_cast<t_object *>(r->thing) : nullptr;
    return o && rux_object_isalive(o) ? o : nullptr;
}

// A number atom as a long (floats truncated), anything else 0.
long number_of(const t_atom &a) {
    if (a.a_type == A_LONG) return a.a_w.w_long;
    if (a.a_type == A_FLOAT) return atom_getlong(&a);
    return 0;
}

void purge() {
    // A negative size switches purging off, so the folder isn't even looked up.
    if (settings().spigot_cachesize.load(std::memory_order_relaxed) < 0) return;
    // The call with 1 is tried only when the call with 0 yields no folder.
    short folder = pxm_qt_spigotcache_getfolder(0);
    if (!folder) folder = pxm_qt_spigotcache_getfolder(1);
    pxm_qt_spigotcache_purge(folder);
}

}  // namespace

void *kernel_spigot_cache(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    // A symbol is taken as a path. It is resolved and tested for writing before it is stored, so a
    // bad path leaves the current setting as it was.
    if (av[0].a_type == A_SYM) {
        char full[MAX_PATH_CHARS];
        const char *name = av[0].a_w.w_sym ? av[0].a_w.w_sym->name : "";
        if (!full_name(name, full)) error("spigot_cache: bad path name as spigot_cache");
        else if (pxm_qt_spigotcache_checkwrite(full) != PXM_ERR_NONE) error("%s", kWriteProtected);
        else spigot_cache_set(av[0]);
        return nullptr;
    }
    // Kept so that the change can be undone: unlike a path, a mode is set first and its folder
    // tested afterwards.
    const t_atom previous = spigot_cache_get();
    t_atom mode;
    // The mode is held to 0 through 3: 7 becomes 3, -2 becomes 0 and 2.9 becomes 2. An atom that
    // is neither a symbol nor a number counts as 0.
    atom_setlong(&mode, static_cast<t_atom_long>(std::min(std::max(number_of(av[0]), 0L), 3L)));
    spigot_cache_set(mode);
    // Asked after the new mode is in place. Without a folder there is nothing to test and the mode
    // stays.
    if (const short folder = pxm_qt_spigotcache_getfolder(0)) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(folder, "", full) == 0 && pxm_qt_spigotcache_checkwrite(full) != PXM_ERR_NONE) {
            error("%s", kWriteProtected);
            // Puts back the symbol or number that was set before this message.
            spigot_cache_set(previous);
        }
    }
    return nullptr;
}

void *kernel_spigot_getcache(t_object *, t_symbol *r) {
    t_object *to = thing_of(r);
    if (!to) return nullptr;
    const short folder = pxm_qt_spigotcache_getfolder(0);
    char full[MAX_PATH_CHARS];
    // The path travels as the selector itself, with no atoms behind it. "moviepath" is the answer
    // when there is no folder or its name can't be formed.
    t_symbol *selector = folder && path_topathname(folder, "", full) == 0 ? gensym(full) : gensym("moviepath");
    typedmess(to, selector, 0, nullptr);
    return nullptr;
}

void *kernel_spigot_locatecache(t_object *) {
    if (const short folder = pxm_qt_spigotcache_getfolder(0)) pxm_qt_spigotcache_reveal(folder);
    else post("spigot~ is caching audio files at the location of the source movie; nothing to locate.");
    return nullptr;
}

void *kernel_spigot_purgecache(t_object *) {
    purge();
    return nullptr;
}

void *kernel_spigot_cachesize(t_object *, long n) {
    if (n < 0) {
        // All negative sizes are stored as -1, the value getcachesize then reports, and no purge
        // follows.
        settings().spigot_cachesize.store(-1, std::memory_order_relaxed);
        return nullptr;
    }
    // The new size has to be stored before purge(), which reads it back. Sizes beyond the 32-bit
    // range are held at INT32_MAX.
    settings().spigot_cachesize.store(static_cast<int32_t>(std::min(n, static_cast<long>(INT32_MAX))),
                                      std::memory_order_relaxed);
    purge();
    return nullptr;
}

void *kernel_spigot_getcachesize(t_object *, t_symbol *r) {
    t_object *to = thing_of(r);
    if (!to) return nullptr;
    t_atom a;
    atom_setlong(&a, settings().spigot_cachesize.load(std::memory_order_relaxed));
    typedmess(to, gensym("int"), 1, &a);
    return nullptr;
}

void *kernel_spigot_clearcache(t_object *) {
    // Doesn't depend on the size setting, whereas purge() does nothing while the size is negative.
    pxm_qt_spigotcache_clear();
    return nullptr;
}

}  // namespace pxm
