// Thread-local keys: a small block holding the platform's slot index.
#include <cstdint>

#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "platform/threads/plat_tls.h"

// Wraps a platform slot index in a small heap block whose address is the key callers hold.
// Creation fills the block, getting and setting reach the calling thread's value through its
// index, and deletion gives back both slot and block, so a key must not be used afterwards.
struct t_systhread_key_rec {
    uint32_t index;
};

extern "C" {

RUX_API long systhread_key_create(t_systhread_key *key, void (*destructor)(void *)) {
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return -1;
    }
    if (!key) return -1;
    *key = nullptr;
    auto *rec = reinterpret_cast<t_systhread_key_rec *>(sysmem_newptr(sizeof(t_systhread_key_rec)));
    if (!rec) return -1;
    // Without a slot the block is freed again and the caller's key stays null.
    if (!plat::tls_create(&rec->index)) {
        sysmem_freeptr(rec);
        return -1;
    }
    *key = rec;
    return 0;
}

RUX_API long systhread_key_delete(t_systhread_key key) {
    if (!key) return -1;
    bool deleted = plat::tls_delete(key->index);
    sysmem_freeptr(key);
    return deleted ? 0 : -1;
}

RUX_API void *systhread_getspecific(t_systhread_key key) { return key ? plat::tls_get(key->index) : nullptr; }

RUX_API long systhread_setspecific(t_systhread_key key, const void *value) {
    if (!key) return -1;
    return plat::tls_set(key->index, const_cast<void *>(value)) ? 0 : -1;
}

}  // extern "C"
