// Thread-local slots of the platform: one value per thread under a process-wide index.
#pragma once

#include <cstdint>

namespace plat {

// Makes a slot (every thread's value starts null). Answers false when none is left.
bool tls_create(uint32_t *index);
bool tls_delete(uint32_t index);
void *tls_get(uint32_t index);
bool tls_set(uint32_t index, void *value);

}  // namespace plat
