// The allocations of parameter values and of cached compiled text, with a seam that makes the next ones fail so that the
// failure paths can be exercised.
#ifndef PXM_GL_SHADER_PARAM_ALLOC_H
#define PXM_GL_SHADER_PARAM_ALLOC_H

#include <cstddef>

namespace pxm::gl {

// A block of n bytes, or null (also when a failure was asked for).
void *param_alloc(size_t n);
void param_free(void *block);
// The next `count` calls of param_alloc fail after `skip` calls have succeeded.
void param_alloc_fail(int skip, int count);

}  // namespace pxm::gl

#endif
