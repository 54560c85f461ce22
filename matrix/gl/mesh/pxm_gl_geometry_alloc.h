// The blocks of geometry caches, chunks and meshes, with a seam that makes the next ones fail so
// that the failure paths can be exercised.
#ifndef PXM_GL_GEOMETRY_ALLOC_H
#define PXM_GL_GEOMETRY_ALLOC_H

#include <cstdint>

namespace pxm::gl {

// pxm_getbytes of n bytes, or null (also when a failure was asked for, or n is outside 1 ..
// INT32_MAX).
void *geometry_getbytes(int64_t n);
// The next `count` calls of geometry_getbytes fail after `skip` calls have succeeded.
void geometry_alloc_fail(int skip, int count);

}  // namespace pxm::gl

#endif
