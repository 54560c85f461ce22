/*
 * Puts the slots straight onto pthread keys: the index is the key itself, so no table or lock is
 * kept here.
 */
#include "plat_tls.h"

#include <pthread.h>

namespace plat {

static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a slot index fits in 32 bits");

bool tls_create(uint32_t *index) {
    pthread_key_t key;
    // No destructor is given, so a value still set when its thread ends is not freed.
    if (pthread_key_create(&key, nullptr) != 0) return false;
    *index = static_cast<uint32_t>(key);
    return true;
}

bool tls_delete(uint32_t index) { return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0; }

void *tls_get(uint32_t index) { return pthread_getspecific(static_cast<pthread_key_t>(index)); }

bool tls_set(uint32_t index, void *value) {
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

}  // namespace plat
